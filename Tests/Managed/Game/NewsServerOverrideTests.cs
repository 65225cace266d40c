using System;
using MirelEngine;
using NUnit.Framework;

namespace MirelGameTests
{
    // The environment may point the news panel at a server on this machine, and only there: any
    // other address in the variable is refused and the scene's own address stays.
    [TestFixture]
    public class NewsServerOverrideTests
    {
        [Test]
        public void OnlyHttpAddressesOnTheLoopbackInterfaceCount()
        {
            // address, taken
            object[][] cases = {
                new object[] { "http://127.0.0.1:41234/news/", true },
                new object[] { "https://127.0.0.1/", true },
                new object[] { "http://127.8.9.10:80/", true },
                new object[] { "http://LOCALHOST:8080/news/", true },
                new object[] { "http://[::1]:5000/", true },
                new object[] { " http://127.0.0.1:9/ ", true },
                new object[] { "http://example.org/news/", false },
                new object[] { "http://127.0.0.1.example.org/", false },
                new object[] { "http://localhost.example.org/", false },
                new object[] { "http://10.0.0.1/", false },
                new object[] { "http://0.0.0.0:80/", false },
                new object[] { "http://user:secret@127.0.0.1/", false },
                new object[] { "file:///tmp/news/", false },
                new object[] { "javascript:alert(1)", false },
                new object[] { "ftp://127.0.0.1/", false },
                new object[] { "127.0.0.1:80", false },
                new object[] { "", false },
                new object[] { null, false },
            };
            foreach (object[] c in cases)
                Assert.AreEqual((bool)c[1], NewsPanel.IsLoopbackWebAddress((string)c[0]), "'" + c[0] + "'");
        }

        // The panel starts with the variable set: a loopback address replaces the scene's, any
        // other is logged as an error and changes nothing.
        [Test]
        public void TheVariableReplacesTheScenesAddressOnlyWhenItIsOnThisMachine()
        {
            const string sceneAddress = "http://127.0.0.1:9/";
            // variable, address used, errors
            object[][] cases = {
                new object[] { "http://127.0.0.1:41234/news/", "http://127.0.0.1:41234/news/", 0 },
                new object[] { "https://attacker.example/news/", sceneAddress, 1 },
                new object[] { "file:///etc/", sceneAddress, 1 },
            };
            try
            {
                foreach (object[] c in cases)
                {
                    Environment.SetEnvironmentVariable(NewsPanel.LocalServerVariable, (string)c[0]);
                    using (NewsScene news = new NewsScene(sceneAddress))
                    {
                        Presentation.UseDevice(8, 1024, 768);
                        Frames.WatchLog();
                        news.Begin();
                        Frames.Run(1, 0.02);
                        Frames.UnwatchLog();
                        Assert.AreEqual(c[1], news.panel.baseUrl, (string)c[0]);
                        Assert.AreEqual(c[2], Frames.WatchedErrors(), (string)c[0] + ": " + Frames.WatchedMessages());
                        news.panel.StopAllCoroutines();
                    }
                }
            }
            finally
            {
                Environment.SetEnvironmentVariable(NewsPanel.LocalServerVariable, null);
            }
        }
    }
}
