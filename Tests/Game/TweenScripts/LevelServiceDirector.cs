using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The LevelService scene's director. It takes the service address from the settings file,
    // as the game does, and works through the steps of MIREL_TEST_STEPS, logging each outcome:
    //   list        page 0 of the newest levels, each record on its own line
    //   text        the level text of MIREL_TEST_LEVEL_ID
    //   upload      a new level of MIREL_TEST_PLAYER with the secret MIREL_TEST_SECRET
    // A request that fails in transport logs "failed"; then "done", and the run ends.
    public class LevelServiceDirector : MonoBehaviour
    {
        URLLoader m_Loader;
        bool m_Finished;
        bool m_Failed;

        static void Log(string line)
        {
            Debug.Log("LevelService " + line);
        }

        static string Setting(string name)
        {
            return Environment.GetEnvironmentVariable(name) ?? "";
        }

        void Awake()
        {
            URLBuilder.LoadBase();
            m_Loader = (URLLoader)gameObject.AddComponent(typeof(URLLoader));
            m_Loader.LoadedA += loader => { m_Finished = true; m_Failed = false; };
            m_Loader.LoadedB += loader => { m_Finished = true; m_Failed = true; };
        }

        IEnumerator Send(string url, WWWForm form)
        {
            m_Finished = false;
            if (form == null)
                m_Loader.Load(url);
            else
                m_Loader.LoadWithForm(url, form);
            while (!m_Finished)
                yield return null;
        }

        static string Number(int value)
        {
            return value.ToString(CultureInfo.InvariantCulture);
        }

        IEnumerator Start()
        {
            foreach (string step in Setting("MIREL_TEST_STEPS").Split(','))
            {
                if (step == "list")
                {
                    yield return StartCoroutine(Send(URLBuilder.ListAUrl(0), null));
                    if (m_Failed)
                    {
                        Log("list failed");
                        continue;
                    }
                    List<LevelInfo> levels = ServerResponse.ParseA(m_Loader.Text, LevelInfo.OnlineSourceTag);
                    Log("list " + Number(levels.Count));
                    foreach (LevelInfo level in levels)
                    {
                        string goals = "";
                        foreach (LevelSubRecord goal in level.goals)
                            goals += " " + Number(goal.first) + "/" + Number(goal.second);
                        Log("level " + level.id + "|" + level.author + "|" + level.name + "|" + level.description + "|" + level.textC + "|" + goals.Trim());
                    }
                }
                else if (step == "text")
                {
                    yield return StartCoroutine(Send(URLBuilder.LevelTextUrl(Setting("MIREL_TEST_LEVEL_ID")), null));
                    Log(m_Failed ? "text failed" : "text " + m_Loader.Text);
                }
                else if (step == "upload")
                {
                    List<LevelSubRecord> goals = new List<LevelSubRecord>();
                    for (int i = 0; i < 5; ++i)
                        goals.Add(new LevelSubRecord(i, 10 + i, 200 - i));
                    LevelInfo level = new LevelInfo("Local1", Setting("MIREL_TEST_PLAYER"), "Ann", "Uphill & down", "made here", "",
                                                    Ownership.Local, goals, "");
                    level.levelText = "<Level Name=\"Uphill\"/>";
                    yield return StartCoroutine(Send(URLBuilder.UploadUrl(Setting("MIREL_TEST_PLAYER")),
                                                     URLBuilder.UploadForm(level, Setting("MIREL_TEST_SECRET"))));
                    if (m_Failed)
                        Log("upload failed");
                    else if (!ServerResponse.IsSuccess(m_Loader.Text))
                        Log("upload refused " + ServerResponse.ParseC(m_Loader.Text));
                    else
                        Log("uploaded " + ServerResponse.ParseD(m_Loader.Text));
                }
            }
            Log("done");
            // The run's frames are unthrottled where the profile has no display rate: the run
            // lasts as long as the steps do, not a count of frames.
            Application.Quit();
        }
    }
}
