using System;
using MirelEngine;
using Object = MirelEngine.Object;

// The base of plug-in managers that make themselves: a manager is a script on a game object named
// after its class, which the native half posts its messages to. Self-made managers sit below one
// host object that survives scene loads, so the scene never owns them.
public class PluginManagerBase : MonoBehaviour
{
    // The host object's name, and the root path that finds an object of that name.
    public const string HostName = "PluginKit";
    public const string HostLookup = "/PluginKit";
    public const string InitializeWarningPrefix = "PluginManagerBase could not make the manager ";

    static MainThreadQueue s_MainThreadQueue;
    static GameObject s_HostObject;

    // Native halves address the manager by its class's name, whatever the object was called.
    protected virtual void Awake()
    {
        gameObject.name = GetType().ToString();
        Object.DontDestroyOnLoad(gameObject);
    }

    // Makes one manager of `managerType` below the host object unless the scenes already hold one.
    // Never throws: a failure is one warning.
    public static void Initialize(Type managerType)
    {
        try
        {
            if (managerType == null)
                throw new ArgumentNullException("managerType");
            if (Object.FindObjectOfType(managerType) != null)
                return;
            GameObject host = GetHostObject();
            var made = new GameObject(managerType.ToString());
            made.AddComponent(managerType);
            made.transform.parent = host.transform;
            Object.DontDestroyOnLoad(made);
        }
        catch (Exception)
        {
            Debug.LogWarning(InitializeWarningPrefix + (managerType != null ? managerType.ToString() : "(null)"));
        }
    }

    // The one host object: the cached one while it exists, else one found by its path, else a new one.
    public static GameObject GetHostObject()
    {
        if (s_HostObject != null)
            return s_HostObject;
        s_HostObject = GameObject.Find(HostLookup);
        if (s_HostObject == null)
        {
            s_HostObject = new GameObject(HostName);
            Object.DontDestroyOnLoad(s_HostObject);
        }
        return s_HostObject;
    }

    public static void EnsureMainThreadQueue()
    {
        if (s_MainThreadQueue != null)
            return;
        s_MainThreadQueue = (MainThreadQueue)Object.FindObjectOfType(typeof(MainThreadQueue));
        if (s_MainThreadQueue == null)
            s_MainThreadQueue = (MainThreadQueue)GetHostObject().AddComponent(typeof(MainThreadQueue));
    }

    public static MainThreadQueue MainThreadQueue
    {
        get { return s_MainThreadQueue; }
    }
}
