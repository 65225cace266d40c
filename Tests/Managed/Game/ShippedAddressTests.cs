using System;
using MirelEngine;
using NUnit.Framework;

namespace MirelGameTests
{
    // The menu's web parts on their shipped addresses, which name hosts that cannot exist: each
    // request is refused before any lookup and ends in the frame it was made, with one log line
    // that names the part's setting and no error.
    [TestFixture]
    public class ShippedAddressTests
    {
        const string Refused = "names no host that can exist";

        static string[] Lines(string messages)
        {
            return messages.Split(new[] { '\n' }, StringSplitOptions.RemoveEmptyEntries);
        }

        // The one line of the watched log that holds the refusal; fails unless there is exactly one.
        static string RefusalLine()
        {
            string found = null;
            int count = 0;
            foreach (string line in Lines(Frames.WatchedMessages()))
            {
                if (line.Contains(Refused))
                {
                    found = line;
                    ++count;
                }
            }
            Assert.AreEqual(1, count, Frames.WatchedMessages());
            StringAssert.DoesNotContain("resolve", Frames.WatchedMessages());
            Assert.AreEqual(0, Frames.WatchedErrors(), Frames.WatchedMessages());
            return found;
        }

        [Test]
        public void TheNewsPanelsRecordAndPictureAreRefusedNamingBaseUrl()
        {
            foreach (string address in new[] { NewsPanel.NewsBaseUrl, "" })
            {
                using (NewsScene news = new NewsScene(address))
                {
                    Presentation.UseDevice(1, 1024, 768);
                    Frames.WatchLog();
                    news.Begin();
                    Frames.Run(2, 0.02);
                    StringAssert.StartsWith("NewsPanel: the news record could not be fetched from baseUrl: ", RefusalLine(),
                                            "'" + address + "'");

                    // The picture, asked for when the panel is shown, the same way.
                    Frames.WatchLog();
                    news.panel.Toggle();
                    Frames.Run(2, 0.02);
                    StringAssert.StartsWith("NewsPanel: the news picture could not be fetched from baseUrl: ", RefusalLine());
                    Assert.AreEqual(NewsPanel.NewsErrorTitle, news.panel.titleText.text);
                    Frames.UnwatchLog();
                    news.panel.StopAllCoroutines();
                }
            }
        }

        [Test]
        public void TheRemoteSwitchIsRefusedNamingUrlAndKeepsItsValue()
        {
            using (SmallScene scene = new SmallScene())
            {
                GameObject holder = scene.Make("switch");
                holder.SetActive(false);
                RemoteSwitch remote = (RemoteSwitch)holder.AddComponent(typeof(RemoteSwitch));
                Assert.AreEqual(RemoteSwitch.DefaultUrl, remote.url);
                Frames.WatchLog();
                holder.SetActive(true);
                Frames.Run(2, 0.02);
                StringAssert.StartsWith(RemoteSwitch.RequestFailedText, RefusalLine());
                StringAssert.Contains(" url ", RemoteSwitch.RequestFailedText);
                Assert.AreEqual(1, remote.value);
                Frames.UnwatchLog();
            }
        }

        [Test]
        public void TheFormPosterIsRefusedNamingUrlAndShowsTheError()
        {
            using (SmallScene scene = new SmallScene())
            {
                FormPoster poster = (FormPoster)scene.Make("poster").AddComponent(typeof(FormPoster));
                Assert.AreEqual(FormPoster.DefaultUrl, poster.url);
                Frames.WatchLog();
                poster.Post("a", "b");
                Frames.Run(2, 0.02);
                StringAssert.StartsWith(FormPoster.PostFailedText, RefusalLine());
                StringAssert.Contains(" url ", FormPoster.PostFailedText);
                StringAssert.Contains(Refused, poster.status);
                Frames.UnwatchLog();
                poster.StopAllCoroutines();
            }
        }
    }
}
