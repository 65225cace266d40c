using System;
using System.Collections.Generic;
using System.Text;
using MirelEngine;
using NUnit.Framework;

namespace MirelGameTests
{
    // The online level service's addresses and forms, as they go on the wire.
    [TestFixture]
    public class URLBuilderTests
    {
        const string Base = "https://levels.test/svc/";

        [SetUp]
        public void Begin()
        {
            URLBuilder.Base = Base;
        }

        [TearDown]
        public void End()
        {
            Frames.UnwatchLog();
            URLBuilder.Base = "";
        }

        [Test]
        public void EveryRequestKindHasItsAddressWithEveryValueEscaped()
        {
            string[,] cases =
            {
                { URLBuilder.StatusUrl(), "alive" },
                { URLBuilder.LoginUrl("G:1/2", "Ann Lee"), "login/user=G%3a1%2f2/player=Ann+Lee/send" },
                { URLBuilder.NameTakenUrl("G:1", "Zoë"), "nametaken/user=G%3a1/player=Zo%c3%ab/send" },
                { URLBuilder.UserKnownUrl("G:1", "a=b/c"), "userknown/user=G%3a1/player=a%3db%2fc/send" },
                { URLBuilder.RegisterUrl("G:1", "Ann"), "register/user=G%3a1/player=Ann/send" },
                { URLBuilder.MyLevelsUrl("G:1"), "list/user=G%3a1/send" },
                { URLBuilder.ListAUrl(0), "list/page=0/newest=/send" },
                { URLBuilder.ListBUrl(12), "list/page=12/best=/send" },
                { URLBuilder.SearchUrl("hill & dale/2=x?"), "list/find=hill+%26+dale%2f2%3dx%3f/send" },
                { URLBuilder.LevelTextUrl("5&UserId=x"), "leveltext/level=5%26UserId%3dx/send" },
                { URLBuilder.LevelNameUrl(), "levelname" },
                { URLBuilder.UploadUrl("G:1"), "upload/user=G%3a1/send" },
                { URLBuilder.RateUrl("G:1", 4, "../L2/send#"), "rate/user=G%3a1/rating=4/level=..%2fL2%2fsend%23/send" },
                { URLBuilder.LevelInfoUrl("7"), "levelinfo/level=7/send" },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(Base + cases[i, 1], cases[i, 0]);
            Assert.AreEqual(Base + "list/user=/send", URLBuilder.MyLevelsUrl(null), "a missing value is empty");
        }

        [Test]
        public void TheTwoListOrdersAtOnePageDifferOnlyInTheOrderKey()
        {
            string a = URLBuilder.ListAUrl(0), b = URLBuilder.ListBUrl(0);
            string orderA = GameNames.LevelService.OrderKeyA + GameNames.LevelService.Separator;
            string orderB = GameNames.LevelService.OrderKeyB + GameNames.LevelService.Separator;
            StringAssert.Contains(orderA, a);
            Assert.AreEqual(b, a.Replace(orderA, orderB));
        }

        [Test]
        public void NumbersAreWrittenTheSameInEveryCulture()
        {
            Assert.AreEqual(Base + "list/page=1234567/newest=/send", URLBuilder.ListAUrl(1234567));
            Assert.AreEqual(Base + "rate/user=u/rating=-1/level=L/send", URLBuilder.RateUrl("u", -1, "L"));
        }

        [Test]
        public void TheParameterEndIsTheRepliesClosingTagMark()
        {
            Assert.AreEqual(TagReader.EndMarker.ToString(), GameNames.LevelService.Terminator);
            Assert.AreEqual(GameNames.Objects.LevelRoot, ServerResponse.LevelTag);
        }

        [Test]
        public void OnlyHttpsOrPlainHttpToThisMachineBecomesTheBase()
        {
            string[,] cases =
            {
                { "https://levels.test/svc", "https://levels.test/svc/" },
                { "https://levels.test", "https://levels.test/" },   // a path cannot run into the host
                { "http://127.0.0.1:8080/svc/", "http://127.0.0.1:8080/svc/" },
                { "http://localhost:81/", "http://localhost:81/" },
                { "http://[::1]:81/", "http://[::1]:81/" },
                { "http://levels.test/svc/", "" },
                { "http://127.0.0.1.levels.test/", "" },
                { "ftp://levels.test/", "" },
                { "javascript:alert(1)", "" },
                { "levels.test/svc/", "" },
                { "", "" },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                URLBuilder.Base = cases[i, 0];
                Assert.AreEqual(cases[i, 1], URLBuilder.Base, cases[i, 0]);
            }
        }

        [Test]
        public void ARefusedBaseIsLoggedOnceWithoutItsText()
        {
            string refused = "http://user:pw@levels.test/" + Guid.NewGuid().ToString("N") + "/";
            Frames.WatchLog();
            URLBuilder.Base = refused;
            URLBuilder.Base = refused;
            Assert.AreEqual(1, Frames.WatchedErrors());
            StringAssert.DoesNotContain("pw", Frames.WatchedMessages());
            Assert.AreEqual("", URLBuilder.Base);
            Assert.AreEqual("alive", URLBuilder.StatusUrl(), "nothing addressable is left");
            Assert.IsFalse(URLBuilder.MaySend(URLBuilder.StatusUrl()));
        }

        static List<KeyValuePair<string, string>> Fields(WWWForm form)
        {
            List<KeyValuePair<string, string>> fields = new List<KeyValuePair<string, string>>();
            foreach (string pair in Encoding.ASCII.GetString(form.data).Split('&'))
            {
                int at = pair.IndexOf('=');
                fields.Add(new KeyValuePair<string, string>(LevelTestService.Unescape(pair.Substring(0, at)), LevelTestService.Unescape(pair.Substring(at + 1))));
            }
            return fields;
        }

        static LevelInfo Uploadable(Ownership status)
        {
            LevelInfo level = new LevelInfo("L&7", "G:1", "Ann", "My hill", "d=1&x", "s", status,
                                            Levels.Goals(120, 2, 90, 5, 60, 10, 8, 45, 12), "");
            level.SetLevelText("<Level/>");
            level.ownership = status;
            return level;
        }

        [Test]
        public void TheUploadFormHoldsTheIdOnlyForALevelTheServiceKnowsThenTextsGoalsAndTheSecret()
        {
            string[] goals = { "category1First", "2", "category1Second", "120", "category2First", "5", "category2Second", "90",
                               "category3First", "10", "category3Second", "60", "category4First", "8", "category4Second", int.MaxValue.ToString(System.Globalization.CultureInfo.InvariantCulture),
                               "category5First", "12", "category5Second", "45" };
            foreach (Ownership status in new[] { Ownership.Online, Ownership.Changed, Ownership.Local })
            {
                List<string> expected = new List<string>();
                if (status != Ownership.Local)
                    expected.AddRange(new[] { "level", "L&7" });
                expected.AddRange(new[] { "Name", "My hill", "about", "d=1&x", "leveltext", "<Level/>" });
                expected.AddRange(goals);
                expected.AddRange(new[] { "secret", "s3cr3t" });
                List<string> seen = new List<string>();
                foreach (KeyValuePair<string, string> field in Fields(URLBuilder.UploadForm(Uploadable(status), "s3cr3t")))
                {
                    seen.Add(field.Key);
                    seen.Add(field.Value);
                }
                CollectionAssert.AreEqual(expected, seen, status.ToString());
            }
        }

        [Test]
        public void TheSecretGoesInTheFormAndNeverInAnAddress()
        {
            List<KeyValuePair<string, string>> form = Fields(URLBuilder.SecretForm("s3/cr&t"));
            Assert.AreEqual(1, form.Count);
            Assert.AreEqual("secret", form[0].Key);
            Assert.AreEqual("s3/cr&t", form[0].Value);
            List<KeyValuePair<string, string>> name = Fields(URLBuilder.LevelNameForm(Uploadable(Ownership.Local)));
            Assert.AreEqual("Name=My hill", name[0].Key + "=" + name[0].Value);
            Assert.AreEqual(1, name.Count);
        }
    }

    // The request channel against the loopback service: one event per request, for each outcome.
    [TestFixture]
    public class URLLoaderTests
    {
        LevelTestService m_Service;
        GameObject m_Holder;
        URLLoader m_Loader;
        List<string> m_Events;

        [SetUp]
        public void Begin()
        {
            Time.timeScale = 1;
            m_Service = new LevelTestService();
            m_Service.Add("L1", "G:1", "Ann", "Hill", "steep");
            URLBuilder.Base = m_Service.Base;
            m_Holder = new GameObject("loader");
            m_Loader = (URLLoader)m_Holder.AddComponent(typeof(URLLoader));
            m_Events = new List<string>();
            m_Loader.LoadedA += loader => m_Events.Add("A:" + (loader == m_Loader) + ":" + loader.Text);
            m_Loader.LoadedB += loader => m_Events.Add("B:" + (loader == m_Loader) + ":" + loader.Error);
        }

        [TearDown]
        public void End()
        {
            Frames.UnwatchLog();
            URLBuilder.Base = "";
            if (m_Holder)
                MirelEngine.Object.DestroyImmediate(m_Holder);
            m_Service.Dispose();
        }

        void Settle(string what)
        {
            WebFrames.RunUntil(() => m_Events.Count > 0, 0.02, what);
            Frames.Run(5, 0.02);
        }

        [Test]
        public void EachOutcomeRaisesOneEventOfItsKind()
        {
            object[,] cases =
            {
                { LevelTestService.Fault.None, "A:True:<reply><status>ok</status></reply>" },
                { LevelTestService.Fault.ServerError, "B:True:500 Internal Server Error" },
                { LevelTestService.Fault.Oversize, "B:True:" + URLLoader.TooLargeError },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                m_Events.Clear();
                m_Service.SetFault((LevelTestService.Fault)cases[i, 0]);
                m_Loader.Load(URLBuilder.StatusUrl());
                Settle(cases[i, 0].ToString());
                CollectionAssert.AreEqual(new[] { (string)cases[i, 1] }, m_Events, cases[i, 0].ToString());
                Assert.IsTrue(m_Loader.IsDone);
            }
            Assert.AreEqual(3, m_Service.Requests().Count);
        }

        [Test]
        public void AnAddressNotAllowedSendsNothingAndFailsInTheNextFrame()
        {
            Frames.WatchLog();
            m_Loader.Load("http://levels.test/" + Guid.NewGuid().ToString("N"));
            Assert.AreEqual(0, m_Events.Count, "not within the call");
            Frames.Run(3, 0.02);
            CollectionAssert.AreEqual(new[] { "B:True:" + URLLoader.RefusedError }, m_Events);
            Assert.IsNull(m_Loader.Request);
            Assert.IsFalse(m_Loader.IsDone);
            Assert.AreEqual(0, m_Service.Requests().Count);
            Assert.AreEqual(1, Frames.WatchedErrors());
        }

        [Test]
        public void AFormIsPostedAndADisposedRequestNeverReports()
        {
            m_Loader.LoadWithForm(URLBuilder.LevelNameUrl(), URLBuilder.LevelNameForm(new LevelInfo("x", "G", "A", "Dale", "", "", Ownership.Local, null, "")));
            Settle("the name check");
            CollectionAssert.AreEqual(new[] { "A:True:<reply><status>ok</status></reply>" }, m_Events);
            Assert.AreEqual("POST", m_Service.Requests()[0].method);
            Assert.AreEqual("Name=Dale", m_Service.Requests()[0].body);

            m_Events.Clear();
            m_Service.SetFault(LevelTestService.Fault.Stall);
            m_Loader.Load(URLBuilder.StatusUrl());
            WebFrames.RunUntil(() => m_Service.Stalled == 1, 0.02, "the stalled request to arrive");
            Frames.Run(20, 0.02);
            Assert.AreEqual(0, m_Events.Count, "a stalled service gives nothing yet");
            Assert.IsFalse(m_Loader.IsDone);
            m_Loader.Dispose();
            Assert.IsNull(m_Loader.Request);
            m_Service.SetFault(LevelTestService.Fault.None);
            m_Loader.Load(URLBuilder.StatusUrl());
            Settle("the request after the disposed one");
            Frames.Run(10, 0.02);
            Assert.AreEqual(1, m_Events.Count, "only the new request reports: " + string.Join(" | ", m_Events.ToArray()));
            StringAssert.StartsWith("A:", m_Events[0]);
        }
    }
}

namespace MirelGameTests
{
    // Replies that broke off: said once, and nothing of the cut record reaches the list.
    [TestFixture]
    public class CutServiceReplyTests
    {
        const string Record = "<Level><id>L1</id><author>Bo</author><Name>Hill</Name><description>d</description><extra>s</extra></Level>";

        [TearDown]
        public void End()
        {
            Frames.UnwatchLog();
        }

        [Test]
        public void OnlyAReplyEndingInsideATagOrItsContentIsSaidToBeCut()
        {
            object[,] cases =
            {
                { "<levels>" + Record + "</levels>", 1, 0 },
                { "<levels>" + Record + "</levels>  \r\n", 1, 0 },
                { "<levels>" + Record + "<Level><id>L2</id><auth", 1, 1 },
                { "<levels>" + Record + "<Level><id>L2", 1, 1 },
                { "<levels><Level><id>L2</id><author>Bo</au", 0, 1 },
                { "", 0, 0 },
                { null, 0, 0 },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                string reply = (string)cases[i, 0];
                Frames.WatchLog();
                List<LevelInfo> read = ServerResponse.ParseA(reply, LevelInfo.OnlineSourceTag);
                Assert.AreEqual((int)cases[i, 1], read.Count, "'" + reply + "'");
                if (read.Count > 0)
                    Assert.AreEqual("L1", read[0].id);
                Assert.AreEqual((int)cases[i, 2], Frames.WatchedWarnings(), "'" + reply + "': " + Frames.WatchedMessages());
                Frames.UnwatchLog();
            }
        }
    }

    // The general loader's reply limit, which the service's requests through it use.
    [TestFixture]
    public class WWWLoaderReplyLimitTests
    {
        [Test]
        public void AReplyOverTheLimitFailsWithAnEmptyTextAndOneAtItPasses()
        {
            Time.timeScale = 1;
            WebTestServer server = new WebTestServer();
            GameObject holder = new GameObject("loader");
            try
            {
                server.Answer("/at", new string('a', 64));
                server.Answer("/over", new string('a', 65));
                WWWLoader loader = (WWWLoader)holder.AddComponent(typeof(WWWLoader));
                loader.replyLimit = 64;
                List<string> seen = new List<string>();
                loader.Completed += () => seen.Add(loader.text.Length + "|" + loader.failed);
                loader.Load(server.Url("/at"));
                WebFrames.RunUntil(() => seen.Count == 1, 0.02, "the reply at the limit");
                loader.Load(server.Url("/over"));
                WebFrames.RunUntil(() => seen.Count == 2, 0.02, "the reply over the limit");
                loader.replyLimit = 0;
                loader.Load(server.Url("/over"));
                WebFrames.RunUntil(() => seen.Count == 3, 0.02, "the reply without a limit");
                CollectionAssert.AreEqual(new[] { "64|False", "0|True", "65|False" }, seen);
            }
            finally
            {
                MirelEngine.Object.DestroyImmediate(holder);
                server.Dispose();
            }
        }
    }
}
