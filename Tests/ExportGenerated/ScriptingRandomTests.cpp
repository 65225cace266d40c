// The shared generator on its own: seeding, the xorshift sequence and the three ranges.
#include "Runtime/ExportGenerated/ScriptingRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

// Each word is the one before it times 1812433253 plus 1, modulo 2^32. Folding the chain gives the
// constants below: 1812433253 squared wraps to 88293849, and the addend of z is 1812433253 + 1 =
// 1812433254.
TEST(ScriptingRandom, SeedingFollowsTheMultiplierChain)
{
    const uint32_t t = 1734300000u;
    const ScriptingRandom::State state = ScriptingRandom::StateFromSeed(t);
    EXPECT_EQ(t, state.x);
    EXPECT_EQ(t * 1812433253u + 1u, state.y);
    EXPECT_EQ(t * 88293849u + 1812433254u, state.z);
    // The third link folded: its addend is 88293849 + 1812433254 = 1900727103. The products
    // overflow 32 bits, which is well defined because the operands are unsigned.
    EXPECT_EQ(t * 1790253981u + 1900727103u, state.w);
}

TEST(ScriptingRandom, StepIsMarsagliasXorshift128)
{
    // Marsaglia's published xorshift128 start (123456789, 362436069, 521288629, 88675123) and its
    // first outputs.
    ScriptingRandom random(0);
    // Replaces the state that the constructor made from seed 0, so the sequence starts from the
    // published words.
    random.SetState({123456789u, 362436069u, 521288629u, 88675123u});
    const uint32_t expected[] = {3701687786u, 458299110u, 2500872618u, 3633119408u, 516391518u};
    for (uint32_t value : expected)
        EXPECT_EQ(value, random.Step());
}

TEST(ScriptingRandom, TheAllOnesDrawIsBelowOne)
{
    ScriptingRandom random(0);
    // With x = 0 the shifted x term vanishes and the step reduces to w ^ (w >> 19). 0x7FFFF0 >> 19
    // is 15, which fills the low four bits and gives 0x7FFFFF, 23 set bits.
    random.SetState({0u, 0u, 0u, 0x7FFFF0u}); // the next w is 0x7FFFFF
    const float value = random.Value();
    EXPECT_EQ(0x7FFFFFu, random.GetState().w);
    EXPECT_LT(value, 1.0f);
    // 0x7FFFFF is 2^23 - 1, so scaling by 2^-23 gives 1 - 2^-23, which a float holds exactly.
    EXPECT_EQ(1.0f - std::ldexp(1.0f, -23), value);
    // The factor one unit above 2^-23 would have rounded this draw to 1.
    EXPECT_EQ(1.0f, float(0x7FFFFF) * 1.1920930e-7f);
}

TEST(ScriptingRandom, RangesKeepTheirSidesAndTheEmptyRangeTakesNoStep)
{
    struct Case
    {
        // The bounds low and high are inclusive. The side given as min can be drawn and the side
        // given as max cannot, even when they are reversed: (10, 0) yields 1 to 10. The last row
        // spans 2^32 - 1 values, more than a signed int can count.
        int min, max, low, high;
    } cases[] = {{0, 10, 0, 9}, {10, 0, 1, 10}, {-5, 5, -5, 4}, {5, 5, 5, 5}, {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX - 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        ScriptingRandom random(42u);
        for (int i = 0; i < 500; ++i)
        {
            const int value = random.RangeInt(c.min, c.max);
            EXPECT_GE(value, c.low);
            EXPECT_LE(value, c.high);
        }
    }
    // Equal bounds must return the bound without advancing the generator, or later draws of the
    // same sequence would shift. A step moves y into x and makes a new w, so both ends of the
    // state are compared.
    ScriptingRandom random(7u);
    const ScriptingRandom::State before = random.GetState();
    EXPECT_EQ(5, random.RangeInt(5, 5));
    EXPECT_EQ(before.w, random.GetState().w);
    EXPECT_EQ(before.x, random.GetState().x);
}

TEST(ScriptingRandom, FloatRangeIsMaxForAZeroDraw)
{
    ScriptingRandom random(0);
    random.SetState({0u, 0u, 0u, 0u});
    // A zero draw lands on max and the largest draw lands next to min, the reverse of what a
    // reader may expect. For 0x7FFFFF the result is about 10 * 2^-23, roughly 1.2e-6, hence the
    // bound of 1e-5 below.
    EXPECT_EQ(10.0f, random.Range(0.0f, 10.0f));
    random.SetState({0u, 0u, 0u, 0x7FFFF0u});
    const float nearMin = random.Range(0.0f, 10.0f);
    EXPECT_GT(nearMin, 0.0f);
    EXPECT_LT(nearMin, 1e-5f);
}

// The state depends on nothing but the seed, so generators seeded from the same clock second stay
// in lockstep.
TEST(ScriptingRandom, TwoGeneratorsFromOneSecondDrawTheSameSequence)
{
    ScriptingRandom a(1734300000u), b(1734300000u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a.Value(), b.Value());
}

TEST(ScriptingRandom, OnlyAWholeDecimal32BitNumberIsASeed)
{
    const struct
    {
        const char* text;
        bool valid;
        uint32_t seed;
    } cases[] = {
        {"0", true, 0u},
        {"42", true, 42u},
        {"4294967295", true, 4294967295u},
        {"4294967296", false, 0u}, // beyond 32 bits, not wrapped
        {"-1", false, 0u},
        {"+1", false, 0u},
        {" 1", false, 0u},
        {"1 ", false, 0u},
        {"0x10", false, 0u},
        {"1.5", false, 0u},
        {"seed", false, 0u},
        {"", false, 0u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starts at 7, a value no row parses to, so a refused text that still wrote 0 would be
        // noticed.
        uint32_t seed = 7u;
        EXPECT_EQ(c.valid, ParseRandomSeed(c.text, seed));
        EXPECT_EQ(c.valid ? c.seed : 7u, seed) << "a refused text leaves the seed alone";
    }
}

namespace
{
// Sets (or, for null, unsets) the seed variable for one scope and puts back what was there.
class ScopedSeedVariable
{
public:
    explicit ScopedSeedVariable(const char* value)
    {
        const char* before = std::getenv(kRandomSeedVariable);
        // Kept apart from the text because a variable set to an empty text differs from one that
        // is not set, and the destructor has to restore either state.
        m_Had = before != nullptr;
        if (m_Had)
            m_Before = before;
        // The old value was copied into m_Before first, since the pointer from getenv may stop
        // being valid once the environment changes.
        if (value)
            setenv(kRandomSeedVariable, value, 1);
        else
            unsetenv(kRandomSeedVariable);
    }
    ~ScopedSeedVariable()
    {
        if (m_Had)
            setenv(kRandomSeedVariable, m_Before.c_str(), 1);
        else
            unsetenv(kRandomSeedVariable);
    }

private:
    bool m_Had = false;
    std::string m_Before;
};
} // namespace

TEST(ScriptingRandom, TheSeedComesFromTheVariableThenTheFixedFrameTimeThenTheClock)
{
    {
        ScopedSeedVariable variable("123");
        // Both settings of the fixed frame time are tried, to show that the variable wins over the
        // fixed seed as well as over the clock.
        for (bool fixed : {false, true})
        {
            uint32_t seed = 0;
            std::string error;
            EXPECT_TRUE(ReadRandomSeedSetting(fixed, seed, error));
            EXPECT_EQ(123u, seed) << "the variable overrides either default";
            EXPECT_EQ("", error);
        }
    }
    {
        ScopedSeedVariable variable(nullptr);
        uint32_t seed = 0;
        std::string error;
        EXPECT_TRUE(ReadRandomSeedSetting(true, seed, error));
        EXPECT_EQ(kFixedRunRandomSeed, seed);
        // Without a fixed frame time the seed is the calendar time, read between these two.
        const uint32_t before = uint32_t(std::time(nullptr));
        EXPECT_TRUE(ReadRandomSeedSetting(false, seed, error));
        const uint32_t after = uint32_t(std::time(nullptr));
        // The clock may tick over during the call, so the seed is checked against a range and not
        // one expected second.
        EXPECT_GE(seed, before);
        EXPECT_LE(seed, after);
    }
    {
        ScopedSeedVariable variable("12ab");
        uint32_t seed = 5u;
        std::string error;
        // A malformed variable is an error even though the fixed seed would be available: the call
        // does not fall back to it, and the message quotes the refused text.
        EXPECT_FALSE(ReadRandomSeedSetting(true, seed, error));
        EXPECT_EQ("MIREL_RANDOM_SEED must be a whole number from 0 to 4294967295, not '12ab'", error);
    }
}
