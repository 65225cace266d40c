using MirelEngine;

// A persistent singleton with one refresh event that settings-dependent looks subscribe to.
public class GlobalNotifier : MonoBehaviour
{
    public delegate void NotifiedHandler();

    public static GlobalNotifier instance;   // the recorded one; may be null

#pragma warning disable 0067 // raised by operations not built yet
    public event NotifiedHandler Notified;
#pragma warning restore 0067

    public static GlobalNotifier Instance { get { throw Unbuilt.Member("GlobalNotifier", "Instance"); } } // found or created on first use
}
