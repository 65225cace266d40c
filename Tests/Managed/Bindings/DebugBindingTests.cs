using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // Script log entries: mode per level, message text and the context object's instance ID.
    [TestFixture]
    public class DebugBindingTests
    {
        [SetUp]
        public void Watch() { Native.WatchLog(); }

        [TearDown]
        public void Unwatch() { Native.UnwatchLog(); }

        [Test]
        public void LevelsMapToTheScriptLogModes()
        {
            Debug.Log("plain");
            Assert.AreEqual(0x4400, Native.WatchedLogMode());
            Assert.AreEqual("plain", Native.WatchedLogMessage());
            Debug.LogWarning("careful");
            Assert.AreEqual(0x4200, Native.WatchedLogMode());
            Debug.LogError("broken");
            Assert.AreEqual(0x4100, Native.WatchedLogMode());
            Assert.AreEqual(3, Native.WatchedLogCount());
        }

        [Test]
        public void EveryLevelAboveOneIsAnError()
        {
            var log = typeof(Debug).GetMethod("Internal_Log",
                System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.NonPublic);
            int[] levels = { 2, 7, -1, int.MaxValue };
            foreach (int level in levels)
            {
                log.Invoke(null, new object[] { level, "level " + level, null });
                Assert.AreEqual(0x4100, Native.WatchedLogMode(), "level " + level);
            }
            log.Invoke(null, new object[] { 0, null, null });
            Assert.AreEqual("", Native.WatchedLogMessage(), "a null text reaches the log as empty");
        }

        [Test]
        public void ANullMessageLogsTheNullTextAndTheContextNamesItsObject()
        {
            Debug.Log(null);
            Assert.AreEqual("Null", Native.WatchedLogMessage());
            Assert.AreEqual(0, Native.WatchedLogInstanceID());
            var context = new ScriptableObject();
            Native.SetWrapperInstanceID(context, 4242);
            Debug.Log(17, context);
            Assert.AreEqual("17", Native.WatchedLogMessage());
            Assert.AreEqual(4242, Native.WatchedLogInstanceID());
        }
    }
}
