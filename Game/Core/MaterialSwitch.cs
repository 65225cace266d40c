using MirelEngine;

// Switches its renderer between an on and an off material; the editor's tools use it.
public class MaterialSwitch : MonoBehaviour
{
    public Material materialOn;
    public Material materialOff;
    public new Renderer renderer;

    void Awake()
    {
        renderer = (Renderer)GetComponent(typeof(Renderer));
    }

    public void SetOn(bool on)
    {
        renderer.material = on ? materialOn : materialOff;
    }
}
