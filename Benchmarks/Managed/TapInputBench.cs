using MirelEngine;
using Object = MirelEngine.Object;

namespace MirelBench
{
    // A tap input hovering over a grid of `count` unit-box buttons on the z = 0 plane, seen by a
    // camera at z = -100 looking along +z: the button at the origin lies under the screen's centre.
    // Each button has a renderer without materials, so its state shows the hover.
    public static class TapInputScenes
    {
        public const float Spacing = 1.5f;

        public static int Columns(int count)
        {
            int columns = 1;
            while (columns * columns < count)
                ++columns;
            return columns;
        }

        static readonly System.Collections.Generic.List<GameObject> s_Made = new System.Collections.Generic.List<GameObject>();

        // Replaces the scene of an earlier size.
        public static TapInput Make(int count)
        {
            foreach (GameObject made in s_Made)
                if (made != null)
                    Object.DestroyImmediate(made);
            s_Made.Clear();
            GameObject eye = new GameObject("Bench Camera", typeof(Camera));
            s_Made.Add(eye);
            eye.transform.position = new Vector3(0, 0, -100);
            int columns = Columns(count);
            for (int i = 0; i < count; ++i)
            {
                GameObject box = new GameObject("Button " + i, typeof(BoxCollider));
                s_Made.Add(box);
                box.AddComponent("MeshRenderer");
                box.transform.position = new Vector3((i % columns - columns / 2) * Spacing, (i / columns - columns / 2) * Spacing, 0);
                TapButton button = (TapButton)box.AddComponent(typeof(TapButton));
                button.buttonId = "Button " + i;
                button.fireOnPress = true;
                button.ResolveRenderer(); // as its Start would: no player loop runs here
            }
            GameObject input = new GameObject("Bench Tap Input");
            s_Made.Add(input);
            TapInput tap = (TapInput)input.AddComponent(typeof(TapInput));
            tap.rayCamera = (Camera)eye.GetComponent(typeof(Camera));
            tap.Init(); // as its Start would
            return tap;
        }

        // The centre of the camera's pixel rectangle, where the pointer hovers.
        public static float CentreX(TapInput tap) { return tap.rayCamera.pixelWidth / 2f; }
        public static float CentreY(TapInput tap) { return tap.rayCamera.pixelHeight / 2f; }

        // The id of the one button showing its hover state, or null when none or several do.
        public static string Hovered(TapInput tap)
        {
            string hovered = null;
            foreach (TapButton button in tap.buttons)
                if (button.state == 1)
                {
                    if (hovered != null)
                        return null;
                    hovered = button.buttonId;
                }
            return hovered;
        }
    }
}
