using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The online manager's own half: its lists over the level store, the current level and its
    // edits (a level of the service copied before the first), and the service's requests, which
    // fail on the next frame while there is no service.
    [TestFixture]
    public class OnlineManagerTests
    {
        StoreScene m_Scene;
        GameObject m_Holder;
        OnlineManager m_Manager;

        [SetUp]
        public void SetUp()
        {
            m_Scene = new StoreScene();
        }

        [TearDown]
        public void TearDown()
        {
            if (m_Holder)
                Object.DestroyImmediate(m_Holder);
            OnlineManager.instance = null;
            m_Scene.Dispose();
        }

        OnlineManager Manager()
        {
            m_Holder = new GameObject("Online manager");
            m_Manager = (OnlineManager)m_Holder.AddComponent(typeof(OnlineManager));
            return m_Manager;
        }

        static string Index() { return PlayerPrefs.GetString(GameNames.Preferences.LevelIds, ""); }

        // A level as a service list gives it: its text fetched, not in the store.
        static LevelInfo Served(string id, string name)
        {
            LevelInfo level = new LevelInfo(id, LevelInfo.OnlineSourceTag, "someone", name, "served " + name, "x", Ownership.Online,
                                            Levels.Goals(120, 2, 90, 5, 60, 10, 8, 45, 12), "3");
            level.SetLevelText(LevelXml.BuildXml(level));
            return level;
        }

        [Test]
        public void NewLevelsAreStoredListedAndCurrentAndRemovalMovesTheCurrentLevel()
        {
            OnlineManager manager = Manager();
            Assert.AreSame(manager, OnlineManager.Instance);
            Assert.IsEmpty(manager.myLevels);
            manager.AddNewLevel("NoSuchTemplate");
            manager.AddNewLevel("NoSuchTemplate");
            manager.AddNewLevel("NoSuchTemplate");
            Assert.AreEqual(3, manager.myLevels.Count);
            LevelInfo third = manager.myLevels[2];
            Assert.AreSame(third, manager.currentLevel);
            Assert.AreEqual(LevelInfo.SourcePlaceholder, third.source, "made for the signed-out player");

            manager.currentLevel = manager.myLevels[1];
            manager.SetCurrentFieldA("Renamed");
            Assert.AreEqual("Renamed", m_Scene.store.LoadLevel(manager.myLevels[1].id).name);
            Assert.AreEqual(Ownership.Local, manager.myLevels[1].ownership);

            LevelInfo first = manager.myLevels[0];
            manager.RemoveLevel(manager.myLevels[1]);
            Assert.AreSame(first, manager.currentLevel, "the current level went: the first is current");
            manager.RemoveLevel(third);
            Assert.AreSame(first, manager.currentLevel, "another level went: the current one stays");
            Assert.AreEqual(first.id, Index());
            manager.RemoveLevel(first);
            Assert.IsNull(manager.currentLevel);
            Assert.AreEqual("", Index());
        }

        [Test]
        public void StoredLevelsFillTheListsByTheirOrigin()
        {
            LevelInfo own = new LevelInfo("M1", "player", "a", "own", "d", "", Ownership.Local, null, "");
            own.RefreshLevelText();
            m_Scene.store.SaveLevel(own);
            m_Scene.store.SaveLevel(Served("S1", "fetched"));
            OnlineManager manager = Manager();
            Assert.AreEqual(new[] { "M1" }, manager.myLevels.ConvertAll(l => l.id).ToArray());
            Assert.AreEqual(new[] { "S1" }, manager.downloadedLevels.ConvertAll(l => l.id).ToArray());
            Assert.AreSame(manager.myLevels, manager.receivedLevels, "the level select shows the player's levels first");
        }

        [Test]
        public void LevelNamesAreComparedIgnoringCaseInTheInvariantCulture()
        {
            OnlineManager manager = Manager();
            Assert.IsFalse(manager.LevelNameExists("anything"));
            foreach (string name in new[] { "TITLE", "wifi", "Straße" })
            {
                LevelInfo level = new LevelInfo();
                level.name = name;
                manager.myLevels.Add(level);
            }
            var cases = new Dictionary<string, bool>
            {
                { "title", true }, { "Title", true }, { "WIFI", true }, { "WiFi", true }, { "straße", true },
                { "titles", false }, { "", false },
            };
            foreach (KeyValuePair<string, bool> c in cases)
                Assert.AreEqual(c.Value, manager.LevelNameExists(c.Key), c.Key);
            Assert.IsFalse(manager.LevelNameExists(null));
        }

        [Test]
        public void TheFirstEditOfADownloadedLevelWorksOnAStoredCopy()
        {
            OnlineManager manager = Manager();
            LevelInfo served = Served("D1", "downloaded");
            string servedText = served.levelText;
            manager.downloadedLevels.Add(served);
            manager.currentLevel = served;

            manager.SetCurrentFieldC(servedText);
            Assert.AreSame(served, manager.currentLevel, "an unchanged text is no edit");
            Assert.AreEqual("", Index());

            string edited = servedText.Replace("served downloaded", "edited here");
            manager.SetCurrentFieldC(edited);
            LevelInfo copy = manager.currentLevel;
            Assert.AreNotSame(served, copy);
            Assert.AreSame(copy, manager.downloadedLevels[0], "the copy takes the record's place");
            Assert.AreEqual(edited, copy.levelText);
            Assert.AreEqual(Ownership.Changed, copy.ownership);
            Assert.AreEqual(servedText, served.levelText, "the service's record is left as it was");
            Assert.AreEqual(Ownership.Online, served.ownership);
            Assert.AreNotSame(served.goals[0], copy.goals[0]);

            Assert.AreEqual("D1", Index());
            LevelInfo stored = m_Scene.store.LoadLevel("D1");
            Assert.AreEqual(edited, stored.levelText);
            Assert.AreEqual(Ownership.Changed, stored.ownership);
            Assert.AreEqual(LevelInfo.OnlineSourceTag, stored.source);

            // The store holds it now: a further edit changes the copy itself.
            manager.SetCurrentFieldB("new description");
            Assert.AreSame(copy, manager.currentLevel);
            Assert.AreEqual("new description", m_Scene.store.LoadLevel("D1").description);
        }

        [Test]
        public void AnEditOfAStoredLevelOfTheServiceMarksItChangedInTheStore()
        {
            OnlineManager manager = Manager();
            LevelInfo served = Served("D2", "stored download");
            m_Scene.store.SaveLevel(served);
            manager.currentLevel = served;
            manager.SetCurrentFieldA("my name");
            Assert.AreSame(served, manager.currentLevel);
            Assert.AreEqual(Ownership.Changed, m_Scene.store.LoadLevel("D2").ownership);
            Assert.AreEqual("my name", m_Scene.store.LoadLevel("D2").name);
        }

        [Test]
        public void AGoalTimeIsSetOnlyFromANewIntegerAndIsStored()
        {
            OnlineManager manager = Manager();
            manager.AddNewLevel("NoSuchTemplate");
            LevelInfo level = manager.currentLevel;
            level.SetSubRecords(Levels.Goals(120, 2, 90, 5, 60, 10, 8, 45, 12));
            m_Scene.store.SaveLevel(level);
            string secondKey = StoreKeys.Goal(level.id, 2, false);

            string[] ignored = { "", null, "abc", "1.5", "90", " ", "99999999999" };
            foreach (string text in ignored)
            {
                manager.SetSubRecordValue(text, 1);
                Assert.AreEqual(90, level.goals[1].second, "'" + text + "'");
                Assert.AreEqual("90", PlayerPrefs.GetString(secondKey, ""), "'" + text + "'");
            }
            manager.SetSubRecordValue("075", 1);
            Assert.AreEqual(75, manager.currentLevel.goals[1].second);
            Assert.AreEqual("75", PlayerPrefs.GetString(secondKey, ""));

            Frames.WatchLog();
            manager.SetSubRecordValue("30", 7);
            StringAssert.Contains("position 7", Frames.WatchedMessages());

            // On a level of the service: a copy, marked changed, gets the time.
            LevelInfo served = Served("D3", "timed");
            manager.myLevels.Add(served);
            manager.currentLevel = served;
            manager.SetSubRecordValue("30", 4);
            Assert.AreNotSame(served, manager.currentLevel);
            Assert.AreEqual(45, served.goals[4].second);
            Assert.AreEqual(30, manager.currentLevel.goals[4].second);
            Assert.AreEqual(Ownership.Changed, m_Scene.store.LoadLevel("D3").ownership);
            Assert.AreEqual("30", PlayerPrefs.GetString(StoreKeys.Goal("D3", 5, false), ""));
            Assert.AreSame(manager.currentLevel, manager.myLevels[manager.myLevels.Count - 1]);
        }

        [Test]
        public void WithoutAServiceAddressNothingIsSentAndEachRequestEndsInItsFailureOnTheNextFrame()
        {
            URLBuilder.Base = "";
            GameObject popupHolder = new GameObject("Popup");
            PopupGUI popup = (PopupGUI)popupHolder.AddComponent(typeof(PopupGUI));
            PopupGUI.instance = popup;
            try
            {
                OnlineManager manager = Manager();
                Frames.Run(2, 0.1);
                Assert.IsFalse(manager.ServiceAvailable);
                string[][] cases =
                {
                    new[] { "list A", GameNames.Online.ServiceUnavailable },
                    new[] { "list B", GameNames.Online.ServiceUnavailable },
                    new[] { "search", GameNames.Online.ServiceUnavailable },
                    new[] { "level", GameNames.Online.DownloadFailed },
                };
                foreach (string[] c in cases)
                {
                    popup.SetMessageVisible(false);
                    popup.ShowBusyText("waiting");
                    if (c[0] == "list A")
                        manager.DownloadListA();
                    else if (c[0] == "list B")
                        manager.DownloadListB(20);
                    else if (c[0] == "search")
                        manager.DownloadListC("hills");
                    else
                        manager.RequestLevel(Served("Q1", "asked"));
                    Assert.IsFalse(popup.IsMessageVisible(), c[0] + ": nothing fails before the next frame");
                    Frames.Run(2, 0.1);
                    Assert.IsFalse(popup.IsBusyVisible(), c[0]);
                    Assert.AreEqual(c[1], popup.messageText, c[0]);
                }
                Assert.IsFalse(m_Scene.store.ReadSplitString("Q1"), "nothing stored");
            }
            finally
            {
                Object.DestroyImmediate(popupHolder);
                PopupGUI.instance = null;
            }
        }

        [Test]
        public void ALaterManagerRemovesItsWholeObject()
        {
            OnlineManager manager = Manager();
            GameObject other = new GameObject("Second manager");
            other.AddComponent(typeof(OnlineManager));
            Frames.Run(1, 0.1);
            Assert.IsFalse(other);
            Assert.AreSame(manager, OnlineManager.Instance);
        }
    }
}
