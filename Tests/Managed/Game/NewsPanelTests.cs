using System;
using System.Collections.Generic;
using System.IO;
using System.IO.Compression;
using System.Text;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The news panel with its parts: a picture plane (renderer off), two texts and a badge, on a
    // panel object resting at y = -3. It starts when Begin is called.
    internal sealed class NewsScene : IDisposable
    {
        public readonly SmallScene scene = new SmallScene();
        public readonly NewsPanel panel;
        public readonly GameObject picture;
        public readonly Renderer badge;

        public NewsScene(string baseUrl)
        {
            scene.Forget(GameNames.Preferences.NewsSeenId);
            GameObject holder = scene.Make("news");
            holder.transform.position = new Vector3(0, -3, 0);
            holder.SetActive(false);
            panel = (NewsPanel)holder.AddComponent(typeof(NewsPanel));
            picture = Frames.MakeRendererObject(1, 1, 1, 1, 1);
            picture.renderer.sharedMaterial = Presentation.MakeMaterial("picture");
            picture.renderer.enabled = false;
            picture.transform.parent = holder.transform;
            GameObject badgeObject = Frames.MakeRendererObject(1, 1, 0, 0, 1);
            badgeObject.transform.parent = holder.transform;
            badge = badgeObject.renderer;
            badge.enabled = false;
            panel.picture = picture;
            panel.titleText = scene.Text("title");
            panel.bodyText = scene.Text("body");
            panel.newBadge = badge;
            panel.baseUrl = baseUrl;
            panel.shownY = 1;
            panel.shownYLarge = 2;
            panel.shownYTall = 3;
        }

        public void Begin()
        {
            panel.gameObject.SetActive(true);
        }

        public void Dispose()
        {
            if (panel)
                Object.DestroyImmediate(panel.gameObject);
            scene.Dispose();
        }
    }

    [TestFixture]
    public class NewsPanelTests
    {
        const string Title = "Fresh levels";
        const string Body = "Three new levels wait for your truck in the desert pack, with a new jump or two";
        const string Link = "https://example.org/news";

        static string Record(string title, string body, string link, string id)
        {
            return title + "\n" + body + "\n" + link + "\n" + id;
        }

        static string Repeat(char c, int count) { return new string(c, count); }

        // What any wrap of the text must give: the lines put together are the text, no line is
        // longer than the width, and every line but the last ends at a break character or is a
        // run cut at exactly the width.
        static void AssertWrapped(string text, string wrapped, int width)
        {
            string[] lines = wrapped.Split('\n');
            Assert.AreEqual(text, string.Concat(lines), "nothing lost or added");
            for (int i = 0; i < lines.Length; ++i)
            {
                Assert.LessOrEqual(lines[i].Length, width, "line " + i + " of '" + text + "'");
                if (i < lines.Length - 1)
                    Assert.IsTrue(lines[i].EndsWith(" ") || (lines[i].Length == width && lines[i].IndexOf(' ') < 0),
                                  "line " + i + " ends at a break: '" + lines[i] + "'");
            }
        }

        [Test]
        public void WrapKeepsShortTextsAndBreaksLongOnesAfterTheLastBreakOrHardAtTheWidth()
        {
            string fortyNine = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj"; // 49
            string fifty = fortyNine + "k";
            string run = Repeat('x', 60);
            // text, wrapped
            string[][] cases = {
                new[] { "", "" },
                new[] { fortyNine, fortyNine },
                new[] { Repeat('y', 49), Repeat('y', 49) },
                new[] { fifty, "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii \njjjjk" },
                new[] { run, Repeat('x', 47) + "\n" + Repeat('x', 13) },
                new[] { Repeat('z', 100), Repeat('z', 47) + "\n" + Repeat('z', 47) + "\n" + "zzzzzz" },
                new[] { "ab " + Repeat('q', 60), "ab \n" + Repeat('q', 47) + "\n" + Repeat('q', 13) },
            };
            foreach (string[] c in cases)
            {
                Assert.AreEqual(50, fifty.Length);
                Assert.AreEqual(c[1], NewsPanel.Wrap(c[0], 47), "'" + c[0] + "'");
                if (c[0].Length > 49)
                    AssertWrapped(c[0], c[1], 47);
            }
            Assert.AreEqual("", NewsPanel.Wrap(null, 47));
        }

        // Texts of words and runs of every length, with one or several spaces: the wrap always
        // ends and never loses a character.
        [Test]
        public void WrapEndsAndKeepsEveryCharacterOnGeneratedTexts()
        {
            System.Random random = new System.Random(81);
            for (int n = 0; n < 400; ++n)
            {
                StringBuilder text = new StringBuilder();
                int length = random.Next(0, 400);
                while (text.Length < length)
                {
                    text.Append(Repeat((char)('a' + random.Next(26)), random.Next(1, 70)));
                    text.Append(Repeat(' ', random.Next(0, 3)));
                }
                string source = text.ToString();
                int width = random.Next(1, 60);
                string wrapped = NewsPanel.Wrap(source, width);
                if (source.Length <= width + 2)
                    Assert.AreEqual(source, wrapped);
                else
                    AssertWrapped(source, wrapped, width);
            }
        }

        [Test]
        public void OnlyARecordOfFourFieldsChangesThePanelAndOnlyANewerIdLightsTheBadge()
        {
            using (NewsScene news = new NewsScene("http://127.0.0.1:9/"))
            {
                NewsPanel panel = news.panel;
                panel.titleText.text = "old title";
                panel.bodyText.text = "old body";
                PlayerPrefs.SetInt(GameNames.Preferences.NewsSeenId, 4);
                string[] ignored = { "", "a\nb\nc", "a\nb\nc\n5\n", "a\nb\nc\nd\n9" };
                foreach (string record in ignored)
                {
                    panel.Parse(record);
                    Assert.AreEqual("old title", panel.titleText.text, "'" + record + "'");
                    Assert.AreEqual("old body", panel.bodyText.text);
                    Assert.AreEqual("", panel.link);
                    Assert.IsFalse(news.badge.enabled);
                    Assert.AreEqual(4, PlayerPrefs.GetInt(GameNames.Preferences.NewsSeenId));
                }

                // The same id as counted: texts change, the badge stays off.
                panel.Parse(Record(Title, Body, Link, "4"));
                Assert.AreEqual(Title, panel.titleText.text);
                Assert.AreEqual(NewsPanel.Wrap(Body, 47), panel.bodyText.text);
                Assert.AreEqual(Link, panel.link);
                Assert.IsFalse(news.badge.enabled);

                // An id that is no integer: the texts and link are set, the count is not.
                panel.Parse(Record("t2", "b2", "", "five"));
                Assert.AreEqual("t2", panel.titleText.text);
                Assert.AreEqual("", panel.link);
                Assert.IsFalse(news.badge.enabled);
                Assert.AreEqual(4, PlayerPrefs.GetInt(GameNames.Preferences.NewsSeenId));

                // A higher id lights the badge and is counted at once.
                panel.Parse(Record(Title, Body, Link, "7"));
                Assert.IsTrue(news.badge.enabled);
                Assert.AreEqual(7, PlayerPrefs.GetInt(GameNames.Preferences.NewsSeenId));
            }
        }

        // The link comes from the news server: only web pages open.
        [Test]
        public void OnlyHttpAndHttpsLinksOpen()
        {
            using (NewsScene news = new NewsScene("http://127.0.0.1:9/"))
            {
                Presentation.UseDevice(8, 1024, 768);
                // link, opened
                object[][] cases = {
                    new object[] { "http://example.org/a?b=1", true },
                    new object[] { "HTTPS://example.org/", true },
                    new object[] { "javascript:alert(1)", false },
                    new object[] { "file:///etc/passwd", false },
                    new object[] { "mailto:someone@example.org", false },
                    new object[] { "ftp://example.org/x", false },
                    new object[] { "mirelgame://unlock", false },
                    new object[] { "/relative/page", false },
                    new object[] { "", false },
                };
                foreach (object[] c in cases)
                {
                    news.panel.link = (string)c[0];
                    Frames.WatchLog();
                    news.panel.OpenLink();
                    Frames.UnwatchLog();
                    bool opened = Frames.WatchedMessages().Contains("OpenURL: '");
                    Assert.AreEqual((bool)c[1], opened, "'" + c[0] + "': " + Frames.WatchedMessages());
                    if ((bool)c[1])
                        StringAssert.Contains("OpenURL: '" + c[0] + "'", Frames.WatchedMessages());
                    else if (((string)c[0]).Length > 0)
                        Assert.AreEqual(1, Frames.WatchedErrors(), (string)c[0]);
                }
            }
        }

        // The record and picture paths by device class, and the height the panel slides out to.
        [Test]
        public void EachDeviceClassHasItsPathsAndShownHeight()
        {
            using (WebTestServer server = new WebTestServer())
            {
                // platform, width, height, text path, image path, shown y (1 most, 2 large, 3 tall)
                object[][] cases = {
                    new object[] { 1, 1024, 768, NewsPanel.NewsTextPathDesktop, NewsPanel.NewsImagePathDesktop, 2f },
                    new object[] { 8, 1024, 768, NewsPanel.NewsTextPathTablet, NewsPanel.NewsImagePathTablet, 2f },
                    new object[] { 8, 960, 640, NewsPanel.NewsTextPathPhone, NewsPanel.NewsImagePathPhone, 1f },
                    new object[] { 8, 480, 320, NewsPanel.NewsTextPathPhone, NewsPanel.NewsImagePathPhone, 1f },
                    new object[] { 8, 1136, 640, NewsPanel.NewsTextPathPhone, NewsPanel.NewsImagePathPhone, 3f },
                    new object[] { 11, 1280, 800, NewsPanel.NewsTextPathPhone, NewsPanel.NewsImagePathPhone, 3f },
                    new object[] { 11, 1280, 720, NewsPanel.NewsTextPathPhone, NewsPanel.NewsImagePathPhone, 3f },
                    new object[] { 11, 1024, 768, NewsPanel.NewsTextPathPhone, NewsPanel.NewsImagePathPhone, 1f },
                    new object[] { 5, 1024, 768, "", "", 1f },
                };
                foreach (object[] c in cases)
                {
                    string label = c[0] + " " + c[1] + "x" + c[2];
                    using (NewsScene news = new NewsScene(server.Url("/")))
                    {
                        Presentation.UseDevice((int)c[0], (int)c[1], (int)c[2]);
                        Frames.WatchLog();
                        news.Begin();
                        Frames.Run(1, 0.02);
                        Assert.AreEqual(c[3], news.panel.textPath, label);
                        Assert.AreEqual(c[4], news.panel.imagePath, label);
                        Assert.AreEqual(((string)c[3]).Length == 0 ? 1 : 0, Frames.WatchedErrors(), label);
                        Assert.AreEqual(-3f, news.panel.restY, label);
                        news.panel.Toggle();
                        Frames.Run(40, 0.05);
                        Assert.AreEqual((float)c[5], news.panel.transform.position.y, 1e-4f, label);
                    }
                }
            }
        }

        // A decoded PNG pixel (RGBA, 8 bits a channel, top row first), independent of the engine's
        // decoder.
        static Color32 PngPixel(byte[] png, int x, int y)
        {
            int width = 0, height = 0;
            MemoryStream idat = new MemoryStream();
            for (int at = 8; at < png.Length;)
            {
                int length = (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
                string type = Encoding.ASCII.GetString(png, at + 4, 4);
                if (type == "IHDR")
                {
                    width = (png[at + 8] << 24) | (png[at + 9] << 16) | (png[at + 10] << 8) | png[at + 11];
                    height = (png[at + 12] << 24) | (png[at + 13] << 16) | (png[at + 14] << 8) | png[at + 15];
                    Assert.AreEqual(8, png[at + 16], "8 bits a channel");
                    Assert.AreEqual(6, png[at + 17], "RGBA");
                }
                else if (type == "IDAT")
                    idat.Write(png, at + 8, length);
                at += 12 + length;
            }
            byte[] deflated = idat.ToArray();
            MemoryStream raw = new MemoryStream();
            using (DeflateStream inflate = new DeflateStream(new MemoryStream(deflated, 2, deflated.Length - 2), CompressionMode.Decompress))
                inflate.CopyTo(raw);
            byte[] data = raw.ToArray();
            int stride = width * 4;
            byte[] previous = new byte[stride], row = new byte[stride];
            for (int r = 0; r < height; ++r)
            {
                int filter = data[r * (stride + 1)];
                for (int i = 0; i < stride; ++i)
                {
                    int current = data[r * (stride + 1) + 1 + i];
                    int left = i >= 4 ? row[i - 4] : 0, up = previous[i], upLeft = i >= 4 ? previous[i - 4] : 0;
                    int predicted = 0;
                    switch (filter)
                    {
                        case 1: predicted = left; break;
                        case 2: predicted = up; break;
                        case 3: predicted = (left + up) / 2; break;
                        case 4:
                            int p = left + up - upLeft, pa = Math.Abs(p - left), pb = Math.Abs(p - up), pc = Math.Abs(p - upLeft);
                            predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
                            break;
                    }
                    row[i] = (byte)(current + predicted);
                }
                if (r == y)
                    return new Color32(row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]);
                byte[] swap = previous;
                previous = row;
                row = swap;
            }
            throw new ArgumentException("no such row");
        }

        static string PictureFixture()
        {
            return Path.Combine(Environment.GetEnvironmentVariable("MIREL_SOURCE_DIR"), "Tests/Fixtures/Web/gradient64.png");
        }

        // The whole way: the record arrives at start and lights the badge; the first show slides
        // the panel out and shows the served picture, which puts the badge out; a hide brings the
        // panel in and a later show fetches both again. A second start with the same id lights
        // nothing.
        [Test]
        public void TheServedNewsSlidesInWithItsPictureAndTheBadgeRuleHoldsAcrossStarts()
        {
            byte[] png = File.ReadAllBytes(PictureFixture());
            using (WebTestServer server = new WebTestServer())
            {
                server.Answer("/news/" + NewsPanel.NewsTextPathDesktop, Record(Title, Body, Link, "12"));
                server.Answer("/news/" + NewsPanel.NewsImagePathDesktop, 200, png);
                using (NewsScene news = new NewsScene(server.Url("/news/")))
                {
                    Presentation.UseDevice(1, 1024, 768);
                    news.Begin();
                    WebFrames.RunUntil(() => news.panel.link.Length > 0, 0.02, "the record");
                    Assert.AreEqual(Title, news.panel.titleText.text);
                    Assert.AreEqual(NewsPanel.Wrap(Body, 47), news.panel.bodyText.text);
                    StringAssert.Contains("\n", news.panel.bodyText.text);
                    Assert.IsTrue(news.badge.enabled);
                    Assert.AreEqual(12, PlayerPrefs.GetInt(GameNames.Preferences.NewsSeenId));

                    news.panel.Toggle();
                    Assert.IsTrue(news.panel.shown);
                    WebFrames.RunUntil(() => news.picture.renderer.enabled, 0.02, "the picture");
                    Texture2D shownPicture = (Texture2D)news.picture.renderer.material.mainTexture;
                    Assert.AreEqual(64, shownPicture.width);
                    Assert.AreEqual(64, shownPicture.height);
                    foreach (int[] at in new[] { new[] { 0, 0 }, new[] { 63, 0 }, new[] { 17, 40 }, new[] { 63, 63 } })
                    {
                        Color pixel;
                        Assert.IsTrue(Frames.TexturePixel(shownPicture, at[0], at[1], out pixel));
                        Color32 expected = PngPixel(png, at[0], 63 - at[1]);
                        Assert.AreEqual(expected.r / 255f, pixel.r, 2 / 255f, "red at " + at[0] + "," + at[1]);
                        Assert.AreEqual(expected.g / 255f, pixel.g, 2 / 255f, "green at " + at[0] + "," + at[1]);
                        Assert.AreEqual(expected.b / 255f, pixel.b, 2 / 255f, "blue at " + at[0] + "," + at[1]);
                    }
                    Assert.IsTrue(news.badge.enabled, "until 0.8 s after the picture");
                    Frames.Run(10, 0.1);
                    Assert.IsFalse(news.badge.enabled);
                    Assert.AreEqual(2f, news.panel.transform.position.y, 1e-4f, "out at the large height");

                    news.panel.Toggle();
                    Frames.Run(3, 0.1);
                    Assert.IsTrue(news.panel.shown, "still out until the hide has finished");
                    Frames.Run(8, 0.1);
                    Assert.IsFalse(news.panel.shown);
                    Assert.IsFalse(news.picture.renderer.enabled);
                    Assert.IsNull(news.panel.textRequest);
                    Assert.IsNull(news.panel.imageRequest);
                    Assert.AreEqual(-3f, news.panel.transform.position.y, 1e-4f);

                    news.panel.Toggle();
                    // The record and the picture are fetched side by side: the picture may be up
                    // before the server has even read the record's request.
                    Func<int> records = () => server.Requests().FindAll(seen => seen.pathAndQuery.EndsWith(NewsPanel.NewsTextPathDesktop)).Count;
                    WebFrames.RunUntil(() => news.picture.renderer.enabled && records() >= 2, 0.02, "the picture and the record again");
                    Assert.AreEqual(2, records(), "the record is fetched again after a hide");
                }
                using (NewsScene again = new NewsScene(server.Url("/news/")))
                {
                    Presentation.UseDevice(1, 1024, 768);
                    PlayerPrefs.SetInt(GameNames.Preferences.NewsSeenId, 12);
                    again.Begin();
                    WebFrames.RunUntil(() => again.panel.link.Length > 0, 0.02, "the record on the second start");
                    Assert.IsFalse(again.badge.enabled, "the same id again");
                }
            }
        }

        // A toggle within 0.5 s of a hide finds the panel still out: it hides again and starts
        // another finish.
        [Test]
        public void ASecondToggleWhileHidingHidesAgain()
        {
            using (WebTestServer server = new WebTestServer())
            using (NewsScene news = new NewsScene(server.Url("/news/")))
            {
                Presentation.UseDevice(1, 1024, 768);
                news.Begin();
                Frames.Run(1, 0.02);
                news.panel.Toggle();
                Frames.Run(20, 0.05);
                Assert.AreEqual(2f, news.panel.transform.position.y, 1e-4f);
                news.panel.Toggle();
                Frames.Run(4, 0.05);
                news.panel.Toggle();
                Assert.IsTrue(news.panel.shown, "a hide does not count as in until it finishes");
                Frames.Run(20, 0.05);
                Assert.IsFalse(news.panel.shown);
                Assert.AreEqual(-3f, news.panel.transform.position.y, 1e-4f, "in, not out again");
            }
        }

        [Test]
        public void AMissingPictureShowsTheErrorTextsAndAMissingRecordLeavesTheTexts()
        {
            using (WebTestServer server = new WebTestServer())
            using (NewsScene news = new NewsScene(server.Url("/news/")))
            {
                Presentation.UseDevice(1, 1024, 768);
                news.panel.titleText.text = "before";
                Frames.WatchLog();
                news.Begin();
                WebFrames.RunUntil(() => Frames.WatchedMessages().Contains("news record could not be fetched"), 0.02, "the failed record");
                Assert.AreEqual("before", news.panel.titleText.text);
                news.panel.Toggle();
                WebFrames.RunUntil(() => news.panel.titleText.text == NewsPanel.NewsErrorTitle, 0.02, "the failed picture");
                Assert.AreEqual(NewsPanel.NewsErrorText, news.panel.bodyText.text);
                Assert.IsFalse(news.picture.renderer.enabled);
            }
        }

        // A server that takes the connection and never answers: each request gives up after 8 s
        // of real time, the texts stay, and the game's frames go on meanwhile.
        [Test]
        public void ASilentNewsServerTimesOutAfterEightSecondsOfRealTime()
        {
            using (SilentTestServer silent = new SilentTestServer())
            using (NewsScene news = new NewsScene(silent.Url("/news/")))
            {
                Presentation.UseDevice(1, 1024, 768);
                Time.timeScale = 0;
                news.panel.titleText.text = "before";
                Frames.WatchLog();
                news.Begin();
                Frames.Run(1, 0.01);
                float started = Time.realtimeSinceStartup;
                WebFrames.RunUntil(() => silent.Accepted > 0, 0.01, "the connection");
                while (Time.realtimeSinceStartup - started < 7.8f)
                    Frames.Run(1, 0.1);
                StringAssert.DoesNotContain("timed out", Frames.WatchedMessages());
                Frames.Run(4, 0.1);
                StringAssert.Contains("NewsPanel: the news record timed out", Frames.WatchedMessages());
                Assert.AreEqual("before", news.panel.titleText.text);
                Assert.AreEqual(0, Frames.WatchedErrors(), Frames.WatchedMessages());
            }
        }
    }
}
