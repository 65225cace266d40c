using System.Collections;
using MirelEngine;

// Fetches web requests in coroutines and raises Completed when each has finished. Handlers read
// `text` and `failed` while Completed runs: both then belong to the request that just ended, even
// when several requests run on one loader side by side.
public class WWWLoader : MonoBehaviour
{
    public delegate void CompletedHandler();

    public string text;
    public event CompletedHandler Completed;
    public bool busy;
    public bool failed;
    // The largest reply taken, in bytes; a larger one fails with an empty text. 0: no limit.
    public int replyLimit;

    // Requests started on this loader whose coroutine has not finished yet.
    int m_Running;

    public string Text { get { return text; } }
    public bool Busy { get { return busy; } }
    public bool Failed { get { return failed; } }

    public void Load(string url)
    {
        Begin(new WWW(url));
    }

    public void LoadWithForm(string url, WWWForm form)
    {
        Begin(new WWW(url, form));
    }

    void Begin(WWW request)
    {
        failed = false;
        StartCoroutine(Fetch(request));
    }

    public IEnumerator Fetch(WWW request)
    {
        ++m_Running;
        busy = true;
        yield return request;
        string error = request.error;
        // Each request decides `failed` for itself: a failure of another request running beside
        // this one must not reach this one's handlers.
        failed = error != null;
        if (failed)
            Debug.Log("WWWLoader: the request failed: " + error);
        if (!failed && replyLimit > 0 && request.bytes.Length > replyLimit)
        {
            failed = true;
            Debug.Log("WWWLoader: the request failed: the reply is larger than " + replyLimit + " bytes");
            text = "";
        }
        else
            text = request.text;
        request.Dispose();
        OnFinished();
        --m_Running;
        busy = m_Running > 0;
        CompletedHandler handlers = Completed;
        if (handlers != null)
            handlers();
    }

    // Called after `text` is set and before Completed is raised.
    public virtual void OnFinished()
    {
    }
}
