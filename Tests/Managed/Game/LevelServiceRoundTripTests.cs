using System;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;

namespace MirelGameTests
{
    // Requests built by URLBuilder, sent by URLLoader and read by ServerResponse against the
    // loopback service: what the service records and what the client reads back.
    [TestFixture]
    public class LevelServiceRoundTripTests
    {
        const string Player = "G:1";
        LevelTestService m_Service;
        GameObject m_Holder;
        URLLoader m_Loader;
        string m_Reply;
        bool m_Failed;

        [SetUp]
        public void Begin()
        {
            Time.timeScale = 1;
            m_Service = new LevelTestService();
            for (int i = 1; i <= 12; ++i)
                m_Service.Add("L" + i, "G:9", "Bo", "Level " + i, "about " + i);
            m_Service.Add("5&UserId=x", "G:9", "Bo", "Odd id", "has an ampersand");
            URLBuilder.Base = m_Service.Base;
            m_Holder = new GameObject("loader");
            m_Loader = (URLLoader)m_Holder.AddComponent(typeof(URLLoader));
            m_Loader.LoadedA += loader => { m_Reply = loader.Text; m_Failed = false; };
            m_Loader.LoadedB += loader => { m_Reply = null; m_Failed = true; };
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

        // The reply's text, or null after a transport error.
        string Send(string url, WWWForm form)
        {
            m_Reply = null;
            m_Failed = false;
            if (form == null)
                m_Loader.Load(url);
            else
                m_Loader.LoadWithForm(url, form);
            WebFrames.RunUntil(() => m_Reply != null || m_Failed, 0.02, url);
            return m_Reply;
        }

        static void AssertSameRecord(LevelTestService.Level served, LevelInfo read)
        {
            Assert.AreEqual(new[] { served.id, served.author, served.name, served.description, served.extra },
                            new[] { read.id, read.author, read.name, read.description, read.textC });
            Assert.AreEqual(Ownership.Online, read.ownership);
            for (int i = 0; i < 5; ++i)
                Assert.AreEqual(new[] { i, served.counts[i], served.times[i] }, new[] { read.goals[i].number, read.goals[i].first, read.goals[i].second },
                                served.id + " goal " + i);
        }

        [Test]
        public void ThePlayerRegistersSignsInWithTheSecretAndIsRefusedWithoutIt()
        {
            string reply = Send(URLBuilder.RegisterUrl(Player, "Ann"), null);
            Assert.IsTrue(ServerResponse.IsSuccess(reply));
            string secret = ServerResponse.ParseSecret(reply);
            Assert.GreaterOrEqual(secret.Length, 16);

            Assert.IsTrue(ServerResponse.IsSuccess(Send(URLBuilder.LoginUrl(Player, "Ann"), URLBuilder.SecretForm(secret))));
            Assert.IsFalse(ServerResponse.IsSuccess(Send(URLBuilder.LoginUrl(Player, "Ann"), URLBuilder.SecretForm(secret + "x"))), "a wrong secret");
            Assert.IsFalse(ServerResponse.IsSuccess(Send(URLBuilder.LoginUrl(Player, "Ann"), null)), "the name alone");
            Assert.IsFalse(ServerResponse.IsSuccess(Send(URLBuilder.LoginUrl("G:2", "Ann"), URLBuilder.SecretForm(secret))), "another player's secret");
            Assert.IsTrue(ServerResponse.IsSuccess(Send(URLBuilder.UserKnownUrl(Player, "Ann"), null)));
            Assert.IsTrue(ServerResponse.IsSuccess(Send(URLBuilder.NameTakenUrl("G:3", "Ann"), null)));

            foreach (LevelTestService.Seen seen in m_Service.Requests())
                StringAssert.DoesNotContain(secret, seen.target, "no address carries the secret");
        }

        [Test]
        public void ListPagesSearchesAndDownloadsReadBackWhatTheServiceHolds()
        {
            List<LevelInfo> newest = ServerResponse.ParseA(Send(URLBuilder.ListAUrl(0), null), LevelInfo.OnlineSourceTag);
            Assert.AreEqual(LevelTestService.PageSize, newest.Count);
            List<LevelTestService.Level> held = m_Service.Levels();
            for (int i = 0; i < newest.Count; ++i)
                AssertSameRecord(held[held.Count - 1 - i], newest[i]);
            Assert.AreEqual(3, ServerResponse.ParseA(Send(URLBuilder.ListBUrl(1), null), LevelInfo.OnlineSourceTag).Count, "the second page");

            List<LevelInfo> found = ServerResponse.ParseA(Send(URLBuilder.SearchUrl("odd ID"), null), LevelInfo.OnlineSourceTag);
            Assert.AreEqual(1, found.Count);

            // The id holds '&' and '=': it arrives as the one parameter it is.
            string text = Send(URLBuilder.LevelTextUrl("5&UserId=x"), null);
            Assert.AreEqual(m_Service.Find("5&UserId=x").levelText, text);
            List<LevelTestService.Seen> seen = m_Service.Requests();
            Assert.AreEqual(LevelTestService.Root + "leveltext/level=5%26UserId%3dx/send", seen[seen.Count - 1].target);
        }

        [Test]
        public void AnUploadNeedsTheSecretAndTheServiceHoldsWhatWasSent()
        {
            string secret = m_Service.Register(Player, "Ann");
            LevelInfo level = new LevelInfo("Local1", Player, "Ann", "New hill", "mine", "", Ownership.Local,
                                            Levels.Goals(120, 2, 90, 5, 60, 10, 8, 45, 12), "");
            level.SetLevelText("<Level Name=\"New hill\"/>");
            level.ownership = Ownership.Local;
            int before = m_Service.Levels().Count;

            string refused = Send(URLBuilder.UploadUrl(Player), URLBuilder.UploadForm(level, ""));
            Assert.IsFalse(ServerResponse.IsSuccess(refused));
            Assert.AreEqual("not signed in", ServerResponse.ParseC(refused));
            Assert.AreEqual(before, m_Service.Levels().Count, "nothing stored without the secret");

            string reply = Send(URLBuilder.UploadUrl(Player), URLBuilder.UploadForm(level, secret));
            Assert.IsTrue(ServerResponse.IsSuccess(reply));
            string id = ServerResponse.ParseD(reply);
            LevelTestService.Level stored = m_Service.Find(id);
            Assert.IsNotNull(stored, id);
            Assert.AreEqual(new[] { Player, "New hill", "mine", "<Level Name=\"New hill\"/>" },
                            new[] { stored.owner, stored.name, stored.description, stored.levelText });
            CollectionAssert.AreEqual(new[] { 2, 5, 10, 8, 12 }, stored.counts);
            CollectionAssert.AreEqual(new[] { 120, 90, 60, int.MaxValue, 45 }, stored.times);

            // The service's copy comes back as the record that went.
            LevelInfo mine = ServerResponse.ParseA(Send(URLBuilder.MyLevelsUrl(Player), null), Player)[0];
            AssertSameRecord(stored, mine);

            // Uploaded again under its id, the same level is replaced.
            level.id = id;
            level.ownership = Ownership.Changed;
            level.description = "changed";
            Assert.AreEqual(id, ServerResponse.ParseD(Send(URLBuilder.UploadUrl(Player), URLBuilder.UploadForm(level, secret))));
            Assert.AreEqual("changed", m_Service.Find(id).description);
            Assert.AreEqual(before + 1, m_Service.Levels().Count);

            string vote = Send(URLBuilder.RateUrl(Player, 4, "5&UserId=x"), URLBuilder.SecretForm(secret));
            Assert.AreEqual("4.0", ServerResponse.ParseB(vote));
            Assert.IsFalse(ServerResponse.IsSuccess(Send(URLBuilder.RateUrl(Player, 4, "5&UserId=x"), null)), "a vote without the secret");
            Assert.AreEqual(1, m_Service.Find("5&UserId=x").votes);

            foreach (LevelTestService.Seen seen in m_Service.Requests())
                StringAssert.DoesNotContain(secret, seen.target);
        }

        [Test]
        public void BrokenRepliesGiveAFailureOrNoWrongRecord()
        {
            string[] faults = { "CutMidTag", "NoTerminator", "ServerError", "Oversize" };
            foreach (string name in faults)
            {
                LevelTestService.Fault fault = (LevelTestService.Fault)Enum.Parse(typeof(LevelTestService.Fault), name);
                m_Service.SetFault(fault);
                Frames.WatchLog();
                string reply = Send(URLBuilder.ListAUrl(0), null);
                if (reply == null)
                {
                    Assert.IsTrue(fault == LevelTestService.Fault.ServerError || fault == LevelTestService.Fault.Oversize, name);
                    Assert.AreEqual(1, Frames.WatchedWarnings() + Frames.WatchedErrors(), name + ": one line says so");
                    continue;
                }
                List<LevelInfo> read = ServerResponse.ParseA(reply, LevelInfo.OnlineSourceTag);
                Assert.Less(read.Count, LevelTestService.PageSize, name);
                Assert.AreEqual(1, Frames.WatchedWarnings(), name + ": one line says the reply was cut");
                StringAssert.Contains(ServerResponse.ReplyUnfinished, Frames.WatchedMessages(), name);
                foreach (LevelInfo level in read)
                    AssertSameRecord(m_Service.Find(level.id), level);
                if (fault == LevelTestService.Fault.NoTerminator)
                    Assert.IsFalse(ServerResponse.IsSuccess(Send(URLBuilder.StatusUrl(), null)), name + ": an unclosed status is no success");
                Frames.UnwatchLog();
            }
        }
    }
}
