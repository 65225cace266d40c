using System;
using System.Collections;
using MirelEngine;

// The analytics and ad-space service's receiver: the native half posts to the object named
// "StatwiseManager", and each message becomes its static event. It exists only where a scene
// holds it; messages posted while there is none are dropped by the message queue.
public class StatwiseManager : MonoBehaviour
{
    // Field-like events: adding and removing handlers is already safe from any thread.
    public static event Action<string> spaceDidReceiveAdEvent;
    public static event Action<string> spaceDidFailToReceiveAdEvent;
    public static event Action<string> spaceDidDismissEvent;
    public static event Action<string> spaceWillLeaveApplicationEvent;

    // The reward's user cookies plus "adSpace"; null when the payload is not a JSON object.
    public static event Action<Hashtable> spaceDidRewardEvent;
    public static event Action<string> spaceDidFailToRenderEvent;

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

    public void spaceDidReceiveAd(string space) { Raise(spaceDidReceiveAdEvent, space); }
    public void spaceDidFailToReceiveAd(string space) { Raise(spaceDidFailToReceiveAdEvent, space); }
    public void spaceDidDismiss(string space) { Raise(spaceDidDismissEvent, space); }
    public void spaceWillLeaveApplication(string space) { Raise(spaceWillLeaveApplicationEvent, space); }
    public void spaceDidFailToRender(string space) { Raise(spaceDidFailToRenderEvent, space); }

    // The payload is outside input: one the JSON reader refuses outright (a malformed number)
    // is logged and passed on as no table, like any other text that is not an object.
    public void spaceDidReward(string json)
    {
        Action<Hashtable> handlers = spaceDidRewardEvent;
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
