using MirelEngine;

// Shows the editor's tips after a while of editing.
public class HintTimer : MonoBehaviour
{
    public string[] tips;
    public string firstHint;
    public bool firstVisit;
    public float timer;             // seconds
    public bool counting = true;
    public bool firstHintShown;
    public float nextTipTime = 45f;

    public void CountVisit() { throw Unbuilt.Member("HintTimer", "CountVisit"); }
    public void StartListening() { throw Unbuilt.Member("HintTimer", "StartListening"); }
    public void StopListening() { throw Unbuilt.Member("HintTimer", "StopListening"); }
    public void OnModeChanged(bool editing) { throw Unbuilt.Member("HintTimer", "OnModeChanged"); }
}
