using MirelEngine;

// Shows the mobile text on a mobile device, then removes itself.
public class MobileText : MonoBehaviour
{
    public static string mobileText = "";
    public static string otherText = "";

    public TextMesh textMesh;
}
