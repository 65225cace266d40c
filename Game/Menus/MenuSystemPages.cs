using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// The menu's pages and the online lists.
public partial class MenuSystem
{
    public const string MorePackName = "More...";
    public const string RangeSeparator = "-";
    public const string NoMoreLevelsText = "No more levels";
    public const string ListFailedText = "The list could not be loaded.";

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
    // ---- the level flow's buttons ----

    // A named entry of the menu: a scene name opens that scene with the selected level, asking
    // the online service for it first where the page needs that.
    public void OpenNamedEntry(string entryName)
    {
        if (string.IsNullOrEmpty(entryName))
        {
            Debug.LogError("MenuSystem.OpenNamedEntry: no entry named");
            return;
        }
        PlaySelectedLevel(entryName);
    }

    // The level at that place of the selected pack; false when the pack has none there.
    public bool SelectLevelByIndex(int index)
    {
        return SelectLevel(GetSelectionForMode(), index);
    }

    // The header's category of that index for the selected level.
    public void SelectOptionByIndex(int index)
    {
        ShowCategory(index);
    }

    // The dialog choosing the kind of a new level.
    public void OpenDialogC()
    {
        if (PopupGUI.Instance != null)
            PopupGUI.Instance.SetDialogCVisible(true);
    }

    // The confirmation of a progress reset.
    public void ShowConfirmDialog()
    {
        if (PopupGUI.Instance != null)
            PopupGUI.Instance.SetDialogEVisible(true);
    }

    public IEnumerator ShowBuiltInLevels()
    {
        yield return StartCoroutine(FadeList(-1));
        ShowPage(BuiltInPacks);
        yield return StartCoroutine(FadeList(1));
    }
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
    // The online tab: the list last opened in the online section, asked for afresh, or the
    // downloaded levels the first time.
    public IEnumerator ShowOnlineLevels()
    {
        yield return StartCoroutine(FadeList(-1));
        if (lastOnlinePage == null)
            StartCoroutine(ShowDownloadedLevels(false));
        else
        {
            currentPage = lastOnlinePage;
            if (IsOnOnlineListB())
            {
                PrepareOnlinePage(OnlineListBName);
                RequestList(OnlineListBName, 0);
            }
            else if (IsOnOnlineListA())
            {
                PrepareOnlinePage(OnlineListAName);
                RequestList(OnlineListAName, 0);
            }
            ShowPage(lastOnlinePage);
        }
        yield return StartCoroutine(FadeList(1));
        if (!onlineTutorialSeen && onlineTutorialPrefab != null)
        {
            Transform root = cachedTransform != null ? cachedTransform : transform;
            Instantiate(onlineTutorialPrefab, root.position - 3f * root.forward, root.localRotation);
            DismissableMarker marker = (DismissableMarker)FindObjectOfType(typeof(DismissableMarker));
            if (marker != null)
                Destroy(marker.gameObject);
        }
        if (Analytics.Instance != null)
            Analytics.Instance.LogFixedEventE();
    }

    public IEnumerator ShowOnlineListB(bool animate)
    {
        return ShowOnlineList(OnlineListBName, onlineListBMaterials, animate);
    }

    public IEnumerator ShowOnlineListA(bool animate)
    {
        return ShowOnlineList(OnlineListAName, onlineListAMaterials, animate);
    }

    // The first page of list A or B is asked for at once; the page is selected and shown when it
    // arrives.
    IEnumerator ShowOnlineList(string listName, Material[] tabLooks, bool animate)
    {
        if (onlineRequestPending)
            yield break;
        if (animate)
            yield return StartCoroutine(FadeList(-1));
        if (onlineTabButton != null)
            onlineTabButton.stateMaterials = tabLooks;
        if (searchGroup != null)
            searchGroup.SetActive(false);
        if (emptyDownloadedHint != null)
            emptyDownloadedHint.SetActiveRecursively(false);
        if (emptyOnlineMarker != null)
            emptyOnlineMarker.enabled = false;
        PrepareOnlinePage(listName);
        SetLastOnlinePage(OnlinePage);
        currentPage = lastOnlinePage;
        if (LevelSelectList.Current != null)
            LevelSelectList.Current.SetPacks(currentPage, true);
        RequestList(listName, 0);
        if (animate)
            yield return StartCoroutine(FadeList(1));
    }

    // Asks the online service for one page of a list behind a busy box that cannot be
    // cancelled; only the two list callbacks end the wait.
    void RequestList(string listName, int offset)
    {
        ShowBusy();
        onlineRequestPending = true;
        AskOnlineService(listName, offset, null);
    }

    // The online service's list requests: list B or A from an offset, or a search. Without an
    // online manager nothing could ever answer, so the request fails at once.
    protected virtual void AskOnlineService(string listName, int offset, string query)
    {
        OnlineManager online = OnlineManager.Instance;
        if (online == null)
        {
            Debug.LogError("MenuSystem: no online manager to ask for '" + listName + "'");
            OnOnlineListFailed();
            return;
        }
        if (listName == OnlineListBName)
            online.DownloadListB(offset);
        else if (listName == OnlineListAName)
            online.DownloadListA(offset);
        else
            online.DownloadListC(query ?? "");
    }

    static void ShowBusy()
    {
        if (PopupGUI.Instance != null)
            PopupGUI.Instance.ShowBusyTextWithCallback(LoadingText, false, null);
    }

    public IEnumerator ShowDownloadedLevels(bool animate)
    {
        if (onlineRequestPending)
            yield break;
        if (animate)
            yield return StartCoroutine(FadeList(-1));
        EnsureDownloadedPage();
        if (onlineTabButton != null)
            onlineTabButton.stateMaterials = downloadedMaterials;
        if (emptyOnlineMarker != null)
            emptyOnlineMarker.enabled = false;
        SetLastOnlinePage(DownloadedPage);
        ShowPage(lastOnlinePage);
        if (animate)
            yield return StartCoroutine(FadeList(1));
    }

    // The search list opens empty with the search dialog over it; the dialog answers through
    // SearchLevels and ReopenLastOnlineList.
    public IEnumerator ShowSearch(bool animate)
    {
        if (onlineRequestPending)
            yield break;
        if (animate)
            yield return StartCoroutine(FadeList(-1));
        if (onlineTabButton != null)
            onlineTabButton.stateMaterials = searchMaterials;
        if (searchGroup != null)
            searchGroup.SetActive(true);
        if (emptyDownloadedHint != null)
            emptyDownloadedHint.SetActiveRecursively(false);
        if (emptyOnlineMarker != null)
            emptyOnlineMarker.enabled = false;
        PrepareOnlinePage(SearchListName);
        SetLastOnlinePage(OnlinePage);
        currentPage = lastOnlinePage;
        if (LevelSelectList.Current != null)
            LevelSelectList.Current.SetPacks(currentPage, true);
        if (PopupGUI.Instance != null)
            PopupGUI.Instance.SetDialogBVisible(true);
        if (animate)
            yield return StartCoroutine(FadeList(1));
    }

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
    // Page C's one pack shares the online manager's list of downloaded levels.
    public void EnsureDownloadedPage()
    {
        if (DownloadedPage != null)
            return;
        OnlineManager online = OnlineManager.Instance;
        Bucket pack = new Bucket();
        pack.locked = false;
        pack.name = DownloadedPackName;
        pack.levels = online != null ? online.downloadedLevels : null;
        DownloadedPage = new List<Bucket> { pack };
    }

    // Page D starts over with one empty pack named after the list.
    public void PrepareOnlinePage(string listName)
    {
        if (OnlinePage == null)
        {
            Bucket first = new Bucket();
            first.locked = false;
            OnlinePage = new List<Bucket> { first };
        }
        if (OnlinePage.Count == 0 || OnlinePage[0] == null)
        {
            Bucket first = new Bucket();
            first.locked = false;
            if (OnlinePage.Count == 0)
                OnlinePage.Add(first);
            else
                OnlinePage[0] = first;
        }
        Bucket pack = OnlinePage[0];
        pack.name = listName;
        if (pack.levels == null)
            pack.levels = new List<LevelInfo>();
        else
            pack.levels.Clear();
        if (OnlinePage.Count > 1)
            OnlinePage.RemoveRange(1, OnlinePage.Count - 1);
    }

    public List<Bucket> GetLastOnlinePage() { return lastOnlinePage; }

    // The search list is never remembered as the list to go back to.
    public void SetLastOnlinePage(List<Bucket> page)
    {
        lastOnlinePage = page;
        if (page == null || page.Count == 0 || page[0] == null)
            return;
        if (!string.Equals(page[0].name, SearchListName, System.StringComparison.Ordinal))
            lastOnlineListName = page[0].name;
    }

    // The search dialog closed: back to the list the online section showed before it.
    public void ReopenLastOnlineList()
    {
        if (lastOnlineListName == OnlineListBName)
            StartCoroutine(ShowOnlineListB(true));
        else if (lastOnlineListName == OnlineListAName)
            StartCoroutine(ShowOnlineListA(true));
        else if (lastOnlineListName == DownloadedPackName)
            StartCoroutine(ShowDownloadedLevels(true));
    }

    // The online manager changed the player's levels: page B shows them again and keeps the
    // selection where it can.
    public void RefreshMyLevels()
    {
        if (!IsOnPageB())
            return;
        if (LevelSelectList.Current != null)
            LevelSelectList.Current.SetPacks(currentPage, false);
        if (selectedLevel != null)
            SelectLevelByName(selectedLevel.name);
        else if (currentPage != null && currentPage.Count > 0 && currentPage[0] != null &&
                 currentPage[0].levels != null && currentPage[0].levels.Count > 0 && currentPage[0].levels[0] != null)
            SelectLevelByName(currentPage[0].levels[0].name);
        StartCoroutine(ShowMyLevels(false));
    }

    public void SearchLevels(string query)
    {
        ShowBusy();
        onlineRequestPending = true;
        AskOnlineService(SearchListName, 0, query);
    }

    // A tap on the More header asks for the next page, starting after the levels received so
    // far: counting pages of ten would skip levels once a short page came in.
    public void OnPackHeaderTapped(string packName)
    {
        if (packName != MorePackName)
            return;
        OnlineManager online = OnlineManager.Instance;
        int offset = online != null && online.receivedLevels != null ? online.receivedLevels.Count : 0;
        string listName;
        if (IsOnOnlineListB())
            listName = OnlineListBName;
        else if (IsOnOnlineListA())
            listName = OnlineListAName;
        else
        {
            string shown = currentPage != null && currentPage.Count > 0 && currentPage[0] != null
                ? "'" + currentPage[0].name + "'" : "no list";
            Debug.LogError("MenuSystem: a More header was tapped while the page shows " + shown + "; nothing is requested");
            return;
        }
        RequestList(listName, offset);
    }

    // A page of the open list arrived: the first fills pack 0, a further one fills the More
    // pack, which takes the name of its range and makes way for a new More pack.
    public void OnOnlineListReceived(bool appendPage, int count)
    {
        OnlineManager online = OnlineManager.Instance;
        List<LevelInfo> received = online != null ? online.receivedLevels : null;
        if (received == null || OnlinePage == null || OnlinePage.Count == 0 || OnlinePage[0] == null)
        {
            Debug.LogError("MenuSystem: a list arrived with no online page or no received levels to show");
            OnOnlineListFailed();
            return;
        }
        // A count the received levels cannot hold is taken as what they do hold.
        if (count > received.Count)
        {
            Debug.LogError("MenuSystem: the list reports " + count + " new levels but only " + received.Count + " were received");
            count = received.Count;
        }
        if (appendPage)
        {
            Bucket last = OnlinePage[OnlinePage.Count - 1];
            int first = received.Count - System.Math.Max(count, 0);
            last.levels = received.GetRange(first, System.Math.Max(count, 0));
            if (count > 0)
            {
                last.name = InvariantText.Format(first) + RangeSeparator + InvariantText.Format(received.Count);
                OnlinePage.Add(MakeMorePack());
            }
            else
                last.name = NoMoreLevelsText;
        }
        else
        {
            OnlinePage[0].levels = received.GetRange(0, received.Count);
            string listName = OnlinePage[0].name;
            if (OnlinePage.Count == 1 && (listName == OnlineListBName || listName == OnlineListAName))
                OnlinePage.Add(MakeMorePack());
        }
        LevelSelectList list = LevelSelectList.Current;
        if (list != null)
            list.SetPacks(OnlinePage, true);
        if (!SelectLevel(GetSelectionForMode(), GetLevelIndexForMode()) && !SelectLevel(0, 0))
        {
            if (medalRow != null)
                medalRow.HideAll();
            if (levelHeader != null)
                levelHeader.Hide();
            if (recordPanel != null)
                recordPanel.HideAll();
            if (emptyOnlineMarker != null)
                emptyOnlineMarker.enabled = true;
        }
        if (appendPage && list != null)
            list.RestoreSavedOffset();
        if (PopupGUI.Instance != null)
            PopupGUI.Instance.SetBusyVisible(false);
        onlineRequestPending = false;
    }

    static Bucket MakeMorePack()
    {
        Bucket more = new Bucket();
        more.name = MorePackName;
        more.locked = false;
        more.levels = new List<LevelInfo>();
        return more;
    }

    // Every list request ends here or in OnOnlineListReceived, so the busy box never stays.
    public void OnOnlineListFailed()
    {
        if (emptyOnlineMarker != null)
            emptyOnlineMarker.enabled = true;
        PopupGUI popup = PopupGUI.Instance;
        if (popup != null)
        {
            popup.SetBusyVisible(false);
            popup.ShowMessage(ErrorTitle, ListFailedText);
        }
        onlineRequestPending = false;
    }
}
