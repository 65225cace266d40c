using System;
using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// A page of leaderboard rows sliding over the menu.
public class LeaderboardPanel : MonoBehaviour
{
    public static LeaderboardPanel Instance;
    public static Action<TextMesh> clearName;   // cached cell clearers
    public static Action<TextMesh> clearTime;

    public GameObject nextButton;
    public GameObject previousButton;
    public List<TextMesh> nameTexts;
    public List<TextMesh> timeTexts;
    public TextMesh headerText;
    public GameObject background;
    public Vector3 shownPosition;
    public Vector3 restPosition;
    public float slideTime;   // seconds

    public void ShowScores(int first, int second, List<string> entries) { throw Unbuilt.Member("LeaderboardPanel", "ShowScores"); }
    public static string FormatTime(float hundredths) { throw Unbuilt.Member("LeaderboardPanel", "FormatTime"); }
    public void SetNextVisible(bool visible) { throw Unbuilt.Member("LeaderboardPanel", "SetNextVisible"); }
    public void SetPreviousVisible(bool visible) { throw Unbuilt.Member("LeaderboardPanel", "SetPreviousVisible"); }
    public IEnumerator SlideIn() { throw Unbuilt.Member("LeaderboardPanel", "SlideIn"); }
    public IEnumerator SlideOut() { throw Unbuilt.Member("LeaderboardPanel", "SlideOut"); }
    public void SetMenuCollidersTrigger(bool on) { throw Unbuilt.Member("LeaderboardPanel", "SetMenuCollidersTrigger"); }
}
