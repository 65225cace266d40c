using System.Collections.Generic;
using System.Text.RegularExpressions;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The sign-in chain against the loopback level service: the Game Center identity, whether
    // the service knows the player, the name check with its suffixes, login and registration,
    // and the action that waited for all of it.
    [TestFixture]
    public class OnlineSignInTests
    {
        OnlineServiceScene m_Scene;

        [SetUp]
        public void Begin() { m_Scene = new OnlineServiceScene(); }

        [TearDown]
        public void End()
        {
            Frames.UnwatchLog();
            m_Scene.Dispose();
        }

        [Test]
        public void ASecondManagerDestroysItsOwnObjectAndTheFirstStays()
        {
            OnlineManager first = m_Scene.Start();
            GameObject later = new GameObject("Later scene's online manager");
            later.AddComponent(typeof(OnlineManager));
            Frames.Run(1, OnlineServiceScene.Frame);
            Assert.IsFalse(later, "the later object is gone");
            Assert.AreSame(first, OnlineManager.Instance);
            Assert.IsTrue(m_Scene.holder);
        }

        [Test]
        public void ARefusedLoginRegistersListsThePlayersLevelsAndRunsThePendingUpload()
        {
            OnlineManager manager = m_Scene.Start();
            m_Scene.Settle();
            Assert.IsTrue(manager.ServiceAvailable, "the status request answered");
            manager.AddNewLevel(GameNames.Resources.Theme0Template);
            LevelInfo level = manager.currentLevel;
            string oldId = level.id;
            Assert.AreEqual(Ownership.Local, level.ownership);

            Frames.WatchLog();
            manager.UploadLevel();
            Assert.IsNotNull(manager.pendingAction, "the upload waits for sign-in");
            Assert.AreEqual(1, m_Scene.platform.authenticateCalls, "Game Center is asked for the player");
            Assert.IsTrue(m_Scene.popup.IsBusyVisible());
            Assert.AreEqual(GameNames.Online.SignInBusy, m_Scene.popup.busyText);
            Assert.IsTrue(GameCenterSettings.GetSecondSwitch());
            m_Scene.Settle();

            m_Scene.Authenticate();
            // The player's levels and the level name check leave together: either may arrive first.
            List<string> paths = m_Scene.Paths();
            Assert.AreEqual(9, paths.Count, string.Join(" ", paths.ToArray()));
            paths.Sort(6, 2, System.StringComparer.Ordinal);
            Assert.AreEqual(new[] { "alive", "alive", "userknown", "nametaken", "login", "register", "levelname", "list", "upload" },
                            paths.ToArray(), "unknown, name free, login refused without a secret, registered, then the upload");
            Assert.IsTrue(manager.IsSignedIn);
            Assert.IsNull(manager.pendingAction, "the upload ran and cleared it");

            LevelTestService.Level served = m_Scene.service.Levels().Find(l => l.owner == "G:ada");
            Assert.IsNotNull(served, "the service holds the level");
            Assert.AreEqual(level.levelText, served.levelText, "byte for byte");
            Assert.AreEqual(served.id, level.id);
            Assert.AreEqual(Ownership.Online, level.ownership);
            Assert.AreEqual("G:ada", level.source);
            Assert.AreEqual("Ada", level.author);
            Assert.IsFalse(m_Scene.store.store.ReadSplitString(oldId), "the old id is out of the store");
            LevelInfo stored = m_Scene.store.store.LoadLevel(served.id);
            Assert.AreEqual(Ownership.Online, stored.ownership, "stored again under the new id, in step");
            m_Scene.AssertMessage(GameNames.Online.SuccessTitle, GameNames.Online.UploadSucceeded, "uploaded");

            // The secret: stored once for this player, sent in forms only, never logged.
            string secret = PlayerPrefs.GetString(GameNames.Online.SecretKey, "");
            Assert.GreaterOrEqual(secret.Length, 16);
            Assert.AreEqual("G:ada", PlayerPrefs.GetString(GameNames.Online.SecretOwnerKey, ""));
            foreach (LevelTestService.Seen seen in m_Scene.service.Requests())
                StringAssert.DoesNotContain(secret, seen.target);
            LevelTestService.Seen upload = m_Scene.service.Requests().FindLast(s => s.target.Contains("/upload/"));
            StringAssert.Contains(GameNames.LevelService.SecretField + "=" + secret, upload.body);
            StringAssert.DoesNotContain(secret, Frames.WatchedMessages());
        }

        [Test]
        public void ATakenAliasIsTriedWithTheSeparatorThenNumbersAndTheSuffixIsKeptForLaterRuns()
        {
            m_Scene.service.Register("G:other1", "Ada");
            m_Scene.service.Register("G:other2", "Ada_");
            m_Scene.service.Register("G:other3", "Ada_1");
            OnlineManager manager = m_Scene.Start();
            m_Scene.Settle();
            manager.UploadLevel();
            m_Scene.Authenticate();
            List<string> tried = new List<string>();
            foreach (LevelTestService.Seen seen in m_Scene.service.Requests())
            {
                Match name = Regex.Match(seen.target, "/nametaken/.*player=([^/]*)/");
                if (name.Success)
                    tried.Add(LevelTestService.Unescape(name.Groups[1].Value));
            }
            Assert.AreEqual(new[] { "Ada", "Ada_", "Ada_1", "Ada_2" }, tried.ToArray());
            Assert.IsTrue(manager.IsSignedIn);
            Assert.AreEqual("Ada_2", manager.User.Name);
            Assert.AreEqual("_2", PlayerPrefs.GetString(GameNames.Online.AliasSuffixKey, ""));

            manager = m_Scene.Restart();
            m_Scene.Settle();
            m_Scene.Authenticate();
            Assert.AreEqual("Ada_2", manager.User.Name, "the next run appends the stored suffix");
        }

        [Test]
        public void ANameCheckThatAlwaysSaysTakenStopsAfterTenSuffixedNames()
        {
            string[] names = { "Ada", "Ada_", "Ada_1", "Ada_2", "Ada_3", "Ada_4", "Ada_5", "Ada_6", "Ada_7", "Ada_8", "Ada_9", "Ada_10" };
            for (int i = 0; i < names.Length; ++i)
                m_Scene.service.Register("G:other" + i, names[i]);
            OnlineManager manager = m_Scene.Start();
            m_Scene.Settle();
            manager.UploadLevel();
            m_Scene.Authenticate();
            Assert.AreEqual(1 + OnlineManager.MaxSuffixedNames, m_Scene.Paths().FindAll(p => p == "nametaken").Count,
                            "the alias and ten suffixed names");
            Assert.AreEqual("Ada_9", manager.User.Name);
            Assert.IsFalse(manager.IsSignedIn);
            Assert.IsNull(manager.pendingAction, "nothing waits any more");
            m_Scene.AssertMessage(GameNames.Online.NameTitle, GameNames.Online.NameTaken, "every name taken");
            Assert.IsFalse(m_Scene.Paths().Contains("register"));
        }

        [Test]
        public void TheThirdGameCenterFailureWithAnActionPendingShowsTheAlertAndTheFirstTwoTheMessage()
        {
            OnlineManager manager = m_Scene.Start();
            m_Scene.Settle();
            for (int attempt = 1; attempt <= 4; ++attempt)
            {
                m_Scene.popup.SetMessageVisible(false);
                manager.UploadLevel();
                Assert.IsTrue(m_Scene.popup.IsBusyVisible());
                manager.OnAuthenticationFailed("cancelled");
                Assert.AreEqual(attempt, manager.AuthFailures);
                Assert.IsNull(manager.pendingAction, "attempt " + attempt + ": the upload is dropped");
                Assert.IsTrue(manager.User.IsPlaceholder);
                Assert.IsFalse(m_Scene.popup.IsBusyVisible(), "attempt " + attempt);
                bool alert = attempt > 2;
                Assert.AreEqual(alert ? attempt - 2 : 0, m_Scene.platform.alerts, "attempt " + attempt);
                Assert.AreEqual(!alert, m_Scene.popup.IsMessageVisible(), "attempt " + attempt);
                if (!alert)
                    m_Scene.AssertMessage(GameNames.Online.OnlineTitle, GameNames.Online.GameCenterFailed, "attempt " + attempt);
            }
            // Without a waiting action a failure is only counted.
            m_Scene.popup.SetMessageVisible(false);
            manager.OnAuthenticationFailed("again");
            Assert.AreEqual(2, m_Scene.platform.alerts);
            Assert.IsFalse(m_Scene.popup.IsMessageVisible());
        }

        [Test]
        public void GameCenterMessagesReachTheManagerOnlyWhileItIsEnabled()
        {
            OnlineManager manager = m_Scene.Start();
            m_Scene.Settle();
            GameObject receiver = new GameObject("Game Center receiver");
            try
            {
                GameCenterManager messages = (GameCenterManager)receiver.AddComponent(typeof(GameCenterManager));
                m_Scene.platform.playerId = "";
                messages.playerDidAuthenticate("");
                Assert.IsTrue(manager.User.IsPlaceholder, "no player without an identifier");
                m_Scene.platform.playerId = "G:ada";
                messages.playerDidAuthenticate("");
                Assert.AreEqual("G:ada", manager.User.Id, "signed in from the message");
                Assert.AreEqual("Ada", manager.User.Name);
                messages.playerDidLogOut("");
                Assert.IsTrue(manager.User.IsPlaceholder);
                messages.playerAuthenticationFailed("no network");
                Assert.AreEqual(1, manager.AuthFailures);

                manager.enabled = false;
                messages.playerDidAuthenticate("");
                messages.playerAuthenticationFailed("no network");
                Assert.IsTrue(manager.User.IsPlaceholder, "a disabled manager hears nothing");
                Assert.AreEqual(1, manager.AuthFailures);
            }
            finally
            {
                Object.DestroyImmediate(receiver);
            }
        }

        [Test]
        public void ResumingWithoutAGameCenterPlayerSignsOutOnHandheldsOnly()
        {
            OnlineManager manager = m_Scene.Start();
            m_Scene.Settle();
            m_Scene.Authenticate();
            Assert.AreEqual("G:ada", manager.User.Id);
            m_Scene.platform.authenticated = false;
            manager.OnApplicationPause(true);
            Assert.AreEqual("G:ada", manager.User.Id, "pausing changes nothing");
            m_Scene.platform.handheld = false;
            manager.OnApplicationPause(false);
            Assert.AreEqual("G:ada", manager.User.Id, "a desktop keeps its player");
            m_Scene.platform.handheld = true;
            manager.OnApplicationPause(false);
            Assert.IsTrue(manager.User.IsPlaceholder);
        }

        [Test]
        public void AnotherGameCenterPlayerStartsTheListsAfresh()
        {
            OnlineManager manager = m_Scene.Start();
            m_Scene.Settle();
            m_Scene.Authenticate();
            manager.AddNewLevel(GameNames.Resources.Theme0Template);
            LevelInfo made = manager.currentLevel;
            m_Scene.platform.playerId = "G:bo";
            m_Scene.platform.alias = "Bo";
            manager.OnPlayerAuthenticated();
            Assert.AreEqual("G:bo", manager.User.Id);
            Assert.IsFalse(manager.myLevels.Contains(made), "the lists were read again");
            Assert.AreEqual(1, manager.myLevels.FindAll(l => l.id == made.id).Count, "the stored level is listed once");
            manager.OnPlayerLoggedOut();
            Assert.IsTrue(manager.User.IsPlaceholder);
        }

        [Test]
        public void DesktopSessionsHaveUnguessableIdsAndARegistrationRemembersThePlayer()
        {
            m_Scene.platform.handheld = false;
            OnlineManager manager = m_Scene.Start();
            m_Scene.Settle();
            manager.RequestUserSession("Cy");
            string first = manager.User.Id;
            Assert.AreEqual(GameNames.Online.NameCheckBusy, m_Scene.popup.busyText);
            manager.RequestUserSession("Cy");
            string second = manager.User.Id;
            foreach (string id in new[] { first, second })
                StringAssert.IsMatch("^[0-9a-f]{32}$", id, "128 bits in hexadecimal");
            Assert.AreNotEqual(first, second);

            m_Scene.popup.SetDialogDVisible(true);
            m_Scene.Settle();
            Assert.IsTrue(manager.IsSignedIn, "the free name registered at once");
            Assert.AreEqual(new[] { second, "Cy" }, new[] { PlayerPrefs.GetString(GameNames.Online.DesktopUserIdKey, ""),
                                                          PlayerPrefs.GetString(GameNames.Online.DesktopUserNameKey, "") });
            Assert.IsFalse(m_Scene.popup.IsDialogDVisible(), "the name dialog closed");
            Assert.IsFalse(m_Scene.popup.IsBusyVisible());

            // Another desktop player may not take the name.
            manager.RequestUserSession("Cy");
            m_Scene.Settle();
            Assert.IsTrue(manager.User.IsPlaceholder);
            m_Scene.AssertMessage(GameNames.Online.NameTitle, GameNames.Online.NameTaken, "the name is taken");
        }
    }
}
