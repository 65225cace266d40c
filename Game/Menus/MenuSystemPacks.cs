using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Xml;
using MirelEngine;

// The built-in level packs, the downloadable catalogue and unlocking.
public partial class MenuSystem
{
    public const string PackListResourceA = GameNames.Resources.PackListWeb;   // the web player's
    public const string PackListResourceB = GameNames.Resources.PackList;
    public const string PackListElement = GameNames.Xml.PackList;
    public const string PackElement = GameNames.Xml.Pack;
    public const string ThresholdAttribute = GameNames.Xml.Threshold;
    public const string ShownAttribute = GameNames.Xml.Shown;
    public const string DlcPackName = GameNames.Xml.DlcPackName;
    // Downloadable levels lie under the level folder: prefix, pack name, separator, level.
    public const string DlcResourcePrefix = "DLC/";
    public const string DlcPathSeparator = "/";
    public const string NoDlcPackText = "MenuSystem: the pack list has no pack for the downloadable levels";
    public const string LevelsUnlockedKey = GameNames.Preferences.LevelsUnlocked;

    public static string PackListResourceName()
    {
        return DeviceInfo.GetDeviceType() == 2 ? PackListResourceA : PackListResourceB;
    }

    public static bool IsDlcPack(Bucket pack) { return pack != null && pack.name == DlcPackName; }

    static XmlReaderSettings PackListSettings()
    {
        XmlReaderSettings settings = new XmlReaderSettings();
        settings.DtdProcessing = DtdProcessing.Prohibit;
        settings.XmlResolver = null;
        return settings;
    }

    public void LoadBuiltInPacks()
    {
        string resource = PackListResourceName();
        TextAsset asset = Resources.Load(resource, typeof(TextAsset)) as TextAsset;
        if (asset == null)
        {
            Debug.LogError("MenuSystem: the pack list '" + resource + "' is missing; page A has no packs");
            BuiltInPacks = new List<Bucket>();
            return;
        }
        ReadPackList(asset.text, resource);
    }

    public static void ReadPackList(string text, string listName)
    {
        ReadPackList(text, listName, LevelBuilder.LoadLevelInfoFromResources);
    }

    // Reads a pack list into a new page A, each level's record made by `loadLevel` from its name.
    // A fault ends the reading with a log line naming the list and the line; what was read before
    // it stays, so the menu still opens.
    public static void ReadPackList(string text, string listName, Func<string, LevelInfo> loadLevel)
    {
        XmlReader reader = XmlReader.Create(new StringReader(text ?? ""), PackListSettings());
        Bucket pack = null;
        try
        {
            while (reader.Read())
            {
                if (reader.NodeType == XmlNodeType.EndElement)
                {
                    if (reader.Name == PackElement)
                        pack = null;
                    continue;
                }
                if (reader.NodeType != XmlNodeType.Element)
                    continue;
                if (reader.Name == PackListElement)
                {
                    BuiltInPacks = new List<Bucket>(10);
                    pack = null;
                }
                else if (reader.Name == PackElement && BuiltInPacks != null)
                {
                    pack = new Bucket();
                    pack.levels = new List<LevelInfo>(5);
                    string value = reader.GetAttribute(GameNames.Xml.Name);
                    if (value != null)
                        pack.name = value;
                    pack.threshold = IntAttribute(reader, ThresholdAttribute, pack.threshold, listName);
                    if (reader.GetAttribute(ShownAttribute) != null)
                        pack.shown = IntAttribute(reader, ShownAttribute, 1, listName) == 1;
                    BuiltInPacks.Add(pack);
                    if (reader.IsEmptyElement)
                        pack = null;
                }
                else if (reader.Name == GameNames.Xml.Level && pack != null)
                {
                    string levelName = reader.GetAttribute(GameNames.Xml.Name);
                    if (levelName != null)
                        pack.levels.Add(loadLevel(levelName));
                }
            }
        }
        catch (XmlException e)
        {
            Debug.LogError("MenuSystem: pack list '" + listName + "' line " + e.LineNumber + ", position " + e.LinePosition +
                           ": " + e.Message + "; the packs read before it are kept");
        }
        finally
        {
            reader.Close();
        }
        if (BuiltInPacks == null)
            BuiltInPacks = new List<Bucket>();
    }

    // A value that is no decimal integer is logged with its line and leaves the default.
    static int IntAttribute(XmlReader reader, string attribute, int fallback, string listName)
    {
        string text = reader.GetAttribute(attribute);
        if (text == null)
            return fallback;
        int value;
        if (int.TryParse(text, NumberStyles.Integer, CultureInfo.InvariantCulture, out value))
            return value;
        IXmlLineInfo where = reader as IXmlLineInfo;
        int line = where != null && where.HasLineInfo() ? where.LineNumber : 0;
        Debug.LogError("MenuSystem: pack list '" + listName + "' line " + line + ": " + attribute + " '" + text +
                       "' is no decimal integer; " + fallback + " is used");
        return fallback;
    }

    public void LoadDlcCatalogue()
    {
        if (dlcCatalogue == null)
        {
            Debug.Log("MenuSystem: no catalogue of downloadable packs; none are offered");
            DlcCatalogue = new Dictionary<string, DLCLevelPack>(6);
            return;
        }
        ReadDlcCatalogue(dlcCatalogue.text, dlcCatalogue.name);
    }

    // A text reader that counts the lines handed out, for the log line of a fault.
    sealed class CountingReader : TextReader
    {
        readonly TextReader m_Inner;
        public int line;
        public CountingReader(TextReader inner) { m_Inner = inner; }
        public override string ReadLine()
        {
            string text = m_Inner.ReadLine();
            if (text != null)
                ++line;
            return text;
        }
        public override int Peek() { return m_Inner.Peek(); }
        public override int Read() { return m_Inner.Read(); }
        protected override void Dispose(bool disposing)
        {
            if (disposing)
                m_Inner.Dispose();
            base.Dispose(disposing);
        }
    }

    // Reads the catalogue's records into a new table. A duplicate name keeps the first record; a
    // record that cannot be read is logged with the catalogue's name and line and dropped, and
    // the reading goes on with the next record.
    public static void ReadDlcCatalogue(string text, string catalogueName)
    {
        DlcCatalogue = new Dictionary<string, DLCLevelPack>(6);
        string openGroup = TagText.OpenTag(DLCLevelPack.GroupTag);
        using (CountingReader reader = new CountingReader(new StringReader(text ?? "")))
        {
            string line;
            while ((line = reader.ReadLine()) != null)
            {
                if (!line.Contains(openGroup))
                    continue;
                int startLine = reader.line;
                DLCLevelPack record = new DLCLevelPack();
                try
                {
                    record.Read(reader);
                }
                catch (FormatException e)
                {
                    Debug.LogError("MenuSystem: catalogue '" + catalogueName + "' line " + reader.line + ": " + e.Message +
                                   "; the record is dropped");
                    continue;
                }
                if (record.name == null)
                {
                    Debug.LogError("MenuSystem: catalogue '" + catalogueName + "' line " + startLine + ": a record without a name is dropped");
                    continue;
                }
                if (DlcCatalogue.ContainsKey(record.name))
                {
                    Debug.Log("MenuSystem: catalogue '" + catalogueName + "' line " + startLine + ": pack '" + record.name +
                              "' is listed twice; the first is kept");
                    continue;
                }
                DlcCatalogue.Add(record.name, record);
            }
        }
    }

    public void BuildDlcPack() { FillDlcPack(LevelBuilder.LoadLevelInfoFromResources); }

    // The pack named for the downloadable levels takes every catalogue record's levels, and is
    // hidden while the catalogue is empty.
    public static void FillDlcPack(Func<string, LevelInfo> loadLevel)
    {
        Bucket pack = BuiltInPacks != null ? BuiltInPacks.Find(IsDlcPack) : null;
        if (pack == null)
        {
            Debug.LogError(NoDlcPackText);
            return;
        }
        if (DlcCatalogue == null || DlcCatalogue.Count == 0)
        {
            pack.shown = false;
            return;
        }
        pack.shown = true;
        pack.levels = new List<LevelInfo>(5);
        foreach (DLCLevelPack record in DlcCatalogue.Values)
            if (record.levels != null)
                foreach (string level in record.levels)
                    pack.levels.Add(loadLevel(DlcResourcePrefix + record.name + DlcPathSeparator + level));
    }

    // Opens every locked pack whose threshold the completed-level count has reached; packs never
    // lock again. True when one opened.
    public bool UnlockPacks()
    {
        if (BuiltInPacks == null)
            return false;
        int completed = PlayerPrefs.GetInt(LevelsUnlockedKey, 0);
        bool opened = false;
        foreach (Bucket pack in BuiltInPacks)
            if (pack != null && pack.locked && completed >= pack.threshold)
            {
                pack.locked = false;
                opened = true;
            }
        return opened;
    }

    // The first shown pack still locked: the next one the player works towards.
    public Bucket GetFirstLockedPack()
    {
        if (BuiltInPacks == null)
            return null;
        foreach (Bucket pack in BuiltInPacks)
            if (pack != null && pack.shown && pack.locked)
                return pack;
        return null;
    }

    // The last shown unlocked pack before the first shown locked one: the pack unlocked most
    // recently, whose threshold the progress bar measures from.
    public Bucket GetPackToUnlock()
    {
        int index = GetPackToUnlockIndex();
        return index < 0 ? null : BuiltInPacks[index];
    }

    // The index in the page, hidden packs counted, of the pack GetPackToUnlock returns, so that
    // the list reveals that pack's rows; -1 when there is none.
    public int GetPackToUnlockIndex()
    {
        if (BuiltInPacks == null)
            return -1;
        int found = -1;
        for (int i = 0; i < BuiltInPacks.Count; ++i)
        {
            Bucket pack = BuiltInPacks[i];
            if (pack == null || !pack.shown)
                continue;
            if (pack.locked)
                break;
            found = i;
        }
        return found;
    }

    // Page A anew (after progress changed outside the menu): the list and the selection move to
    // the new packs, whose level records are new objects.
    public void ReloadBuiltInPacks()
    {
        LoadBuiltInPacks();
        LoadDlcCatalogue();
        BuildDlcPack();
        UnlockPacks();
        currentPage = BuiltInPacks;
        LevelSelectList list = LevelSelectList.Current;
        if (list != null)
        {
            list.SetPacks(currentPage, false);
            list.ScrollToLevel(GetSelectionForMode(), GetLevelIndexForMode(), true, false);
        }
        if (selectedLevel != null)
            SelectLevelByName(selectedLevel.name);
    }

    // Whether an own level would take a built-in level's name; case does not count, in any
    // culture.
    public bool IsBuiltInLevelName(string name)
    {
        if (BuiltInPacks == null || name == null)
            return false;
        foreach (Bucket pack in BuiltInPacks)
            if (pack != null && pack.levels != null)
                foreach (LevelInfo level in pack.levels)
                    if (level != null && string.Equals(level.name, name, StringComparison.OrdinalIgnoreCase))
                        return true;
        return false;
    }

    // A developer's shortcut through the packs; does nothing in the shipped game.
    public void AddDebugProgress()
    {
        if (!DeveloperShortcuts)
        {
            Debug.Log("MenuSystem.AddDebugProgress: developer shortcuts are off");
            return;
        }
        if (LevelController.Instance != null)
            LevelController.Instance.RecordLevelStats(99);
        else
            PlayerPrefs.SetInt(LevelsUnlockedKey, PlayerPrefs.GetInt(LevelsUnlockedKey, 0) + 99);
        ReloadBuiltInPacks();
        UnlockPacks();
        if (progressBar != null)
            progressBar.ShowCompletion();
        Debug.Log("MenuSystem.AddDebugProgress: 99 levels counted as completed");
    }
}
