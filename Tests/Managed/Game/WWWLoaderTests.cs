using System;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // A loader that notes what its hook saw.
    public class HookedLoader : WWWLoader
    {
        public readonly List<string> hookSaw = new List<string>();

        public override void OnFinished()
        {
            hookSaw.Add(text + "|" + busy);
        }
    }

    // The loader over real loopback transfers: what its handlers see, when it is busy, and what
    // happens with several requests on one loader.
    [TestFixture]
    public class WWWLoaderTests
    {
        readonly List<GameObject> m_Made = new List<GameObject>();
        WebTestServer m_Server;
        List<string> m_Seen;

        [SetUp]
        public void Begin()
        {
            Time.timeScale = 1;
            m_Server = new WebTestServer();
            m_Server.Answer("/ok", "alpha");
            m_Server.Answer("/also", "bravo");
            m_Seen = new List<string>();
        }

        [TearDown]
        public void End()
        {
            Frames.UnwatchLog();
            foreach (GameObject made in m_Made)
                if (made)
                    Object.DestroyImmediate(made);
            m_Made.Clear();
            m_Server.Dispose();
        }

        T Make<T>() where T : WWWLoader
        {
            GameObject holder = new GameObject("loader");
            m_Made.Add(holder);
            return (T)holder.AddComponent(typeof(T));
        }

        // Each completion as "text|failed|busy", read inside the handler.
        void Watch(WWWLoader loader)
        {
            loader.Completed += () => m_Seen.Add(loader.text + "|" + loader.failed + "|" + loader.busy);
        }

        [Test]
        public void AFailureCompletesOnceWithFailedSetAndTheNextRequestClearsIt()
        {
            WWWLoader loader = Make<WWWLoader>();
            Watch(loader);
            Frames.WatchLog();
            loader.Load(m_Server.Url("/missing"));
            Assert.IsTrue(loader.Busy, "busy from the first step");
            WebFrames.RunUntil(() => m_Seen.Count > 0, 0.02, "the failed request");
            Frames.Run(3, 0.02);
            CollectionAssert.AreEqual(new[] { "|True|False" }, m_Seen);
            StringAssert.Contains("404 Not Found", Frames.WatchedMessages());
            Assert.IsTrue(loader.Failed);

            loader.Load(m_Server.Url("/ok"));
            Assert.IsFalse(loader.Failed, "cleared as the next request starts, not when it ends");
            WebFrames.RunUntil(() => m_Seen.Count > 1, 0.02, "the next request");
            Assert.AreEqual("alpha|False|False", m_Seen[1]);
            Assert.AreEqual("alpha", loader.Text);
            Assert.IsFalse(loader.Busy);
        }

        [Test]
        public void HandlersComeAndGoAndALoaderWithoutThemFinishesSilently()
        {
            WWWLoader loader = Make<WWWLoader>();
            int first = 0, second = 0;
            WWWLoader.CompletedHandler one = () => ++first;
            WWWLoader.CompletedHandler two = () => ++second;

            // Without a handler: the text arrives and nothing is logged as an error.
            Frames.WatchLog();
            loader.Load(m_Server.Url("/ok"));
            WebFrames.RunUntil(() => !loader.busy, 0.02, "a request nobody listens to");
            Assert.AreEqual("alpha", loader.text);
            Assert.AreEqual(0, Frames.WatchedErrors(), Frames.WatchedMessages());

            // Removing a handler that was never added leaves the added one in place.
            loader.Completed += one;
            loader.Completed -= two;
            loader.Load(m_Server.Url("/also"));
            WebFrames.RunUntil(() => !loader.busy, 0.02, "the second request");
            Assert.AreEqual(1, first);
            Assert.AreEqual(0, second);

            // Both added, one removed: only the other runs.
            loader.Completed += two;
            loader.Completed -= one;
            loader.Load(m_Server.Url("/ok"));
            WebFrames.RunUntil(() => !loader.busy, 0.02, "the third request");
            Assert.AreEqual(1, first);
            Assert.AreEqual(1, second);
        }

        [Test]
        public void TheHookSeesTheTextBeforeTheHandlersAndAFormGoesAsAPost()
        {
            HookedLoader loader = Make<HookedLoader>();
            Watch(loader);
            WWWForm form = new WWWForm();
            form.AddField("name", "a b");
            form.AddField("level", 7);
            loader.LoadWithForm(m_Server.Url("/ok"), form);
            WebFrames.RunUntil(() => m_Seen.Count > 0, 0.02, "the post");
            CollectionAssert.AreEqual(new[] { "alpha|True" }, loader.hookSaw, "text set, busy not yet cleared");
            CollectionAssert.AreEqual(new[] { "alpha|False|False" }, m_Seen);
            WebTestServer.Seen post = m_Server.Requests()[0];
            Assert.AreEqual("POST", post.method);
            Assert.AreEqual("name=a+b&level=7", post.body);
        }

        // Two requests on one loader: the loader stays busy while either runs, and each handler
        // call sees the text and the failure of the request that has just ended, not a failure
        // left by the other one.
        [Test]
        public void SideBySideRequestsEachCompleteWithTheirOwnResult()
        {
            using (SilentTestServer held = new SilentTestServer())
            {
                WWWLoader loader = Make<WWWLoader>();
                Watch(loader);
                loader.Load(held.Url("/slow"));
                loader.Load(m_Server.Url("/missing"));
                WebFrames.RunUntil(() => m_Seen.Count > 0 && held.HasRequests(1), 0.02, "the quick failure");
                CollectionAssert.AreEqual(new[] { "|True|True" }, m_Seen, "failed, and still busy with the slow one");
                Assert.IsTrue(loader.busy);

                held.AnswerAll("late");
                WebFrames.RunUntil(() => m_Seen.Count > 1, 0.02, "the held request");
                Assert.AreEqual("late|False|False", m_Seen[1]);
                Assert.IsFalse(loader.busy);
            }
        }

        [Test]
        public void ADestroyedLoaderRaisesNothing()
        {
            using (SilentTestServer held = new SilentTestServer())
            {
                WWWLoaderB loader = Make<WWWLoaderB>();
                Watch(loader);
                loader.Load(held.Url("/slow"));
                WebFrames.RunUntil(() => held.HasRequests(1), 0.02, "the request to arrive");
                // A live loader whose request is held behind the first: its answer comes after
                // the destroyed one's, so once it has completed the other had every chance to.
                WWWLoaderB witness = Make<WWWLoaderB>();
                witness.Completed += () => m_Seen.Add("witness " + witness.text);
                witness.Load(held.Url("/after"));
                WebFrames.RunUntil(() => held.HasRequests(2), 0.02, "the witness's request to arrive");
                Object.DestroyImmediate(loader.gameObject);
                held.AnswerAll("late");
                WebFrames.RunUntil(() => m_Seen.Count > 0, 0.02, "the witness's answer");
                Frames.Run(20, 0.02);
                CollectionAssert.AreEqual(new[] { "witness late" }, m_Seen);
            }
        }
    }
}
