using MirelEngine;

// Picks its renderer's backdrop material by the screen's shape, the Alt member of each pair while
// the game-wide alternate look is on (player preference AlternateLook 1), and on Android stretches
// the object's local x scale to the screen.
public class AspectMaterial : MonoBehaviour
{
    public Material defaultMaterial;
    public Material defaultMaterialAlt;
    public Material material4x3;
    public Material material4x3Alt;
    public Material material3x2;
    public Material material3x2Alt;
    public Material material16x9;
    public Material material16x9Alt;

    void Start() { Choose(); }

    public void Choose()
    {
        bool alt = PlayerPrefs.GetInt(GameNames.Preferences.AlternateLook) == 1;
        int type = DeviceInfo.GetDeviceType();
        Material chosen = null;
        bool choosing = true;
        if (type == 5)
        {
            // Desktop windows wider than 4:3 take the wide art.
            int aspect = AspectRatio.GetAspectCode();
            bool wide = aspect == 1610 || aspect == 169 || aspect == 1710 || aspect == 32;
            chosen = wide ? Pick(alt, material16x9, material16x9Alt) : Pick(alt, defaultMaterial, defaultMaterialAlt);
        }
        else if (type == 1 || type == 4 || DeviceInfo.Is3By2())
            chosen = Pick(alt, material3x2, material3x2Alt);
        else if (type == 7 || DeviceInfo.Is16By9())
            chosen = Pick(alt, material16x9, material16x9Alt);
        else if (type == 3 || DeviceInfo.Is4By3())
            chosen = Pick(alt, material4x3, material4x3Alt);
        else
            choosing = false;

        if (choosing)
        {
            Renderer own = renderer;
            if (own == null)
                Debug.LogError("AspectMaterial.Choose: " + name + " has no renderer to give a backdrop");
            else if (chosen == null)
                Debug.LogError("AspectMaterial.Choose: " + name + " has no material for this screen" +
                               (alt ? " in the alternate look" : "") + "; it keeps its own");
            else
                own.material = chosen;
        }

        if (DeviceInfo.IsAndroid())
        {
            Vector3 scale = transform.localScale;
            scale.x = AndroidWidth();
            transform.localScale = scale;
        }
    }

    static Material Pick(bool alt, Material plain, Material alternate) { return alt ? alternate : plain; }

    // The backdrop's width on Android screens, by shape.
    static float AndroidWidth()
    {
        if (DeviceInfo.Is3By2()) return 135f;
        if (DeviceInfo.Is16By9()) return 160.5f;
        if (DeviceInfo.IsAndroid16By10()) return 145f;
        if (DeviceInfo.IsAndroid5By3()) return 160f;
        if (DeviceInfo.IsAndroid17By10()) return 154f;
        return 120f;
    }
}
