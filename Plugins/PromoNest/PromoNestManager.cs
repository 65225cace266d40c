using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using LitJson;
using MirelEngine;

namespace PromoNest
{
    public delegate void PromoNestHashHandler(int hashCode);
    public delegate void PromoNestErrorHandler(int hashCode, Error error);
    public delegate void PromoNestBadgeHandler(int hashCode, string badge);
    public delegate void PromoNestRewardHandler(int hashCode, Reward reward);
    public delegate void PromoNestDismissHandler(int hashCode, DismissType dismissType);
    public delegate void PromoNestWidgetHandler();

    // Owns the cross-promotion service at run time: the settings and credentials, the open request
    // that counts an application start, the notification badge, the request operations the
    // placement requesters use, the pending list, and every message of the native half, which it
    // turns into its own events. It is the binding's one listener and lives on the persistent
    // object "PromoNestManager" of the launch scene.
    public class PromoNestManager : MonoBehaviour, IPromoNestListener
    {
        // The device-class credential pairs in the player's services.json, under "PromoNest".
        public const string PadTokenSetting = "PadToken";
        public const string PadSecretSetting = "PadSecret";
        public const string PhoneTokenSetting = "PhoneToken";
        public const string PhoneSecretSetting = "PhoneSecret";
        public const string RefreshBadgeMethod = "RefreshBadge";
        public const string DefaultLaunchCountKey = "CrossPromoLaunchCount";
        // How long a content request stays registered after its reward, for the dismissal that follows.
        public const float RewardGraceSeconds = 1.0f;
        const int IPhonePlayerPlatform = 8;
        // The generation codes of the pad device class; every other code is a phone.
        static readonly int[] PadGenerations = { 7, 10, 12, 15, 16, 10002 };

        // Settings. The credentials are never logged; on the handheld player they are replaced by
        // the device class's pair from the settings file.
        public string token = "";
        public string secret = "";
        public string DefaultPlacement = PromoNestBinding.DefaultPlacement;
        public string[] SuppressedPlacements = new string[0];
        public string[] SuppressionExceptions = new string[0];
        // The custom device identifier sent with open requests (may be empty).
        public string customUDID = "";
        public bool Persistent = true;
        public bool showsOverlayImmediately;
        public bool MaskShowsOverlayImmediately;
        public int WhenToOpen;
        public int WhenToGetNotifications = 2;
        public float BadgeDelay = 1.0f;
        public float BadgeInterval = 15.0f;
        public bool CancelAllOnLevelLoad;
        public int SuppressForLaunches;
        public bool OfflineBlocked;

        public static string LaunchCountKey = DefaultLaunchCountKey;

        static PromoNestManager s_Instance;
        static bool s_MissingWarned;

        // Identities of the requests sent and not yet finished, in sending order.
        readonly List<int> m_Pending = new List<int>(8);
        string m_BadgeText = "";
        int m_LaunchCount;
        bool m_Started;
        bool m_IsReachable = true;

        PromoNestHashHandler m_RequestFinished;
        PromoNestHashHandler m_OpenSucceeded;
        PromoNestHashHandler m_PreloadSucceeded;
        PromoNestErrorHandler m_OpenFailed;
        PromoNestHashHandler m_ContentWillShow;
        PromoNestHashHandler m_ContentShown;
        PromoNestBadgeHandler m_BadgeChanged;
        PromoNestRewardHandler m_RewardUnlocked;
        PromoNestWidgetHandler m_WidgetClosed;
        PromoNestErrorHandler m_WidgetFailed;
        PromoNestDismissHandler m_ContentClosed;
        PromoNestErrorHandler m_ContentFailed;
        PromoNestErrorHandler m_MetadataFailed;
        PromoNestHashHandler m_CancelSucceeded;
        PromoNestHashHandler m_CancelFailed;
        readonly object m_EventGate = new object();

        // The live manager: the cached one while it is alive, else the first in the scene, else the
        // manager component of the object "PromoNestManager"; none (warned once per process) when
        // there is no manager at all.
        public static PromoNestManager Instance
        {
            get
            {
                if (s_Instance != null)
                    return s_Instance;
                PromoNestManager found = FindObjectOfType(typeof(PromoNestManager)) as PromoNestManager;
                if (found == null)
                {
                    GameObject named = GameObject.Find(PromoNestBinding.ManagerName);
                    if (named != null)
                        found = named.GetComponent(typeof(PromoNestManager)) as PromoNestManager;
                }
                if (found == null)
                {
                    if (!s_MissingWarned)
                    {
                        s_MissingWarned = true;
                        Debug.LogWarning("PromoNest: no cross-promotion manager in the scene; promotions stay off");
                    }
                    return null;
                }
                s_Instance = found;
                return found;
            }
        }

        public string BadgeText { get { return m_BadgeText; } }
        public int LaunchCount { get { return m_LaunchCount; } }
        public bool Started { get { return m_Started; } }
        public bool IsReachable { get { return m_IsReachable; } }
        public int PendingCount { get { return m_Pending.Count; } }
        public bool IsPending(int hashCode) { return m_Pending.Contains(hashCode); }

        public bool OptOutStatus
        {
            get { return PromoNestBinding.OptOutStatus; }
            set { PromoNestBinding.OptOutStatus = value; }
        }

        void Awake()
        {
            s_Instance = Instance;
            UpdateReachability();
            gameObject.name = PromoNestBinding.ManagerName;
            if (Persistent)
                DontDestroyOnLoad(gameObject);
            if (Application.platform == IPhonePlayerPlatform)
                UseDeviceClassCredentials(iPhone.generation);
            else if (!Application.isEditor)
                Debug.LogError("PromoNest: the cross-promotion service is not supported on this platform");
            if (SuppressForLaunches > 0)
            {
                m_LaunchCount = PlayerPrefs.GetInt(LaunchCountKey, 0) + 1;
                PlayerPrefs.SetInt(LaunchCountKey, m_LaunchCount);
                PlayerPrefs.Save();
                if (Debug.isDebugBuild)
                    VerboseLog.Write("PromoNest: launch " + Text(m_LaunchCount));
            }
            if (string.IsNullOrEmpty(token))
                Debug.LogError("PromoNest: the service token is not set");
            if (string.IsNullOrEmpty(secret))
                Debug.LogError("PromoNest: the service secret is not set");
            PromoNestBinding.SetKeys(token, secret);
            PromoNestBinding.Listener = this;
            PromoNestBinding.WidgetPlacement = DefaultPlacement;
            if (WhenToOpen == 0)
                OpenNotification();
            if (WhenToGetNotifications == 1)
                RequestMetadata(DefaultPlacement);
        }

        public static bool IsPadGeneration(int generation)
        {
            return Array.IndexOf(PadGenerations, generation) >= 0;
        }

        void UseDeviceClassCredentials(int generation)
        {
            bool pad = IsPadGeneration(generation);
            token = ServiceSettings.Get(PromoNestBinding.SettingsService, pad ? PadTokenSetting : PhoneTokenSetting);
            secret = ServiceSettings.Get(PromoNestBinding.SettingsService, pad ? PadSecretSetting : PhoneSecretSetting);
        }

        void OnEnable()
        {
            if (WhenToGetNotifications == 3)
                RequestMetadata(DefaultPlacement);
        }

        void Start()
        {
            if (WhenToOpen == 1)
                OpenNotification();
            if (WhenToGetNotifications == 2)
                RequestMetadata(DefaultPlacement);
            else if (WhenToGetNotifications == 5)
                StartBadgeRefresh();
            m_Started = true;
        }

        // Each return to the foreground counts as an open, once Start has run.
        void OnApplicationPause(bool paused)
        {
            if (paused)
                return;
            UpdateReachability();
            if (m_Started)
                OpenNotification();
        }

        void OnLevelWasLoaded(int level)
        {
            if (CancelAllOnLevelLoad)
                CancelAllPendingRequests();
        }

        void OnDestroy()
        {
            if (s_Instance == this)
                s_Instance = null;
            if (ReferenceEquals(PromoNestBinding.Listener, this))
                PromoNestBinding.Listener = null;
        }

        public void UpdateReachability()
        {
            int reachability = Application.internetReachability;
            m_IsReachable = (reachability == 1 || reachability == 2) && !OfflineBlocked;
        }

        // A request that has already ended when its operation returns (the editor answers at once)
        // is not pending: its finish came before it could be listed.
        int Sent(int hashCode)
        {
            if (hashCode != 0 && PromoNestBinding.GetRequestWithHash(hashCode) != null)
                m_Pending.Add(hashCode);
            return hashCode;
        }

        public int OpenNotification()
        {
            if (!m_IsReachable)
                return 0;
            return Sent(PromoNestBinding.Open(customUDID));
        }

        // The identifier is kept even offline: the next open carries it.
        public int OpenNotification(string identifier)
        {
            customUDID = identifier ?? "";
            if (!m_IsReachable)
                return 0;
            return Sent(PromoNestBinding.Open(customUDID));
        }

        public int RequestMetadata(string placement)
        {
            if (!m_IsReachable || WhenToGetNotifications == 0)
                return 0;
            return Sent(PromoNestBinding.SendRequest((int)PromoNestBinding.RequestType.Metadata, placement));
        }

        public int RequestBadge()
        {
            return RequestMetadata(DefaultPlacement);
        }

        public int PreloadContent(string placement)
        {
            if (!m_IsReachable)
                return 0;
            return Sent(PromoNestBinding.SendRequest((int)PromoNestBinding.RequestType.Preload, placement));
        }

        public int RequestContent(string placement)
        {
            if (IsSuppressed(placement) || !m_IsReachable)
                return 0;
            return Sent(PromoNestBinding.SendRequest((int)PromoNestBinding.RequestType.Content, placement, showsOverlayImmediately));
        }

        public int RequestContent(string placement, bool overlay)
        {
            if (IsSuppressed(placement) || !m_IsReachable)
                return 0;
            return Sent(PromoNestBinding.SendRequest((int)PromoNestBinding.RequestType.Content, placement,
                                                     overlay && !MaskShowsOverlayImmediately));
        }

        public int ShowWidget()
        {
            if (!m_IsReachable)
                return 0;
            return Sent(PromoNestBinding.SendRequest((int)PromoNestBinding.RequestType.CrossPromotionWidget, "",
                                                     showsOverlayImmediately));
        }

        public void CancelAllPendingRequests()
        {
            // A cancel confirmed at once (the editor) must not change the list being walked.
            int[] pending = m_Pending.ToArray();
            m_Pending.Clear();
            foreach (int hashCode in pending)
                PromoNestBinding.CancelRequest(hashCode);
        }

        public void StartBadgeRefresh()
        {
            CancelInvoke(RefreshBadgeMethod);
            if (BadgeInterval > 0 && !string.IsNullOrEmpty(DefaultPlacement))
            {
                InvokeRepeating(RefreshBadgeMethod, BadgeDelay, BadgeInterval);
                return;
            }
            if (BadgeInterval <= 0)
                Debug.LogError("PromoNest: the badge refresh interval must be positive");
            else if (Debug.isDebugBuild)
                Debug.LogError("PromoNest: no default placement for the badge refresh");
        }

        public void RefreshBadge()
        {
            RequestMetadata(DefaultPlacement);
        }

        public void ClearBadge()
        {
            m_BadgeText = "";
        }

        // Content is suppressed during the first SuppressForLaunches launches: the listed
        // placements, else everything but the exceptions, else everything.
        public bool IsSuppressed(string placement)
        {
            if (SuppressForLaunches <= 0 || m_LaunchCount >= SuppressForLaunches)
                return false;
            if (SuppressedPlacements != null && SuppressedPlacements.Length > 0)
                return Contains(SuppressedPlacements, placement);
            if (SuppressionExceptions != null && SuppressionExceptions.Length > 0)
                return !Contains(SuppressionExceptions, placement);
            return true;
        }

        static bool Contains(string[] list, string placement)
        {
            foreach (string entry in list)
                if (string.Equals(entry, placement, StringComparison.Ordinal))
                    return true;
            return false;
        }

        // The native half's event message {"hash", "name", "data"}. The text is outside input: a
        // malformed one, or one without a numeric hash, is logged and dropped.
        public void HandleNativeEvent(string text)
        {
            if (Debug.isDebugBuild)
                VerboseLog.Write("PromoNest: native event " + text);
            JsonData message;
            int hashCode;
            string name;
            try
            {
                message = JsonMapper.ToObject(text ?? "");
                if (!message.IsObject || !message.ContainsKey("hash") || !message["hash"].IsInt)
                    throw new JsonException("the event has no numeric \"hash\"");
                hashCode = (int)message["hash"];
                name = message.ContainsKey("name") && message["name"] != null && message["name"].IsString
                           ? (string)message["name"]
                           : "";
            }
            catch (Exception exception)
            {
                Debug.LogError("PromoNest: a native event was dropped: " + exception.Message);
                return;
            }
            PromoNestBinding.IPromoNestRequest request = PromoNestBinding.GetRequestWithHash(hashCode);
            if (request == null)
            {
                Debug.LogError("PromoNest: event \"" + name + "\" for the unknown request " + Text(hashCode) + " was dropped");
                return;
            }
            if (Debug.isDebugBuild)
                VerboseLog.Write("PromoNest: event \"" + name + "\" for request " + Text(hashCode));
            request.TriggerEvent(name, message.ContainsKey("data") ? message["data"] : null);
            if (request is PromoNestBinding.ContentRequest && name == "reward")
                StartCoroutine(ClearAfterReward(hashCode));
            if (name != "willdisplay" && name != "diddisplay" && name != "gotcontent" && name != "reward")
                PromoNestBinding.ClearRequestWithHash(hashCode);
        }

        // Keeps a rewarded content request registered long enough for the dismissal that follows.
        IEnumerator ClearAfterReward(int hashCode)
        {
            yield return new WaitForSeconds(RewardGraceSeconds);
            PromoNestBinding.ClearRequestWithHash(hashCode);
        }

        public void RequestCancelSuccess(string text)
        {
            int hashCode;
            if (!ParseHash(text, out hashCode))
                return;
            PromoNestBinding.ClearRequestWithHash(hashCode);
            PromoNestHashHandler handlers = m_CancelSucceeded;
            if (handlers != null)
                handlers(hashCode);
        }

        // A failed cancel leaves the request registered: its events still arrive.
        public void RequestCancelFailed(string text)
        {
            PromoNestHashHandler handlers = m_CancelFailed;
            if (handlers == null)
                return;
            int hashCode;
            if (ParseHash(text, out hashCode))
                handlers(hashCode);
        }

        static bool ParseHash(string text, out int hashCode)
        {
            if (int.TryParse(text, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out hashCode))
                return true;
            Debug.LogError("PromoNest: a cancel answer without a request identity was dropped");
            return false;
        }

        static string Text(int value)
        {
            return value.ToString(CultureInfo.InvariantCulture);
        }

        // Listener operations: the binding's handlers call these for the request events.
        public void OnRequestFinished(int hashCode)
        {
            m_Pending.Remove(hashCode);
            Raise(m_RequestFinished, hashCode);
        }

        public void OnOpenSucceeded(int hashCode) { Raise(m_OpenSucceeded, hashCode); }
        public void OnPreloadSucceeded(int hashCode) { Raise(m_PreloadSucceeded, hashCode); }
        public void OnOpenFailed(int hashCode, Error error) { Raise(m_OpenFailed, hashCode, error); }
        public void OnContentWillShow(int hashCode) { Raise(m_ContentWillShow, hashCode); }
        public void OnContentShown(int hashCode) { Raise(m_ContentShown, hashCode); }

        public void OnBadgeChanged(int hashCode, string badge)
        {
            m_BadgeText = badge ?? "";
            PromoNestBadgeHandler handlers = m_BadgeChanged;
            if (handlers != null)
                handlers(hashCode, badge);
        }

        public void OnRewardUnlocked(int hashCode, Reward reward)
        {
            PromoNestRewardHandler handlers = m_RewardUnlocked;
            if (handlers != null)
                handlers(hashCode, reward);
        }

        public void OnWidgetClosed()
        {
            PromoNestWidgetHandler handlers = m_WidgetClosed;
            if (handlers != null)
                handlers();
        }

        public void OnWidgetFailed(int hashCode, Error error) { Raise(m_WidgetFailed, hashCode, error); }

        public void OnContentClosed(int hashCode, DismissType dismissType)
        {
            PromoNestDismissHandler handlers = m_ContentClosed;
            if (handlers != null)
                handlers(hashCode, dismissType);
        }

        public void OnContentFailed(int hashCode, Error error) { Raise(m_ContentFailed, hashCode, error); }
        public void OnMetadataFailed(int hashCode, Error error) { Raise(m_MetadataFailed, hashCode, error); }

        static void Raise(PromoNestHashHandler handlers, int hashCode)
        {
            if (handlers != null)
                handlers(hashCode);
        }

        static void Raise(PromoNestErrorHandler handlers, int hashCode, Error error)
        {
            if (handlers != null)
                handlers(hashCode, error);
        }

        public event PromoNestHashHandler RequestFinished
        {
            add { lock (m_EventGate) m_RequestFinished += value; }
            remove { lock (m_EventGate) m_RequestFinished -= value; }
        }
        public event PromoNestHashHandler OpenSucceeded
        {
            add { lock (m_EventGate) m_OpenSucceeded += value; }
            remove { lock (m_EventGate) m_OpenSucceeded -= value; }
        }
        public event PromoNestHashHandler PreloadSucceeded
        {
            add { lock (m_EventGate) m_PreloadSucceeded += value; }
            remove { lock (m_EventGate) m_PreloadSucceeded -= value; }
        }
        public event PromoNestErrorHandler OpenFailed
        {
            add { lock (m_EventGate) m_OpenFailed += value; }
            remove { lock (m_EventGate) m_OpenFailed -= value; }
        }
        public event PromoNestHashHandler ContentWillShow
        {
            add { lock (m_EventGate) m_ContentWillShow += value; }
            remove { lock (m_EventGate) m_ContentWillShow -= value; }
        }
        public event PromoNestHashHandler ContentShown
        {
            add { lock (m_EventGate) m_ContentShown += value; }
            remove { lock (m_EventGate) m_ContentShown -= value; }
        }
        public event PromoNestBadgeHandler BadgeChanged
        {
            add { lock (m_EventGate) m_BadgeChanged += value; }
            remove { lock (m_EventGate) m_BadgeChanged -= value; }
        }
        public event PromoNestRewardHandler RewardUnlocked
        {
            add { lock (m_EventGate) m_RewardUnlocked += value; }
            remove { lock (m_EventGate) m_RewardUnlocked -= value; }
        }
        public event PromoNestWidgetHandler WidgetClosed
        {
            add { lock (m_EventGate) m_WidgetClosed += value; }
            remove { lock (m_EventGate) m_WidgetClosed -= value; }
        }
        public event PromoNestErrorHandler WidgetFailed
        {
            add { lock (m_EventGate) m_WidgetFailed += value; }
            remove { lock (m_EventGate) m_WidgetFailed -= value; }
        }
        public event PromoNestDismissHandler ContentClosed
        {
            add { lock (m_EventGate) m_ContentClosed += value; }
            remove { lock (m_EventGate) m_ContentClosed -= value; }
        }
        public event PromoNestErrorHandler ContentFailed
        {
            add { lock (m_EventGate) m_ContentFailed += value; }
            remove { lock (m_EventGate) m_ContentFailed -= value; }
        }
        public event PromoNestErrorHandler MetadataFailed
        {
            add { lock (m_EventGate) m_MetadataFailed += value; }
            remove { lock (m_EventGate) m_MetadataFailed -= value; }
        }
        public event PromoNestHashHandler CancelSucceeded
        {
            add { lock (m_EventGate) m_CancelSucceeded += value; }
            remove { lock (m_EventGate) m_CancelSucceeded -= value; }
        }
        public event PromoNestHashHandler CancelFailed
        {
            add { lock (m_EventGate) m_CancelFailed += value; }
            remove { lock (m_EventGate) m_CancelFailed -= value; }
        }
    }
}
