using System.Collections;
using MirelEngine;

// Fetches one web request at a time and raises Completed when it has finished.
public class WWWLoader : MonoBehaviour
{
    public delegate void CompletedHandler();

    public string text;
#pragma warning disable 0067 // raised by operations not built yet
    public event CompletedHandler Completed;
#pragma warning restore 0067
    public bool busy;
    public bool failed;

    public string Text { get { throw Unbuilt.Member("WWWLoader", "Text"); } }
    public bool Busy { get { throw Unbuilt.Member("WWWLoader", "Busy"); } }
    public bool Failed { get { throw Unbuilt.Member("WWWLoader", "Failed"); } }
    public void Load(string url) { throw Unbuilt.Member("WWWLoader", "Load"); }
    public virtual void OnFinished() { throw Unbuilt.Member("WWWLoader", "OnFinished"); }
}
