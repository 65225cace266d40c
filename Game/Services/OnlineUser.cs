using System.Globalization;
using System.Security.Cryptography;
using System.Text;

// The player as the online level service knows them: an identifier, a display name, and whether
// the service accepted them in this run. The signed-out player has the placeholder identifier.
public class OnlineUser
{
    public const string PlaceholderId = LevelInfo.SourcePlaceholder;
    public const string PlaceholderName = GameNames.Online.PlaceholderName;
    // 128 random bits as hexadecimal digits.
    public const int SessionIdLength = 32;

    public string Id;
    public string Name;
    public bool LoggedIn;

    public OnlineUser(string id, string name)
    {
        Id = id;
        Name = name;
    }

    public static OnlineUser SignedOut() { return new OnlineUser(PlaceholderId, PlaceholderName); }

    public bool IsPlaceholder { get { return Id == PlaceholderId; } }

    // An identifier for a player without Game Center: 128 bits from the system's cryptographic
    // generator, so that no one can take another desktop player's identity by guessing it.
    public static string NewSessionId()
    {
        byte[] bits = new byte[SessionIdLength / 2];
        using (RandomNumberGenerator generator = RandomNumberGenerator.Create())
            generator.GetBytes(bits);
        StringBuilder text = new StringBuilder(SessionIdLength);
        foreach (byte b in bits)
            text.Append(b.ToString("x2", CultureInfo.InvariantCulture));
        return text.ToString();
    }

    public override string ToString()
    {
        return "id: " + Id + ", name: " + Name + ", logged in: " + (LoggedIn ? "yes" : "no");
    }
}
