using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using MirelEngine;

// A downloadable level pack's record and its text form: one tag a line, the group's name, its
// pack number and one line per level identifier, closed by the group's closing tag and the record
// end character. Several records may follow each other in one text.
public class DLCLevelPack
{
    public const string GroupTag = "Group";
    public const string NameTag = GameNames.Preferences.NameSuffix;     // a level-store key too
    public const string NumberTag = "Number";
    public const string ItemTag = GameNames.Preferences.LevelKeyPrefix;  // a level-store key too
    public const string RecordEnd = "|";
    // What stands for the record end inside a name, so that a name never ends its record.
    public const string NameEscape = "\\|";

    public string name;
    public List<string> levels;   // created on the first item
    public int packNumber;

    // Reads the lines after the caller consumed the group's opening line, up to the group's
    // closing line or the end of the text. A pack number that is no decimal integer, or a tag
    // without its closing tag, raises a FormatException naming the line.
    public void Read(TextReader reader)
    {
        string openName = TagText.OpenTag(NameTag);
        string openNumber = TagText.OpenTag(NumberTag);
        string openItem = TagText.OpenTag(ItemTag);
        string closeGroup = TagText.CloseTag(GroupTag);
        string line;
        while ((line = reader.ReadLine()) != null)
        {
            if (line.Contains(closeGroup))
                return;
            if (line.Contains(openName))
                name = Content(line, NameTag).Replace(NameEscape, RecordEnd);
            if (line.Contains(openNumber))
            {
                string number = Content(line, NumberTag);
                if (!int.TryParse(number, NumberStyles.Integer, CultureInfo.InvariantCulture, out packNumber))
                    throw new FormatException("pack number '" + number + "' is no decimal integer");
            }
            if (line.Contains(openItem))
            {
                string item = Content(line, ItemTag);
                if (levels == null)
                    levels = new List<string>();
                if (levels.Contains(item))
                    Debug.Log("DLCLevelPack: level '" + item + "' is listed twice in group '" + name + "'; kept once");
                else
                    levels.Add(item);
            }
        }
    }

    static string Content(string line, string tag)
    {
        string open = TagText.OpenTag(tag);
        int start = line.IndexOf(open, StringComparison.Ordinal) + open.Length;
        int end = line.IndexOf(TagText.CloseTag(tag), start, StringComparison.Ordinal);
        if (end < 0)
            throw new FormatException("'" + open + "' has no closing tag");
        return line.Substring(start, end - start);
    }

    // The record end in a name is written escaped: what Read gives back is the name written.
    public void Write(TextWriter writer)
    {
        string written = (name ?? "").Replace(RecordEnd, NameEscape);
        writer.WriteLine(TagText.OpenTag(GroupTag));
        writer.WriteLine(TagText.IndentedOpenTag(NameTag, 1) + written + TagText.CloseTag(NameTag));
        writer.WriteLine(TagText.IndentedOpenTag(NumberTag, 1) + packNumber.ToString(CultureInfo.InvariantCulture) + TagText.CloseTag(NumberTag));
        if (levels != null)
            foreach (string level in levels)
                writer.WriteLine(TagText.IndentedOpenTag(ItemTag, 1) + level + TagText.CloseTag(ItemTag));
        writer.WriteLine(TagText.CloseTag(GroupTag) + RecordEnd);
    }
}
