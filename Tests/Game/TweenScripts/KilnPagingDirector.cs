using MirelEngine;

namespace MirelTests
{
    // The KilnPaging scene's director: on the desktop class it opens the store leaderboard
    // "Level02" as the leaderboard command does, and turns to the next page at frame NextPageFrame;
    // on every class it logs whether the store hook stayed ("Kiln hook present <b>") and, whenever
    // the panel's page changes, what its cells show ("Kiln header <text>", "Kiln row <r> <name>
    // <time>", "Kiln buttons next <b> previous <b>").
    public class KilnPagingDirector : MonoBehaviour
    {
        public const int NextPageFrame = 40;

        int frame;
        string shown = "";

        void Start()
        {
            KilnLinkHook hook = KilnLinkHook.Instance;
            Debug.Log("Kiln device type " + DeviceInfo.GetDeviceType() + (hook != null ? " with a hook" : ""));
            if (DeviceInfo.GetDeviceType() == 5)
                KilnLeaderboards.Instance.ShowLeaderboard("Level02");
        }

        void Update()
        {
            ++frame;
            if (frame == 2)
                Debug.Log("Kiln hook present " + (KilnLinkHook.Current != null));
            if (frame == NextPageFrame && DeviceInfo.GetDeviceType() == 5)
                KilnLeaderboards.Instance.NextPage();
            LeaderboardPanel panel = LeaderboardPanel.Instance;
            if (panel == null)
                return;
            string now = panel.headerText.text;
            for (int row = 0; row < panel.nameTexts.Count; ++row)
                now += "|" + panel.nameTexts[row].text + " " + panel.timeTexts[row].text;
            if (now == shown)
                return;
            shown = now;
            Debug.Log("Kiln header " + panel.headerText.text);
            for (int row = 0; row < panel.nameTexts.Count; ++row)
                Debug.Log("Kiln row " + row + " " + panel.nameTexts[row].text + " " + panel.timeTexts[row].text);
            Debug.Log("Kiln buttons next " + panel.nextButton.activeSelf + " previous " + panel.previousButton.activeSelf);
        }
    }
}
