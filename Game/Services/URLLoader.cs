using System.Collections;
using MirelEngine;

// One request channel of the online level service: performs a request and raises LoadedA when it
// finished without an error, LoadedB when it failed in transport, once either way. A reply over
// ReplyLimit counts as a transport error, and so does an address URLBuilder does not allow (then
// nothing is sent and Request stays null). Handlers read the reply through Text.
public class URLLoader : MonoBehaviour
{
    public const int ReplyLimit = 1 << 20;
    public const string TooLargeError = "the reply is larger than 1 MB";
    public const string RefusedError = "not sent: the address is not allowed";

    public delegate void LoadedHandler(URLLoader loader);

    public event LoadedHandler LoadedA;
    public event LoadedHandler LoadedB;

    WWW m_Request;
    string m_Error;
    string m_Text = "";
    // Each start gets a new number, so a wait the loader has given up on can tell.
    int m_Generation;
    bool m_Waiting;

    public WWW Request { get { return m_Request; } }
    public bool IsDone { get { return m_Request != null && m_Request.isDone; } }
    // From a start until its handlers are raised (or the loader is disposed): a request that is
    // done already waits here for the frame in which its handlers run.
    public bool Waiting { get { return m_Waiting; } }
    // The last request's transport error; null without one or while it runs.
    public string Error { get { return m_Error; } }
    // The last reply when it succeeded; empty otherwise.
    public string Text { get { return m_Text; } }

    public void Load(string url)
    {
        Begin(url, null);
    }

    public void LoadWithForm(string url, WWWForm form)
    {
        Begin(url, form);
    }

    void Begin(string url, WWWForm form)
    {
        Dispose();
        int generation = ++m_Generation;
        m_Error = null;
        m_Text = "";
        m_Waiting = true;
        if (!URLBuilder.MaySend(url))
        {
            URLBuilder.LogOnce("loader:" + (url ?? ""), "URLLoader: a request to an address that is neither https nor http to this machine was not sent");
            StartCoroutine(Refuse(generation));
            return;
        }
        m_Request = form == null ? new WWW(url) : new WWW(url, form);
        StartCoroutine(Wait(m_Request, generation));
    }

    // A refusal reaches the handlers in the next frame, as a failed transfer would.
    IEnumerator Refuse(int generation)
    {
        yield return null;
        if (generation != m_Generation)
            yield break;
        m_Error = RefusedError;
        m_Waiting = false;
        Raise(LoadedB);
    }

    IEnumerator Wait(WWW request, int generation)
    {
        // The first step of a coroutine runs inside StartCoroutine: the request is looked at only
        // on resumption, so that a reply that came at once never reaches the handlers inside
        // Load. Polled rather than yielded on, so that a request disposed meanwhile is never
        // touched.
        do
            yield return null;
        while (generation == m_Generation && !request.isDone);
        if (generation != m_Generation)
            yield break;
        string error = request.error;
        if (error == null)
        {
            byte[] data = request.bytes;
            if (data.Length > ReplyLimit)
                error = TooLargeError;
            else
                m_Text = request.text;
        }
        m_Waiting = false;
        if (error != null)
        {
            m_Error = error;
            Debug.LogWarning("URLLoader: the request failed: " + error);
            Raise(LoadedB);
        }
        else
            Raise(LoadedA);
    }

    void Raise(LoadedHandler handlers)
    {
        if (handlers != null)
            handlers(this);
    }

    // Disposes the current request and forgets it; a wait still running for it ends silently.
    public void Dispose()
    {
        ++m_Generation;
        m_Waiting = false;
        if (m_Request != null)
        {
            m_Request.Dispose();
            m_Request = null;
        }
    }

    void OnDestroy()
    {
        Dispose();
    }
}
