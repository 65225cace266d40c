using System;
using System.Globalization;
using System.IO;
using System.Threading;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    [TestFixture]
    public class ApplicationBindingTests
    {
        [Test]
        public void QuitThenCancelQuitInOneFrameDoesNotQuit()
        {
            Application.Quit();
            Assert.IsTrue(Native.QuitRequested());
            Application.CancelQuit();
            Assert.IsFalse(Native.QuitRequested());
        }

        [Test]
        public void LevelQueriesFollowTheBuildsLevelList()
        {
            Assert.AreEqual(3, Application.levelCount);
            int[] indices = { -1, 0, 2, 3 };
            bool[] loadable = { false, true, true, false };
            for (int i = 0; i < indices.Length; ++i)
            {
                Assert.AreEqual(loadable[i], Application.CanStreamedLevelBeLoaded(indices[i]), "index " + indices[i]);
                Assert.AreEqual(loadable[i] ? 1.0f : 0.0f, Application.GetStreamProgressForLevel(indices[i]));
            }
            Assert.IsTrue(Application.CanStreamedLevelBeLoaded("level1"), "names ignore case");
            Assert.IsFalse(Application.CanStreamedLevelBeLoaded("Level9"));
            Assert.IsFalse(Application.CanStreamedLevelBeLoaded((string)null));
            Assert.AreEqual(1.0f, Application.GetStreamProgressForLevel("anything"));
            Assert.AreEqual(0, Application.streamedBytes);
        }

        [Test]
        public void PlatformFactsAreThoseOfThePlayer()
        {
            Assert.IsFalse(Application.isEditor);
            Assert.IsTrue(Application.isPlayer);
            Assert.IsFalse(Application.isWebPlayer);
            Assert.AreEqual(8, Application.platform);
            Assert.IsFalse(Application.webSecurityEnabled);
            Assert.AreEqual("", Application.webSecurityHostUrl);
        }

        [Test]
        public void WritableFoldersExistBelowTheHome()
        {
            string home = Native.HomeFolder();
            string documents = Application.persistentDataPath;
            string caches = Application.temporaryCachePath;
            StringAssert.StartsWith(home, documents);
            StringAssert.StartsWith(home, caches);
            Assert.IsTrue(Directory.Exists(documents));
            Assert.IsTrue(Directory.Exists(caches));
            StringAssert.EndsWith("/Raw", Application.streamingAssetsPath);
            StringAssert.StartsWith(Application.dataPath, Application.streamingAssetsPath);
        }

        [Test]
        public void ExternalCallsAreOnlyLogged()
        {
            Native.WatchLog();
            try
            {
                Application.ExternalEval("alert(1)");
                Assert.AreEqual(1, Native.WatchedLogCount());
                Assert.AreEqual("External Call: alert(1);", Native.WatchedLogMessage());
                Assert.AreEqual(4, Native.WatchedLogMode());
                Application.ExternalEval("done;");
                Assert.AreEqual("External Call: done;", Native.WatchedLogMessage());
            }
            finally
            {
                Native.UnwatchLog();
            }
        }

        [Test]
        public void VersionTextsPackIntoNumbers()
        {
            Assert.Greater(Application.GetNumericMirelVersion("2.1.0"), Application.GetNumericMirelVersion("2.0.3"));
            Assert.Greater(Application.GetNumericMirelVersion("2.1.3"), Application.GetNumericMirelVersion("2.1.0"));
            Assert.AreEqual(Application.GetNumericMirelVersion("2.1.3"), Application.GetBuildMirelVersion(),
                            "the build's version text, packed when its settings were loaded");
            Assert.AreEqual(Application.GetNumericMirelVersion(""), Application.GetNumericMirelVersion(null));
        }

        [Test]
        public void ALevelMissingFromTheBuildGivesNullAndOneError()
        {
            Native.WatchLog();
            try
            {
                Assert.IsNull(Application.LoadLevelAsync("Nowhere"));
                Assert.AreEqual(1, Native.WatchedLogCount());
                Assert.AreEqual("Level 'Nowhere' (-1) couldn't be loaded because it has not been added to the build settings.\n" +
                                "To add a level to the build settings use the menu File->Build Settings...",
                                Native.WatchedLogMessage());
                Assert.IsNull(Application.LoadLevelAdditiveAsync(7));
                Assert.AreEqual(2, Native.WatchedLogCount());
                StringAssert.StartsWith("Level '' (7) couldn't be loaded", Native.WatchedLogMessage());
                Application.LoadLevel(-1);
                Assert.AreEqual(3, Native.WatchedLogCount(), "the synchronous form reports the same way");
            }
            finally
            {
                Native.UnwatchLog();
            }
            Assert.IsFalse(Application.isLoadingLevel);
        }

        [Test]
        public void PlayerSettingsReadBackWhatScriptsSet()
        {
            int rate = Application.targetFrameRate;
            int priority = Application.backgroundLoadingPriority;
            try
            {
                Application.targetFrameRate = 30;
                Assert.AreEqual(30, Application.targetFrameRate);
                Application.backgroundLoadingPriority = 4;
                Assert.AreEqual(4, Application.backgroundLoadingPriority);
            }
            finally
            {
                Application.targetFrameRate = rate;
                Application.backgroundLoadingPriority = priority;
            }
        }

        [Test]
        public void DeviceFactsAreInTheirRanges()
        {
            int language = Application.systemLanguage;
            Assert.That(language >= 0 && language <= 40, "language " + language);
            int reachability = Application.internetReachability;
            Assert.That(reachability == 0 || reachability == 2, "no carrier network here: " + reachability);
            Assert.AreEqual(Application.GetNumericMirelVersion("1.0.0f1"), Application.GetNumericMirelVersion(Application.mirelVersion));
            Assert.IsNotEmpty(Application.mirelVersion);
        }

        [Test]
        public void OpenURLOnlyLogsTheAddress()
        {
            Native.WatchLog();
            try
            {
                Application.OpenURL("http://example.invalid/a b; rm -rf ~");
                Assert.AreEqual(1, Native.WatchedLogCount());
                StringAssert.Contains("'http://example.invalid/a b; rm -rf ~' is not opened", Native.WatchedLogMessage());
            }
            finally
            {
                Native.UnwatchLog();
            }
        }

        [Test]
        public void DontDestroyOnLoadAcceptsMissingAndDestroyedObjects()
        {
            Application.DontDestroyOnLoad(null);
            GameObject gone = Native.NewGameObject();
            Native.DestroyNative(gone);
            Application.DontDestroyOnLoad(gone);
            Assert.IsTrue(gone == null);
        }

        [Test]
        public void AnAuthorizationRequestIsDoneOnceTheUserAnswers()
        {
            Assert.IsTrue(Application.HasUserAuthorization(0));
            Assert.IsFalse(Application.HasUserAuthorization(4));
            AsyncOperation request = Application.RequestUserAuthorization(4);
            Assert.IsNotNull(request);
            Assert.IsFalse(request.isDone);
            Assert.AreEqual(4, Application.GetUserAuthorizationRequestMode());
            Application.ReplyToUserAuthorizationRequest(true);
            Assert.IsTrue(request.isDone);
            Assert.AreEqual(0, Application.GetUserAuthorizationRequestMode());
            Assert.IsTrue(Application.HasUserAuthorization(4));
        }

        [Test]
        public void ExternalCallArgumentsBecomeEscapedLiteralsWhateverTheCulture()
        {
            CultureInfo culture = Thread.CurrentThread.CurrentCulture;
            Native.WatchLog();
            try
            {
                // A decimal comma would make one number two arguments.
                Thread.CurrentThread.CurrentCulture = new CultureInfo("de-DE");
                Application.ExternalCall("f", "say \"hi\"\\\n", 1.5f, 2.25, 7, null, new object[] { 'a', 3 });
                Assert.AreEqual("External Call: f(\"say \\\"hi\\\"\\\\\\n\", 1.5, 2.25, 7, null, new Array(\"a\", 3));",
                                Native.WatchedLogMessage());
                // A culture whose minus sign is not the ASCII hyphen.
                var hyphenless = (CultureInfo)CultureInfo.InvariantCulture.Clone();
                hyphenless.NumberFormat.NegativeSign = "\u2212";
                Thread.CurrentThread.CurrentCulture = hyphenless;
                Application.ExternalCall("h", -4, -0.5f, '"');
                Assert.AreEqual("External Call: h(-4, -0.5, \"\\\"\");", Native.WatchedLogMessage());
                Application.ExternalCall("g");
                Assert.AreEqual("External Call: g();", Native.WatchedLogMessage());
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = culture;
                Native.UnwatchLog();
            }
        }

        [Test]
        public void CommitSuicideWithAnUnknownModeReturns()
        {
            var method = typeof(Application).GetMethod("CommitSuicide",
                System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.NonPublic);
            Assert.IsNotNull(method);
            method.Invoke(null, new object[] { 3 });
            method.Invoke(null, new object[] { -1 });
            Assert.IsTrue(Application.isPlayer, "still running");
        }

        [Test]
        public void TheLogCallbackSeesEntriesUntilItIsRemoved()
        {
            string seen = null;
            LogType seenType = LogType.Exception;
            int calls = 0;
            Application.RegisterLogCallback((text, trace, type) =>
            {
                seen = text;
                seenType = type;
                ++calls;
            });
            try
            {
                Debug.LogWarning("to the callback");
                Assert.AreEqual("to the callback", seen);
                Assert.AreEqual(LogType.Warning, seenType);
                Assert.AreEqual(1, calls);
            }
            finally
            {
                Application.RegisterLogCallback(null);
            }
            Debug.Log("after removal");
            Assert.AreEqual(1, calls);
        }

        [Test]
        public void AnExceptionInTheLogCallbackIsReportedOnTheConsole()
        {
            int calls = 0;
            Application.RegisterLogCallback((text, trace, type) =>
            {
                ++calls;
                throw new InvalidOperationException("callback broke");
            });
            string console;
            Native.WatchConsole();
            try
            {
                Debug.Log("first");
                Debug.Log("second");
            }
            finally
            {
                console = Native.UnwatchConsole();
                Application.RegisterLogCallback(null);
            }
            Assert.AreEqual(2, calls, "the callback stays installed after it threw");
            StringAssert.Contains("Exception in the script log callback", console);
            StringAssert.Contains("callback broke", console);
        }
    }
}
