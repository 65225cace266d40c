using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The script of the EditorCore scene, standing in for the editor's scene flow: at its first
    // update it builds Theme0Template with a decoration at the camera's centre, a uniformly scaled
    // obstacle, a special, a point marker and a piece the editor may not touch; it makes the
    // overlay camera, a control collider, a popup layer and the editor with plain-coloured
    // pictures, and a frame later calls Init and SetPlayMode(true) as the flow does. Every change
    // of the selection and every mode event is logged with the rectangles the overlay draws.
    public class EditorCoreDirector : MonoBehaviour
    {
        int frame;
        LevelEditor editor;
        Transform lastSelected;

        static Texture2D Solid(int width, int height, Color color)
        {
            Texture2D texture = new Texture2D(width, height, TextureFormat.ARGB32, false);
            for (int x = 0; x < width; ++x)
                for (int y = 0; y < height; ++y)
                    texture.SetPixel(x, y, color);
            texture.Apply();
            return texture;
        }

        static string Text(Rect r)
        {
            return string.Format(CultureInfo.InvariantCulture, "{0:F2} {1:F2} {2:F2} {3:F2}", r.x, r.y, r.width, r.height);
        }

        void Build()
        {
            LevelController.CurrentLevel = LevelBuilder.LoadLevelInfoFromResources("Theme0Template");
            LevelBuilder builder = new LevelBuilder();
            builder.Build(LevelController.CurrentLevel);
            LevelController.Builder = builder;
            builder.PlaceDecoration(new ObstacleDecoInfo("DecoTree", new Vector3(-0.5f, 10, 80), Vector3.zero, new Vector3(8, 8, 8)));
            builder.PlaceObstacle(new ObstacleDecoInfo("ObsUniform", new Vector3(-1, 2, 40), Vector3.zero, Vector3.one));
            builder.PlacePointMarker(new Vector3(0.2f, 0, 100));
            GameObject locked = GameObject.CreatePrimitive(PrimitiveType.Cube);
            locked.name = "Locked Piece";
            locked.tag = GameNames.Tags.NotEditable;
            locked.transform.parent = builder.levelRootTransform;
            locked.transform.position = new Vector3(0, 10, 120);

            GameObject overlayEye = new GameObject(GameNames.Objects.EditorOverlayCamera, typeof(Camera));
            overlayEye.transform.position = new Vector3(120, 5000, 80);
            overlayEye.transform.rotation = Quaternion.Euler(0, -90, 0);
            overlayEye.camera.enabled = false;   // its rays find the controls; nothing of it is drawn here
            GameObject controls = new GameObject("Editor Controls", typeof(BoxCollider));
            controls.layer = Layers.EditorPick;
            controls.transform.position = new Vector3(0, 5000, 20);
            ((BoxCollider)controls.GetComponent(typeof(BoxCollider))).size = new Vector3(1, 200, 40);

            PopupGUI.instance = (PopupGUI)new GameObject("Popup").AddComponent(typeof(PopupGUI));

            GameObject host = new GameObject("Level Editor");
            host.active = false;
            editor = (LevelEditor)host.AddComponent(typeof(LevelEditor));
            editor.bracketSize = 8;
            editor.dashLength = 6;
            editor.dashGap = 4;
            editor.stretchHorizontalTexture = Solid(8, 8, new Color(0, 1, 0, 1));
            editor.stretchVerticalTexture = Solid(8, 8, new Color(0, 1, 0, 1));
            editor.uniformScaleTexture = Solid(8, 8, new Color(1, 1, 0, 1));
            editor.rotateHandleTexture = Solid(8, 8, new Color(1, 0, 0, 1));
            editor.deleteButtonBackground = Solid(8, 8, new Color(0, 0, 1, 1));
            editor.deleteButtonIcon = Solid(4, 4, new Color(0, 0, 1, 1));
            editor.defaultCursor = Solid(16, 16, new Color(0, 1, 1, 1));
            editor.moveCursor = Solid(16, 16, new Color(0, 1, 1, 1));
            editor.rotateCursor = Solid(24, 24, new Color(1, 0, 1, 1));
            editor.scaleCursor = Solid(16, 16, new Color(0, 1, 1, 1));
            editor.paletteCollider = (Collider)controls.GetComponent(typeof(BoxCollider));
            editor.PlayModeChanged += OnPlayMode;
            host.active = true;
            Debug.Log("EditorCore built " + builder.levelRootTransform.childCount + " pieces");
        }

        void OnPlayMode(bool editing)
        {
            Debug.Log("EditorCore mode " + (editing ? "editing" : "testing"));
        }

        void Update()
        {
            ++frame;
            if (frame == 1)
                Build();
            else if (frame == 2)
            {
                editor.Init();
                editor.SetPlayMode(true);
            }
            if (editor == null || editor.selected == lastSelected)
                return;
            lastSelected = editor.selected;
            if (lastSelected == null)
            {
                Debug.Log("EditorCore selected none");
                return;
            }
            Bounds bounds = GameUtil.GetCombinedRendererBounds(lastSelected.GetComponentsInChildren<Renderer>());
            Debug.Log("EditorCore selected " + lastSelected.name + " tag " + editor.selectedTag +
                      " frame " + Text(editor.GetBoundsScreenRect(bounds, editor.mainCamera)) +
                      " rotate " + Text(editor.GetRotateHandleRect()) +
                      " delete " + Text(editor.GetDeleteButtonRect()) +
                      " top " + LevelEditor.GetEditArea().y.ToString("F2", CultureInfo.InvariantCulture));
        }
    }
}
