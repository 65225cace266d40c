// Copies a folder with its files and subfolders into another.
public class CopyFolder
{
    public static void Copy(string sourceFolder, string targetFolder) { throw Unbuilt.Member("CopyFolder", "Copy"); }
}
