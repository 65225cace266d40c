using System.Collections.Generic;
using MirelEngine;
using Object = MirelEngine.Object;

namespace MirelBench
{
    // A level editor hovering over a level of `count` unit boxes in a grid on the X = 0 plane (Z
    // along the rows, Y up), seen by a main camera at X = 20 looking along -X, with an overlay
    // camera far away that sees one control collider on the pick layer, off the pointer's ray.
    // A corner piece is selected, and the pointer rests on the piece at the origin: every
    // UpdateCursor casts the overlay camera's ray, tests the handles and casts the main ray.
    public static class LevelEditorCursorScenes
    {
        public const float Spacing = 1.5f;
        public const float CameraX = 20f;
        public const int PickLayer = 19;

        static readonly List<GameObject> s_Made = new List<GameObject>();

        public static int Columns(int count)
        {
            int columns = 1;
            while (columns * columns < count)
                ++columns;
            return columns;
        }

        static Mesh Cube()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new[]
            {
                new Vector3(-0.5f, -0.5f, -0.5f), new Vector3(0.5f, -0.5f, -0.5f), new Vector3(0.5f, 0.5f, -0.5f), new Vector3(-0.5f, 0.5f, -0.5f),
                new Vector3(-0.5f, -0.5f, 0.5f), new Vector3(0.5f, -0.5f, 0.5f), new Vector3(0.5f, 0.5f, 0.5f), new Vector3(-0.5f, 0.5f, 0.5f),
            };
            mesh.triangles = new[] { 0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7 };
            mesh.RecalculateBounds();
            return mesh;
        }

        static GameObject Keep(GameObject made)
        {
            s_Made.Add(made);
            return made;
        }

        // Replaces the scene of an earlier size.
        public static LevelEditor Make(int count)
        {
            foreach (GameObject made in s_Made)
                if (made != null)
                    Object.DestroyImmediate(made);
            s_Made.Clear();
            Layers.EditorPick = PickLayer;

            GameObject eye = Keep(new GameObject("Bench Camera", typeof(Camera)));
            eye.transform.position = new Vector3(CameraX, 0, 0);
            eye.transform.rotation = Quaternion.Euler(0, -90, 0);
            GameObject overlayEye = Keep(new GameObject("Bench Overlay Camera", typeof(Camera)));
            overlayEye.transform.position = new Vector3(CameraX, 5000, 0);
            overlayEye.transform.rotation = Quaternion.Euler(0, -90, 0);
            GameObject controls = Keep(new GameObject("Bench Controls", typeof(BoxCollider)));
            controls.layer = PickLayer;
            controls.transform.position = new Vector3(0, 5000, -40);

            PopupGUI.instance = (PopupGUI)Keep(new GameObject("Bench Popup")).AddComponent(typeof(PopupGUI));

            GameObject root = Keep(new GameObject("Bench Level Root"));
            Mesh cube = Cube();
            int columns = Columns(count);
            GameObject corner = null;
            for (int i = 0; i < count; ++i)
            {
                GameObject piece = Keep(new GameObject("Piece " + i, typeof(MeshFilter), typeof(BoxCollider)));
                piece.AddComponent("MeshRenderer");
                piece.GetComponent<MeshFilter>().mesh = cube;
                piece.tag = GameNames.Tags.Obstacle;
                piece.transform.parent = root.transform;
                piece.transform.position = new Vector3(0, (i / columns - columns / 2) * Spacing, (i % columns - columns / 2) * Spacing);
                if (i == 0)
                    corner = piece;
            }

            GameObject host = Keep(new GameObject("Bench Level Editor"));
            host.active = false;
            LevelEditor editor = (LevelEditor)host.AddComponent(typeof(LevelEditor));
            editor.bracketSize = 8;
            editor.dashLength = 4;
            editor.dashGap = 3;
            host.active = true;
            editor.mainCamera = (Camera)eye.GetComponent(typeof(Camera));
            editor.overlayCamera = (Camera)overlayEye.GetComponent(typeof(Camera));
            editor.levelRoot = root.transform;
            editor.Select(corner.transform);
            editor.enabled = false;   // no player loop runs; the benchmark calls UpdateCursor
            s_Sentinel = new Texture2D(1, 1);
            editor.currentCursor = s_Sentinel;
            return editor;
        }

        // Only the path that shows the system cursor over another piece leaves this picture; the
        // others put a cursor picture of the editor's (none here) in its place.
        static Texture2D s_Sentinel;

        public static void Aim(LevelEditor editor)
        {
            editor.pointer = new Vector3(editor.mainCamera.pixelWidth / 2f, editor.mainCamera.pixelHeight / 2f, 0);
        }

        // The piece the main ray meets under the pointer when the hover found a piece that is not
        // the selection; otherwise what the hover found instead.
        public static string HoveredPiece(LevelEditor editor)
        {
            if (editor.currentCursor != s_Sentinel)
                return "a cursor picture of the editor's";
            if (editor.selected == null)
                return "no selection";
            if (editor.IsPointerOverEditorUi())
                return "the controls";
            RaycastHit hit;
            if (!Physics.Raycast(editor.mainCamera.ScreenPointToRay(editor.pointer), out hit))
                return "nothing under the pointer";
            return hit.transform.name;
        }
    }
}
