using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;
using MirelEngine;

// Developer tool: fetches a fixed list of online levels and writes them to the data folder, one
// file per level that arrived and an index of those files.
public class OnlineLevelArchiver : MonoBehaviour
{
    public static OnlineLevelArchiver Instance;

    public const int LevelCount = 91;
    public const string Extension = ".xml";
    public const string IndexFileName = "OnlineLevelIndex.xml";
    const int MaxNameLength = 100;
    const string StoredPrefix = "OnlineLevelArchiver: stored level ";
    const string FetchPrefix = "OnlineLevelArchiver: fetching ";

    // The service's identifiers of the levels to keep; the developer fills them in the scene.
    public string[] identifiers = new string[LevelCount];
    public string[] texts;
    public int index;

    void Awake()
    {
        Instance = this;
    }

    IEnumerator Start() { return Archive(); }

    public void StoreText(string text)
    {
        texts[index] = text;
        Debug.Log(StoredPrefix + index.ToString(System.Globalization.CultureInfo.InvariantCulture));
    }

    // At least 8 + 91 x 4 s of game time: the list download, then one request per level; each
    // level's text is kept as it arrives.
    public IEnumerator Archive()
    {
        yield return null;
        yield return null;
        texts = new string[identifiers.Length];
        TapInput tap = (TapInput)FindObjectOfType(typeof(TapInput));
        if (tap != null)
            tap.ShowView(GameNames.Views.LevelSelectView);
        yield return null;
        MenuSystem menu = MenuSystem.Instance;
        if (menu == null)
        {
            Debug.LogError("OnlineLevelArchiver: this scene has no menu system to fetch levels through; nothing is archived");
            yield break;
        }
        yield return StartCoroutine(menu.ShowOnlineLevels());
        menu.SearchLevels("");
        yield return null;
        PopupGUI.Instance.SetDialogBVisible(false);
        yield return new WaitForSeconds(8.0f);
        for (index = 0; index < identifiers.Length; ++index)
        {
            Debug.Log(FetchPrefix + identifiers[index]);
            OnlineManager online = OnlineManager.Instance;
            // The menu selects by name; the list tells which name the identifier has. A level
            // the list lacks is not fetched: the selection would be some other level.
            LevelInfo listed = ListedLevel(online, identifiers[index]);
            if (listed == null)
            {
                Debug.Log("OnlineLevelArchiver: '" + identifiers[index] + "' is not in the list received; it is not fetched");
                continue;
            }
            menu.SelectLevelByName(listed.name);
            online.RequestLevel(listed);
            yield return new WaitForSeconds(4.0f);
            // The text the manager received for the level is the one kept.
            if (online.downloadedLevels.Contains(listed) && !string.IsNullOrEmpty(listed.levelText))
                StoreText(listed.levelText);
        }
        WriteArchive(Application.dataPath);
    }

    static LevelInfo ListedLevel(OnlineManager online, string identifier)
    {
        if (online == null || online.receivedLevels == null || string.IsNullOrEmpty(identifier))
            return null;
        return online.receivedLevels.Find(new MenuSystem.IdentifierIs(identifier));
    }

    // The identifier reduced to letters, digits, '-' and '_' (anything else becomes '_'), so that
    // no service text can name a path outside the folder; null when nothing of it is left to
    // tell the level by.
    public static string SafeFileName(string identifier)
    {
        if (string.IsNullOrEmpty(identifier))
            return null;
        StringBuilder name = new StringBuilder(System.Math.Min(identifier.Length, MaxNameLength));
        bool telling = false;
        for (int i = 0; i < identifier.Length && name.Length < MaxNameLength; ++i)
        {
            char c = identifier[i];
            bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            telling |= letterOrDigit;
            name.Append(letterOrDigit || c == '-' || c == '_' ? c : '_');
        }
        return telling ? name.ToString() : null;
    }

    // Writes every level whose text arrived and the index of the files written; a level without
    // text, or whose identifier gives no safe name, is logged and left out. Returns the count written.
    public int WriteArchive(string folder)
    {
        string root = Path.GetFullPath(folder);
        List<string> written = new List<string>(identifiers.Length);
        // A level may not take the index's name.
        HashSet<string> taken = new HashSet<string> { Path.GetFileNameWithoutExtension(IndexFileName) };
        UTF8Encoding utf8 = new UTF8Encoding(false);
        for (int i = 0; i < identifiers.Length; ++i)
        {
            string identifier = identifiers[i];
            string text = texts != null && i < texts.Length ? texts[i] : null;
            if (string.IsNullOrEmpty(text))
            {
                Debug.Log("OnlineLevelArchiver: no text arrived for '" + identifier + "'; nothing is written for it");
                continue;
            }
            string name = SafeFileName(identifier);
            if (name == null || !taken.Add(name))
            {
                Debug.LogError("OnlineLevelArchiver: '" + identifier + "' gives no file name of its own; the level is not written");
                continue;
            }
            string path = Path.Combine(root, name + Extension);
            if (Path.GetDirectoryName(Path.GetFullPath(path)) != root.TrimEnd(Path.DirectorySeparatorChar))
            {
                Debug.LogError("OnlineLevelArchiver: '" + identifier + "' would leave the data folder; the level is not written");
                continue;
            }
            try
            {
                File.WriteAllText(path, text, utf8);
                written.Add(name);
            }
            catch (System.Exception failure)
            {
                if (!(failure is IOException) && !(failure is System.UnauthorizedAccessException))
                    throw;
                Debug.LogError("OnlineLevelArchiver: could not write " + path + ": " + failure.Message);
            }
        }
        StringBuilder index = new StringBuilder();
        index.Append("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
        index.Append("<onlineLevels>\n");
        foreach (string name in written)
            index.Append("  <level file=\"").Append(name).Append(Extension).Append("\"/>\n");
        index.Append("</onlineLevels>\n");
        index.Append("<!-- ").Append(written.Count.ToString(System.Globalization.CultureInfo.InvariantCulture)).Append(" levels -->\n");
        File.WriteAllText(Path.Combine(root, IndexFileName), index.ToString(), utf8);
        Debug.Log("OnlineLevelArchiver: wrote " + written.Count.ToString(System.Globalization.CultureInfo.InvariantCulture) +
                  " of " + identifiers.Length.ToString(System.Globalization.CultureInfo.InvariantCulture) + " levels");
        return written.Count;
    }
}
