using MirelEngine;

// A marker removed by a message or an animation event ("Dismiss"); the menu also removes every
// marker when it shows the online tutorial.
public class DismissableMarker : MonoBehaviour
{
    public const string DismissMessage = "Dismiss";

    public void Dismiss()
    {
        Destroy(gameObject);
    }
}
