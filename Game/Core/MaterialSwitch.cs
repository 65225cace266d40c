using MirelEngine;

// Switches its renderer between an on and an off material; the editor's tools use it.
public class MaterialSwitch : MonoBehaviour
{
    public Material materialOn;
    public Material materialOff;
    public new Renderer renderer;

    public void SetOn(bool on) { throw Unbuilt.Member("MaterialSwitch", "SetOn"); }
}
