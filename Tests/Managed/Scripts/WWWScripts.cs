using System.Collections;
using MirelEngine;

namespace MirelTests
{
    // Coroutines that wait for web requests, started from the host with a URL.
    public class WWWWaiter : MonoBehaviour
    {
        IEnumerator Fetch(string url)
        {
            WWW www = new WWW(url);
            EventLog.Add("asked");
            yield return www;
            EventLog.Add(www.isDone ? "done" : "not done");
            EventLog.Add(www.error != null ? "error " + www.error : "text " + www.text);
            www.Dispose();
        }

        IEnumerator FetchDisposed(string url)
        {
            WWW www = new WWW(url);
            www.Dispose();
            yield return www;
            EventLog.Add("never");
        }
    }
}
