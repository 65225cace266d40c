using System;
using System.IO;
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
