using System.Collections.Generic;
using System.IO;

// A downloadable level pack's record and its text form.
public class DLCLevelPack
{
    public string name;
    public List<string> levels;   // created on the first item
    public int packNumber;

    public void Read(TextReader reader) { throw Unbuilt.Member("DLCLevelPack", "Read"); }
    public void Write(TextWriter writer) { throw Unbuilt.Member("DLCLevelPack", "Write"); }
}
