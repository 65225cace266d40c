using System;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The overlay's frame mesh: four outer corners at the window range's edges and the window's
    // four corners twice over (the frame ring and the window quad), each pair placed apart so
    // that a corner written to the wrong vertex shows.
    internal static class OverlayMesh
    {
        public static readonly int[][] Corners = { new[] { 5, 9 }, new[] { 4, 8 }, new[] { 7, 10 }, new[] { 6, 11 } };

        public static Mesh Make()
        {
            Vector3[] vertices = new Vector3[12];
            vertices[0] = new Vector3(-0.75f, -0.5f, 0f);
            vertices[1] = new Vector3(0.75f, -0.5f, 0f);
            vertices[2] = new Vector3(0.75f, 0.5f, 0f);
            vertices[3] = new Vector3(-0.75f, 0.5f, 0f);
            for (int i = 4; i < 12; ++i)
                vertices[i] = new Vector3(0.01f * i, -0.01f * i, 0f);
            Mesh mesh = new Mesh();
            mesh.vertices = vertices;
            mesh.subMeshCount = 2;
            mesh.SetTriangles(new[] { 0, 3, 5, 0, 5, 7, 3, 2, 4, 3, 4, 5, 2, 1, 6, 2, 6, 4, 1, 0, 7, 1, 7, 6 }, 0);
            mesh.SetTriangles(new[] { 10, 9, 8, 10, 8, 11 }, 1);
            mesh.RecalculateBounds();
            return mesh;
        }
    }

    // The objects of one overlay or tutorial test under an unstarted menu: the overlay at a known
    // world pose, its style materials, the level list, the tap gate and the popup layer, all
    // recording; everything goes at the end with the preferences and statics it touched.
    internal sealed class TutorialRig : IDisposable
    {
        public readonly PanelScene scene;
        public readonly FocusOverlay overlay;
        public readonly Material[] styles;
        public readonly RecordingLevelList list;
        public readonly TapInput gate;
        public readonly PopupGUI popups;
        public const float Frame = 0.05f;

        public TutorialRig(string sceneName, Vector3 overlayPosition, Quaternion overlayRotation)
        {
            scene = new PanelScene(sceneName);
            PlayerPrefs.DeleteKey(GameNames.Preferences.TutorialDone);
            PlayerPrefs.DeleteKey(GameNames.Preferences.OnlineTutorialDone);
            styles = new[] { scene.Material(0.1f, 0.1f, 0.1f), scene.Material(0.9f, 0.2f, 0.2f), scene.Material(0.2f, 0.9f, 0.2f) };

            GameObject overlayObject = Frames.MakeRendererObject(2, 0.5f, 0.5f, 0.5f, 1f);
            scene.made.Add(overlayObject);
            overlayObject.name = "Overlay";
            overlayObject.SetActive(false);
            overlayObject.transform.position = overlayPosition;
            overlayObject.transform.rotation = overlayRotation;
            overlayObject.transform.localScale = new Vector3(4f, 4f, 1f);
            ((MeshFilter)overlayObject.GetComponent(typeof(MeshFilter))).mesh = OverlayMesh.Make();
            overlay = (FocusOverlay)overlayObject.AddComponent(typeof(FocusOverlay));
            overlay.styleMaterials = styles;
            overlay.windowSlot = 1;
            overlayObject.SetActive(true);

            GameObject listObject = scene.Make("List");
            listObject.SetActive(false);
            list = (RecordingLevelList)listObject.AddComponent(typeof(RecordingLevelList));
            LevelSelectList.Current = list;

            GameObject gateObject = scene.Make("Tap Gate");
            gateObject.SetActive(false);
            gate = (TapInput)gateObject.AddComponent(typeof(TapInput));
            TapInput.Current = gate;

            GameObject popupObject = scene.Make("Popups");
            popupObject.SetActive(false);
            popups = (PopupGUI)popupObject.AddComponent(typeof(PopupGUI));
            PopupGUI.instance = popups;
        }

        public Vector3 WorldVertex(int index)
        {
            return overlay.transform.TransformPoint(overlay.mesh.vertices[index]);
        }

        public Collider Target(string name, Vector3 center, Vector3 size)
        {
            GameObject holder = scene.Make(name);
            holder.transform.position = center;
            BoxCollider box = (BoxCollider)holder.AddComponent(typeof(BoxCollider));
            box.size = size;
            return box;
        }

        public static void Tap()
        {
            Frames.SetPointer(true, 20f, 20f);
            Frames.Run(1, Frame);
            Frames.SetPointer(false, 20f, 20f);
            Frames.Run(1, Frame);
        }

        // Frames until the condition holds; fails after `limit` frames.
        public static int RunUntil(Func<bool> condition, int limit, string what)
        {
            for (int frames = 0; frames < limit; ++frames)
            {
                if (condition())
                    return frames;
                Frames.Run(1, Frame);
            }
            Assert.Fail("never happened: " + what);
            return limit;
        }

        public void Dispose()
        {
            Frames.SetPointer(false, 20f, 20f);
            scene.Dispose();
            PlayerPrefs.DeleteKey(GameNames.Preferences.TutorialDone);
            PlayerPrefs.DeleteKey(GameNames.Preferences.OnlineTutorialDone);
            LevelSelectList.Current = null;
            TapInput.Current = null;
            PopupGUI.instance = null;
            FocusOverlay.Instance = null;
            MenuTutorial.Instance = null;
            Presentation.RestoreDevice();
            GameCenterSettings.AvailableChecked = false;
        }
    }

    // Fitting the overlay's window around a target, by the plane the scene's menu lies in.
    [TestFixture]
    public class FocusOverlayTests
    {
        static readonly Vector3 kCenter = new Vector3(10f, 20f, 5f);

        static void AssertClose(float expected, float actual, string what)
        {
            Assert.AreEqual(expected, actual, 1e-3f, what);
        }

        [Test]
        public void TheWindowFramesTheTargetInTheMenusPlane()
        {
            // The menu scene lies in x-y, the level scene in z-y (seen along +x, z to the left).
            var cases = new[]
            {
                new { scene = GameNames.Scenes.Menu, rotation = Quaternion.identity, across = 0 },
                new { scene = GameNames.Scenes.Play, rotation = Quaternion.Euler(0f, 90f, 0f), across = 2 },
            };
            foreach (var c in cases)
                using (TutorialRig rig = new TutorialRig(c.scene, kCenter, c.rotation))
                {
                    // 1.5 by 1 across the overlay's 6 by 4, off its centre.
                    Vector3 size = c.across == 0 ? new Vector3(1.5f, 1f, 0.2f) : new Vector3(0.2f, 1f, 1.5f);
                    Collider target = rig.Target("Target", kCenter + new Vector3(0.5f, -0.5f, -0.5f), size);
                    rig.overlay.Focus(1, target.bounds);
                    Bounds b = target.bounds;
                    // Screen left and right of the target: x in the menu scene, z reversed in the level scene.
                    float left = c.across == 0 ? b.min.x : b.max.z, right = c.across == 0 ? b.max.x : b.min.z;
                    float[] across = { left, right, left, right };
                    float[] up = { b.max.y, b.max.y, b.min.y, b.min.y };
                    for (int corner = 0; corner < 4; ++corner)
                        foreach (int vertex in OverlayMesh.Corners[corner])
                        {
                            Vector3 world = rig.WorldVertex(vertex);
                            string what = c.scene + " corner " + corner + " vertex " + vertex;
                            AssertClose(across[corner], c.across == 0 ? world.x : world.z, what + " across");
                            AssertClose(up[corner], world.y, what + " up");
                            AssertClose(0f, rig.overlay.mesh.vertices[vertex].z, what + " depth");
                        }
                    // The frame's outer corners stay.
                    AssertClose(-0.75f, rig.overlay.mesh.vertices[0].x, "outer corner");
                    AssertClose(0.5f, rig.overlay.mesh.vertices[3].y, "outer corner");
                }
        }

        [Test]
        public void ATargetBeyondTheOverlayPutsTheWindowOnItsEdge()
        {
            using (TutorialRig rig = new TutorialRig(GameNames.Scenes.Menu, kCenter, Quaternion.identity))
            {
                Collider wide = rig.Target("Wide", kCenter + new Vector3(5f, 0f, 0f), new Vector3(9f, 30f, 1f));
                rig.overlay.Focus(2, wide.bounds);
                // The overlay spans x 7 to 13 and y 18 to 22; the target x 10.5 to 19.5 and y 5 to 35.
                float left = -0.75f + 1.5f * (3.5f / 6f);
                Vector2[] expected = { new Vector2(left, 0.5f), new Vector2(0.75f, 0.5f), new Vector2(left, -0.5f), new Vector2(0.75f, -0.5f) };
                for (int corner = 0; corner < 4; ++corner)
                    foreach (int vertex in OverlayMesh.Corners[corner])
                    {
                        Vector3 local = rig.overlay.mesh.vertices[vertex];
                        AssertClose(expected[corner].x, local.x, "corner " + corner + " x");
                        AssertClose(expected[corner].y, local.y, "corner " + corner + " y");
                    }
            }
        }

        [Test]
        public void OutsideTheMenuAndLevelScenesEveryCornerSitsAtTheLowEdge()
        {
            using (TutorialRig rig = new TutorialRig(GameNames.Scenes.Editor, kCenter, Quaternion.identity))
            {
                Collider target = rig.Target("Target", kCenter, Vector3.one);
                rig.overlay.Focus(1, target.bounds);
                foreach (int[] pair in OverlayMesh.Corners)
                    foreach (int vertex in pair)
                    {
                        AssertClose(-0.75f, rig.overlay.mesh.vertices[vertex].x, "vertex " + vertex);
                        AssertClose(-0.5f, rig.overlay.mesh.vertices[vertex].y, "vertex " + vertex);
                    }
            }
        }

        [Test]
        public void StyleZeroCoversEverythingAndResetRestoresTheWholeOverlay()
        {
            using (TutorialRig rig = new TutorialRig(GameNames.Scenes.Menu, kCenter, Quaternion.identity))
            {
                Vector3[] start = rig.overlay.mesh.vertices;
                Collider target = rig.Target("Target", kCenter, Vector3.one);

                rig.overlay.Hide();
                rig.overlay.Focus(0, target.bounds);
                Assert.IsTrue(rig.overlay.overlayRenderer.enabled);
                CollectionAssert.AreEqual(start, rig.overlay.mesh.vertices, "style 0 moved the window");
                foreach (Material slot in rig.overlay.overlayRenderer.materials)
                    Assert.AreEqual(rig.styles[0].color, slot.color);

                rig.overlay.Focus(2, target.bounds);
                Material[] slots = rig.overlay.overlayRenderer.materials;
                Assert.AreEqual(rig.styles[0].color, slots[0].color, "the frame slot changed");
                Assert.AreEqual(rig.styles[2].color, slots[1].color, "the window slot kept its look");
                CollectionAssert.AreNotEqual(start, rig.overlay.mesh.vertices);

                rig.overlay.Hide();
                rig.overlay.Reset();
                Assert.IsTrue(rig.overlay.overlayRenderer.enabled);
                CollectionAssert.AreEqual(start, rig.overlay.mesh.vertices);
                foreach (Material slot in rig.overlay.overlayRenderer.materials)
                    Assert.AreEqual(rig.styles[0].color, slot.color);
            }
        }

        [Test]
        public void AlphaReachesEveryMaterialAndKeepsItsColourAndBadStylesAreRefused()
        {
            using (TutorialRig rig = new TutorialRig(GameNames.Scenes.Menu, kCenter, Quaternion.identity))
            {
                Collider target = rig.Target("Target", kCenter, Vector3.one);
                rig.overlay.Reset();
                rig.overlay.Focus(1, target.bounds);
                rig.overlay.SetAlpha(0.25f);
                Material[] slots = rig.overlay.overlayRenderer.materials;
                Assert.AreEqual(new Color(0.1f, 0.1f, 0.1f, 0.25f), slots[0].color);
                Assert.AreEqual(new Color(0.9f, 0.2f, 0.2f, 0.25f), slots[1].color);

                Vector3[] before = rig.overlay.mesh.vertices;
                int[] bad = { 3, -1 };
                foreach (int style in bad)
                {
                    Frames.WatchLog();
                    rig.overlay.Focus(style, target.bounds);
                    Assert.AreEqual(1, Frames.WatchedErrors(), "style " + style + ": " + Frames.WatchedMessages());
                    Frames.UnwatchLog();
                    CollectionAssert.AreEqual(before, rig.overlay.mesh.vertices);
                }
            }
        }
    }

    // The steps of the guided first visit: fades, skipping, items, the pointer, the end.
    [TestFixture]
    public class MenuTutorialTests
    {
        sealed class Tour
        {
            public MenuTutorial tutorial;
            public Renderer blocker, pointer;
            public Transform pointerParent;
            public Transform cardA, cardB;   // what clips A and B animate
            public AnimationClip clipA, clipB;
        }

        static Tour MakeTour(TutorialRig rig, Type kind, TutorialStep[] steps)
        {
            GameObject root = rig.scene.Make("Tutorial");
            root.SetActive(false);
            Tour tour = new Tour();
            tour.blocker = rig.scene.Quad("Blocker", root.transform, 10, 10);
            tour.blocker.enabled = false;
            tour.pointerParent = rig.scene.Make("Pointer Parent").transform;
            tour.pointerParent.parent = root.transform;
            tour.pointerParent.localRotation = Quaternion.Euler(0f, 0f, 90f);
            tour.pointer = rig.scene.Quad("Pointer", tour.pointerParent, 1, 1);
            tour.pointer.enabled = false;
            tour.cardA = rig.scene.Make("CardA").transform;
            tour.cardA.parent = root.transform;
            tour.cardB = rig.scene.Make("CardB").transform;
            tour.cardB.parent = root.transform;
            Animation animation = (Animation)root.AddComponent(typeof(Animation));
            // Nothing here is drawn by a camera, so culling by renderers would never animate.
            animation.cullingType = AnimationCullingType.AlwaysAnimate;
            tour.clipA = Clip("StepA", "CardA");
            tour.clipB = Clip("StepB", "CardB");
            animation.AddClip(tour.clipA, "StepA");
            animation.AddClip(tour.clipB, "StepB");

            MenuTutorial tutorial = (MenuTutorial)root.AddComponent(kind);
            tutorial.overlay = rig.overlay;
            tutorial.blocker = tour.blocker;
            tutorial.pointer = tour.pointer;
            tutorial.stepAnimation = animation;
            tutorial.steps = steps;
            foreach (TutorialStep step in steps)
            {
                if (step.clip == ClipMarkerA)
                    step.clip = tour.clipA;
                else if (step.clip == ClipMarkerB)
                    step.clip = tour.clipB;
            }
            tour.tutorial = tutorial;
            return tour;
        }

        // Steps are written before the tour exists; these stand for its two clips.
        static readonly AnimationClip ClipMarkerA = new AnimationClip();
        static readonly AnimationClip ClipMarkerB = new AnimationClip();

        static AnimationClip Clip(string name, string path)
        {
            AnimationClip clip = new AnimationClip();
            clip.name = name;
            clip.SetCurve(path, typeof(Transform), "localPosition.x", AnimationCurve.Linear(0f, 0f, 0.5f, 1f));
            return clip;
        }

        static TutorialItem Item(TutorialRig rig, string name, float waitTime)
        {
            TutorialItem item = new TutorialItem();
            Renderer sprite = rig.scene.Quad(name, null, 1, 1);
            sprite.enabled = false;
            sprite.material.color = new Color(1f, 1f, 1f, 0f);
            item.sprite = sprite;
            item.waitTime = waitTime;
            return item;
        }

        static TutorialStep Step(AnimationClip clip, params TutorialItem[] items)
        {
            return new TutorialStep { clip = clip, items = items, deviceTypes = new int[0] };
        }

        static float SpriteAlpha(TutorialItem item)
        {
            return item.sprite.renderer.material.color.a;
        }

        // Faded fully in.
        static bool Shown(TutorialItem item)
        {
            return item.sprite != null && item.sprite.renderer.enabled && SpriteAlpha(item) == 1f;
        }

        static float OverlayAlpha(TutorialRig rig)
        {
            return rig.overlay.overlayRenderer.materials[0].color.a;
        }

        [Test]
        public void TheOverlayFadesToExactlyItsFullOpacityWhateverTheFrameTime()
        {
            float[] frameTimes = { 0.016f, 0.05f, 0.3f, 1.5f };
            foreach (float frameTime in frameTimes)
                using (TutorialRig rig = new TutorialRig(GameNames.Scenes.Menu, Vector3.zero, Quaternion.identity))
                {
                    // The clip holds the first item back, so the fade's last alpha is still there to read.
                    Tour tour = MakeTour(rig, typeof(MenuTutorial), new[] { Step(ClipMarkerA, Item(rig, "Card", 100f)) });
                    tour.tutorial.gameObject.SetActive(true);
                    Frames.Run(1, frameTime);
                    Assert.IsTrue(tour.tutorial.running);
                    Assert.IsFalse(rig.gate.GetAllowA(), "menu taps stay on during the tutorial");
                    CollectionAssert.AreEqual(new[] { MenuTutorial.ListDarkness }, rig.list.darknessCalls);
                    Assert.IsTrue(tour.blocker.enabled);
                    float last = -1f;
                    for (int frame = 0; frame < 100 && !tour.tutorial.stepBusy; ++frame)
                    {
                        float alpha = OverlayAlpha(rig);
                        Assert.GreaterOrEqual(alpha, last, "frame time " + frameTime);
                        Assert.LessOrEqual(alpha, FocusOverlay.MaxAlpha, "frame time " + frameTime);
                        last = alpha;
                        Frames.Run(1, frameTime);
                    }
                    Assert.IsTrue(tour.tutorial.stepBusy, "the first step never started");
                    Assert.AreEqual(FocusOverlay.MaxAlpha, OverlayAlpha(rig), "frame time " + frameTime);
                }
        }

        [Test]
        public void FadingInWhileRunningLogsOnceAndChangesNothing()
        {
            using (TutorialRig rig = new TutorialRig(GameNames.Scenes.Menu, Vector3.zero, Quaternion.identity))
            {
                Tour tour = MakeTour(rig, typeof(MenuTutorial), new[] { Step(null, Item(rig, "Card", 100f)) });
                tour.tutorial.gameObject.SetActive(true);
                TutorialRig.RunUntil(() => tour.tutorial.stepBusy, 40, "the first step");
                Frames.Run(10, TutorialRig.Frame);
                float alpha = OverlayAlpha(rig);
                Frames.WatchLog();
                CoroutineProbe probe = (CoroutineProbe)rig.scene.Make("Probe").AddComponent(typeof(CoroutineProbe));
                probe.Begin(tour.tutorial.FadeIn());
                Frames.Run(20, TutorialRig.Frame);
                Assert.AreEqual(1, Frames.WatchedErrors(), Frames.WatchedMessages());
                Frames.UnwatchLog();
                Assert.IsTrue(probe.done);
                Assert.AreEqual(alpha, OverlayAlpha(rig));
                Assert.AreEqual(1, rig.list.darknessCalls.Count);
                Assert.AreEqual(0, tour.tutorial.stepIndex, "a second run of the steps began");
            }
        }

        [Test]
        public void StepsForOtherDevicesAreSkippedAtOnceAndAnUnchainedSkipWaitsForATap()
        {
            using (TutorialRig rig = new TutorialRig(GameNames.Scenes.Menu, Vector3.zero, Quaternion.identity))
            {
                int here = DeviceInfo.GetDeviceType();
                int elsewhere = here == 3 ? 6 : 3;
                TutorialItem skippedA = Item(rig, "Skipped A", 100f), skippedB = Item(rig, "Skipped B", 100f);
                TutorialItem listed = Item(rig, "Listed", 100f), anywhere = Item(rig, "Anywhere", 100f);
                TutorialStep[] steps =
                {
                    Step(ClipMarkerA, skippedA),
                    Step(ClipMarkerA, skippedB),
                    Step(null, listed),
                    Step(null, anywhere),
                };
                steps[0].deviceTypes = new[] { elsewhere };
                steps[1].deviceTypes = new[] { elsewhere, 0 };
                steps[1].chain = false;
                steps[2].deviceTypes = new[] { elsewhere, here };
                steps[3].deviceTypes = new[] { MenuTutorial.AnyDeviceType };
                Tour tour = MakeTour(rig, typeof(MenuTutorial), steps);
                tour.tutorial.gameObject.SetActive(true);
                TutorialRig.RunUntil(() => OverlayAlpha(rig) == FocusOverlay.MaxAlpha, 40, "the fade-in");
                // Both skipped in the frame the fade ended: no clip, no sprite, no wait.
                Assert.AreEqual(2, tour.tutorial.stepIndex);
                Assert.IsFalse(tour.tutorial.stepBusy);
                Frames.Run(40, TutorialRig.Frame);
                Assert.AreEqual(2, tour.tutorial.stepIndex, "an unchained skip went on without a tap");
                Assert.IsFalse(tour.tutorial.stepAnimation.IsPlaying("StepA"), "a skipped step's clip played");
                Assert.IsFalse(skippedA.sprite.renderer.enabled || skippedB.sprite.renderer.enabled);
                Assert.IsFalse(listed.sprite.renderer.enabled);

                TutorialRig.Tap();
                Assert.IsTrue(tour.tutorial.stepBusy);
                TutorialRig.RunUntil(() => Shown(listed), 20, "the listed step's sprite");
                Assert.IsTrue(listed.sprite.renderer.enabled);

                TutorialRig.Tap();
                TutorialRig.RunUntil(() => !tour.tutorial.stepBusy, 20, "the listed step's end");
                TutorialRig.Tap();
                TutorialRig.RunUntil(() => Shown(anywhere), 40, "the any-device step");
                Assert.AreEqual(3, tour.tutorial.stepIndex);
            }
        }

        [Test]
        public void GameCenterStepsRunOnlyWhereGameCenterIsOrOnTheDesktopAfterAHint()
        {
            var cases = new[]
            {
                new { profile = "ipad", platform = 8, width = 1024, height = 768, available = false, runs = false, hint = false },
                new { profile = "ipad with Game Center", platform = 8, width = 1024, height = 768, available = true, runs = true, hint = false },
                new { profile = "desktop", platform = 13, width = 1024, height = 768, available = false, runs = true, hint = true },
                new { profile = "android", platform = 11, width = 1024, height = 768, available = true, runs = false, hint = false },
            };
            foreach (var c in cases)
                using (TutorialRig rig = new TutorialRig(GameNames.Scenes.Menu, Vector3.zero, Quaternion.identity))
                {
                    Presentation.UseDevice(c.platform, c.width, c.height);
                    GameCenterSettings.SetAvailable(c.available);
                    TutorialItem scores = Item(rig, "Scores", 100f), after = Item(rig, "After", 100f);
                    TutorialStep[] steps = { Step(null, scores), Step(null, after) };
                    steps[0].needsGameCenter = true;
                    Tour tour = MakeTour(rig, typeof(MenuTutorial), steps);
                    tour.tutorial.gameObject.SetActive(true);
                    TutorialRig.RunUntil(() => tour.tutorial.stepBusy || tour.tutorial.stepIndex > 0, 40, c.profile + ": the fade-in");
                    Frames.Run(10, TutorialRig.Frame);
                    Assert.AreEqual(c.runs, scores.sprite.renderer.enabled, c.profile + ": the Game Center step");
                    Assert.AreEqual(!c.runs, after.sprite.renderer.enabled, c.profile + ": the step after it");
                    Assert.AreEqual(c.hint, rig.popups.messageVisible, c.profile + ": the hint");
                    if (c.hint)
                        Assert.AreEqual(MenuTutorial.GameCenterHintText, rig.popups.messageText);
                }
        }

        [Test]
        public void AHintStepShowsTheWebPlayersTextThereAndTheOtherElsewhere()
        {
            var cases = new[]
            {
                new { platform = 3, hint = true, text = MenuTutorial.WebHintText },
                new { platform = 13, hint = true, text = MenuTutorial.LevelHintText },
                new { platform = 8, hint = true, text = MenuTutorial.LevelHintText },
                new { platform = 13, hint = false, text = "" },
            };
            foreach (var c in cases)
                using (TutorialRig rig = new TutorialRig(GameNames.Scenes.Menu, Vector3.zero, Quaternion.identity))
                {
                    Presentation.UseDevice(c.platform, 1024, 768);
                    TutorialStep step = Step(null, Item(rig, "Card", 100f));
                    step.showHint = c.hint;
                    Tour tour = MakeTour(rig, typeof(MenuTutorial), new[] { step });
                    tour.tutorial.gameObject.SetActive(true);
                    TutorialRig.RunUntil(() => tour.tutorial.stepBusy, 40, "the step");
                    string what = "platform " + c.platform + (c.hint ? " with" : " without") + " a hint";
                    Assert.AreEqual(c.hint, rig.popups.messageVisible, what);
                    Assert.AreEqual(c.text, rig.popups.messageText, what);
                }
        }

        [Test]
        public void ThePointerBobsAlongItsAnchorsForwardInItsParentsSpace()
        {
            using (TutorialRig rig = new TutorialRig(GameNames.Scenes.Menu, Vector3.zero, Quaternion.identity))
            {
                TutorialItem item = Item(rig, "Card", 100f);
                item.showPointer = true;
                Tour tour = MakeTour(rig, typeof(MenuTutorial), new[] { Step(null, item) });
                Transform anchor = rig.scene.Make("Anchor").transform;
                anchor.parent = tour.pointerParent;
                anchor.localPosition = new Vector3(1f, 2f, 3f);
                anchor.rotation = Quaternion.Euler(0f, 90f, 0f);   // forward is world +x
                item.pointerAnchor = anchor;
                tour.tutorial.gameObject.SetActive(true);
                TutorialRig.RunUntil(() => tour.pointer.enabled, 40, "the pointer");
                Assert.AreEqual(anchor.localRotation, tour.pointer.transform.localRotation);
                // The parent is turned a quarter about z, so world +x is its local -y.
                Vector3 direction = new Vector3(0f, -1f, 0f);
                for (int frame = 0; frame < 12; ++frame)
                {
                    Frames.Run(1, 0.07f);
                    float t = Time.time * 2f;
                    float u = t % 2f;
                    if (u > 1f)
                        u = 2f - u;
                    float eased = u * u * (3f - 2f * u);
                    Vector3 expected = anchor.localPosition + (-1f + 2f * eased) * 0.4f * direction;
                    Vector3 actual = tour.pointer.transform.localPosition;
                    Assert.AreEqual(expected.x, actual.x, 1e-3f, "frame " + frame);
                    Assert.AreEqual(expected.y, actual.y, 1e-3f, "frame " + frame);
                    Assert.AreEqual(expected.z, actual.z, 1e-3f, "frame " + frame);
                }
            }
        }

        [Test]
        public void ListWaitsHoldWhileTheListRevealsOrGlidesAndNotOtherwise()
        {
            using (TutorialRig rig = new TutorialRig(GameNames.Scenes.Menu, Vector3.zero, Quaternion.identity))
            {
                TutorialItem first = Item(rig, "First", 0f), second = Item(rig, "Second", 100f);
                first.waitForList = true;
                Tour tour = MakeTour(rig, typeof(MenuTutorial), new[] { Step(null, first, second) });
                rig.list.unlockingPack = new Bucket();
                tour.tutorial.gameObject.SetActive(true);
                TutorialRig.RunUntil(() => Shown(first), 40, "the first sprite");
                Frames.Run(20, TutorialRig.Frame);
                Assert.IsFalse(second.sprite.renderer.enabled, "went on while the list revealed a pack");
                rig.list.unlockingPack = null;
                rig.list.velocity = -3f;
                Frames.Run(20, TutorialRig.Frame);
                Assert.IsFalse(second.sprite.renderer.enabled, "went on while the list glided");
                rig.list.velocity = 0f;
                Frames.Run(3, TutorialRig.Frame);
                Assert.IsTrue(second.sprite.renderer.enabled);
            }
        }

        [Test]
        public void AWholeTourPlaysClipsFramesTargetsAndEndsByReleasingTheMenu()
        {
            using (TutorialRig rig = new TutorialRig(GameNames.Scenes.Menu, new Vector3(0f, 0f, 5f), Quaternion.identity))
            {
                Vector3[] start = rig.overlay.mesh.vertices;
                Collider target = rig.Target("Play Button", new Vector3(1f, 1f, 5f), new Vector3(1f, 0.5f, 0.1f));
                TutorialItem framed = Item(rig, "Framed", 100f);
                framed.focusTarget = target;
                framed.focusStyle = 1;
                framed.showPointer = true;
                framed.pointerAnchor = rig.scene.Make("Anchor").transform;
                TutorialItem plain = Item(rig, "Plain", 0.3f);
                TutorialItem last = Item(rig, "Last", 100f);
                last.hidePointerFirst = true;
                TutorialStep[] steps = { Step(ClipMarkerA, framed), Step(ClipMarkerA, plain), Step(ClipMarkerB, last) };
                Tour tour = MakeTour(rig, typeof(MenuTutorial), steps);
                tour.tutorial.gameObject.SetActive(true);

                // The host does not advance clips, so what a step plays shows in how long it waits:
                // each clip played forwards or backwards holds the step for its 0.5 s (10 frames).
                Animation clips = tour.tutorial.stepAnimation;

                // Step 1: clip A forwards, then the framed item with the pointer.
                TutorialRig.RunUntil(() => tour.tutorial.stepBusy, 40, "step 1");
                Assert.IsTrue(clips.IsPlaying("StepA"));
                int frames = TutorialRig.RunUntil(() => framed.sprite.renderer.enabled, 40, "step 1's item");
                AssertWithin(9, 12, frames, "step 1: clip A before the item");
                TutorialRig.RunUntil(() => Shown(framed), 10, "step 1's sprite");
                Assert.IsTrue(tour.pointer.enabled);
                Vector3 corner = rig.WorldVertex(5);
                Assert.AreEqual(target.bounds.min.x, corner.x, 1e-3f, "the window's top left");
                Assert.AreEqual(target.bounds.max.y, corner.y, 1e-3f, "the window's top left");
                corner = rig.WorldVertex(11);
                Assert.AreEqual(target.bounds.max.x, corner.x, 1e-3f, "the window's bottom right");
                Assert.AreEqual(target.bounds.min.y, corner.y, 1e-3f, "the window's bottom right");
                Frames.Run(20, TutorialRig.Frame);
                Assert.IsTrue(tour.tutorial.stepBusy, "the framed item's wait ended without a tap");

                TutorialRig.Tap();
                Assert.IsFalse(tour.tutorial.stepBusy);
                Assert.AreEqual(1, tour.tutorial.stepIndex);
                Frames.Run(10, TutorialRig.Frame);
                Assert.AreEqual(1, tour.tutorial.stepIndex, "the next step began without a tap");

                // Step 2, same clip: the first step's sprite and pointer go, the window closes, only
                // the sprite fade-out is waited for.
                TutorialRig.Tap();
                frames = TutorialRig.RunUntil(() => plain.sprite.renderer.enabled, 40, "step 2");
                AssertWithin(0, 5, frames, "step 2: no clip");
                Assert.IsTrue(framed.sprite == null, "the first step's sprite was not removed");
                Assert.IsFalse(tour.pointer.enabled);
                CollectionAssert.AreEqual(start, rig.overlay.mesh.vertices, "the window stayed open");
                TutorialRig.RunUntil(() => !tour.tutorial.stepBusy, 20, "the plain item's time-out");
                Assert.AreEqual(2, tour.tutorial.stepIndex);

                // Step 3, a new clip: A backwards, then B forwards.
                TutorialRig.Tap();
                frames = TutorialRig.RunUntil(() => last.sprite.renderer.enabled, 60, "step 3");
                AssertWithin(19, 25, frames, "step 3: two clips");
                Assert.IsTrue(clips.IsPlaying("StepB"));
                Assert.IsFalse(clips.IsPlaying("StepA"));
                Assert.IsFalse(rig.gate.GetAllowA(), "taps came back before the end");

                // The end: B backwards and the fade-out (0.721 s), then the menu is released.
                TutorialRig.RunUntil(() => Shown(last), 20, "the last sprite");
                TutorialRig.Tap();
                TutorialRig.Tap();
                Assert.IsFalse(rig.gate.GetAllowA());
                frames = TutorialRig.RunUntil(() => tour.tutorial == null, 80, "the tutorial's end");
                AssertWithin(23, 31, frames, "the end: clip B and the fade-out");
                Assert.IsTrue(rig.gate.GetAllowA());
                Assert.AreEqual(0f, rig.list.darknessCalls[rig.list.darknessCalls.Count - 1]);
                Assert.IsFalse(rig.overlay.overlayRenderer.enabled);
                Assert.AreEqual(0f, OverlayAlpha(rig));
                Assert.AreEqual(1, PlayerPrefs.GetInt(GameNames.Preferences.TutorialDone, 0));
                Assert.AreEqual(0, PlayerPrefs.GetInt(GameNames.Preferences.OnlineTutorialDone, 0));
            }
        }

        [Test]
        public void TheOnlineTutorialMarksOnlyItsOwnFlag()
        {
            using (TutorialRig rig = new TutorialRig(GameNames.Scenes.Menu, Vector3.zero, Quaternion.identity))
            {
                Tour tour = MakeTour(rig, typeof(OnlineMenuTutorial), new[] { Step(null, Item(rig, "Online", 0f)) });
                rig.scene.menu.onlineTutorialSeen = false;
                tour.tutorial.gameObject.SetActive(true);
                TutorialRig.RunUntil(() => !tour.tutorial.stepBusy && tour.tutorial.stepIndex == 1, 60, "the only step");
                TutorialRig.Tap();
                TutorialRig.RunUntil(() => tour.tutorial == null, 80, "the online tutorial's end");
                Assert.AreEqual(1, PlayerPrefs.GetInt(GameNames.Preferences.OnlineTutorialDone, 0));
                Assert.IsTrue(rig.scene.menu.onlineTutorialSeen);
                Assert.IsFalse(PlayerPrefs.HasKey(GameNames.Preferences.TutorialDone), "the menu tutorial was marked done too");
            }
        }

        static void AssertWithin(int low, int high, int actual, string what)
        {
            Assert.That(actual, Is.InRange(low, high), what + " took " + actual + " frames");
        }
    }
}
