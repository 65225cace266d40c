using MirelEngine;

namespace MirelTests
{
    // A probe of the GUIWindows test scene, in a band 300 high at the bottom of the screen (so
    // that an input script's rows from the bottom hit it on every profile): two windows (the
    // first can be dragged, the second holds a button), a modal window with an OK button that
    // closes it, a scroll view of 20 labels, a horizontal slider 0..100 and a toolbar of three.
    // Every repaint it logs "GUIWindowsFrame n ax ay aw ah scrollx scrolly slider toolbar modal",
    // the first window's rect in the band's coordinates.
    public class GUIWindowsProbe : MonoBehaviour
    {
        const float kBand = 300;
        Rect first = new Rect(10, 10, 180, 100);
        Rect second = new Rect(210, 10, 150, 100);
        Rect modalRect = new Rect(120, 120, 160, 80);
        bool modalOpen = true;
        Vector2 scroll;
        float slider;
        int toolbar;
        int repaints;
        static readonly string[] kTools = { "Drive", "Load", "Park" };

        void OnGUI()
        {
            float top = Screen.height - kBand;
            first = GUI.Window(1, Moved(first, top), id =>
            {
                GUI.Label(new Rect(10, 25, 160, 20), "Drag me");
                GUI.DragWindow();
            }, "First");
            first.y -= top;
            second = GUI.Window(2, Moved(second, top), id => GUI.Button(new Rect(10, 30, 130, 30), "Button"), "Second");
            second.y -= top;
            if (modalOpen)
                GUI.ModalWindow(3, Moved(modalRect, top), id =>
                {
                    if (GUI.Button(new Rect(20, 35, 120, 30), "OK"))
                        modalOpen = false;
                }, "Modal");

            scroll = GUI.BeginScrollView(Moved(new Rect(380, 10, 150, 120), top), scroll, new Rect(0, 0, 130, 400));
            for (int i = 0; i < 20; ++i)
                GUI.Label(new Rect(0, i * 20, 130, 20), "Crate " + i);
            GUI.EndScrollView();
            slider = GUI.HorizontalSlider(Moved(new Rect(380, 150, 150, 20), top), slider, 0, 100);
            toolbar = GUI.Toolbar(Moved(new Rect(10, 250, 300, 30), top), toolbar, kTools);

            if (Event.current.type == EventType.Repaint)
                Debug.Log("GUIWindowsFrame " + ++repaints + " " + first.x + " " + first.y + " " + first.width + " " + first.height + " " +
                          scroll.x + " " + scroll.y + " " + slider + " " + toolbar + " " + (modalOpen ? 1 : 0));
        }

        static Rect Moved(Rect r, float top)
        {
            return new Rect(r.x, r.y + top, r.width, r.height);
        }
    }
}
