using System.Collections;
using System.Globalization;
using MirelEngine;
using PromoNest;

// Requests and shows the cross-promotion content of one placement, automatically at a chosen
// engine message or when Request is called, optionally prefetching it first; reports the content's
// dismissal and rewards to its game object as engine messages and can retire after a number of
// uses. The game adds one per promotion point; everything goes through the manager.
public class PromoNestPlacementRequester : MonoBehaviour
{
    // The engine messages a dismissal (argument: the DismissType) and a reward (argument: the
    // Reward) are reported with.
    public const string DismissMessage = "OnPromoContentDismissed";
    public const string RewardMessage = "OnPromoRewardUnlocked";

    const int OnAwake = 0;
    const int OnStart = 1;
    const int OnEnabled = 2;
    const int OnLevelLoaded = 3;

    public string placement = "";
    // 0 on Awake, 1 on Start, 2 when enabled, 3 when a level has loaded, other values only on call.
    public int WhenToRequest = 4;
    public int WhenToPrefetch = 4;
    // The connection a prefetch needs: 0 local network, 1 carrier data, 2 either, other values none.
    public int PrefetchConnection;
    public bool RefetchWhenUsed;
    public bool showsOverlayImmediately;
    public bool RewardMayBeDelivered;
    // 1 SendMessage, 2 BroadcastMessage, 3 SendMessageUpwards; other values report nothing.
    public int MessageMode = 2;
    public float RequestDelay;
    public bool LimitRequests;
    public int MaxRequests;
    // On retiring: 1 destroy this component, 2 its game object, 3 the root of its hierarchy.
    public int ExhaustAction;

    PromoNestManager m_Manager;
    int m_RequestCount;
    int m_ContentHash;
    int m_PreloadHash;
    bool m_IsRequesting;
    bool m_IsPrefetching;
    bool m_Refetch;
    bool m_Exhausted;

    public int RequestCount { get { return m_RequestCount; } }
    public int ContentHash { get { return m_ContentHash; } }
    public int PreloadHash { get { return m_PreloadHash; } }
    public bool IsRequesting { get { return m_IsRequesting; } }
    public bool IsPrefetching { get { return m_IsPrefetching; } }
    public bool Exhausted { get { return m_Exhausted; } }
    public bool IsExhaustedByCount { get { return LimitRequests && m_RequestCount > MaxRequests; } }

    PromoNestManager Manager
    {
        get
        {
            if (m_Manager == null)
                m_Manager = PromoNestManager.Instance;
            return m_Manager;
        }
    }

    void Awake()
    {
        m_Refetch = RefetchWhenUsed;
        AtMessage(OnAwake, true);
    }

    void Start() { AtMessage(OnStart, true); }
    void OnEnable() { AtMessage(OnEnabled, true); }
    void OnLevelWasLoaded(int level) { AtMessage(OnLevelLoaded, false); }

    void AtMessage(int code, bool delayed)
    {
        if (WhenToRequest == code)
        {
            if (delayed)
                RequestAfterDelay();
            else
                Request();
        }
        else if (WhenToPrefetch == code)
        {
            Prefetch();
        }
    }

    void OnDisable()
    {
        // Only a manager this requester has used can hold its handlers.
        if (m_Manager == null)
            return;
        Unsubscribe(m_Manager);
        m_Manager.RewardUnlocked -= RewardHandler;
    }

    void Unsubscribe(PromoNestManager manager)
    {
        manager.ContentClosed -= DismissHandler;
        manager.ContentFailed -= FailureHandler;
    }

    public void RequestAfterDelay()
    {
        if (RequestDelay > 0)
            Invoke("Request", RequestDelay);
        else
            Request();
    }

    // Reached by name through Invoke.
    public void Request()
    {
        Request(RefetchWhenUsed);
    }

    public void Request(bool refetch)
    {
        StartCoroutine(RequestRoutine(refetch));
    }

    IEnumerator RequestRoutine(bool refetch)
    {
        if (WhenToRequest == 4 && RequestDelay > 0)
            yield return new WaitForSeconds(RequestDelay);
        if (m_IsRequesting)
        {
            if (Debug.isDebugBuild)
                VerboseLog.Write("PromoNest: placement \"" + placement + "\" is already requested");
            yield break;
        }
        if (m_Exhausted)
        {
            if (Application.isEditor)
                Debug.LogWarning("PromoNest: the requester of \"" + placement + "\" has retired");
            yield break;
        }
        m_Refetch = refetch;
        PromoNestManager manager = Manager;
        if (manager != null)
        {
            if (string.IsNullOrEmpty(placement))
            {
                if (Debug.isDebugBuild)
                    Debug.LogError("PromoNest: a placement requester without a placement");
            }
            else
            {
                manager.ContentClosed -= DismissHandler;
                manager.ContentClosed += DismissHandler;
                // A failed request is never dismissed: its error frees the requester instead.
                manager.ContentFailed -= FailureHandler;
                manager.ContentFailed += FailureHandler;
                if (RewardMayBeDelivered)
                {
                    manager.RewardUnlocked -= RewardHandler;
                    manager.RewardUnlocked += RewardHandler;
                }
                m_IsRequesting = true;
                m_ContentHash = manager.RequestContent(placement, showsOverlayImmediately);
                // Not sent (offline or suppressed): nothing will ever dismiss it.
                if (m_ContentHash == 0)
                {
                    m_IsRequesting = false;
                    Unsubscribe(manager);
                }
            }
        }
        ++m_RequestCount;
        if (LimitRequests && !RewardMayBeDelivered && m_RequestCount >= MaxRequests)
            Exhaust();
    }

    public void Prefetch()
    {
        if (!ConnectionAllowsPrefetch())
            return;
        if (m_IsPrefetching)
        {
            if (Debug.isDebugBuild)
                VerboseLog.Write("PromoNest: placement \"" + placement + "\" is already prefetching");
            return;
        }
        PromoNestManager manager = Manager;
        if (manager == null)
            return;
        if (string.IsNullOrEmpty(placement))
        {
            if (Debug.isDebugBuild)
                Debug.LogError("PromoNest: a placement requester without a placement");
            return;
        }
        m_IsPrefetching = true;
        manager.PreloadSucceeded -= PreloadHandler;
        manager.PreloadSucceeded += PreloadHandler;
        m_PreloadHash = manager.PreloadContent(placement);
    }

    bool ConnectionAllowsPrefetch()
    {
        int reachability = Application.internetReachability;
        switch (PrefetchConnection)
        {
            case 0: return reachability == 2;
            case 1: return reachability == 1;
            case 2: return reachability == 1 || reachability == 2;
            default: return true;
        }
    }

    void PreloadHandler(int hashCode)
    {
        if (hashCode != m_PreloadHash)
            return;
        m_IsPrefetching = false;
        if (Debug.isDebugBuild)
            VerboseLog.Write("PromoNest: placement \"" + placement + "\" prefetched (" +
                      hashCode.ToString(CultureInfo.InvariantCulture) + ")");
    }

    void DismissHandler(int hashCode, DismissType dismissType)
    {
        if (hashCode != m_ContentHash)
            return;
        m_IsRequesting = false;
        if (m_Manager != null)
            Unsubscribe(m_Manager);
        Report(DismissMessage, dismissType, MessageOptions.DontRequireReceiver);
        if (!m_Exhausted && IsExhaustedByCount)
            Exhaust();
        else if (m_Refetch)
            Prefetch();
    }

    void FailureHandler(int hashCode, Error error)
    {
        if (hashCode != m_ContentHash)
            return;
        m_IsRequesting = false;
        if (m_Manager != null)
            Unsubscribe(m_Manager);
        if (!m_Exhausted && IsExhaustedByCount)
            Exhaust();
    }

    void RewardHandler(int hashCode, Reward reward)
    {
        if (hashCode != m_ContentHash)
            return;
        Report(RewardMessage, reward, MessageOptions.RequireReceiver);
    }

    void Report(string message, object argument, MessageOptions options)
    {
        switch (MessageMode)
        {
            case 1: SendMessage(message, argument, options); break;
            case 2: BroadcastMessage(message, argument, options); break;
            case 3: SendMessageUpwards(message, argument, options); break;
        }
    }

    void Exhaust()
    {
        m_Exhausted = true;
        switch (ExhaustAction)
        {
            case 1: Destroy(this); break;
            case 2: Destroy(gameObject); break;
            case 3: Destroy(transform.root.gameObject); break;
        }
    }
}
