using System;
using System.Collections.Generic;
using System.IO;
using NUnit.Framework;

namespace MirelGameTests
{
    // The online service's replies: the tag reader's walk, the level lists, single levels, the
    // status and the single values, from texts written here and from the reply fixtures.
    [TestFixture]
    public class ServerResponseTests
    {
        const string Source = LevelInfo.OnlineSourceTag;

        [TearDown]
        public void TearDown()
        {
            Frames.UnwatchLog();
        }

        static string Fixture(string name)
        {
            string source = Environment.GetEnvironmentVariable("MIREL_SOURCE_DIR");
            return File.ReadAllText(Path.Combine(source, "Tests/Fixtures/Replies/" + name));
        }

        static string Level(string inner)
        {
            return "<Level>" + inner + "</Level>";
        }

        const string Required = "<description>d</description><extra>x</extra>";

        static void AssertGoal(int first, int second, LevelSubRecord goal, string what)
        {
            Assert.AreEqual(new[] { first, second }, new[] { goal.first, goal.second }, what);
        }

        [Test]
        public void TheReaderWalksTagsAndTheirTrimmedContents()
        {
            TagReader reader = new TagReader("junk <a>  one \n</a><b>\r\n two\t<c>three");
            Assert.IsTrue(reader.ReadNext());
            Assert.AreEqual(new object[] { "a", true, "one" }, new object[] { reader.tagName, reader.isOpening, reader.content });
            Assert.IsTrue(reader.ReadNext());
            Assert.AreEqual(new object[] { "a", false, "one" }, new object[] { reader.tagName, reader.isOpening, reader.content },
                            "a closing tag keeps the content before it");
            Assert.IsTrue(reader.ReadNext());
            Assert.AreEqual(new object[] { "b", true, "two" }, new object[] { reader.tagName, reader.isOpening, reader.content });
            // The last opening tag has no following tag, so it has no content.
            Assert.IsFalse(reader.ReadNext());
            Assert.AreEqual("c", reader.tagName);
            Assert.AreEqual("two", reader.content);
            Assert.IsFalse(reader.ReadNext(), "the walk stays ended");

            string[] ended = { "", "no tags at all", "<unclosed", "text <", "<a" };
            foreach (string text in ended)
                Assert.IsFalse(new TagReader(text).ReadNext(), "'" + text + "'");
            Assert.IsFalse(new TagReader(null).ReadNext(), "no text");

            TagReader within = new TagReader("<g><x>1</x></other></g><y>2<");
            Assert.IsTrue(within.ReadNext());
            Assert.IsTrue(within.ReadWithin("g"), "x");
            Assert.IsTrue(within.ReadWithin("g"), "</x>");
            Assert.IsTrue(within.ReadWithin("g"), "the closing tag of another name");
            Assert.IsFalse(within.ReadWithin("g"), "its own closing tag");
            Assert.IsTrue(within.ReadWithin("g"), "y");
            Assert.IsFalse(within.ReadWithin("g"), "the end of the text");
        }

        [Test]
        public void AnEmptyOrMissingReplyGivesNothing()
        {
            foreach (string reply in new[] { "", null, "   ", "plain text", Fixture("truncated.txt") })
            {
                Assert.AreEqual(0, ServerResponse.ParseA(reply, Source).Count, "'" + reply + "'");
                Assert.IsNull(ServerResponse.ParseSingleLevel(reply, Source));
                Assert.IsFalse(ServerResponse.IsSuccess(reply));
                Assert.AreEqual("", ServerResponse.ParseB(reply));
                Assert.AreEqual("", ServerResponse.ParseC(reply));
                Assert.AreEqual("", ServerResponse.ParseD(reply));
            }
        }

        [Test]
        public void SuccessIsAnyStatusTagHoldingExactlyTheOkWord()
        {
            var cases = new Dictionary<string, bool>
            {
                { "<r><status>ok</status><status>failed</status></r>", true },
                { "<r><status>failed</status><status>ok</status></r>", true },
                { "<r><status> ok \n</status></r>", true },
                { "<r><status>OK</status></r>", false },
                { "<r><status>okay</status></r>", false },
                { "<r></status><x>ok</x></r>", false },
                { "<r><status>ok", false },   // no tag follows: no content
                { Fixture("status-value.txt"), true },
            };
            foreach (KeyValuePair<string, bool> c in cases)
                Assert.AreEqual(c.Value, ServerResponse.IsSuccess(c.Key), c.Key);
        }

        [Test]
        public void SingleValuesAreTheLastOfTheirTagAndAnErrorIsTheThirdTag()
        {
            string reply = Fixture("status-value.txt");
            Assert.AreEqual("4.5", ServerResponse.ParseB(reply));
            Assert.AreEqual("9001", ServerResponse.ParseD(reply));
            Assert.AreEqual("", ServerResponse.ParseC(reply));

            var errors = new Dictionary<string, string>
            {
                { Fixture("error.txt"), "Level not found" },
                { "<r><error><message>m</message>", "m" },
                { "<error><message>m</message></error>", "" },    // the group is not the second tag
                { "<r><other><message>m</message>", "" },
                { "<r><error><other>m</other><message>n<", "" },  // the message is not the third tag
                { "<r></error><message>m<", "m" },                // closing or opening, by name
                { "<r><error><message>m", "" },                   // the message has no content
            };
            foreach (KeyValuePair<string, string> c in errors)
                Assert.AreEqual(c.Value, ServerResponse.ParseC(c.Key), c.Key);
        }

        [Test]
        public void AListGivesEveryValidRecordInOrderWithItsFields()
        {
            List<LevelInfo> levels = ServerResponse.ParseA(Fixture("list-three.txt"), Source);
            Assert.AreEqual(3, levels.Count);
            LevelInfo first = levels[0];
            Assert.AreEqual(new[] { "1001", Source, "Ann", "Hill climb", "Steep and short", "A7", "3.5" },
                            new[] { first.id, first.source, first.author, first.name, first.description, first.textC, first.rating });
            Assert.AreEqual(Ownership.Online, first.ownership);
            int[,] expected = { { 2, 120 }, { 5, 90 }, { 10, 60 }, { 8, 0 }, { 12, 45 } };
            Assert.AreEqual(5, first.goals.Count);
            for (int n = 0; n < 5; ++n)
            {
                Assert.AreEqual(n, first.goals[n].number);
                AssertGoal(expected[n, 0], expected[n, 1], first.goals[n], "category " + (n + 1));
            }

            // Without an author: kept, with its name trimmed of blanks and line breaks.
            LevelInfo second = levels[1];
            Assert.AreEqual(new[] { "1002", "", "No author", LevelInfo.DefaultRating },
                            new[] { second.id, second.author, second.name, second.rating });
            AssertGoal(0, 0, second.goals[0], "an absent category");
            AssertGoal(4, 30, second.goals[2], "category 3 fills result 2");
            Assert.AreEqual("Bridges", levels[2].name);
        }

        [Test]
        public void ARecordMissingARequiredTextOrWithAnUnstorableIdIsLeftOut()
        {
            string[] rejected =
            {
                Level("<Name>n</Name>" + Required),                                          // no id
                Level("<id>1</id>" + Required),                                              // no name
                Level("<id>1</id><Name>n</Name><extra>x</extra>"),                           // no description
                Level("<id>1</id><Name>n</Name><description>d</description>"),               // no third text
                Level("<id>a;b</id><Name>n</Name>" + Required),
                Level("<id>a|b</id><Name>n</Name>" + Required),
                Level("<id>a@b</id><Name>n</Name>" + Required),
                Level("<id>a\u0001b</id><Name>n</Name>" + Required),
                Level("<id>a\u007fb</id><Name>n</Name>" + Required),
            };
            string valid = Level("<id>ok1</id><Name>kept</Name>" + Required);
            foreach (string record in rejected)
            {
                Frames.WatchLog();
                List<LevelInfo> levels = ServerResponse.ParseA("<r>" + record + valid + "</r>", Source);
                Assert.AreEqual(1, levels.Count, record);
                Assert.AreEqual("kept", levels[0].name, record);
                StringAssert.Contains(ServerResponse.LevelRejected, Frames.WatchedMessages(), record);
                Frames.UnwatchLog();
            }
            // The fixture: a name missing, three ids the store cannot key by, a third text missing.
            List<LevelInfo> fromFixture = ServerResponse.ParseA(Fixture("list-rejected.txt"), Source);
            Assert.AreEqual(1, fromFixture.Count);
            Assert.AreEqual("2005", fromFixture[0].id);
        }

        [Test]
        public void EachCategoryGroupStandsAloneAndABadOneIsRejectedWithoutEndingTheParse()
        {
            string[] groups =
            {
                "<category><number>one</number><count>1</count><time>1</time></category>",   // no integer
                "<category><number>2</number><count>7</count></category>",                    // no time of its own
                "<category><number>6</number><count>1</count><time>1</time></category>",      // not 1 to 5
                "<category><number>0</number><count>1</count><time>1</time></category>",
                "<category><number>4</number><count>x</count><time>1</time></category>",
                "<category><number>3</number><count>-1</count><time>1</time></category>",
                "<category><number>1</number><count>99999999999</count><time>1</time></category>",
                "<category><count>1</count><time>1</time></category>",                        // no number
            };
            string before = "<category><number>1</number><count>9</count><time>99</time></category>";
            string after = "<category><number>5</number><count>3</count><time>33</time></category>";
            foreach (string group in groups)
            {
                Frames.WatchLog();
                LevelInfo level = ServerResponse.ParseSingleLevel(Level("<id>c1</id><Name>n</Name>" + Required + before + group + after),
                                                                  Source);
                Assert.IsNotNull(level, group);
                StringAssert.Contains(ServerResponse.CategoryRejected, Frames.WatchedMessages(), group);
                AssertGoal(9, 99, level.goals[0], group);
                for (int n = 1; n < 4; ++n)
                    AssertGoal(0, 0, level.goals[n], group + " leaves result " + n);
                AssertGoal(3, 33, level.goals[4], group + ": the parse goes on");
                Frames.UnwatchLog();
            }
            LevelInfo fixtureLevel = ServerResponse.ParseA(Fixture("list-rejected.txt"), Source)[0];
            AssertGoal(0, 0, fixtureLevel.goals[1], "the group without its time takes none from the group before");
            AssertGoal(3, 33, fixtureLevel.goals[4], "the last group");
        }

        [Test]
        public void ASingleLevelIsTheLastValidRecord()
        {
            LevelInfo level = ServerResponse.ParseSingleLevel(Fixture("single-level.txt"), "mine");
            Assert.IsNotNull(level);
            Assert.AreEqual(new[] { "3002", "Second", "two", "y", "2.25", "mine" },
                            new[] { level.id, level.name, level.description, level.textC, level.rating, level.source });
            Assert.IsNull(ServerResponse.ParseSingleLevel("<r>" + Level("<id>1</id>") + "</r>", Source));
        }

        [Test]
        public void ARepeatedTagOverwritesAndOtherTagsAreSkipped()
        {
            LevelInfo level = ServerResponse.ParseSingleLevel(
                Level("<id>r1</id><Name>old</Name><unknown>u</unknown><Name>new</Name><rating>1</rating><rating></rating>" + Required) + "<x>",
                Source);
            Assert.IsNotNull(level);
            Assert.AreEqual("new", level.name);
            Assert.AreEqual(LevelInfo.DefaultRating, level.rating, "an empty rating is the default one");
        }
    }
}
