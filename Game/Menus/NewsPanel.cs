using System;
using System.Collections;
using System.Globalization;
using MirelEngine;

// The news panel: a downloaded title, body, link and picture that slide into view. The record is
// four fields, one a line: title, body, link (may be empty) and a decimal id; a badge marks an id
// higher than any this device has counted.
public class NewsPanel : MonoBehaviour
{
    public GameObject picture;
    public TextMesh titleText;
    public TextMesh bodyText;
    public Renderer newBadge;
    public GameObject panelObject;
    public string baseUrl = NewsBaseUrl;
    public string imagePath = "";
    public string textPath = "";
    public string link = "";
    public WWW textRequest;
    public WWW imageRequest;
    public float shownY;
    public float shownYLarge;
    public float shownYTall;
    public float restY;
    public bool shown;

    public const string NewsBaseUrl = "https://services.mirel-game.invalid/news/";
    public const string NewsTextPathDesktop = "desktop.txt";
    public const string NewsImagePathDesktop = "desktop.png";
    public const string NewsTextPathPhone = "phone.txt";
    public const string NewsImagePathPhone = "phone.png";
    public const string NewsTextPathTablet = "tablet.txt";
    public const string NewsImagePathTablet = "tablet.png";
    public const char RecordEnd = '\n';
    public const char WrapBreak = ' ';
    public const int WrapWidth = 47;
    // Shown when the picture could not be fetched: the title says so as the body does, never that
    // there is no news.
    public const string NewsErrorTitle = "News unavailable";
    public const string NewsErrorText = "The news could not be fetched.\nPlease try again later.";
    public const string NewsTweenKey = "easetype";
    public const string NewsTweenValue = "easeOutCubic";
    public const float TweenSeconds = 0.6f;
    public const float TimeoutSeconds = 8;
    public const float BadgeOffSeconds = 0.8f;
    public const float HideSeconds = 0.5f;
    // A news server on this machine that a run is pointed at instead of the scene's address (a
    // test's or a developer's own server); nothing off the machine is taken from the environment.
    public const string LocalServerVariable = "MIREL_NEWS_SERVER";

    void Start()
    {
        restY = transform.localPosition.y;
        panelObject = gameObject;
        string local = Environment.GetEnvironmentVariable(LocalServerVariable);
        if (!string.IsNullOrEmpty(local))
        {
            if (IsLoopbackWebAddress(local))
            {
                baseUrl = local.Trim();
                Debug.Log("NewsPanel: the news comes from " + baseUrl);
            }
            else
                Debug.LogError("NewsPanel: " + LocalServerVariable + " is not an http address on this machine; it is ignored");
        }
        ChooseUrls();
        StartCoroutine(Download());
    }

    public void Toggle()
    {
        Show(!shown);
    }

    public void Show(bool show)
    {
        if (!show && shown)
        {
            TweenEngine.StartTransformTweenA(panelObject, TweenArgs(restY));
            if (imageRequest != null)
                StartCoroutine(FinishHide());
        }
        else if (show && !shown)
        {
            shown = true;
            int type = DeviceInfo.GetDeviceType();
            float target = type == 3 || type == 5 ? shownYLarge : shownY;
            if (type == 7 || DeviceInfo.Is16By9() || DeviceInfo.IsAndroid5By3() || DeviceInfo.IsAndroid17By10()
                || DeviceInfo.IsAndroid16By10())
                target = shownYTall;
            TweenEngine.StartTransformTweenA(panelObject, TweenArgs(target));
            if (imageRequest == null)
                StartCoroutine(DownloadImage());
            if (textRequest == null)
                StartCoroutine(Download());
        }
    }

    static Hashtable TweenArgs(float y)
    {
        return TweenEngine.MakeArgs("y", y, "time", TweenSeconds, NewsTweenKey, NewsTweenValue);
    }

    // The link comes from the news server: only a web page opens, never another kind of address
    // ("javascript:", "file:", an application's own scheme).
    public void OpenLink()
    {
        if (string.IsNullOrEmpty(link))
        {
            Debug.Log("NewsPanel: this news item has no link");
            return;
        }
        if (!IsWebAddress(link))
        {
            Debug.LogError("NewsPanel: the news link is not an http or https address; it is not opened");
            return;
        }
        GameUtil.OpenURL(link);
    }

    public static bool IsWebAddress(string address)
    {
        Uri uri;
        if (address == null || !Uri.TryCreate(address.Trim(), UriKind.Absolute, out uri))
            return false;
        return (uri.Scheme == Uri.UriSchemeHttp || uri.Scheme == Uri.UriSchemeHttps) && uri.Host.Length > 0;
    }

    // An http or https address whose host is this machine's loopback interface.
    public static bool IsLoopbackWebAddress(string address)
    {
        Uri uri;
        if (!IsWebAddress(address) || !Uri.TryCreate(address.Trim(), UriKind.Absolute, out uri))
            return false;
        if (uri.UserInfo.Length > 0)
            return false;
        if (uri.HostNameType == UriHostNameType.Dns)
            return string.Equals(uri.Host, "localhost", StringComparison.OrdinalIgnoreCase);
        System.Net.IPAddress ip;
        return System.Net.IPAddress.TryParse(uri.DnsSafeHost, out ip) && System.Net.IPAddress.IsLoopback(ip);
    }

    public IEnumerator Download()
    {
        // The coroutine keeps its own request: a hide and a new show may start the next download
        // before this one has ended.
        WWW request = new WWW(baseUrl + textPath);
        textRequest = request;
        yield return StartCoroutine(WaitWithTimeout(request, TimeoutSeconds));
        if (request.isDone && request.error == null)
            Parse(request.text);
        else if (request.isDone)
            Debug.Log("NewsPanel: the news record could not be fetched from baseUrl: " + request.error);
        else
            Debug.Log("NewsPanel: the news record timed out");
        // Done or not, nothing more is read of it; a silent server's transfer ends here.
        request.Dispose();
    }

    public IEnumerator DownloadImage()
    {
        string url = baseUrl + imagePath;
        Debug.Log("NewsPanel: fetching the news picture " + url);
        Renderer pictureRenderer = picture != null ? picture.renderer : null;
        if (pictureRenderer == null)
        {
            Debug.LogError("NewsPanel: no picture renderer to show the news picture on");
            yield break;
        }
        if (pictureRenderer.enabled)
            yield break;
        WWW request = new WWW(url);
        imageRequest = request;
        yield return StartCoroutine(WaitWithTimeout(request, TimeoutSeconds));
        if (request.isDone && request.error == null)
        {
            pictureRenderer.material.mainTexture = request.texture;
            request.Dispose();
            pictureRenderer.enabled = true;
            yield return new WaitForSeconds(BadgeOffSeconds);
            if (newBadge != null)
                newBadge.enabled = false;
        }
        else
        {
            if (request.isDone)
            {
                Debug.Log("NewsPanel: the news picture could not be fetched from baseUrl: " + request.error);
                if (titleText != null)
                    titleText.text = NewsErrorTitle;
                if (bodyText != null)
                    bodyText.text = NewsErrorText;
            }
            else
                Debug.Log("NewsPanel: the news picture timed out");
            request.Dispose();
        }
    }

    public IEnumerator FinishHide()
    {
        yield return new WaitForSeconds(HideSeconds);
        if (picture != null && picture.renderer != null)
            picture.renderer.enabled = false;
        imageRequest = null;
        textRequest = null;
        shown = false;
    }

    // Ends once the request is done or when `timeout` seconds of real time have passed; the
    // caller tells success, failure and time-out apart by the request's isDone and error.
    public IEnumerator WaitWithTimeout(WWW request, float timeout)
    {
        float deadline = Time.realtimeSinceStartup + timeout;
        while (Time.realtimeSinceStartup < deadline && !request.isDone)
            yield return null;
    }

    public void Parse(string text)
    {
        if (string.IsNullOrEmpty(text))
        {
            Debug.Log("NewsPanel: the news record is empty");
            return;
        }
        string[] parts = SplitRecord(text);
        if (parts == null)
        {
            Debug.Log("NewsPanel: the news record does not have 4 fields; it is ignored");
            return;
        }
        if (titleText != null)
            titleText.text = Wrap(parts[0], WrapWidth);
        if (bodyText != null)
            bodyText.text = Wrap(parts[1], WrapWidth);
        link = parts[2];
        Debug.Log("NewsPanel: the news reads \"" + (titleText != null ? titleText.text.Replace(RecordEnd, '|') : "")
                  + "\" / \"" + (bodyText != null ? bodyText.text.Replace(RecordEnd, '|') : "") + "\"");
        int id;
        if (!TryReadId(parts[3], out id))
        {
            Debug.LogError("NewsPanel: the news id is not a decimal integer; the badge stays as it is");
            return;
        }
        // Stored at once: the badge does not come back on the next start even when the panel was
        // never opened.
        if (PlayerPrefs.GetInt(GameNames.Preferences.NewsSeenId, 0) < id)
        {
            if (newBadge != null)
                newBadge.enabled = true;
            PlayerPrefs.SetInt(GameNames.Preferences.NewsSeenId, id);
        }
    }

    // Title, body, link and id of a record; null unless the text has exactly four fields.
    public static string[] SplitRecord(string text)
    {
        if (string.IsNullOrEmpty(text))
            return null;
        string[] parts = text.Split(RecordEnd);
        return parts.Length == 4 ? parts : null;
    }

    public static bool TryReadId(string field, out int id)
    {
        return int.TryParse(field, NumberStyles.Integer, CultureInfo.InvariantCulture, out id);
    }

    // Lines of at most `width` characters, each broken after its last WrapBreak; a run without one
    // is cut hard at `width`, so that the wrap always gets through the text. A text at most two
    // characters longer than the width stays whole.
    public static string Wrap(string text, int width)
    {
        if (text == null)
            return "";
        if (width < 1)
            width = 1;
        if (text.Length <= width + 2)
            return text;
        System.Text.StringBuilder result = new System.Text.StringBuilder(text.Length + text.Length / width + 1);
        string rest = text;
        while (rest.Length > width)
        {
            int cut = rest.LastIndexOf(WrapBreak, width - 1, width) + 1;
            if (cut == 0)
                cut = width;
            result.Append(rest, 0, cut);
            rest = rest.Substring(cut);
            result.Append(RecordEnd);
            if (rest.Length <= width)
                result.Append(rest);
        }
        return result.ToString();
    }

    public void ChooseUrls()
    {
        switch (DeviceInfo.GetDeviceType())
        {
            case 5:
                textPath = NewsTextPathDesktop;
                imagePath = NewsImagePathDesktop;
                break;
            case 1: case 4: case 7: case 6:
                textPath = NewsTextPathPhone;
                imagePath = NewsImagePathPhone;
                break;
            case 3:
                textPath = NewsTextPathTablet;
                imagePath = NewsImagePathTablet;
                break;
            default:
                Debug.LogError("NewsPanel: no news for device type "
                               + DeviceInfo.GetDeviceType().ToString(CultureInfo.InvariantCulture));
                break;
        }
    }
}
