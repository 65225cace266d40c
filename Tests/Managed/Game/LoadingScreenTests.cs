using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // A loading show on a test bed: a title body and three letter bodies of mass 1 far apart,
    // a panel, sound sets of long clips (so that every played clip keeps its pool source), and
    // the screen itself, started.
    internal sealed class LoadingShow
    {
        public readonly LoadingScreen screen;
        public readonly Rigidbody title;
        public readonly Rigidbody[] letters;
        public readonly GameObject panel;
        public readonly AudioClip[] clips;
        public readonly AudioClip launch;
        public const float TitlePush = 30f;
        public const float LetterPush = 20f;

        public LoadingShow(MenuScene scene, int clipsPerSet)
        {
            title = Body(scene, "Title", new Vector3(0, 100, 0));
            letters = new Rigidbody[3];
            for (int i = 0; i < letters.Length; ++i)
                letters[i] = Body(scene, "Letter " + i, new Vector3(20 * (i + 1), 100, 0));
            panel = scene.Make("Loading Panel");
            panel.transform.position = new Vector3(1, -10, 2);
            clips = new AudioClip[clipsPerSet];
            for (int i = 0; i < clipsPerSet; ++i)
                clips[i] = AudioClip.Create("show " + i, 441000, 1, 44100, false, false);
            launch = AudioClip.Create("launch", 441000, 1, 44100, false, false);
            GameObject holder = scene.Make("Loading Screen");
            holder.SetActive(false);
            SoundSet gameCenterSet = (SoundSet)scene.Make("Game Center Sounds").AddComponent(typeof(SoundSet));
            gameCenterSet.clips = clips;
            SoundSet plainSet = (SoundSet)scene.Make("Plain Sounds").AddComponent(typeof(SoundSet));
            plainSet.clips = new[] { AudioClip.Create("plain", 441000, 1, 44100, false, false) };
            screen = (LoadingScreen)holder.AddComponent(typeof(LoadingScreen));
            screen.titleBody = title;
            screen.letterBodies = letters;
            screen.panel = panel;
            screen.launchSound = launch;
            screen.gameCenterSoundSet = gameCenterSet;
            screen.plainSoundSet = plainSet;
            screen.titlePush = TitlePush;
            screen.letterPush = LetterPush;
            holder.SetActive(true);
            SoundManager.Instance.ResetSources();
        }

        static Rigidbody Body(MenuScene scene, string name, Vector3 at)
        {
            GameObject body = scene.Make(name);
            body.transform.position = at;
            BoxCollider box = (BoxCollider)body.AddComponent(typeof(BoxCollider));
            box.size = new Vector3(1, 1, 1);
            Rigidbody rigidbody = (Rigidbody)body.AddComponent(typeof(Rigidbody));
            rigidbody.mass = 1;
            return rigidbody;
        }

        // The show's clips the sound pool holds, in pool order.
        public List<AudioClip> Played()
        {
            List<AudioClip> played = new List<AudioClip>();
            foreach (AudioSource source in SoundManager.Instance.pool)
                if (source != null && source.clip != null && (source.clip == launch || System.Array.IndexOf(clips, source.clip) >= 0))
                    played.Add(source.clip);
            return played;
        }
    }

    [TestFixture]
    public class LoadingScreenTests
    {
        [Test]
        public void ThePushesKnockTheLettersSidewaysOnlyOutsideTheLevelScene()
        {
            string[] sceneNames = { GameNames.Scenes.Menu, GameNames.Scenes.Play };
            foreach (string sceneName in sceneNames)
                using (MenuScene scene = new MenuScene(sceneName, 2, false))
                {
                    LoadingShow show = new LoadingShow(scene, 2);
                    Frames.Run(1, 0.02);
                    show.screen.StartCoroutine(show.screen.Show());
                    Frames.Run(3, 0.02);
                    bool levelScene = sceneName == GameNames.Scenes.Play;
                    Vector3 titleVelocity = show.title.velocity;
                    Assert.Less(titleVelocity.z, -0.01f, sceneName + ": the title is pushed back");
                    Assert.AreEqual(0f, titleVelocity.x, 1e-4f, sceneName + ": and not sideways");
                    foreach (Rigidbody letter in show.letters)
                    {
                        Vector3 v = letter.velocity;
                        Assert.Less(v.z, -0.01f, sceneName + ": " + letter.name + " is pushed back");
                        // Both pushes together: as far sideways as back; the back push alone: no sideways.
                        float sideways = levelScene ? 0f : -v.z;
                        Assert.AreEqual(sideways, v.x, 1e-3f, sceneName + ": " + letter.name);
                        Assert.AreEqual(show.title.velocity.z * LoadingShow.LetterPush / LoadingShow.TitlePush, v.z, 1e-3f,
                                        sceneName + ": the letters' push scale");
                    }
                    Time.timeScale = 1;
                }
        }

        [Test]
        public void TheShowPlaysTwoDifferentClipsOrTheOnlyOneTwiceThenRaisesThePanelAndStopsTheGame()
        {
            int[] setSizes = { 1, 2, 3 };
            foreach (int size in setSizes)
                using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
                {
                    LoadingShow show = new LoadingShow(scene, size);
                    Frames.Run(1, 0.02);
                    Assert.AreEqual(show.clips, show.screen.sounds, "the Game Center set is the current one");
                    Vector3 rest = show.panel.transform.position + new Vector3(0, 14, 0);
                    Assert.AreEqual(rest, show.screen.panelRestPosition);

                    show.screen.StartCoroutine(show.screen.Show());
                    List<AudioClip> first = show.Played();
                    Assert.AreEqual(2, first.Count, size + " clips: one of the set and the launch sound");
                    CollectionAssert.Contains(first, show.launch);
                    Frames.Run(30, 0.02);   // 0.6 s
                    Assert.AreEqual(2, show.Played().Count, size + " clips: nothing more before 0.7 s");
                    Frames.Run(6, 0.02);
                    List<AudioClip> all = show.Played();
                    Assert.AreEqual(3, all.Count, size + " clips: the second draw after 0.7 s");
                    all.Remove(show.launch);
                    if (size == 1)
                        Assert.AreSame(all[0], all[1], "a one-clip set plays its clip twice");
                    else
                        Assert.AreNotSame(all[0], all[1], "two different clips");

                    for (int i = 0; i < 300 && Time.timeScale > 0; ++i)
                        Frames.Run(1, 0.02);
                    Assert.AreEqual(0f, Time.timeScale);
                    // The panel's tween runs in scaled time, which the pause stops: it is on its way up.
                    Assert.Greater(show.panel.transform.position.y, rest.y - 14f + 0.01f, "the panel rises");
                    Time.timeScale = 1;
                    TimeScaleControl.ResetTimeScale();
                }
        }

        [Test]
        public void HideBeforeOrDuringTheShowRemovesBodiesAndPanelAndLeavesTheGameRunning()
        {
            bool[] duringShow = { false, true };
            foreach (bool during in duringShow)
                using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
                {
                    LoadingShow show = new LoadingShow(scene, 2);
                    Frames.Run(1, 0.02);
                    if (during)
                    {
                        show.screen.StartCoroutine(show.screen.Show());
                        Frames.Run(5, 0.02);
                    }
                    show.screen.Hide();
                    show.screen.Hide();   // a second time changes nothing
                    Frames.Run(1, 0.02);
                    Assert.IsTrue(show.title == null && show.panel == null, "during " + during);
                    foreach (Rigidbody letter in show.letters)
                        Assert.IsTrue(letter == null, "during " + during);
                    Assert.IsTrue(show.screen.hidden);

                    SoundManager.Instance.ResetSources();
                    System.Collections.IEnumerator again = show.screen.Show();
                    Assert.IsFalse(again.MoveNext(), "a show after Hide returns at once");
                    Assert.AreEqual(0, show.Played().Count, "and plays nothing");
                    Frames.Run(60, 0.02);
                    Assert.AreEqual(1f, Time.timeScale, "during " + during + ": the game is not stopped behind the menu");
                }
        }

        [Test]
        public void SlowToPauseFallsAboutExponentiallyInRealTimeAndNeverBelowZero()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                LoadingShow show = new LoadingShow(scene, 1);
                Frames.Run(1, 0.02);

                // From 1 at 50 frames a second: about e^(-4t).
                Time.timeScale = 1;
                show.screen.StartCoroutine(show.screen.SlowToPause());
                int frames = 0;
                while (Time.timeScale > 0.02f && frames < 500)
                {
                    Frames.Run(1, 0.02);
                    ++frames;
                }
                float seconds = frames * 0.02f;
                Assert.AreEqual(1.0f, seconds, 0.1f, "passes 0.02 after about one second of real time");
                Frames.Run(1, 0.02);
                Assert.AreEqual(0f, Time.timeScale, "then pauses");
                Assert.AreEqual(0.025f * 0.02f, Time.fixedDeltaTime, 0.025f * 0.02f, "the physics step shrank with the scale");

                // Already slow: it pauses at once.
                Time.timeScale = 0.01f;
                System.Collections.IEnumerator slow = show.screen.SlowToPause();
                Assert.IsFalse(slow.MoveNext());
                Assert.AreEqual(0f, Time.timeScale);

                // A 0.5 s frame from 1 would step to -1: the scale stops at 0.
                TimeScaleControl.ResetTimeScale();
                Frames.Run(1, 0.5);
                slow = show.screen.SlowToPause();
                Assert.IsTrue(slow.MoveNext());
                Assert.GreaterOrEqual(Time.timeScale, 0f);
                Assert.IsFalse(slow.MoveNext());
                Assert.AreEqual(0f, Time.timeScale);
                TimeScaleControl.ResetTimeScale();
            }
        }

        [Test]
        public void InstanceIsTheAwakeScreenAndIsClearedOnlyByItsOwnDestruction()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                LoadingShow first = new LoadingShow(scene, 1);
                Assert.AreSame(first.screen, LoadingScreen.Instance);
                LoadingShow second = new LoadingShow(scene, 1);
                Assert.AreSame(second.screen, LoadingScreen.Instance);
                Object.DestroyImmediate(first.screen);
                Assert.AreSame(second.screen, LoadingScreen.Instance, "another screen going leaves it");
                Object.DestroyImmediate(second.screen);
                Assert.IsTrue(LoadingScreen.Instance == null);
            }
        }
    }
}
