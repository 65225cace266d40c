using MirelEngine;

// Shows the mobile text on a mobile device, then removes itself.
public class MobileText : MonoBehaviour
{
    public static string mobileText = "Tap to continue";
    public static string otherText = "Press Space to continue";

    public TextMesh textMesh;

    void Start()
    {
        if (DeviceInfo.IsMobile())
            textMesh.text = mobileText;
        Destroy(this);
    }
}
