using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The hint card that pauses the game, its two triggers, its pointer and the fading input hints.
    [TestFixture]
    public class HintTests
    {
        const int Space = 32, UpArrow = 273;
        const int PauseTag = 20078;   // past the built-in tags
        LevelScene m_Scene;

        // A clip of one second that moves its object along x.
        public static AnimationClip OneSecondClip()
        {
            AnimationClip clip = new AnimationClip();
            clip.name = "OneSecond";
            clip.SetCurve("", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0, 0, 1, 1));
            return clip;
        }

        [SetUp]
        public void SetUp() { Open(2, 1280, 720); }

        void Open(int platform, int width, int height)
        {
            m_Scene = new LevelScene(platform, GameNames.Scenes.Play, false);
            Frames.SetScreen(width, height);
            LevelScene.ForgetDevice();   // the type follows this screen
            Frames.RegisterTag(5, "MainCamera");
            Frames.RegisterTag(PauseTag, GameNames.Tags.HintPause);
            HintOverlay.shownAt = float.MaxValue;
        }

        [TearDown]
        public void TearDown()
        {
            Fingers.Set(0, 0, 0);
            Frames.SetKey(Space, false);
            Frames.SetKey(UpArrow, false);
            HintOverlay.shownAt = float.MaxValue;
            TrackProgressBar.Instance = null;
            m_Scene.Dispose();
        }

        HintOverlay Card(bool showAtStart)
        {
            GameObject card = m_Scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
            card.name = "HintCard";
            HintOverlay overlay = (HintOverlay)card.AddComponent(typeof(HintOverlay));
            overlay.showAtStart = showAtStart;
            overlay.desktopText = "Press Space";
            overlay.mobileText = "Tap";
            overlay.textMesh = (TextMesh)card.AddComponent(typeof(TextMesh));
            return overlay;
        }

        // The card shown over a paused game, as a trigger shows it.
        HintOverlay PausedCard()
        {
            HintOverlay card = Card(false);
            Frames.Run(1, 0.02);
            TimeScaleControl.Pause();
            card.Show();
            return card;
        }

        static void AssertRunning(bool running, string what)
        {
            Assert.AreEqual(running ? 1f : 0f, Time.timeScale, what);
            if (running)
                Assert.AreEqual(0.025f, Time.fixedDeltaTime, what);
        }

        [Test]
        public void ATapOrSpaceBeforeTheGuardTimeDoesNothingAndAfterItResumes()
        {
            foreach (bool mobile in new[] { false, true })
            {
                TearDown();
                if (mobile)
                    Open(8, 1024, 768);
                else
                    Open(2, 1280, 720);
                HintOverlay card = PausedCard();
                Frames.Run(5, 0.1);                 // 0.5 s of real time
                Press(mobile);
                Assert.IsTrue(card.shown, "at 0.5 s, mobile " + mobile);
                AssertRunning(false, "at 0.5 s, mobile " + mobile);
                Frames.Run(4, 0.1);                 // 0.9 s
                Press(mobile);
                Assert.IsFalse(card.shown, "at 0.9 s, mobile " + mobile);
                AssertRunning(true, "at 0.9 s, mobile " + mobile);
                Assert.AreEqual(float.MaxValue, HintOverlay.shownAt);
            }
        }

        // One tap or press in the frame the card reads it.
        static void Press(bool mobile)
        {
            if (mobile)
                Fingers.Set(1, 500, 300);
            else
                Frames.SetKey(Space, true);
            Frames.Run(1, 0.0);
            Fingers.Set(0, 0, 0);
            Frames.SetKey(Space, false);
            Frames.Run(1, 0.0);
        }

        [Test]
        public void HoldingTheAxisDismissesOnTheFirstFrameAfterTheGuardTime()
        {
            HintOverlay card = PausedCard();
            Frames.SetKey(UpArrow, true);
            for (int frame = 1; frame <= 3; ++frame)
            {
                Frames.Run(1, 0.25);
                Assert.IsTrue(card.shown, "at " + 0.25 * frame + " s");
                AssertRunning(false, "at " + 0.25 * frame + " s");
            }
            Frames.Run(1, 0.25);
            Assert.IsFalse(card.shown, "at 1 s");
            AssertRunning(true, "at 1 s");
        }

        [Test]
        public void WithNoCardUpATapDoesNotResumeAPausedGame()
        {
            Close();
            Open(8, 1024, 768);
            HintOverlay card = Card(false);
            Frames.Run(1, 0.02);
            TimeScaleControl.Pause();
            Frames.Run(20, 0.1);
            Press(true);
            Assert.AreEqual(0f, Time.timeScale);
            Assert.IsFalse(card.shown);
        }

        void Close() { TearDown(); }

        [Test]
        public void TheCardGrowsInRealTimeToTheSizeOfTheScreen()
        {
            // platform, width, height, size
            object[][] cases =
            {
                new object[] { 8, 480, 320, 3.5f },     // type 1
                new object[] { 8, 960, 640, 3.5f },     // type 4 on a 3:2 screen
                new object[] { 8, 640, 960, 2.75f },    // type 4 upright
                new object[] { 8, 1136, 640, 2.75f },   // type 7
                new object[] { 8, 1024, 768, 2.0f },    // an iPad
                new object[] { 11, 960, 640, 3.5f },    // a 3:2 Android screen
                new object[] { 11, 1280, 720, 2.75f },  // 16:9
                new object[] { 11, 1280, 800, 2.0f },   // 16:10
                new object[] { 2, 1024, 768, 2.0f },    // the desktop at 4:3
            };
            foreach (object[] c in cases)
            {
                Close();
                Open((int)c[0], (int)c[1], (int)c[2]);
                string what = c[0] + " " + c[1] + "x" + c[2];
                float size = (float)c[3];
                Assert.AreEqual(size, HintOverlay.SizeFactor(), what);
                HintOverlay card = PausedCard();
                Assert.IsTrue(card.renderer.enabled, what);
                Frames.Run(8, 0.1);   // the tweens take 0.5 s of real time; the game stands
                Assert.Less(Vector3.Distance(Vector3.one * size, card.transform.localScale), 1e-4f, what + ": " + card.transform.localScale);
                Assert.Less(Vector3.Distance(new Vector3(0.2f, 0, 0.2f), card.transform.localPosition), 1e-4f, what);
            }
        }

        [Test]
        public void ACardStartsHiddenShownOrInPlaceAndTakesItsCaptionFromThePlatform()
        {
            HintOverlay hidden = Card(false);
            HintOverlay shown = Card(true);
            HintOverlay placed = Card(true);
            placed.shown = true;
            Frames.Run(1, 0.02);
            Assert.AreEqual(Vector3.one * 0.05f, hidden.transform.localScale);
            Assert.IsFalse(hidden.renderer.enabled);
            Assert.IsTrue(shown.shown && shown.renderer.enabled);
            Assert.AreEqual(Vector3.one * HintOverlay.SizeFactor(), placed.transform.localScale, "in place at once");
            Assert.AreEqual(new Vector3(0.2f, 0, 0.2f), placed.transform.localPosition);
            Assert.AreEqual("Press Space", hidden.textMesh.text, "the desktop's text");

            // Under the online hints' parent the third text wins, wherever it runs.
            GameObject parent = m_Scene.Make(GameNames.Objects.GameCenterHint);
            HintOverlay online = Card(false);
            online.transform.parent = parent.transform;
            Frames.Run(1, 0.02);
            Assert.AreEqual(HintOverlay.onlineText, online.textMesh.text);

            Close();
            Open(8, 1024, 768);
            HintOverlay mobile = Card(false);
            Frames.Run(1, 0.02);
            Assert.AreEqual("Tap", mobile.textMesh.text);
        }

        [Test]
        public void ShowingFreezesTheTaggedDecorations()
        {
            GameObject decoration = m_Scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
            decoration.tag = GameNames.Tags.HintPause;
            Animation animation = (Animation)decoration.AddComponent(typeof(Animation));
            AnimationClip clip = OneSecondClip();
            animation.AddClip(clip, clip.name);
            animation.clip = clip;
            animation.wrapMode = WrapMode.Loop;
            animation.Play();
            GameObject other = m_Scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
            Frames.Run(1, 0.02);
            Assert.IsTrue(animation.isPlaying);
            PausedCard();
            Assert.IsFalse(animation.isPlaying);
            Assert.IsFalse(decoration.renderer.enabled);
            Assert.IsTrue(other.renderer.enabled, "untagged objects stay");
        }

        [Test]
        public void TheTruckTriggerShowsItsCardOnceAndOnlyForTheTruck()
        {
            HintOverlay card = Card(false);
            GameObject pointer = m_Scene.Make("Pointer");
            GameObject camera = m_Scene.Make("Main Camera");
            camera.tag = "MainCamera";
            camera.AddComponent(typeof(Camera));
            camera.transform.position = new Vector3(9, 4, -20);
            HintOnTruck trigger = (HintOnTruck)m_Scene.Make("HintTrigger").AddComponent(typeof(HintOnTruck));
            trigger.card = card;
            trigger.pointer = pointer;
            Frames.Run(1, 0.02);

            Messages.Send(trigger, "OnTriggerEnter", Messages.Visitor(m_Scene, "Passenger", Layers.Passenger, Vector3.zero));
            Assert.IsFalse(card.shown, "a passenger shows nothing");
            AssertRunning(true, "a passenger pauses nothing");

            Collider truck = Messages.Visitor(m_Scene, "Truck", Layers.Truck, Vector3.zero);
            Messages.Send(trigger, "OnTriggerEnter", truck);
            Assert.IsTrue(card.shown);
            AssertRunning(false, "the truck pauses the game");
            Assert.AreEqual(new Vector3(2, -1, -20), pointer.transform.position);

            Frames.Run(10, 0.1);
            Press(false);
            Assert.IsFalse(card.shown);
            Messages.Send(trigger, "OnTriggerEnter", truck);
            Assert.IsFalse(card.shown, "the second entry shows nothing");
            AssertRunning(true, "nor pauses");
        }

        [Test]
        public void APlacedTriggerTakesTheScenesCardAndWithoutOneNeverPauses()
        {
            // A trigger without a card in the scene: the truck's entry must not hold the game.
            HintOnTruck lonely = (HintOnTruck)m_Scene.Make("LonelyTrigger").AddComponent(typeof(HintOnTruck));
            Frames.Run(1, 0.02);
            Frames.WatchLog();
            Collider truck = Messages.Visitor(m_Scene, "Truck", Layers.Truck, Vector3.zero);
            Messages.Send(lonely, "OnTriggerEnter", truck);
            AssertRunning(true, "no card, no pause");
            Assert.AreEqual(1, Frames.WatchedWarnings());
            Frames.UnwatchLog();

            // A piece the level builder placed names no card: it takes the one in the scene.
            HintOverlay card = Card(false);
            HintOnTruck placed = (HintOnTruck)m_Scene.Make("PlacedTrigger").AddComponent(typeof(HintOnTruck));
            Frames.Run(1, 0.02);
            Assert.AreSame(card, placed.card);
            Messages.Send(placed, "OnTriggerEnter", truck);
            Assert.IsTrue(card.shown);
            AssertRunning(false, "paused under the card");
        }

        [Test]
        public void TheProgressTriggerMakesOneCardWhenAPassengerFirstLeavesTheBed()
        {
            HintOverlay prefab = Card(false);
            prefab.showAtStart = true;
            prefab.shown = true;   // the card is made shown: its start puts it in place
            GameObject pointer = m_Scene.Make("Pointer");
            GameObject camera = m_Scene.Make("Main Camera");
            camera.tag = "MainCamera";
            camera.AddComponent(typeof(Camera));
            camera.transform.position = new Vector3(9, 4, -20);
            HintOnProgressEvent trigger = (HintOnProgressEvent)m_Scene.Make("HintTrigger").AddComponent(typeof(HintOnProgressEvent));
            trigger.cardPrefab = prefab.gameObject;
            trigger.pointer = pointer;
            Immigrant first = m_Scene.Passenger("First", new Vector3(0, 0, 0));
            Immigrant second = m_Scene.Passenger("Second", new Vector3(10, 0, 0));
            Immigrant third = m_Scene.Passenger("Third", new Vector3(20, 0, 0));
            Frames.Run(1, 0.02);
            m_Scene.progress.passengers = new List<Immigrant> { first, second, third };
            m_Scene.progress.onBoard = new List<Immigrant> { first, second };

            m_Scene.progress.OnPassengerLost(third);   // not aboard: not the event
            Assert.IsTrue(trigger.createdCard == null);
            m_Scene.progress.OnPassengerLost(first);
            HintOverlay made = trigger.createdCard;
            Assert.IsTrue(made != null);
            m_Scene.Adopt(made.gameObject);
            Assert.IsTrue(made.shown);
            AssertRunning(false, "paused");
            Assert.AreEqual(new Vector3(-2, 7, -20), made.transform.position);
            Assert.AreEqual(new Vector3(2, -1, -20), pointer.transform.position);

            m_Scene.progress.OnPassengerLost(second);
            Assert.AreSame(made, trigger.createdCard, "one card only");
            int copies = 0;
            foreach (Object found in Object.FindObjectsOfType(typeof(GameObject)))
                if (((GameObject)found).name == prefab.name + "(Clone)")
                    ++copies;
            Assert.AreEqual(1, copies, "one card made");
        }

        [Test]
        public void ThePointerShowsAfterTheGuardTimeAndGoesWithTheCard()
        {
            HintOverlay card = PausedCard();
            GameObject pointer = m_Scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
            HintPointer follower = (HintPointer)m_Scene.Make("PointerControl").AddComponent(typeof(HintPointer));
            follower.pointer = pointer;
            follower.card = card;
            Frames.Run(1, 0.1);
            Assert.IsFalse(pointer.renderer.enabled);
            Assert.AreEqual(Vector3.one * 0.05f, pointer.transform.localScale);
            Frames.Run(7, 0.1);
            Assert.IsFalse(pointer.renderer.enabled, "at 0.7 s of real time");
            Frames.Run(2, 0.1);
            Assert.IsTrue(pointer.renderer.enabled, "at 0.9 s, with the game paused");
            Frames.Run(8, 0.1);
            Assert.Less(Vector3.Distance(new Vector3(-19.63f, 19.63f, 19.63f), pointer.transform.localScale), 1e-3f, "mirrored");
            Assert.IsTrue(pointer.activeSelf);
            Press(false);
            Frames.Run(2, 0.02);
            Assert.IsFalse(pointer.activeSelf, "gone with the card");
        }

        InputHint Hint(AnimationClip large, AnimationClip phone)
        {
            GameObject shape = m_Scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
            Animation animation = (Animation)shape.AddComponent(typeof(Animation));
            animation.AddClip(large, large.name);
            if (phone != large)
                animation.AddClip(phone, phone.name);
            InputHint hint = (InputHint)shape.AddComponent(typeof(InputHint));
            hint.largeScreenClip = large;
            hint.phoneClip = phone;
            return hint;
        }

        [Test]
        public void AnInputHintPlaysThePhoneClipOnPhones()
        {
            // platform, width, height, phone clip
            object[][] cases =
            {
                new object[] { 8, 480, 320, true },
                new object[] { 8, 960, 640, true },
                new object[] { 8, 1136, 640, true },
                new object[] { 11, 1280, 800, true },
                new object[] { 8, 1024, 768, false },
                new object[] { 2, 1280, 720, false },
            };
            foreach (object[] c in cases)
            {
                Close();
                Open((int)c[0], (int)c[1], (int)c[2]);
                AnimationClip large = OneSecondClip();
                AnimationClip phone = OneSecondClip();
                phone.name = "Phone";
                InputHint hint = Hint(large, phone);
                Frames.Run(1, 0.02);
                string what = c[0] + " " + c[1] + "x" + c[2];
                Assert.AreSame((bool)c[3] ? phone : large, hint.animation.clip, what);
                Assert.IsTrue(hint.animation.isPlaying, what);
            }
        }

        [Test]
        public void AnInputHintSeenWhilePlayingKeepsFullAlphaUntilItsAnimationEnds()
        {
            AnimationClip clip = OneSecondClip();
            InputHint hint = Hint(clip, clip);
            GameObject barObject = m_Scene.Make("Bar");
            TrackProgressBar bar = (TrackProgressBar)barObject.AddComponent(typeof(TrackProgressBar));
            TrackProgressBar.Instance = bar;
            bar.progress = 0.5f;
            Frames.Run(2, 0.1);
            Assert.IsFalse(hint.done, "half way is not past half way");
            bar.progress = 0.51f;
            Frames.Run(1, 0.1);   // 0.3 s into the clip
            Assert.IsTrue(hint.done);
            Material material = hint.renderer.material;
            Frames.Run(6, 0.1);
            Assert.AreEqual(1f, material.color.a, "full while the animation plays");
            hint.animation.Stop();   // the test bed's frames do not advance animations: it ends here
            Frames.Run(3, 0.1);
            float alpha = material.color.a;
            Assert.Less(alpha, 1f, "fading once it ended");
            Frames.Run(2, 0.1);
            Assert.AreEqual(alpha - 0.2f, material.color.a, 1e-4f, "one alpha unit a second");
            GameObject shape = hint.gameObject;
            Frames.Run(12, 0.1);
            Assert.IsTrue(shape == null, "gone once faded");
        }
    }
}
