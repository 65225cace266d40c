using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The on-screen keyboard's Return: the request ends with its text kept.
    internal static class KeyboardReturn
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Press();
    }

    // The level-information dialog on a 1024 x 768 screen (its group at (312, 284)): the order of
    // its checks, the texts it writes and the level text rebuilt after them, and its fields and
    // buttons under the on-screen keyboard.
    [TestFixture]
    public class LevelInfoDialogTests
    {
        static readonly MethodInfo s_OnGUI = typeof(PopupGUI).GetMethod("OnGUI", BindingFlags.Instance | BindingFlags.NonPublic);
        // Centres of the controls on the screen, the dialog unshifted.
        static readonly Vector2 kNameField = new Vector2(570, 336), kDescriptionField = new Vector2(570, 366);
        static readonly Vector2 kValueField0 = new Vector2(467, 396), kValueField2 = new Vector2(647, 396);
        static readonly Vector2 kDone = new Vector2(492, 456), kUpload = new Vector2(622, 456), kCancel = new Vector2(382, 456);

        StoreScene m_Store;
        PopupScene m_Scene;
        PopupGUI m_Popup;
        OnlineManager m_Online;
        LevelInfo m_Own;
        GUISkin m_Skin;
        List<Bucket> m_SavedPacks;

        [SetUp]
        public void SetUp()
        {
            Frames.KeyboardReset();
            Frames.SetScreen(1024, 768);
            m_Store = new StoreScene();
            m_Scene = new PopupScene(true, false);
            m_Popup = m_Scene.popup;
            m_Online = (OnlineManager)m_Scene.Make("Online manager").AddComponent(typeof(OnlineManager));
            OnlineManager.instance = m_Online;
            m_Online.AddNewLevel("NoSuchTemplate");
            m_Online.SetCurrentFieldA("Canyon");
            m_Online.AddNewLevel("NoSuchTemplate");
            m_Own = m_Online.currentLevel;
            m_Online.SetCurrentFieldA("Hill");
            m_Online.SetCurrentFieldB("Up and down");
            m_Own.SetLevelText(LevelXml.BuildXml(m_Own));
            m_Skin = (GUISkin)ScriptableObject.CreateInstance(typeof(GUISkin));
            m_Skin.font = null;
            GUIUtility.hotControl = 0;
            m_SavedPacks = MenuSystem.BuiltInPacks;
            MenuSystem.BuiltInPacks = BuiltIn();
        }

        static List<Bucket> BuiltIn()
        {
            Bucket pack = new Bucket();
            pack.levels = new List<LevelInfo> { new LevelInfo("B1", "builtin", "us", "First Steps", "", "", Ownership.Local, null, "") };
            return new List<Bucket> { pack };
        }

        // Opens the dialog on the current level, with goal values every check passes.
        void Open()
        {
            m_Popup.ShowLevelInfo(true);
            m_Popup.valueText0 = "40";
            m_Popup.valueText1 = "30";
            m_Popup.valueText2 = "20";
            m_Popup.valueText3 = "10";
        }

        [TearDown]
        public void TearDown()
        {
            MenuSystem.BuiltInPacks = m_SavedPacks;
            MenuSystem.instance = null;
            LevelEditor.Instance = null;
            Frames.KeyboardReset();
            GUIUtility.hotControl = 0;
            // The focus is the process's GUI state: a later test's first click must not find a
            // field of this dialog focused.
            GUIUtility.keyboardControl = 0;
            m_Scene.Dispose();
            m_Store.Dispose();
            Object.DestroyImmediate(m_Skin);
            Frames.SetScreen(64, 48);
        }

        void Fill(string name, string description, string v0, string v1, string v2, string v3)
        {
            m_Popup.levelName = name;
            m_Popup.levelDescription = description;
            m_Popup.valueText0 = v0;
            m_Popup.valueText1 = v1;
            m_Popup.valueText2 = v2;
            m_Popup.valueText3 = v3;
        }

        // The refusal's text, or null when the texts were applied.
        string Apply()
        {
            m_Popup.SetMessageVisible(false);
            m_Popup.messageText = "";
            bool applied = m_Popup.ApplyLevelInfo();
            Assert.AreEqual(!applied, m_Popup.IsMessageVisible(), "a refusal shows the box, a success does not");
            if (applied)
                return null;
            Assert.AreEqual(PopupGUI.NoticeTitle, m_Popup.messageTitle);
            return m_Popup.messageText;
        }

        [Test]
        public void TheChecksRefuseInTheirOrderAndChangeNothing()
        {
            MenuSystem menu = (MenuSystem)m_Scene.Make("Menu").AddComponent(typeof(MenuSystem));
            MenuSystem.instance = menu;
            Frames.Run(1, 0.02);
            MenuSystem.BuiltInPacks = BuiltIn();
            string seventeen = new string('a', 17), eighteen = new string('a', 18);
            // (name, description, four values, refusal or null)
            object[][] rows =
            {
                new object[] { seventeen, "d", "1", "1", "1", "1", null },
                new object[] { eighteen, "d", "1", "1", "1", "1", PopupGUI.LongNameText },
                new object[] { "Hill", "d", "1", "1", "1", "1", null },               // its own name: no duplicate check
                new object[] { "cANYON", "d", "1", "1", "1", "1", PopupGUI.NameTakenText + "cANYON" },
                new object[] { "first STEPS", "d", "1", "1", "1", "1", PopupGUI.BuiltInNameTextA + "first STEPS" + PopupGUI.BuiltInNameTextB },
                new object[] { "", "d", "1", "1", "1", "1", PopupGUI.EmptyNameText },
                new object[] { "MIREL hill", "d", "1", "1", "1", "1", PopupGUI.ReservedNameText },
                new object[] { "Mirel", "d", "1", "1", "1", "1", PopupGUI.ReservedNameText },
                new object[] { "Hill", "", "1", "1", "1", "1", PopupGUI.EmptyDescriptionText },
                new object[] { "Hill", "d", "0", "1", "1", "1", PopupGUI.BadValueText0 },
                new object[] { "Hill", "d", "1", "-3", "1", "1", PopupGUI.BadValueText1 },
                new object[] { "Hill", "d", "1", "1", "abc", "1", PopupGUI.BadValueText2 },
                new object[] { "Hill", "d", "1", "1", "1", "", PopupGUI.BadValueText3 },
                new object[] { "Hill", "d", "1", "1", "1", "2147483648", PopupGUI.BadValueText3 },
                new object[] { "Hill", "d", "0", "0", "0", "0", PopupGUI.BadValueText0 },   // the first value first
                new object[] { eighteen, "", "0", "1", "1", "1", PopupGUI.LongNameText },  // the name before the rest
            };
            foreach (object[] row in rows)
            {
                Fill((string)row[0], (string)row[1], (string)row[2], (string)row[3], (string)row[4], (string)row[5]);
                string name = m_Own.name;
                string what = "\"" + row[0] + "\" \"" + row[1] + "\" " + row[2] + " " + row[3] + " " + row[4] + " \"" + row[5] + "\"";
                Assert.AreEqual((string)row[6], Apply(), what);
                if (row[6] != null)
                    Assert.AreEqual(name, m_Own.name, what + ": unchanged");
            }
        }

        [Test]
        public void TheValuesAreCheckedAsInvariantPositiveIntegers()
        {
            // (text, accepted); the test runs under de-DE and tr-TR as well
            object[][] rows =
            {
                new object[] { "007", true }, new object[] { "7", true }, new object[] { "2147483647", true },
                new object[] { "0", false }, new object[] { "-3", false }, new object[] { "abc", false }, new object[] { "", false },
                new object[] { null, false }, new object[] { "1.5", false }, new object[] { "1,5", false }, new object[] { "1e3", false },
                new object[] { "2147483648", false },
            };
            foreach (object[] row in rows)
                Assert.AreEqual((bool)row[1], PopupGUI.IsPositiveInteger((string)row[0]), "\"" + row[0] + "\"");
        }

        [Test]
        public void AnOnlineLevelIsRefusedFirstAndAnotherPlayersLevelSkipsOnlyTheNameClashChecks()
        {
            LevelInfo served = new LevelInfo("S1", LevelInfo.OnlineSourceTag, "someone", "Served", "theirs", "", Ownership.Online, null, "");
            m_Online.currentLevel = served;
            Fill("", "", "abc", "", "", "");
            Assert.AreEqual(PopupGUI.OnlineLevelText, Apply(), "before any other check, whatever the texts");

            // A changed copy of a served level: its name may clash, but must still be a name.
            LevelInfo changed = new LevelInfo("S2", "mine", "someone", "Copy", "theirs", "", Ownership.Changed, null, "");
            changed.SetLevelText(m_Own.levelText);
            m_Online.currentLevel = changed;
            // (name, refusal or null)
            object[][] rows =
            {
                new object[] { "Canyon", null }, new object[] { "", PopupGUI.EmptyNameText },
                new object[] { "mirelx", PopupGUI.ReservedNameText }, new object[] { new string('b', 18), PopupGUI.LongNameText },
            };
            foreach (object[] row in rows)
            {
                Fill((string)row[0], "theirs", "1", "2", "3", "4");
                Assert.AreEqual((string)row[1], Apply(), (string)row[0]);
            }
        }

        [Test]
        public void WithoutASelectedLevelOrLevelTextOrFiveGoalsTheDialogRefuses()
        {
            Fill("Hill", "d", "1", "1", "1", "1");
            m_Online.currentLevel = null;
            Frames.WatchLog();
            Assert.AreEqual(PopupGUI.NoSelectedLevelText, Apply());
            Frames.UnwatchLog();

            m_Online.currentLevel = m_Own;
            string text = m_Own.levelText;
            m_Own.levelText = "";
            Assert.AreEqual(PopupGUI.NoLevelTextText, Apply());
            m_Own.levelText = text;
            List<LevelSubRecord> goals = m_Own.goals;
            m_Own.goals = new List<LevelSubRecord>(goals.GetRange(0, 4));
            Assert.AreEqual(PopupGUI.SubRecordCountText, Apply());
            m_Own.goals = goals;
            Assert.IsNull(Apply());
        }

        [Test]
        public void ApplyingWritesTheTextsAndGoalsThenTheLevelTextThatHoldsThem()
        {
            LevelEditor editor = (LevelEditor)m_Scene.Make("Editor").AddComponent(typeof(LevelEditor));
            editor.level = m_Own;
            LevelEditor.Instance = editor;
            Fill("Dunes", "Sand all the way", "007", "45", "30", "20");
            Assert.IsNull(Apply());
            LevelInfo stored = m_Store.store.LoadLevel(m_Own.id);
            Assert.AreEqual("Dunes", stored.name);
            Assert.AreEqual("Sand all the way", stored.description);
            // (goal number, seconds): values 0 to 3 go to goals 0, 1, 2 and 4; goal 3 is left alone.
            int[][] goals = { new[] { 0, 7 }, new[] { 1, 45 }, new[] { 2, 30 }, new[] { 4, 20 } };
            foreach (int[] goal in goals)
            {
                Assert.AreEqual(goal[1], stored.FindSubRecord(goal[0]).second, "stored goal " + goal[0]);
                Assert.AreEqual(goal[1], m_Online.currentLevel.FindSubRecord(goal[0]).second, "current goal " + goal[0]);
            }
            Assert.AreEqual(m_Own.FindSubRecord(3).second, stored.FindSubRecord(3).second);
            // The level text was rebuilt after the fields changed: read back, it has them all.
            LevelInfo reread = new LevelInfo("R", "x", "x", "", "", "", Ownership.Local, null, "");
            Assert.IsTrue(reread.SetLevelText(stored.levelText), stored.levelText);
            Assert.AreEqual("Dunes", reread.name, stored.levelText);
            foreach (int[] goal in goals)
                Assert.AreEqual(goal[1], reread.FindSubRecord(goal[0]).second, "level text goal " + goal[0]);
        }

        // -- the drawn dialog --

        void Pass(EventType type, float x, float y)
        {
            Frames.GUIBeginPass((int)type, x, y, 0, 0);
            try
            {
                GUI.skin = m_Skin;
                s_OnGUI.Invoke(m_Popup, null);
            }
            finally
            {
                Frames.GUIEndPass();
            }
        }

        void Click(Vector2 at)
        {
            Pass(EventType.MouseDown, at.x, at.y);
            Pass(EventType.MouseUp, at.x, at.y);
        }

        void Repaint() { Pass(EventType.Repaint, 0, 0); }

        bool[] Flags()
        {
            return new[] { m_Popup.nameKeyboardOpen, m_Popup.descriptionKeyboardOpen, m_Popup.value0KeyboardOpen,
                           m_Popup.value1KeyboardOpen, m_Popup.value2KeyboardOpen, m_Popup.value3KeyboardOpen };
        }

        [Test]
        public void WhileTheKeyboardEditsOneFieldTheOthersAndTheButtonsAreDisabledAndDoneClearsEverything()
        {
            Open();
            Assert.AreEqual("Hill", m_Popup.levelName);
            Click(kDescriptionField);
            CollectionAssert.AreEqual(new[] { false, true, false, false, false, false }, Flags());
            Assert.IsTrue(Frames.KeyboardActive());
            Assert.AreEqual(PopupGUI.DescriptionField, GUI.GetNameOfFocusedControl());
            Frames.KeyboardType("!");
            Repaint();
            Assert.AreEqual("Up and down!", m_Popup.levelDescription);

            // The name field, a value field and the three buttons do not react.
            iPhoneKeyboard opened = m_Popup.keyboard;
            foreach (Vector2 at in new[] { kNameField, kValueField0, kDone, kUpload, kCancel })
            {
                Click(at);
                Assert.IsTrue(m_Popup.IsLevelInfoVisible(), "at " + at);
                Assert.IsFalse(m_Popup.IsMessageVisible(), "at " + at);
                Assert.AreSame(opened, m_Popup.keyboard, "no other keyboard opened at " + at);
                CollectionAssert.AreEqual(new[] { false, true, false, false, false, false }, Flags(), "at " + at);
            }
            Assert.AreEqual("Hill", m_Popup.levelName);

            KeyboardReturn.Press();
            Repaint();
            CollectionAssert.AreEqual(new bool[6], Flags(), "done clears all six flags");
            Assert.AreEqual("", GUI.GetNameOfFocusedControl(), "and the focus");
            Assert.AreEqual("Up and down!", m_Popup.levelDescription);

            // The keyboard gone, Done applies and closes the dialog.
            Click(kDone);
            Assert.IsFalse(m_Popup.IsLevelInfoVisible());
            Assert.AreEqual("Up and down!", m_Store.store.LoadLevel(m_Own.id).description);
        }

        [Test]
        public void TheKeyboardOpensWithTheRowsTypeAndTextAndRaisesTheDialog()
        {
            // (field, keyboard type, Done's y when raised by 100, by 87)
            object[][] rows =
            {
                new object[] { kNameField, 1, 378f }, new object[] { kDescriptionField, 1, 378f },
                new object[] { kValueField0, 4, 345f }, new object[] { kValueField2, 4, 345f },
            };
            foreach (object[] row in rows)
            {
                Frames.KeyboardReset();
                Open();
                m_Popup.SetKeyboardField("");
                m_Popup.valueText0 = "12";
                m_Popup.valueText2 = "34";
                GUI.FocusControl("");
                Click((Vector2)row[0]);
                string what = "field at " + row[0];
                Assert.IsTrue(Frames.KeyboardActive(), what);
                Assert.IsNotNull(m_Popup.keyboard, what);
                // The handle dropped, the keyboard stays on screen: the buttons are live where the
                // raised dialog has them, and only there.
                m_Popup.keyboard = null;
                float raised = (float)row[2], other = raised == 378f ? 345f : 378f;
                Click(new Vector2(kDone.x, other));
                Assert.IsFalse(m_Popup.IsMessageVisible() || !m_Popup.IsLevelInfoVisible(), what + ": nothing at y " + other);
                m_Popup.levelName = "";
                Click(new Vector2(kDone.x, raised));
                Assert.IsTrue(m_Popup.IsMessageVisible(), what + ": Done at y " + raised);
                Assert.AreEqual(PopupGUI.EmptyNameText, m_Popup.messageText);
                m_Popup.SetMessageVisible(false);
            }
        }

        [Test]
        public void ANotOwnLevelShowsItsNameAsALabelAndUploadRunsOnlyAfterASuccessfulApply()
        {
            LevelInfo changed = new LevelInfo("S2", "mine", "someone", "Copy", "theirs", "", Ownership.Changed, null, "");
            changed.SetLevelText(m_Own.levelText);
            m_Online.currentLevel = changed;
            m_Popup.ShowLevelInfo(true);
            Click(kNameField);
            Assert.IsFalse(Frames.KeyboardActive(), "no name field to edit");
            Assert.AreNotEqual(PopupGUI.NameField, GUI.GetNameOfFocusedControl());

            m_Online.currentLevel = m_Own;
            // (value 0, uploaded)
            object[][] rows = { new object[] { "abc", false }, new object[] { "9", true } };
            foreach (object[] row in rows)
            {
                Open();
                m_Popup.valueText0 = (string)row[0];
                Frames.WatchLog();
                Click(kUpload);
                string log = Frames.WatchedMessages();
                Frames.UnwatchLog();
                Assert.AreEqual((bool)row[1], log.Contains("OnlineManager.UploadLevel"), row[0] + ": " + log);
                Assert.AreEqual(!(bool)row[1], m_Popup.IsMessageVisible() && m_Popup.messageText == PopupGUI.BadValueText0, (string)row[0]);
                Assert.IsTrue(m_Popup.IsLevelInfoVisible(), "the dialog stays open");
                m_Popup.SetMessageVisible(false);
            }
        }
    }
}
