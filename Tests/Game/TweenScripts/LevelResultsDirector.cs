using System.Collections.Generic;
using MirelEngine;

namespace MirelTests
{
    // The script of the LevelResults scene: at its first update it loads the built-in level
    // "ResultsRun" from the resources, writes its text and logs it, reads the text back into a new
    // record and writes that again, judges a play of 60 s with 12 passengers, merges the play with
    // the best stored before the run and stores the best, then saves the preferences.
    public class LevelResultsDirector : MonoBehaviour
    {
        int frame;

        void Update()
        {
            if (++frame != 1)
                return;
            LevelInfo level = LevelBuilder.LoadLevelInfoFromResources("ResultsRun");
            string text = LevelXml.BuildXml(level);
            Log("text begin\n" + text + "\nLevelResults text end");
            LevelInfo reread = LevelBuilder.LevelInfoFromText(text);
            Log("reread " + reread.name + " same " + (LevelXml.BuildXml(reread) == text) + " state " + reread.state);

            LevelResult stored = LevelResult.ReadStored(reread);
            LevelResult judged = LevelResult.Evaluate(reread, 6000, 12);
            LevelResult best = LevelResult.Best(stored, judged);
            LevelResult.Store(reread, best);
            reread.ComputeState();
            Log("stored " + stored + " judged " + judged + " best " + best + " state " + reread.state);
            Log("rewards " + string.Join(",", new List<string>(LevelResult.NewRewards(stored, best).Keys).ToArray()) +
                " improved " + LevelResult.CountImprovement(stored, best));
            PlayerPrefs.Save();
        }

        static void Log(string text) { Debug.Log("LevelResults " + text); }
    }
}
