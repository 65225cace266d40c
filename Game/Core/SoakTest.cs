using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// Developer tool: an endless automated play test through the menu and the play scene. T or four
// fingers start it; from then on it picks a random level, plays it at triple speed, completes it
// and goes round again, surviving every scene load.
public class SoakTest : MonoBehaviour
{
    public int countdown;
    public int visits;
    public bool started;

    const string Prefix = "SoakTest: ";
    const int FingersToStart = 4;

    void Awake()
    {
        DontDestroyOnLoad(gameObject);
    }

    void Update()
    {
        if (started)
            return;
        if (Input.GetKeyDown(KeyCode.T) || Input.touchCount >= FingersToStart)
        {
            started = true;
            StartCoroutine(Choose());
        }
    }

    // The object survives loads and nothing else resumes the cycle, so each load of the play
    // scene starts a round.
    void OnLevelWasLoaded(int level)
    {
        if (started && GameUtil.IsSceneA())
            StartCoroutine(Play());
    }

    static string Text(int value) { return value.ToString(System.Globalization.CultureInfo.InvariantCulture); }

    public IEnumerator Choose()
    {
        Debug.Log(Prefix + "choosing a level");
        MenuSystem menu = MenuSystem.Instance;
        if (menu == null)
        {
            Debug.LogError(Prefix + "this scene has no menu system to choose a level from; the round ends");
            yield break;
        }
        yield return StartCoroutine(menu.ShowBuiltInLevels());
        yield return new WaitForSeconds(2.5f);
        List<LevelInfo> levels = MenuSystem.BuiltInPacks != null && MenuSystem.BuiltInPacks.Count > 0 ?
                                 MenuSystem.BuiltInPacks[0].levels : null;
        int count = levels != null ? levels.Count : 0;
        Debug.Log(Prefix + Text(count) + " levels in the first list");
        int chosen = Random.Range(0, count);
        menu.SelectLevel(0, chosen);
        Debug.Log(Prefix + "level " + Text(chosen) + ": " + menu.GetSelectedLevelName() + " " + menu.GetSelectedLevelText());
        --countdown;
        if (countdown < 0)
        {
            countdown = Random.Range(8, 15);
            Debug.Log(Prefix + "clearing the downloaded levels; next time after " + Text(countdown));
            OnlineManager online = OnlineManager.Instance;
            List<LevelInfo> downloaded = online.downloadedLevels;
            for (int i = downloaded != null ? downloaded.Count - 1 : -1; i >= 0; --i)
            {
                if (i >= downloaded.Count)
                    continue;
                LevelInfo level = downloaded[i];
                online.RemoveLevel(level);
                if (i < downloaded.Count && downloaded[i] == level)
                    downloaded.RemoveAt(i);
            }
        }
        Debug.Log(Prefix + "opening the play scene");
        Debug.Log(Prefix + "visit " + Text(visits + 1) + " next");
        menu.PlaySelectedLevel(GameNames.Scenes.Play);
    }

    public IEnumerator Play()
    {
        ++visits;
        Debug.Log(Prefix + "visit " + Text(visits));
        Debug.Log(Prefix + "driving at triple speed");
        yield return new WaitForSeconds(0.2f);
        TimeScaleControl.SetTimeScale(3f);
        yield return new WaitForSeconds(3.2f);
        TimeScaleControl.SetTimeScale(1f);
        Debug.Log(Prefix + "completing the level");
        LevelController.Instance.LevelComplete();
        yield return new WaitForSeconds(1.5f);
        TimeScaleControl.SetTimeScale(3f);
        yield return new WaitForSeconds(9.2f);
        yield return StartCoroutine(Choose());
    }
}
