using System;
using System.Collections.Generic;
using System.Text;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // A level store on an object of its own, and the preferences it wrote gone afterwards: every
    // listed level's keys, the index, the counter and the keys a test names.
    internal sealed class StoreScene : IDisposable
    {
        public readonly GameObject holder;
        public readonly LevelStore store;
        readonly List<string> m_Keys = new List<string>();
        readonly List<string> m_Ids = new List<string>();

        public StoreScene()
        {
            Frames.Run(1, 0.1);
            Clear();
            holder = new GameObject("Level store");
            store = (LevelStore)holder.AddComponent(typeof(LevelStore));
        }

        // Keys the test writes itself, and ids whose keys it leaves outside the index.
        public void Own(string key) { m_Keys.Add(key); }
        public void OwnId(string id) { m_Ids.Add(id); }

        void Clear()
        {
            string index = PlayerPrefs.GetString(GameNames.Preferences.LevelIds, "");
            List<string> ids = new List<string>(m_Ids);
            ids.AddRange(index.Split(GameNames.Preferences.IdSeparator.ToCharArray(), StringSplitOptions.RemoveEmptyEntries));
            foreach (string id in ids)
                foreach (string key in StoreKeys.All(id, 12))
                    PlayerPrefs.DeleteKey(key);
            foreach (string key in m_Keys)
                PlayerPrefs.DeleteKey(key);
            PlayerPrefs.DeleteKey(GameNames.Preferences.LevelIds);
            PlayerPrefs.DeleteKey(GameNames.Preferences.LevelCounter);
        }

        public void Dispose()
        {
            Frames.UnwatchLog();
            Clear();
            if (holder)
                Object.DestroyImmediate(holder);
            LevelStore.instance = null;
            Frames.Run(1, 0.1);
        }
    }

    // The keys of a level as the store lays them out.
    internal static class StoreKeys
    {
        public static readonly string[] FixedSuffixes =
        {
            GameNames.Preferences.SourceSuffix, GameNames.Preferences.AuthorSuffix, GameNames.Preferences.NameSuffix,
            GameNames.Preferences.DescriptionSuffix, GameNames.Preferences.TextCSuffix, GameNames.Preferences.TextSuffix,
            GameNames.Preferences.OwnershipSuffix, GameNames.Preferences.RatingSuffix, GameNames.Preferences.GoalCountSuffix,
        };

        public static string Fixed(string id, string suffix) { return LevelStore.KeyBase(id) + suffix; }

        public static string Goal(string id, int k, bool first)
        {
            return LevelStore.KeyBase(id) + GameNames.Preferences.GoalSuffix + k +
                   (first ? GameNames.Preferences.FirstSuffix : GameNames.Preferences.SecondSuffix);
        }

        public static List<string> All(string id, int goals)
        {
            List<string> keys = new List<string>();
            foreach (string suffix in FixedSuffixes)
                keys.Add(Fixed(id, suffix));
            for (int k = 1; k <= goals; ++k)
            {
                keys.Add(Goal(id, k, true));
                keys.Add(Goal(id, k, false));
            }
            return keys;
        }

        public static List<string> Present(string id, int goals)
        {
            List<string> present = new List<string>();
            foreach (string key in All(id, goals))
                if (PlayerPrefs.HasKey(key))
                    present.Add(key);
            return present;
        }
    }

    [TestFixture]
    public class LevelStoreTests
    {
        static string Index() { return PlayerPrefs.GetString(GameNames.Preferences.LevelIds, ""); }

        static LevelInfo Record(string id, string name, Ownership ownership)
        {
            LevelInfo level = new LevelInfo(id, "src-" + id, "author " + id, name, "about " + name, "extra " + id, ownership,
                                            Levels.Goals(120, 2, 90, 5, 60, 10, 8, 45, 12), "2.5");
            // Assigned as it is, so that a level of the service stays unchanged.
            level.SetLevelText(LevelXml.BuildXml(level));
            return level;
        }

        static List<string> Ids(List<LevelInfo> levels)
        {
            return levels.ConvertAll(level => level.id);
        }

        [Test]
        public void AnEmptyStoreLoadsNothingAndTheFirstLevelMadeIsNumberOne()
        {
            using (StoreScene scene = new StoreScene())
            {
                Assert.AreEqual(0, scene.store.LoadRecords().Count);
                Assert.IsFalse(PlayerPrefs.HasKey(GameNames.Preferences.LevelCounter));
                LevelInfo level = scene.store.CreateLevel("player-7", "NoSuchTemplate");
                string name = LevelStore.NewLevelNamePrefix + "1" + LevelStore.NewLevelNameSuffix;
                Assert.AreEqual(new[] { LevelStore.NewLevelIdPrefix + "1", name, LevelStore.NewLevelAuthor, "player-7", "", "",
                                        LevelInfo.DefaultRating },
                                new[] { level.id, level.name, level.author, level.source, level.description, level.textC, level.rating });
                Assert.AreEqual(Ownership.Local, level.ownership);
                Assert.AreEqual(1, PlayerPrefs.GetInt(GameNames.Preferences.LevelCounter, 0));
                Assert.AreEqual(level.id, Index());
                // The text carries the new name, and reads back as the level (a missing template
                // still writes five goals).
                LevelInfo fromText = Levels.Read(level.levelText);
                Assert.AreEqual(name, fromText.name);
                Assert.AreEqual(5, fromText.goals.Count);
                LevelInfo reloaded = scene.store.LoadRecords()[0];
                Assert.AreEqual(new[] { level.id, name, "player-7", level.levelText },
                                new[] { reloaded.id, reloaded.name, reloaded.source, reloaded.levelText });
            }
        }

        [Test]
        public void DeletingKeepsTheOthersInOrderAndTheCounterOnlyGrows()
        {
            using (StoreScene scene = new StoreScene())
            {
                LevelInfo first = scene.store.CreateLevel("s", "NoSuchTemplate");
                LevelInfo second = scene.store.CreateLevel("s", "NoSuchTemplate");
                LevelInfo third = scene.store.CreateLevel("s", "NoSuchTemplate");
                // A missing template's record has no goal list: the nine fixed keys (its text holds
                // five goals).
                Assert.AreEqual(9, StoreKeys.Present(second.id, 5).Count);
                scene.store.DeleteLevel(second.id);
                Assert.AreEqual(new List<string> { first.id, third.id }, Ids(scene.store.LoadRecords()));
                Assert.AreEqual(first.id + GameNames.Preferences.IdSeparator + third.id, Index());
                Assert.IsEmpty(StoreKeys.Present(second.id, 5));
                Assert.AreEqual(9, StoreKeys.Present(first.id, 5).Count, "no other level's keys change");
                Assert.AreEqual(LevelStore.NewLevelIdPrefix + "4", scene.store.CreateLevel("s", "NoSuchTemplate").id);

                // Deleting what is not stored changes nothing.
                scene.store.DeleteLevel("NotStored");
                Assert.AreEqual(3, scene.store.LoadRecords().Count);
            }
        }

        [Test]
        public void ACounterBehindTheIndexNeverHandsOutAListedId()
        {
            using (StoreScene scene = new StoreScene())
            {
                scene.store.CreateLevel("s", "NoSuchTemplate");
                LevelInfo second = scene.store.CreateLevel("s", "NoSuchTemplate");
                second.name = "keep me";
                scene.store.SaveFieldA(second);
                PlayerPrefs.DeleteKey(GameNames.Preferences.LevelCounter);
                Assert.AreEqual(LevelStore.NewLevelIdPrefix + "3", scene.store.CreateLevel("s", "NoSuchTemplate").id);
                Assert.AreEqual("keep me", scene.store.LoadLevel(second.id).name);
            }
        }

        [Test]
        public void SavingTwiceListsTheIdOnce()
        {
            using (StoreScene scene = new StoreScene())
            {
                LevelInfo level = Record("A1", "twice", Ownership.Local);
                scene.store.SaveLevel(level);
                level.description = "changed";
                scene.store.SaveLevel(level);
                Assert.AreEqual("A1", Index());
                Assert.AreEqual("changed", scene.store.LoadLevel("A1").description);
            }
        }

        [Test]
        public void AnIndexWithStraySeparatorsLoadsItsIdsAndARemovalWritesItClean()
        {
            using (StoreScene scene = new StoreScene())
            {
                foreach (string id in new[] { "A", "B", "C" })
                    scene.store.SaveLevel(Record(id, "level " + id, Ownership.Local));
                string[] indexes = { ";|;|A;|;|B|;C;|", "A;B|C", "|;A;|B;|C|", "A;|;|;|B;|C;|;|" };
                foreach (string index in indexes)
                {
                    PlayerPrefs.SetString(GameNames.Preferences.LevelIds, index);
                    Assert.AreEqual(new List<string> { "A", "B", "C" }, Ids(scene.store.LoadRecords()), index);
                    Assert.IsTrue(scene.store.ReadSplitString("B"), index);
                    Assert.IsFalse(scene.store.ReadSplitString(";"), index);
                    scene.store.RemoveLevelId("B");
                    Assert.AreEqual("A;|C", Index(), index);
                }
                PlayerPrefs.SetString(GameNames.Preferences.LevelIds, "B;|A;|B;|C;|B");
                scene.store.RemoveLevelId("B");
                Assert.AreEqual("A;|C", Index(), "every occurrence goes");
            }
        }

        [Test]
        public void StaleGoalKeysOfALargerCountStayUntilTheLevelIsDeleted()
        {
            using (StoreScene scene = new StoreScene())
            {
                LevelInfo level = Record("G1", "goals", Ownership.Local);
                List<LevelSubRecord> seven = Levels.Goals(120, 2, 90, 5, 60, 10, 8, 45, 12);
                seven.Add(new LevelSubRecord(5, 66, 6));
                seven.Add(new LevelSubRecord(6, 77, 7));
                level.goals = seven;
                scene.store.SaveLevel(level);
                Assert.AreEqual("77", PlayerPrefs.GetString(StoreKeys.Goal("G1", 7, true), ""));
                level.goals = Levels.Goals(120, 2, 90, 5, 60, 10, 8, 45, 12);
                scene.store.SaveSubRecords(level);
                Assert.AreEqual("5", PlayerPrefs.GetString(StoreKeys.Fixed("G1", GameNames.Preferences.GoalCountSuffix), ""));
                Assert.AreEqual(23, StoreKeys.Present("G1", 8).Count, "goals 6 and 7 are still there");
                Assert.AreEqual(5, scene.store.LoadLevel("G1").goals.Count);
                scene.store.DeleteLevel("G1");
                Assert.IsEmpty(StoreKeys.Present("G1", 8));
            }
        }

        [Test]
        public void AnEditSavedAloneRecordsThatALevelOfTheServiceChanged()
        {
            using (StoreScene scene = new StoreScene())
            {
                string ownershipKey = StoreKeys.Fixed("O1", GameNames.Preferences.OwnershipSuffix);
                LevelInfo level = Record("O1", "served", Ownership.Online);
                scene.store.SaveLevel(level);
                Assert.AreEqual("Online", PlayerPrefs.GetString(ownershipKey, ""));
                level.name = "renamed";
                Assert.AreEqual(Ownership.Changed, level.ownership);
                scene.store.SaveFieldA(level);
                Assert.AreEqual("Changed", PlayerPrefs.GetString(ownershipKey, ""));
                Assert.AreEqual("Changed", scene.store.ReadOwnershipText("O1"));
                Assert.AreEqual("renamed", scene.store.LoadLevel("O1").name);

                // A local level's edit leaves its ownership entry as it is.
                LevelInfo local = Record("O2", "mine", Ownership.Local);
                scene.store.SaveLevel(local);
                PlayerPrefs.SetString(StoreKeys.Fixed("O2", GameNames.Preferences.OwnershipSuffix), "Online");
                local.description = "edited";
                scene.store.SaveFieldB(local);
                Assert.AreEqual("Online", scene.store.ReadOwnershipText("O2"));
            }
        }

        [Test]
        public void AReloadedLevelIsTheSavedOneWithTheGoalsOfItsText()
        {
            using (StoreScene scene = new StoreScene())
            {
                LevelInfo saved = Levels.Full();
                saved.id = "R1";
                saved.ResetSource();
                saved.source = "origin";
                saved.author = "Zoë";
                saved.textC = "third & text";
                saved.rating = "4.25";
                saved.name = "Çalışma İ ß";
                saved.RefreshLevelText();
                saved.ownership = Ownership.Changed;
                scene.store.SaveLevel(saved);
                // The goal entries differ from the text's goals: the text wins.
                PlayerPrefs.SetString(StoreKeys.Goal("R1", 3, true), "999");

                LevelInfo loaded = scene.store.LoadLevel("R1");
                Assert.AreEqual(new[] { saved.id, saved.source, saved.author, saved.name, saved.description, saved.textC, saved.rating,
                                        saved.levelText },
                                new[] { loaded.id, loaded.source, loaded.author, loaded.name, loaded.description, loaded.textC,
                                        loaded.rating, loaded.levelText });
                Assert.AreEqual(Ownership.Changed, loaded.ownership);
                Assert.AreEqual(10, loaded.FindSubRecord(2).first, "gold from the text");
                Assert.AreEqual(saved.groundTiles.Count, loaded.groundTiles.Count);
                Assert.AreEqual(saved.specials[0].name, loaded.specials[0].name);
                Assert.AreEqual(LevelTheme.Theme1, loaded.theme);

                // A level of the service loads as it was stored, not as changed.
                LevelInfo online = Record("R2", "served", Ownership.Online);
                scene.store.SaveLevel(online);
                Assert.AreEqual(Ownership.Online, scene.store.LoadLevel("R2").ownership);
            }
        }

        [Test]
        public void ALevelThatCannotBeReadIsSkippedLoggedAndKept()
        {
            string goalCount = GameNames.Preferences.GoalCountSuffix, ownership = GameNames.Preferences.OwnershipSuffix;
            string[][] corruptions =
            {
                new[] { goalCount, "x" },
                new[] { goalCount, "" },
                new[] { goalCount, "5.0" },
                new[] { ownership, "Owned" },
                new[] { ownership, "online" },
                new[] { ownership, "1" },
                new[] { "goal 3 first", "" },
                new[] { "goal 2 second", "1.5" },
                new[] { "goal 5 second", null },
            };
            foreach (string[] corruption in corruptions)
                using (StoreScene scene = new StoreScene())
                {
                    string what = corruption[0] + " = '" + corruption[1] + "'";
                    foreach (string id in new[] { "K1", "K2", "K3" })
                        scene.store.SaveLevel(Record(id, "level " + id, Ownership.Local));
                    string key = corruption[0] == "goal 3 first" ? StoreKeys.Goal("K2", 3, true)
                               : corruption[0] == "goal 2 second" ? StoreKeys.Goal("K2", 2, false)
                               : corruption[0] == "goal 5 second" ? StoreKeys.Goal("K2", 5, false)
                               : StoreKeys.Fixed("K2", corruption[0]);
                    if (corruption[1] == null)
                        PlayerPrefs.DeleteKey(key);
                    else
                        PlayerPrefs.SetString(key, corruption[1]);
                    int before = StoreKeys.Present("K2", 5).Count;

                    Frames.WatchLog();
                    List<LevelInfo> levels = scene.store.LoadRecords();
                    Assert.AreEqual(new List<string> { "K1", "K3" }, Ids(levels), what);
                    StringAssert.Contains("'K2'", Frames.WatchedMessages(), what);
                    Assert.AreEqual(1, Frames.WatchedErrors(), what);
                    Assert.IsNull(scene.store.LoadLevel("K2"), what);
                    Assert.AreEqual("K1;|K2;|K3", Index(), what + ": the index keeps it");
                    Assert.AreEqual(before, StoreKeys.Present("K2", 5).Count, what + ": its keys stay");
                }
        }

        [Test]
        public void ALevelTextOf64KilobytesStoresAndReloadsWhole()
        {
            using (StoreScene scene = new StoreScene())
            {
                LevelInfo level = Levels.Full();
                level.id = "Big1";
                level.groundTiles = new List<TileInfo>();
                for (int i = 0; i < 1400; ++i)
                    level.groundTiles.Add(new TileInfo("T1_Flat", new Vector3(0.5f, 0, i * 10), 10));
                level.RefreshLevelText();
                Assert.GreaterOrEqual(level.levelText.Length, 64 * 1024);
                scene.store.SaveLevel(level);
                PlayerPrefs.Save();
                LevelInfo loaded = scene.store.LoadLevel("Big1");
                Assert.AreEqual(level.levelText, loaded.levelText);
                Assert.AreEqual(1400, loaded.groundTiles.Count);
                Assert.AreEqual(13990f, loaded.groundTiles[1399].position.z);
            }
        }

        [Test]
        public void AnIdTheStoreCannotKeyByWritesNothingAndDeletesNothing()
        {
            using (StoreScene scene = new StoreScene())
            {
                scene.store.SaveLevel(Record("a_b", "folded twin", Ownership.Local));
                string[] ids = { "a@b", "a;b", "a|b", "a\nb", "a\u0000b", "", null };
                foreach (string id in ids)
                {
                    string what = id == null ? "null" : "'" + id.Replace("\n", "\\n").Replace("\u0000", "\\0") + "'";
                    Assert.IsFalse(LevelStore.IsStorableId(id), what);
                    Frames.WatchLog();
                    LevelInfo level = Record(id, "refused", Ownership.Local);
                    scene.store.SaveLevel(level);
                    scene.store.SaveFieldA(level);
                    scene.store.SaveSubRecords(level);
                    scene.store.DeleteLevel(id);
                    scene.store.AddLevelId(id);
                    Assert.AreEqual(5, Frames.WatchedErrors(), what + ": each refusal is logged");
                    Frames.UnwatchLog();
                    Assert.AreEqual("a_b", Index(), what);
                    Assert.AreEqual("folded twin", scene.store.LoadLevel("a_b").name, what);
                    Assert.AreEqual(19, StoreKeys.Present("a_b", 5).Count, what);
                }
                foreach (string id in new[] { "Local12", "1001", "a-b.c d", "ü" })
                    Assert.IsTrue(LevelStore.IsStorableId(id), id);
            }
        }

        [Test]
        public void TheFirstStoreIsTheInstanceAndALaterOneRemovesItself()
        {
            using (StoreScene scene = new StoreScene())
            {
                Assert.AreSame(scene.store, LevelStore.Instance);
                GameObject other = new GameObject("Second store");
                LevelStore later = (LevelStore)other.AddComponent(typeof(LevelStore));
                Frames.Run(1, 0.1);
                Assert.IsFalse(later, "the later store is destroyed");
                Assert.IsTrue(other, "its object stays");
                Assert.AreSame(scene.store, LevelStore.Instance);
                Object.DestroyImmediate(other);
                LevelStore.instance = null;
                Assert.AreSame(scene.store, LevelStore.Instance, "found in the scene");
            }
        }
    }
}
