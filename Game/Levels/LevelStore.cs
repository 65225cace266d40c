using System.Collections.Generic;
using MirelEngine;

// The player's own levels in the preferences: an id index and nineteen keys per level.
public class LevelStore : MonoBehaviour
{
    public static LevelStore instance;   // the live store; may be null

    public static LevelStore Instance { get { throw Unbuilt.Member("LevelStore", "Instance"); } } // found in the scene when not yet set
    public static string KeyBase(string id) { throw Unbuilt.Member("LevelStore", "KeyBase"); }
    public void SaveLevel(LevelInfo level) { throw Unbuilt.Member("LevelStore", "SaveLevel"); }
    public void SaveSource(LevelInfo level) { throw Unbuilt.Member("LevelStore", "SaveSource"); }
    public void SaveAuthor(LevelInfo level) { throw Unbuilt.Member("LevelStore", "SaveAuthor"); }
    public void SaveFieldA(LevelInfo level) { throw Unbuilt.Member("LevelStore", "SaveFieldA"); }
    public void SaveFieldB(LevelInfo level) { throw Unbuilt.Member("LevelStore", "SaveFieldB"); }
    public void SaveTextC(LevelInfo level) { throw Unbuilt.Member("LevelStore", "SaveTextC"); }
    public void SaveFieldC(LevelInfo level) { throw Unbuilt.Member("LevelStore", "SaveFieldC"); }
    public void SaveOwnership(LevelInfo level) { throw Unbuilt.Member("LevelStore", "SaveOwnership"); }
    public void SaveFieldD(LevelInfo level) { throw Unbuilt.Member("LevelStore", "SaveFieldD"); }
    public void SaveSubRecords(LevelInfo level) { throw Unbuilt.Member("LevelStore", "SaveSubRecords"); }
    public void SaveOwnershipIfChanged(LevelInfo level) { throw Unbuilt.Member("LevelStore", "SaveOwnershipIfChanged"); }
    public string ReadOwnershipText(string id) { throw Unbuilt.Member("LevelStore", "ReadOwnershipText"); }
    public bool ReadSplitString(string id) { throw Unbuilt.Member("LevelStore", "ReadSplitString"); }
    public void AddLevelId(string id) { throw Unbuilt.Member("LevelStore", "AddLevelId"); }
    public void RemoveLevelId(string id) { throw Unbuilt.Member("LevelStore", "RemoveLevelId"); }
    public LevelInfo LoadLevel(string id) { throw Unbuilt.Member("LevelStore", "LoadLevel"); }
    public List<LevelInfo> LoadRecords() { throw Unbuilt.Member("LevelStore", "LoadRecords"); }
    public void DeleteLevel(string id) { throw Unbuilt.Member("LevelStore", "DeleteLevel"); }
    public LevelInfo CreateLevel(string source, string templateName) { throw Unbuilt.Member("LevelStore", "CreateLevel"); }
}
