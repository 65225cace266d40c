using System;
using System.Collections.Generic;
using System.Globalization;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // A piece catalogue made in the scene: tiles whose face spans z 0 to 1 (so a tile's z extent
    // is its length), and empty decorations, obstacles, specials and the point marker. The
    // prefabs sit far off the track; every object made goes at the end.
    internal sealed class PieceKit : IDisposable
    {
        readonly List<GameObject> m_Made = new List<GameObject>();
        public readonly Dictionary<string, GameObject> table = new Dictionary<string, GameObject>();

        public PieceKit()
        {
            Frames.Run(1, 0.1);
            Tile("T0_Flat", new Vector3(2, 3, 1));
            Tile("T1_Ceiling", new Vector3(2, 1, 1));
            foreach (string name in new[] { "DecoTree", "ObsCrate", "SpecialFinish", GameNames.Pieces.PointMarker })
                Piece(name);
            ThemeLoader.table = table;
        }

        public GameObject Make(string name)
        {
            GameObject made = new GameObject(name);
            m_Made.Add(made);
            return made;
        }

        public GameObject Adopt(GameObject made)
        {
            m_Made.Add(made);
            return made;
        }

        public static Mesh FaceMesh()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new[] { new Vector3(0, -1, 0), new Vector3(0, 0, 0), new Vector3(0, 0, 1), new Vector3(0, -1, 1) };
            mesh.triangles = new[] { 0, 1, 2, 0, 2, 3 };
            mesh.RecalculateBounds();
            return mesh;
        }

        void Tile(string name, Vector3 scale)
        {
            GameObject tile = Make(name);
            tile.transform.position = new Vector3(5000, 0, 0);
            tile.transform.localScale = scale;
            GameObject face = new GameObject("Face");
            face.transform.parent = tile.transform;
            face.transform.localPosition = Vector3.zero;
            face.AddComponent<MeshFilter>().mesh = FaceMesh();
            face.AddComponent("MeshRenderer");
            table[name] = tile;
        }

        void Piece(string name)
        {
            GameObject piece = Make(name);
            piece.transform.position = new Vector3(5000, 0, 0);
            table[name] = piece;
        }

        public void Dispose()
        {
            Frames.UnwatchLog();
            ThemeLoader.table = null;
            if (LevelController.Builder != null && LevelController.Builder.levelRoot)
                Object.DestroyImmediate(LevelController.Builder.levelRoot);
            LevelController.Builder = null;
            LevelController.Instance = null;
            LevelController.CurrentLevel = null;
            foreach (GameObject made in m_Made)
                if (made)
                    Object.DestroyImmediate(made);
            m_Made.Clear();
            Frames.Run(1, 0.1);
        }

        // Builds the record with a new builder, which is destroyed with the kit.
        public LevelBuilder Build(LevelInfo level)
        {
            LevelBuilder builder = new LevelBuilder();
            builder.Build(level);
            m_Made.Add(builder.levelRoot);
            return builder;
        }
    }

    [TestFixture]
    public class LevelBuilderTests
    {
        static LevelInfo Record()
        {
            LevelInfo level = new LevelInfo();
            level.name = "Built";
            return level;
        }

        static void AssertNear(Vector3 expected, Vector3 actual, string what)
        {
            Assert.Less((expected - actual).magnitude, 1e-4f, what + ": expected " + expected + " got " + actual);
        }

        [Test]
        public void ARecordWithoutListsBuildsTheLevelRootOnly()
        {
            using (PieceKit kit = new PieceKit())
            {
                LevelBuilder builder = kit.Build(Record());
                Assert.IsTrue(builder.levelRoot);
                Assert.AreEqual(GameNames.Objects.LevelRoot, builder.levelRoot.name);
                Assert.AreSame(builder.levelRoot.transform, builder.levelRootTransform);
                Assert.AreEqual(0, builder.levelRootTransform.childCount);
                AssertNear(Vector3.zero, builder.levelRootTransform.position, "root position");
                AssertNear(Vector3.one, builder.levelRootTransform.localScale, "root scale");
                foreach (int count in new[] { builder.groundTiles.Count, builder.ceilingTiles.Count, builder.decorations.Count,
                                              builder.obstacles.Count, builder.specials.Count, builder.pointMarkers.Count })
                    Assert.AreEqual(0, count);
                Assert.AreEqual(0.0f, builder.GetRendererBounds());
            }
        }

        [Test]
        public void TilesAreScaledToTheirLengthAndCeilingTilesAreBuiltWhateverTheTheme()
        {
            foreach (LevelTheme theme in new[] { LevelTheme.Theme0, LevelTheme.Theme1, LevelTheme.Theme2 })
                using (PieceKit kit = new PieceKit())
                {
                    LevelInfo level = Record();
                    level.theme = theme;
                    level.groundTiles = new List<TileInfo> { new TileInfo("T0_Flat", new Vector3(0, 1, 0), 10),
                                                             new TileInfo("T0_Flat", new Vector3(0, 2, 10), 25) };
                    level.ceilingTiles = new List<TileInfo> { new TileInfo("T1_Ceiling", new Vector3(0, 20, 5), 7) };
                    LevelBuilder builder = kit.Build(level);
                    Assert.AreEqual(2, builder.groundTiles.Count, theme.ToString());
                    Assert.AreNotSame(builder.groundTiles[0], builder.groundTiles[1]);
                    Assert.AreEqual(1, builder.ceilingTiles.Count, theme.ToString());
                    Transform second = builder.groundTiles[1].transform;
                    AssertNear(new Vector3(2, 3, 25), second.localScale, "tile scale");
                    AssertNear(new Vector3(0, 2, 10), second.position, "tile position");
                    Assert.AreSame(builder.levelRootTransform, second.parent);
                    AssertNear(new Vector3(2, 1, 7), builder.ceilingTiles[0].transform.localScale, "ceiling scale");
                    // The faces span z 0 to 1 of each tile: 10 + 25 along the level.
                    Assert.AreEqual(35.0f, builder.GetRendererBounds(), 1e-3f);
                    // Child order under the root follows the lists: ground, ceiling.
                    Assert.AreSame(builder.groundTiles[0].transform, builder.levelRootTransform.GetChild(0));
                    Assert.AreSame(builder.ceilingTiles[0].transform, builder.levelRootTransform.GetChild(2));
                }
        }

        [Test]
        public void AnObjectIsListedOnceAndAddingWithARecordCapturesThatKind()
        {
            using (PieceKit kit = new PieceKit())
            {
                LevelBuilder builder = kit.Build(Record());
                GameObject crate = kit.Make("ObsCrate(Clone)");
                LevelInfo level = Record();
                builder.AddObstacle(crate, null);
                builder.AddObstacle(crate, level);
                Assert.AreEqual(1, builder.obstacles.Count);
                Assert.AreEqual(1, level.obstacles.Count);
                Assert.AreEqual("ObsCrate", level.obstacles[0].name);
                Assert.IsNull(level.decorations, "only the obstacles are captured");

                // A builder that never built makes its lists as objects arrive.
                LevelBuilder fresh = new LevelBuilder();
                fresh.AddDecoration(crate, null);
                Assert.AreEqual(1, fresh.decorations.Count);
                fresh.RemoveGroundTile(crate, level);   // no list yet: nothing happens
                Assert.IsNull(fresh.groundTiles);
                Assert.IsNull(level.groundTiles);

                builder.RemoveObstacle(crate, level);
                Assert.AreEqual(0, builder.obstacles.Count);
                Assert.AreEqual(0, level.obstacles.Count);
            }
        }

        [Test]
        public void DecorationsTakeTheRecordsScaleAndRotationAndAZeroScaleStaysZero()
        {
            using (PieceKit kit = new PieceKit())
            {
                LevelInfo level = Record();
                level.decorations = new List<ObstacleDecoInfo> {
                    new ObstacleDecoInfo("DecoTree", new Vector3(0.2f, 4, 30), new Vector3(0, 90, 0), Vector3.zero),
                    new ObstacleDecoInfo("DecoTree", new Vector3(0.2f, 4, 40), new Vector3(10, 20, 30), new Vector3(1, 2, 3)) };
                LevelBuilder builder = kit.Build(level);
                Assert.AreEqual(2, builder.decorations.Count);
                AssertNear(Vector3.zero, builder.decorations[0].transform.localScale, "zero scale");
                AssertNear(new Vector3(1, 2, 3), builder.decorations[1].transform.localScale, "scale");
                AssertNear(new Vector3(0.2f, 4, 40), builder.decorations[1].transform.position, "position");
                Assert.Less(Quaternion.Angle(Quaternion.Euler(10, 20, 30), builder.decorations[1].transform.rotation), 0.1f);
            }
        }

        [Test]
        public void CaptureWritesCatalogueNamesWorldPositionsAndAnglesFromZeroTo360()
        {
            using (PieceKit kit = new PieceKit())
            {
                LevelInfo level = Record();
                level.groundTiles = new List<TileInfo> { new TileInfo("T0_Flat", new Vector3(0, -1.5f, 12), 8.5f) };
                level.obstacles = new List<ObstacleDecoInfo> {
                    new ObstacleDecoInfo("ObsCrate", new Vector3(0.2f, 3, 20), new Vector3(-90, 370, -45), new Vector3(1, 1, 1)),
                    new ObstacleDecoInfo("ObsCrate", new Vector3(0.2f, 3, 25), new Vector3(0, -0.0001f, 0), new Vector3(2, 2, 2)) };
                level.specials = new List<SpecialInfo> { new SpecialInfo("SpecialFinish", new Vector3(0, 5, 90)) };
                LevelBuilder builder = kit.Build(level);
                Assert.IsTrue(builder.obstacles[0].name.Contains(LevelXml.CopySuffix), "the engine names copies");

                LevelInfo captured = Record();
                builder.CaptureGroundTiles(captured);
                builder.CaptureObstacles(captured);
                builder.CaptureSpecials(captured);
                Assert.AreEqual("T0_Flat", captured.groundTiles[0].name);
                AssertNear(new Vector3(0, -1.5f, 12), captured.groundTiles[0].position, "tile");
                Assert.AreEqual(8.5f, captured.groundTiles[0].length, 1e-5f);
                Assert.AreEqual("SpecialFinish", captured.specials[0].name);
                AssertNear(new Vector3(0, 5, 90), captured.specials[0].position, "special");
                for (int i = 0; i < 2; ++i)
                {
                    ObstacleDecoInfo obstacle = captured.obstacles[i];
                    Assert.AreEqual("ObsCrate", obstacle.name);
                    AssertNear(level.obstacles[i].position, obstacle.position, "obstacle " + i);
                    AssertNear(level.obstacles[i].scale, obstacle.scale, "obstacle scale " + i);
                    foreach (float angle in new[] { obstacle.rotation.x, obstacle.rotation.y, obstacle.rotation.z })
                        Assert.IsTrue(angle >= 0.0f && angle < 360.0f, "angle " + angle.ToString("R", CultureInfo.InvariantCulture));
                    Assert.Less(Quaternion.Angle(Quaternion.Euler(level.obstacles[i].rotation), Quaternion.Euler(obstacle.rotation)), 0.1f);
                }
            }
        }

        [Test]
        public void PointMarkersSortByDepthAndKeepTheirOrderOnTies()
        {
            using (PieceKit kit = new PieceKit())
            {
                // Forty markers on eight depths, all at x 0.2: their heights tell the list order.
                LevelInfo level = Record();
                level.groundPoints = new List<Vector3>();
                for (int i = 0; i < 40; ++i)
                    level.groundPoints.Add(new Vector3(0.2f, i, (i * 3) % 8 * 10));
                LevelBuilder builder = kit.Build(level);
                LevelInfo first = Record();
                LevelInfo second = Record();
                builder.CapturePointMarkers(first);
                builder.SortPointMarkers();
                builder.CapturePointMarkers(second);
                Assert.AreEqual(40, first.groundPoints.Count);
                for (int i = 0; i < 40; ++i)
                    AssertNear(first.groundPoints[i], second.groundPoints[i], "point " + i);
                for (int i = 1; i < 40; ++i)
                {
                    Vector3 a = first.groundPoints[i - 1], b = first.groundPoints[i];
                    Assert.IsTrue(a.z < b.z || (a.z == b.z && a.y < b.y), "points " + (i - 1) + " and " + i + ": " + a + " " + b);
                }

                // A marker taken later goes to its depth; removing one keeps the rest in order.
                GameObject late = kit.Make("late");
                late.transform.position = new Vector3(0.2f, 100, 35);
                builder.AddPointMarker(late.transform, first);
                Assert.AreEqual(41, first.groundPoints.Count);
                int at = first.groundPoints.FindIndex(p => p.y == 100);
                Assert.Less(first.groundPoints[at - 1].z, 35.0f);
                Assert.Greater(first.groundPoints[at + 1].z, 35.0f);
                builder.RemovePointMarker(late.transform, first);
                Assert.AreEqual(40, first.groundPoints.Count);
            }
        }

        [Test]
        public void MarkersCompareByWorldDepth()
        {
            using (PieceKit kit = new PieceKit())
            {
                Transform a = kit.Make("a").transform, b = kit.Make("b").transform;
                object[][] cases = {
                    new object[] { new Vector3(0.2f, 0, 1), new Vector3(0.2f, 0, 2), -1 },
                    new object[] { new Vector3(0.2f, 0, 2), new Vector3(0.2f, 0, 1), 1 },
                    new object[] { new Vector3(9, 0, 1), new Vector3(-9, 5, 1), 0 },
                    new object[] { new Vector3(-5, 0, 1), new Vector3(5, 0, 3), -1 },
                };
                foreach (object[] c in cases)
                {
                    a.position = (Vector3)c[0];
                    b.position = (Vector3)c[1];
                    Assert.AreEqual((int)c[2], LevelBuilder.ComparePointMarkers(a, b), c[0] + " vs " + c[1]);
                }
            }
        }

        [Test]
        public void RemovingASpecialThatIsNotListedCapturesNothing()
        {
            using (PieceKit kit = new PieceKit())
            {
                LevelInfo level = Record();
                level.specials = new List<SpecialInfo> { new SpecialInfo("SpecialFinish", new Vector3(0, 0, 50)) };
                LevelBuilder builder = kit.Build(level);
                LevelInfo edited = Record();
                List<SpecialInfo> kept = new List<SpecialInfo> { new SpecialInfo("kept", Vector3.zero) };
                edited.specials = kept;
                builder.RemoveSpecial(kit.Make("stranger"), edited);
                builder.RemoveSpecial(null, edited);
                Assert.AreSame(kept, edited.specials);
                Assert.AreEqual(1, builder.specials.Count);
                builder.RemoveSpecial(builder.specials[0], edited);
                Assert.AreEqual(0, edited.specials.Count);
            }
        }

        [Test]
        public void AnUnknownPieceIsLoggedOncePerBuildAndSkipped()
        {
            using (PieceKit kit = new PieceKit())
            {
                LevelInfo level = Record();
                level.groundTiles = new List<TileInfo> { new TileInfo("NoSuchTile", Vector3.zero, 5),
                                                         new TileInfo("T0_Flat", Vector3.zero, 5),
                                                         new TileInfo("NoSuchTile", new Vector3(0, 0, 5), 5) };
                level.decorations = new List<ObstacleDecoInfo> { new ObstacleDecoInfo("NoSuchTile", Vector3.zero, Vector3.zero, Vector3.one) };
                level.specials = new List<SpecialInfo> { new SpecialInfo("", Vector3.zero) };
                Frames.WatchLog();
                LevelBuilder builder = kit.Build(level);
                Frames.UnwatchLog();
                Assert.AreEqual(1, builder.groundTiles.Count);
                Assert.AreEqual(0, builder.decorations.Count);
                Assert.AreEqual(0, builder.specials.Count);
                Assert.AreEqual(1, builder.levelRootTransform.childCount);
                string messages = Frames.WatchedMessages();
                Assert.AreEqual(2, Frames.WatchedWarnings(), messages);
                Assert.AreEqual(0, Frames.WatchedErrors(), messages);
                Assert.AreEqual(messages.IndexOf("'NoSuchTile'", StringComparison.Ordinal),
                                messages.LastIndexOf("'NoSuchTile'", StringComparison.Ordinal), messages);
                Assert.IsNull(builder.PlaceTile("NoSuchTile", Vector3.zero, 1, false));

                // The next build reports it again.
                Frames.WatchLog();
                kit.Build(level);
                Assert.AreEqual(2, Frames.WatchedWarnings(), Frames.WatchedMessages());
            }
        }

        [Test]
        public void WithoutTheCatalogueOneErrorIsLoggedAndTheLevelIsEmpty()
        {
            using (PieceKit kit = new PieceKit())
            {
                ThemeLoader.table = null;   // the test bed's resources hold no catalogue
                LevelInfo level = Record();
                level.groundTiles = new List<TileInfo> { new TileInfo("T0_Flat", Vector3.zero, 5), new TileInfo("T0_Flat", Vector3.zero, 6) };
                level.groundPoints = new List<Vector3> { Vector3.zero, Vector3.one };
                Frames.WatchLog();
                LevelBuilder builder = kit.Build(level);
                Frames.UnwatchLog();
                Assert.AreEqual(1, Frames.WatchedErrors(), Frames.WatchedMessages());
                StringAssert.Contains(GameNames.Resources.PieceCatalogue, Frames.WatchedMessages());
                Assert.AreEqual(0, builder.levelRootTransform.childCount);
                Assert.AreEqual(0, builder.groundTiles.Count);
                Assert.IsNull(ThemeLoader.table);
            }
        }

        [Test]
        public void TheTableTakesThePiecesByNameInArrayOrder()
        {
            using (PieceKit kit = new PieceKit())
            {
                GameObject first = kit.Make("Same"), second = kit.Make("Same"), other = kit.Make("Other");
                ThemeLoader loader = kit.Make("Catalogue").AddComponent<ThemeLoader>();
                loader.pieces = new[] { first, null, other, second };
                Frames.WatchLog();
                loader.BuildTable();
                Frames.UnwatchLog();
                Assert.AreEqual(2, ThemeLoader.table.Count);
                Assert.AreSame(first, ThemeLoader.table["Same"]);
                Assert.AreSame(other, ThemeLoader.table["Other"]);
                Assert.AreEqual(1, Frames.WatchedWarnings(), Frames.WatchedMessages());
                Assert.AreSame(ThemeLoader.table, ThemeLoader.LoadPiece(), "built once, then kept");
            }
        }
    }

    [TestFixture]
    public class PlanarUVMapperTests
    {
        static GameObject MeshObject(PieceKit kit, Vector3 position, Vector3 scale, Vector3[] vertices, Vector2[] uv)
        {
            GameObject target = kit.Make("Mapped");
            target.transform.position = position;
            target.transform.localScale = scale;
            Mesh mesh = new Mesh();
            mesh.vertices = vertices;
            int[] triangles = new int[(vertices.Length / 3) * 3];
            for (int i = 0; i < triangles.Length; ++i)
                triangles[i] = i;
            mesh.triangles = triangles;
            if (uv != null)
                mesh.uv = uv;
            target.AddComponent<MeshFilter>().mesh = mesh;
            return target;
        }

        [Test]
        public void UComesFromWorldZAndVFromWorldYLessTheirWholeRepeats()
        {
            // (flipU, flipV, mapU, mapV, position, scale, vertex, expected u, expected v), old uv (0.9, 0.9).
            object[][] cases = {
                new object[] { true, false, true, true, new Vector3(0, 0, 250), Vector3.one, new Vector3(0, 0, 10), 0.4f, 0.0f },
                new object[] { false, false, true, true, new Vector3(0, 0, 250), Vector3.one, new Vector3(0, 0, 10), 0.6f, 0.0f },
                new object[] { true, false, true, true, new Vector3(7, 150, 0), new Vector3(1, 2, 1), new Vector3(0, 20, 0), 0.0f, 0.9f },
                new object[] { true, true, true, true, new Vector3(0, 150, 0), Vector3.one, new Vector3(0, 20, 0), 0.0f, 0.3f },
                new object[] { true, false, false, true, new Vector3(0, 0, 250), Vector3.one, new Vector3(0, 0, 10), 0.9f, 0.0f },
                new object[] { true, false, true, false, new Vector3(0, 130, 0), Vector3.one, new Vector3(0, 5, 0), 0.0f, 0.9f },
                new object[] { true, false, true, true, new Vector3(0, -30, -120), new Vector3(1, 1, 3), new Vector3(0, 0, 10), 0.5f, 0.7f },
            };
            using (PieceKit kit = new PieceKit())
                foreach (object[] c in cases)
                {
                    Vector3 vertex = (Vector3)c[6];
                    GameObject target = MeshObject(kit, (Vector3)c[4], (Vector3)c[5], new[] { vertex, vertex, vertex },
                                                   new[] { new Vector2(0.9f, 0.9f), new Vector2(0.9f, 0.9f), new Vector2(0.9f, 0.9f) });
                    PlanarUVMapper.Map(target, (bool)c[2], (bool)c[3], (bool)c[0], (bool)c[1]);
                    Vector2 uv = target.GetComponent<MeshFilter>().mesh.uv[0];
                    string what = "case at " + c[4] + " vertex " + vertex;
                    Assert.AreEqual((float)c[7], uv.x, 1e-4f, what);
                    Assert.AreEqual((float)c[8], uv.y, 1e-4f, what);
                }
        }

        [Test]
        public void AMeshWithoutCoordinatesGetsAFreshArrayAndUnmappedVStaysZero()
        {
            using (PieceKit kit = new PieceKit())
            {
                Vector3[] vertices = { new Vector3(0, 10, 1), new Vector3(0, 20, 2), new Vector3(0, 30, 3) };
                GameObject target = MeshObject(kit, new Vector3(0, 0, 50), Vector3.one, vertices, null);
                Assert.AreEqual(0, target.GetComponent<MeshFilter>().mesh.uv.Length);
                PlanarUVMapper.Map(target, true, false, true, false);
                Vector2[] uv = target.GetComponent<MeshFilter>().mesh.uv;
                Assert.AreEqual(3, uv.Length);
                for (int i = 0; i < 3; ++i)
                {
                    Assert.AreEqual((-vertices[i].z + 50) * 0.01f, uv[i].x, 1e-5f);
                    Assert.AreEqual(0.0f, uv[i].y);
                }
            }
        }

        [Test]
        public void CoordinatesOfAnotherLengthLeaveBothArraysUntouchedWithOneMessage()
        {
            using (PieceKit kit = new PieceKit())
            {
                Vector3[] vertices = new Vector3[24];
                Vector2[] uv = new Vector2[20];
                for (int i = 0; i < 24; ++i)
                    vertices[i] = new Vector3(i, i, i);
                for (int i = 0; i < 20; ++i)
                    uv[i] = new Vector2(i, -i);
                Frames.WatchLog();
                bool mapped = PlanarUVMapper.MapCoordinates(vertices, uv, new Vector3(0, 0, 250), Vector3.one, true, true, true, false);
                Frames.UnwatchLog();
                Assert.IsFalse(mapped);
                for (int i = 0; i < 24; ++i)
                    Assert.AreEqual(new Vector3(i, i, i), vertices[i]);
                for (int i = 0; i < 20; ++i)
                    Assert.AreEqual(new Vector2(i, -i), uv[i]);
                string messages = Frames.WatchedMessages();
                Assert.AreEqual(1, Frames.WatchedWarnings() + Frames.WatchedErrors(), messages);
                int twenty = messages.IndexOf("20", StringComparison.Ordinal);
                int twentyFour = messages.IndexOf("24", StringComparison.Ordinal);
                Assert.IsTrue(twenty >= 0 && twentyFour > twenty, "texture coordinates first, vertices second: " + messages);
            }
        }

        [Test]
        public void MissingTargetsFiltersAndMeshesAreLoggedNotThrown()
        {
            using (PieceKit kit = new PieceKit())
            {
                Frames.WatchLog();
                PlanarUVMapper.Map(null, true, true, true, false);
                PlanarUVMapper.ApplyDefaults(kit.Make("No filter"));
                PlanarUVMapper.SetStripCell(null, 0, 4);
                Frames.UnwatchLog();
                Assert.AreEqual(3, Frames.WatchedWarnings(), Frames.WatchedMessages());
                StringAssert.Contains("No filter", Frames.WatchedMessages());
            }
        }

        [Test]
        public void AStripCellSpansItsShareOfUAndAllOfV()
        {
            object[][] cases = { new object[] { 2, 4, 0.5f, 0.75f }, new object[] { 0, 1, 0.0f, 1.0f }, new object[] { 4, 5, 0.8f, 1.0f } };
            foreach (object[] c in cases)
            {
                Mesh quad = new Mesh();
                quad.vertices = new[] { Vector3.zero, Vector3.right, Vector3.up, new Vector3(1, 1, 0) };
                quad.triangles = new[] { 0, 2, 1, 2, 3, 1 };
                PlanarUVMapper.SetStripCell(quad, (int)c[0], (int)c[1]);
                Vector2[] uv = quad.uv;
                float u0 = (float)c[2], u1 = (float)c[3];
                Vector2[] expected = { new Vector2(u0, 0), new Vector2(u1, 0), new Vector2(u0, 1), new Vector2(u1, 1) };
                for (int i = 0; i < 4; ++i)
                {
                    Assert.AreEqual(expected[i].x, uv[i].x, 1e-6f, "cell " + c[0] + " of " + c[1] + " vertex " + i);
                    Assert.AreEqual(expected[i].y, uv[i].y, 1e-6f);
                }
                Object.DestroyImmediate(quad);
            }
        }

        [Test]
        public void TheComponentMapsAtStartAndGoesOutsideTheEditorScene()
        {
            foreach (string scene in new[] { GameNames.Scenes.Play, GameNames.Scenes.Editor })
                using (PieceKit kit = new PieceKit())
                {
                    Frames.SetLoadedLevelName(scene);
                    GameObject target = MeshObject(kit, new Vector3(0, 0, 250), Vector3.one,
                                                   new[] { new Vector3(0, 0, 10), new Vector3(0, 1, 10), new Vector3(0, 0, 0) }, null);
                    target.AddComponent<PlanarUVMapper>();
                    Frames.Run(2, 0.02);
                    Assert.AreEqual(0.4f, target.GetComponent<MeshFilter>().mesh.uv[0].x, 1e-4f, scene);
                    bool stays = scene == GameNames.Scenes.Editor;
                    Assert.AreEqual(stays, target.GetComponent<PlanarUVMapper>() != null, scene);
                    Assert.IsNotNull(target.GetComponent<MeshFilter>(), scene);
                }
        }
    }

    [TestFixture]
    public class RoadsideDecoratorTests
    {
        // A level whose one ground tile is `length` long, a flat ground box on the ground layer
        // (top at y 0 from z 0 to 2000), a box on another layer above part of it, a slope on the
        // ground layer over another part, and a decorator with four textures.
        sealed class Roadside : IDisposable
        {
            public readonly PieceKit kit = new PieceKit();
            public readonly RoadsideDecorator decorator;
            public readonly Texture2D[] textures = new Texture2D[4];
            public readonly LevelBuilder builder;
            public readonly GameObject prefab;

            public Roadside(float length, LevelTheme theme)
            {
                Frames.RegisterLayer(11, GameNames.Layers.Ground);
                LevelController.Instance = kit.Make("Controller").AddComponent<LevelController>();
                LevelInfo level = new LevelInfo();
                level.theme = theme;
                level.groundTiles = new List<TileInfo> { new TileInfo("T0_Flat", Vector3.zero, length) };
                LevelController.CurrentLevel = level;
                builder = new LevelBuilder();
                builder.Build(level);
                LevelController.Builder = builder;

                Box("Ground", 11, new Vector3(0, -5, 1000), new Vector3(20, 10, 2000), Quaternion.identity);
                Box("Roof", 0, new Vector3(0, 50, 200), new Vector3(20, 10, 100), Quaternion.identity);
                Box("Slope", 11, new Vector3(0, 40, 500), new Vector3(20, 1, 100), Quaternion.Euler(40, 0, 0));
                prefab = Frames.MakeRendererObject(1, 1, 1, 1, 1);
                kit.Adopt(prefab);
                prefab.transform.position = new Vector3(5000, 0, 0);
                prefab.transform.localScale = new Vector3(1, 2, 1);
                decorator = kit.Make("Decorator").AddComponent<RoadsideDecorator>();
                decorator.prefab = prefab;
                for (int i = 0; i < 4; ++i)
                    textures[i] = new Texture2D(2, 2);
                decorator.textures = textures;
                Frames.Run(1, 0.02);
            }

            void Box(string name, int layer, Vector3 position, Vector3 size, Quaternion rotation)
            {
                GameObject box = kit.Make(name);
                box.layer = layer;
                box.transform.position = position;
                box.transform.rotation = rotation;
                box.AddComponent<BoxCollider>().size = size;
            }

            public List<Transform> Placed()
            {
                List<Transform> placed = new List<Transform>();
                foreach (Transform child in builder.levelRootTransform)
                    if (child.name.StartsWith(GameNames.Objects.RoadsidePrefix, StringComparison.Ordinal))
                        placed.Add(child);
                return placed;
            }

            public static bool Near(Color a, Color b)
            {
                return Mathf.Abs(a.r - b.r) < 1e-4f && Mathf.Abs(a.g - b.g) < 1e-4f && Mathf.Abs(a.b - b.b) < 1e-4f &&
                       Mathf.Abs(a.a - b.a) < 1e-4f;
            }

            public static int Step(Transform placed)
            {
                return int.Parse(placed.name.Substring(GameNames.Objects.RoadsidePrefix.Length), CultureInfo.InvariantCulture);
            }

            public void Dispose()
            {
                foreach (Texture2D texture in textures)
                    Object.DestroyImmediate(texture);
                kit.Dispose();
            }
        }

        [Test]
        public void ALevelShorterThanFiveGetsNoneAndNoControllerMeansNothing()
        {
            using (Roadside roadside = new Roadside(4.9f, LevelTheme.Theme0))
            {
                roadside.decorator.dense = true;
                roadside.decorator.Decorate();
                Assert.AreEqual(0, roadside.Placed().Count);
            }
            using (Roadside roadside = new Roadside(300, LevelTheme.Theme0))
            {
                LevelController.Instance = null;
                roadside.decorator.dense = true;
                roadside.decorator.Decorate();
                roadside.decorator.Clear();
                Assert.AreEqual(0, roadside.Placed().Count);
                Assert.AreEqual(10, roadside.decorator.chanceRange, "a missing controller stops before dense applies");
            }
        }

        [Test]
        public void PlacementsSitOnFlatGroundOnlyWithTheirStepsRotationSinkTintAndScale()
        {
            foreach (LevelTheme theme in new[] { LevelTheme.Theme2, LevelTheme.Theme0 })
                using (Roadside roadside = new Roadside(150, theme))
                {
                    Frames.SetRandomSeed(11);
                    roadside.decorator.dense = true;
                    roadside.decorator.Decorate();
                    Assert.AreEqual(2, roadside.decorator.chanceRange);
                    List<Transform> placed = roadside.Placed();
                    // Steps 5 to 149, every second one tried on average: well over 40 tries.
                    Assert.Greater(placed.Count, 20, theme.ToString());
                    int[] textureUse = new int[4];
                    foreach (Transform t in placed)
                    {
                        int step = Roadside.Step(t);
                        Assert.IsTrue(step >= 5 && step < 150, t.name);
                        float z = 12 + step * 5.0f;
                        Assert.AreEqual(z, t.position.z, 1e-3f, t.name);
                        Assert.AreEqual(0.2f, t.position.x, 1e-5f, t.name);
                        // The ray at this depth meets the flat ground's top (y 0), never the roof
                        // (another layer) nor the slope (too steep).
                        Assert.IsTrue(z < 460 || z > 540, t.name + " on the slope");
                        RaycastHit hit;
                        Assert.IsTrue(Physics.Raycast(new Vector3(-3, 1000, z), Vector3.down, out hit, 2000, 1 << 11), t.name);
                        // The kit's rays meet its large boxes up to a unit off their top: the
                        // sink is measured from the hit the decorator's ray gets.
                        Assert.AreEqual("Ground", hit.collider.name, t.name);
                        float sink = hit.point.y - t.position.y;
                        Assert.IsTrue(sink >= 2.0f - 1e-4f && sink <= 6.0f + 1e-4f, t.name + " sinks " + sink + " below " + hit.point.y);
                        Assert.Less(Quaternion.Angle(Quaternion.Euler(270, 270, 0), t.rotation), 0.1f, t.name);
                        // The test bed's material has no texture slot to read back: the
                        // texture drawn shows in the tint (texture 3 has its own) and the scale
                        // range (textures 0 and 1 small).
                        Material material = t.renderer.material;
                        Color tintA = new Color(68 / 255.0f, 67 / 255.0f, 1, 170 / 255.0f);
                        Color tintB = new Color(126 / 255.0f, 109 / 255.0f, 251 / 255.0f, 1);
                        bool isA = Roadside.Near(material.color, tintA), isB = Roadside.Near(material.color, tintB);
                        if (theme == LevelTheme.Theme2)
                            Assert.IsTrue(isA || isB, t.name + " tinted " + material.color);
                        else
                            Assert.IsTrue(Roadside.Near(material.color, Color.white), t.name + " untinted " + material.color);
                        float factor = t.localScale.x;
                        Assert.AreEqual(2 * factor, t.localScale.y, 1e-4f, "the prefab's scale times one factor");
                        bool small = factor >= 0.6f * 1.2f - 1e-4f && factor <= 0.8f * 1.2f + 1e-4f;
                        bool large = factor >= 0.95f * 1.2f - 1e-4f && factor <= 1.4f * 1.2f + 1e-4f;
                        Assert.IsTrue(small || large, t.name + " factor " + factor);
                        if (isA)
                            Assert.IsTrue(large, t.name + ": texture 3 is drawn large");
                        ++textureUse[isA ? 3 : small ? 0 : 2];
                    }
                    Assert.Greater(textureUse[0], 0, "small textures are drawn");
                    Assert.Greater(textureUse[2] + textureUse[3], 0, "large textures are drawn");
                    if (theme == LevelTheme.Theme2)
                        Assert.Greater(textureUse[3], 0, "texture 3 is drawn with its tint");
                }
        }

        [Test]
        public void RaysPassOtherLayersAndNoStepOnSteepGroundIsPlaced()
        {
            using (Roadside roadside = new Roadside(120, LevelTheme.Theme0))
            {
                Frames.SetRandomSeed(3);
                roadside.decorator.chanceRange = 1;   // Range(0, 1) is never 1: nothing is tried
                roadside.decorator.Decorate();
                Assert.AreEqual(0, roadside.Placed().Count);
                roadside.decorator.dense = true;
                roadside.decorator.Decorate();
                HashSet<int> steps = new HashSet<int>();
                foreach (Transform t in roadside.Placed())
                    steps.Add(Roadside.Step(t));
                // z = 12 + 5 step: the roof spans z 150 to 250 (steps 28 to 47), above the ground:
                // the ray passes through it, so steps there can be placed, on the ground top.
                bool underRoof = false;
                foreach (int step in steps)
                    underRoof |= step >= 28 && step <= 47;
                Assert.IsTrue(underRoof, "rays pass the roof, which is not on the ground layer");
                // The slope's top covers z 462 to 538, all above the ground: steps 91 to 104 are
                // never placed.
                for (int step = 91; step <= 104; ++step)
                    Assert.IsFalse(steps.Contains(step), "step " + step + " on the slope");
            }
        }

        [Test]
        public void TheSeededSharedRandomRepeatsThePlacementsAndClearTakesOnlyThePrefixed()
        {
            using (Roadside roadside = new Roadside(100, LevelTheme.Theme2))
            {
                GameObject other = roadside.kit.Make("Other");
                other.transform.parent = roadside.builder.levelRootTransform;
                GameObject inner = roadside.kit.Make("Inner" + GameNames.Objects.RoadsidePrefix + "7");
                inner.transform.parent = roadside.builder.levelRootTransform;
                string[] runs = new string[2];
                for (int run = 0; run < 2; ++run)
                {
                    Frames.SetRandomSeed(42);
                    roadside.decorator.Decorate();
                    List<string> lines = new List<string>();
                    foreach (Transform t in roadside.Placed())
                        lines.Add(t.name + " " + t.position.y.ToString("R", CultureInfo.InvariantCulture) + " " +
                                  t.localScale.x.ToString("R", CultureInfo.InvariantCulture) + " " +
                                  t.renderer.material.color);
                    runs[run] = string.Join("\n", lines.ToArray());
                    Assert.Greater(lines.Count, 0);
                    roadside.decorator.Clear();
                    Frames.Run(1, 0.02);
                    Assert.AreEqual(0, roadside.Placed().Count, "cleared");
                    Assert.IsTrue(other, "a child without the prefix stays");
                    Assert.IsTrue(inner, "a name holding the prefix later stays");
                    Assert.AreEqual(2, roadside.builder.levelRootTransform.childCount - roadside.builder.groundTiles.Count);
                }
                Assert.AreEqual(runs[0], runs[1]);
            }
        }
    }
}
