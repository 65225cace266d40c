using System.Collections;
using MirelEngine;

// Posts two texts to a form endpoint, one post at a time.
public class FormPoster : MonoBehaviour
{
    public string url = "";
    public string status;   // last status or reply text
    public bool busy;

    public void Post(string first, string second) { throw Unbuilt.Member("FormPoster", "Post"); }
    public IEnumerator PostRoutine(string first, string second) { throw Unbuilt.Member("FormPoster", "PostRoutine"); }
}
