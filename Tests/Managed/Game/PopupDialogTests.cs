using System;
using System.Reflection;
using MirelEngine;
using NUnit.Framework;

namespace MirelGameTests
{
    // The dialogs' buttons through GUI passes of script-made events on a 1024 x 768 screen: a
    // click is a press and a release at the same point.
    [TestFixture]
    public class PopupDialogTests
    {
        static readonly MethodInfo s_OnGUI = typeof(PopupGUI).GetMethod("OnGUI", BindingFlags.Instance | BindingFlags.NonPublic);
        static readonly FieldInfo s_DeviceComputed = typeof(DeviceInfo).GetField("s_Computed", BindingFlags.Static | BindingFlags.NonPublic);
        static readonly FieldInfo s_DeviceType = typeof(DeviceInfo).GetField("s_DeviceType", BindingFlags.Static | BindingFlags.NonPublic);
        GUISkin m_Skin;
        PopupScene m_Scene;
        PopupGUI m_Popup;

        [SetUp]
        public void SetUp()
        {
            Frames.SetScreen(1024, 768);
            m_Scene = new PopupScene(true, true);
            m_Popup = m_Scene.popup;
            m_Skin = (GUISkin)ScriptableObject.CreateInstance(typeof(GUISkin));
            m_Skin.font = null;   // builds the skin's styles
            GUIUtility.hotControl = 0;
        }

        [TearDown]
        public void TearDown()
        {
            s_DeviceComputed.SetValue(null, false);
            GUIUtility.hotControl = 0;
            m_Scene.Dispose();
            MirelEngine.Object.DestroyImmediate(m_Skin);
            Frames.SetScreen(64, 48);
        }

        void Pass(EventType type, float x, float y, Action body)
        {
            GuiPasses.Pass(m_Skin, type, x, y, body);
        }

        void Click(float x, float y, Action body)
        {
            GuiPasses.Click(m_Skin, x, y, body);
        }

        void ClickOnGUI(float x, float y) { Click(x, y, () => s_OnGUI.Invoke(m_Popup, null)); }

        [Test]
        public void AConfirmCallbackRunsBeforeTheBoxClosesSoABoxItOpensClosesWithIt()
        {
            int confirmed = 0, cancelled = 0;
            m_Popup.ShowMessageWithCallbacks("Delete?", "Delete it?", true,
                () => { ++confirmed; m_Popup.ShowMessage("Deleted", "It went"); Assert.IsTrue(m_Popup.IsMessageVisible()); },
                () => ++cancelled);
            ClickOnGUI(567, 434);   // OK of the two-button box: (150, 120) in the group at (377, 299)
            Assert.AreEqual(1, confirmed);
            Assert.AreEqual(0, cancelled);
            Assert.IsFalse(m_Popup.IsMessageVisible(), "the box the callback opened was closed by the same click");
            Assert.AreEqual("Deleted", m_Popup.messageTitle);
            Assert.IsFalse(m_Popup.isModal);
            Assert.IsTrue(m_Scene.tap.GetAllowB());

            m_Popup.ShowMessageWithCallbacks("Delete?", "Delete it?", true, () => ++confirmed, () => ++cancelled);
            ClickOnGUI(457, 434);   // Cancel at (40, 120)
            Assert.AreEqual(1, confirmed);
            Assert.AreEqual(1, cancelled);
            Assert.IsFalse(m_Popup.IsMessageVisible());
        }

        [Test]
        public void AOneButtonBoxNeverRunsItsStoredCallbacks()
        {
            int ran = 0;
            m_Popup.ShowMessageWithCallbacks("Note", "Text", false, () => ++ran, () => ++ran);
            ClickOnGUI(567, 434);   // where the two-button OK would be: nothing there
            Assert.IsTrue(m_Popup.IsMessageVisible());
            ClickOnGUI(512, 434);   // OK at (95, 120)
            Assert.IsFalse(m_Popup.IsMessageVisible());
            Assert.AreEqual(0, ran);
        }

        [Test]
        public void ThePlayerNameDialogRefusesShortAndLongNamesAndPassesGoodOnes()
        {
            OnlineManager online = (OnlineManager)m_Scene.Make("Online manager").AddComponent(typeof(OnlineManager));
            OnlineManager.instance = online;
            // (name, accepted)
            object[][] rows =
            {
                new object[] { "ab", false }, new object[] { "abcdefghijklmno", false },
                new object[] { "abc", true }, new object[] { "abcdefghijklmn", true },
            };
            foreach (object[] row in rows)
            {
                string name = (string)row[0];
                bool accepted = (bool)row[1];
                m_Popup.SetMessageVisible(false);
                // An accepted name leaves the online manager's name-check busy box over the dialog.
                m_Popup.SetBusyVisible(false);
                m_Popup.messageTitle = "";
                m_Popup.ShowDialogD();
                m_Popup.playerName = name;
                Frames.WatchLog();
                ClickOnGUI(562, 419);   // Done at (160, 80) in the group at (362, 324)
                string log = Frames.WatchedMessages();
                Frames.UnwatchLog();
                Assert.IsTrue(m_Popup.IsDialogDVisible(), name + ": the dialog stays open");
                Assert.AreEqual(!accepted, m_Popup.IsMessageVisible() && m_Popup.messageTitle == PopupGUI.BadNameTitle, name + ": refused");
                Assert.AreEqual(accepted, log.Contains("RequestUserSession"), name + ": log " + log);
                Assert.AreEqual(name, m_Popup.playerName);
            }
            m_Popup.SetBusyVisible(false);
            // Under the refusal's message box the dialog's controls do not react.
            m_Popup.playerName = "ab";
            ClickOnGUI(562, 419);
            m_Popup.SetMessageVisible(false);
            online.pendingAction = () => { };
            ClickOnGUI(462, 419);   // Cancel at (60, 80)
            Assert.IsFalse(m_Popup.IsDialogDVisible());
            Assert.IsNull(online.pendingAction, "cancel drops what would run after the login");
        }

        [Test]
        public void TheResetTextBoxAndKindDialogsCloseByTheirButtons()
        {
            // (open, is open, click point)
            object[][] rows =
            {
                new object[] { (Action)(() => m_Popup.SetDialogEVisible(true)), (Func<bool>)(() => m_Popup.IsDialogEVisible()), new Vector2(512, 414) },  // E: cancel (25, 120) at (387, 279)
                new object[] { (Action)(() => m_Popup.SetDialogEVisible(true)), (Func<bool>)(() => m_Popup.IsDialogEVisible()), new Vector2(512, 374) },  // E: reset (25, 80); no pause menu
                new object[] { (Action)(() => m_Popup.ShowTextBox("a", "b")), (Func<bool>)(() => m_Popup.IsTextBoxVisible()), new Vector2(507, 474) },    // text box: OK (120, 200) at (347, 259)
                new object[] { (Action)(() => m_Popup.SetDialogCVisible(true)), (Func<bool>)(() => m_Popup.IsDialogCVisible()), new Vector2(511, 476) },   // C: cancel (220, 190) at (259.5, 274)
            };
            foreach (object[] row in rows)
            {
                ((Action)row[0])();
                var point = (Vector2)row[2];
                ClickOnGUI(point.x + 300, point.y);   // beside the dialog: nothing
                Assert.IsTrue(((Func<bool>)row[1])(), "still open after a click beside " + point);
                Frames.WatchLog();
                ClickOnGUI(point.x, point.y);
                Frames.UnwatchLog();
                Assert.IsFalse(((Func<bool>)row[1])(), "closed by the click at " + point);
                Assert.IsFalse(m_Popup.isModal);
            }
        }

        [Test]
        public void RetinaAndTallIPhonesScaleTheDialogsTwiceAroundTheScreenCentre()
        {
            // (device type, where the one-button OK is clicked, closes, matrix reset afterwards)
            object[][] rows =
            {
                new object[] { 3, 434f, true, false }, new object[] { 3, 484f, false, false },
                new object[] { 4, 484f, true, true }, new object[] { 4, 434f, false, true },
                new object[] { 7, 484f, true, true },
                new object[] { 6, 434f, true, true }, new object[] { 5, 434f, true, false },
            };
            Matrix4x4 shifted = Matrix4x4.TRS(new Vector3(0, 0, 0), Quaternion.identity, Vector3.one);
            foreach (object[] row in rows)
            {
                s_DeviceType.SetValue(null, (int)row[0]);
                s_DeviceComputed.SetValue(null, true);
                m_Popup.ShowMessage("t", "x");
                ClickOnGUI(512, (float)row[1]);   // OK's centre is (512, 434); scaled about (512, 384) it is at 484
                string what = "device " + row[0] + " at y " + row[1];
                Assert.AreEqual((bool)row[2], !m_Popup.IsMessageVisible(), what);

                Matrix4x4 after = Matrix4x4.identity;
                Pass(EventType.Repaint, 0, 0, () =>
                {
                    GUI.matrix = shifted * Matrix4x4.TRS(new Vector3(5, 7, 0), Quaternion.identity, Vector3.one);
                    s_OnGUI.Invoke(m_Popup, null);
                    after = GUI.matrix;
                });
                // The matrix the pass had before OnGUI moves (3, 4) by (5, 7); the identity does not.
                Vector4 translation = after.GetColumn(3);
                Assert.AreEqual((bool)row[3] ? new Vector4(0, 0, 0, 1) : new Vector4(5, 7, 0, 1), translation, what + ": matrix " + after);
                Assert.AreEqual((bool)row[3], after.Equals(Matrix4x4.identity), what + ": matrix " + after);
                m_Popup.SetMessageVisible(false);
            }
        }

        [Test]
        public void EscapeCancelsACancellableBusyBoxOnlyAndItsCancelButtonDoesTheSame()
        {
            int cancelled = 0;
            // (cancellable, by Escape or by the button at (20, 70) in the group at (422, 329))
            object[][] rows = { new object[] { true, true }, new object[] { false, true }, new object[] { true, false } };
            foreach (object[] row in rows)
            {
                bool cancellable = (bool)row[0], byEscape = (bool)row[1];
                string what = "cancellable " + cancellable + (byEscape ? ", Escape" : ", button");
                cancelled = 0;
                m_Popup.ShowBusyTextWithCallback("Loading", cancellable, () => ++cancelled);
                if (byEscape)
                {
                    Frames.SetKey((int)KeyCode.Escape, true);
                    Pass(EventType.Repaint, 0, 0, () => s_OnGUI.Invoke(m_Popup, null));
                    Frames.Run(1, 0.02);
                    Frames.SetKey((int)KeyCode.Escape, false);
                    Frames.Run(1, 0.02);
                }
                else
                {
                    ClickOnGUI(492, 411);
                }
                Assert.AreEqual(cancellable ? 1 : 0, cancelled, what);
                Assert.AreEqual(!cancellable, m_Popup.IsBusyVisible(), what);
                m_Popup.SetBusyVisible(false);
            }
        }

        [Test]
        public void AStrippedCharacterTypedIntoThePlayerNameLeavesTheFieldAsItWas()
        {
            Frames.KeyboardReset();
            try
            {
                m_Popup.ShowDialogD();
                m_Popup.playerName = "Ann";
                Action draw = () => s_OnGUI.Invoke(m_Popup, null);
                Click(500, 374, draw);   // the field (40, 40) in the group at (362, 324)
                Assert.IsTrue(Frames.KeyboardActive(), "the field's keyboard is up");
                // (typed, field afterwards)
                string[][] rows = { new[] { "a", "Anna" }, new[] { "]", "Anna" }, new[] { "-", "Anna" }, new[] { "\\", "Anna" }, new[] { "b", "Annab" } };
                foreach (string[] row in rows)
                {
                    Frames.KeyboardType(row[0]);
                    Pass(EventType.Repaint, 0, 0, draw);
                    Assert.AreEqual(row[1], m_Popup.playerName, "typed \"" + row[0] + "\"");
                }
            }
            finally
            {
                Frames.KeyboardReset();
            }
        }

        void KeyPass(EventType type, KeyCode key, Action body)
        {
            Frames.GUIBeginPass((int)type, 0, 0, (int)key, 0);
            try
            {
                GUI.skin = m_Skin;
                body();
            }
            finally
            {
                Frames.GUIEndPass();
            }
        }

        // The search dialog's menu calls are not built yet: each key that reaches one raises the
        // menu system's unbuilt member after the dialog has done its own part.
        static string RaisedBy(Action body)
        {
            try
            {
                body();
                return "nothing";
            }
            catch (TargetInvocationException raised)
            {
                return raised.InnerException.GetType().Name + ": " + raised.InnerException.Message;
            }
        }

        [Test]
        public void TheSearchKeyboardOpensOncePerOpeningAndKeyUpsUnderAMessageBoxStillReachTheDialog()
        {
            Frames.KeyboardReset();
            // A menu for the dialog's requests to reach.
            GameObject menu = new GameObject("Menu");
            MenuSystem menuSystem = (MenuSystem)menu.AddComponent(typeof(MenuSystem));
            try
            {
                m_Popup.SetDialogBVisible(true);
                Action draw = () => s_OnGUI.Invoke(m_Popup, null);
                Click(507, 374, draw);   // the field (20, 65, 250, 40) in the group at (362, 289)
                Assert.IsTrue(m_Popup.searchKeyboardOpen);
                iPhoneKeyboard opened = m_Popup.keyboard;
                Assert.IsNotNull(opened);
                Assert.IsTrue(Frames.KeyboardActive(), "the search keyboard is up");
                // Put away while the field keeps the focus: later passes do not open it again.
                opened.active = false;
                for (int i = 0; i < 3; ++i)
                    Pass(EventType.Repaint, 0, 0, draw);
                Assert.AreSame(opened, m_Popup.keyboard);
                Assert.IsFalse(Frames.KeyboardActive(), "not reopened in the same opening");

                // Under a message box the dialog is drawn disabled; a key going down does nothing,
                // Return's release confirms (the keyboard flag drops before the search request).
                m_Popup.ShowMessage("Busy", "Wait");
                KeyPass(EventType.KeyDown, KeyCode.Return, draw);
                KeyPass(EventType.KeyDown, KeyCode.Escape, draw);
                Assert.IsTrue(m_Popup.searchVisible && m_Popup.searchKeyboardOpen, "nothing on a key going down");
                KeyPass(EventType.KeyUp, KeyCode.Return, draw);
                Assert.IsTrue(menuSystem.onlineRequestPending, "Return released: the search was asked for");
                Assert.IsFalse(m_Popup.searchKeyboardOpen, "Return's release reached the confirm");
                Assert.IsFalse(m_Popup.searchVisible, "a confirmed search closes the dialog");
                // Escape's release cancels: the dialog closes and the menu reopens the list shown
                // before the search (here the downloaded levels, once the search has ended).
                m_Popup.SetDialogBVisible(true);
                m_Popup.SetBusyVisible(false);
                menuSystem.lastOnlineListName = MenuSystem.DownloadedPackName;
                menuSystem.onlineRequestPending = false;
                KeyPass(EventType.KeyUp, KeyCode.Escape, draw);
                Frames.Run(2, 0.02);
                Assert.IsTrue(MenuSystem.DownloadedPage != null && menuSystem.GetLastOnlinePage() == MenuSystem.DownloadedPage,
                              "Escape released: the downloaded levels were reopened");
                MenuSystem.DownloadedPage = null;
                Assert.IsFalse(m_Popup.searchVisible, "Escape's release reached the cancel");
                Assert.IsTrue(m_Popup.messageVisible, "the message box above stays");

                // A new opening opens the keyboard again.
                m_Popup.SetMessageVisible(false);
                m_Popup.SetDialogBVisible(true);
                Click(507, 374, draw);
                Assert.IsTrue(m_Popup.searchKeyboardOpen);
                Assert.AreNotSame(opened, m_Popup.keyboard);
            }
            finally
            {
                Frames.KeyboardReset();
                MirelEngine.Object.DestroyImmediate(menu);
            }
        }

        [Test]
        public void TheSearchDialogClosesWhenThereIsNoMenuToAsk()
        {
            // No menu and no menu prefab: the request is dropped (the menu logs why) and the
            // dialog still closes instead of stopping half-way on a missing menu.
            m_Popup.SetDialogBVisible(true);
            Assert.AreEqual("nothing", RaisedBy(() => m_Popup.ConfirmDialogB()));
            Assert.IsFalse(m_Popup.searchVisible);
            m_Popup.SetDialogBVisible(true);
            Assert.AreEqual("nothing", RaisedBy(() => m_Popup.CancelDialogB()));
            Assert.IsFalse(m_Popup.searchVisible);
        }
    }
}
