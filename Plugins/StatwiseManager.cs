using System;
using System.Collections;
using MirelEngine;

// The analytics and ad-space service's receiver: the native half posts to the object named
// "StatwiseManager", and each message becomes its static event. It exists only where a scene
// holds it; messages posted while there is none are dropped by the message queue.
public class StatwiseManager : MonoBehaviour
{
    static Action<string> s_SpaceDidReceiveAd, s_SpaceDidFailToReceiveAd, s_SpaceDidDismiss,
        s_SpaceWillLeaveApplication, s_SpaceDidFailToRender;
    static Action<Hashtable> s_SpaceDidReward;

    public static event Action<string> spaceDidReceiveAdEvent
    {
        add { lock (typeof(StatwiseManager)) s_SpaceDidReceiveAd += value; }
        remove { lock (typeof(StatwiseManager)) s_SpaceDidReceiveAd -= value; }
    }

    public static event Action<string> spaceDidFailToReceiveAdEvent
    {
        add { lock (typeof(StatwiseManager)) s_SpaceDidFailToReceiveAd += value; }
        remove { lock (typeof(StatwiseManager)) s_SpaceDidFailToReceiveAd -= value; }
    }

    public static event Action<string> spaceDidDismissEvent
    {
        add { lock (typeof(StatwiseManager)) s_SpaceDidDismiss += value; }
        remove { lock (typeof(StatwiseManager)) s_SpaceDidDismiss -= value; }
    }

    public static event Action<string> spaceWillLeaveApplicationEvent
    {
        add { lock (typeof(StatwiseManager)) s_SpaceWillLeaveApplication += value; }
        remove { lock (typeof(StatwiseManager)) s_SpaceWillLeaveApplication -= value; }
    }

    // The reward's user cookies plus "adSpace"; null when the payload is not a JSON object.
    public static event Action<Hashtable> spaceDidRewardEvent
    {
        add { lock (typeof(StatwiseManager)) s_SpaceDidReward += value; }
        remove { lock (typeof(StatwiseManager)) s_SpaceDidReward -= value; }
    }

    public static event Action<string> spaceDidFailToRenderEvent
    {
        add { lock (typeof(StatwiseManager)) s_SpaceDidFailToRender += value; }
        remove { lock (typeof(StatwiseManager)) s_SpaceDidFailToRender -= value; }
    }

    void Awake()
    {
        gameObject.name = GetType().ToString();
        DontDestroyOnLoad(gameObject);
    }

    static void Raise(Action<string> handlers, string space)
    {
        if (handlers != null)
            handlers(space);
    }

    public void spaceDidReceiveAd(string space) { Raise(s_SpaceDidReceiveAd, space); }
    public void spaceDidFailToReceiveAd(string space) { Raise(s_SpaceDidFailToReceiveAd, space); }
    public void spaceDidDismiss(string space) { Raise(s_SpaceDidDismiss, space); }
    public void spaceWillLeaveApplication(string space) { Raise(s_SpaceWillLeaveApplication, space); }
    public void spaceDidFailToRender(string space) { Raise(s_SpaceDidFailToRender, space); }

    // The payload is outside input: one the JSON reader refuses outright (a malformed number)
    // is logged and passed on as no table, like any other text that is not an object.
    public void spaceDidReward(string json)
    {
        Action<Hashtable> handlers = s_SpaceDidReward;
        if (handlers == null)
            return;
        Hashtable reward;
        try
        {
            reward = json.ToHashtable();
        }
        catch (FormatException)
        {
            Debug.LogError("StatwiseManager: a reward whose text is not JSON was passed on without its table");
            reward = null;
        }
        handlers(reward);
    }
}
