using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;

namespace MirelGameTests
{
    [TestFixture]
    public class SoundQueueTests
    {
        // Three clips at once play one after another, each on the first frame after the one
        // before it stopped; a clip queued while the source is idle starts on the next frame.
        [Test]
        public void ClipsPlayInOrderEachTheFrameAfterThePreviousStopped()
        {
            using (SmallScene scene = new SmallScene())
            {
                GameObject holder = scene.Make("sounds");
                holder.SetActive(false);
                AudioSource source = (AudioSource)holder.AddComponent(typeof(AudioSource));
                SoundQueue queue = (SoundQueue)holder.AddComponent(typeof(SoundQueue));
                AudioClip[] clips = {
                    AudioClip.Create("one", 441000, 1, 44100, false, false),
                    AudioClip.Create("two", 441000, 1, 44100, false, false),
                    AudioClip.Create("three", 441000, 1, 44100, false, false),
                };
                foreach (AudioClip clip in clips)
                    queue.Enqueue(clip);
                holder.SetActive(true);
                Frames.Run(1, 0.02);
                Assert.AreSame(queue, SoundQueue.Instance);
                Assert.AreSame(source, queue.source);

                for (int i = 0; i < clips.Length; ++i)
                {
                    Assert.AreSame(clips[i], source.clip, "clip " + i);
                    Assert.IsTrue(source.isPlaying);
                    Assert.AreEqual(clips.Length - 1 - i, queue.pending.Count);
                    Frames.Run(3, 0.02);
                    Assert.AreSame(clips[i], source.clip, "no overlap while clip " + i + " plays");
                    source.Stop();
                    Frames.Run(1, 0.02);
                }
                Assert.AreSame(clips[2], source.clip, "the last clip stays on the idle source");
                Assert.IsFalse(source.isPlaying);

                AudioClip late = AudioClip.Create("late", 441000, 1, 44100, false, false);
                queue.Enqueue(late);
                Assert.IsFalse(source.isPlaying, "not before the next frame");
                Frames.Run(1, 0.02);
                Assert.AreSame(late, source.clip);
                Assert.IsTrue(source.isPlaying);
                Assert.AreEqual(0, queue.pending.Count);
                SoundQueue.Instance = null;
            }
        }
    }

    [TestFixture]
    public class FormPosterTests
    {
        static FormPoster MakePoster(SmallScene scene, string url)
        {
            FormPoster poster = (FormPoster)scene.Make("poster").AddComponent(typeof(FormPoster));
            poster.url = url;
            return poster;
        }

        [Test]
        public void OnePostAtATimeUntilTwoSecondsAfterItsReply()
        {
            using (SmallScene scene = new SmallScene())
            using (WebTestServer server = new WebTestServer())
            {
                server.Answer("/form", "thanks");
                FormPoster poster = MakePoster(scene, server.Url("/form"));
                poster.Post("ab c", "caf\u00e9");
                Assert.IsTrue(poster.busy);
                Assert.AreEqual(FormPoster.SendingText, poster.status);
                WebFrames.RunUntil(() => poster.status == "thanks", 0.02, "the reply");
                List<WebTestServer.Seen> seen = server.Requests();
                Assert.AreEqual(1, seen.Count);
                Assert.AreEqual("POST", seen[0].method);
                // Both values as ASCII: a letter outside it is sent as '?'.
                Assert.AreEqual(FormPoster.FirstField + "=ab+c&" + FormPoster.SecondField + "=caf%3f",
                                seen[0].body.ToLowerInvariant());

                // Refused while the poster holds: nothing more reaches the server.
                Frames.WatchLog();
                Frames.Run(10, 0.1);
                poster.Post("x", "y");
                StringAssert.Contains(FormPoster.BusyText, Frames.WatchedMessages());
                Assert.AreEqual("thanks", poster.status);
                Frames.Run(11, 0.1);
                Assert.IsFalse(poster.busy, "free 2 s after the reply");
                poster.Post("x", "y");
                WebFrames.RunUntil(() => server.Requests().Count == 2, 0.02, "the next post");
                Assert.AreEqual(2, server.Requests().Count);
            }
        }

        [Test]
        public void AFailureKeepsItsTextAndFreesThePosterTwoSecondsLater()
        {
            using (SmallScene scene = new SmallScene())
            using (WebTestServer server = new WebTestServer())
            {
                FormPoster poster = MakePoster(scene, server.Url("/missing"));
                poster.Post("a", "b");
                WebFrames.RunUntil(() => poster.status != FormPoster.SendingText, 0.02, "the failure");
                Assert.AreEqual("404 Not Found", poster.status);
                Frames.Run(19, 0.1);
                Assert.IsTrue(poster.busy, "still held before 2 s");
                Frames.Run(2, 0.1);
                Assert.IsFalse(poster.busy);
                Assert.AreEqual("404 Not Found", poster.status);
            }
        }
    }
}
