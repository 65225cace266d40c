using System;
using System.Collections;
using System.Globalization;
using MirelEngine;

// A one-word remote switch fetched once per run; its value picks the interstitial-ad provider.
public class RemoteSwitch : MonoBehaviour
{
    public static RemoteSwitch Instance;

    public const string DefaultUrl = "https://services.mirel-game.invalid/switch.txt";
    public const string SwitchQuery = "?r=";
    public const string SwitchOnText = "on";
    public const string SwitchOffText = "off";
    public const float TimeoutSeconds = 8;
    public const string RequestFailedText = "RemoteSwitch: the request to url failed: ";
    public const string RequestTimeoutText = "RemoteSwitch: the request timed out";
    public const string NoRequestText = "RemoteSwitch: no request was made";
    public const string EmptyResponseText = "RemoteSwitch: the switch answered an empty text";
    public const string ResponseText = "RemoteSwitch: the switch answered ";

    public string url = DefaultUrl;
    public WWW request;
    public int value;

    void Awake()
    {
        if (Instance == null)
        {
            Instance = this;
            DontDestroyOnLoad(gameObject);
        }
        else if (Instance != this)
        {
            Destroy(this);
            return;
        }
        request = null;
        value = 1;
    }

    void OnDestroy()
    {
        if (Instance == this)
            Instance = null;
    }

    void Start()
    {
        StartCoroutine(Fetch());
    }

    public IEnumerator Fetch()
    {
        // A fresh number on every request, so that no cache answers for the switch.
        string address = url + SwitchQuery + MirelEngine.Random.value.ToString(CultureInfo.InvariantCulture);
        request = new WWW(address);
        yield return StartCoroutine(WaitForRequest(request, TimeoutSeconds));
        if (request != null && request.isDone && request.error == null)
            HandleResponse(request.text);
        else if (request != null && request.isDone)
            Debug.Log(RequestFailedText + request.error);
        else if (request != null)
            Debug.Log(RequestTimeoutText);
        else
            Debug.Log(NoRequestText);
    }

    // Ends once the request is done or when `timeout` seconds of real time have passed, whichever
    // comes first; real time, so that a paused game still gives up on a silent server.
    public IEnumerator WaitForRequest(WWW r, float timeout)
    {
        float deadline = Time.realtimeSinceStartup + timeout;
        while (Time.realtimeSinceStartup < deadline)
        {
            if (r == null || r.isDone)
            {
                yield return true;
                yield break;
            }
            yield return null;
        }
    }

    public void HandleResponse(string text)
    {
        if (string.IsNullOrEmpty(text))
        {
            Debug.LogError(EmptyResponseText);
            return;
        }
        Debug.Log(ResponseText + text);
        // Letter case ignored by ordinal rules: the culture of the player's device must not decide
        // what the switch's word means.
        if (string.Equals(text, SwitchOnText, StringComparison.OrdinalIgnoreCase))
            value = 1;
        else if (string.Equals(text, SwitchOffText, StringComparison.OrdinalIgnoreCase))
            value = 0;
    }
}
