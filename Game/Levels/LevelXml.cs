using MirelEngine;

// Writes a level record as its XML text, to a file and to the preferences.
public class LevelXml : MonoBehaviour
{
    public static string BuildXml(LevelInfo level) { throw Unbuilt.Member("LevelXml", "BuildXml"); }
    public static void WriteXmlFile(string path, LevelInfo level) { throw Unbuilt.Member("LevelXml", "WriteXmlFile"); }
    public static void SaveToPrefs(LevelInfo level) { throw Unbuilt.Member("LevelXml", "SaveToPrefs"); }
    public static string CleanName(string name) { throw Unbuilt.Member("LevelXml", "CleanName"); }
    public static string FormatVector3(Vector3 vector) { throw Unbuilt.Member("LevelXml", "FormatVector3"); }
    public static string FormatVector2(Vector2 vector) { throw Unbuilt.Member("LevelXml", "FormatVector2"); }
}
