using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The popup layer's objects for one test: the layer itself, and a tap input and a dimmer when
    // the test asks for them. Every singleton slot is empty again afterwards.
    internal sealed class PopupScene : System.IDisposable
    {
        readonly List<GameObject> m_Made = new List<GameObject>();
        public readonly PopupGUI popup;
        public TapInput tap;
        public ScreenDimmer dimmer;

        public PopupScene(bool withTap, bool withDimmer)
        {
            Time.timeScale = 1;
            PopupGUI.instance = null;
            ScreenDimmer.instance = null;
            TapInput.Current = null;
            Frames.Run(2, 0.02);
            if (withTap)
            {
                tap = (TapInput)Make("Tap Input").AddComponent(typeof(TapInput));
                TapInput.Current = tap;
            }
            if (withDimmer)
            {
                GameObject holder = Make("Dimmer");
                holder.AddComponent(typeof(GUITexture));
                dimmer = (ScreenDimmer)holder.AddComponent(typeof(ScreenDimmer));
            }
            popup = (PopupGUI)Make("Popup").AddComponent(typeof(PopupGUI));
            Frames.Run(1, 0.02);
        }

        public GameObject Make(string name)
        {
            GameObject made = new GameObject(name);
            m_Made.Add(made);
            return made;
        }

        public void Dispose()
        {
            Frames.UnwatchLog();
            foreach (GameObject made in m_Made)
                if (made)
                    Object.DestroyImmediate(made);
            PopupGUI.instance = null;
            ScreenDimmer.instance = null;
            TapInput.Current = null;
            OnlineManager.instance = null;
            Time.timeScale = 1;
            Frames.Run(1, 0.02);
        }
    }

    [TestFixture]
    public class PopupGUITests
    {
        delegate void Setter(PopupGUI popup, bool value);

        static readonly KeyValuePair<string, Setter>[] s_Setters =
        {
            new KeyValuePair<string, Setter>("message", (p, v) => p.SetMessageVisible(v)),
            new KeyValuePair<string, Setter>("text box", (p, v) => p.SetTextBoxVisible(v)),
            new KeyValuePair<string, Setter>("search", (p, v) => p.SetDialogBVisible(v)),
            new KeyValuePair<string, Setter>("busy", (p, v) => p.SetBusyVisible(v)),
            new KeyValuePair<string, Setter>("kind", (p, v) => p.SetDialogCVisible(v)),
            new KeyValuePair<string, Setter>("player name", (p, v) => p.SetDialogDVisible(v)),
            new KeyValuePair<string, Setter>("reset", (p, v) => p.SetDialogEVisible(v)),
            new KeyValuePair<string, Setter>("level info (closing only)", (p, v) => { if (!v) p.ShowLevelInfo(false); else p.levelInfoVisible = true; p.UpdateModalState(); }),
        };

        static bool AnyOpen(PopupGUI p)
        {
            return p.IsMessageVisible() || p.IsTextBoxVisible() || p.IsLevelInfoVisible() || p.IsDialogBVisible() ||
                   p.IsBusyVisible() || p.IsDialogCVisible() || p.IsDialogDVisible() || p.IsDialogEVisible();
        }

        [Test]
        public void IsModalIsExactAfterEverySetterAndDrivesTheGateAndTheDimmer()
        {
            using (var scene = new PopupScene(true, true))
            {
                PopupGUI popup = scene.popup;
                // Open each in turn, then close them in another order: after every call the
                // derived state matches the flags, and the gate and dimmer follow it.
                int[] openOrder = { 0, 3, 5, 1, 7, 2, 4, 6 };
                int[] closeOrder = { 3, 0, 6, 2, 7, 1, 5, 4 };
                foreach (int[] order in new[] { openOrder, closeOrder })
                {
                    bool open = order == openOrder;
                    foreach (int i in order)
                    {
                        s_Setters[i].Value(popup, open);
                        string what = (open ? "opening " : "closing ") + s_Setters[i].Key;
                        Assert.AreEqual(AnyOpen(popup), popup.IsModal(), what);
                        Assert.AreEqual(!popup.IsModal(), scene.tap.GetAllowB(), what + ": allow B");
                        Assert.AreEqual(!popup.IsModal(), scene.tap.IsEnabled, what + ": the gate");
                        Assert.AreEqual(popup.IsModal() ? 0.2f : 0f, scene.dimmer.GetTargetAlpha(), 1e-6f, what + ": dimmer target");
                    }
                }
                Assert.IsFalse(popup.IsModal(), "the last dialog closed");
            }
        }

        [Test]
        public void AMissingTapInputOrDimmerSkipsOnlyItsStep()
        {
            bool[][] cases = { new[] { false, true }, new[] { true, false }, new[] { false, false } };
            foreach (bool[] c in cases)
                using (var scene = new PopupScene(c[0], c[1]))
                {
                    string what = "tap " + c[0] + ", dimmer " + c[1];
                    Frames.WatchLog();
                    scene.popup.SetBusyVisible(true);
                    Assert.IsTrue(scene.popup.isModal, what);
                    if (scene.tap != null)
                        Assert.IsFalse(scene.tap.GetAllowB(), what);
                    if (scene.dimmer != null)
                        Assert.AreEqual(0.2f, scene.dimmer.GetTargetAlpha(), 1e-6f, what);
                    scene.popup.SetBusyVisible(false);
                    Assert.IsFalse(scene.popup.isModal, what);
                    if (scene.tap != null)
                        Assert.IsTrue(scene.tap.GetAllowB(), what);
                    if (scene.dimmer != null)
                        Assert.AreEqual(0f, scene.dimmer.GetTargetAlpha(), what);
                    Assert.AreEqual(0, Frames.WatchedErrors(), what + ": " + Frames.WatchedMessages());
                }
        }

        [Test]
        public void ShowMessageOverAnOpenTwoButtonBoxReplacesTextsAndCallbacks()
        {
            using (var scene = new PopupScene(true, true))
            {
                PopupGUI popup = scene.popup;
                PopupCallback confirm = () => { };
                PopupCallback cancel = () => { };
                popup.ShowMessageWithCallbacks("Delete?", "Delete the level?", true, confirm, cancel);
                Assert.IsTrue(popup.messageTwoButtons);
                Assert.AreSame(confirm, popup.onConfirm);
                Assert.AreSame(cancel, popup.onCancel);
                popup.ShowMessage("Offline", "No connection");
                Assert.AreEqual("Offline", popup.messageTitle);
                Assert.AreEqual("No connection", popup.messageText);
                Assert.IsFalse(popup.messageTwoButtons);
                Assert.IsNull(popup.onConfirm, "the old callbacks are gone");
                Assert.IsNull(popup.onCancel);
                Assert.IsTrue(popup.IsMessageVisible());
            }
        }

        [Test]
        public void BusyAndMessageBoxesOpenTogetherAndShowFixedNoticeIgnoresItsArgument()
        {
            using (var scene = new PopupScene(true, true))
            {
                PopupGUI popup = scene.popup;
                PopupCallback cancelled = () => { };
                popup.ShowBusyTextWithCallback("Loading", true, cancelled);
                popup.ShowFixedNotice("some text the handler was given");
                Assert.IsTrue(popup.IsBusyVisible() && popup.IsMessageVisible(), "opening one never closes another");
                Assert.AreEqual("Loading", popup.busyText);
                Assert.IsTrue(popup.busyCancellable);
                Assert.AreSame(cancelled, popup.onBusyCancel);
                Assert.AreEqual(PopupGUI.NoticeTitle, popup.messageTitle);
                Assert.AreEqual(PopupGUI.FixedNoticeText, popup.messageText);
                popup.CloseMessage();
                Assert.IsTrue(popup.isModal, "the busy box is still open");
                popup.CloseBusy();
                Assert.IsFalse(popup.isModal);
                Assert.IsTrue(scene.tap.GetAllowB());
                Assert.AreEqual(0f, scene.dimmer.GetTargetAlpha());

                popup.ShowBusyText("Saving");
                Assert.IsFalse(popup.busyCancellable, "a plain busy box is not cancellable");
                Assert.IsNull(popup.onBusyCancel);
                popup.ShowTextBox("code 1234", "Your code:");
                Assert.AreEqual("code 1234", popup.textBoxContent);
                Assert.AreEqual("Your code:", popup.textBoxMessage);
            }
        }

        [Test]
        public void TheSpinnerTurnsByRealTimeWrappingOncePerStepAlsoWhenPaused()
        {
            // (time scale, seconds per frame, frames, angle)
            object[][] rows =
            {
                new object[] { 1f, 5.0, 1, 90f },     // 450, one wrap
                new object[] { 0f, 5.0, 1, 90f },     // the paused game does not stop it
                new object[] { 1f, 0.5, 4, 180f },
                new object[] { 0f, 1.0, 5, 90f },     // 360 is not past 360; the fifth step wraps
                new object[] { 1f, 9.0, 1, 450f },    // 810: wraps once only
            };
            foreach (object[] row in rows)
                using (var scene = new PopupScene(false, false))
                {
                    string what = "scale " + row[0] + ", " + row[1] + " s x " + row[2];
                    scene.popup.ShowBusyText("Loading");
                    Time.timeScale = (float)row[0];
                    // The clock scripts read is a float: far into a run its steps are not whole
                    // seconds, so the expected turn follows the steps the clock shows each frame.
                    float last = Time.realtimeSinceStartup, turned = 0f;
                    for (int frame = 0; frame < (int)row[2]; ++frame)
                    {
                        Frames.Run(1, (double)row[1]);
                        turned += 90f * (Time.realtimeSinceStartup - last);
                        last = Time.realtimeSinceStartup;
                        if (turned > 360f)
                            turned -= 360f;
                    }
                    Assert.AreEqual((float)row[3], turned, 0.05f, what + ": the clock's own steps");
                    Assert.AreEqual(turned, scene.popup.spinnerAngle, 1e-4f, what);
                }
        }

        [Test]
        public void ReopeningTheBusyBoxRestampsSoTheSpinnerResumesWithoutAJump()
        {
            using (var scene = new PopupScene(false, false))
            {
                scene.popup.ShowBusyText("Loading");
                Frames.Run(1, 1.0);
                Assert.AreEqual(90f, scene.popup.spinnerAngle, 1e-3f);
                scene.popup.SetBusyVisible(false);
                Frames.Run(1, 30.0);
                Assert.AreEqual(90f, scene.popup.spinnerAngle, 1e-3f, "a hidden box does not turn");
                scene.popup.SetBusyVisible(true);
                Frames.Run(1, 0.5);
                Assert.AreEqual(135f, scene.popup.spinnerAngle, 1e-3f, "the hidden 30 s are not counted");
            }
        }

        [Test]
        public void LevelInformationOpensFilledFromTheCurrentLevelAndNotWithoutOne()
        {
            using (var scene = new PopupScene(true, true))
            {
                PopupGUI popup = scene.popup;
                OnlineManager online = (OnlineManager)scene.Make("Online manager").AddComponent(typeof(OnlineManager));
                OnlineManager.instance = online;

                Frames.WatchLog();
                popup.ShowLevelInfo(true);
                Assert.AreEqual(1, Frames.WatchedErrors(), "logged once: " + Frames.WatchedMessages());
                Assert.IsFalse(popup.IsLevelInfoVisible());
                Assert.IsFalse(popup.isModal);
                Assert.IsTrue(scene.tap.GetAllowB(), "nothing opened, the gate stays open");
                Assert.AreEqual(PopupGUI.ValueDefaultText, popup.valueText0);
                Frames.UnwatchLog();

                var goals = new List<LevelSubRecord>
                {
                    new LevelSubRecord(0, 1, 60), new LevelSubRecord(1, 2, 45), new LevelSubRecord(4, 0, 7),
                    new LevelSubRecord(3, 0, 99),
                };
                LevelInfo level = new LevelInfo("M1", "player", "me", "Hill", "Up and down", "", Ownership.Local, null, "");
                level.SetSubRecords(goals);
                online.currentLevel = level;
                popup.valueText2 = "kept";
                popup.ShowLevelInfo(true);
                Assert.IsTrue(popup.IsLevelInfoVisible());
                Assert.IsTrue(popup.isModal);
                Assert.AreEqual("Hill", popup.levelName);
                Assert.AreEqual("Up and down", popup.levelDescription);
                Assert.AreEqual("60", popup.valueText0);
                Assert.AreEqual("45", popup.valueText1);
                Assert.AreEqual("kept", popup.valueText2, "no sub-record 2: the text keeps its value");
                Assert.AreEqual("7", popup.valueText3, "the fourth text is sub-record 4; 3 has no field");

                popup.levelName = "edited";
                popup.CloseLevelInfo();
                Assert.AreEqual("edited", popup.levelName, "hiding leaves the texts");
                Assert.IsFalse(popup.isModal);
            }
        }

        [Test]
        public void PlayerNamesOfThreeToFourteenCharactersAreValid()
        {
            // (name, valid)
            object[][] rows =
            {
                new object[] { "", false }, new object[] { "ab", false }, new object[] { "abc", true },
                new object[] { "abcdefghijklmn", true }, new object[] { "abcdefghijklmno", false }, new object[] { null, false },
            };
            foreach (object[] row in rows)
                Assert.AreEqual(row[1], PopupGUI.IsValidPlayerName((string)row[0]), "\"" + row[0] + "\"");
        }

        [Test]
        public void TheStripSetRemovesExactlyItsOwnCharactersEvenThoseSpecialInAClass()
        {
            StringAssert.Contains("]", PopupGUI.NameStripCharacters);
            StringAssert.Contains("-", PopupGUI.NameStripCharacters);
            StringAssert.Contains("^", PopupGUI.NameStripCharacters);
            StringAssert.Contains("\\", PopupGUI.NameStripCharacters);
            Assert.LessOrEqual(PopupGUI.NameStripCharacters.Length, 8);
            // (typed, kept)
            string[][] rows =
            {
                new[] { "a]b", "ab" }, new[] { "a-b", "ab" }, new[] { "^ab", "ab" }, new[] { "a\\b", "ab" },
                new[] { "<b>&\"x\"", "bx" },
                // Neighbours of the set, and a range a careless class would make, stay.
                new[] { "[a_z.]", "[a_z." }, new[] { "A Z 09 ,;", "A Z 09 ,;" }, new[] { "\\]^-", "" },
                new[] { "Ünïcode", "Ünïcode" }, new[] { "", "" },
            };
            foreach (string[] row in rows)
                Assert.AreEqual(row[1], PopupGUI.StripNameCharacters(row[0]), "\"" + row[0] + "\"");
            foreach (char c in PopupGUI.NameStripCharacters)
                Assert.AreEqual("ab", PopupGUI.StripNameCharacters("a" + c + "b"), "character " + (int)c);
            Assert.AreEqual("", PopupGUI.StripNameCharacters(null));
        }

        [Test]
        public void DialogsAreCentredByIntegerScreenHalves()
        {
            // (size, screen width, screen height, corner)
            object[][] rows =
            {
                new object[] { new Vector2(270, 170), 1024, 768, new Vector2(377, 299) },
                new object[] { new Vector2(270, 170), 1023, 767, new Vector2(376, 298) },   // 511 - 135, 383 - 85
                new object[] { new Vector2(250, 210), 1024, 768, new Vector2(387, 279) },   // dialog E: from 210
                new object[] { new Vector2(505, 220), 960, 640, new Vector2(227.5f, 210) },
            };
            foreach (object[] row in rows)
                Assert.AreEqual((Vector2)row[3], PopupGUI.DialogCorner((Vector2)row[0], (int)row[1], (int)row[2]),
                                row[0] + " on " + row[1] + "x" + row[2]);
            using (var scene = new PopupScene(false, false))
            {
                Assert.AreEqual(new Vector2(270, 170), scene.popup.messageSize);
                Assert.AreEqual(new Vector2(250, 210), scene.popup.resetConfirmSize);
            }
        }

        [Test]
        public void TheFirstLayerStaysAndACopyDestroysItsOwnObject()
        {
            using (var scene = new PopupScene(false, false))
            {
                Assert.AreSame(scene.popup, PopupGUI.Instance);
                GameObject second = scene.Make("Second popup");
                second.AddComponent(typeof(PopupGUI));
                Frames.Run(1, 0.02);
                Assert.IsFalse(second, "the copy's object went");
                Assert.AreSame(scene.popup, PopupGUI.Instance);
                PopupGUI.instance = null;
                Assert.AreSame(scene.popup, PopupGUI.Instance, "found again in the scene");
            }
        }
    }

    [TestFixture]
    public class ScreenDimmerTests
    {
        [Test]
        public void TheAlphaEasesAFifthOfTheWayPerFrameTowardsHalfTheOpacity()
        {
            using (var scene = new PopupScene(false, true))
            {
                ScreenDimmer dimmer = scene.dimmer;
                Assert.AreSame(dimmer, ScreenDimmer.Instance);
                Assert.AreEqual(0f, dimmer.GetAlpha());
                dimmer.SetTargetOpacity(0.4f);
                Assert.AreEqual(0.2f, dimmer.GetTargetAlpha(), 1e-7f);
                float expected = 0f;
                foreach (float step in new[] { 0.04f, 0.072f, 0.0976f })
                {
                    Frames.Run(1, 0.5);   // per frame, whatever its length
                    expected += (0.2f - expected) * 0.2f;
                    Assert.AreEqual(step, expected, 1e-6f);
                    Assert.AreEqual(step, dimmer.GetAlpha(), 1e-6f);
                    Assert.AreEqual(new Color(0, 0, 0, dimmer.GetAlpha()), dimmer.overlay.color);
                }
                Frames.Run(60, 0.02);
                Assert.AreEqual(0.2f, dimmer.GetAlpha(), 1e-4f);
                dimmer.SetOpacityNow(1f);
                Assert.AreEqual(0.5f, dimmer.GetAlpha());
                Assert.AreEqual(new Color(0, 0, 0, 0.5f), dimmer.overlay.color);
                dimmer.SetEasing(1f);
                Assert.AreEqual(1f, dimmer.GetEasing());
            }
        }

        [Test]
        public void ALevelLoadClearsAtOnceAndRecoversTheOverlay()
        {
            using (var scene = new PopupScene(false, true))
            {
                ScreenDimmer dimmer = scene.dimmer;
                dimmer.SetTargetOpacity(0.4f);
                dimmer.SetEasing(0.5f);
                Frames.Run(5, 0.02);
                Assert.Greater(dimmer.GetAlpha(), 0.1f);
                dimmer.overlay = null;
                dimmer.SendMessage("OnLevelWasLoaded", 1);
                Assert.IsNotNull(dimmer.overlay, "the GUI texture is taken again");
                Assert.AreEqual(0f, dimmer.GetAlpha());
                Assert.AreEqual(0f, dimmer.GetTargetAlpha());
                Assert.AreEqual(0.2f, dimmer.GetEasing());
                Assert.AreEqual(0f, dimmer.overlay.color.a);
                Frames.Run(1, 0.02);
                Assert.AreEqual(0f, dimmer.GetAlpha());
            }
        }

        [Test]
        public void ASecondDimmerDestroysItsOwnObjectAndTheFirstStays()
        {
            using (var scene = new PopupScene(false, true))
            {
                GameObject second = scene.Make("Second dimmer");
                second.AddComponent(typeof(GUITexture));
                second.AddComponent(typeof(ScreenDimmer));
                Frames.Run(2, 0.02);
                Assert.IsFalse(second);
                Assert.AreSame(scene.dimmer, ScreenDimmer.Instance);
                Object.DestroyImmediate(scene.dimmer.gameObject);
                Assert.IsNull(ScreenDimmer.instance, "a destroyed instance empties the slot");
            }
        }

        [Test]
        public void TheCoverReachesTwoPixelsPastEveryEdge()
        {
            // (width, height, inset)
            object[][] rows =
            {
                new object[] { 1024, 768, new Rect(-514, -386, 1028, 772) },
                new object[] { 1023, 767, new Rect(-513, -385, 1027, 771) },   // halving towards zero
                new object[] { 1, 1, new Rect(-2, -2, 5, 5) },
            };
            foreach (object[] row in rows)
                Assert.AreEqual((Rect)row[2], ScreenDimmer.CoverInset((int)row[0], (int)row[1]), row[0] + "x" + row[1]);
            Frames.SetScreen(1023, 768);
            try
            {
                using (var scene = new PopupScene(false, true))
                    Assert.AreEqual(new Rect(-513, -386, 1027, 772), scene.dimmer.overlay.pixelInset);
            }
            finally
            {
                Frames.SetScreen(64, 48);
            }
        }
    }
}
