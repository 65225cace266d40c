using System;
using MirelEngine;

// The selected level's panels and the actions on it.
public partial class MenuSystem
{
    // Without Game Center its words in built-in titles and descriptions read differently; the
    // level-select lists use the same pair for their rows.
    public const string GameCenterWord = "Score";
    public const string GameCenterReplacement = "Time";
    public const string GameCenterPhrase = "on the leaderboard";
    public const string GameCenterPhraseReplacement = "against the clock";
    public const string NoteCaptionA = "Note:";
    public const string NoteCaptionB = "By:";
    public const string OwnLevelNote = "you";
    public const string RatingHintObject = GameNames.Objects.RatingHint;
    public const string RatingHintSeenKey = GameNames.Preferences.RatingHintSeen;
    public const string RecordingEnabledKey = GameNames.Preferences.RecordingEnabled;
    public const string RecordingOfferedKey = GameNames.Preferences.RecordingOffered;
    // The rate alert's countdown is the one counter a progress reset re-arms.
    public const string RatePromptCountdownKey = GameNames.Preferences.RatePromptKey;
    public const string AllUnlockedKey = GameNames.Preferences.AllUnlocked;
    public const string DeleteTitle = "Delete level";
    public const string DeleteText = "Delete this level for good?";
    public const string PublishedTitle = "Published level";
    public const string PublishedText = "This level is online and stays in your list.";
    public const string OwnershipCodeErrorText = "MenuSystem: an online level is listed among your own levels";
    public const string CannotDeleteText = "MenuSystem: a published level cannot be deleted";
    public const string NotOnMyLevelsText = "MenuSystem.AddNewLevel: new levels are made on the My Levels page only";
    public const string RewardLabel0 = "Bronze";
    public const string RewardLabel1 = "Silver";
    public const string RewardLabel2 = "Gold";
    public const string RewardLabel3 = "Achievement";
    public const string RewardLabel4 = "Leaderboard";
    public const string RewardLabel3Plain = "Passengers";
    public const string RewardLabel4Plain = "Bonus";
    public const string RewardLabel5 = "Unlocked";

    // A seam for the tests: whether Game Center's words and looks apply.
    protected virtual bool GameCenterSupported() { return GameCenterSettings.IsSupported(); }

    public void ShowLevelInfo()
    {
        if (selectedLevel == null)
        {
            SetActive(playButton, false);
            SetActive(playButtonTarget, false);
            if (playHighlight != null)
                playHighlight.enabled = false;
            SetActiveWithChildren(noteGroup, false);
            ShowOwnLevelActions(false);
            SetActiveWithChildren(leaderboardBadge, false);
            SetLeaderboardLook(false);
            SetText(titleText, "");
            SetText(descriptionText, "");
            return;
        }
        SetActive(playButton, true);
        string title = selectedLevel.name ?? "";
        string description = selectedLevel.description ?? "";
        bool onPageA = IsOnPageA();
        bool onPageB = IsOnPageB();
        if (onPageA && !GameCenterSupported())
        {
            title = title.Replace(GameCenterWord, GameCenterReplacement);
            description = description.Replace(GameCenterPhrase, GameCenterPhraseReplacement);
        }
        if (onPageA)
        {
            bool hasNote = !string.IsNullOrEmpty(selectedLevel.note);
            SetActiveWithChildren(noteGroup, hasNote);
            SetText(noteLabel, NoteCaptionA);
            SetText(noteText, selectedLevel.note ?? "");
        }
        else
        {
            SetActiveWithChildren(noteGroup, true);
            SetText(noteLabel, NoteCaptionB);
            SetText(noteText, onPageB ? OwnLevelNote : selectedLevel.author ?? "");
        }
        // Only iOS devices and the desktop have leaderboards to show; elsewhere the button keeps
        // its look.
        if (DeviceInfo.IsIOSDevice())
        {
            bool on = onPageA && !string.IsNullOrEmpty(selectedLevel.leaderboardId);
            SetActiveWithChildren(leaderboardBadge, on);
            SetLeaderboardLook(on);
        }
        else if (DeviceInfo.GetDeviceType() == 5)
            SetLeaderboardLook(true);
        ShowOwnLevelActions(selectedLevel.ownership == Ownership.Local && onPageB);
        SetText(titleText, title);
        SetText(descriptionText, description);
    }

    void SetLeaderboardLook(bool on)
    {
        if (leaderboardButton == null)
            return;
        leaderboardButton.sharedMaterial = on ? leaderboardOnMaterial : leaderboardOffMaterial;
        TapButton tap = (TapButton)leaderboardButton.GetComponent(typeof(TapButton));
        if (tap != null)
            tap.interactable = on;
    }

    void ShowOwnLevelActions(bool on)
    {
        SetActive(ownLevelActions, on);
        if (ownLevelActionButton != null)
            ownLevelActionButton.gameObject.SetActive(on);
    }

    static void SetActive(GameObject target, bool on)
    {
        if (target != null)
            target.SetActive(on);
    }

    static void SetActiveWithChildren(GameObject target, bool on)
    {
        if (target != null)
            target.SetActiveRecursively(on);
    }

    static void SetText(TextMesh target, string text)
    {
        if (target != null)
            target.text = text;
    }

    // The stored best of the selected level, through the one key every result reader uses.
    public void LoadSelectedResult()
    {
        if (selectedLevel == null)
            return;
        selectedResult = LevelResult.ReadStored(selectedLevel);
        selectedLevel.ApplyResult(selectedResult);
    }

    public void ShowLevelDetails()
    {
        if (selectedLevel == null)
            return;
        string levelName = selectedLevel.name;
        bool tutorial = levelName == LevelHeader.TutorialLevelId;
        bool special = levelName == LevelHeader.SpecialLevelName;
        bool onPageB = IsOnPageB();
        if (playHighlight != null)
            playHighlight.enabled = !tutorial;
        if (playHighlightAnimation != null)
        {
            if (tutorial)
                playHighlightAnimation.Stop();
            else
                playHighlightAnimation.Play();
        }
        SetActive(playButtonTarget, !tutorial);
        SetActive(playButton, !tutorial);
        LevelResult result = selectedResult ?? new LevelResult();
        if (medalRow != null)
        {
            if (special)
            {
                medalRow.HideAll();
                if (medalRow.pageMarker != null)
                    medalRow.pageMarker.enabled = true;
                if (medalRow.unlockMarker != null)
                    medalRow.unlockMarker.enabled = PlayerPrefs.GetInt(AllUnlockedKey, 0) == 1;
            }
            else if (onPageB || tutorial)
                medalRow.HideAll();
            else
                medalRow.ShowMedals(result);
        }
        if (levelHeader != null)
        {
            if (onPageB)
                levelHeader.ShowMode((int)selectedLevel.theme);
            else
                levelHeader.ShowForLevel(levelName);
        }
        if (recordPanel != null)
        {
            if (onPageB || special)
                recordPanel.HideAll();
            else if (tutorial)
                recordPanel.ShowSpecialNote();
            else if (result.time == int.MaxValue)
                recordPanel.ShowNoRecord();
            else
                recordPanel.ShowRecord(result.time, result.count);
            if (IsOnPageD())
                recordPanel.ShowRating(selectedLevel);
        }
    }

    public bool ShowCategory(int index)
    {
        if (selectedLevel == null || IsOnPageB())
            return false;
        if (selectedLevel.name == LevelHeader.SpecialLevelName || selectedLevel.name == LevelHeader.TutorialLevelId)
            return false;
        if (levelHeader != null)
            levelHeader.SelectCategory(index, selectedLevel);
        return true;
    }

    public void ShowLevelHeader()
    {
        if (levelHeader == null || selectedLevel == null || levelHeader.selectedIndex == 5)
            return;
        levelHeader.ShowForLevel(selectedLevel.name);
    }

    // A vote for an online level; the same vote again only clicks.
    public void RateSelectedLevel(int vote)
    {
        if (!IsOnPageCOrD() || selectedLevel == null)
            return;
        if (vote == selectedLevel.GetPrefInt())
        {
            PlayVoteSound();
            return;
        }
        PlayerPrefs.SetInt(RatingHintSeenKey, 1);
        GameObject hint = GameObject.Find(RatingHintObject);
        if (hint != null && hint.renderer != null)
            hint.renderer.enabled = false;
        PlayVoteSound();
        OnlineManager online = OnlineManager.Instance;
        if (online != null)
            online.SubmitLevelAction(selectedLevel, vote);
    }

    void PlayVoteSound()
    {
        if (voteSound != null && SoundManager.Instance != null)
            SoundManager.Instance.Play(voteSound);
    }

    public void OpenOwnLevelDialog()
    {
        if (!IsOnPageB())
            return;
        PopupGUI popup = PopupGUI.Instance;
        if (popup != null)
            popup.SetDialogCVisible(true);
    }

    public void AddNewLevel(string templateName)
    {
        if (!IsOnPageB())
        {
            Debug.Log(NotOnMyLevelsText);
            return;
        }
        int before = MyLevelsCount();
        OnlineManager online = OnlineManager.Instance;
        if (online != null)
            online.AddNewLevel(templateName);
        ShowPage(MyLevelsPage);
        int after = MyLevelsCount();
        SelectLevel(0, after - 1);
        if (after != before + 1)
            Debug.Log("MenuSystem.AddNewLevel: " + before + " levels before, " + after + " after");
        Analytics.Instance.LogFixedEventB();
    }

    static int MyLevelsCount()
    {
        if (MyLevelsPage == null || MyLevelsPage.Count == 0 || MyLevelsPage[0] == null || MyLevelsPage[0].levels == null)
            return 0;
        return MyLevelsPage[0].levels.Count;
    }

    // Only a level that never left the device can be deleted; a published one gets a notice with
    // a single OK instead of a question whose yes would be refused.
    public void ConfirmDeleteLevel()
    {
        if (!IsOnPageB() || selectedLevel == null)
            return;
        PopupGUI popup;
        switch (selectedLevel.ownership)
        {
            case Ownership.Local:
                popup = PopupGUI.Instance;
                if (popup != null)
                    popup.ShowMessageWithCallbacks(DeleteTitle, DeleteText, true, DeleteSelectedLevel, null);
                break;
            case Ownership.Changed:
                popup = PopupGUI.Instance;
                if (popup != null)
                    popup.ShowMessage(PublishedTitle, PublishedText);
                break;
            case Ownership.Online:
                Debug.LogError(OwnershipCodeErrorText);
                break;
        }
    }

    public void DeleteSelectedLevel()
    {
        int count = MyLevelsCount();
        int index = GetLevelIndexForMode();
        int next = index < count - 1 ? index : index - 1;
        OnlineManager online = OnlineManager.Instance;
        LevelInfo current = online != null && online.currentLevel != null ? online.currentLevel : selectedLevel;
        if (online != null && selectedLevel != null && current != null && current.ownership != Ownership.Changed &&
            current.ownership != Ownership.Online)
        {
            online.RemoveLevel(selectedLevel);
            if (MyLevelsCount() == 0)
            {
                ShowOwnLevelActions(false);
                SetSelectedLevel(null);
            }
            else
                SelectLevel(0, next);
        }
        else
            Debug.LogError(CannotDeleteText);
        StartCoroutine(ShowMyLevels(false));
    }

    public void ToggleRecording()
    {
        int stored;
        if (PlayerPrefs.GetInt(RecordingEnabledKey, 0) == 1)
        {
            stored = 0;
            PlayerPrefs.SetInt(RecordingEnabledKey, 0);
            SetRecordingLook(false);
            Analytics.Instance.LogTwoParamEventA();
        }
        else
        {
            stored = 1;
            PlayerPrefs.SetInt(RecordingEnabledKey, 1);
            PlayerPrefs.SetInt(RecordingOfferedKey, 1);
            SetRecordingLook(true);
            Analytics.Instance.LogTwoParamEventB();
        }
        Debug.Log("MenuSystem: gameplay recording " + stored);
    }

    void SetRecordingLook(bool on)
    {
        if (recordingSwitch == null || recordingSwitch.renderer == null || recordingMaterials == null)
            return;
        int index = on ? 1 : 0;
        if (index < recordingMaterials.Length)
            recordingSwitch.renderer.sharedMaterial = recordingMaterials[index];
    }

    public void ShowRecordingSwitch() { SetRecordingLook(PlayerPrefs.GetInt(RecordingEnabledKey, 0) == 1); }

    public void EnableRecording()
    {
        PlayerPrefs.SetInt(RecordingEnabledKey, 1);
        SetRecordingLook(true);
        Debug.Log("MenuSystem: gameplay recording 1");
    }

    public void OfferReplay()
    {
        if ((DeviceInfo.IsIOSDevice() || DeviceInfo.IsAndroid()) && RecordingPrompt.Instance != null)
            RecordingPrompt.Instance.Refresh();
        if (PlayerPrefs.GetInt(RecordingEnabledKey, 0) == 1)
        {
            Analytics.Instance.LogFixedEventC();
            VideoRecorder.Instance.PlayLastRecording();
        }
    }

    public void OnGlobalNotification()
    {
        RefreshMedalMaterials();
        RefreshSelectedLevelTexts();
    }

    public void RefreshMedalMaterials()
    {
        bool supported = GameCenterSupported();
        if (EarnedMaterials != null && EarnedMaterials.Length > 3)
            EarnedMaterials[3] = supported ? gameCenterEarnedMaterial : plainEarnedMaterial;
        if (UnearnedMaterials != null && UnearnedMaterials.Length > 3)
            UnearnedMaterials[3] = supported ? gameCenterUnearnedMaterial : plainUnearnedMaterial;
        rewardLabels = new string[]
        {
            RewardLabel0, RewardLabel1, RewardLabel2, supported ? RewardLabel3 : RewardLabel3Plain,
            supported ? RewardLabel4 : RewardLabel4Plain, RewardLabel5,
        };
        ReselectCurrent();
    }

    public void RefreshSelectedLevelTexts()
    {
        ShowLevelInfo();
        if (LevelSelectList.Current != null)
            LevelSelectList.Current.RefreshLevelNames();
    }

    // Fires the rate alert once, when the countdown passes from 1 to 0.
    public void CountDownRatePrompt()
    {
        int left = PlayerPrefs.GetInt(RatePromptCountdownKey, 0) - 1;
        PlayerPrefs.SetInt(RatePromptCountdownKey, left);
        if (left == 0 && DeviceInfo.IsIOSDevice())
            iPhoneUtilities.Instance.ShowAlert(iPhoneUtilities.RateAlert);
    }
}
