using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// The menu's pages and the online lists.
public partial class MenuSystem
{
    // Fades the list in (1) or out (-1) over 0.15 s of game time; drags and taps wait meanwhile.
    public IEnumerator FadeList(int direction)
    {
        LevelSelectList list = LevelSelectList.Current;
        if (list == null)
            yield break;
        list.SetInputEnabled(false);
        if (TapInput.Current != null)
            TapInput.Current.SetAllowA(false);
        float start = Time.time;
        float alpha = direction == 1 ? 0f : 1f;
        list.SetAlpha(alpha);
        while (Time.time - start < 0.15f)
        {
            alpha += Time.deltaTime * direction * (1f / 0.15f);
            list.SetAlpha(alpha);
            yield return null;
        }
        list.SetAlpha(direction == 1 ? 1f : 0f);
        list.SetInputEnabled(true);
        if (TapInput.Current != null)
            TapInput.Current.SetAllowA(true);
    }
    public IEnumerator ShowBuiltInLevels() { throw Unbuilt.Member("MenuSystem", "ShowBuiltInLevels"); }
    public IEnumerator ShowMyLevels(bool animate)
    {
        EnsureMyLevelsPage();
        if (animate)
            yield return StartCoroutine(FadeList(-1));
        ShowPage(MyLevelsPage);
        if (animate)
            yield return StartCoroutine(FadeList(1));
        Analytics.Instance.LogFixedEventD();
    }
    public IEnumerator ShowOnlineLevels() { throw Unbuilt.Member("MenuSystem", "ShowOnlineLevels"); }
    public IEnumerator ShowOnlineListB(bool animate) { throw Unbuilt.Member("MenuSystem", "ShowOnlineListB"); }
    public IEnumerator ShowOnlineListA(bool animate) { throw Unbuilt.Member("MenuSystem", "ShowOnlineListA"); }
    public IEnumerator ShowDownloadedLevels(bool animate) { throw Unbuilt.Member("MenuSystem", "ShowDownloadedLevels"); }
    public IEnumerator ShowSearch(bool animate) { throw Unbuilt.Member("MenuSystem", "ShowSearch"); }
    // Page B's one pack shares the online manager's list of the player's levels, so that every
    // change of that list shows on the page.
    public void EnsureMyLevelsPage()
    {
        if (MyLevelsPage != null)
            return;
        OnlineManager online = OnlineManager.Instance;
        Bucket pack = new Bucket();
        pack.locked = false;
        pack.name = MyLevelsPackName;
        pack.levels = online != null ? online.myLevels : null;
        MyLevelsPage = new List<Bucket> { pack };
    }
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
