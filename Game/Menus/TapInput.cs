using MirelEngine;

// The scene's tap gate: casts the pointer's ray at TapButtons and passes fired ids to the scene
// controller while all three allow flags permit; also moves the camera between named views.
public class TapInput : MonoBehaviour
{
    public static TapInput Current;

    public Camera rayCamera;
    public Transform cameraTransform;
    public System.Collections.Generic.List<TapButton> buttons;
    public TapView[] views;
    public TapView currentView;
    public string currentViewName;
    public AxisMask3 axisMask;
    public AxisMask3 inverseMask;
    public TapButton pressedButton;
    public SceneControllerBase controller;
    public bool isEnabled = true;
    public bool allowA = true;
    public bool allowB = true;
    public bool allowC = true;

    public bool IsEnabled { get { throw Unbuilt.Member("TapInput", "IsEnabled"); } }
    public bool GetAllowA() { throw Unbuilt.Member("TapInput", "GetAllowA"); }
    public void SetAllowA(bool allow) { throw Unbuilt.Member("TapInput", "SetAllowA"); }
    public bool GetAllowB() { throw Unbuilt.Member("TapInput", "GetAllowB"); }
    public void SetAllowB(bool allow) { throw Unbuilt.Member("TapInput", "SetAllowB"); }
    public bool GetAllowC() { throw Unbuilt.Member("TapInput", "GetAllowC"); }
    public void SetAllowC(bool allow) { throw Unbuilt.Member("TapInput", "SetAllowC"); }
    public void UpdateEnabled() { throw Unbuilt.Member("TapInput", "UpdateEnabled"); }
    public void SendButton(string id) { throw Unbuilt.Member("TapInput", "SendButton"); }
    public void HandleHit(Collider hit) { throw Unbuilt.Member("TapInput", "HandleHit"); }
    public void ReleaseAll() { throw Unbuilt.Member("TapInput", "ReleaseAll"); }
    public virtual void ShowView(string name) { throw Unbuilt.Member("TapInput", "ShowView"); }
    public virtual void Init() { throw Unbuilt.Member("TapInput", "Init"); }
}
