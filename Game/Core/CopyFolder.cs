using System.IO;

// Copies a folder with its files and subfolders into another.
public class CopyFolder
{
    public static void Copy(string sourceFolder, string targetFolder)
    {
        if (!Directory.Exists(targetFolder))
            Directory.CreateDirectory(targetFolder);
        foreach (string file in Directory.GetFiles(sourceFolder))
            File.Copy(file, Path.Combine(targetFolder, Path.GetFileName(file)), true);
        foreach (string folder in Directory.GetDirectories(sourceFolder))
        {
            string target = Path.Combine(targetFolder, Path.GetFileName(folder));
            Directory.CreateDirectory(target);
            Copy(folder, target);
        }
    }
}
