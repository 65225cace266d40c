using System.Collections;
using System.Collections.Generic;
using MirelEngine;
using Texts = GameNames.Online;

// The service's level requests: the player's levels, the public lists, level texts, uploads and
// votes. Each channel has its loader, made on first use; a WWW channel that is still busy sends
// nothing new, a list request replaces the one running.
public partial class OnlineManager
{
    public WWWLoader MyLevelsLoader;
    public WWWLoader LevelTextLoader;
    public WWWLoader UploadLoader;
    public WWWLoader LevelNameLoader;
    public WWWLoader RateLoader;
    public URLLoader ListLoader;

    // What each running request is for.
    string m_MyLevelsFor;
    LevelInfo m_DownloadLevel;
    LevelInfo m_NameCheckLevel;
    LevelInfo m_UploadLevel;
    LevelInfo m_RateLevel;
    // Whether receivedLevels holds a public list (and not the player's or the downloaded levels).
    bool m_PublicList;

    WWWLoader WebChannel(ref WWWLoader loader, WWWLoader.CompletedHandler completed)
    {
        if (loader == null)
        {
            loader = AddWebChannel();
            if (loader != null)
                loader.Completed += completed;
        }
        return loader;
    }

    // Sends on a WWW channel. An address the service rules refuse is never sent: the channel
    // ends as a failed transfer would, in the next frame.
    void Send(WWWLoader loader, WWWLoader.CompletedHandler completed, string url, WWWForm form)
    {
        if (!URLBuilder.MaySend(url))
        {
            URLBuilder.LogOnce("online:" + url, "OnlineManager: a request to an address that is neither https nor http to this machine was not sent");
            StartCoroutine(Refuse(loader, completed));
            return;
        }
        if (form == null)
            loader.Load(url);
        else
            loader.LoadWithForm(url, form);
    }

    static IEnumerator Refuse(WWWLoader loader, WWWLoader.CompletedHandler completed)
    {
        loader.busy = true;
        yield return null;
        loader.busy = false;
        loader.failed = true;
        loader.text = "";
        completed();
    }

    // The level text read into the record, whose status stays: reading the text sets the name
    // and the other fields, which would mark a level the service has as changed.
    static void TakeText(LevelInfo level, string text)
    {
        Ownership ownership = level.ownership;
        level.SetLevelText(text);
        level.ownership = ownership;
    }

    // ---- the player's levels ----

    public void RequestMyLevels()
    {
        if (WebChannel(ref MyLevelsLoader, OnMyLevelsLoaded) == null || MyLevelsLoader.busy)
            return;
        m_MyLevelsFor = m_User.Id;
        Send(MyLevelsLoader, OnMyLevelsLoaded, URLBuilder.MyLevelsUrl(m_User.Id), null);
    }

    // The service's record of the player's levels: a level the player has not changed takes the
    // service's fields (keeping its level text), and a level only the service has joins the list.
    void OnMyLevelsLoaded()
    {
        if (serverMyLevels.Count > 0)
            InitLists();
        if (MyLevelsLoader.failed)
        {
            Debug.Log("OnlineManager: the player's levels did not arrive");
            return;
        }
        serverMyLevels = ServerResponse.ParseA(MyLevelsLoader.text, m_MyLevelsFor);
        foreach (LevelInfo served in serverMyLevels)
        {
            bool matched = false;
            for (int i = 0; i < myLevels.Count; ++i)
            {
                if (myLevels[i] == null || myLevels[i].id != served.id)
                    continue;
                matched = true;
                if (myLevels[i].ownership != Ownership.Online)
                    continue;
                if (!string.IsNullOrEmpty(myLevels[i].levelText))
                    TakeText(served, myLevels[i].levelText);
                if (currentLevel == myLevels[i])
                    currentLevel = served;
                myLevels[i] = served;
            }
            if (!matched)
                myLevels.Add(served);
        }
        if (!myLevels.Contains(currentLevel) && myLevels.Count > 0)
            currentLevel = myLevels[0];
        receivedLevels = myLevels;
        m_PublicList = false;
        if (MenuSystem.instance != null)
            MenuSystem.instance.RefreshMyLevels();
    }

    // ---- the public lists ----

    public void DownloadListA() { DownloadListA(0); }
    public void DownloadListB() { DownloadListB(0); }

    public void DownloadListA(int page)
    {
        listPage = page;
        if (EnsureListLoader())
            ListLoader.Load(URLBuilder.ListAUrl(page));
        else
            OnListFailed(null);
    }

    public void DownloadListB(int page)
    {
        listPage = page;
        if (EnsureListLoader())
            ListLoader.Load(URLBuilder.ListBUrl(page));
        else
            OnListFailed(null);
    }

    public void DownloadListC(string query)
    {
        listPage = 0;
        if (EnsureListLoader())
            ListLoader.Load(URLBuilder.SearchUrl(query ?? ""));
        else
            OnListFailed(null);
    }

    bool EnsureListLoader()
    {
        if (ListLoader == null)
            ListLoader = AddChannel(OnListLoaded, OnListFailed);
        return ListLoader != null;
    }

    // A later page joins the list shown; the first page replaces it, and a listed level the
    // player has takes its author and level text from the player's copy.
    void OnListLoaded(URLLoader loader)
    {
        List<LevelInfo> parsed = ServerResponse.ParseA(loader.Text, ListMarker);
        bool append = listPage != 0 && m_PublicList;
        int added = 0;
        if (append)
        {
            foreach (LevelInfo level in parsed)
            {
                if (IndexOfId(receivedLevels, level.id) >= 0)
                {
                    Debug.Log("OnlineManager: level '" + level.id + "' is listed already; the repeat is left out");
                    continue;
                }
                receivedLevels.Add(level);
                ++added;
            }
        }
        else
        {
            receivedLevels = parsed;
            m_PublicList = true;
            added = parsed.Count;
            foreach (LevelInfo level in parsed)
            {
                int mine = IndexOfId(myLevels, level.id);
                if (mine < 0)
                    continue;
                level.ResetSource();
                level.source = myLevels[mine].source;
                if (!string.IsNullOrEmpty(myLevels[mine].levelText))
                    TakeText(level, myLevels[mine].levelText);
            }
        }
        if (receivedLevels.Count > 0)
            currentLevel = receivedLevels[0];
        if (MenuSystem.instance != null)
            MenuSystem.instance.OnOnlineListReceived(append, added);
    }

    void OnListFailed(URLLoader loader)
    {
        if (MenuSystem.instance != null)
            MenuSystem.instance.OnOnlineListFailed();
        else
            Fail(Texts.OnlineTitle, Texts.ServiceUnavailable);
    }

    // ---- level texts ----

    public void RequestLevel(LevelInfo level)
    {
        if (level == null)
        {
            Debug.LogError("OnlineManager.RequestLevel: no level to fetch");
            LevelFailed();
            return;
        }
        if (WebChannel(ref LevelTextLoader, OnLevelTextLoaded) == null)
        {
            LevelFailed();
            return;
        }
        if (LevelTextLoader.busy)
            return;
        m_DownloadLevel = level;
        Send(LevelTextLoader, OnLevelTextLoaded, URLBuilder.LevelTextUrl(level.id), null);
    }

    void OnLevelTextLoaded()
    {
        LevelInfo level = m_DownloadLevel;
        m_DownloadLevel = null;
        if (LevelTextLoader.failed)
        {
            Debug.Log("OnlineManager: the text of level '" + level.id + "' did not arrive");
            LevelFailed();
            return;
        }
        string text = LevelTextLoader.text;
        if (ServerResponse.ParseC(text).Length > 0)
        {
            Debug.Log("OnlineManager: the service has no text for level '" + level.id + "'");
            LevelFailed();
            return;
        }
        TakeText(level, text);
        if (level.ownership != Ownership.Local && !serverMyLevels.Contains(level))
        {
            foreach (LevelInfo served in serverMyLevels)
            {
                if (served.id != level.id || served.ownership == Ownership.Changed)
                    continue;
                Debug.Log("OnlineManager: the player's level '" + served.id + "' takes the text downloaded");
                TakeText(served, text);
            }
        }
        bool changedCopy = false;
        foreach (LevelInfo mine in myLevels)
            changedCopy |= mine != null && mine.id == level.id && mine.ownership == Ownership.Changed;
        if (!changedCopy && HasStore("RequestLevel"))
            Store.SaveLevel(level);
        int at = IndexOfId(downloadedLevels, level.id);
        if (at >= 0)
            downloadedLevels[at] = level;
        else
            downloadedLevels.Add(level);
        if (MenuSystem.instance != null)
            MenuSystem.instance.OnLevelReceived(level);
    }

    static void LevelFailed()
    {
        if (MenuSystem.instance != null)
            MenuSystem.instance.OnLevelRequestFailed(Texts.DownloadFailed);
        else
            Fail(Texts.ErrorTitle, Texts.DownloadFailed);
    }

    // ---- uploads ----

    // Uploads the current level; a player who is not signed in is signed in first. A level the
    // service has never had must have a name the service does not know yet.
    public void UploadLevel()
    {
        Debug.Log("OnlineManager.UploadLevel: level '" + (currentLevel != null ? currentLevel.id : "") + "'");
        if (!GameCenterSettings.IsAvailable())
        {
            Fail(Texts.GameCenterTitle, Texts.UploadNeedsGameCenter);
            return;
        }
        if (!IsSignedIn)
        {
            pendingAction = ResumeUpload;
            EnsureSession();
            return;
        }
        LevelInfo level = currentLevel;
        if (level == null)
        {
            Debug.LogError("OnlineManager.UploadLevel: no level is selected; nothing is uploaded");
            HideBusy();
            return;
        }
        ShowBusy(Texts.UploadBusy);
        level.name = (level.name ?? "").Trim();
        level.description = (level.description ?? "").Trim();
        if (level.ownership != Ownership.Local)
        {
            SendUpload(level);
            return;
        }
        if (WebChannel(ref LevelNameLoader, OnLevelNameChecked) == null)
        {
            Fail(Texts.UploadTitle, Texts.UploadCheckFailed);
            return;
        }
        if (LevelNameLoader.busy)
        {
            Fail(Texts.ErrorTitle, Texts.LevelNameCheckRunning);
            return;
        }
        m_NameCheckLevel = level;
        Send(LevelNameLoader, OnLevelNameChecked, URLBuilder.LevelNameUrl(), URLBuilder.LevelNameForm(level));
    }

    void ResumeUpload()
    {
        pendingAction = null;
        UploadLevel();
    }

    void OnLevelNameChecked()
    {
        LevelInfo level = m_NameCheckLevel;
        m_NameCheckLevel = null;
        if (LevelNameLoader.failed)
            Fail(Texts.UploadTitle, Texts.UploadCheckFailed);
        else if (ServerResponse.IsSuccess(LevelNameLoader.text))
            SendUpload(level);
        else
            Fail(Texts.UploadTitle, Texts.LevelNameTaken);
    }

    void SendUpload(LevelInfo level)
    {
        if (WebChannel(ref UploadLoader, OnUploaded) == null)
        {
            Fail(Texts.UploadTitle, Texts.UploadFailed);
            return;
        }
        if (UploadLoader.busy)
        {
            Fail(Texts.ErrorTitle, Texts.UploadRunning);
            return;
        }
        m_UploadLevel = level;
        Send(UploadLoader, OnUploaded, URLBuilder.UploadUrl(m_User.Id), URLBuilder.UploadForm(level, SecretOf(m_User.Id)));
    }

    void OnUploaded()
    {
        LevelInfo level = m_UploadLevel;
        m_UploadLevel = null;
        FinishUpload(level);
        Analytics analytics = Analytics.Instance;
        if (analytics != null)
            analytics.LogFixedEventG();
    }

    void FinishUpload(LevelInfo level)
    {
        if (UploadLoader.failed)
        {
            Fail(Texts.UploadTitle, Texts.UploadFailed);
            return;
        }
        string reply = UploadLoader.text;
        Debug.Log("OnlineManager: upload reply: " + reply);
        // A reply cut short may still hold the success status and part of the identifier.
        if (ServerResponse.IsUnfinished(reply))
        {
            Fail(Texts.UploadTitle, Texts.UploadFailed);
            return;
        }
        if (!ServerResponse.IsSuccess(reply))
        {
            Fail(Texts.UploadTitle, Texts.UploadRefused);
            return;
        }
        string newId = ServerResponse.ParseD(reply);
        if (newId.Length == 0 || !LevelStore.IsStorableId(newId))
        {
            if (newId.Length > 0)
                Debug.LogError(ServerResponse.LevelRejected + ": the upload reply's identifier cannot be stored");
            Fail(Texts.UploadTitle, Texts.UploadNoIdentifier);
            return;
        }
        level.source = m_User.Id;
        level.author = m_User.Name;
        level.ownership = Ownership.Online;
        int at = IndexOfId(serverMyLevels, level.id);
        if (at >= 0)
        {
            if (currentLevel == serverMyLevels[at])
                currentLevel = level;
            serverMyLevels[at] = level;
        }
        else
            serverMyLevels.Add(level);
        if (HasStore("UploadLevel"))
        {
            Store.DeleteLevel(level.id);
            level.id = newId;
            Store.SaveLevel(level);
        }
        else
            level.id = newId;
        HideBusy();
        PopupGUI popup = PopupGUI.Instance;
        if (popup != null)
            popup.ShowLevelInfo(false);
        ShowMessage(Texts.SuccessTitle, Texts.UploadSucceeded);
        if (GameStats.Instance != null)
            GameStats.Instance.RecordStat(AchievementTypes.OnlineUsed, 1);
    }

    // ---- votes ----

    // The player's vote for a level of the service; not for their own levels, nor for levels
    // the service does not have.
    public void SubmitLevelAction(LevelInfo level, int vote)
    {
        Debug.Log("OnlineManager.SubmitLevelAction: vote " + InvariantText.Format(vote) + " for level '" + (level != null ? level.id : "") + "'");
        if (!GameCenterSettings.IsAvailable())
        {
            Fail(Texts.GameCenterTitle, Texts.VoteNeedsGameCenter);
            return;
        }
        if (level == null)
        {
            Debug.LogError("OnlineManager.SubmitLevelAction: no level to vote for");
            return;
        }
        if (level.source == LevelInfo.SourcePlaceholder)
        {
            Fail(Texts.VoteTitle, Texts.VoteNotOnService);
            return;
        }
        if (level.source == m_User.Id)
        {
            Fail(Texts.OnlineTitle, Texts.VoteOwnLevel);
            return;
        }
        pendingRateLevel = level;
        pendingVote = vote;
        if (!IsSignedIn)
        {
            pendingAction = ResumeVote;
            EnsureSession();
            return;
        }
        ShowBusy(Texts.VoteBusy);
        if (WebChannel(ref RateLoader, OnRated) == null)
        {
            Fail(Texts.ErrorTitle, Texts.VoteFailedBefore + level.name + Texts.VoteFailedAfter);
            return;
        }
        if (RateLoader.busy)
        {
            Fail(Texts.OnlineTitle, Texts.VoteRunning);
            return;
        }
        m_RateLevel = level;
        Send(RateLoader, OnRated, URLBuilder.RateUrl(m_User.Id, vote, level.id), URLBuilder.SecretForm(SecretOf(m_User.Id)));
    }

    void ResumeVote()
    {
        pendingAction = null;
        SubmitLevelAction(pendingRateLevel, pendingVote);
    }

    void OnRated()
    {
        LevelInfo level = m_RateLevel;
        m_RateLevel = null;
        if (RateLoader.failed || !ServerResponse.IsSuccess(RateLoader.text))
        {
            Fail(Texts.ErrorTitle, Texts.VoteFailedBefore + (level != null ? level.name : "") + Texts.VoteFailedAfter);
            return;
        }
        level.rating = ServerResponse.ParseB(RateLoader.text);
        if (HasStore("SubmitLevelAction"))
            Store.SaveFieldD(level);
        if (pendingRateLevel != null)
            pendingRateLevel.SetPrefInt(pendingVote);
        if (MenuSystem.instance != null)
            MenuSystem.instance.ShowLevelInfo();
        HideBusy();
    }
}
