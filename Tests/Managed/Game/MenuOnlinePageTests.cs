using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // A menu whose online requests are written down instead of sent; the test answers them by
    // filling the received levels and calling the list callbacks itself.
    public class RequestRecordingMenu : MenuSystem
    {
        public readonly List<string> requests = new List<string>();

        protected override void AskOnlineService(string listName, int offset, string query)
        {
            requests.Add(query != null ? listName + " '" + query + "'" : listName + " " + offset);
        }
    }

    // The menu's page switching with list fades and its online section: the lists paged by ten
    // with a More pack, the search list, and the two callbacks that end every list request.
    [TestFixture]
    public class MenuOnlinePageTests
    {
        // The objects the online section needs beside the menu: an online manager whose received
        // levels the test fills, a popup layer for the busy and message boxes, and a tap gate.
        sealed class Online
        {
            public RequestRecordingMenu menu;
            public OnlineManager manager;
            public PopupGUI popup;
            public TapInput gate;
            public Material[] listB, listA, downloaded, search;
        }

        static Online Furnish(MenuScene scene)
        {
            Online online = new Online();
            online.manager = FreshOnlineManager(scene);
            online.popup = (PopupGUI)scene.Make("Popup").AddComponent(typeof(PopupGUI));
            GameObject gateObject = scene.Make("Gate");
            gateObject.SetActive(false);
            online.gate = (TapInput)gateObject.AddComponent(typeof(TapInput));
            TapInput.Current = online.gate;
            GameObject menuObject = scene.Make("Recording menu");
            menuObject.SetActive(false);
            online.menu = (RequestRecordingMenu)menuObject.AddComponent(typeof(RequestRecordingMenu));
            MenuSystem.instance = online.menu;
            RequestRecordingMenu menu = online.menu;
            online.listB = new Material[] { scene.Material(0.1f) };
            online.listA = new Material[] { scene.Material(0.2f) };
            online.downloaded = new Material[] { scene.Material(0.3f) };
            online.search = new Material[] { scene.Material(0.4f) };
            menu.onlineListBMaterials = online.listB;
            menu.onlineListAMaterials = online.listA;
            menu.downloadedMaterials = online.downloaded;
            menu.searchMaterials = online.search;
            menu.onlineTabButton = (TapButton)scene.Make("Online tab").AddComponent(typeof(TapButton));
            menu.searchGroup = scene.Make("Search group");
            menu.emptyOnlineMarker = scene.MakeRenderer("Empty online", 0.5f);
            menu.onlineTutorialSeen = true;
            menuObject.SetActive(true);
            Frames.Run(2, 0.02);
            scene.list.calls.Clear();
            return online;
        }

        // A manager of the test's own: one an earlier test made from the prefab may linger.
        internal static OnlineManager FreshOnlineManager(MenuScene scene)
        {
            OnlineManager.instance = null;
            OnlineManager manager = (OnlineManager)scene.Make("Online").AddComponent(typeof(OnlineManager));
            Assert.AreSame(manager, OnlineManager.Instance);
            return manager;
        }

        static void Finish()
        {
            TapInput.Current = null;
        }

        static void Receive(Online online, int count)
        {
            int first = online.manager.receivedLevels.Count;
            for (int i = 0; i < count; ++i)
                online.manager.receivedLevels.Add(MenuScene.Level("Online" + (first + i)));
        }

        static string Names(List<Bucket> page)
        {
            List<string> names = new List<string>();
            foreach (Bucket pack in page)
                names.Add(pack.name);
            return string.Join(" | ", names.ToArray());
        }

        static string Levels(Bucket pack)
        {
            if (pack.levels == null || pack.levels.Count == 0)
                return "";
            return pack.levels[0].name + ".." + pack.levels[pack.levels.Count - 1].name + " (" + pack.levels.Count + ")";
        }

        static void AssertRequestEnded(Online online)
        {
            Assert.IsFalse(online.menu.onlineRequestPending, "the request is still pending");
            Assert.IsFalse(online.popup.IsBusyVisible(), "the busy box is still shown");
        }

        [Test]
        public void TwentyFiveLevelsInPagesOfTenTenAndFiveGiveRangePacksAndTheNextRequestStartsAfterThem()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                Online online = Furnish(scene);
                RequestRecordingMenu menu = online.menu;
                menu.StartCoroutine(menu.ShowOnlineListB(false));
                Assert.AreEqual(new[] { MenuSystem.OnlineListBName + " 0" }, menu.requests.ToArray());
                Assert.IsTrue(menu.onlineRequestPending);
                Assert.IsTrue(online.popup.IsBusyVisible());
                Assert.IsFalse(online.popup.busyCancellable, "the busy box of a list request cannot be cancelled");
                Assert.AreSame(online.listB, menu.onlineTabButton.stateMaterials);

                Receive(online, 10);
                menu.OnOnlineListReceived(false, 10);
                AssertRequestEnded(online);
                Assert.AreEqual(MenuSystem.OnlineListBName + " | " + MenuSystem.MorePackName, Names(MenuSystem.OnlinePage));
                Assert.AreEqual("Online0", menu.selectedLevel.name, "the first page selects its first level");

                // Page by page: the request asks from the levels received so far, even after
                // a short page, so that no level is skipped.
                int[] pages = { 10, 5 };
                string[] asked = { " 10", " 20" };
                for (int p = 0; p < pages.Length; ++p)
                {
                    menu.OnPackHeaderTapped(MenuSystem.MorePackName);
                    Assert.AreEqual(MenuSystem.OnlineListBName + asked[p], menu.requests[menu.requests.Count - 1]);
                    Assert.IsTrue(menu.onlineRequestPending);
                    Receive(online, pages[p]);
                    menu.OnOnlineListReceived(true, pages[p]);
                    AssertRequestEnded(online);
                }
                string range = MenuSystem.RangeSeparator;
                Assert.AreEqual(MenuSystem.OnlineListBName + " | 10" + range + "20 | 20" + range + "25 | " + MenuSystem.MorePackName,
                                Names(MenuSystem.OnlinePage));
                Assert.AreEqual("Online0..Online9 (10)", Levels(MenuSystem.OnlinePage[0]));
                Assert.AreEqual("Online10..Online19 (10)", Levels(MenuSystem.OnlinePage[1]));
                Assert.AreEqual("Online20..Online24 (5)", Levels(MenuSystem.OnlinePage[2]));
                Assert.AreEqual("", Levels(MenuSystem.OnlinePage[3]));
                Assert.AreEqual(2, scene.list.calls.FindAll(call => call == "RestoreSavedOffset").Count,
                                "after each further page the list returns to where More was tapped");

                menu.OnPackHeaderTapped(MenuSystem.MorePackName);
                Assert.AreEqual(MenuSystem.OnlineListBName + " 25", menu.requests[menu.requests.Count - 1]);

                // The list has run out: More is renamed and no longer asks for anything.
                menu.OnOnlineListReceived(true, 0);
                AssertRequestEnded(online);
                Assert.AreEqual(4, MenuSystem.OnlinePage.Count);
                Assert.AreEqual(MenuSystem.NoMoreLevelsText, MenuSystem.OnlinePage[3].name);
                int before = menu.requests.Count;
                menu.OnPackHeaderTapped(MenuSystem.NoMoreLevelsText);
                Assert.AreEqual(before, menu.requests.Count);
                Assert.IsFalse(menu.onlineRequestPending);
                Finish();
            }
        }

        struct FirstPageCase
        {
            public string list;
            public bool more;
            public FirstPageCase(string list, bool more) { this.list = list; this.more = more; }
        }

        [Test]
        public void TheFirstPageOfListsAAndBGetsAMorePackAndTheSearchListNone()
        {
            FirstPageCase[] cases =
            {
                new FirstPageCase(MenuSystem.OnlineListBName, true),
                new FirstPageCase(MenuSystem.OnlineListAName, true),
                new FirstPageCase(MenuSystem.SearchListName, false),
            };
            foreach (FirstPageCase c in cases)
                using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
                {
                    Online online = Furnish(scene);
                    RequestRecordingMenu menu = online.menu;
                    if (c.list == MenuSystem.OnlineListBName)
                        menu.StartCoroutine(menu.ShowOnlineListB(false));
                    else if (c.list == MenuSystem.OnlineListAName)
                        menu.StartCoroutine(menu.ShowOnlineListA(false));
                    else
                    {
                        menu.StartCoroutine(menu.ShowSearch(false));
                        menu.SearchLevels("dunes");
                    }
                    Receive(online, 10);
                    menu.OnOnlineListReceived(false, 10);
                    string expected = c.list + (c.more ? " | " + MenuSystem.MorePackName : "");
                    Assert.AreEqual(expected, Names(MenuSystem.OnlinePage), c.list);
                    Assert.AreEqual("Online0..Online9 (10)", Levels(MenuSystem.OnlinePage[0]), c.list);
                    AssertRequestEnded(online);
                    Finish();
                }
        }

        [Test]
        public void TheOnlineTabBeforeAnyOnlinePageShowsTheDownloadedLevelsWithoutAFadeOfItsOwnThenFadesIn()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                Online online = Furnish(scene);
                RequestRecordingMenu menu = online.menu;
                online.manager.downloadedLevels.Add(MenuScene.Level("Fetched"));
                Assert.IsNull(menu.GetLastOnlinePage());
                scene.list.SetAlpha(1f);
                menu.StartCoroutine(menu.ShowOnlineLevels());
                Assert.IsFalse(online.gate.GetAllowA(), "taps wait while the list fades");
                Frames.Run(4, 0.05);
                // Out after 0.15 s, and page C came without fading out again.
                Assert.IsTrue(menu.IsOnPageC());
                Assert.AreSame(MenuSystem.DownloadedPage, menu.GetLastOnlinePage());
                Assert.AreEqual("Fetched", menu.selectedLevel.name);
                Assert.AreSame(online.downloaded, menu.onlineTabButton.stateMaterials);
                Assert.Less(scene.list.GetAlpha(), 0.7f, "the list fades in from dark, not out again");
                Frames.Run(4, 0.05);
                Assert.AreEqual(1f, scene.list.GetAlpha());
                Assert.IsTrue(scene.list.inputEnabled);
                Assert.IsTrue(online.gate.GetAllowA());
                Assert.AreEqual(0, menu.requests.Count, "the downloaded levels need no request");
                Finish();
            }
        }

        [Test]
        public void BackOnTheOnlineTabTheLastListIsAskedForAfreshFromItsFirstPage()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                Online online = Furnish(scene);
                RequestRecordingMenu menu = online.menu;
                MenuSystem.BuiltInPacks = new List<Bucket> { MenuScene.Pack("Pack1", "b", 2, false, true) };
                menu.StartCoroutine(menu.ShowOnlineListA(false));
                Receive(online, 10);
                menu.OnOnlineListReceived(false, 10);
                Assert.AreEqual(2, MenuSystem.OnlinePage.Count);

                menu.StartCoroutine(menu.ShowBuiltInLevels());
                Frames.Run(8, 0.05);
                Assert.IsTrue(menu.IsOnPageA());
                Assert.AreEqual("b0", menu.selectedLevel.name);
                Assert.AreEqual(1f, scene.list.GetAlpha());

                menu.requests.Clear();
                online.manager.receivedLevels.Clear();
                menu.StartCoroutine(menu.ShowOnlineLevels());
                Frames.Run(4, 0.05);
                Assert.AreEqual(new[] { MenuSystem.OnlineListAName + " 0" }, menu.requests.ToArray());
                Assert.AreEqual(MenuSystem.OnlineListAName, Names(MenuSystem.OnlinePage), "the page starts over");
                Assert.IsTrue(menu.IsOnOnlineListA());
                Assert.IsTrue(menu.onlineRequestPending);
                Assert.IsTrue(online.popup.IsBusyVisible());
                Frames.Run(4, 0.05);
                Assert.AreEqual(1f, scene.list.GetAlpha());
                Finish();
            }
        }

        [Test]
        public void ASecondOnlineListTapWhileARequestIsPendingDoesNothing()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                Online online = Furnish(scene);
                RequestRecordingMenu menu = online.menu;
                menu.StartCoroutine(menu.ShowOnlineListB(false));
                menu.StartCoroutine(menu.ShowOnlineListA(true));
                menu.StartCoroutine(menu.ShowDownloadedLevels(true));
                menu.StartCoroutine(menu.ShowSearch(true));
                Frames.Run(10, 0.05);
                Assert.AreEqual(new[] { MenuSystem.OnlineListBName + " 0" }, menu.requests.ToArray());
                Assert.AreEqual(MenuSystem.OnlineListBName, MenuSystem.OnlinePage[0].name);
                Assert.AreSame(online.listB, menu.onlineTabButton.stateMaterials);
                Assert.IsFalse(online.popup.IsDialogBVisible());
                Assert.IsTrue(menu.onlineRequestPending);
                Finish();
            }
        }

        [Test]
        public void AConfirmedSearchStaysOpenBehindItsRequest()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                Online online = Furnish(scene);
                RequestRecordingMenu menu = online.menu;
                menu.StartCoroutine(menu.ShowDownloadedLevels(false));
                menu.StartCoroutine(menu.ShowSearch(false));
                Assert.IsTrue(online.popup.IsDialogBVisible());
                Assert.IsTrue(menu.searchGroup.activeSelf);
                Assert.AreEqual(MenuSystem.DownloadedPackName, menu.lastOnlineListName, "the search list is never the list to go back to");
                // What the search dialog does when confirmed.
                menu.SearchLevels("jump");
                menu.ReopenLastOnlineList();
                Frames.Run(10, 0.05);
                Assert.AreEqual(new[] { MenuSystem.SearchListName + " 'jump'" }, menu.requests.ToArray());
                Assert.IsTrue(menu.IsOnSearchList());
                Assert.IsTrue(menu.onlineRequestPending);
                Assert.IsTrue(online.popup.IsBusyVisible());
                Finish();
            }
        }

        struct CancelCase
        {
            public string before;
            public string request;   // null: none
            public CancelCase(string before, string request) { this.before = before; this.request = request; }
        }

        [Test]
        public void ACancelledSearchReopensTheListShownBeforeWithAFade()
        {
            CancelCase[] cases =
            {
                new CancelCase(MenuSystem.OnlineListBName, MenuSystem.OnlineListBName + " 0"),
                new CancelCase(MenuSystem.OnlineListAName, MenuSystem.OnlineListAName + " 0"),
                new CancelCase(MenuSystem.DownloadedPackName, null),
            };
            foreach (CancelCase c in cases)
                using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
                {
                    Online online = Furnish(scene);
                    RequestRecordingMenu menu = online.menu;
                    if (c.before == MenuSystem.DownloadedPackName)
                        menu.StartCoroutine(menu.ShowDownloadedLevels(false));
                    else
                    {
                        menu.StartCoroutine(c.before == MenuSystem.OnlineListBName ? menu.ShowOnlineListB(false) : menu.ShowOnlineListA(false));
                        menu.OnOnlineListReceived(false, 0);
                    }
                    menu.requests.Clear();
                    menu.StartCoroutine(menu.ShowSearch(false));
                    Assert.IsTrue(menu.IsOnSearchList(), c.before);
                    menu.ReopenLastOnlineList();
                    Frames.Run(1, 0.05);
                    Assert.Less(scene.list.GetAlpha(), 1f, c.before + ": the list fades out first");
                    Frames.Run(8, 0.05);
                    Assert.AreEqual(1f, scene.list.GetAlpha(), c.before);
                    Assert.AreEqual(c.request == null ? new string[0] : new[] { c.request }, menu.requests.ToArray(), c.before);
                    if (c.request == null)
                        Assert.IsTrue(menu.IsOnPageC(), c.before);
                    else
                        Assert.AreEqual(c.before, MenuSystem.OnlinePage[0].name);
                    Assert.IsFalse(menu.searchGroup.activeSelf, c.before);
                    Finish();
                }
        }

        [Test]
        public void TheListFadeTakesThreeTwentiethsOfGameTimeAndStallsWhileTheGameIsPaused()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                Online online = Furnish(scene);
                RequestRecordingMenu menu = online.menu;
                menu.StartCoroutine(menu.FadeList(1));
                Assert.Less(scene.list.GetAlpha(), 0.35f, "from transparent");
                Assert.IsFalse(scene.list.inputEnabled);
                Frames.Run(1, 0.05);
                float early = scene.list.GetAlpha();
                Assert.That(early, Is.GreaterThan(0f).And.LessThan(0.8f));
                Time.timeScale = 0f;
                Frames.Run(20, 0.05);
                Assert.AreEqual(early, scene.list.GetAlpha(), "a paused game holds the fade");
                Assert.IsFalse(scene.list.inputEnabled);
                Assert.IsFalse(online.gate.GetAllowA());
                Time.timeScale = 1f;
                Frames.Run(1, 0.05);
                Assert.Less(scene.list.GetAlpha(), 1f);
                Frames.Run(2, 0.05);
                Assert.AreEqual(1f, scene.list.GetAlpha());
                Assert.IsTrue(scene.list.inputEnabled);
                Assert.IsTrue(online.gate.GetAllowA());

                menu.StartCoroutine(menu.FadeList(-1));
                Assert.Greater(scene.list.GetAlpha(), 0.65f, "from opaque");
                Frames.Run(6, 0.05);
                Assert.AreEqual(0f, scene.list.GetAlpha());
                Assert.IsTrue(scene.list.inputEnabled);
                Finish();
            }
        }

        [Test]
        public void AMoreTapWithNoKnownListIsLoggedAndAsksNothing()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                Online online = Furnish(scene);
                RequestRecordingMenu menu = online.menu;
                menu.StartCoroutine(menu.ShowDownloadedLevels(false));
                Frames.WatchLog();
                menu.OnPackHeaderTapped(MenuSystem.MorePackName);
                Assert.AreEqual(1, Frames.WatchedErrors());
                StringAssert.Contains("'" + MenuSystem.DownloadedPackName + "'", Frames.WatchedMessages());
                Assert.AreEqual(0, menu.requests.Count);
                Assert.IsFalse(menu.onlineRequestPending);
                Assert.IsFalse(online.popup.IsBusyVisible());
                // Another header's name is no request at all, and says nothing.
                menu.OnPackHeaderTapped("Pack1");
                Assert.AreEqual(1, Frames.WatchedErrors());
                Finish();
            }
        }

        [Test]
        public void AFailedOrUnreadableListEndsTheRequestWithAMessageAndTheEmptyMarker()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                Online online = Furnish(scene);
                RequestRecordingMenu menu = online.menu;
                menu.StartCoroutine(menu.ShowOnlineListB(false));
                menu.OnOnlineListFailed();
                AssertRequestEnded(online);
                Assert.IsTrue(online.popup.IsMessageVisible());
                Assert.AreEqual(MenuSystem.ErrorTitle, online.popup.messageTitle);
                Assert.AreEqual(MenuSystem.ListFailedText, online.popup.messageText);
                Assert.IsTrue(menu.emptyOnlineMarker.enabled);
                Assert.AreEqual(MenuSystem.OnlineListBName, Names(MenuSystem.OnlinePage), "the page keeps its empty first pack");

                // A reply claiming more levels than arrived shows what did arrive and still ends.
                online.popup.SetMessageVisible(false);
                menu.OnPackHeaderTapped(MenuSystem.MorePackName);
                Assert.IsTrue(menu.onlineRequestPending);
                Receive(online, 3);
                Frames.WatchLog();
                menu.OnOnlineListReceived(false, 40);
                Assert.AreEqual(1, Frames.WatchedErrors());
                AssertRequestEnded(online);
                Assert.AreEqual("Online0..Online2 (3)", Levels(MenuSystem.OnlinePage[0]));
                Finish();
            }
        }

        [Test]
        public void WithTheRealOnlineManagerAListRequestFailsOnTheNextFrameAndTheSectionTakesTapsAgain()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                PopupGUI popup = (PopupGUI)scene.Make("Popup").AddComponent(typeof(PopupGUI));
                FreshOnlineManager(scene);
                scene.Start();
                MenuSystem menu = scene.menu;
                menu.emptyOnlineMarker = scene.MakeRenderer("Empty online", 0.5f);
                menu.StartCoroutine(menu.ShowOnlineListA(false));
                Assert.IsTrue(menu.onlineRequestPending);
                Assert.IsTrue(popup.IsBusyVisible());
                Frames.Run(2, 0.02);
                Assert.IsFalse(menu.onlineRequestPending);
                Assert.IsFalse(popup.IsBusyVisible());
                Assert.IsTrue(menu.emptyOnlineMarker.enabled);
                // The section is open again: the next list can be asked for.
                popup.SetMessageVisible(false);
                menu.StartCoroutine(menu.ShowOnlineListB(false));
                Assert.IsTrue(menu.onlineRequestPending);
                Assert.AreEqual(MenuSystem.OnlineListBName, MenuSystem.OnlinePage[0].name);
                Frames.Run(2, 0.02);
                Assert.IsFalse(menu.onlineRequestPending);
            }
        }

        [Test]
        public void PageBShowsTheOnlineManagersChangedLevelsAndKeepsTheSelection()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                Online online = Furnish(scene);
                RequestRecordingMenu menu = online.menu;
                online.manager.myLevels.Add(MenuScene.Level("Mine0"));
                online.manager.myLevels.Add(MenuScene.Level("Mine1"));
                menu.StartCoroutine(menu.ShowMyLevels(false));
                menu.SelectLevel(0, 1);
                Assert.AreEqual("Mine1", menu.selectedLevel.name);
                online.manager.myLevels.Insert(0, MenuScene.Level("Mine new"));
                menu.RefreshMyLevels();
                Assert.AreEqual("Mine1", menu.selectedLevel.name);
                Assert.AreEqual(2, menu.selectedLevelB);
                Assert.AreEqual(3, MenuSystem.MyLevelsPage[0].levels.Count, "the page shares the online manager's list");
                // Away from page B nothing happens.
                menu.StartCoroutine(menu.ShowDownloadedLevels(false));
                scene.list.calls.Clear();
                menu.RefreshMyLevels();
                Assert.AreEqual(0, scene.list.calls.Count);
                Finish();
            }
        }
    }
}
