using System.Collections;
using System.Collections.Generic;

// The menu's pages and the online lists.
public partial class MenuSystem
{
    public IEnumerator FadeList(int direction) { throw Unbuilt.Member("MenuSystem", "FadeList"); }
    public IEnumerator ShowBuiltInLevels() { throw Unbuilt.Member("MenuSystem", "ShowBuiltInLevels"); }
    public IEnumerator ShowMyLevels(bool animate) { throw Unbuilt.Member("MenuSystem", "ShowMyLevels"); }
    public IEnumerator ShowOnlineLevels() { throw Unbuilt.Member("MenuSystem", "ShowOnlineLevels"); }
    public IEnumerator ShowOnlineListB(bool animate) { throw Unbuilt.Member("MenuSystem", "ShowOnlineListB"); }
    public IEnumerator ShowOnlineListA(bool animate) { throw Unbuilt.Member("MenuSystem", "ShowOnlineListA"); }
    public IEnumerator ShowDownloadedLevels(bool animate) { throw Unbuilt.Member("MenuSystem", "ShowDownloadedLevels"); }
    public IEnumerator ShowSearch(bool animate) { throw Unbuilt.Member("MenuSystem", "ShowSearch"); }
    public void EnsureMyLevelsPage() { throw Unbuilt.Member("MenuSystem", "EnsureMyLevelsPage"); }
    public void EnsureDownloadedPage() { throw Unbuilt.Member("MenuSystem", "EnsureDownloadedPage"); }
    public void PrepareOnlinePage(string listName) { throw Unbuilt.Member("MenuSystem", "PrepareOnlinePage"); }
    public List<Bucket> GetLastOnlinePage() { throw Unbuilt.Member("MenuSystem", "GetLastOnlinePage"); }
    public void SetLastOnlinePage(List<Bucket> page) { throw Unbuilt.Member("MenuSystem", "SetLastOnlinePage"); }
    public void ReopenLastOnlineList() { throw Unbuilt.Member("MenuSystem", "ReopenLastOnlineList"); }
    public void RefreshMyLevels() { throw Unbuilt.Member("MenuSystem", "RefreshMyLevels"); }
    public void SearchLevels(string query) { throw Unbuilt.Member("MenuSystem", "SearchLevels"); }
    public void OnPackHeaderTapped(string packName) { throw Unbuilt.Member("MenuSystem", "OnPackHeaderTapped"); }
    public void OnOnlineListReceived(bool appendPage, int count) { throw Unbuilt.Member("MenuSystem", "OnOnlineListReceived"); }
    public void OnOnlineListFailed() { throw Unbuilt.Member("MenuSystem", "OnOnlineListFailed"); }
}
