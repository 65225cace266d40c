using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The script of the EditorEdits scene, standing in for the editor's scene flow and palette.
    // At its first update it makes a level store and the online manager's new level from
    // Theme1Template, builds it, adds a ceiling chain, a closing tile and a falling crate, and
    // makes the editor as EditorCoreDirector does; a frame later it calls Init and
    // SetPlayMode(true) and stores the level. The input script does the edits; the director only
    // hands the editor the palette piece when the pointer goes down (frames 5 and 10) and asks for
    // the reset (frame 46), as the palette and the reset dialog would. After each step it logs the
    // stored level text (newlines as '|'), and the screen points the next steps aim at:
    //   "EditorEdits target <name> X Y" in screen pixels, origin bottom left.
    // Right after the insert it captures a screenshot.
    public class EditorEditsDirector : MonoBehaviour
    {
        const float kRampLength = 20f;
        int frame;
        LevelEditor editor;
        LevelStore store;
        LevelInfo level;
        GameObject decorationPrefab, rampPrefab, crate;

        static Texture2D Solid(int width, int height, Color color)
        {
            Texture2D texture = new Texture2D(width, height, TextureFormat.ARGB32, false);
            for (int x = 0; x < width; ++x)
                for (int y = 0; y < height; ++y)
                    texture.SetPixel(x, y, color);
            texture.Apply();
            return texture;
        }

        static string F(float value) { return value.ToString("F2", CultureInfo.InvariantCulture); }

        void Target(string name, Vector3 screen)
        {
            Debug.Log("EditorEdits target " + name + " " + F(screen.x) + " " + F(screen.y));
        }

        void TargetGui(string name, Rect r)
        {
            Target(name, new Vector3(r.x + r.width / 2, Screen.height - (r.y + r.height / 2), 0));
        }

        void LogText(string step)
        {
            LevelInfo stored = store.LoadLevel(level.id);
            string text = stored != null ? stored.levelText : "";
            Debug.Log("EditorEdits text " + step + " " + text.Replace("\n", "|"));
        }

        void Build()
        {
            GameObject services = new GameObject("Level services");
            store = (LevelStore)services.AddComponent(typeof(LevelStore));
            OnlineManager online = (OnlineManager)services.AddComponent(typeof(OnlineManager));
            online.AddNewLevel("Theme1Template");
            level = online.currentLevel;
            level.name = "Edited level";
            LevelController.CurrentLevel = level;
            LevelBuilder builder = LevelController.BuildCurrentLevel();
            builder.PlaceTile("T1_Ceiling", new Vector3(0, 40, 0), 60, true);
            builder.PlaceTile("T1_Ceiling", new Vector3(0, 40, 60), 60, true);
            GameObject closing = builder.PlaceTile("T1_Flat", new Vector3(0, 0, 120), 60, false);
            closing.name = GameNames.Editor.TileNamePrefixA + "End";
            builder.PlaceObstacle(new ObstacleDecoInfo("ObsCrate", new Vector3(-1, 3, 100), Vector3.zero, new Vector3(4, 4, 4)));
            crate = builder.obstacles[builder.obstacles.Count - 1];
            crate.AddComponent(typeof(Rigidbody));
            builder.CaptureGroundTiles(level);
            builder.CaptureCeilingTiles(level);
            builder.CaptureObstacles(level);

            decorationPrefab = ThemeLoader.LoadPiece()["DecoTree"];
            rampPrefab = (GameObject)Instantiate(ThemeLoader.LoadPiece()["T1_Ramp"], new Vector3(0, -5000, 0), Quaternion.identity);
            rampPrefab.name = "T1_Ramp";
            rampPrefab.transform.localScale = new Vector3(1, 1, kRampLength);

            GameObject overlayEye = new GameObject(GameNames.Objects.EditorOverlayCamera, typeof(Camera));
            overlayEye.transform.position = new Vector3(120, 5000, 80);
            overlayEye.transform.rotation = Quaternion.Euler(0, -90, 0);
            overlayEye.camera.enabled = false;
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
            editor.insertZoneHalfWidth = 30;
            editor.stretchHorizontalTexture = Solid(8, 8, new Color(0, 1, 0, 1));
            editor.stretchVerticalTexture = Solid(8, 8, new Color(0, 1, 0, 1));
            editor.uniformScaleTexture = Solid(8, 8, new Color(1, 1, 0, 1));
            editor.rotateHandleTexture = Solid(8, 8, new Color(1, 0, 0, 1));
            editor.deleteButtonBackground = Solid(8, 8, new Color(0, 0, 1, 1));
            editor.deleteButtonIcon = Solid(4, 4, new Color(0, 0, 1, 1));
            editor.insertMarkerTexture = Solid(2, 2, new Color(1, 1, 1, 1));
            editor.insertMarkerActiveTexture = Solid(2, 2, new Color(1, 0, 1, 1));
            Texture2D cursor = Solid(16, 16, new Color(0, 1, 1, 1));
            editor.defaultCursor = cursor;
            editor.moveCursor = cursor;
            editor.rotateCursor = cursor;
            editor.scaleCursor = cursor;
            editor.paletteCollider = (Collider)controls.GetComponent(typeof(BoxCollider));
            host.active = true;
        }

        Vector3 ScreenOf(Vector3 world) { return editor.mainCamera.WorldToScreenPoint(world); }

        void Update()
        {
            ++frame;
            switch (frame)
            {
                case 1:
                    Build();
                    break;
                case 2:
                    editor.Init();
                    editor.SetPlayMode(true);
                    editor.SaveLevelText();
                    LogText("start");
                    break;
                case 5:
                    editor.StartPlacing(decorationPrefab);
                    break;
                case 8:
                {
                    LogText("place");
                    Rigidbody body = (Rigidbody)crate.GetComponent(typeof(Rigidbody));
                    Debug.Log("EditorEdits kinematic " + (body != null && body.isKinematic ? "yes" : "no"));
                    Target("decoration", ScreenOf(editor.levelBuilder.decorations[0].renderer.bounds.center));
                    Bounds b = GameUtil.GetCombinedRendererBounds(editor.levelBuilder.groundTiles[0].GetComponentsInChildren<Renderer>());
                    Vector3 end = ScreenOf(new Vector3(0, editor.mainCamera.transform.position.y, b.max.z));
                    Target("insert", new Vector3(end.x, Screen.height * 0.3f, 0));
                    break;
                }
                case 10:
                    editor.StartPlacing(rampPrefab);
                    break;
                case 13:
                {
                    LogText("insert");
                    Application.CaptureScreenshot("EditorEditsInsert.png");
                    GameObject inserted = editor.levelBuilder.groundTiles[editor.levelBuilder.groundTiles.Count - 1];
                    // The middle of its driving surface, which is what a tap picks a tile by.
                    ScaleHelper h = (ScaleHelper)inserted.GetComponent(typeof(ScaleHelper));
                    Target("tile", ScreenOf(inserted.transform.position + new Vector3(0, (h.startHeight + h.endHeight) / 2, kRampLength / 2)));
                    break;
                }
                case 17:
                    Debug.Log("EditorEdits selected " + (editor.selected != null ? editor.selected.name : "none"));
                    if (editor.selected != null)
                        TargetGui("stretch", editor.GetScaleHandleRect(0));
                    break;
                case 22:
                    LogText("stretch");
                    break;
                case 31:
                    LogText("move");
                    if (editor.selected != null)
                        TargetGui("rotate", editor.GetRotateHandleRect());
                    break;
                case 37:
                    LogText("turn");
                    break;
                case 41:
                    LogText("duplicate");
                    break;
                case 45:
                    LogText("delete");
                    break;
                case 46:
                    editor.ResetToThemeTemplate();
                    break;
                case 48:
                    LogText("reset");
                    break;
            }
        }
    }
}
