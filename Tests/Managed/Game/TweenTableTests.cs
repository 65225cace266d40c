using System;
using System.Collections;
using System.Globalization;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // Building, cleaning and reading argument tables.
    [TestFixture]
    public class TweenTableTests
    {
        TweenScene m_Scene;

        [SetUp]
        public void SetUp() { m_Scene = new TweenScene(); }

        [TearDown]
        public void TearDown() { m_Scene.Dispose(); }

        [Test]
        public void MakeArgsPairsKeysWithValuesAndRefusesAnOddCountWithOneError()
        {
            Hashtable table = TweenEngine.MakeArgs("time", 2f, "delay", 1);
            Assert.AreEqual(2, table.Count);
            Assert.AreEqual(2f, table["time"]);
            Assert.AreEqual(1, table["delay"]);

            Frames.WatchLog();
            Assert.IsNull(TweenEngine.MakeArgs("time", 2f, "delay"));
            Assert.AreEqual(1, Frames.WatchedErrors());
        }

        [Test]
        public void AKeyGivenTwiceOrTwiceInTwoCasesIsRefused()
        {
            Assert.Throws<ArgumentException>(() => TweenEngine.MakeArgs("time", 1f, "time", 2f));
            Assert.Throws<ArgumentException>(() => TweenEngine.CleanArgs(TweenEngine.MakeArgs("Time", 1f, "time", 2f)));
        }

        // Cleaning makes a new table; the caller's keeps its keys, letter cases and number types.
        [Test]
        public void CleaningLeavesTheCallersTableAsItWas()
        {
            Hashtable caller = TweenEngine.MakeArgs("Time", 2, "DELAY", 0.5, "onUpdate", "TweenUpdated", "from", 1, "to", 3.0);
            Hashtable cleaned = TweenEngine.CleanArgs(caller);
            Assert.AreEqual(2f, cleaned["time"]);
            Assert.AreEqual(0.5f, cleaned["delay"]);
            Assert.AreEqual(1f, cleaned["from"]);
            Assert.AreEqual(3f, cleaned["to"]);
            Assert.AreEqual("TweenUpdated", cleaned["onupdate"]);

            GameObject target = m_Scene.MakeProbed("value");
            TweenEngine.StartValueTween(target, caller);
            Assert.AreEqual(5, caller.Count);
            Assert.IsInstanceOf<int>(caller["Time"]);
            Assert.IsInstanceOf<double>(caller["DELAY"]);
            Assert.IsInstanceOf<int>(caller["from"]);
            Assert.IsInstanceOf<double>(caller["to"]);
            Assert.IsInstanceOf<float>(cleaned["time"]);
            Assert.IsFalse(caller.Contains("effecttype"));
            Assert.IsFalse(caller.Contains("id"));
            Assert.AreEqual(1, TweenEngine.CountAllEverywhere());
        }

        // Keys are lower-cased by the invariant rules: under tr-TR the culture's rules would make
        // "LOOKTARGET" "looktarget" with a dotless i and the key would not be found.
        [Test]
        public void KeysInCapitalsAreFoundUnderEveryCulture()
        {
            Hashtable cleaned = TweenEngine.CleanArgs(TweenEngine.MakeArgs("LOOKTARGET", Vector3.one, "ISLOCAL", true, "EASETYPE", "EASEINQUINT"));
            Assert.IsTrue(cleaned.Contains("looktarget"), CultureInfo.CurrentCulture.Name);
            Assert.IsTrue(cleaned.Contains("islocal"));

            Frames.WatchLog();
            GameObject target = m_Scene.Make("capitals");
            TweenEngine.StartColorToTween(target, TweenEngine.MakeArgs("EASETYPE", "EASEINQUINT", "LOOPTYPE", "PINGPONG", "ISLOCAL", true));
            TweenEngine tween = TweenScene.Tween(target);
            Assert.AreEqual(TweenEngine.EaseType.easeInQuint, tween.easeType);
            Assert.AreEqual(TweenEngine.LoopType.pingPong, tween.loopType);
            Assert.IsTrue(tween.isLocal);
            Assert.AreEqual(0, Frames.WatchedWarnings() + Frames.WatchedErrors(), Frames.WatchedMessages());
        }

        [Test]
        public void EnumerationsAreReadFromTheirValuesOrNamesAndBadNamesWarnAndFallBack()
        {
            object[,] cases =
            {
                // easeType, loopType, space, colorProperty, warnings, expected ease, loop, space, colour property
                { null, null, null, null, 0, TweenEngine.EaseType.easeOutExpo, TweenEngine.LoopType.none, Space.Self, TweenEngine.ColorProperty._Color },
                { "eAsEiNqUaD", "LOOP", "world", "_specCOLOR", 0, TweenEngine.EaseType.easeInQuad, TweenEngine.LoopType.loop, Space.World, TweenEngine.ColorProperty._SpecColor },
                { TweenEngine.EaseType.spring, TweenEngine.LoopType.pingPong, Space.World, TweenEngine.ColorProperty._Emission, 0,
                  TweenEngine.EaseType.spring, TweenEngine.LoopType.pingPong, Space.World, TweenEngine.ColorProperty._Emission },
                { "bogus", "sometimes", "inside", "_Nothing", 4, TweenEngine.EaseType.easeOutExpo, TweenEngine.LoopType.none, Space.Self, TweenEngine.ColorProperty._Color },
                // A number is no name: the ease types are not read from their values as numbers.
                { 21, 1, 0, 2, 4, TweenEngine.EaseType.easeOutExpo, TweenEngine.LoopType.none, Space.Self, TweenEngine.ColorProperty._Color },
            };
            string[] keys = { "easetype", "looptype", "space", "colorproperty" };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                Hashtable table = new Hashtable();
                for (int k = 0; k < keys.Length; ++k)
                    if (cases[i, k] != null)
                        table[keys[k]] = cases[i, k];
                GameObject target = m_Scene.Make("enumerations " + i);
                Frames.WatchLog();
                TweenEngine.StartColorToTween(target, table);
                int warnings = Frames.WatchedWarnings();
                Frames.UnwatchLog();
                TweenEngine tween = TweenScene.Tween(target);
                string name = "case " + i;
                Assert.AreEqual(cases[i, 4], warnings, name);
                // The colour entry point adds linear when no ease was given.
                if (cases[i, 0] != null)
                    Assert.AreEqual(cases[i, 5], tween.easeType, name);
                else
                    Assert.AreEqual(TweenEngine.EaseType.linear, tween.easeType, name);
                Assert.AreEqual(cases[i, 6], tween.loopType, name);
                Assert.AreEqual(cases[i, 7], tween.space, name);
                Assert.AreEqual(cases[i, 8], tween.colorProperty, name);
            }
        }

        [Test]
        public void ALaunchedTableGetsAnIdAndItsTargetAndGoesFirstInTheList()
        {
            GameObject a = m_Scene.Make("a"), b = m_Scene.Make("b");
            Hashtable first = TweenEngine.MakeArgs("effecttype", "color", "effectmethod", "to");
            Hashtable second = TweenEngine.MakeArgs("effecttype", "color", "effectmethod", "to", "id", "mine");
            TweenEngine.Launch(a, first);
            TweenEngine.Launch(b, second);
            Assert.AreEqual(15, ((string)first["id"]).Length);
            Assert.AreEqual("mine", second["id"]);
            Assert.AreEqual(a, first["target"]);
            Assert.AreSame(first, TweenScene.Tween(a).args);
            Assert.AreSame(second, TweenScene.Tween(b).args);
            Assert.AreEqual(2, TweenEngine.CountAllEverywhere());
            Assert.AreNotEqual(TweenEngine.GenerateId(), TweenEngine.GenerateId());
        }
    }
}
