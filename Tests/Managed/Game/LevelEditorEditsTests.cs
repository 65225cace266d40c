using System.Collections.Generic;
using System.IO;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // Pieces for the editor's edits on top of an editor scene: tiles with a ScaleHelper and a
    // face spanning z 0 to 1 and y -1 to 0 (so a tile's far end is its z plus its length), palette
    // prefabs far off the track, and the sounds the editor plays, read back from the sound pool.
    internal sealed class EditKit : System.IDisposable
    {
        public const int FaceTag = 20001, BogusTag = 20140;
        public const string Bogus = "BogusKind";
        public readonly EditorScene scene;
        public readonly AudioClip insert, select, remove;
        readonly List<Object> m_Made = new List<Object>();

        public EditKit(bool init)
        {
            Frames.RegisterTag(FaceTag, GameNames.Tags.FaceChild);
            Frames.RegisterTag(BogusTag, Bogus);
            scene = new EditorScene(EditorScene.Desktop, 1280, 720, init);
            insert = Clip("insert");
            select = Clip("select");
            remove = Clip("delete");
            scene.editor.insertSound = insert;
            scene.editor.selectSound = select;
            scene.editor.deleteSound = remove;
            scene.editor.insertZoneHalfWidth = 6;
            SoundManager.Instance.ResetSources();
        }

        public EditKit() : this(true) { }

        AudioClip Clip(string name)
        {
            AudioClip clip = AudioClip.Create(name, 441, 1, 44100, false, false);
            m_Made.Add(clip);
            return clip;
        }

        public LevelEditor editor { get { return scene.editor; } }
        public LevelBuilder builder { get { return scene.builder; } }

        // The clips the pool holds since the last call, in no order.
        public List<AudioClip> TakeSounds()
        {
            List<AudioClip> played = new List<AudioClip>();
            foreach (AudioSource source in SoundManager.Instance.pool)
                if (source != null && source.clip != null)
                    played.Add(source.clip);
            SoundManager.Instance.ResetSources();
            return played;
        }

        public static Mesh FaceMesh()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new[] { new Vector3(0, -1, 0), new Vector3(0, 0, 0), new Vector3(0, 0, 1), new Vector3(0, -1, 1) };
            mesh.triangles = new[] { 0, 1, 2, 0, 2, 3 };
            mesh.RecalculateBounds();
            return mesh;
        }

        // A tile root with its face child; not in any list.
        public GameObject MakeTile(string name, string tag, float length, float startHeight, float endHeight)
        {
            GameObject tile = scene.Make(new GameObject(name));
            tile.tag = tag;
            ScaleHelper helper = (ScaleHelper)tile.AddComponent(typeof(ScaleHelper));
            helper.depthFactor = 1;
            helper.startHeight = startHeight;
            helper.endHeight = endHeight;
            tile.transform.localScale = new Vector3(1, 1, length);
            GameObject face = new GameObject("Face");
            face.tag = GameNames.Tags.FaceChild;
            face.transform.parent = tile.transform;
            face.transform.localPosition = Vector3.zero;
            face.transform.localScale = Vector3.one;
            face.AddComponent<MeshFilter>().mesh = FaceMesh();
            face.AddComponent("MeshRenderer");
            return tile;
        }

        // A tile of a chain under the level root at (0, y, z).
        public GameObject Tile(string name, bool ceiling, float z, float y, float length, float startHeight, float endHeight)
        {
            GameObject tile = MakeTile(name, ceiling ? GameNames.Tags.CeilingTile : GameNames.Tags.GroundTile, length, startHeight, endHeight);
            tile.transform.parent = builder.levelRootTransform;
            tile.transform.localPosition = new Vector3(0, y, z);
            (ceiling ? builder.ceilingTiles : builder.groundTiles).Add(tile);
            return tile;
        }

        // A palette prefab far off the track: a small box with a renderer and a collider, and a
        // falling body when asked.
        public GameObject Prefab(string tag, bool body)
        {
            GameObject prefab = scene.Make(Frames.MakeRendererObject(1, 0.2f, 0.6f, 0.2f, 1));
            prefab.name = tag + " prefab";
            prefab.tag = tag;
            prefab.transform.position = new Vector3(5000, 0, 0);
            prefab.transform.rotation = Quaternion.Euler(10, 0, 0);
            prefab.AddComponent(typeof(BoxCollider));
            if (body)
                prefab.AddComponent(typeof(Rigidbody));
            return prefab;
        }

        public GameObject TilePrefab(string tag, float length, float startHeight, float endHeight)
        {
            GameObject prefab = MakeTile(tag + " prefab", tag, length, startHeight, endHeight);
            prefab.transform.position = new Vector3(5000, 0, 0);
            return prefab;
        }

        public static string Text(Vector3 v)
        {
            return string.Format(System.Globalization.CultureInfo.InvariantCulture, "({0:F4}, {1:F4}, {2:F4})", v.x, v.y, v.z);
        }

        public void Pointer(float x, float y)
        {
            Frames.SetPointer(false, x, y);
            Frames.Run(1, 0.02);
        }

        // The screen x of a world point on the track's centre line at that z, seen by the camera.
        public float ScreenXOfZ(float z)
        {
            return scene.main.WorldToScreenPoint(new Vector3(0, scene.main.transform.position.y, z)).x;
        }

        public void Dispose()
        {
            foreach (Object made in m_Made)
                if (made)
                    Object.DestroyImmediate(made);
            if (SoundManager.instance != null)
                SoundManager.instance.ResetSources();
            scene.Dispose();
        }
    }

    // An editor whose change of scenery with the theme is counted instead of carried out.
    public class SceneryCountingEditor : LevelEditor
    {
        public int sceneryRebuilds;
        protected override void RebuildThemeScenery() { ++sceneryRebuilds; }
    }

    // New pieces from the palette, the tile chains, deletion and duplication.
    [TestFixture]
    public class LevelEditorPlacementTests
    {
        static void Near(Vector3 expected, Vector3 actual, string what)
        {
            Assert.Less((expected - actual).magnitude, 1e-4f, what + ": expected " + EditKit.Text(expected) + ", was " + EditKit.Text(actual));
        }

        static void DropOverControls(EditKit kit)
        {
            kit.editor.pointer = kit.scene.OverControls;
            kit.editor.DropGhost();
        }

        [Test]
        public void PalettePiecesStartOnTheirDepthPlanesAndDecorationsAndObstaclesAlternateEachOnTheirOwn()
        {
            using (var kit = new EditKit())
            {
                // (tag, depth X of its ghost), in the order they are taken.
                object[][] cases =
                {
                    new object[] { GameNames.Tags.Decoration, -1.0f },
                    new object[] { GameNames.Tags.Decoration, -0.5f },
                    new object[] { GameNames.Tags.Obstacle, -1.0f },
                    new object[] { GameNames.Tags.Decoration, -1.0f },
                    new object[] { "ObstacleUniformScale", -0.5f },
                    new object[] { GameNames.Tags.Obstacle, -1.0f },
                    new object[] { GameNames.Tags.Special, -5.5f },
                    new object[] { GameNames.Tags.PointMarkerPiece, 0.2f },
                    new object[] { GameNames.Tags.GroundTile, 0.5f },
                    new object[] { GameNames.Tags.CeilingTile, 0.5f },
                };
                kit.Pointer(70, 40);
                Frames.WatchLog();
                foreach (object[] c in cases)
                {
                    string tag = (string)c[0];
                    GameObject prefab = tag.Contains("Tile") ? kit.TilePrefab(tag, 2, 0, 0) : kit.Prefab(tag, true);
                    kit.editor.StartPlacing(prefab);
                    Transform ghost = kit.editor.ghost;
                    Assert.IsNotNull(ghost, tag);
                    Assert.AreEqual(LevelEditor.DragMode.Place, kit.editor.dragMode, tag);
                    Assert.AreEqual(tag, kit.editor.ghostTag);
                    Assert.AreSame(prefab, kit.editor.ghostPrefab);
                    Assert.AreSame(kit.builder.levelRootTransform, ghost.parent, tag);
                    Assert.AreEqual((float)c[1], ghost.position.x, 1e-4f, tag + ": depth plane");
                    Vector3 seen = kit.scene.main.WorldToScreenPoint(ghost.position);
                    Assert.AreEqual(70, seen.x, 0.05f, tag + ": under the pointer");
                    Assert.AreEqual(40, seen.y, 0.05f, tag + ": under the pointer");
                    Assert.AreEqual(0, ghost.GetComponentsInChildren<Collider>(true).Length, tag + ": the ghost collides with nothing");
                    Assert.AreEqual(0, ghost.GetComponentsInChildren<Rigidbody>(true).Length, tag + ": the ghost does not fall");
                    CollectionAssert.AreEquivalent(new[] { kit.select }, kit.TakeSounds(), tag);
                    DropOverControls(kit);
                    kit.editor.dragMode = LevelEditor.DragMode.None;
                }
                Assert.AreEqual(0, Frames.WatchedErrors(), Frames.WatchedMessages());

                // A tag of no kind: one error naming it, and the plane X = 0.
                kit.editor.StartPlacing(kit.Prefab(EditKit.Bogus, false));
                Assert.AreEqual(0, kit.editor.ghost.position.x, 1e-4f);
                Assert.AreEqual(1, Frames.WatchedErrors(), Frames.WatchedMessages());
                StringAssert.Contains(EditKit.Bogus, Frames.WatchedMessages());
            }
        }

        [Test]
        public void OnlyTheOnScreenFarEndsOfTheTakenTilesChainGiveInsertionZones()
        {
            using (var kit = new EditKit())
            {
                // Ground: ends at -1 (seen), a closed tile ending at 0 (seen, never a zone), ends at
                // 1.2 (seen), ends at 6.2 (off screen). The ceiling chain is not the ground's.
                GameObject a = kit.Tile("T0_Flat", false, -3, 0, 2, 0, 0);
                kit.Tile(GameNames.Editor.TileNamePrefixA + "_End", false, -1, 0, 1, 0, 0);
                GameObject c = kit.Tile("T0_Flat", false, 0, 0, 1.2f, 0, 0);
                kit.Tile("T0_Flat", false, 1.2f, 0, 5, 0, 0);
                GameObject ceiling = kit.Tile("T1_Ceiling", true, 0.1f, 1, 0.5f, 0, 0);
                Assert.Greater(kit.ScreenXOfZ(6.2f), Screen.width, "the last far end is off screen");

                kit.editor.StartPlacing(kit.TilePrefab(GameNames.Tags.GroundTile, 2, 0, 0));
                List<LevelEditor.GroundEdge> edges = kit.editor.groundEdges;
                Assert.AreEqual(2, edges.Count);
                GameObject[] tiles = { a, c };
                float[] ends = { -1, 1.2f };
                for (int i = 0; i < 2; ++i)
                {
                    Assert.AreSame(tiles[i], edges[i].tile);
                    float x = kit.ScreenXOfZ(ends[i]);
                    Rect zone = edges[i].zone;
                    Assert.AreEqual(x - 6, zone.xMin, 0.05f, "zone " + i);
                    Assert.AreEqual(x + 6, zone.xMax, 0.05f, "zone " + i);
                    Assert.AreEqual(0, zone.yMin, 1e-4f);
                    Assert.AreEqual(Screen.height, zone.yMax, 1e-4f, "full height");
                }
                DropOverControls(kit);
                Assert.AreEqual(0, kit.editor.groundEdges.Count, "the zones go with the ghost");

                kit.editor.StartPlacing(kit.TilePrefab(GameNames.Tags.CeilingTile, 2, 0, 0));
                Assert.AreEqual(1, kit.editor.groundEdges.Count);
                Assert.AreSame(ceiling, kit.editor.groundEdges[0].tile);
                DropOverControls(kit);

                kit.editor.StartPlacing(kit.Prefab(GameNames.Tags.Decoration, false));
                Assert.AreEqual(0, kit.editor.groundEdges.Count, "no zones for other pieces");
            }
        }

        struct ChainCase
        {
            public bool ceiling;
            public float previousStart, previousEnd, newStart, newEnd, expectedLift;
            public ChainCase(bool ceiling, float previousStart, float previousEnd, float newStart, float newEnd, float expectedLift)
            {
                this.ceiling = ceiling; this.previousStart = previousStart; this.previousEnd = previousEnd;
                this.newStart = newStart; this.newEnd = newEnd; this.expectedLift = expectedLift;
            }
        }

        [Test]
        public void AnInsertedTileSlidesTheRestOfItsChainByItsLengthAndRiseAndDeletingItSlidesThemBack()
        {
            // The previous tile ends at 0.3 above its start; the new one rises by 0.4 (its end
            // height less its start height). A ground tile starts where the previous one ends; a
            // ceiling tile is lowered by the previous one's start height less its own end height.
            ChainCase[] cases =
            {
                new ChainCase(false, 0, 0.3f, 0.1f, 0.5f, 0.3f - 0.1f),
                new ChainCase(true, 0.3f, 0, 0.6f, 1.0f, -(0.3f - 1.0f)),
            };
            const float length = 1.5f;
            foreach (ChainCase c in cases)
                using (var kit = new EditKit())
                {
                    string what = c.ceiling ? "ceiling" : "ground";
                    GameObject previous = kit.Tile("T0_Flat", c.ceiling, -1.5f, 0.2f, 1, c.previousStart, c.previousEnd);
                    GameObject next = kit.Tile("T0_Flat", c.ceiling, -0.5f, 0.5f, 1, 0, 0);
                    GameObject last = kit.Tile("T0_Flat", c.ceiling, 0.5f, 0.5f, 3, 0, 0);
                    GameObject other = kit.Tile("T0_Flat", !c.ceiling, -0.8f, 2, 1, 0, 0);
                    Vector3 nextAt = next.transform.localPosition, lastAt = last.transform.localPosition;
                    Vector3 otherAt = other.transform.localPosition, previousAt = previous.transform.localPosition;

                    string tag = c.ceiling ? GameNames.Tags.CeilingTile : GameNames.Tags.GroundTile;
                    GameObject prefab = kit.TilePrefab(tag, length, c.newStart, c.newEnd);
                    kit.editor.StartPlacing(prefab);
                    kit.TakeSounds();
                    kit.editor.pointer = new Vector3(kit.ScreenXOfZ(-0.5f) + 2, 30, 0);
                    kit.editor.DropGhost();

                    List<GameObject> chain = c.ceiling ? kit.builder.ceilingTiles : kit.builder.groundTiles;
                    Assert.AreEqual(4, chain.Count, what);
                    GameObject inserted = chain[3];
                    foreach (GameObject made in chain)
                        if (made != null)
                            kit.scene.Make(made);
                    Near(new Vector3(0, 0.2f + c.expectedLift, -1.5f + 1 - 0.01f), inserted.transform.localPosition,
                         what + ": overlaps the previous tile by 0.01 and starts at its end");
                    Assert.AreEqual(length, inserted.transform.localScale.z, 1e-5f);
                    float rise = c.newEnd - c.newStart;
                    Vector3 shift = new Vector3(0, rise, length - 0.01f);
                    Near(nextAt + shift, next.transform.localPosition, what + ": the next tile");
                    Near(lastAt + shift, last.transform.localPosition, what + ": the last tile");
                    Near(otherAt, other.transform.localPosition, what + ": the other chain");
                    Near(previousAt, previous.transform.localPosition, what + ": the previous tile stays");
                    CollectionAssert.AreEquivalent(new[] { kit.insert }, kit.TakeSounds(), what);
                    Assert.IsNull(kit.editor.ghost);
                    List<TileInfo> record = c.ceiling ? kit.scene.editor.level.ceilingTiles : kit.scene.editor.level.groundTiles;
                    Assert.AreEqual(4, record.Count, what + ": the chain is captured");
                    Assert.AreEqual(-1.5f + 1 - 0.01f, record[3].position.z, 1e-4f);

                    // The face of the inserted tile reaches away from the track, and is mapped.
                    GameObject face = inserted.transform.GetChild(0).gameObject;
                    Bounds faceBounds = face.GetComponent<MeshFilter>().mesh.bounds;
                    if (c.ceiling)
                        Assert.AreEqual(400, faceBounds.max.y, 1e-3f, what);
                    else
                        Assert.AreEqual(-400, faceBounds.min.y, 1e-3f, what);
                    Assert.IsNotNull(face.GetComponent<PlanarUVMapper>(), what);

                    kit.editor.Select(inserted.transform);
                    kit.editor.DeleteSelected();
                    Near(nextAt, next.transform.localPosition, what + ": back after the delete");
                    Near(lastAt, last.transform.localPosition, what + ": back after the delete");
                    Near(otherAt, other.transform.localPosition, what + ": the other chain after the delete");
                    Assert.AreEqual(3, chain.Count);
                    Assert.IsNull(kit.editor.selected);
                    CollectionAssert.Contains(kit.TakeSounds(), kit.remove);
                }
        }

        [Test]
        public void TwoTilesInsertedAfterTheSameTileBothJoinTheChainInsteadOfStacking()
        {
            using (var kit = new EditKit())
            {
                kit.Tile("T0_Flat", false, -1.5f, 0, 1, 0, 0);
                GameObject after = kit.Tile("T0_Flat", false, -0.5f, 0, 1, 0, 0);
                GameObject prefab = kit.TilePrefab(GameNames.Tags.GroundTile, 0.8f, 0, 0);
                Vector3 zone = new Vector3(kit.ScreenXOfZ(-0.5f), 30, 0);
                kit.editor.StartPlacing(prefab);
                kit.editor.pointer = zone;
                kit.editor.DropGhost();
                GameObject one = kit.builder.groundTiles[2];
                kit.scene.Make(one);
                kit.editor.StartPlacing(prefab);
                kit.editor.pointer = zone;
                kit.editor.DropGhost();
                GameObject two = kit.builder.groundTiles[3];
                kit.scene.Make(two);
                // first, two, one, after: each inserted tile starts 0.01 before the end of the one
                // before it, and the tile that was there follows the last.
                Assert.AreEqual(-1.5f + 1 - 0.01f, two.transform.localPosition.z, 1e-4f, "the second insert");
                Assert.AreEqual(-0.51f + 0.8f - 0.01f, one.transform.localPosition.z, 1e-4f, "the first insert moved on");
                Assert.AreEqual(0.28f + 0.8f, after.transform.localPosition.z, 1e-4f, "the tile that was there");
            }
        }

        [Test]
        public void DroppedPiecesJoinTheirListsWithTheirPickCollidersAndEveryBodyIsKinematic()
        {
            // (tag, pick collider added, the builder's list count for it)
            string[] tags = { GameNames.Tags.Decoration, GameNames.Tags.Obstacle, "ObstacleUniformScale", GameNames.Tags.Special,
                              GameNames.Tags.PointMarkerPiece };
            bool[] collider = { true, false, false, false, true };
            for (int i = 0; i < tags.Length; ++i)
                using (var kit = new EditKit())
                {
                    string tag = tags[i];
                    GameObject loose = kit.scene.Make(new GameObject("Loose body", typeof(Rigidbody)));
                    loose.transform.position = new Vector3(0, 300, 0);
                    Assert.IsFalse(((Rigidbody)loose.GetComponent(typeof(Rigidbody))).isKinematic);
                    GameObject prefab = kit.Prefab(tag, true);
                    Object.DestroyImmediate(prefab.GetComponent(typeof(BoxCollider)));

                    // Taken, dragged and released through the pointer, as a palette press does.
                    kit.Pointer(60, 60);
                    kit.editor.StartPlacing(prefab);
                    Frames.SetPointer(true, 60, 60);
                    Frames.Run(1, 0.02);
                    Frames.SetPointer(true, 80, 50);
                    Frames.Run(1, 0.02);
                    Vector3 ghostAt = kit.editor.ghost.position;
                    Frames.SetPointer(false, 80, 50);
                    Frames.Run(1, 0.02);
                    Assert.IsNull(kit.editor.ghost, tag);
                    Assert.AreEqual(LevelEditor.DragMode.None, kit.editor.dragMode);
                    Vector3 seen = kit.scene.main.WorldToScreenPoint(ghostAt);
                    Assert.AreEqual(80, seen.x, 0.05f, tag + ": the ghost followed the pointer");

                    GameObject piece;
                    LevelInfo level = kit.editor.level;
                    if (tag == GameNames.Tags.Decoration)
                    {
                        Assert.AreEqual(1, kit.builder.decorations.Count);
                        piece = kit.builder.decorations[0];
                        Assert.AreEqual(1, level.decorations.Count);
                    }
                    else if (tag == GameNames.Tags.Special)
                    {
                        piece = kit.builder.specials[0];
                        Assert.AreEqual(1, level.specials.Count);
                    }
                    else if (tag == GameNames.Tags.PointMarkerPiece)
                    {
                        piece = kit.builder.pointMarkers[0].gameObject;
                        Assert.AreEqual(1, level.groundPoints.Count);
                    }
                    else
                    {
                        piece = kit.builder.obstacles[0];
                        Assert.AreEqual(1, level.obstacles.Count, tag);
                    }
                    kit.scene.Make(piece);
                    Near(ghostAt, piece.transform.position, tag + ": where the ghost was");
                    Assert.AreSame(kit.builder.levelRootTransform, piece.transform.parent);
                    Assert.AreEqual(collider[i] ? 1 : 0, piece.GetComponents(typeof(BoxCollider)).Length, tag);
                    foreach (Object found in Object.FindObjectsOfType(typeof(Rigidbody)))
                        Assert.IsTrue(((Rigidbody)found).isKinematic, tag + ": " + ((Rigidbody)found).name);
                }
        }

        [Test]
        public void ADropOverTheControlsDiscardsSilentlyATileOutsideEveryZoneWithTheDeleteSoundAndAStrayKindLeavesNoGhost()
        {
            using (var kit = new EditKit())
            {
                kit.Tile("T0_Flat", false, -1.5f, 0, 1, 0, 0);
                LevelInfo level = kit.editor.level;

                kit.editor.StartPlacing(kit.Prefab(GameNames.Tags.Decoration, false));
                Transform ghost = kit.editor.ghost;
                kit.TakeSounds();
                DropOverControls(kit);
                Frames.Run(1, 0.02);
                Assert.IsTrue(ghost == null, "the ghost is gone");
                Assert.IsNull(kit.editor.ghost);
                Assert.AreEqual("", kit.editor.ghostTag);
                Assert.AreEqual(0, kit.builder.decorations.Count);
                Assert.IsNull(level.decorations, "nothing captured");
                Assert.IsEmpty(kit.TakeSounds(), "silently");

                kit.editor.StartPlacing(kit.TilePrefab(GameNames.Tags.GroundTile, 1, 0, 0));
                Assert.AreEqual(1, kit.editor.groundEdges.Count);
                kit.TakeSounds();
                kit.editor.pointer = new Vector3(kit.ScreenXOfZ(-0.5f) + 20, 60, 0);
                kit.editor.DropGhost();
                Assert.AreEqual(1, kit.builder.groundTiles.Count, "not inserted");
                Assert.IsNull(kit.editor.ghost);
                Assert.AreEqual(0, kit.editor.groundEdges.Count);
                CollectionAssert.AreEquivalent(new[] { kit.remove }, kit.TakeSounds());

                Frames.WatchLog();
                kit.editor.StartPlacing(kit.Prefab(EditKit.Bogus, false));
                ghost = kit.editor.ghost;
                kit.editor.pointer = new Vector3(80, 60, 0);
                kit.editor.DropGhost();
                Frames.Run(1, 0.02);
                Assert.IsTrue(ghost == null, "a piece no list holds does not stay in the level");
                Assert.IsNull(kit.editor.ghost);
                Assert.AreEqual(2, Frames.WatchedErrors(), Frames.WatchedMessages());
                Assert.AreEqual(1, kit.builder.levelRootTransform.childCount, "only the tile is left");
            }
        }

        [Test]
        public void ShiftDCopiesADecorationTwoAndAHalfFurtherSelectsItAndStoresItWhereItIsButLeavesTilesAlone()
        {
            using (var store = new StoreScene())
            using (var kit = new EditKit())
            {
                GameObject holder = kit.scene.Make(new GameObject("Online manager"));
                OnlineManager online = (OnlineManager)holder.AddComponent(typeof(OnlineManager));
                try
                {
                    online.AddNewLevel("NoSuchTemplate");
                    LevelInfo level = online.currentLevel;
                    kit.editor.level = level;
                    GameObject decoration = kit.scene.Piece(GameNames.Tags.Decoration, 0.3f, -0.4f, new Vector3(0.5f, 0.5f, 0.5f));
                    decoration.name = "DecoTree";
                    decoration.AddComponent(typeof(BoxCollider));
                    GameObject tile = kit.Tile("T0_Flat", false, -1.5f, -1, 3, 0, 0);
                    kit.builder.CaptureDecorations(level);

                    Rigidbody loose = (Rigidbody)kit.scene.Make(new GameObject("Loose body", typeof(Rigidbody))).GetComponent(typeof(Rigidbody));
                    loose.transform.position = new Vector3(0, 300, 0);
                    kit.editor.Select(decoration.transform);
                    Frames.SetKey((int)KeyCode.LeftShift, true);
                    kit.scene.Key(KeyCode.D);
                    Frames.SetKey((int)KeyCode.LeftShift, false);
                    Frames.Run(1, 0.02);
                    Assert.AreEqual(2, kit.builder.decorations.Count);
                    GameObject copy = kit.builder.decorations[1];
                    kit.scene.Make(copy);
                    Assert.AreEqual("DecoTree", copy.name, "no copy suffix");
                    Near(decoration.transform.localPosition + new Vector3(0, 0, 2.5f), copy.transform.localPosition, "2.5 further");
                    Assert.AreSame(copy.transform, kit.editor.selected);
                    Assert.AreEqual(1, copy.GetComponents(typeof(BoxCollider)).Length, "its collider came along");
                    Assert.IsTrue(loose.isKinematic, "every body is held still after a copy");

                    // The stored text holds the copy where it is now, not on top of its source.
                    LevelInfo stored = store.store.LoadLevel(level.id);
                    Assert.AreEqual(2, stored.decorations.Count, stored.levelText);
                    Assert.AreEqual(-0.4f + 2.5f, stored.decorations[1].position.z, 1e-3f, stored.levelText);

                    kit.editor.Select(tile.transform);
                    kit.scene.Key(KeyCode.D);
                    Frames.SetKey((int)KeyCode.LeftShift, true);
                    kit.scene.Key(KeyCode.D);
                    Frames.SetKey((int)KeyCode.LeftShift, false);
                    Frames.Run(1, 0.02);
                    Assert.AreEqual(1, kit.builder.groundTiles.Count, "a tile is not copied");
                    Assert.AreEqual(2, kit.builder.decorations.Count);
                    Assert.AreSame(tile.transform, kit.editor.selected);
                    Assert.IsNull(kit.editor.ClonePiece(tile.transform));
                }
                finally
                {
                    OnlineManager.instance = null;
                }
            }
        }

        [Test]
        public void DeletingRemovesThePieceFromItsListAndAPieceOfNoKnownKindIsStillDestroyed()
        {
            string[] tags = { GameNames.Tags.Decoration, GameNames.Tags.Obstacle, "ObstacleUniformScale", GameNames.Tags.Special,
                              GameNames.Tags.PointMarkerPiece, EditKit.Bogus };
            foreach (string tag in tags)
                using (var kit = new EditKit())
                {
                    GameObject piece = kit.scene.Piece(tag, 0, 0, new Vector3(0.5f, 0.5f, 0.5f));
                    if (tag == EditKit.Bogus)
                        kit.builder.obstacles.Remove(piece);
                    kit.editor.Select(piece.transform);
                    Assert.AreSame(piece.transform, kit.editor.selected, tag);
                    kit.TakeSounds();
                    Frames.WatchLog();
                    kit.scene.Key(KeyCode.Backspace);
                    Assert.IsTrue(piece == null, tag + ": destroyed");
                    Assert.IsNull(kit.editor.selected);
                    Assert.AreEqual(tag == EditKit.Bogus ? 1 : 0, Frames.WatchedErrors(), tag + ": " + Frames.WatchedMessages());
                    Assert.AreEqual(0, kit.builder.decorations.Count + kit.builder.obstacles.Count + kit.builder.specials.Count +
                                       kit.builder.pointMarkers.Count, tag);
                    CollectionAssert.Contains(kit.TakeSounds(), kit.remove, tag);
                }
        }

        [Test]
        public void ShiftPiecesAfterMovesOnlyWhatLiesStrictlyBeyondAndNeverForNaN()
        {
            using (var kit = new EditKit())
            {
                GameObject at1 = kit.Tile("T0_Flat", false, 1, 0, 1, 0, 0);
                GameObject at2 = kit.Tile("T0_Flat", false, 2, 0, 1, 0, 0);
                GameObject at3 = kit.Tile("T0_Flat", false, 3, 0, 1, 0, 0);
                List<GameObject> list = new List<GameObject> { at1, null, at2, at3 };
                // (fromZ, which of the three move)
                object[][] cases =
                {
                    new object[] { 2f, new[] { false, false, true } },
                    new object[] { 1.999f, new[] { false, true, true } },
                    new object[] { float.NegativeInfinity, new[] { true, true, true } },
                    new object[] { float.NaN, new[] { false, false, false } },
                    new object[] { 3f, new[] { false, false, false } },
                };
                GameObject[] tiles = { at1, at2, at3 };
                foreach (object[] c in cases)
                {
                    float from = (float)c[0];
                    bool[] moves = (bool[])c[1];
                    Vector3[] before = new Vector3[3];
                    for (int i = 0; i < 3; ++i)
                        before[i] = tiles[i].transform.localPosition;
                    kit.editor.ShiftPiecesAfter(list, from, 0.25f, 0f);
                    for (int i = 0; i < 3; ++i)
                    {
                        Near(before[i] + (moves[i] ? new Vector3(0, 0.25f, 0) : Vector3.zero), tiles[i].transform.localPosition,
                             "from " + from + ", tile " + i);
                        tiles[i].transform.localPosition = before[i];
                    }
                }
                kit.editor.ShiftPiecesAfter(null, 0, 1, 1);
            }
        }
    }

    // Moving, turning and stretching the selection.
    [TestFixture]
    public class LevelEditorTransformTests
    {
        static void Near(Vector3 expected, Vector3 actual, float tolerance, string what)
        {
            Assert.Less((expected - actual).magnitude, tolerance, what + ": expected " + EditKit.Text(expected) + ", was " + EditKit.Text(actual));
        }

        static Vector3 ScreenOfGui(Vector2 g) { return new Vector3(g.x, Screen.height - g.y, 0); }

        static Vector2 Centre(Rect r) { return new Vector2(r.x + r.width / 2, r.y + r.height / 2); }

        static GameObject Decoration(EditKit kit, float depth, float y, float z)
        {
            GameObject piece = kit.scene.Piece(GameNames.Tags.Decoration, y, z, new Vector3(0.6f, 0.6f, 0.6f));
            piece.transform.position = new Vector3(depth, y, z);
            piece.AddComponent(typeof(BoxCollider));
            return piece;
        }

        [Test]
        public void ADragKeepsTheDepthAndTheGrabbedPointUnderThePointerAndTheMoveIsCaptured()
        {
            using (var kit = new EditKit())
            {
                GameObject piece = Decoration(kit, -0.5f, 0, 0);
                kit.editor.Select(piece.transform);
                Vector3 press = kit.scene.main.WorldToScreenPoint(piece.transform.position) + new Vector3(4, -3, 0);
                Vector3 grabbed = kit.editor.ScreenToWorldAtDepth(-0.5f, press) - piece.transform.position;
                Frames.SetPointer(true, press.x, press.y);
                Frames.Run(1, 0.02);
                Assert.AreEqual(LevelEditor.DragMode.Move, kit.editor.dragMode);
                Vector3[] path = { press + new Vector3(10, 0, 0), press + new Vector3(25, 14, 0), press + new Vector3(-30, -20, 0) };
                foreach (Vector3 at in path)
                {
                    Frames.SetPointer(true, at.x, at.y);
                    Frames.Run(1, 0.02);
                    Assert.AreEqual(-0.5f, piece.transform.position.x, 1e-4f, "the depth plane stays");
                    Vector3 under = kit.editor.ScreenToWorldAtDepth(-0.5f, at);
                    Near(grabbed, under - piece.transform.position, 1e-3f, "the grabbed point stays under the pointer");
                    Assert.AreEqual(piece.transform.position.z, kit.editor.selectionBounds.center.z, 1e-3f, "the bounds follow");
                }
                Frames.SetPointer(false, path[2].x, path[2].y);
                Frames.Run(1, 0.02);
                Assert.AreEqual(LevelEditor.DragMode.None, kit.editor.dragMode);
                Assert.AreEqual(1, kit.editor.level.decorations.Count);
                Near(piece.transform.position, kit.editor.level.decorations[0].position, 1e-4f, "captured at the end");
            }
        }

        [Test]
        public void TheRotateHandleTurnsAboutLocalXByTheHorizontalTravelInDegreesPerPixel()
        {
            using (var kit = new EditKit())
            {
                GameObject piece = Decoration(kit, -0.5f, 0, 0);
                piece.transform.localRotation = Quaternion.Euler(0, 30, 0);
                Quaternion start = piece.transform.localRotation;
                kit.editor.Select(piece.transform);
                // (travel in pixels, factor, expected turn)
                float[][] cases = { new[] { 90f, 1f, 90f }, new[] { -45f, 1f, -45f }, new[] { 0f, 1f, 0f }, new[] { 30f, 2f, 60f } };
                foreach (float[] c in cases)
                {
                    kit.editor.rotateFactor = c[1];
                    kit.editor.pressPosition = new Vector3(40, 50, 0);
                    kit.editor.BeginRotate();
                    kit.editor.pointer = new Vector3(40 + c[0], 70, 0);
                    kit.editor.DragRotate();
                    Quaternion expected = start * Quaternion.AngleAxis(c[2], Vector3.right);
                    Assert.Less(Quaternion.Angle(expected, piece.transform.localRotation), 0.1f, "travel " + c[0] + " factor " + c[1]);
                    Vector3 axis = piece.transform.localRotation * Vector3.right;
                    Near(start * Vector3.right, axis, 1e-3f, "the local X axis stays put");
                    piece.transform.localRotation = start;
                }
            }
        }

        // A ground tile of length 3 with two tiles after it and a ceiling tile; the horizontal
        // handle pressed at the tile's far end, at the height of its centre.
        [Test]
        public void AStretchedTileGoesHalfWayToThePointerNeverBelowTwoAndItsChainFollows()
        {
            using (var kit = new EditKit())
            {
                GameObject tile = kit.Tile("T0_Flat", false, -1.5f, 0.5f, 3, 0, 0);
                GameObject next = kit.Tile("T0_Flat", false, 1.49f, 0.5f, 1, 0, 0);
                GameObject last = kit.Tile("T0_Flat", false, 2.48f, 0.5f, 1, 0, 0);
                GameObject ceiling = kit.Tile("T1_Ceiling", true, 1.6f, 1, 1, 0, 0);
                Vector3 nextAt = next.transform.localPosition, lastAt = last.transform.localPosition;
                Vector3 ceilingAt = ceiling.transform.localPosition;
                kit.editor.Select(tile.transform);
                Vector3 centre = kit.editor.selectionBounds.center;
                kit.editor.scaleHandle = LevelEditor.ScaleHandle.Horizontal;
                kit.editor.scaleSigns = new Vector2(1, 1);
                Vector3 press = kit.scene.main.WorldToScreenPoint(new Vector3(centre.x, centre.y, 1.5f));
                kit.editor.pressPosition = press;
                kit.editor.BeginScale();
                float pressZ = kit.editor.ScreenToWorldAtDepth(centre.x, press).z;

                float length = 3;
                foreach (float dx in new[] { 0f, 20f, -6f, -60f })
                {
                    Vector3 at = press + new Vector3(dx, 0, 0);
                    kit.editor.pointer = at;
                    kit.editor.DragScale();
                    float pointerZ = kit.editor.ScreenToWorldAtDepth(centre.x, at).z;
                    float pointerScale = (pointerZ - centre.z) * 3 / (pressZ - centre.z);
                    float expected = Mathf.Max(2.0f, (pointerScale + 3) / 2);
                    string what = "pointer moved by " + dx;
                    Assert.AreEqual(expected, tile.transform.localScale.z, 1e-3f, what + ": half way, not below 2");
                    float change = expected - 3;
                    Near(nextAt + new Vector3(0, 0, change), next.transform.localPosition, 1e-3f, what + ": the next tile");
                    Near(lastAt + new Vector3(0, 0, change), last.transform.localPosition, 1e-3f, what + ": the last tile");
                    Near(ceilingAt, ceiling.transform.localPosition, 1e-6f, what + ": the other chain");
                    length = expected;
                }
                Assert.AreEqual(2.0f, length, "the last step asked for less than 2");
                kit.editor.EndScale();
                Assert.AreEqual(2.0f, kit.editor.level.groundTiles[0].length, 1e-4f, "captured");
            }
        }

        [Test]
        public void PressingAndReleasingAHandleWithoutMovingChangesNothingAndTheVerticalHandleDraggedUpMakesItTaller()
        {
            using (var kit = new EditKit())
            {
                GameObject piece = kit.scene.Piece("ObstacleUniformScale", 0, 0, new Vector3(0.6f, 0.6f, 0.6f));
                GameObject plain = kit.scene.Piece(GameNames.Tags.Obstacle, 0, 0, new Vector3(0.6f, 0.6f, 0.6f));
                piece.transform.localScale = new Vector3(1.5f, 1.2f, 0.8f);
                plain.transform.localScale = new Vector3(1.5f, 1.2f, 0.8f);
                plain.SetActive(false);
                // (piece, handle: 0 horizontal, 1 vertical, -1 uniform)
                object[][] cases = { new object[] { plain, 0 }, new object[] { plain, 1 }, new object[] { piece, -1 } };
                foreach (object[] c in cases)
                {
                    GameObject target = (GameObject)c[0];
                    piece.SetActive(target == piece);
                    plain.SetActive(target == plain);
                    Vector3 scale = target.transform.localScale;
                    kit.editor.Select(target.transform);
                    Vector3 at = ScreenOfGui(Centre(kit.editor.GetScaleHandleRect((int)c[1])));
                    kit.scene.Tap(at, at, 0.1);
                    Near(scale, target.transform.localScale, 1e-4f, "handle " + c[1]);
                    Assert.AreEqual(LevelEditor.DragMode.None, kit.editor.dragMode);
                }

                plain.SetActive(true);
                piece.SetActive(false);
                kit.editor.Select(plain.transform);
                Vector3 from = ScreenOfGui(Centre(kit.editor.GetScaleHandleRect(1)));
                Frames.SetPointer(true, from.x, from.y);
                Frames.Run(1, 0.02);
                Assert.AreEqual(LevelEditor.DragMode.Scale, kit.editor.dragMode);
                Assert.AreEqual(LevelEditor.ScaleHandle.Vertical, kit.editor.scaleHandle);
                Frames.SetPointer(true, from.x, from.y + 12);
                Frames.Run(1, 0.02);
                Frames.SetPointer(false, from.x, from.y + 12);
                Frames.Run(1, 0.02);
                Assert.Greater(plain.transform.localScale.y, 1.2f + 0.1f, "taller");
                Assert.AreEqual(1.5f, plain.transform.localScale.x, 1e-5f);
                Assert.AreEqual(0.8f, plain.transform.localScale.z, 1e-5f);
                Assert.AreEqual(plain.transform.localScale.y, kit.editor.level.obstacles[1].scale.y, 1e-4f, "captured");
            }
        }

        [Test]
        public void UniformScalingKeepsTheStartProportionOfYToZAndNeverTouchesX()
        {
            using (var kit = new EditKit())
            {
                GameObject piece = kit.scene.Piece("ObstacleUniformScale", 0, 0, new Vector3(0.6f, 0.6f, 0.6f));
                piece.transform.localScale = new Vector3(1.7f, 1.0f, 2.0f);
                kit.editor.Select(piece.transform);
                Vector2 handle = Centre(kit.editor.GetScaleHandleRect(-1));
                Assert.IsTrue(kit.editor.HitScaleHandle(handle));
                Assert.AreEqual(LevelEditor.ScaleHandle.Uniform, kit.editor.scaleHandle);
                kit.editor.pressPosition = ScreenOfGui(handle);
                kit.editor.BeginScale();
                Vector2[] moves = { new Vector2(-10, 0), new Vector2(0, 15), new Vector2(-8, 20), new Vector2(12, -6) };
                foreach (Vector2 m in moves)
                {
                    kit.editor.pointer = ScreenOfGui(handle) + new Vector3(m.x, m.y, 0);
                    kit.editor.DragScale();
                    Vector3 s = piece.transform.localScale;
                    string what = "moved by " + m;
                    Assert.AreEqual(1.7f, s.x, 0, what + ": X never changes");
                    Assert.AreEqual(0.5f, s.y / s.z, 1e-4f, what + ": Y to Z as at the start");
                }
                // The tag only contains the obstacle text; the edit still reaches the record.
                kit.editor.EndScale();
                Assert.AreEqual(1, kit.editor.level.obstacles.Count);
                Assert.AreEqual(piece.transform.localScale.z, kit.editor.level.obstacles[0].scale.z, 1e-5f, "captured");
            }
        }

        [Test]
        public void APressOnTheCentresLineLeavesThatAxisUnscaledAndNothingNonFiniteIsCaptured()
        {
            using (var kit = new EditKit())
            {
                GameObject piece = kit.scene.Piece(GameNames.Tags.Obstacle, 0, 0, new Vector3(0.6f, 0.6f, 0.6f));
                piece.transform.localScale = new Vector3(1, 1.25f, 0.75f);
                kit.editor.Select(piece.transform);
                Vector3 press = new Vector3(70, 50, 0);
                Vector3 onPlane = kit.editor.ScreenToWorldAtDepth(kit.editor.selectionBounds.center.x, press);
                // (handle, centre on the press's Z line, centre on its Y line)
                object[][] cases =
                {
                    new object[] { LevelEditor.ScaleHandle.Horizontal, true, false },
                    new object[] { LevelEditor.ScaleHandle.Vertical, false, true },
                    new object[] { LevelEditor.ScaleHandle.Uniform, true, false },
                    new object[] { LevelEditor.ScaleHandle.Uniform, false, true },
                };
                foreach (object[] c in cases)
                {
                    bool onZ = (bool)c[1], onY = (bool)c[2];
                    Vector3 start = piece.transform.localScale;
                    Bounds b = kit.editor.selectionBounds;
                    b.center = new Vector3(b.center.x, onY ? onPlane.y : onPlane.y - 0.3f, onZ ? onPlane.z : onPlane.z - 0.3f);
                    kit.editor.selectionBounds = b;
                    kit.editor.scaleHandle = (LevelEditor.ScaleHandle)c[0];
                    kit.editor.scaleSigns = new Vector2(1, -1);
                    kit.editor.pressPosition = press;
                    kit.editor.BeginScale();
                    string what = c[0] + (onZ ? " on the Z line" : " on the Y line");
                    kit.editor.pointer = press + new Vector3(9, 7, 0);
                    kit.editor.DragScale();
                    Vector3 s = piece.transform.localScale;
                    Assert.IsFalse(float.IsNaN(s.x + s.y + s.z) || float.IsInfinity(s.x + s.y + s.z), what + ": " + s);
                    if ((LevelEditor.ScaleHandle)c[0] == LevelEditor.ScaleHandle.Horizontal)
                        Assert.AreEqual(start.z, s.z, 1e-5f, what);
                    if ((LevelEditor.ScaleHandle)c[0] == LevelEditor.ScaleHandle.Vertical)
                        Assert.AreEqual(start.y, s.y, 1e-5f, what);
                    kit.editor.EndScale();
                    Vector3 captured = kit.editor.level.obstacles[0].scale;
                    Assert.IsFalse(float.IsNaN(captured.x + captured.y + captured.z) || float.IsInfinity(captured.x + captured.y + captured.z),
                                   what + ": captured " + captured);
                    StringAssert.DoesNotContain("Infinity", LevelXml.BuildXml(kit.editor.level));
                    StringAssert.DoesNotContain("NaN", LevelXml.BuildXml(kit.editor.level));
                    piece.transform.localScale = new Vector3(1, 1.25f, 0.75f);
                    kit.editor.Select(piece.transform);
                }
            }
        }

        [Test]
        public void SubPartsKeepTheirLocalTransformsThroughAnEditButTheRootMoves()
        {
            using (var kit = new EditKit())
            {
                GameObject piece = Decoration(kit, -0.5f, 0, 0);
                ((Rigidbody)piece.AddComponent(typeof(Rigidbody))).isKinematic = true;
                GameObject part = new GameObject("Swinging part", typeof(Rigidbody));
                ((Rigidbody)part.GetComponent(typeof(Rigidbody))).isKinematic = true;
                part.transform.parent = piece.transform;
                part.transform.localPosition = new Vector3(0, 0.2f, 0.1f);
                part.transform.localRotation = Quaternion.Euler(0, 0, 15);
                part.transform.localScale = new Vector3(0.5f, 0.5f, 0.5f);
                GameObject hidden = new GameObject("Hidden part", typeof(Rigidbody));
                hidden.transform.parent = piece.transform;
                hidden.transform.localPosition = new Vector3(0, -0.2f, 0);
                hidden.SetActive(false);
                kit.editor.Select(piece.transform);

                kit.editor.pressPosition = kit.scene.main.WorldToScreenPoint(piece.transform.position);
                Frames.SetPointer(false, kit.editor.pressPosition.x, kit.editor.pressPosition.y);
                Frames.Run(1, 0.02);
                kit.editor.BeginMove();
                Assert.AreEqual(2, kit.editor.subPartSnapshot.Count, "the two bodies below the root, the hidden one too");
                // Something (a joint, a script) pushes the parts about between steps.
                part.transform.localPosition = new Vector3(1, 1, 1);
                part.transform.localRotation = Quaternion.identity;
                part.transform.localScale = Vector3.one;
                hidden.transform.localPosition = Vector3.zero;
                Frames.SetPointer(false, kit.editor.pressPosition.x + 20, kit.editor.pressPosition.y);
                Frames.Run(1, 0.02);
                Vector3 before = piece.transform.position;
                kit.editor.DragMove();
                Assert.Greater(piece.transform.position.z - before.z, 0.3f, "the root itself moved");
                Near(new Vector3(0, 0.2f, 0.1f), part.transform.localPosition, 1e-5f, "position");
                Assert.Less(Quaternion.Angle(Quaternion.Euler(0, 0, 15), part.transform.localRotation), 0.01f, "rotation");
                Near(new Vector3(0.5f, 0.5f, 0.5f), part.transform.localScale, 1e-5f, "scale");
                Near(new Vector3(0, -0.2f, 0), hidden.transform.localPosition, 1e-5f, "the hidden part");

                kit.editor.TakeSubPartSnapshot(piece.transform);
                Assert.AreEqual(2, kit.editor.subPartSnapshot.Count, "cleared, not added to");
            }
        }
    }

    // A built level made editable, the reset to the theme's template, and saving.
    [TestFixture]
    public class LevelEditorLevelTests
    {
        static Mesh MeshOf(GameObject tile) { return tile.transform.GetChild(0).GetComponent<MeshFilter>().mesh; }

        [Test]
        public void PreparationExtendsEveryFaceAwayFromTheTrackAndMapsOnlyFacesOfTilesWithoutAnExcludedName()
        {
            using (var kit = new EditKit(false))
            {
                // (name, ceiling, gets the face component, y scale of the tile)
                object[][] cases =
                {
                    new object[] { "T0_Flat", false, true, 1f },
                    new object[] { GameNames.Editor.TileNamePrefixA + "Start", false, false, 1f },
                    new object[] { GameNames.Editor.TileNamePrefixB + "Rock", false, false, 1f },
                    new object[] { GameNames.Editor.TileNamePrefixC + "Rock", false, false, 1f },
                    new object[] { "T1_Ceiling", true, true, 1f },
                    new object[] { GameNames.Editor.TileNamePrefixC + "Rock", true, false, 1f },
                    new object[] { GameNames.Editor.TileNamePrefixB + "Rock", true, true, 1f },
                    new object[] { "T1_Ceiling", true, true, -1f },
                };
                List<GameObject> tiles = new List<GameObject>();
                foreach (object[] c in cases)
                {
                    GameObject tile = kit.Tile((string)c[0], (bool)c[1], tiles.Count * 2, 0, 1, 0, 0);
                    tile.transform.localScale = new Vector3(1, (float)c[3], 1);
                    Mesh mesh = MeshOf(tile);
                    // Two bottom corners, one a hair above the other, and two top corners the same way.
                    mesh.vertices = new[] { new Vector3(0, -1, 0), new Vector3(0, 0.5f, 0), new Vector3(0, 0.4999999f, 1), new Vector3(0, -0.9999999f, 1) };
                    tiles.Add(tile);
                }
                // A face the catalogue mapped already keeps its one mapper.
                GameObject mapped = kit.Tile("T0_Flat", false, 20, 0, 1, 0, 0);
                PlanarUVMapper own = (PlanarUVMapper)mapped.transform.GetChild(0).gameObject.AddComponent(typeof(PlanarUVMapper));
                own.flipU = false;

                GameObject decoration = kit.scene.Piece(GameNames.Tags.Decoration, 0, 30, new Vector3(1, 1, 1));
                GameObject marker = kit.scene.Piece(GameNames.Tags.PointMarkerPiece, 0, 32, new Vector3(1, 1, 1));

                kit.editor.Init();
                Assert.AreEqual(1, decoration.GetComponents(typeof(BoxCollider)).Length, "a decoration's pick collider");
                Assert.AreEqual(1, marker.GetComponents(typeof(BoxCollider)).Length, "a point marker's pick collider");
                kit.editor.SetPlayMode(true);
                Assert.AreEqual(1, decoration.GetComponents(typeof(BoxCollider)).Length, "none added by the switch to editing");
                Assert.AreEqual(1, marker.GetComponents(typeof(BoxCollider)).Length, "none added by the switch to editing");
                for (int i = 0; i < cases.Length; ++i)
                {
                    bool up = (bool)cases[i][1] && (float)cases[i][3] > 0;
                    string what = (string)cases[i][0] + ((bool)cases[i][1] ? " (ceiling, y scale " + cases[i][3] + ")" : "");
                    Vector3[] v = MeshOf(tiles[i]).vertices;
                    // A ground face, and a ceiling turned over, reach down in local terms; an
                    // upright ceiling reaches up.
                    float[] expected = up ? new[] { -1f, 400f, 400f, -0.9999999f } : new[] { -400f, 0.5f, 0.4999999f, -400f };
                    for (int k = 0; k < 4; ++k)
                        Assert.AreEqual(expected[k], v[k].y, 1e-3f, what + ": vertex " + k);
                    Bounds b = MeshOf(tiles[i]).bounds;
                    Assert.AreEqual(up ? 400 : -400, up ? b.max.y : b.min.y, 1e-3f, what + ": bounds recalculated");
                    Assert.AreEqual((bool)cases[i][2] ? 1 : 0, tiles[i].transform.GetChild(0).GetComponents(typeof(PlanarUVMapper)).Length, what);
                }
                // Seen in the world, every ceiling reaches up and every ground face down.
                for (int i = 0; i < cases.Length; ++i)
                {
                    Renderer r = tiles[i].transform.GetChild(0).renderer;
                    bool ceiling = (bool)cases[i][1];
                    Assert.AreEqual(ceiling ? 400 : -400, ceiling ? r.bounds.max.y : r.bounds.min.y, 1e-2f, (string)cases[i][0] + " in the world");
                }
                Assert.AreEqual(1, mapped.transform.GetChild(0).GetComponents(typeof(PlanarUVMapper)).Length);
            }
        }

        [Test]
        public void ExtendingAFaceWithoutAMeshOrVerticesChangesNothingAndDoesNotThrow()
        {
            using (var kit = new EditKit())
            {
                GameObject bare = kit.scene.Make(new GameObject("No filter"));
                GameObject empty = kit.scene.Make(new GameObject("Empty mesh"));
                empty.AddComponent<MeshFilter>().mesh = new Mesh();
                Frames.WatchLog();
                kit.editor.ExtendFaceBottom(null);
                kit.editor.ExtendFaceBottom(bare);
                kit.editor.ExtendFaceBottom(empty);
                Assert.AreEqual(0, Frames.WatchedErrors(), Frames.WatchedMessages());
                Assert.AreEqual(0, empty.GetComponent<MeshFilter>().mesh.vertices.Length);
            }
        }

        [Test]
        public void TheTemplateIsNamedAfterTheThemeInEveryCulture()
        {
            string[][] cases =
            {
                new[] { "Theme0", "Theme0" + GameNames.Levels.TemplateSuffix },
                new[] { "Theme1", "Theme1" + GameNames.Levels.TemplateSuffix },
                new[] { "Theme2", "Theme2" + GameNames.Levels.TemplateSuffix },
            };
            foreach (string[] c in cases)
                Assert.AreEqual(c[1], LevelEditor.TemplateNameFor((LevelTheme)System.Enum.Parse(typeof(LevelTheme), c[0])));
            Assert.AreEqual(GameNames.Resources.Theme1Template, GameNames.Resources.LevelFolder + LevelEditor.TemplateNameFor(LevelTheme.Theme1));
        }

        [Test]
        public void AResetKeepsTheLevelsNameAndGoalsAndChangesTheSceneryOnlyWithTheTheme()
        {
            using (var kit = new EditKit())
            {
                GameObject host = kit.scene.Make(new GameObject("Counting editor"));
                host.SetActive(false);
                SceneryCountingEditor editor = (SceneryCountingEditor)host.AddComponent(typeof(SceneryCountingEditor));
                editor.enabled = false;
                host.SetActive(true);
                LevelEditor.Instance = kit.editor;
                // (theme before, the template's theme: none among the test's resources, so the default)
                foreach (LevelTheme theme in new[] { LevelTheme.Theme0, LevelTheme.Theme1 })
                {
                    LevelInfo level = new LevelInfo();
                    level.name = "My level";
                    level.theme = theme;
                    level.goals = new List<LevelSubRecord> { new LevelSubRecord(0, 4, 120), new LevelSubRecord(1, 8, 90) };
                    level.decorations = new List<ObstacleDecoInfo> { new ObstacleDecoInfo("DecoTree", Vector3.zero, Vector3.zero, Vector3.one) };
                    LevelController.CurrentLevel = level;
                    editor.level = level;
                    editor.levelBuilder = kit.builder;
                    editor.sceneryRebuilds = 0;
                    Rigidbody loose = (Rigidbody)kit.scene.Make(new GameObject("Loose body", typeof(Rigidbody))).GetComponent(typeof(Rigidbody));
                    loose.transform.position = new Vector3(0, 300, 0);
                    Frames.WatchLog();
                    editor.ResetToThemeTemplate();
                    string log = Frames.WatchedMessages();
                    Frames.UnwatchLog();
                    string what = "from " + theme;
                    StringAssert.Contains("'" + LevelEditor.TemplateNameFor(theme) + "'", log, what + ": the theme's template asked for");
                    Assert.AreEqual("My level", level.name, what);
                    Assert.AreEqual(2, level.goals.Count, what);
                    Assert.AreEqual(120, level.goals[0].second, what);
                    Assert.AreEqual(LevelTheme.Theme0, level.theme, what);
                    Assert.IsNull(level.decorations, what + ": the missing template empties the level");
                    Assert.AreEqual(LevelXml.BuildXml(level), level.levelText, what + ": the text follows");
                    Assert.AreEqual(theme != LevelTheme.Theme0 ? 1 : 0, editor.sceneryRebuilds, what);
                    Assert.IsTrue(loose.isKinematic, what + ": every body is held still after a template load");
                    Assert.AreSame(LevelController.Builder, editor.levelBuilder, what + ": the new builder");
                    Assert.AreSame(editor.levelBuilder.levelRootTransform, editor.levelRoot, what);
                    kit.scene.Make(editor.levelBuilder.levelRoot);
                }
            }
        }

        [Test]
        public void AResetOfTheOnlineServicesCurrentLevelReachesTheStore()
        {
            using (var store = new StoreScene())
            using (var kit = new EditKit())
            {
                GameObject holder = kit.scene.Make(new GameObject("Online manager"));
                OnlineManager online = (OnlineManager)holder.AddComponent(typeof(OnlineManager));
                try
                {
                    online.AddNewLevel("NoSuchTemplate");
                    LevelInfo level = online.currentLevel;
                    level.decorations = new List<ObstacleDecoInfo> { new ObstacleDecoInfo("DecoTree", Vector3.zero, Vector3.zero, Vector3.one) };
                    kit.editor.level = level;
                    LevelController.CurrentLevel = level;
                    kit.editor.SaveLevelText();
                    StringAssert.Contains("DecoTree", store.store.LoadLevel(level.id).levelText);

                    kit.editor.LoadTemplate("NoSuchTemplate");
                    kit.scene.Make(kit.editor.levelBuilder.levelRoot);
                    string stored = store.store.LoadLevel(level.id).levelText;
                    StringAssert.DoesNotContain("DecoTree", stored, "the reset is stored");
                    Assert.AreEqual(LevelXml.BuildXml(level), stored);
                    Assert.AreEqual(stored, level.levelText);
                }
                finally
                {
                    OnlineManager.instance = null;
                }
            }
        }

        [Test]
        public void TheTextIsStoredThroughTheCurrentOnlineLevelAndWithoutOneNowhere()
        {
            using (var store = new StoreScene())
            using (var kit = new EditKit())
            {
                GameObject decoration = kit.scene.Piece(GameNames.Tags.Decoration, 0, 0, new Vector3(0.5f, 0.5f, 0.5f));
                decoration.name = "DecoRock";
                LevelInfo level = kit.editor.level;
                level.name = "Unlisted";
                OnlineManager.instance = null;
                kit.editor.Select(decoration.transform);
                kit.editor.DuplicateSelected();
                kit.scene.Make(kit.builder.decorations[1]);
                Assert.AreEqual(2, level.decorations.Count, "the record changes");
                Assert.IsNull(OnlineManager.instance, "saving made no online manager");
                Assert.AreEqual("", PlayerPrefs.GetString(GameNames.Preferences.LevelIds, ""), "nothing stored");

                GameObject holder = kit.scene.Make(new GameObject("Online manager"));
                OnlineManager online = (OnlineManager)holder.AddComponent(typeof(OnlineManager));
                try
                {
                    kit.editor.SaveLevelText();
                    Assert.AreEqual("", PlayerPrefs.GetString(GameNames.Preferences.LevelIds, ""), "no current level: nothing stored");
                    online.AddNewLevel("NoSuchTemplate");
                    LevelInfo current = online.currentLevel;
                    kit.editor.SaveLevelText();
                    Assert.AreEqual(LevelXml.BuildXml(level), store.store.LoadLevel(current.id).levelText);
                }
                finally
                {
                    OnlineManager.instance = null;
                }
            }
        }

        [Test]
        public void ALevelFileStaysInsideItsFolderWhateverTheLevelsName()
        {
            using (var kit = new EditKit())
            {
                string folder = Application.dataPath + GameNames.Editor.LevelFileFolder;
                string outside = Path.GetFullPath(Path.Combine(Application.dataPath, ".."));
                // (name, id, file name without the extension)
                string[][] cases =
                {
                    new[] { "Hill climb", "7", "Hill climb" },
                    new[] { "../x", "7", "x" },
                    new[] { "a/b", "7", "ab" },
                    new[] { "..", "local-9", "local-9" },
                    new[] { "/etc/passwd", "7", "etcpasswd" },
                    new[] { "C:\\Windows\\x.y", "7", "CWindowsxy" },
                    new[] { "  ../ . /  ", "../8", "8" },
                    new[] { "", "", GameNames.Objects.LevelRoot },
                    new[] { "Caf\u00e9 \u00fcber_1-2", "7", "Caf\u00e9 \u00fcber_1-2" },
                    new[] { new string('n', 100), "7", new string('n', 64) },
                };
                Frames.WatchLog();
                foreach (string[] c in cases)
                {
                    LevelInfo level = new LevelInfo();
                    level.name = c[0];
                    level.id = c[1];
                    kit.editor.level = level;
                    Assert.AreEqual(c[2], LevelEditor.LevelFileName(level), "'" + c[0] + "'");
                    kit.editor.SaveLevelFile();
                    string path = Path.Combine(folder, c[2] + GameNames.Editor.LevelFileExtension);
                    Assert.IsTrue(File.Exists(path), path);
                    Assert.AreEqual(Path.GetFullPath(folder), Path.GetFullPath(Path.GetDirectoryName(path) + "/"), "in the folder");
                    string expected = LevelXml.BuildXml(level).Replace("\r", "") + "\n";
                    Assert.AreEqual(expected, File.ReadAllText(path), "'" + c[0] + "'");
                    File.Delete(path);
                }
                Assert.IsFalse(File.Exists(Path.Combine(outside, "x" + GameNames.Editor.LevelFileExtension)));
                Assert.IsFalse(File.Exists(Path.Combine(Application.dataPath, "x" + GameNames.Editor.LevelFileExtension)));
                Assert.AreEqual(0, Frames.WatchedErrors(), Frames.WatchedMessages());
                StringAssert.Contains(GameNames.Editor.SavedFileMessage + Path.Combine(Path.GetFullPath(folder), "x.xml"), Frames.WatchedMessages());
            }
        }
    }
}
