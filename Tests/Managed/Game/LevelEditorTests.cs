using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // An editor scene for one test: a main camera at X = 3 looking along -X at a level root
    // with pieces in the Y-Z plane, an overlay camera far above it that sees one control collider
    // on the editor's pick layer, a popup layer, and the editor woken on the chosen device. The
    // editor's class-wide constants are back at their first values before and after.
    internal sealed class EditorScene : System.IDisposable
    {
        public const int Desktop = 2, IPhone = 8;
        const int kCameraSide = 128;
        const float kCameraX = 3;   // about 37 pixels per unit on the level's plane
        static bool s_Registered;

        readonly List<GameObject> m_Made = new List<GameObject>();
        public readonly Camera main, overlay;
        public readonly LevelBuilder builder;
        public readonly LevelEditor editor;
        public readonly PopupGUI popup;
        public readonly BoxCollider control;
        public readonly List<bool> modes = new List<bool>();
        public Texture2D defaultCursor, moveCursor, rotateCursor, scaleCursor;

        public static void ResetStatics()
        {
            LevelEditor.Instance = null;
            LevelEditor.tapMaxDuration = 0.3f;
            LevelEditor.tapMaxDistance = 5f;
            LevelEditor.uiScale = 0;
            LevelEditor.editAreaFraction = new Vector2(0.883f, 0.84375f);
        }

        // The layer table of the project (less a spare), so that whichever test touches Layers
        // first sees the same numbers, and the piece tags.
        static void Register()
        {
            if (s_Registered)
                return;
            s_Registered = true;
            string[] names = { "SwitchedOn", "Spare2", "Truck", "Ground", null, "Passenger", "SwitchedOff",
                               "GroundB", "GroundC", "Wheel", "Spare11", "EditorPick", "EditorOnly" };
            for (int i = 0; i < names.Length; ++i)
                if (names[i] != null)
                    Frames.RegisterLayer(8 + i, names[i]);
            Frames.RegisterTag(5, "MainCamera");
            string[] tags = { GameNames.Tags.GroundTile, GameNames.Tags.CeilingTile, GameNames.Tags.Decoration,
                              GameNames.Tags.Obstacle, GameNames.Tags.Special, GameNames.Tags.PointMarkerPiece,
                              GameNames.Tags.NotEditable, GameNames.Tags.UniformScale, "ObstacleUniformScale" };
            for (int i = 0; i < tags.Length; ++i)
                Frames.RegisterTag(20100 + i, tags[i]);
        }

        public EditorScene(int platform, int width, int height) : this(platform, width, height, true) { }

        public EditorScene(int platform, int width, int height, bool init)
        {
            Register();
            Layers.EditorPick = 19;
            Layers.EditorOnly = 20;
            Time.timeScale = 1;
            ResetStatics();
            PopupGUI.instance = null;
            Presentation.UseDevice(platform, width, height);
            Frames.SetPointer(false, 0, 0);
            Frames.Run(2, 0.02);

            GameObject eye = Make(new GameObject("Editor Camera", typeof(Camera)));
            eye.tag = "MainCamera";
            eye.transform.position = new Vector3(kCameraX, 0, 0);
            eye.transform.rotation = Quaternion.Euler(0, -90, 0);
            main = eye.camera;

            GameObject overlayEye = Make(new GameObject(GameNames.Objects.EditorOverlayCamera, typeof(Camera)));
            overlayEye.transform.position = new Vector3(kCameraX, 1000, 0);
            overlayEye.transform.rotation = Quaternion.Euler(0, -90, 0);
            overlay = overlayEye.camera;
            overlay.cullingMask = 1;
            // The control collider covers the overlay camera's view left of z = -1.2, about the
            // screen's left 20 pixels.
            GameObject controls = Make(new GameObject("Controls"));
            controls.layer = 19;
            controls.transform.position = new Vector3(0, 1000, -55.6f);
            control = (BoxCollider)controls.AddComponent(typeof(BoxCollider));
            control.size = new Vector3(1, 100, 108.8f);

            popup = (PopupGUI)Make(new GameObject("Popup")).AddComponent(typeof(PopupGUI));
            PopupGUI.instance = popup;

            builder = new LevelBuilder();
            builder.levelRoot = Make(new GameObject("Level Root"));
            builder.levelRootTransform = builder.levelRoot.transform;
            builder.groundTiles = new List<GameObject>();
            builder.ceilingTiles = new List<GameObject>();
            builder.decorations = new List<GameObject>();
            builder.obstacles = new List<GameObject>();
            builder.specials = new List<GameObject>();
            builder.pointMarkers = new List<Transform>();
            LevelController.Builder = builder;
            LevelController.CurrentLevel = new LevelInfo();

            defaultCursor = new Texture2D(16, 16);
            moveCursor = new Texture2D(16, 16);
            rotateCursor = new Texture2D(16, 16);
            scaleCursor = new Texture2D(24, 12);
            GameObject host = Make(new GameObject("Level Editor"));
            host.active = false;
            editor = (LevelEditor)host.AddComponent(typeof(LevelEditor));
            editor.bracketSize = 5;
            editor.dashLength = 4;
            editor.dashGap = 3;
            editor.defaultCursor = defaultCursor;
            editor.moveCursor = moveCursor;
            editor.rotateCursor = rotateCursor;
            editor.scaleCursor = scaleCursor;
            editor.paletteCollider = control;
            editor.PlayModeChanged += modes.Add;
            host.active = true;   // Awake, on the device's screen
            // The host's cameras draw into a 128-pixel square; the screen the GUI flips by is
            // made the same. The device type and the edit area stay as Awake found them.
            Frames.SetScreen(kCameraSide, kCameraSide);
            if (init)
            {
                editor.Init();
                editor.SetPlayMode(true);
                modes.Clear();
            }
            Frames.Run(1, 0.02);
        }

        public GameObject Make(GameObject gameObject)
        {
            m_Made.Add(gameObject);
            return gameObject;
        }

        static Mesh Cube(Vector3 size)
        {
            Vector3 h = size / 2;
            Mesh mesh = new Mesh();
            mesh.vertices = new[]
            {
                new Vector3(-h.x, -h.y, -h.z), new Vector3(h.x, -h.y, -h.z), new Vector3(h.x, h.y, -h.z), new Vector3(-h.x, h.y, -h.z),
                new Vector3(-h.x, -h.y, h.z), new Vector3(h.x, -h.y, h.z), new Vector3(h.x, h.y, h.z), new Vector3(-h.x, h.y, h.z),
            };
            mesh.triangles = new[] { 0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5 };
            mesh.RecalculateBounds();
            return mesh;
        }

        // A piece under the level root: a box of that size centred at (0, y, z) with a renderer
        // and, unless the kind gets the editor's own, a collider of its size; listed by kind.
        public GameObject Piece(string tag, float y, float z, Vector3 size)
        {
            GameObject piece = Make(Frames.MakeRendererObject(1, 0.5f, 0.5f, 0.5f, 1));
            piece.name = tag + " piece";
            piece.GetComponent<MeshFilter>().mesh = Cube(size);
            piece.tag = tag;
            piece.transform.parent = builder.levelRootTransform;
            piece.transform.position = new Vector3(0, y, z);
            if (tag == GameNames.Tags.Decoration)
                builder.decorations.Add(piece);
            else if (tag == GameNames.Tags.PointMarkerPiece)
                builder.pointMarkers.Add(piece.transform);
            else
            {
                BoxCollider collider = (BoxCollider)piece.AddComponent(typeof(BoxCollider));
                collider.size = size;
                if (tag == GameNames.Tags.GroundTile) builder.groundTiles.Add(piece);
                else if (tag == GameNames.Tags.CeilingTile) builder.ceilingTiles.Add(piece);
                else if (tag == GameNames.Tags.Special) builder.specials.Add(piece);
                else builder.obstacles.Add(piece);
            }
            return piece;
        }

        // The editor's collider follows the piece's mesh bounds.
        public void FitPickCollider(GameObject piece, Vector3 size)
        {
            ((BoxCollider)piece.GetComponent(typeof(BoxCollider))).size = size;
        }

        public Vector3 ScreenOf(GameObject piece) { return main.WorldToScreenPoint(piece.transform.position); }

        // A screen point where the main camera sees nothing and the overlay camera sees nothing.
        public Vector3 Empty { get { return new Vector3(Screen.width * 0.97f, Screen.height * 0.97f, 0); } }

        // A screen point where the overlay camera sees the control collider.
        public Vector3 OverControls { get { return new Vector3(Screen.width * 0.1f, Screen.height * 0.5f, 0); } }

        public void Frame(bool held, Vector3 at, double seconds)
        {
            Frames.SetPointer(held, at.x, at.y);
            Frames.Run(1, seconds);
        }

        // A press at `from`, held for `seconds` in frames of 0.02 s, lifted at `to`.
        public void Tap(Vector3 from, Vector3 to, double seconds)
        {
            Frame(true, from, 0.02);
            int frames = (int)System.Math.Round(seconds / 0.02);
            for (int i = 1; i < frames; ++i)
                Frame(true, from, 0.02);
            Frame(false, to, 0.02);
            Frame(false, to, 0.02);
        }

        public void Key(KeyCode key)
        {
            Frames.SetKey((int)key, true);
            Frames.Run(1, 0.02);
            Frames.SetKey((int)key, false);
            Frames.Run(1, 0.02);
        }

        public static Vector2 Gui(Vector3 screen) { return new Vector2(screen.x, Screen.height - screen.y); }

        // The hover rules with the pointer at a GUI point.
        public static void Hover(LevelEditor editor, Vector2 g)
        {
            editor.pointer = new Vector3(g.x, Screen.height - g.y, 0);
            editor.UpdateCursor();
        }

        public void Dispose()
        {
            Frames.UnwatchLog();
            Frames.SetPointer(false, 0, 0);
            foreach (GameObject made in m_Made)
                if (made)
                    Object.DestroyImmediate(made);
            m_Made.Clear();
            foreach (Texture2D texture in new[] { defaultCursor, moveCursor, rotateCursor, scaleCursor })
                if (texture)
                    Object.DestroyImmediate(texture);
            LevelController.Builder = null;
            LevelController.CurrentLevel = null;
            PopupGUI.instance = null;
            Layers.EditorPick = 19;
            Layers.EditorOnly = 20;
            ResetStatics();
            Presentation.RestoreDevice();
            Frames.Run(1, 0.02);
        }
    }

    [TestFixture]
    public class LevelEditorTests
    {
        static void Near(float expected, float actual, string what) { Assert.AreEqual(expected, actual, 1e-3f, what); }

        static void Near(Rect expected, Rect actual, string what)
        {
            Assert.AreEqual(expected.x, actual.x, 1e-2f, what + " x: " + actual);
            Assert.AreEqual(expected.y, actual.y, 1e-2f, what + " y: " + actual);
            Assert.AreEqual(expected.width, actual.width, 1e-2f, what + " width: " + actual);
            Assert.AreEqual(expected.height, actual.height, 1e-2f, what + " height: " + actual);
        }

        struct DeviceCase
        {
            public int platform, width, height;
            public float uiScale, tapDuration, tapDistance, areaX, areaY, insertHalfWidth;
            public DeviceCase(int platform, int width, int height, float uiScale, float tapDuration, float tapDistance,
                              float areaX, float areaY, float insertHalfWidth)
            {
                this.platform = platform; this.width = width; this.height = height; this.uiScale = uiScale;
                this.tapDuration = tapDuration; this.tapDistance = tapDistance; this.areaX = areaX; this.areaY = areaY;
                this.insertHalfWidth = insertHalfWidth;
            }
        }

        [Test]
        public void AwakeSetsTheConstantsOfTheDeviceAndTheEditAreaOfTheAspect()
        {
            DeviceCase[] cases =
            {
                new DeviceCase(EditorScene.Desktop, 1280, 720, 1.0f, 0.3f, 5f, 0.895f, 0.824f, 0f),      // 16:9
                new DeviceCase(EditorScene.Desktop, 1280, 800, 1.0f, 0.3f, 5f, 0.895f, 0.824f, 0f),      // 16:10
                new DeviceCase(EditorScene.Desktop, 1024, 768, 1.0f, 0.3f, 5f, 0.883f, 0.84375f, 0f),    // 4:3
                new DeviceCase(EditorScene.IPhone, 2048, 1536, 1.6f, 0.7f, 50f, 0.883f, 0.84375f, 45f),  // iPad, type 3
                new DeviceCase(EditorScene.IPhone, 960, 640, 3.0f, 0.7f, 50f, 0.883f, 0.84375f, 45f),    // type 4
                new DeviceCase(EditorScene.IPhone, 1136, 640, 1.6f, 0.7f, 50f, 0.895f, 0.824f, 45f),     // type 7, 16:9
            };
            foreach (DeviceCase c in cases)
                using (var scene = new EditorScene(c.platform, c.width, c.height, false))
                {
                    string what = c.width + "x" + c.height + " on " + c.platform;
                    Assert.AreSame(scene.editor, LevelEditor.Instance, what);
                    Near(c.uiScale, LevelEditor.uiScale, what + ": uiScale");
                    Near(c.tapDuration, LevelEditor.tapMaxDuration, what + ": tap duration");
                    Near(c.tapDistance, LevelEditor.tapMaxDistance, what + ": tap distance");
                    Near(c.insertHalfWidth, scene.editor.insertZoneHalfWidth, what + ": insert zone");
                    Near(c.areaX, LevelEditor.editAreaFraction.x, what + ": area x");
                    Near(c.areaY, LevelEditor.editAreaFraction.y, what + ": area y");
                    Rect area = LevelEditor.GetEditArea();
                    Near(new Rect(0, Screen.height * (1 - c.areaY), Screen.width * c.areaX, Screen.height * c.areaY), area, what + ": area");
                    Assert.AreSame(scene.defaultCursor, scene.editor.currentCursor, what);
                    Assert.IsFalse(scene.editor.IsSystemCursorShown, what + ": the system cursor is hidden");
                    Assert.AreEqual(c.platform != EditorScene.IPhone, scene.editor.DrawsCursor(), what + ": the overlay draws the cursor");
                    Assert.AreEqual(0, scene.editor.groundEdges.Count, what);
                }
        }

        [Test]
        public void TheFrameTexturesPaintTheirColumnAndRowWhiteAndTheRestClear()
        {
            using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720, false))
            {
                LevelEditor e = scene.editor;
                const int n = 5;
                // (texture, white column, white row) in texture coordinates, origin bottom left.
                object[][] cases =
                {
                    new object[] { e.bracketTopLeft, 0, n - 1 },
                    new object[] { e.bracketTopRight, n - 1, n - 1 },
                    new object[] { e.bracketBottomLeft, 0, 0 },
                    new object[] { e.bracketBottomRight, n - 1, 0 },
                };
                foreach (object[] c in cases)
                {
                    Texture2D texture = (Texture2D)c[0];
                    int column = (int)c[1], row = (int)c[2];
                    Assert.AreEqual("format 5 levels 1 readable 1", Frames.TextureLayout(texture));
                    Assert.AreEqual(n, texture.width);
                    Assert.AreEqual(n, texture.height);
                    for (int x = 0; x < n; ++x)
                        for (int y = 0; y < n; ++y)
                        {
                            Color color;
                            Assert.IsTrue(Frames.TexturePixel(texture, x, y, out color));
                            bool white = x == column || y == row;
                            string what = "column " + column + " row " + row + " at " + x + "," + y;
                            Assert.AreEqual(white ? 1f : 0f, color.a, 1e-3f, what);
                            Assert.AreEqual(white ? 1f : 0f, color.r, 1e-3f, what);
                        }
                }
                Assert.AreEqual("format 3 levels 1 readable 1", Frames.TextureLayout(e.whitePixel));
                Color pixel;
                Assert.IsTrue(Frames.TexturePixel(e.whitePixel, 0, 0, out pixel));
                Assert.AreEqual(Color.white, pixel);
            }
        }

        [Test]
        public void CapabilitiesFollowTheTag()
        {
            // tag, move, rotate, scale, stretch vertically
            object[][] cases =
            {
                new object[] { GameNames.Tags.GroundTile, false, false, true, false },
                new object[] { GameNames.Tags.CeilingTile, false, false, true, false },
                new object[] { GameNames.Tags.Decoration, true, true, true, true },
                new object[] { GameNames.Tags.Obstacle, true, true, true, true },
                new object[] { GameNames.Tags.Special, true, false, false, false },
                new object[] { GameNames.Tags.PointMarkerPiece, true, false, false, false },
                new object[] { GameNames.Tags.UniformScale, true, false, true, false },
                // Contains the obstacle text but is not the obstacle tag: only the uniform handle.
                new object[] { "ObstacleUniformScale", true, false, true, false },
            };
            using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720))
                foreach (object[] c in cases)
                {
                    string tag = (string)c[0];
                    GameObject piece = scene.Piece(tag, 0, 0, new Vector3(1, 1, 1));
                    scene.editor.Select(piece.transform);
                    Assert.AreSame(piece.transform, scene.editor.selected, tag);
                    Assert.AreEqual(tag, scene.editor.selectedTag, tag);
                    Assert.AreEqual((bool)c[1], scene.editor.canMove, tag + ": move");
                    Assert.AreEqual((bool)c[2], scene.editor.canRotate, tag + ": rotate");
                    Assert.AreEqual((bool)c[3], scene.editor.canScale, tag + ": scale");
                    Assert.AreEqual((bool)c[4], scene.editor.canStretchVertically, tag + ": stretch");
                    scene.editor.ClearSelection();
                    Assert.IsNull(scene.editor.selected);
                    Assert.IsFalse(scene.editor.canMove || scene.editor.canRotate || scene.editor.canScale || scene.editor.canStretchVertically, tag);
                    Object.DestroyImmediate(piece);
                }
        }

        [Test]
        public void SelectTakesTheRootUnderTheLevelAndRefusesNotEditableAndStrayObjects()
        {
            using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720))
            {
                GameObject piece = scene.Piece(GameNames.Tags.Obstacle, 0, 0, new Vector3(1, 2, 4));
                GameObject child = scene.Make(new GameObject("Child"));
                child.transform.parent = piece.transform;
                scene.editor.Select(child.transform);
                Assert.AreSame(piece.transform, scene.editor.selected);
                Vector3 size = scene.editor.selectionBounds.size;
                Assert.AreEqual(2f, size.y, 1e-4f);
                Assert.AreEqual(4f, size.z, 1e-4f);

                child.tag = GameNames.Tags.NotEditable;
                scene.editor.Select(child.transform);
                Assert.IsNull(scene.editor.selected, "a NotEditable hit");

                GameObject stray = scene.Make(new GameObject("Stray"));
                scene.editor.Select(stray.transform);
                Assert.IsNull(scene.editor.selected, "no ancestor under the level root");
            }
        }

        struct TapCase
        {
            public int platform, width, height;
            public double seconds;
            public float travel;
            public bool selects;
            public TapCase(int platform, int width, int height, double seconds, float travel, bool selects)
            {
                this.platform = platform; this.width = width; this.height = height;
                this.seconds = seconds; this.travel = travel; this.selects = selects;
            }
        }

        [Test]
        public void AShortNearTapSelectsAndALongerOrWiderOneDoesNot()
        {
            TapCase[] cases =
            {
                new TapCase(EditorScene.Desktop, 1280, 720, 0.2, 0, true),
                new TapCase(EditorScene.Desktop, 1280, 720, 0.26, 5, true),
                new TapCase(EditorScene.Desktop, 1280, 720, 0.36, 0, false),
                new TapCase(EditorScene.Desktop, 1280, 720, 0.1, 6, false),
                new TapCase(EditorScene.IPhone, 2048, 1536, 0.66, 50, true),
                new TapCase(EditorScene.IPhone, 2048, 1536, 0.76, 0, false),
                new TapCase(EditorScene.IPhone, 2048, 1536, 0.1, 52, false),
            };
            foreach (TapCase c in cases)
                using (var scene = new EditorScene(c.platform, c.width, c.height))
                {
                    string what = c.width + "x" + c.height + ", " + c.seconds + " s, " + c.travel + " px";
                    GameObject piece = scene.Piece(GameNames.Tags.Decoration, 0, 0, new Vector3(1, 3, 4));
                    scene.editor.SetPlayMode(true);   // the decoration's pick collider
                    scene.FitPickCollider(piece, new Vector3(1, 3, 4));
                    Vector3 at = scene.ScreenOf(piece);
                    scene.Tap(at, at + new Vector3(c.travel, 0, 0), c.seconds);
                    Assert.AreEqual(c.selects ? piece.transform : null, scene.editor.selected, what);
                    Assert.AreEqual(LevelEditor.DragMode.None, scene.editor.dragMode, what);
                    Assert.IsNull(scene.editor.pressedTransform, what);
                }
        }

        [Test]
        public void ATapOnEmptySpaceClearsTheSelectionUnlessItIsOnTheControlCollider()
        {
            using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720))
            {
                GameObject piece = scene.Piece(GameNames.Tags.Obstacle, 0, 0, new Vector3(1, 2, 2));
                scene.editor.Select(piece.transform);
                scene.Tap(scene.OverControls, scene.OverControls, 0.1);
                Assert.AreSame(piece.transform, scene.editor.selected, "a tap on the control collider");
                scene.Tap(scene.Empty, scene.Empty, 0.5);
                Assert.AreSame(piece.transform, scene.editor.selected, "a long press on empty space");
                scene.Tap(scene.Empty, scene.Empty, 0.1);
                Assert.IsNull(scene.editor.selected, "a tap on empty space");
            }
        }

        [Test]
        public void APressDuringAnEditOrOverTheControlsNeitherPicksNorStartsAnEdit()
        {
            using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720))
            {
                // The control collider, as the overlay camera sees it, lies over the piece.
                GameObject piece = scene.Piece(GameNames.Tags.Obstacle, 0, 0, new Vector3(1, 2, 2));
                Vector3 at = scene.ScreenOf(piece);
                scene.overlay.transform.position = new Vector3(3, 1000, -55.6f);
                scene.Tap(at, at, 0.1);
                Assert.IsTrue(scene.editor.pressOnUi);
                Assert.IsNull(scene.editor.selected, "a tap that began over the controls");

                scene.overlay.transform.position = new Vector3(3, 1000, 0);
                scene.editor.Select(piece.transform);
                scene.editor.dragMode = LevelEditor.DragMode.Move;   // an edit in progress
                scene.editor.canMove = false;                         // whose drag does nothing here
                scene.Frame(true, at, 0.02);
                Assert.IsTrue(scene.editor.pressOnUi);
                Assert.IsNull(scene.editor.pressedTransform);
                Assert.AreEqual(LevelEditor.DragMode.Move, scene.editor.dragMode);
                scene.editor.dragMode = LevelEditor.DragMode.None;
            }
        }

        [Test]
        public void TapsWithNaNTimesOrDistancesAreNoTaps()
        {
            LevelEditor.tapMaxDuration = 0.3f;
            LevelEditor.tapMaxDistance = 5f;
            // duration, distance, tap
            float[][] cases =
            {
                new[] { 0.1f, 1f, 1f }, new[] { 0.29f, 5f, 1f }, new[] { 0.3f, 0f, 0f }, new[] { 0.1f, 5.01f, 0f },
                new[] { float.NaN, 0f, 0f }, new[] { 0f, float.NaN, 0f }, new[] { float.NaN, float.NaN, 0f },
                new[] { float.NegativeInfinity, float.PositiveInfinity, 0f },
            };
            foreach (float[] c in cases)
                Assert.AreEqual(c[2] == 1f, LevelEditor.IsTap(c[0], c[1]), c[0] + " s, " + c[1] + " px");
        }

        [Test]
        public void ReturnAndKeypadEnterStartTestPlayAfterWhichNoKeyIsRead()
        {
            foreach (KeyCode key in new[] { KeyCode.Return, KeyCode.KeypadEnter })
                using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720))
                {
                    GameObject piece = scene.Piece(GameNames.Tags.Obstacle, 0, 0, new Vector3(1, 2, 2));
                    scene.editor.Select(piece.transform);
                    scene.Key(key);
                    Assert.AreEqual(new List<bool> { false }, scene.modes, key.ToString());
                    Assert.IsFalse(scene.editor.enabled, key.ToString());
                    Assert.IsNull(scene.editor.selected, key.ToString() + ": the selection is cleared");
                    scene.Key(KeyCode.Return);
                    scene.Key(KeyCode.KeypadEnter);
                    Assert.AreEqual(1, scene.modes.Count, key.ToString() + ": the disabled editor reads no key");
                }
        }

        [Test]
        public void DeleteBackspaceAndShiftDWithoutASelectionDoNothing()
        {
            using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720))
            {
                GameObject piece = scene.Piece(GameNames.Tags.Obstacle, 0, 0, new Vector3(1, 2, 2));
                Frames.WatchLog();
                scene.Key(KeyCode.Delete);
                scene.Key(KeyCode.Backspace);
                Frames.SetKey((int)KeyCode.LeftShift, true);
                scene.Key(KeyCode.D);
                Frames.SetKey((int)KeyCode.LeftShift, false);
                Frames.Run(1, 0.02);
                Assert.AreEqual(0, Frames.WatchedErrors(), Frames.WatchedMessages());
                Assert.IsTrue(piece != null);
                Assert.AreEqual(1, scene.builder.obstacles.Count);
                Assert.IsTrue(scene.editor.enabled);
            }
        }

        static int BoxColliders(GameObject piece) { return piece.GetComponents(typeof(BoxCollider)).Length; }

        [Test]
        public void SetPlayModeAlwaysAnnouncesItselfAndKeepsOnePickColliderWhileEditing()
        {
            using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720, false))
            {
                GameObject decoration = scene.Piece(GameNames.Tags.Decoration, 0, 0, new Vector3(1, 1, 1));
                GameObject marker = scene.Piece(GameNames.Tags.PointMarkerPiece, 0, 3, new Vector3(1, 1, 1));
                GameObject obstacle = scene.Piece(GameNames.Tags.Obstacle, 0, -3, new Vector3(1, 1, 1));
                scene.editor.Init();
                Assert.AreEqual(1, BoxColliders(decoration), "after Init");
                Assert.AreEqual(1, BoxColliders(marker), "after Init");
                // (mode, colliders of the decoration and marker afterwards)
                object[][] steps =
                {
                    new object[] { true, 1 }, new object[] { true, 1 }, new object[] { false, 0 },
                    new object[] { false, 0 }, new object[] { true, 1 }, new object[] { false, 0 }, new object[] { true, 1 },
                };
                var expected = new List<bool>();
                foreach (object[] step in steps)
                {
                    bool editing = (bool)step[0];
                    scene.editor.SetPlayMode(editing);
                    expected.Add(editing);
                    string what = "after SetPlayMode(" + editing + ") number " + expected.Count;
                    Assert.AreEqual(expected, scene.modes, what);
                    Assert.AreEqual(editing, scene.editor.enabled, what);
                    Assert.AreEqual((int)step[1], BoxColliders(decoration), what);
                    Assert.AreEqual((int)step[1], BoxColliders(marker), what);
                    Assert.AreEqual(1, BoxColliders(obstacle), what + ": an obstacle keeps its own");
                }
                Frames.Run(1, 0.02);
                Assert.AreEqual(1, BoxColliders(decoration), "a frame later");
                scene.editor.PlayModeChanged -= scene.modes.Add;
                scene.editor.SetPlayMode(true);
                Assert.AreEqual(steps.Length, scene.modes.Count, "an unsubscribed handler hears nothing");
            }
        }

        [Test]
        public void InitTakesTheLevelAndCamerasAndShowsTheOverlayLayer()
        {
            using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720, false))
            {
                GameObject panel = scene.Make(new GameObject(GameNames.Objects.LoadingPanel));
                panel.transform.localPosition = new Vector3(4, 7, 9);
                Frames.WatchLog();
                scene.editor.Init();
                Assert.AreEqual(0, Frames.WatchedErrors(), Frames.WatchedMessages());
                Assert.AreSame(LevelController.CurrentLevel, scene.editor.level);
                Assert.AreSame(scene.builder, scene.editor.levelBuilder);
                Assert.AreSame(scene.builder.levelRootTransform, scene.editor.levelRoot);
                Assert.AreSame(scene.main, scene.editor.mainCamera);
                Assert.AreSame(scene.overlay, scene.editor.overlayCamera);
                Assert.AreEqual(1 | (1 << 20), scene.overlay.cullingMask);
                Assert.AreEqual(new Vector3(4, -50, 9), panel.transform.localPosition);
            }
        }

        [Test]
        public void AMissingPickOrOverlayLayerIsOneErrorAtInitAndNoPickOnLayer31()
        {
            // (pick layer, overlay layer)
            int[][] cases = { new[] { -1, 20 }, new[] { 19, -1 }, new[] { -1, -1 } };
            foreach (int[] c in cases)
                using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720, false))
                {
                    string what = "pick " + c[0] + ", overlay " + c[1];
                    // A collider on layer 31 where the overlay camera looks; -1 mod 32 shifts into it.
                    GameObject stray = scene.Make(new GameObject("Layer 31"));
                    stray.layer = 31;
                    stray.transform.position = new Vector3(0, 1000, 0);
                    ((BoxCollider)stray.AddComponent(typeof(BoxCollider))).size = new Vector3(1, 100, 100);
                    scene.control.gameObject.layer = 31;
                    scene.editor.paletteCollider = (Collider)stray.GetComponent(typeof(BoxCollider));
                    Layers.EditorPick = c[0];
                    Layers.EditorOnly = c[1];
                    Frames.WatchLog();
                    scene.editor.Init();
                    Assert.AreEqual(1, Frames.WatchedErrors(), what + ": " + Frames.WatchedMessages());
                    Assert.AreEqual(c[1] < 0 ? 1 : (1 | (1 << 20)), scene.overlay.cullingMask, what);
                    scene.editor.pointer = new Vector3(64, 64, 0);
                    Assert.IsFalse(scene.editor.IsPointerOverEditorUi(), what);
                    Assert.IsFalse(scene.editor.IsPointerOverPaletteCollider(), what);
                    Frames.UnwatchLog();
                    // With the layer there, the same ray finds the control layer's collider.
                    stray.layer = 19;
                    Layers.EditorPick = 19;
                    Assert.IsTrue(scene.editor.IsPointerOverEditorUi(), what + ": with the layer");
                    Assert.IsTrue(scene.editor.IsPointerOverPaletteCollider(), what + ": with the layer");
                }
        }

        [Test]
        public void AModalPopupStopsPointerAndKeys()
        {
            using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720))
            {
                GameObject piece = scene.Piece(GameNames.Tags.Obstacle, 0, 0, new Vector3(1, 2, 2));
                scene.popup.SetBusyVisible(true);
                Assert.IsTrue(scene.popup.isModal);
                Vector3 at = scene.ScreenOf(piece);
                scene.Tap(at, at, 0.1);
                Assert.IsNull(scene.editor.selected, "a tap under a modal popup");
                scene.Key(KeyCode.Return);
                Assert.AreEqual(0, scene.modes.Count, "Return under a modal popup");
                scene.popup.SetBusyVisible(false);
                scene.Tap(at, at, 0.1);
                Assert.AreSame(piece.transform, scene.editor.selected, "the same tap with the popup closed");
            }
        }

        [Test]
        public void PointerWorldAtDepthLiesOnThatPlaneUnderThePointer()
        {
            using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720))
            {
                Vector3[] pointers = { new Vector3(64, 64, 0), new Vector3(10, 120, 0), new Vector3(120, 5, 0) };
                foreach (float depth in new[] { 0.5f, 0.2f, -0.5f, -1.0f, -5.5f })
                    foreach (Vector3 p in pointers)
                    {
                        Frames.SetPointer(false, p.x, p.y);
                        Frames.Run(1, 0.02);
                        Vector3 world = scene.editor.PointerWorldAtDepth(depth);
                        string what = "depth " + depth + " at " + p;
                        Assert.AreEqual(depth, world.x, 1e-3f, what);
                        Vector3 back = scene.main.WorldToScreenPoint(world);
                        Assert.AreEqual(p.x, back.x, 0.05f, what);
                        Assert.AreEqual(p.y, back.y, 0.05f, what);
                        Vector3 direct = scene.editor.ScreenToWorldAtDepth(depth, new Vector3(p.x, p.y, 123));
                        Assert.Less((direct - world).magnitude, 1e-3f, what + ": the screen point's own z is replaced");
                    }
            }
        }
    }

    // The handles, the delete button, the scale-handle hit test and the hover cursor.
    [TestFixture]
    public class LevelEditorPickingTests
    {
        static void Near(Rect expected, Rect actual, string what)
        {
            Assert.AreEqual(expected.x, actual.x, 1e-2f, what + " x: " + actual);
            Assert.AreEqual(expected.y, actual.y, 1e-2f, what + " y: " + actual);
            Assert.AreEqual(expected.width, actual.width, 1e-2f, what + " width: " + actual);
            Assert.AreEqual(expected.height, actual.height, 1e-2f, what + " height: " + actual);
        }

        static Vector2 Centre(Rect r) { return new Vector2(r.x + r.width / 2, r.y + r.height / 2); }

        [Test]
        public void WithNothingSelectedEveryRectangleIsEmptyAndNoHandleIsHit()
        {
            using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720))
            {
                LevelEditor e = scene.editor;
                Rect empty = new Rect(0, 0, 0, 0);
                Assert.AreEqual(empty, e.GetSelectionRect());
                Assert.AreEqual(empty, e.GetRotateHandleRect());
                Assert.AreEqual(empty, e.GetDeleteButtonRect());
                foreach (int which in new[] { 0, 1, -1 })
                    Assert.AreEqual(empty, e.GetScaleHandleRect(which), "handle " + which);
                Assert.IsFalse(e.HitScaleHandle(new Vector2(0, 0)));
                Assert.IsFalse(e.HitScaleHandle(new Vector2(640, 360)));
            }
        }

        struct GeometryCase
        {
            public int platform, width, height;
            public float margin, uiScale;
            public GeometryCase(int platform, int width, int height, float margin, float uiScale)
            {
                this.platform = platform; this.width = width; this.height = height; this.margin = margin; this.uiScale = uiScale;
            }
        }

        [Test]
        public void HandlesAndTheDeleteButtonSitTheMarginAwayAtTheirSizes()
        {
            GeometryCase[] cases =
            {
                new GeometryCase(EditorScene.Desktop, 1280, 720, 3, 1.0f),
                new GeometryCase(EditorScene.IPhone, 2048, 1536, 10, 1.6f),
                new GeometryCase(EditorScene.IPhone, 960, 640, 10, 3.0f),
            };
            foreach (GeometryCase c in cases)
                using (var scene = new EditorScene(c.platform, c.width, c.height))
                {
                    string what = c.width + "x" + c.height;
                    GameObject piece = scene.Piece(GameNames.Tags.Decoration, 0, 0, new Vector3(1, 2, 3));
                    scene.editor.Select(piece.transform);
                    Rect r = scene.editor.GetSelectionRect();
                    // The rectangle of the bounds on screen, from the camera's own projection.
                    Vector3 a = scene.main.WorldToScreenPoint(new Vector3(-0.5f, -1, -1.5f));
                    Vector3 b = scene.main.WorldToScreenPoint(new Vector3(0.5f, 1, 1.5f));
                    Assert.AreEqual(Mathf.Min(a.x, b.x), r.x, 0.01f, what);
                    Assert.AreEqual(Screen.height - Mathf.Max(a.y, b.y), r.y, 0.01f, what);
                    Assert.AreEqual(Mathf.Abs(a.x - b.x), r.width, 0.01f, what);
                    Assert.AreEqual(Mathf.Abs(a.y - b.y), r.height, 0.01f, what);
                    float m = c.margin, s = 26 * c.uiScale, bw = 20 * c.uiScale;
                    Near(new Rect(r.x - m - bw, r.y - bw - m, bw, bw), scene.editor.GetRotateHandleRect(), what + ": rotate");
                    Near(new Rect(r.xMax + m, r.y - bw - m, bw, bw), scene.editor.GetDeleteButtonRect(), what + ": delete");
                    Near(new Rect(r.xMax, r.y + r.height / 2 - s / 2, s, s), scene.editor.GetScaleHandleRect(0), what + ": horizontal");
                    Near(new Rect(r.x + r.width / 2 - s / 2, r.y - s, s, s), scene.editor.GetScaleHandleRect(1), what + ": vertical");
                    Near(new Rect(r.x - m - s, r.yMax + m, s, s), scene.editor.GetScaleHandleRect(-1), what + ": uniform");
                    Assert.AreEqual(new Rect(0, 0, 0, 0), scene.editor.GetScaleHandleRect(2), what + ": no such handle");
                }
        }

        [Test]
        public void TilesHaveOnlyTheHorizontalHandleAtTheirFixedHeights()
        {
            using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720))
            {
                LevelEditor e = scene.editor;
                float s = 26, m = 3;
                GameObject ground = scene.Piece(GameNames.Tags.GroundTile, -2, 0, new Vector3(1, 6, 4));
                e.Select(ground.transform);
                Rect r = e.GetSelectionRect();
                Assert.Greater(r.height, 120f, "the tile is taller than the handle's fixed height");
                Rect h = e.GetScaleHandleRect(0);
                Near(new Rect(r.xMax, r.y + 50 - s / 2, s, s), h, "ground: 50 below the top");
                Assert.IsTrue(e.HitScaleHandle(Centre(h)));
                Assert.AreEqual(LevelEditor.ScaleHandle.Horizontal, e.scaleHandle);
                Assert.IsFalse(e.HitScaleHandle(Centre(e.GetScaleHandleRect(1))), "ground: no vertical handle");
                Assert.IsFalse(e.HitScaleHandle(Centre(e.GetScaleHandleRect(-1))), "ground: no uniform handle");
                Assert.IsFalse(e.HitScaleHandle(new Vector2(r.xMax + s / 2, r.y + r.height / 2)), "ground: not at the middle of the edge");
                Near(new Rect(r.xMax + m, r.y - 20 - m, 20, 20), e.GetDeleteButtonRect(), "ground: delete above");

                GameObject ceiling = scene.Piece(GameNames.Tags.CeilingTile, 2, 0, new Vector3(1, 3, 4));
                e.Select(ceiling.transform);
                r = e.GetSelectionRect();
                h = e.GetScaleHandleRect(0);
                Near(new Rect(r.xMax, r.yMax - 50 - s / 2, s, s), h, "ceiling: 50 above the bottom");
                Assert.IsTrue(e.HitScaleHandle(Centre(h)));
                Near(new Rect(r.xMax + m, r.yMax + 20 + m, 20, 20), e.GetDeleteButtonRect(), "ceiling: delete below");
            }
        }

        [Test]
        public void AUniformScalePieceScalesOnlyFromTheBottomLeftAndItsVerticalHandleFallsThrough()
        {
            using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720))
            {
                LevelEditor e = scene.editor;
                GameObject piece = scene.Piece("ObstacleUniformScale", 0, 0, new Vector3(1, 2, 2));
                e.Select(piece.transform);
                e.scaleHandle = LevelEditor.ScaleHandle.Vertical;
                Assert.IsFalse(e.HitScaleHandle(Centre(e.GetScaleHandleRect(0))), "horizontal");
                Assert.AreEqual(LevelEditor.ScaleHandle.Vertical, e.scaleHandle, "a miss leaves the handle");
                Vector2 vertical = Centre(e.GetScaleHandleRect(1));
                Assert.IsFalse(e.HitScaleHandle(vertical), "vertical");
                Assert.IsTrue(e.HitScaleHandle(Centre(e.GetScaleHandleRect(-1))), "uniform");
                Assert.AreEqual(LevelEditor.ScaleHandle.Uniform, e.scaleHandle);
                Assert.AreEqual(new Vector2(-1, 1), e.scaleSigns, "left of and below the centre");

                // A press on the vertical handle starts no scale; it lies outside the selection,
                // so the move test fails too.
                Vector3 screen = new Vector3(vertical.x, Screen.height - vertical.y, 0);
                scene.Frame(true, screen, 0.02);
                Assert.AreEqual(LevelEditor.DragMode.None, e.dragMode);
                scene.Frame(false, screen, 0.02);
            }
        }

        [Test]
        public void ScaleSignsTakeOneAtTheCentre()
        {
            using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720))
            {
                LevelEditor e = scene.editor;
                GameObject piece = scene.Piece(GameNames.Tags.Obstacle, 0, 0, new Vector3(1, 2, 2));
                e.Select(piece.transform);
                Vector2 c = Centre(e.GetSelectionRect());
                // point, signs
                object[][] cases =
                {
                    new object[] { c, new Vector2(1, 1) },
                    new object[] { c + new Vector2(-1, 0), new Vector2(-1, 1) },
                    new object[] { c + new Vector2(0, -1), new Vector2(1, -1) },
                    new object[] { new Vector2(float.NaN, c.y + 3), new Vector2(-1, 1) },
                };
                foreach (object[] k in cases)
                {
                    e.HitScaleHandle((Vector2)k[0]);
                    Assert.AreEqual((Vector2)k[1], e.scaleSigns, k[0].ToString());
                }
                Assert.AreEqual(1f, Mathf.Sign(0f));
                Assert.AreEqual(1f, Mathf.Sign(-0f));
            }
        }

        [Test]
        public void RotateWinsOverAnOverlappingScaleHandle()
        {
            using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720))
            {
                LevelEditor e = scene.editor;
                // Narrower than the rotate handle: the vertical handle reaches over it.
                GameObject piece = scene.Piece(GameNames.Tags.Decoration, 0, 0, new Vector3(1, 2, 0.1f));
                e.Select(piece.transform);
                Rect r = e.GetSelectionRect();
                Assert.Less(r.width, 20f);
                Vector2 g = new Vector2(r.x - 4, r.y - 5);
                Assert.IsTrue(e.GetRotateHandleRect().Contains(g));
                Assert.IsTrue(e.HitScaleHandle(g), "the point is on a scale handle too");
                Assert.AreEqual(LevelEditor.ScaleHandle.Vertical, e.scaleHandle);
                EditorScene.Hover(e, g);
                Assert.AreSame(scene.rotateCursor, e.currentCursor);
                // The press itself; what a rotation then does is the rotation's own.
                Frames.WatchLog();
                scene.Frame(true, new Vector3(g.x, Screen.height - g.y, 0), 0.02);
                Assert.AreEqual(LevelEditor.DragMode.Rotate, e.dragMode);
                Frames.UnwatchLog();
                e.dragMode = LevelEditor.DragMode.None;
                Frames.SetPointer(false, g.x, Screen.height - g.y);
                scene.editor.enabled = false;
                Frames.Run(1, 0.02);
            }
        }

        [Test]
        public void TheHoverCursorFollowsWhatAPressWouldStart()
        {
            using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720))
            {
                LevelEditor e = scene.editor;
                GameObject piece = scene.Piece(GameNames.Tags.Decoration, 0, 0, new Vector3(1, 0.8f, 1));
                GameObject other = scene.Piece(GameNames.Tags.Obstacle, 0, 1.55f, new Vector3(0.3f, 0.3f, 0.3f));
                GameObject locked = scene.Piece(GameNames.Tags.NotEditable, -1.2f, 0.5f, new Vector3(0.4f, 0.4f, 0.4f));
                e.SetPlayMode(true);
                scene.FitPickCollider(piece, new Vector3(1, 0.8f, 1));

                // Nothing selected: over a piece the system cursor; over a NotEditable object no
                // change; over nothing the default picture.
                EditorScene.Hover(e, EditorScene.Gui(scene.ScreenOf(other)));
                Assert.IsTrue(e.IsSystemCursorShown, "over a piece");
                EditorScene.Hover(e, EditorScene.Gui(scene.ScreenOf(locked)));
                Assert.IsTrue(e.IsSystemCursorShown, "over a NotEditable object: unchanged");
                e.currentCursor = null;
                EditorScene.Hover(e, EditorScene.Gui(scene.Empty));
                Assert.IsFalse(e.IsSystemCursorShown, "over nothing");
                Assert.AreSame(scene.defaultCursor, e.currentCursor);
                EditorScene.Hover(e, EditorScene.Gui(scene.ScreenOf(locked)));
                Assert.IsFalse(e.IsSystemCursorShown, "over a NotEditable object: still hidden");

                e.Select(piece.transform);
                Rect r = e.GetSelectionRect();
                // point, cursor (null: the system's), angle
                object[][] cases =
                {
                    new object[] { Centre(e.GetRotateHandleRect()), scene.rotateCursor, 0f },
                    new object[] { Centre(e.GetScaleHandleRect(-1)), scene.scaleCursor, 45f },
                    new object[] { Centre(e.GetScaleHandleRect(1)), scene.scaleCursor, 90f },
                    new object[] { Centre(e.GetScaleHandleRect(0)), scene.scaleCursor, 0f },
                    new object[] { Centre(r), scene.moveCursor, 0f },
                    new object[] { Centre(e.GetDeleteButtonRect()), null, 0f },
                    new object[] { EditorScene.Gui(scene.ScreenOf(other)), null, 0f },
                    new object[] { EditorScene.Gui(scene.Empty), scene.defaultCursor, 0f },
                };
                foreach (object[] c in cases)
                {
                    Vector2 g = (Vector2)c[0];
                    e.cursorAngle = 77;
                    e.currentCursor = null;
                    EditorScene.Hover(e, g);
                    string what = "at " + g + " expecting " + (c[1] == null ? "the system cursor" : ((Texture)c[1]).width + " wide");
                    Assert.AreEqual(c[1] == null, e.IsSystemCursorShown, what);
                    if (c[1] != null)
                        Assert.AreSame(c[1], e.currentCursor, what);
                    Assert.AreEqual((float)c[2], e.cursorAngle, what);
                }

                // The controls and a modal popup show the system cursor.
                EditorScene.Hover(e, EditorScene.Gui(scene.OverControls));
                Assert.IsTrue(e.IsSystemCursorShown, "over the controls");
                scene.popup.SetBusyVisible(true);
                EditorScene.Hover(e, Centre(r));
                Assert.IsTrue(e.IsSystemCursorShown, "under a modal popup");
                scene.popup.SetBusyVisible(false);
            }
        }
    }

    // The overlay's geometry: the edit area, the frame's brackets and dashes, and the cursor.
    [TestFixture]
    public class LevelEditorOverlayTests
    {
        // The dashes of one edge, computed on their own from the frame's rule.
        static List<Rect> Expected(Rect r, float top, int n, int dash, int gap, int sw, int sh)
        {
            var all = new List<Rect>();
            int vSpan = (int)r.height - 2 * n, hSpan = (int)r.width - 2 * n;
            int vCount = (int)System.Math.Floor(vSpan / (double)(dash + gap));
            int hCount = (int)System.Math.Floor(hSpan / (double)(dash + gap));
            float vOffset = (vSpan % dash) / 2f, hOffset = (hSpan % dash) / 2f;
            foreach (float x in new[] { r.x, r.x + r.width - 1 })
                if (x > -1 && x < sw + 1)
                    for (int i = 0; i < vCount && r.y + n + gap + vOffset + i * (dash + gap) <= sh; ++i)
                        all.Add(new Rect(x, r.y + n + gap + vOffset + i * (dash + gap) - top, 1, dash));
            foreach (float y in new[] { r.y, r.y + r.height - 1 })
                if (y > -1 && y < sh + 1)
                    for (int i = 0; i < hCount && r.x + n + gap + hOffset + i * (dash + gap) <= sw; ++i)
                        all.Add(new Rect(r.x + n + gap + hOffset + i * (dash + gap), y - top, dash, 1));
            return all;
        }

        [Test]
        public void DashesFollowTheCountAndOffsetRuleAndStayOnScreen()
        {
            using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720, false))
            {
                Frames.SetScreen(1280, 720);
                LevelEditor e = scene.editor;
                // rect, top, expected number of dashes (4 + 3 pixel period, 5 pixel brackets)
                object[][] cases =
                {
                    // spans 47 and 83: 6 per vertical edge, offset 1.5; 11 per horizontal edge, offset 1.5
                    new object[] { new Rect(100, 200, 93, 57), 112.5f, 2 * 6 + 2 * 11 },
                    // under twice the bracket size: brackets only
                    new object[] { new Rect(100, 200, 9, 9), 0f, 0 },
                    // exactly one period of span on each edge
                    new object[] { new Rect(10, 10, 17, 17), 0f, 4 },
                    // left edge off the screen, top edge off the screen
                    new object[] { new Rect(-30, -20, 60, 60), 0f, -1 },
                    // running past the right and bottom of the screen
                    new object[] { new Rect(1000, 600, 900, 900), 50f, -1 },
                    // entirely right of the screen
                    new object[] { new Rect(1290, 100, 40, 40), 0f, -1 },
                };
                var dashes = new List<Rect>();
                foreach (object[] c in cases)
                {
                    Rect r = (Rect)c[0];
                    float top = (float)c[1];
                    e.CollectDashes(r, top, dashes);
                    List<Rect> expected = Expected(r, top, 5, 4, 3, 1280, 720);
                    string what = r + " top " + top;
                    if ((int)c[2] >= 0)
                        Assert.AreEqual((int)c[2], expected.Count, what + ": the independent count");
                    Assert.AreEqual(expected.Count, dashes.Count, what);
                    for (int i = 0; i < expected.Count; ++i)
                        Assert.AreEqual(expected[i], dashes[i], what + " dash " + i);
                    foreach (Rect d in dashes)
                    {
                        Assert.LessOrEqual(d.x, 1280f, what);
                        Assert.LessOrEqual(d.y + top, 720f, what);
                    }
                }
                // The first dash of the first case, by hand: y = 200 + 5 + 3 + 1.5, shifted by top.
                e.CollectDashes(new Rect(100, 200, 93, 57), 112.5f, dashes);
                Assert.AreEqual(new Rect(100, 209.5f - 112.5f, 1, 4), dashes[0]);
                Assert.AreEqual(new Rect(100, 209.5f + 7 - 112.5f, 1, 4), dashes[1]);
                Assert.AreEqual(new Rect(192, 209.5f - 112.5f, 1, 4), dashes[6]);
                Assert.AreEqual(new Rect(109.5f, 200 - 112.5f, 4, 1), dashes[12]);

                // A period of zero would divide by zero: no dashes.
                e.dashLength = 0;
                e.dashGap = 0;
                e.CollectDashes(new Rect(100, 200, 93, 57), 0, dashes);
                Assert.AreEqual(0, dashes.Count);
            }
        }

        [Test]
        public void BoundsOnScreenRunFromTheUpperNearLeftToTheLowerFarRightCorner()
        {
            using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720, false))
            {
                Bounds b = new Bounds(new Vector3(0, 1, 2), new Vector3(1, 2, 4));
                Rect r = scene.editor.GetBoundsScreenRect(b, scene.main);
                Vector3 p1 = scene.main.WorldToScreenPoint(new Vector3(0.5f, 2, 0));
                Vector3 p2 = scene.main.WorldToScreenPoint(new Vector3(0.5f, 0, 4));
                Assert.AreEqual(p1.x, r.x, 1e-3f);
                Assert.AreEqual(Screen.height - p1.y, r.y, 1e-3f);
                Assert.AreEqual(p2.x - p1.x, r.width, 1e-3f);
                Assert.AreEqual(p1.y - p2.y, r.height, 1e-3f);
                Assert.Greater(r.width, 0f, "Z runs to the right of the screen");
                Assert.Greater(r.height, 0f, "Y runs up");
            }
        }

        [Test]
        public void TheCursorIsCentredOnThePointerInsideTheEditArea()
        {
            using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720, false))
            {
                Frames.SetScreen(1280, 720);
                LevelEditor e = scene.editor;
                e.currentCursor = scene.scaleCursor;   // 24 x 12
                e.pointer = new Vector3(300, 200, 0);
                float top = LevelEditor.GetEditArea().y;
                Assert.AreEqual(720 * (1 - 0.824f), top, 1e-3f);
                Rect r = e.GetCursorRect(top);
                Assert.AreEqual(new Rect(300 - 12, 720 - (200 + 6) - top, 24, 12), r);
            }
        }

        [Test]
        public void TheOverlayDrawsForASelectionAGhostAndTheCursorWithoutErrors()
        {
            using (var scene = new EditorScene(EditorScene.Desktop, 1280, 720))
            {
                LevelEditor e = scene.editor;
                GameObject piece = scene.Piece(GameNames.Tags.Decoration, 0, 0, new Vector3(1, 2, 3));
                GameObject tile = scene.Piece(GameNames.Tags.GroundTile, -3, 0, new Vector3(1, 2, 8));
                e.currentCursor = scene.defaultCursor;
                e.stretchHorizontalTexture = scene.moveCursor;
                e.stretchVerticalTexture = scene.moveCursor;
                e.uniformScaleTexture = scene.moveCursor;
                e.rotateHandleTexture = scene.moveCursor;
                e.deleteButtonBackground = scene.moveCursor;
                e.deleteButtonIcon = scene.moveCursor;
                e.insertMarkerTexture = scene.moveCursor;
                e.insertMarkerActiveTexture = scene.moveCursor;
                Frames.WatchLog();
                e.Select(piece.transform);
                Frames.Run(2, 0.02);
                e.ghost = tile.transform;
                e.ghostTag = GameNames.Tags.GroundTile;
                e.groundEdges.Add(new LevelEditor.GroundEdge(tile, new Rect(30, 0, 50, 128)));
                e.groundEdges.Add(new LevelEditor.GroundEdge(tile, new Rect(40, 0, 50, 128)));
                Assert.AreSame(tile, e.groundEdges[1].tile);
                Assert.AreEqual(new Rect(40, 0, 50, 128), e.groundEdges[1].zone);
                Frames.Run(2, 0.02);
                e.ghost = null;
                e.groundEdges.Clear();
                Assert.AreEqual(0, Frames.WatchedErrors(), Frames.WatchedMessages());
            }
        }
    }
}
