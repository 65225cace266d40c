using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;

namespace MirelGameTests
{
    // The online manager's level requests against the loopback service: the player's levels
    // merged with the store, public list pages, downloads, uploads and votes.
    [TestFixture]
    public class OnlineLevelRequestTests
    {
        OnlineServiceScene m_Scene;
        OnlineManager m_Manager;

        [SetUp]
        public void Begin()
        {
            m_Scene = new OnlineServiceScene();
            for (int i = 1; i <= 12; ++i)
                m_Scene.service.Add("L" + i, "G:bo", "Bo", "Level " + i, "about " + i);
        }

        [TearDown]
        public void End()
        {
            Frames.UnwatchLog();
            m_Scene.Dispose();
        }

        // A player registered through the manager itself, so that it holds the secret.
        OnlineManager Registered()
        {
            m_Manager = m_Scene.Start();
            m_Scene.Settle();
            m_Scene.Authenticate();
            m_Manager.EnsureSession();
            m_Scene.Settle();
            Assert.IsTrue(m_Manager.IsSignedIn);
            m_Scene.popup.SetMessageVisible(false);
            return m_Manager;
        }

        static LevelInfo StoredOnline(LevelStore store, string id, string name, Ownership ownership)
        {
            LevelInfo level = new LevelInfo(id, "G:ada", "Ada", name, "kept " + name, "", ownership,
                                            Levels.Goals(120, 2, 90, 5, 60, 10, 8, 45, 12), "2");
            level.SetLevelText("<" + GameNames.Objects.LevelRoot + " " + GameNames.Xml.Name + "=\"" + name + "\" kept=\"1\"/>");
            level.ownership = ownership;
            store.SaveLevel(level);
            return level;
        }

        [Test]
        public void ThePlayersLevelsOnTheServiceReplaceUnchangedCopiesKeepChangedOnesAndJoinTheList()
        {
            LevelTestService.Level a = m_Scene.service.Add("A1", "G:ada", "Ada", "Served A", "from the service");
            m_Scene.service.Add("A2", "G:ada", "Ada", "Served B", "from the service");
            m_Scene.service.Add("A3", "G:ada", "Ada", "Only served", "from the service");
            LevelInfo unchanged = StoredOnline(m_Scene.store.store, "A1", "Old A", Ownership.Online);
            StoredOnline(m_Scene.store.store, "A2", "Edited B", Ownership.Changed);
            OnlineManager manager = Registered();

            Assert.AreEqual(new[] { "A1", "A2", "A3" }, manager.myLevels.ConvertAll(l => l.id).ToArray());
            LevelInfo first = manager.myLevels[0];
            Assert.AreEqual(a.name, first.name, "the unchanged copy takes the service's fields");
            Assert.AreEqual(unchanged.levelText, first.levelText, "and keeps its level text");
            Assert.AreEqual(Ownership.Online, first.ownership, "reading the text does not make it a changed copy");
            Assert.AreEqual("Edited B", manager.myLevels[1].name, "the changed copy stays");
            Assert.AreEqual(Ownership.Changed, manager.myLevels[1].ownership);
            Assert.AreEqual("Only served", manager.myLevels[2].name);
            Assert.AreEqual(3, manager.serverMyLevels.Count);
            Assert.AreSame(manager.myLevels, manager.receivedLevels);
            Assert.IsTrue(manager.myLevels.Contains(manager.currentLevel));

            // A second reply starts the lists afresh: nothing is listed twice.
            manager.RequestMyLevels();
            m_Scene.Settle();
            Assert.AreEqual(new[] { "A1", "A2", "A3" }, manager.myLevels.ConvertAll(l => l.id).ToArray());
        }

        [Test]
        public void TheFirstPublicPageReplacesTheListAndSelectsItsFirstLevelALaterPageAppends()
        {
            OnlineManager manager = Registered();
            manager.DownloadListA(0);
            m_Scene.Settle();
            Assert.AreEqual(LevelTestService.PageSize, manager.receivedLevels.Count);
            Assert.AreEqual("L12", manager.receivedLevels[0].id, "newest first");
            Assert.AreSame(manager.receivedLevels[0], manager.currentLevel);
            Assert.AreNotSame(manager.myLevels, manager.receivedLevels, "the player's list is left alone");
            foreach (LevelInfo level in manager.receivedLevels)
                Assert.AreEqual(OnlineManager.ListMarker, level.source);

            manager.DownloadListA(1);
            m_Scene.Settle();
            Assert.AreEqual(new[] { "L12", "L11", "L10", "L9", "L8", "L7", "L6", "L5", "L4", "L3", "L2", "L1" },
                            manager.receivedLevels.ConvertAll(l => l.id).ToArray());
            Assert.AreEqual(1, manager.listPage);

            Frames.WatchLog();
            manager.DownloadListA(1);
            m_Scene.Settle();
            Assert.AreEqual(12, manager.receivedLevels.Count, "a repeated page adds nothing");
            StringAssert.Contains("listed already", Frames.WatchedMessages());

            manager.DownloadListC("level 1");
            m_Scene.Settle();
            Assert.AreEqual(new[] { "L1", "L10", "L11", "L12" }, manager.receivedLevels.ConvertAll(l => l.id).ToArray());
            Assert.AreEqual(0, manager.listPage);
        }

        [Test]
        public void ADownloadedLevelIsStoredAndListedAndAnErrorReplyIsAFailure()
        {
            OnlineManager manager = Registered();
            manager.DownloadListB(0);
            m_Scene.Settle();
            LevelInfo level = manager.receivedLevels.Find(l => l.id == "L3");
            manager.RequestLevel(level);
            m_Scene.Settle();
            Assert.AreEqual(m_Scene.service.Find("L3").levelText, level.levelText);
            Assert.AreEqual(Ownership.Online, level.ownership);
            Assert.AreEqual(Ownership.Online, m_Scene.store.store.LoadLevel("L3").ownership, "stored as the service has it");
            Assert.IsTrue(m_Scene.store.store.ReadSplitString("L3"), "stored");
            Assert.AreSame(level, manager.downloadedLevels.Find(l => l.id == "L3"));

            LevelInfo missing = new LevelInfo("Gone", OnlineManager.ListMarker, "Bo", "Gone", "", "", Ownership.Online, null, "");
            manager.RequestLevel(missing);
            m_Scene.Settle();
            Assert.IsFalse(m_Scene.store.store.ReadSplitString("Gone"));
            m_Scene.AssertMessage(GameNames.Online.ErrorTitle, GameNames.Online.DownloadFailed, "the service has no such level");
        }

        [Test]
        public void EditingAServiceLevelTheStoreLacksPutsAChangedCopyInTheListAndTheStoreAndLeavesTheServicesRecord()
        {
            m_Scene.service.Add("A1", "G:ada", "Ada", "Served A", "from the service");
            OnlineManager manager = Registered();
            LevelInfo served = manager.serverMyLevels[0];
            Assert.AreSame(served, manager.myLevels[0]);
            Assert.IsFalse(m_Scene.store.store.ReadSplitString("A1"));
            manager.currentLevel = served;
            manager.SetCurrentFieldA("Renamed A");
            LevelInfo copy = manager.myLevels[0];
            Assert.AreNotSame(served, copy);
            Assert.AreSame(copy, manager.currentLevel);
            Assert.AreEqual(Ownership.Changed, copy.ownership);
            Assert.AreEqual("Renamed A", m_Scene.store.store.LoadLevel("A1").name);
            Assert.AreEqual(Ownership.Changed, m_Scene.store.store.LoadLevel("A1").ownership);
            Assert.AreEqual("Served A", manager.serverMyLevels[0].name, "the service's record is unchanged");
            Assert.AreEqual(Ownership.Online, manager.serverMyLevels[0].ownership);

            // Reverting puts the service's record back in its place.
            manager.RevertLevel(copy);
            Assert.AreSame(served, manager.myLevels[0]);
            Assert.AreSame(served, manager.currentLevel);
            Assert.IsFalse(m_Scene.store.store.ReadSplitString("A1"));
        }

        [Test]
        public void TheGoalWrappersSetTheirPositionsLeastCountAndTimeApartAndNamesMatchWithoutCase()
        {
            OnlineManager manager = Registered();
            manager.AddNewLevel(GameNames.Resources.Theme0Template);
            LevelInfo level = manager.currentLevel;
            level.SetSubRecords(Levels.Goals(120, 2, 90, 5, 60, 10, 8, 45, 12));
            manager.SetGoalMin2("7");
            manager.SetGoalTime3("33");
            manager.SetGoalMin4("x");
            manager.SetGoalTime0("120");
            List<LevelSubRecord> goals = manager.currentLevel.goals;
            Assert.AreEqual(new[] { 2, 120 }, new[] { goals[0].first, goals[0].second }, "the current time changes nothing");
            Assert.AreEqual(new[] { 7, 60 }, new[] { goals[2].first, goals[2].second }, "least count of goal 2");
            Assert.AreEqual(new[] { 8, 33 }, new[] { goals[3].first, goals[3].second }, "time of goal 3");
            Assert.AreEqual(12, goals[4].first, "no number, no change");
            Assert.AreEqual("7", PlayerPrefs.GetString(StoreKeys.Goal(level.id, 3, true), ""), "stored");
            Assert.AreEqual("33", PlayerPrefs.GetString(StoreKeys.Goal(level.id, 4, false), ""), "stored");

            // Under tr-TR "I" and "i" are different letters; the invariant comparison still matches.
            level.name = "Idle hill";
            Assert.IsTrue(manager.NameExists("IDLE HILL"));
            Assert.IsTrue(manager.NameExists("idle hill"));
            Assert.IsFalse(manager.NameExists("Idle hills"));
        }

        [Test]
        public void ANewLevelChecksItsNameFirstAServiceLevelUploadsAtOnceWithItsIdAndTheStatisticIsRecordedOnce()
        {
            OnlineManager manager = Registered();
            m_Scene.holder.AddComponent(typeof(GameStats));
            manager.AddNewLevel(GameNames.Resources.Theme0Template);
            LevelInfo level = manager.currentLevel;
            level.name = "  Hill climb ";
            int before = m_Scene.service.Requests().Count;
            manager.UploadLevel();
            Assert.AreEqual(GameNames.Online.UploadBusy, m_Scene.popup.busyText);
            m_Scene.Settle();
            List<string> paths = m_Scene.Paths().GetRange(before, m_Scene.Paths().Count - before);
            Assert.AreEqual(new[] { "levelname", "upload" }, paths.ToArray());
            Assert.AreEqual("Hill climb", level.name, "trimmed");
            string firstId = level.id;
            Assert.AreEqual(Ownership.Online, level.ownership);
            Assert.AreEqual(1, PlayerPrefs.GetInt("OnlineUsed", 0));
            Assert.AreSame(level, manager.serverMyLevels.Find(l => l.id == firstId));

            // Edited again: uploaded at once under its id, and the statistic stays recorded once.
            manager.SetCurrentFieldB("a steeper hill");
            Assert.AreEqual(Ownership.Changed, level.ownership);
            before = m_Scene.service.Requests().Count;
            manager.UploadLevel();
            m_Scene.Settle();
            List<LevelTestService.Seen> seen = m_Scene.service.Requests().GetRange(before, m_Scene.service.Requests().Count - before);
            Assert.AreEqual(1, seen.Count);
            StringAssert.Contains("/upload/", seen[0].target);
            StringAssert.StartsWith(GameNames.LevelService.LevelIdKey + "=" + firstId + "&", seen[0].body, "the form carries the id");
            Assert.AreEqual(firstId, level.id, "the service kept the id");
            Assert.AreEqual("a steeper hill", m_Scene.service.Find(firstId).description);
            Assert.AreEqual(1, m_Scene.service.Levels().FindAll(l => l.owner == "G:ada").Count);
            string pending = PlayerPrefs.GetString(GameNames.Preferences.PendingTextA, "");
            Assert.AreEqual(1, pending.Split(new[] { "OnlineUsed" }, System.StringSplitOptions.None).Length - 1);
        }

        [Test]
        public void ALevelNameTheServiceHasStopsTheUploadAndTheLevelStaysLocal()
        {
            OnlineManager manager = Registered();
            manager.AddNewLevel(GameNames.Resources.Theme0Template);
            LevelInfo level = manager.currentLevel;
            level.name = "Level 4";
            manager.UploadLevel();
            m_Scene.Settle();
            m_Scene.AssertMessage(GameNames.Online.UploadTitle, GameNames.Online.LevelNameTaken, "the name is taken");
            Assert.IsFalse(m_Scene.Paths().Contains("upload"));
            Assert.AreEqual(Ownership.Local, m_Scene.store.store.LoadLevel(level.id).ownership);
        }

        [Test]
        public void AVoteOnOnesOwnLevelOrOnANeverUploadedOneShowsItsMessageAndSendsNothing()
        {
            OnlineManager manager = Registered();
            manager.AddNewLevel(GameNames.Resources.Theme0Template);
            LevelInfo own = manager.currentLevel;
            LevelInfo unsent = new LevelInfo("Local99", LevelInfo.SourcePlaceholder, "Me", "Unsent", "", "", Ownership.Local, null, "");
            object[][] cases =
            {
                new object[] { own, GameNames.Online.OnlineTitle, GameNames.Online.VoteOwnLevel },
                new object[] { unsent, GameNames.Online.VoteTitle, GameNames.Online.VoteNotOnService },
            };
            foreach (object[] c in cases)
            {
                LevelInfo level = (LevelInfo)c[0];
                int before = m_Scene.service.Requests().Count;
                m_Scene.popup.ShowBusyText("waiting");
                manager.SubmitLevelAction(level, 4);
                m_Scene.Settle();
                Assert.AreEqual(before, m_Scene.service.Requests().Count, level.name + ": nothing sent");
                m_Scene.AssertMessage((string)c[1], (string)c[2], level.name);
                Assert.AreEqual(-1, level.GetPrefInt());
            }
        }

        [Test]
        public void AVoteTakesTheServicesNewRatingAndRemembersThePlayersVote()
        {
            OnlineManager manager = Registered();
            manager.DownloadListA(0);
            m_Scene.Settle();
            LevelInfo level = manager.receivedLevels[0];
            manager.SubmitLevelAction(level, 4);
            Assert.AreEqual(GameNames.Online.VoteBusy, m_Scene.popup.busyText);
            m_Scene.Settle();
            Assert.AreEqual("4.0", level.rating);
            Assert.AreEqual(4, level.GetPrefInt());
            Assert.AreEqual(1, m_Scene.service.Find(level.id).votes);
            Assert.IsFalse(m_Scene.popup.IsBusyVisible());
            Assert.IsFalse(m_Scene.popup.IsMessageVisible());
        }

        [Test]
        public void AnUploadReplyWhoseIdentifierCannotBeAStoreKeyIsRefusedAndTheLevelStaysLocal()
        {
            OnlineManager manager = Registered();
            manager.AddNewLevel(GameNames.Resources.Theme0Template);
            LevelInfo level = manager.currentLevel;
            string oldId = level.id;
            string text = level.levelText;
            // The service has the level under an id that holds the store's separator, and names
            // it in its reply.
            string odd = "a" + GameNames.Preferences.IdSeparator + "b";
            m_Scene.service.Add(odd, "G:ada", "Ada", "Odd", "");
            level.ownership = Ownership.Changed;
            level.id = odd;
            Frames.WatchLog();
            manager.UploadLevel();
            m_Scene.Settle();
            m_Scene.AssertMessage(GameNames.Online.UploadTitle, GameNames.Online.UploadNoIdentifier, "an unstorable id");
            StringAssert.Contains(ServerResponse.LevelRejected, Frames.WatchedMessages());
            level.id = oldId;
            Assert.AreEqual(text, m_Scene.store.store.LoadLevel(oldId).levelText);
            Assert.AreEqual(Ownership.Local, m_Scene.store.store.LoadLevel(oldId).ownership, "the stored level is untouched");
        }

        [Test]
        public void ACutUploadReplyIsAFailureAndTheStoredLevelKeepsItsStatusAndText()
        {
            OnlineManager manager = Registered();
            manager.AddNewLevel(GameNames.Resources.Theme0Template);
            LevelInfo level = manager.currentLevel;
            // A changed copy goes up at once, without a name check before it.
            level.ownership = Ownership.Changed;
            m_Scene.store.store.SaveLevel(level);
            string id = level.id, text = level.levelText;
            // The service has the level, so its reply is a success, cut inside the new id.
            m_Scene.service.Add(id, "G:ada", "Ada", "Earlier", "");
            m_Scene.service.SetFault(LevelTestService.Fault.CutMidTag);
            manager.UploadLevel();
            m_Scene.Settle();
            m_Scene.service.SetFault(LevelTestService.Fault.None);
            m_Scene.AssertMessage(GameNames.Online.UploadTitle, GameNames.Online.UploadFailed, "a cut reply");
            Assert.AreEqual(new[] { id, "Changed" }, new[] { level.id, level.ownership.ToString() });
            LevelInfo stored = m_Scene.store.store.LoadLevel(id);
            Assert.AreEqual(Ownership.Changed, stored.ownership);
            Assert.AreEqual(text, stored.levelText);
        }
    }
}
