using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The scene's receiver of button ids: each id, the watched button's state when it arrived and
    // the click sources playing then.
    public class RecordingSceneController : SceneControllerBase
    {
        public List<string> received = new List<string>();
        public TapButton watched;          // may be null
        public int watchedStateOnButton = -1;
        public int clicksPlayingOnButton = -1;
        public AudioClip click;            // may be null

        public override void OnButton(string buttonId)
        {
            received.Add(buttonId);
            if (watched != null)
                watchedStateOnButton = watched.state;
            clicksPlayingOnButton = TapScene.ClicksPlaying(click);
        }
    }

    // A tap input whose views are shown through the virtual slot: it records each name.
    public class ViewRecordingTapInput : TapInput
    {
        public List<string> shown = new List<string>();

        public override void ShowView(string name)
        {
            shown.Add(name);
            base.ShowView(name);
        }
    }

    // A camera at z = -10 looking along +z at unit boxes on the z = 0 plane, with a tap input, a
    // recording controller and the state materials of the buttons; every object goes at the end.
    internal sealed class TapScene : System.IDisposable
    {
        public readonly List<GameObject> made = new List<GameObject>();
        public readonly Camera camera;
        public readonly TapInput tap;
        public readonly RecordingSceneController controller;
        public readonly Material up, pressed, plain;

        public TapScene(int platform) : this(platform, typeof(TapInput)) { }

        public TapScene(int platform, System.Type tapType)
        {
            Time.timeScale = 1;
            Frames.SetDevice(platform, "iPad3,4");
            Frames.SetPointer(false, 0, 0);
            Frames.Run(2, 0.02);
            GameObject eye = Make(new GameObject("Tap Camera", typeof(Camera)));
            eye.transform.position = new Vector3(0, 0, -10);
            camera = (Camera)eye.GetComponent(typeof(Camera));
            up = MaterialOf(0.2f, 0.2f, 0.2f);
            pressed = MaterialOf(0.9f, 0.1f, 0.1f);
            plain = MaterialOf(0.1f, 0.1f, 0.9f);
            controller = (RecordingSceneController)Make(new GameObject("Controller")).AddComponent(typeof(RecordingSceneController));
            // Set before the first frame, whose Start runs Init.
            tap = (TapInput)Make(new GameObject("Tap Input")).AddComponent(tapType);
            tap.rayCamera = camera;
            tap.controller = controller;
            controller.tapInput = tap;
        }

        public GameObject Make(GameObject gameObject)
        {
            made.Add(gameObject);
            return gameObject;
        }

        Material MaterialOf(float r, float g, float b)
        {
            return Make(Frames.MakeRendererObject(1, r, g, b, 1)).renderer.sharedMaterial;
        }

        // A unit box with a renderer showing `plain`, at (x, y, z).
        public GameObject Box(string name, float x, float y, float z)
        {
            GameObject box = Make(Frames.MakeRendererObject(1, 0.1f, 0.1f, 0.9f, 1));
            box.name = name;
            box.renderer.sharedMaterial = plain;
            BoxCollider collider = (BoxCollider)box.AddComponent(typeof(BoxCollider));
            collider.size = new Vector3(1, 1, 1);
            box.transform.position = new Vector3(x, y, z);
            return box;
        }

        public TapButton Button(string id, float x, bool fireOnPress)
        {
            TapButton button = (TapButton)Box(id, x, 0, 0).AddComponent(typeof(TapButton));
            button.buttonId = id;
            button.fireOnPress = fireOnPress;
            button.stateMaterials = new Material[] { up, pressed };
            return button;
        }

        public Vector3 ScreenOf(Component component)
        {
            return camera.WorldToScreenPoint(component.transform.position);
        }

        public Vector3 Empty { get { return camera.WorldToScreenPoint(new Vector3(0, 4, 0)); } }

        // One frame with the pointer held or not over a screen point.
        public void Frame(bool held, Vector3 at)
        {
            Frames.SetPointer(held, at.x, at.y);
            Frames.Run(1, 0.02);
        }

        public void Frame(bool held, Component over) { Frame(held, ScreenOf(over)); }

        public static int ClicksPlaying(AudioClip click)
        {
            if (click == null || SoundManager.instance == null || SoundManager.instance.pool == null)
                return 0;
            int playing = 0;
            foreach (AudioSource source in SoundManager.instance.pool)
                if (source != null && source.clip == click && source.isPlaying)
                    ++playing;
            return playing;
        }

        public void Dispose()
        {
            Frames.UnwatchLog();
            Frames.SetPointer(false, 0, 0);
            foreach (GameObject gameObject in made)
                if (gameObject)
                    Object.DestroyImmediate(gameObject);
            made.Clear();
            Frames.SetDevice(8, "iPad3,4");
            Frames.Run(1, 0.02);
        }
    }

    // The gate of the three allow flags, the taps of the touch and the pointer players, views and
    // the buttons' state materials.
    [TestFixture]
    public class TapInputTests
    {
        const int IPhone = 8, Android = 11, Desktop = 2;

        [Test]
        public void TheGateIsOpenOnlyWithAllThreeFlagsWhateverTheOrderOfTheSetters()
        {
            using (TapScene scene = new TapScene(IPhone))
            {
                TapButton a = scene.Button("A", 0, false);
                scene.Frame(false, scene.Empty); // Start: Init
                for (int flags = 0; flags < 8; ++flags)
                {
                    bool allowA = (flags & 1) != 0, allowB = (flags & 2) != 0, allowC = (flags & 4) != 0;
                    bool open = allowA && allowB && allowC;
                    // From every starting gate, and with each setter last.
                    for (int last = 0; last < 3; ++last)
                    {
                        string what = "A " + allowA + " B " + allowB + " C " + allowC + " last " + last;
                        scene.tap.SetAllowA(last == 0 ? !allowA : allowA);
                        scene.tap.SetAllowB(last == 1 ? !allowB : allowB);
                        scene.tap.SetAllowC(last == 2 ? !allowC : allowC);
                        if (last == 0) scene.tap.SetAllowA(allowA);
                        if (last == 1) scene.tap.SetAllowB(allowB);
                        if (last == 2) scene.tap.SetAllowC(allowC);
                        Assert.AreEqual(open, scene.tap.isEnabled, what);
                        Assert.AreEqual(open, scene.tap.IsEnabled, what);
                        Assert.AreEqual(allowA, scene.tap.GetAllowA(), what);
                        Assert.AreEqual(allowB, scene.tap.GetAllowB(), what);
                        Assert.AreEqual(allowC, scene.tap.GetAllowC(), what);
                    }
                    int before = scene.controller.received.Count;
                    scene.tap.SendButton("sent");
                    Assert.AreEqual(before + (open ? 1 : 0), scene.controller.received.Count, "flags " + flags);
                    // A whole tap on A while the gate is as set.
                    scene.Frame(true, a);
                    Assert.AreEqual(open ? 1 : 0, a.state, "flags " + flags);
                    scene.Frame(false, a);
                    Assert.AreEqual(before + (open ? 2 : 0), scene.controller.received.Count, "flags " + flags);
                }
            }
        }

        [Test]
        public void AClosedGateLeavesButtonsAsTheyShowedAndALiftItDidNotSeeFiresNothing()
        {
            using (TapScene scene = new TapScene(IPhone))
            {
                TapButton a = scene.Button("A", 0, false);
                scene.Frame(false, scene.Empty);
                scene.Frame(true, a);
                Assert.AreEqual(1, a.state);
                scene.tap.SetAllowB(false);
                scene.Frame(true, scene.Empty);
                scene.Frame(false, a);
                Assert.AreEqual(1, a.state, "the closed gate releases nothing");
                Assert.AreEqual(a.stateMaterials[1], a.renderer.sharedMaterial);
                Assert.IsEmpty(scene.controller.received);
                scene.tap.SetAllowB(true);
                // The press of before the gate closed does not carry over the unseen lift.
                scene.Frame(true, scene.Empty);
                scene.Frame(false, a);
                Assert.IsEmpty(scene.controller.received);
                Assert.AreEqual(0, a.state);
            }
        }

        [Test]
        public void OnTheIPhoneAFireOnPressButtonFiresOnTheTouchDownAndNeverShowsPressed()
        {
            using (TapScene scene = new TapScene(IPhone))
            {
                TapButton a = scene.Button("A", 0, true);
                scene.Frame(false, scene.Empty);
                scene.Frame(false, a); // hovering means nothing on a touch screen
                Assert.IsEmpty(scene.controller.received);
                scene.Frame(true, a);
                Assert.AreEqual(new[] { "A" }, scene.controller.received.ToArray(), "on the frame of the touch-down");
                Assert.AreEqual(0, a.state);
                for (int i = 0; i < 3; ++i)
                {
                    scene.Frame(true, a);
                    Assert.AreEqual(0, a.state);
                }
                scene.Frame(false, a);
                Assert.AreEqual(1, scene.controller.received.Count);
                Assert.AreEqual(scene.plain, a.renderer.sharedMaterial, "never shown pressed, so never re-dressed");
            }
        }

        [Test]
        public void OnTheIPhoneAButtonShowsPressedWhileItsFingerStaysAndFiresWhenLiftedOverIt()
        {
            using (TapScene scene = new TapScene(IPhone))
            {
                TapButton a = scene.Button("A", 0, false);
                scene.controller.watched = a;
                scene.Frame(false, scene.Empty);
                Assert.AreEqual(scene.plain, a.renderer.sharedMaterial, "a button starts without touching its material");
                scene.Frame(true, a);
                Assert.AreEqual(1, a.state);
                Assert.AreEqual(scene.pressed, a.renderer.sharedMaterial);
                Assert.AreSame(a, scene.tap.pressedButton);
                scene.Frame(true, a);
                Assert.AreEqual(1, a.state);
                Assert.IsEmpty(scene.controller.received);
                scene.Frame(false, a);
                Assert.AreEqual(new[] { "A" }, scene.controller.received.ToArray());
                Assert.AreEqual(1, scene.controller.watchedStateOnButton, "the controller hears it before the release");
                Assert.AreEqual(0, a.state);
                Assert.AreEqual(scene.up, a.renderer.sharedMaterial);
                Assert.IsNull(scene.tap.pressedButton);
            }
        }

        [Test]
        public void SlidingOffAndBackReleasesAndPressesAgainAndTheLiftFiresOnce()
        {
            int[] platforms = { IPhone, Android, Desktop };
            foreach (int platform in platforms)
                using (TapScene scene = new TapScene(platform))
                {
                    TapButton a = scene.Button("A", 0, false);
                    scene.Frame(false, scene.Empty);
                    int[] states = new int[4];
                    scene.Frame(true, a);
                    states[0] = a.state;
                    scene.Frame(true, scene.Empty);
                    states[1] = a.state;
                    scene.Frame(true, a);
                    states[2] = a.state;
                    scene.Frame(false, a);
                    states[3] = a.state;
                    Assert.AreEqual(new[] { 1, 0, 1, 0 }, states, "platform " + platform);
                    Assert.AreEqual(new[] { "A" }, scene.controller.received.ToArray(), "platform " + platform);
                }
        }

        [Test]
        public void DownOnOneButtonAndUpOnAnotherFiresNothingAndClearsThePress()
        {
            int[] platforms = { IPhone, Desktop };
            foreach (int platform in platforms)
                using (TapScene scene = new TapScene(platform))
                {
                    TapButton a = scene.Button("A", -2, false);
                    TapButton b = scene.Button("B", 2, false);
                    scene.Frame(false, scene.Empty);
                    scene.Frame(true, a);
                    scene.Frame(true, b);
                    Assert.AreEqual(0, b.state, "platform " + platform + ": B was not pressed");
                    scene.Frame(false, b);
                    Assert.IsEmpty(scene.controller.received, "platform " + platform);
                    Assert.IsNull(scene.tap.pressedButton, "platform " + platform);
                    Assert.AreEqual(0, a.state);
                    Assert.AreEqual(0, b.state);
                }
        }

        [Test]
        public void AStalePressNeverFires()
        {
            int[] platforms = { IPhone, Desktop };
            foreach (int platform in platforms)
                using (TapScene scene = new TapScene(platform))
                {
                    TapButton a = scene.Button("A", 0, false);
                    GameObject wall = scene.Box("Wall", 3, 0, 0);
                    scene.Frame(false, scene.Empty);
                    // Down on A, lifted over empty space: the lift ends the press.
                    scene.Frame(true, a);
                    scene.Frame(false, scene.Empty);
                    Assert.IsNull(scene.tap.pressedButton, "platform " + platform);
                    scene.Frame(true, scene.Empty);
                    scene.Frame(false, a);
                    // Down on A, lifted over a collider without a button.
                    scene.Frame(true, a);
                    scene.Frame(false, scene.ScreenOf(wall.transform));
                    Assert.IsNull(scene.tap.pressedButton, "platform " + platform);
                    scene.Frame(true, scene.Empty);
                    scene.Frame(false, a);
                    Assert.IsEmpty(scene.controller.received, "platform " + platform);
                }
        }

        [Test]
        public void OnThePointerPlayersHoverHighlightsAFireOnPressButtonAndANormalOneFiresOnRelease()
        {
            int[] platforms = { Desktop, Android };
            foreach (int platform in platforms)
                using (TapScene scene = new TapScene(platform))
                {
                    string what = "platform " + platform;
                    TapButton quick = scene.Button("Quick", -2, true);
                    TapButton normal = scene.Button("Normal", 2, false);
                    scene.Frame(false, scene.Empty);
                    if (platform == Desktop)
                    {
                        scene.Frame(false, quick);
                        Assert.AreEqual(1, quick.state, what + ": hovered");
                        Assert.AreEqual(scene.pressed, quick.renderer.sharedMaterial, what);
                        scene.Frame(false, normal);
                        Assert.AreEqual(0, quick.state, what + ": left");
                        Assert.AreEqual(0, normal.state, what + ": hovering does not press a normal button");
                    }
                    scene.Frame(true, quick);
                    Assert.AreEqual(new[] { "Quick" }, scene.controller.received.ToArray(), what + ": fired on the down");
                    scene.Frame(false, quick);
                    scene.Frame(true, normal);
                    Assert.AreEqual(1, scene.controller.received.Count, what + ": not on the down");
                    Assert.AreEqual(1, normal.state, what);
                    scene.Frame(false, normal);
                    Assert.AreEqual(new[] { "Quick", "Normal" }, scene.controller.received.ToArray(), what);
                    Assert.AreEqual(0, normal.state, what);
                }
        }

        [Test]
        public void HoverFramesReleaseAButtonOnceItCanBeReleasedAndPassOverADestroyedOne()
        {
            using (TapScene scene = new TapScene(Desktop))
            {
                TapButton quick = scene.Button("Quick", -2, true);
                TapButton other = scene.Button("Other", 2, true);
                scene.Frame(false, scene.Empty);
                scene.Frame(false, quick);
                Assert.AreEqual(1, quick.state);
                // Not interactable, it cannot be set back, so it stays shown pressed...
                quick.interactable = false;
                scene.Frame(false, other);
                Assert.AreEqual(1, quick.state);
                Assert.AreEqual(1, other.state);
                // ...until it can: the next frame over nothing releases both.
                quick.interactable = true;
                scene.Frame(false, scene.Empty);
                Assert.AreEqual(0, quick.state);
                Assert.AreEqual(0, other.state);
                Assert.AreEqual(scene.up, quick.renderer.sharedMaterial);
                Assert.AreEqual(scene.up, other.renderer.sharedMaterial);
                // A button destroyed while shown pressed is passed over; the frame still reaches the hit.
                scene.Frame(false, other);
                Object.DestroyImmediate(other.gameObject);
                scene.Frame(false, quick);
                Assert.AreEqual(1, quick.state);
                scene.Frame(false, scene.Empty);
                Assert.AreEqual(0, quick.state);
            }
        }

        [Test]
        public void ATapFindsTheButtonThatReplacedTheOneLastHoveredOnItsCollider()
        {
            using (TapScene scene = new TapScene(Desktop))
            {
                TapButton first = scene.Button("First", 0, true);
                GameObject box = first.gameObject;
                scene.Frame(false, scene.Empty);
                scene.Frame(false, first);
                Assert.AreEqual(1, first.state);
                Object.DestroyImmediate(first);
                TapButton second = (TapButton)box.AddComponent(typeof(TapButton));
                second.buttonId = "Second";
                second.fireOnPress = true;
                second.stateMaterials = new Material[] { scene.up, scene.pressed };
                scene.Frame(false, scene.Empty); // its Start
                scene.Frame(true, second);
                Assert.AreEqual(new[] { "Second" }, scene.controller.received.ToArray());
            }
        }

        [Test]
        public void AFiredButtonReachesTheControllerFirstThenClicksThenAllAreReleased()
        {
            using (TapScene scene = new TapScene(IPhone))
            {
                AudioClip click = AudioClip.Create("click", 4410, 1, 44100, false, false);
                TapButton a = scene.Button("A", -2, false);
                TapButton b = scene.Button("B", 2, false);
                a.clickSound = click;
                scene.controller.watched = a;
                scene.controller.click = click;
                scene.Frame(false, scene.Empty);
                scene.Frame(true, a);
                b.state = 1; // shown pressed by some other path: the fire releases every listed button
                scene.Frame(false, a);
                Assert.AreEqual(new[] { "A" }, scene.controller.received.ToArray());
                Assert.AreEqual(1, scene.controller.watchedStateOnButton, "not released yet");
                Assert.AreEqual(0, scene.controller.clicksPlayingOnButton, "no click yet");
                Assert.AreEqual(1, TapScene.ClicksPlaying(click));
                Assert.AreEqual(0, a.state);
                Assert.AreEqual(0, b.state);
                Object.DestroyImmediate(click);
            }
        }

        [Test]
        public void AButtonMadeAfterInitIsListedOnItsFirstHit()
        {
            using (TapScene scene = new TapScene(IPhone))
            {
                TapButton a = scene.Button("A", -2, false);
                scene.Frame(false, scene.Empty);
                Assert.AreEqual(1, scene.tap.buttons.Count);
                TapButton late = scene.Button("Late", 2, false);
                scene.Frame(false, scene.Empty); // its Start
                Assert.IsFalse(scene.tap.buttons.Contains(late));
                scene.Frame(true, late);
                Assert.IsTrue(scene.tap.buttons.Contains(late));
                Assert.AreEqual(2, scene.tap.buttons.Count);
                // Listed, it is released with the others.
                scene.Frame(false, late);
                Assert.AreEqual(new[] { "Late" }, scene.controller.received.ToArray());
                Assert.AreEqual(0, late.state);
                Assert.AreEqual(0, a.state);
            }
        }

        [Test]
        public void StateMaterialsChangeOnlyWithTwoOrMoreAndOnlyOnARealChange()
        {
            using (TapScene scene = new TapScene(IPhone))
            {
                TapButton none = scene.Button("None", -3, false);
                none.stateMaterials = null;
                TapButton one = scene.Button("One", 0, false);
                one.stateMaterials = new Material[] { scene.up };
                TapButton gap = scene.Button("Gap", 3, false);
                gap.stateMaterials = new Material[] { scene.up, null };
                scene.Frame(false, scene.Empty);
                TapButton[] buttons = { none, one, gap };
                foreach (TapButton button in buttons)
                {
                    button.SetState(1);
                    Assert.AreEqual(1, button.state, button.buttonId);
                    Assert.AreEqual(scene.plain, button.renderer.sharedMaterial, button.buttonId);
                }
                gap.SetState(0);
                Assert.AreEqual(scene.up, gap.renderer.sharedMaterial, "two entries: the set one is shown");
                gap.renderer.sharedMaterial = scene.plain;
                gap.SetState(0);
                Assert.AreEqual(scene.plain, gap.renderer.sharedMaterial, "the same state touches nothing");
            }
        }

        [Test]
        public void ATargetRendererShowsTheStatesAndANonInteractableButtonKeepsItsState()
        {
            using (TapScene scene = new TapScene(Desktop))
            {
                TapButton a = scene.Button("A", 0, true);
                GameObject face = scene.Box("Face", 0, 3, 5);
                a.targetRenderer = face.renderer;
                scene.Frame(false, scene.Empty);
                Assert.AreSame(face.renderer, a.shownRenderer);
                scene.Frame(false, a);
                Assert.AreEqual(scene.pressed, face.renderer.sharedMaterial);
                Assert.AreEqual(scene.plain, a.renderer.sharedMaterial);
                a.interactable = false;
                a.SetState(0);
                Assert.AreEqual(1, a.state);
                scene.Frame(true, a);
                scene.Frame(false, a);
                Assert.IsEmpty(scene.controller.received, "a non-interactable button does not fire");
            }
        }

        [Test]
        public void ARayOnAColliderWithoutAButtonOrOnANonInteractableOneReleasesNothing()
        {
            using (TapScene scene = new TapScene(Desktop))
            {
                TapButton a = scene.Button("A", -3, true);
                GameObject wall = scene.Box("Wall", 0, 0, 0);
                TapButton off = scene.Button("Off", 3, false);
                off.interactable = false;
                scene.Frame(false, scene.Empty);
                scene.Frame(false, a);
                Assert.AreEqual(1, a.state);
                scene.Frame(false, scene.ScreenOf(wall.transform));
                Assert.AreEqual(1, a.state, "over a collider without a button");
                scene.Frame(false, off);
                Assert.AreEqual(1, a.state, "over a non-interactable button");
                scene.Frame(false, scene.Empty);
                Assert.AreEqual(0, a.state, "over nothing every button is released");
            }
        }

        [Test]
        public void AButtonOnTheIgnoreRaycastLayerIsNeverHit()
        {
            using (TapScene scene = new TapScene(IPhone))
            {
                scene.Button("Behind", 0, false);
                TapButton hidden = scene.Button("Hidden", 0, true);
                hidden.transform.position = new Vector3(0, 0, -2);
                hidden.gameObject.layer = 2;
                scene.Frame(false, scene.Empty);
                scene.Frame(true, hidden);
                scene.Frame(false, hidden);
                Assert.AreEqual(new[] { "Behind" }, scene.controller.received.ToArray());
            }
        }

        [Test]
        public void AButtonDestroyedWhilePressedAndListedIsPassedOver()
        {
            int[] platforms = { IPhone, Desktop };
            foreach (int platform in platforms)
                using (TapScene scene = new TapScene(platform))
                {
                    TapButton a = scene.Button("A", -2, false);
                    TapButton b = scene.Button("B", 2, false);
                    // A's states show on a face that outlives it.
                    GameObject face = scene.Box("Face", 0, 3, 5);
                    a.targetRenderer = face.renderer;
                    scene.Frame(false, scene.Empty);
                    scene.Frame(true, a);
                    Assert.AreEqual(scene.pressed, face.renderer.sharedMaterial);
                    Vector3 at = scene.ScreenOf(a);
                    Object.DestroyImmediate(a.gameObject);
                    Frames.WatchLog();
                    scene.Frame(true, at);
                    scene.Frame(false, at);
                    scene.tap.ReleaseAll();
                    Assert.AreEqual(scene.pressed, face.renderer.sharedMaterial, "the gone button was passed over");
                    scene.Frame(true, b);
                    scene.Frame(false, b);
                    Assert.AreEqual(0, Frames.WatchedErrors(), Frames.WatchedMessages());
                    Assert.AreEqual(new[] { "B" }, scene.controller.received.ToArray(), "platform " + platform);
                }
        }

        [Test]
        public void AnUnknownIdReachesTheControllerAndAMissingControllerIsLoggedOnce()
        {
            using (TapScene scene = new TapScene(IPhone))
            {
                scene.Frame(false, scene.Empty);
                Frames.WatchLog();
                scene.tap.SendButton("NoSuchButton");
                Assert.AreEqual(new[] { "NoSuchButton" }, scene.controller.received.ToArray());
                Assert.AreEqual(0, Frames.WatchedErrors(), Frames.WatchedMessages());
                scene.tap.controller = null;
                scene.tap.SendButton("one");
                scene.tap.SendButton("two");
                Assert.AreEqual(1, Frames.WatchedErrors(), Frames.WatchedMessages());
            }
        }

        static TapView View(TapScene scene, string name, float x, float y, float z)
        {
            TapView view = new TapView();
            view.name = name;
            view.anchor = scene.Make(new GameObject("Anchor " + name)).transform;
            view.anchor.position = new Vector3(x, y, z);
            return view;
        }

        [Test]
        public void InitShowsTheFirstViewThroughTheVirtualSlotAndViewsMoveOnlyTheMaskedAxes()
        {
            using (TapScene scene = new TapScene(IPhone, typeof(ViewRecordingTapInput)))
            {
                ViewRecordingTapInput tap = (ViewRecordingTapInput)scene.tap;
                TapView main = View(scene, "Main", 4, 5, 6);
                TapView list = View(scene, "List", 20, -3, 99);
                TapView twinA = View(scene, "Twin", 1, 1, 1);
                TapView twinB = View(scene, "Twin", 7, 8, 9);
                tap.views = new TapView[] { main, list, twinA, twinB };
                tap.axisMask = new AxisMask3(1, 1, 0);
                scene.Frame(false, scene.Empty);
                Assert.AreEqual(new[] { "Main" }, tap.shown.ToArray());
                Assert.AreEqual(0, tap.inverseMask.x);
                Assert.AreEqual(0, tap.inverseMask.y);
                Assert.AreEqual(1, tap.inverseMask.z);
                Assert.AreSame(scene.camera.transform, tap.cameraTransform);
                Assert.AreSame(main, tap.currentView);
                Assert.AreEqual("Main", tap.currentViewName);
                Assert.AreEqual(new Vector3(4, 5, -10), scene.camera.transform.position, "x and y from the anchor, z kept");

                tap.ShowView("Nowhere");
                Assert.AreEqual(new Vector3(4, 5, -10), scene.camera.transform.position);
                Assert.AreEqual("Main", tap.currentViewName);
                Assert.AreSame(main, tap.currentView);

                tap.ShowView("List");
                Assert.AreEqual(new Vector3(20, -3, -10), scene.camera.transform.position);
                tap.ShowView("Twin");
                Assert.AreSame(twinB, tap.currentView, "the last of the name stays");
                Assert.AreEqual("Twin", tap.currentViewName);
                Assert.AreEqual(new Vector3(7, 8, -10), scene.camera.transform.position);

                tap.axisMask = new AxisMask3(0, 0, 1);
                tap.inverseMask = new AxisMask3(1, 1, 0);
                tap.ShowView("Main");
                Assert.AreEqual(new Vector3(7, 8, 6), scene.camera.transform.position);
            }
        }

        [Test]
        public void AConfiguredCurrentViewIsShownAtInitAndAViewWithoutAnchorLeavesTheCamera()
        {
            using (TapScene scene = new TapScene(IPhone))
            {
                TapView main = View(scene, "Main", 4, 5, 6);
                TapView loose = new TapView();
                loose.name = "Loose";
                scene.tap.views = new TapView[] { main, loose };
                scene.tap.currentView = loose;
                scene.tap.axisMask = new AxisMask3(1, 1, 1);
                Frames.WatchLog();
                scene.Frame(false, scene.Empty);
                Assert.AreEqual(1, Frames.WatchedErrors(), Frames.WatchedMessages());
                Assert.AreEqual(new Vector3(0, 0, -10), scene.camera.transform.position);
                Assert.AreEqual("Loose", scene.tap.currentViewName);
                scene.tap.ShowView("Main");
                Assert.AreEqual(new Vector3(4, 5, 6), scene.camera.transform.position);
            }
        }
    }

    // The sprite button's pressed look and the follower along local x.
    [TestFixture]
    public class PressButtonVisualAndAxisFollowerTests
    {
        [Test]
        public void PressSinksAndReleaseRaisesTheButtonWithTheirMaterials()
        {
            using (TweenScene scene = new TweenScene())
            {
                GameObject sprite = scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
                Material pressed = scene.Adopt(Frames.MakeRendererObject(1, 1, 0, 0, 1)).renderer.sharedMaterial;
                Material released = scene.Adopt(Frames.MakeRendererObject(1, 0, 1, 0, 1)).renderer.sharedMaterial;
                sprite.transform.localPosition = new Vector3(3, 4, 5);
                PressButtonVisual visual = (PressButtonVisual)sprite.AddComponent(typeof(PressButtonVisual));
                visual.buttonRenderer = sprite.renderer;
                visual.pressedMaterial = pressed;
                visual.releasedMaterial = released;
                Assert.AreSame(sprite.transform, visual.cachedTransform);
                visual.Press();
                Assert.AreEqual(new Vector3(3, 4, -0.1f), sprite.transform.localPosition);
                Assert.AreEqual(pressed, sprite.renderer.sharedMaterial);
                float pressedZ = sprite.transform.localPosition.z;
                visual.Release();
                Assert.AreEqual(new Vector3(3, 4, 0.1f), sprite.transform.localPosition);
                Assert.AreEqual(released, sprite.renderer.sharedMaterial);
                Assert.AreEqual(0.2f, sprite.transform.localPosition.z - pressedZ, 1e-6f);
                // Without a renderer only the depth changes.
                visual.buttonRenderer = null;
                visual.Press();
                Assert.AreEqual(-0.1f, sprite.transform.localPosition.z, 1e-6f);
                Assert.AreEqual(released, sprite.renderer.sharedMaterial);
            }
        }

        static AxisFollower Follower(TweenScene scene, float startX, float targetX)
        {
            GameObject target = scene.Make("Target");
            target.transform.localPosition = new Vector3(targetX, 0, 0);
            GameObject self = scene.Make("Follower");
            self.transform.localPosition = new Vector3(startX, 2, 3);
            AxisFollower follower = (AxisFollower)self.AddComponent(typeof(AxisFollower));
            follower.SetTarget(target.transform);
            follower.minDistance = 0;
            follower.maxDistance = 1000;
            return follower;
        }

        [Test]
        public void OneStepMatchesTheClosedForm()
        {
            using (TweenScene scene = new TweenScene())
            {
                AxisFollower follower = Follower(scene, 0, 10);
                follower.acceleration = 4;
                follower.damping = 0.5f;
                follower.velocity = 1;
                follower.maxDistance = 3; // the clamp does not touch the direction
                const float dt = 0.1f;
                Frames.Run(1, dt);
                // v1 = (v0 + a s dt)(1 - k dt), x1 = x0 + v1 dt.
                float v1 = (1f + 4f * 1f * dt) * (1f - 0.5f * dt);
                Assert.AreEqual(v1, follower.velocity, 1e-5f);
                Assert.AreEqual(v1 * dt, follower.transform.localPosition.x, 1e-5f);
                Assert.AreEqual(2f, follower.transform.localPosition.y);
                Assert.AreEqual(3f, follower.transform.localPosition.z);
                Assert.AreSame(follower.target, follower.GetTarget());
                // From the other side the acceleration points back.
                AxisFollower back = Follower(scene, 5, -5);
                back.acceleration = 2;
                Frames.Run(1, dt);
                Assert.AreEqual(-2f * dt, back.velocity, 1e-5f);
                Assert.AreEqual(5f - 2f * dt * dt, back.transform.localPosition.x, 1e-5f);
            }
        }

        static List<float> Run(AxisFollower follower, int frames, float dt)
        {
            List<float> xs = new List<float>();
            for (int i = 0; i < frames; ++i)
            {
                Frames.Run(1, dt);
                xs.Add(follower.transform.localPosition.x);
            }
            return xs;
        }

        static int Crossings(List<float> xs, float target)
        {
            int crossings = 0;
            for (int i = 1; i < xs.Count; ++i)
                if ((xs[i - 1] - target) * (xs[i] - target) < 0)
                    ++crossings;
            return crossings;
        }

        [Test]
        public void WithoutDampingItOscillatesAroundTheTarget()
        {
            using (TweenScene scene = new TweenScene())
            {
                AxisFollower follower = Follower(scene, 0, 10);
                follower.acceleration = 20;
                follower.damping = 0;
                // A swing of 10 units at 20 units/s² takes 1 s each way: 12 s hold about six crossings.
                List<float> xs = Run(follower, 600, 0.02f);
                Assert.GreaterOrEqual(Crossings(xs, 10), 4);
                // Undamped, it swings out as far as it started on the other side.
                float farthest = 0;
                foreach (float x in xs)
                    farthest = Mathf.Max(farthest, x);
                Assert.AreEqual(20f, farthest, 1.0f);
            }
        }

        [Test]
        public void ItSnapsWhenCloseAndSlowAndNeverWhileTheLowerClampReachesTheSnapDistance()
        {
            using (TweenScene scene = new TweenScene())
            {
                // Close and slow: the position becomes the target's before this frame's step.
                AxisFollower near = Follower(scene, 9.95f, 10);
                near.acceleration = 1;
                near.velocity = 0.05f;
                near.stopDistance = 0.1f;
                near.stopSpeed = 0.1f;
                const float dt = 0.02f;
                Frames.Run(1, dt);
                float v = 1f * 1f * dt;
                Assert.AreEqual(v, near.velocity, 1e-6f, "restarted from 0");
                Assert.AreEqual(10f + v * dt, near.transform.localPosition.x, 1e-5f);

                // Close but fast: no snap.
                AxisFollower fast = Follower(scene, 9.95f, 10);
                fast.acceleration = 1;
                fast.velocity = 0.5f;
                fast.stopDistance = 0.1f;
                fast.stopSpeed = 0.1f;
                Frames.Run(1, dt);
                Assert.AreEqual(9.95f + (0.5f + dt) * dt, fast.transform.localPosition.x, 1e-5f);

                // A lower clamp at the snap distance keeps every measured distance out of it.
                AxisFollower clamped = Follower(scene, 10, 10);
                clamped.acceleration = 1;
                clamped.damping = 0;
                clamped.velocity = 0.05f;
                clamped.stopDistance = 0.1f;
                clamped.stopSpeed = 10;
                clamped.minDistance = 0.1f;
                float expectedVelocity = 0.05f;
                float expectedX = 10;
                for (int i = 0; i < 20; ++i)
                {
                    Frames.Run(1, dt);
                    float direction = 10f - expectedX >= 0 ? 1f : -1f;
                    expectedVelocity += direction * dt;
                    expectedX += expectedVelocity * dt;
                    Assert.AreEqual(expectedVelocity, clamped.velocity, 1e-5f, "frame " + i);
                    Assert.AreEqual(expectedX, clamped.transform.localPosition.x, 1e-4f, "frame " + i);
                }
            }
        }

        [Test]
        public void WithoutATargetNothingMoves()
        {
            using (TweenScene scene = new TweenScene())
            {
                AxisFollower follower = Follower(scene, 1, 10);
                follower.acceleration = 5;
                follower.velocity = 3;
                follower.SetTarget(null);
                Frames.Run(3, 0.02f);
                Assert.AreEqual(1f, follower.transform.localPosition.x);
                Assert.AreEqual(3f, follower.velocity);
            }
        }
    }
}
