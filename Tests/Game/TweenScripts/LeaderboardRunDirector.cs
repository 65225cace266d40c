using System.Collections.Generic;
using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The LeaderboardRun scene's director: passes the panel eleven (name, time) pairs, as the
    // leaderboard service does for a page with more to come, and logs what the cells show
    // ("Leaderboard row <r> <name> <time>", "Leaderboard header <text>", "Leaderboard buttons
    // next <b> previous <b>").
    public class LeaderboardRunDirector : MonoBehaviour
    {
        // Hundredths of a second, the service's decimal text.
        public static readonly string[] Times =
        {
            "6500", "12345", "99", "6000", "59999", "100", "7250.5", "18000", "0", "123456", "4321",
        };

        void Start()
        {
            LeaderboardPanel panel = LeaderboardPanel.Instance;
            List<string> entries = new List<string>();
            for (int i = 0; i < Times.Length; ++i)
            {
                entries.Add("Player" + (i + 1).ToString("00", CultureInfo.InvariantCulture));
                entries.Add(Times[i]);
            }
            panel.ShowScores(0, 22, entries);
            for (int row = 0; row < panel.nameTexts.Count; ++row)
                Debug.Log("Leaderboard row " + row + " " + panel.nameTexts[row].text + " " + panel.timeTexts[row].text);
            Debug.Log("Leaderboard header " + panel.headerText.text);
            Debug.Log("Leaderboard buttons next " + panel.nextButton.activeSelf + " previous " + panel.previousButton.activeSelf);
        }
    }
}
