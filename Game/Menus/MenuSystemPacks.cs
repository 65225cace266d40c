// The built-in level packs, the downloadable catalogue and unlocking.
public partial class MenuSystem
{
    public void LoadBuiltInPacks() { throw Unbuilt.Member("MenuSystem", "LoadBuiltInPacks"); }
    public void LoadDlcCatalogue() { throw Unbuilt.Member("MenuSystem", "LoadDlcCatalogue"); }
    public void BuildDlcPack() { throw Unbuilt.Member("MenuSystem", "BuildDlcPack"); }
    public bool UnlockPacks() { throw Unbuilt.Member("MenuSystem", "UnlockPacks"); }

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
    public void ReloadBuiltInPacks() { throw Unbuilt.Member("MenuSystem", "ReloadBuiltInPacks"); }
    public bool IsBuiltInLevelName(string name) { throw Unbuilt.Member("MenuSystem", "IsBuiltInLevelName"); }
    public void AddDebugProgress() { throw Unbuilt.Member("MenuSystem", "AddDebugProgress"); }
}
