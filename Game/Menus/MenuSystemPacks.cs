// The built-in level packs, the downloadable catalogue and unlocking.
public partial class MenuSystem
{
    public void LoadBuiltInPacks() { throw Unbuilt.Member("MenuSystem", "LoadBuiltInPacks"); }
    public void LoadDlcCatalogue() { throw Unbuilt.Member("MenuSystem", "LoadDlcCatalogue"); }
    public void BuildDlcPack() { throw Unbuilt.Member("MenuSystem", "BuildDlcPack"); }
    public bool UnlockPacks() { throw Unbuilt.Member("MenuSystem", "UnlockPacks"); }
    public Bucket GetFirstLockedPack() { throw Unbuilt.Member("MenuSystem", "GetFirstLockedPack"); }
    public Bucket GetPackToUnlock() { throw Unbuilt.Member("MenuSystem", "GetPackToUnlock"); }
    public int GetPackToUnlockIndex() { throw Unbuilt.Member("MenuSystem", "GetPackToUnlockIndex"); }
    public void ReloadBuiltInPacks() { throw Unbuilt.Member("MenuSystem", "ReloadBuiltInPacks"); }
    public bool IsBuiltInLevelName(string name) { throw Unbuilt.Member("MenuSystem", "IsBuiltInLevelName"); }
    public void AddDebugProgress() { throw Unbuilt.Member("MenuSystem", "AddDebugProgress"); }
}
