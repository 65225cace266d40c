using MirelEngine;

namespace MirelTests
{
    // The probe on the GuiElements scene's frame: logs each mouse message it gets as
    // "GuiClick <frame> <message>" (mouse-over, which comes every frame the pointer is on it, only
    // on the frame of the first), so that a game test can count them.
    public class GuiClickProbe : MonoBehaviour
    {
        int frame;
        bool over;

        void Update() { ++frame; }

        void Log(string message) { Debug.Log("GuiClick " + frame + " " + message); }

        void OnMouseEnter() { Log("OnMouseEnter"); }
        void OnMouseOver()
        {
            if (!over)
                Log("OnMouseOver");
            over = true;
        }
        void OnMouseExit()
        {
            over = false;
            Log("OnMouseExit");
        }
        void OnMouseDown() { Log("OnMouseDown"); }
        void OnMouseDrag() { Log("OnMouseDrag"); }
        void OnMouseUp() { Log("OnMouseUp"); }
        void OnMouseUpAsButton() { Log("OnMouseUpAsButton"); }
    }
}
