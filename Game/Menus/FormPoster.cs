using System.Collections;
using System.Text;
using MirelEngine;

// Posts two texts to a form endpoint, one post at a time, and keeps the reply for display. It
// stays busy until 2 seconds after each reply.
public class FormPoster : MonoBehaviour
{
    public const string DefaultUrl = "https://services.mirel-game.invalid/form";
    public const string FirstField = "first";
    public const string SecondField = "second";
    public const string BusyText = "FormPoster: a post is still under way; this one is not sent";
    public const string SendingText = "Sending...";
    public const string PostFailedText = "FormPoster: the post to url failed: ";
    public const float HoldSeconds = 2;

    public string url = DefaultUrl;
    public string status;   // last status or reply text
    public bool busy;

    public void Post(string first, string second)
    {
        if (busy)
        {
            Debug.Log(BusyText);
            return;
        }
        StartCoroutine(PostRoutine(first, second));
    }

    public IEnumerator PostRoutine(string first, string second)
    {
        busy = true;
        status = SendingText;
        WWWForm form = new WWWForm();
        form.AddField(FirstField, first ?? "", Encoding.ASCII);
        form.AddField(SecondField, second ?? "", Encoding.ASCII);
        WWW request = new WWW(url, form);
        yield return request;
        status = request.error ?? request.text;
        bool failed = request.error != null;
        request.Dispose();
        Debug.Log(failed ? PostFailedText + status : "FormPoster: " + status);
        yield return new WaitForSeconds(HoldSeconds);
        busy = false;
    }
}
