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
    // The switch's address may be given in the player's services.json, credentials section, as
    // the level service's is: {"credentials": {"RemoteSwitch": {"Url": "https://host/switch.txt"}}}.
    public const string SettingsService = "RemoteSwitch";
    public const string SettingsField = "Url";
    public const string RefusedText = "RemoteSwitch: the switch address in services.json is refused: it is neither https nor http to this machine; the shipped address stays";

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
        UseConfiguredUrl();
        StartCoroutine(Fetch());
    }

    // The address from the settings file, when it names one this game may send to.
    public void UseConfiguredUrl()
    {
        string configured = ServiceSettings.Get(SettingsService, SettingsField);
        if (configured.Length == 0)
            return;
        if (!URLBuilder.MaySend(configured))
        {
            // The address itself is not logged: it may carry a user name and password.
            Debug.LogError(RefusedText);
            return;
        }
        url = configured;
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
        int before = value;
        if (string.Equals(text, SwitchOnText, StringComparison.OrdinalIgnoreCase))
            value = 1;
        else if (string.Equals(text, SwitchOffText, StringComparison.OrdinalIgnoreCase))
            value = 0;
        // The promotions were set up for the value the switch had before it answered.
        if (value != before)
            InterstitialController.ProviderChanged();
    }
}
