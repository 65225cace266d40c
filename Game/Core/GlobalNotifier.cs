using MirelEngine;

// A persistent singleton with one refresh event that settings-dependent looks subscribe to.
public class GlobalNotifier : MonoBehaviour
{
    public delegate void NotifiedHandler();

    public static GlobalNotifier instance;   // the recorded one; may be null

#pragma warning disable 0067 // nothing raises it yet; subscribers refresh once by themselves
    public event NotifiedHandler Notified;
#pragma warning restore 0067

    // Found in the scene, or made on an object of its own, on first use.
    public static GlobalNotifier Instance
    {
        get
        {
            if (instance == null)
            {
                instance = (GlobalNotifier)Object.FindObjectOfType(typeof(GlobalNotifier));
                if (instance == null)
                    instance = (GlobalNotifier)new GameObject(GameNames.Objects.GlobalNotifier).AddComponent(typeof(GlobalNotifier));
            }
            return instance;
        }
    }

    // The first one stays across level loads; a later one removes its whole object.
    void Awake()
    {
        if (instance == null)
        {
            instance = this;
            Object.DontDestroyOnLoad(gameObject);
        }
        else if (instance != this)
            Object.Destroy(gameObject);
    }
}
