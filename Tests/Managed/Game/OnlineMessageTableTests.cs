using System;
using System.Collections.Generic;
using System.Text;
using MirelEngine;
using NUnit.Framework;
using Names = GameNames.LevelService;
using Texts = GameNames.Online;

namespace MirelGameTests
{
    // Every failure the online manager tells the player of, against a service whose answers are
    // a table: each ends with its message and no busy text left on. A request the table does not
    // answer gets a 404, a failed transfer.
    [TestFixture]
    public class OnlineMessageTableTests
    {
        const string Player = "G:ada";
        const string Alias = "Ada";
        static readonly string Yes = "<reply><" + Names.SuccessTag + ">" + Names.SuccessValue + "</" + Names.SuccessTag + "></reply>";
        static readonly string No = "<reply><" + Names.ErrorOuterTag + "><" + Names.ErrorTag + ">no</" + Names.ErrorTag + "></" + Names.ErrorOuterTag + "></reply>";
        static readonly string Levels = "<levels></levels>";

        enum Step { Upload, UploadTwice, Vote, VoteTwice }

        sealed class Row
        {
            public string why;
            public Step step;
            public Ownership ownership = Ownership.Local;
            public bool gameCenter = true;
            public Dictionary<string, string> answers;
            public string title, text;
        }

        // The requests of the chain, answered as the row says; null leaves a request unanswered.
        static Dictionary<string, string> Chain(string userKnown, string nameTaken, string login, string register)
        {
            Dictionary<string, string> answers = new Dictionary<string, string>();
            answers["status"] = Yes;
            answers["userknown"] = userKnown;
            answers["nametaken"] = nameTaken;
            answers["login"] = login;
            answers["register"] = register;
            answers["mylevels"] = Levels;
            return answers;
        }

        static Dictionary<string, string> SignedIn(string levelName, string upload, string rate)
        {
            Dictionary<string, string> answers = Chain(Yes, null, Yes, null);
            answers["levelname"] = levelName;
            answers["upload"] = upload;
            answers["rate"] = rate;
            return answers;
        }

        static Row[] Rows()
        {
            string voteFailed = Texts.VoteFailedBefore + "Voted" + Texts.VoteFailedAfter;
            string newId = "<reply><" + Names.SuccessTag + ">" + Names.SuccessValue + "</" + Names.SuccessTag + "><" + Names.NewIdTag + ">N7</" + Names.NewIdTag + "></reply>";
            return new[]
            {
                new Row { why = "status fails while an upload waits", answers = new Dictionary<string, string>(),
                          title = Texts.OnlineTitle, text = Texts.ServiceUnavailable },
                new Row { why = "the known-player check fails", answers = Chain(null, null, null, null),
                          title = Texts.OnlineTitle, text = Texts.CheckFailed },
                new Row { why = "the login fails", answers = Chain(Yes, null, null, null),
                          title = Texts.OnlineTitle, text = Texts.SignInFailed },
                new Row { why = "the name check fails", answers = Chain(No, null, null, null),
                          title = Texts.OnlineTitle, text = Texts.NameCheckFailed },
                new Row { why = "the registration fails", answers = Chain(No, No, No, null),
                          title = Texts.ErrorTitle, text = Texts.RegisterFailed },
                new Row { why = "the registration is refused", answers = Chain(No, No, No, No),
                          title = Texts.ErrorTitle, text = Texts.RegisterRefused },
                new Row { why = "an upload without Game Center", gameCenter = false, answers = SignedIn(null, null, null),
                          title = Texts.GameCenterTitle, text = Texts.UploadNeedsGameCenter },
                new Row { why = "a vote without Game Center", step = Step.Vote, gameCenter = false, answers = SignedIn(null, null, null),
                          title = Texts.GameCenterTitle, text = Texts.VoteNeedsGameCenter },
                new Row { why = "the level name check fails", answers = SignedIn(null, null, null),
                          title = Texts.UploadTitle, text = Texts.UploadCheckFailed },
                new Row { why = "the level name is taken", answers = SignedIn(No, null, null),
                          title = Texts.UploadTitle, text = Texts.LevelNameTaken },
                new Row { why = "a level name check runs already", step = Step.UploadTwice, answers = SignedIn(No, null, null),
                          title = Texts.ErrorTitle, text = Texts.LevelNameCheckRunning },
                new Row { why = "the upload fails", answers = SignedIn(Yes, null, null),
                          title = Texts.UploadTitle, text = Texts.UploadFailed },
                new Row { why = "the upload is refused", answers = SignedIn(Yes, No, null),
                          title = Texts.UploadTitle, text = Texts.UploadRefused },
                new Row { why = "the upload gives no identifier", answers = SignedIn(Yes, Yes, null),
                          title = Texts.UploadTitle, text = Texts.UploadNoIdentifier },
                new Row { why = "an upload runs already", step = Step.UploadTwice, ownership = Ownership.Changed, answers = SignedIn(null, newId, null),
                          title = Texts.ErrorTitle, text = Texts.UploadRunning },
                new Row { why = "the vote fails", step = Step.Vote, answers = SignedIn(null, null, null),
                          title = Texts.ErrorTitle, text = voteFailed },
                new Row { why = "the vote is refused", step = Step.Vote, answers = SignedIn(null, null, No),
                          title = Texts.ErrorTitle, text = voteFailed },
                new Row { why = "a vote runs already", step = Step.VoteTwice, answers = SignedIn(null, null, Yes),
                          title = Texts.OnlineTitle, text = Texts.VoteRunning },
            };
        }

        // The service's path of each request the table names, for this player and level.
        static Dictionary<string, string> Urls(LevelInfo voted)
        {
            return new Dictionary<string, string>
            {
                { "status", URLBuilder.StatusUrl() },
                { "userknown", URLBuilder.UserKnownUrl(Player, Alias) },
                { "nametaken", URLBuilder.NameTakenUrl(Player, Alias) },
                { "login", URLBuilder.LoginUrl(Player, Alias) },
                { "register", URLBuilder.RegisterUrl(Player, Alias) },
                { "mylevels", URLBuilder.MyLevelsUrl(Player) },
                { "levelname", URLBuilder.LevelNameUrl() },
                { "upload", URLBuilder.UploadUrl(Player) },
                { "rate", URLBuilder.RateUrl(Player, 3, voted.id) },
            };
        }

        [TearDown]
        public void End() { Frames.UnwatchLog(); }

        [Test]
        public void EachFailureShowsItsMessageAndHidesTheBusyText()
        {
            foreach (Row row in Rows())
            {
                using (WebTestServer server = new WebTestServer())
                using (OnlineServiceScene scene = new OnlineServiceScene(false))
                {
                    try
                    {
                        URLBuilder.Base = server.Url("/svc/");
                        LevelInfo voted = new LevelInfo("V1", OnlineManager.ListMarker, "Bo", "Voted", "", "", Ownership.Online, null, "");
                        foreach (KeyValuePair<string, string> url in Urls(voted))
                        {
                            string answer;
                            if (row.answers.TryGetValue(url.Key, out answer) && answer != null)
                                server.Answer(url.Value.Substring(server.Url("").Length), 200, Encoding.UTF8.GetBytes(answer));
                        }
                        Frames.WatchLog();
                        OnlineManager manager = scene.Start();
                        scene.Settle();
                        manager.AddNewLevel(GameNames.Resources.Theme0Template);
                        manager.currentLevel.ownership = row.ownership;
                        GameCenterSettings.SetAvailable(row.gameCenter);
                        bool vote = row.step == Step.Vote || row.step == Step.VoteTwice;
                        Action act = () =>
                        {
                            if (vote)
                                manager.SubmitLevelAction(voted, 3);
                            else
                                manager.UploadLevel();
                        };
                        if (row.step == Step.UploadTwice || row.step == Step.VoteTwice)
                        {
                            manager.EnsureSession();
                            scene.Authenticate();
                            Assert.IsTrue(manager.IsSignedIn, row.why + ": signed in");
                            act();
                            Assert.IsTrue(scene.popup.IsBusyVisible(), row.why + ": busy while the first runs");
                            act();
                        }
                        else
                        {
                            act();
                            if (manager.pendingAction != null)
                            {
                                Assert.IsTrue(scene.popup.IsBusyVisible(), row.why + ": busy while signing in");
                                scene.Settle();
                                if (manager.pendingAction != null)
                                    scene.Authenticate();
                            }
                            scene.Settle();
                        }
                        scene.AssertMessage(row.title, row.text, row.why + " " + Frames.WatchedMessages());
                        Frames.UnwatchLog();
                        Assert.IsNull(manager.pendingAction, row.why + ": nothing waits");
                    }
                    finally
                    {
                        GameCenterSettings.SetAvailable(true);
                    }
                }
            }
        }
    }
}
