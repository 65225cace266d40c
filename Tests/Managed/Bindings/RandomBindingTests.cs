using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // The shared generator: seeded natively, drawn through the engine API.
    [TestFixture]
    public class RandomBindingTests
    {
        // xorshift128 from the start-up seeding, computed here independently of the engine.
        static uint[] SeededState(uint seed)
        {
            uint x = seed;
            uint y = unchecked(x * 1812433253u + 1u);
            uint z = unchecked(y * 1812433253u + 1u);
            uint w = unchecked(z * 1812433253u + 1u);
            return new uint[] { x, y, z, w };
        }

        static uint Step(uint[] s)
        {
            uint t = s[0] ^ (s[0] << 11);
            s[0] = s[1];
            s[1] = s[2];
            s[2] = s[3];
            s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
            return s[3];
        }

        [Test]
        public void ValueFollowsTheXorshiftSequenceOfTheSeed()
        {
            uint[] seeds = { 0u, 1u, 1700000000u, 0xFFFFFFFFu };
            foreach (uint seed in seeds)
            {
                Native.SeedRandom(seed);
                uint[] state = SeededState(seed);
                for (int i = 0; i < 8; ++i)
                {
                    float expected = (float)(Step(state) & 0x7FFFFF) / 8388608.0f;
                    Assert.AreEqual(expected, Random.value, "seed " + seed + " draw " + i);
                }
                Assert.AreEqual(state[3], Native.GetRandomW(), "seed " + seed);
            }
        }

        [Test]
        public void TheSeedingFormulaMatchesItsClosedForm()
        {
            uint t = 1734300000u;
            uint[] state = SeededState(t);
            Assert.AreEqual(unchecked(t * 88293849u + 1812433254u), state[2]);
            Assert.AreEqual(unchecked(t * 1790253981u + 1900727103u), state[3]);
        }

        [Test]
        public void TheAllOnesDrawStaysBelowOne()
        {
            // With x = 0 the step's t is 0 and the new w is w ^ (w >> 19): 0x7FFFF0 ^ 0xF = 0x7FFFFF, the
            // draw whose exact product with the old factor rounds to 1.0f.
            uint w = 0x7FFFF0u;
            Native.SetRandomState(0u, 0u, 0u, w);
            float value = Random.value;
            Assert.AreEqual(0x7FFFFFu, Native.GetRandomW() & 0x7FFFFF, "the draw was the all-ones draw");
            Assert.Less(value, 1.0f);
            Assert.AreEqual(1.0f - 1.0f / 8388608.0f, value);
        }

        [Test]
        public void FloatRangeGivesMaxForAZeroDraw()
        {
            Native.SetRandomState(0u, 0u, 0u, 0u); // all-zero state draws 0 for ever
            Assert.AreEqual(10.0f, Random.Range(0.0f, 10.0f));
            Assert.AreEqual(-2.0f, Random.Range(5.0f, -2.0f));
        }

        [Test]
        public void IntegerRangeCoversItsHalfOpenSide()
        {
            Native.SeedRandom(12345u);
            bool sawMin = false, sawMax = false;
            for (int i = 0; i < 2000; ++i)
            {
                int up = Random.Range(0, 10);
                Assert.That(up >= 0 && up < 10, "ascending " + up);
                int down = Random.Range(10, 0);
                Assert.That(down > 0 && down <= 10, "descending " + down);
                sawMin |= down == 1;
                sawMax |= down == 10;
            }
            Assert.IsTrue(sawMin && sawMax, "the descending range runs from 1 to 10");
        }

        [Test]
        public void AnEmptyIntegerRangeTakesNoStep()
        {
            Native.SeedRandom(99u);
            uint before = Native.GetRandomW();
            Assert.AreEqual(5, Random.Range(5, 5));
            Assert.AreEqual(before, Native.GetRandomW());
            Random.Range(0, 2);
            Assert.AreNotEqual(before, Native.GetRandomW());
        }

        [Test]
        public void TheFullIntegerRangeDoesNotOverflow()
        {
            Native.SeedRandom(7u);
            for (int i = 0; i < 100; ++i)
            {
                int value = Random.Range(int.MinValue, int.MaxValue);
                Assert.That(value < int.MaxValue);
            }
        }
    }
}
