using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Threading;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // A device for the online manager: a handheld with a Game Center player of the test's
    // choosing, or a desktop. It records what the manager asked of it.
    internal sealed class TestOnlinePlatform : OnlineManagerPlatform
    {
        public bool handheld = true;
        public bool authenticated;
        public string playerId = "G:ada";
        public string alias = "Ada";
        public int authenticateCalls;
        public int alerts;

        public override bool IsHandheld() { return handheld; }
        public override bool IsPlayerAuthenticated() { return authenticated; }
        public override string PlayerIdentifier() { return playerId; }
        public override string PlayerAlias() { return alias; }
        public override void Authenticate() { ++authenticateCalls; }
        public override void ShowGameCenterAlert() { ++alerts; }
    }

    // An online manager over a level store and a popup, signed in against the loopback level
    // service (or another address the test gives), on a platform of the test's.
    internal sealed class OnlineServiceScene : IDisposable
    {
        public const double Frame = 0.02;

        public readonly StoreScene store;
        public readonly GameObject popupHolder;
        public readonly PopupGUI popup;
        public readonly LevelTestService service;
        public readonly TestOnlinePlatform platform = new TestOnlinePlatform();
        public GameObject holder;
        public OnlineManager manager;
        readonly List<string> m_Keys = new List<string>
        {
            GameNames.Online.AliasSuffixKey, GameNames.Online.DesktopUserIdKey, GameNames.Online.DesktopUserNameKey,
            GameNames.Online.SecretKey, GameNames.Online.SecretOwnerKey, GameNames.Preferences.GameCenterSecondSwitch,
            "OnlineUsed", GameNames.Preferences.PendingTextA, GameNames.Preferences.PendingTextB,
        };

        public OnlineServiceScene() : this(true) { }

        public OnlineServiceScene(bool withService)
        {
            Time.timeScale = 1;
            store = new StoreScene();
            ClearKeys();
            GameCenterSettings.SetAvailable(true);
            if (withService)
            {
                service = new LevelTestService();
                URLBuilder.Base = service.Base;
            }
            popupHolder = new GameObject("Popup");
            popup = (PopupGUI)popupHolder.AddComponent(typeof(PopupGUI));
            PopupGUI.instance = popup;
        }

        // A manager as a run starts it: its status request goes out in Awake.
        public OnlineManager Start()
        {
            OnlineManager.instance = null;
            holder = new GameObject("Online manager");
            manager = (OnlineManager)holder.AddComponent(typeof(OnlineManager));
            manager.store = store.store;
            manager.Platform = platform;
            return manager;
        }

        // The manager of the next run, over the same preferences.
        public OnlineManager Restart()
        {
            Object.DestroyImmediate(holder);
            return Start();
        }

        public void Run(Func<bool> done, string what) { WebFrames.RunUntil(done, Frame, what); }

        // Frames until no request of the manager waits any more: each answer may send the next
        // request of a chain from its handler, and a loader waits from its start until its
        // handlers have run, so a frame that ends with none waiting ends the chain.
        public void Settle()
        {
            Stopwatch watch = Stopwatch.StartNew();
            do
            {
                Assert.Less(watch.ElapsedMilliseconds, 15000, "the online manager's requests did not end");
                Thread.Sleep(1);
                Frames.Run(1, Frame);
            }
            while (Busy());
        }

        bool Busy()
        {
            foreach (WWWLoader loader in holder.GetComponents(typeof(WWWLoader)))
                if (loader.busy)
                    return true;
            foreach (URLLoader loader in holder.GetComponents(typeof(URLLoader)))
                if (loader.Waiting)
                    return true;
            return false;
        }

        // The Game Center player has signed in.
        public void Authenticate()
        {
            platform.authenticated = true;
            manager.OnPlayerAuthenticated();
            Settle();
        }

        // The paths the service was asked for, without the common root.
        public List<string> Paths()
        {
            List<string> paths = new List<string>();
            foreach (LevelTestService.Seen seen in service.Requests())
            {
                string path = seen.target.Substring(LevelTestService.Root.Length);
                int end = path.IndexOf('/');
                paths.Add(end < 0 ? path : path.Substring(0, end));
            }
            return paths;
        }

        public void AssertMessage(string title, string text, string why)
        {
            Assert.IsFalse(popup.IsBusyVisible(), why + ": the busy text is gone");
            Assert.IsTrue(popup.IsMessageVisible(), why + ": a message is shown");
            Assert.AreEqual(new[] { title, text }, new[] { popup.messageTitle, popup.messageText }, why);
        }

        void ClearKeys()
        {
            foreach (string key in m_Keys)
                PlayerPrefs.DeleteKey(key);
            GameCenterSettings.SecondSwitchLoaded = false;
        }

        public void Dispose()
        {
            if (holder)
                Object.DestroyImmediate(holder);
            OnlineManager.instance = null;
            if (popupHolder)
                Object.DestroyImmediate(popupHolder);
            PopupGUI.instance = null;
            URLBuilder.Base = "";
            if (service != null)
                service.Dispose();
            ClearKeys();
            GameCenterSettings.AvailableChecked = false;
            store.Dispose();
        }
    }
}
