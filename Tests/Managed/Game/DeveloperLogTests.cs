using System.Collections.Generic;
using System.IO;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The fading on-screen log.
    [TestFixture]
    public class OnScreenLogTests
    {
        readonly List<GameObject> m_Made = new List<GameObject>();
        OnScreenLog m_Log;

        [SetUp]
        public void SetUp()
        {
            Time.timeScale = 1;
            OnScreenLog.Instance = null;
            m_Log = (OnScreenLog)Make("Log").AddComponent(typeof(OnScreenLog));
            // Lets the clock's first frames pass, so that each frame below is as long as asked.
            Frames.Run(3, 0.1);
        }

        [TearDown]
        public void TearDown()
        {
            foreach (GameObject made in m_Made)
                if (made)
                    Object.DestroyImmediate(made);
            m_Made.Clear();
            OnScreenLog.Instance = null;
            Frames.UnwatchLog();
        }

        GameObject Make(string name)
        {
            GameObject made = new GameObject(name);
            m_Made.Add(made);
            return made;
        }

        OnScreenLogMessage Only()
        {
            Assert.AreEqual(1, m_Log.messages.Count);
            return m_Log.messages[0];
        }

        [Test]
        public void AShortMessageStartsHalfFadedVanishesAfterHalfASecondAndGoesAfterItsTime()
        {
            Frames.WatchLog();
            OnScreenLog.Log("short", 1.5f);
            StringAssert.Contains("short", Frames.WatchedMessages(), "also in the engine log");
            Assert.AreEqual(0.5f, Only().Alpha(), 1e-6f);
            Frames.Run(5, 0.1);
            Assert.AreEqual(0f, Only().Alpha(), 1e-5f, "invisible after 0.5 s");
            Frames.Run(9, 0.1);
            Assert.AreEqual(1, m_Log.messages.Count, "still listed at 1.4 s");
            Frames.Run(2, 0.1);
            Assert.AreEqual(0, m_Log.messages.Count, "gone after 1.5 s");
        }

        [Test]
        public void TheDefaultMessageLastsEightSecondsAndFadesInItsSeventh()
        {
            OnScreenLog.Log("long");
            // seconds passed, alpha
            float[][] cases =
            {
                new[] { 0f, 1f }, new[] { 5.9f, 1f }, new[] { 6.0f, 1f }, new[] { 6.5f, 0.5f },
                new[] { 7.0f, 0f }, new[] { 7.9f, 0f },
            };
            float passed = 0;
            foreach (float[] c in cases)
            {
                int frames = Mathf.RoundToInt((c[0] - passed) / 0.1f);
                Frames.Run(frames, 0.1);
                passed = c[0];
                Assert.AreEqual(c[1], Only().Alpha(), 2e-4f, "at " + c[0] + " s");
            }
            Frames.Run(2, 0.1);
            Assert.AreEqual(0, m_Log.messages.Count, "gone after 8 s");
        }

        [Test]
        public void MessagesStackUpFromTheBottomWithTheNewestLowest()
        {
            const int height = 600;
            // k, n, top of the line
            int[][] lines = { new[] { 0, 3, 540 }, new[] { 1, 3, 560 }, new[] { 2, 3, 580 }, new[] { 0, 1, 580 } };
            foreach (int[] line in lines)
            {
                Rect rect = OnScreenLog.LineRect(line[0], line[1], height);
                Assert.AreEqual(new Rect(5, line[2], 800, 20), rect, "line " + line[0] + " of " + line[1]);
            }
            Assert.AreEqual(new Rect(0, 540, 300, 60), OnScreenLog.BoxRect(3, height));

            // A layout pass over three lines leaves the GUI colour at the newest line's strength.
            OnScreenLog.Log("one", 8f);
            OnScreenLog.Log("two", 8f);
            OnScreenLog.Log("three", 1.75f);
            Assert.AreEqual("three", m_Log.messages[2].text);
            GUISkin skin = (GUISkin)ScriptableObject.CreateInstance(typeof(GUISkin));
            skin.font = null;   // builds the skin's styles
            Frames.GUIBeginPass((int)EventType.Layout, 0, 0, 0, 0);
            try
            {
                GUI.skin = skin;
                GUI.color = Color.red;
                typeof(OnScreenLog).GetMethod("OnGUI", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance)
                    .Invoke(m_Log, null);
                Assert.AreEqual(new Color(1, 1, 1, 0.75f), GUI.color);
            }
            finally
            {
                Frames.GUIEndPass();
                Object.DestroyImmediate(skin);
            }
        }

        [Test]
        public void ASecondLogRemovesItselfAndTheFirstGoesOnWorking()
        {
            GameObject second = Make("Second log");
            second.AddComponent(typeof(OnScreenLog));
            Frames.Run(1, 0.0);
            Assert.IsTrue(second.GetComponent(typeof(OnScreenLog)) == null, "the second removed itself");
            Assert.IsTrue(second != null, "but not its object");
            Assert.AreSame(m_Log, OnScreenLog.Instance);
            OnScreenLog.Log("kept", 1f);
            Assert.AreEqual("kept", Only().text);
        }

        [Test]
        public void WithoutALogALineStillReachesTheEngineLog()
        {
            Object.DestroyImmediate(m_Log.gameObject);
            Frames.WatchLog();
            OnScreenLog.Log("orphan", 1f);
            StringAssert.Contains("orphan", Frames.WatchedMessages());
            Assert.AreEqual(0, Frames.WatchedErrors());
        }
    }

    // The online level archiver's files.
    [TestFixture]
    public class OnlineLevelArchiverTests
    {
        string m_Root;
        string m_Folder;
        GameObject m_Object;
        OnlineLevelArchiver m_Archiver;

        [SetUp]
        public void SetUp()
        {
            m_Root = Path.Combine(Path.GetTempPath(), "archiver-" + System.Guid.NewGuid().ToString("N"));
            m_Folder = Path.Combine(m_Root, "Data");
            Directory.CreateDirectory(m_Folder);
            m_Object = new GameObject("Archiver");
            m_Object.SetActive(false);   // its start would begin the fetch
            m_Archiver = (OnlineLevelArchiver)m_Object.AddComponent(typeof(OnlineLevelArchiver));
        }

        [TearDown]
        public void TearDown()
        {
            Object.DestroyImmediate(m_Object);
            Directory.Delete(m_Root, true);
            Frames.UnwatchLog();
        }

        [Test]
        public void TheListHoldsNinetyOneLevels()
        {
            Assert.AreEqual(91, m_Archiver.identifiers.Length);
        }

        [Test]
        public void IdentifiersAreReducedToASafeSet()
        {
            // identifier, file name (null: none)
            string[][] cases =
            {
                new[] { "abc-123_X", "abc-123_X" },
                new[] { "../up", "___up" },
                new[] { "a/b\\c", "a_b_c" },
                new[] { "/etc/passwd", "_etc_passwd" },
                new[] { "C:level", "C_level" },
                new[] { "..", null },
                new[] { "", null },
                new string[] { null, null },
                new[] { "-_-", null },
                new[] { "lev\u00e9l", "lev_l" },
                new[] { "a\0b", "a_b" },
            };
            foreach (string[] c in cases)
                Assert.AreEqual(c[1], OnlineLevelArchiver.SafeFileName(c[0]), c[0] == null ? "null" : c[0]);
            Assert.AreEqual(100, OnlineLevelArchiver.SafeFileName(new string('a', 300)).Length);
        }

        [Test]
        public void OnlyLevelsWhoseTextArrivedAreWrittenAndNothingLeavesTheFolder()
        {
            m_Archiver.identifiers = new[] { "good", "../escape", "a/b", "..", "never", "empty", "good", "OnlineLevelIndex" };
            m_Archiver.texts = new[] { "<level>1</level>", "<level>2</level>", "<level>3</level>", "<level>4</level>",
                                       null, "", "<level>dup</level>", "<level>index</level>" };
            Frames.WatchLog();
            int written = m_Archiver.WriteArchive(m_Folder);
            Assert.AreEqual(3, written);
            string messages = Frames.WatchedMessages();
            StringAssert.Contains("'never'", messages, "the level that never arrived is named");
            StringAssert.Contains("'empty'", messages);

            string[] files = Directory.GetFiles(m_Folder);
            System.Array.Sort(files, System.StringComparer.Ordinal);
            string[] names = System.Array.ConvertAll(files, Path.GetFileName);
            CollectionAssert.AreEqual(new[] { "OnlineLevelIndex.xml", "___escape.xml", "a_b.xml", "good.xml" }, names);
            Assert.AreEqual("<level>1</level>", File.ReadAllText(Path.Combine(m_Folder, "good.xml")), "the first of two alike");
            Assert.AreEqual("<level>2</level>", File.ReadAllText(Path.Combine(m_Folder, "___escape.xml")));
            Assert.AreEqual(1, Directory.GetFileSystemEntries(m_Root).Length, "nothing beside the data folder");
            Assert.IsFalse(File.Exists(Path.Combine(m_Root, "escape.xml")));

            string index = File.ReadAllText(Path.Combine(m_Folder, OnlineLevelArchiver.IndexFileName));
            System.Xml.XmlDocument document = new System.Xml.XmlDocument();
            document.LoadXml(index);
            List<string> listed = new List<string>();
            foreach (System.Xml.XmlNode node in document.DocumentElement.ChildNodes)
                if (node is System.Xml.XmlElement)
                    listed.Add(((System.Xml.XmlElement)node).GetAttribute("file"));
            CollectionAssert.AreEqual(new[] { "good.xml", "___escape.xml", "a_b.xml" }, listed, "the index lists what was written");
        }

        [Test]
        public void StoredTextsGoToTheLevelBeingFetched()
        {
            m_Archiver.identifiers = new[] { "first", "second" };
            m_Archiver.texts = new string[2];
            m_Archiver.index = 1;
            m_Archiver.StoreText("<level/>");
            Assert.AreEqual(new string[] { null, "<level/>" }, m_Archiver.texts);
            Assert.AreEqual(1, m_Archiver.WriteArchive(m_Folder));
            Assert.IsTrue(File.Exists(Path.Combine(m_Folder, "second.xml")));
            Assert.IsFalse(File.Exists(Path.Combine(m_Folder, "first.xml")));
        }
    }
}
