using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// The menu's slides and the end-of-level result sequence.
public partial class MenuSystem
{
    public const string ListPanelName = GameNames.Objects.ListPanel;
    public const string LevelPanelName = GameNames.Objects.LevelPanel;

    // Parked beside the play area, the menu moves its children out of the way and its list
    // neither shows nor takes input.
    public void HideMenuChildren()
    {
        if (slideOffsets != null)
            foreach (PositionRecord entry in slideOffsets)
                if (entry != null && entry.transform != null)
                    entry.transform.localPosition += entry.position;
        LevelSelectList list = LevelSelectList.Current;
        if (list != null)
        {
            list.SetInputEnabled(false);
            list.SetShown(false);
        }
        if (recordPanel != null)
            recordPanel.HideAll();
        if (levelHeader != null)
            levelHeader.Hide();
        if (overlayMaterial != null)
            overlayMaterial.color = new Color(0f, 0f, 0f, 0f);
    }

    // Back in the menu scene every direct child returns to where Start found it.
    public void RestoreMenuChildren()
    {
        if (restPoses != null)
            foreach (PositionRecord entry in restPoses)
                if (entry != null && entry.transform != null)
                    entry.transform.localPosition = entry.position;
        if (LevelSelectList.Current != null)
            LevelSelectList.Current.ResetTint();
        ReselectCurrent();
    }
    // The first rest pose of a direct child of that name; false when there is none.
    bool RestPoseOf(string childName, out PositionRecord found)
    {
        // A menu made from its prefab at the end of a level is asked for its slides before its
        // Start has run: its children still stand where the prefab put them. (Loaded from scene
        // data, the poses not yet recorded are an empty array rather than none.)
        if (restPoses == null || restPoses.Length == 0)
            RecordRestPoses();
        if (restPoses != null)
            foreach (PositionRecord entry in restPoses)
                if (entry != null && entry.transform != null && entry.transform.name == childName)
                {
                    found = entry;
                    return true;
                }
        found = new PositionRecord();
        return false;
    }

    // Brings a parked child back to where Start found it, in real time so that it moves while
    // the game is paused.
    public void SlideChildToRest(string childName, float duration)
    {
        PositionRecord entry;
        if (!RestPoseOf(childName, out entry))
        {
            Debug.Log("MenuSystem.SlideChildToRest: the menu has no child named '" + childName + "'");
            return;
        }
        TweenEngine.StartTransformTweenA(entry.transform.gameObject, TweenEngine.MakeArgs(
            "position", entry.position, "time", duration, "useRealTime", true, "isLocal", true, "easeType", TweenEngine.EaseType.easeInOutCubic));
    }

    // The level flow's name for the same slide.
    public void TweenNamedObject(string childName, float duration) { SlideChildToRest(childName, duration); }

    public void LiftListPanel(float duration)
    {
        PositionRecord entry;
        if (!RestPoseOf(ListPanelName, out entry))
            return;
        TweenEngine.StartTransformTweenA(entry.transform.gameObject, TweenEngine.MakeArgs(
            "y", 11.5f, "time", duration, "useRealTime", true, "isLocal", true, "easeType", TweenEngine.EaseType.easeInOutCubic));
    }

    // The view goes black in about a third of a second of real time, paused or not.
    public IEnumerator FadeToBlack()
    {
        if (overlayMaterial == null)
            yield break;
        float last = Time.realtimeSinceStartup;
        Color colour = new Color(0f, 0f, 0f, 0f);
        while (colour.a <= 0.99f)
        {
            float now = Time.realtimeSinceStartup;
            colour.a += (now - last) * 3f;
            overlayMaterial.color = colour;
            last = now;
            yield return null;
        }
        overlayMaterial.color = new Color(0f, 0f, 0f, 1f);
    }

    // The level panel comes in from the side along the slide curve, then the list fades in.
    public IEnumerator SlideInLevelPanel()
    {
        PositionRecord entry;
        if (!RestPoseOf(LevelPanelName, out entry))
        {
            Debug.LogError("MenuSystem.SlideInLevelPanel: the menu has no child named '" + LevelPanelName + "'");
            yield break;
        }
        Transform panel = entry.transform;
        Vector3 start = panel.localPosition;
        start.x += 6f;
        Vector3 end = entry.position;
        float t0 = Time.time;
        const float duration = 1f;
        while (Time.time - t0 < duration)
        {
            float k = slideCurve != null ? slideCurve.Evaluate((Time.time - t0) / duration) : (Time.time - t0) / duration;
            panel.localPosition = Vector3.Lerp(start, end, k);
            yield return null;
        }
        panel.localPosition = end;
        if (LevelSelectList.Current != null)
            yield return StartCoroutine(LevelSelectList.Current.FadeIn());
    }

    // The finished level's result: new medals fly in one by one, the bar advances, an opened
    // pack is revealed, then the tutorial, the rate countdown or an ad may follow.
    public IEnumerator PlayResultSequence()
    {
        OfferReplay();
        resultSequenceRunning = true;
        LevelSelectList list = LevelSelectList.Current;
        if (list != null)
            list.SetInputEnabled(false);
        Vector3 origin = rewardOrigin != null ? rewardOrigin.position : Vector3.zero;
        LevelResult old = selectedResult != null ? LevelResult.CopyFrom(selectedResult) : new LevelResult();
        LoadSelectedResult();
        Dictionary<string, float> rewards = LevelResult.NewRewards(old, selectedResult ?? new LevelResult());
        int count = 0;
        Renderer[] medals = medalRow != null ? medalRow.medals : null;
        if (medals != null)
            for (int i = 0; i < medals.Length; ++i)
            {
                Renderer medal = medals[i];
                if (medal == null || !rewards.ContainsKey(medal.gameObject.name))
                    continue;
                FlyMedalIn(medal, i, origin, count);
                ++count;
                yield return new WaitForSeconds(1.1f);
            }
        ShowLevelDetails();
        if (levelHeader != null)
            levelHeader.Hide();
        if (rewardOrigin != null)
        {
            if (rewardOrigin.renderer != null)
                rewardOrigin.renderer.enabled = true;
            GameObject marker = rewardOrigin.gameObject;
            TweenEngine.StartScaleTween(marker, TweenEngine.MakeArgs("x", 0, "z", 0, "time", 0.25f, "easeType", TweenEngine.EaseType.easeOutQuad));
            TweenEngine.StartPresetTween(marker, TweenEngine.MakeArgs("x", 20, "z", 20, "delay", 0.25f, "time", 1.0f));
            StartCoroutine(SetScaleAfter(rewardOrigin, 1.5f, new Vector3(20f, 1f, 20f)));
        }
        if (levelHeader != null && selectedLevel != null)
            StartCoroutine(levelHeader.ShowForLevelAfter(0.75f, selectedLevel.name));
        if (count > 0 && IsOnPageA())
            yield return StartCoroutine(AnimateUnlockProgress());
        else
            packUnlocked = false;
        resultSequenceRunning = false;
        Time.timeScale = 1f;
        if (packUnlocked && list != null)
            yield return StartCoroutine(list.PlayUnlock());
        if (list != null)
            list.SetInputEnabled(true);
        tutorialShown = false;
        LevelInfo played = LevelController.CurrentLevel;
        if (played != null && played.name == LevelHeader.SpecialLevelName)
        {
            if (PlayerPrefs.GetInt(GameNames.Preferences.TutorialDone, 0) != 1)
            {
                if (tutorialPrefab != null)
                {
                    Transform root = cachedTransform != null ? cachedTransform : transform;
                    Instantiate(tutorialPrefab, root.position - 3f * root.forward, root.localRotation);
                    tutorialShown = true;
                }
                else
                {
                    // Without a tutorial nothing would ever release the taps.
                    Debug.LogError("MenuSystem: no tutorial prefab to show after '" + played.name + "'; taps stay allowed");
                    AllowTaps();
                }
            }
            else
                AllowTaps();
        }
        else
        {
            AllowTaps();
            CountDownRatePrompt();
        }
        if (playHighlightAnimation != null)
            playHighlightAnimation.Play();
        // The ad test reads the level remembered from the play before, so it runs before the
        // level just played is remembered.
        if ((DeviceInfo.IsIOSDevice() || DeviceInfo.IsAndroid()) && GameUtil.IsMenuPromptDue())
        {
            if (InterstitialController.Instance != null)
                InterstitialController.Instance.Show();
            else
                Debug.Log("MenuSystem: no interstitial controller to show the interstitial after '" + (played != null ? played.name : "") + "'");
            lastInterstitialTime = Time.realtimeSinceStartup;
        }
        lastPlayedLevelName = played != null ? played.name ?? "" : "";
    }

    static void AllowTaps()
    {
        if (TapInput.Current != null)
            TapInput.Current.SetAllowA(true);
    }

    // One medal's flight from the finish marker to its place in the row, with its label and sound.
    void FlyMedalIn(Renderer medal, int index, Vector3 origin, int count)
    {
        GameObject target = medal.gameObject;
        medal.enabled = true;
        medal.transform.position = origin;
        TweenEngine.StartMoveFromTween(target, TweenEngine.MakeArgs("position", new Vector3(-1f, 5f, 5f) + ParkedPosition, "time", 0.4f));
        TweenEngine.StartScaleTween(target, TweenEngine.MakeArgs("x", 32, "z", 32, "time", 0.4f, "easeType", TweenEngine.EaseType.easeOutQuad));
        if (levelHeader != null && rewardLabels != null && index < rewardLabels.Length)
            StartCoroutine(levelHeader.FlashMessage(rewardLabels[index], 0.4f, true, 0.4f, 0.4f));
        TweenEngine.StartPresetTween(target, TweenEngine.MakeArgs("x", 20, "z", 20, "delay", 0.45f, "time", 0.5f));
        TweenEngine.StartTransformTweenA(target, TweenEngine.MakeArgs(
            "position", rewardOrigin != null ? rewardOrigin.position : origin, "time", 0.4f, "delay", 0.7f));
        TweenEngine.StartTransformTweenB(target, TweenEngine.MakeArgs("x", 15, "z", 15, "time", 0.4f, "delay", 0.7f));
        if (rewardSounds != null && count < rewardSounds.Length && rewardSounds[count] != null && SoundManager.Instance != null)
            SoundManager.Instance.Play(rewardSounds[count]);
    }

    // The bar of the pack worked towards advances by the completions; a threshold reached opens
    // the pack, and completions beyond it start the next pack's bar.
    public IEnumerator AnimateUnlockProgress()
    {
        // What an earlier sequence opened must not be revealed again.
        packUnlocked = false;
        if (progressBar == null)
        {
            packUnlocked = UnlockPacks();
            yield break;
        }
        float start = progressBar.GetFraction();
        Bucket previous = GetPackToUnlock();
        Bucket next = GetFirstLockedPack();
        if (previous == null || next == null)
        {
            progressBar.SetVisible(false);
            yield break;
        }
        int total = PlayerPrefs.GetInt(LevelsUnlockedKey, 0);
        int done = total - previous.threshold;
        int span = next.threshold - previous.threshold;
        // Two packs of one threshold leave nothing to measure: the bar is full.
        float fraction = span > 0 ? (float)done / span : 1f;
        int overflow = 0;
        if (fraction > 1f)
        {
            fraction = 1f;
            overflow = total - next.threshold;
        }
        yield return StartCoroutine(AnimateProgress(start, fraction, span));
        packUnlocked = UnlockPacks();
        if (packUnlocked)
            progressBar.StartCoroutine(progressBar.Celebrate());
        previous = GetPackToUnlock();
        next = GetFirstLockedPack();
        if (previous == null || next == null)
        {
            progressBar.SetVisible(false);
            yield break;
        }
        done = total - previous.threshold;
        span = next.threshold - previous.threshold;
        if (overflow != 0)
            StartCoroutine(AnimateProgress(0f, span > 0 ? (float)overflow / span : 1f, span));
        else
        {
            progressBar.SetText(done, span);
            progressBar.SetFraction(span > 0 ? (float)done / span : 1f);
        }
    }

    // Eases the bar towards `to`, its count in whole steps of the span as it passes them.
    public IEnumerator AnimateProgress(float from, float to, int span)
    {
        if (progressBar == null)
            yield break;
        float current = from;
        float velocity = 0f;
        int shown = Mathf.FloorToInt(current * span);
        while (true)
        {
            current = Mathf.SmoothDamp(current, to, ref velocity, 0.6f);
            int n = Mathf.FloorToInt(current * span);
            if (n != shown)
            {
                progressBar.SetText(n, span);
                shown = n;
            }
            progressBar.SetFraction(current);
            if (to - current < 0.01f)
                break;
            yield return null;
        }
        progressBar.SetText(Mathf.FloorToInt(to * span), span);
    }

    // Puts a scale back once a punch on it has run out; the header's icon uses it too.
    public IEnumerator SetScaleAfter(Transform target, float delay, Vector3 scale)
    {
        yield return new WaitForSeconds(delay);
        if (target != null)
            target.localScale = scale;
    }
}
