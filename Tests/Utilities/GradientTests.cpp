// Gradient: loading through the transfer function (fix-ups of stored key counts, including counts larger
// than the key arrays), evaluation with 8-bit weights, and the evaluation cache.
#include "Runtime/Utilities/Gradient.h"
#include "Tests/TestSupport/MathTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A stored gradient as the reader sees it: every field by name.
MathTest::TableReadingTransfer StoredGradient(int colorKeys, int alphaKeys)
{
    MathTest::TableReadingTransfer reader;
    for (int i = 0; i < 8; ++i)
    {
        const std::string n = std::to_string(i);
        // Key i: red = 10·i, green 20, blue 30, alpha 200 + i.
        reader.values["key" + n + ".rgba"] = static_cast<double>((10u * i) | (20u << 8) | (30u << 16) | ((200u + i) << 24));
        reader.values["ctime" + n] = i * 8000;
        reader.values["atime" + n] = i * 9000;
    }
    reader.values["m_NumColorKeys"] = colorKeys;
    reader.values["m_NumAlphaKeys"] = alphaKeys;
    return reader;
}

Gradient TwoKeyGradient(ColorRGBA32 start, ColorRGBA32 end)
{
    Gradient g;
    g.m_Keys[0] = start;
    g.m_Keys[1] = end;
    g.m_ColorTimes[0] = g.m_AlphaTimes[0] = 0;
    g.m_ColorTimes[1] = g.m_AlphaTimes[1] = 65535;
    g.m_NumColorKeys = g.m_NumAlphaKeys = 2;
    return g;
}
} // namespace

TEST(GradientTransfer, VisitsFieldsInStoredOrderThenAligns)
{
    Gradient g;
    MathTest::RecordingTransfer recorder;
    g.Transfer(recorder);
    const std::vector<std::string> names = recorder.Names();
    ASSERT_EQ(names.size(), 26u);
    EXPECT_EQ(names[0], "key0.rgba");
    EXPECT_EQ(names[7], "key7.rgba");
    EXPECT_EQ(names[8], "ctime0");
    EXPECT_EQ(names[16], "atime0");
    EXPECT_EQ(names[24], "m_NumColorKeys");
    EXPECT_EQ(names[25], "m_NumAlphaKeys");
    EXPECT_EQ(recorder.alignCalls, 1);
    // White opaque packed with red in the lowest byte.
    EXPECT_EQ(recorder.fields[0].second, static_cast<double>(0xFFFFFFFFu));
}

TEST(GradientTransfer, SingleKeysLoadAsConstantTwoKeyGradient)
{
    MathTest::TableReadingTransfer reader = StoredGradient(1, 1);
    reader.values["ctime0"] = 30000;
    reader.values["atime0"] = 40000;
    Gradient g;
    g.Transfer(reader);
    EXPECT_EQ(g.m_NumColorKeys, 2);
    EXPECT_EQ(g.m_NumAlphaKeys, 2);
    EXPECT_EQ(g.m_ColorTimes[0], 0);
    EXPECT_EQ(g.m_ColorTimes[1], 65535);
    EXPECT_EQ(g.m_AlphaTimes[0], 0);
    EXPECT_EQ(g.m_AlphaTimes[1], 65535);
    EXPECT_EQ(g.m_Keys[1], g.m_Keys[0]);
    for (float t : {0.0f, 0.3f, 1.0f})
        EXPECT_EQ(g.Evaluate(t), g.m_Keys[0]) << t;
}

TEST(GradientTransfer, AlphaFixUpCopiesOnlyTheAlphaByte)
{
    MathTest::TableReadingTransfer reader = StoredGradient(3, 0);
    Gradient g;
    g.Transfer(reader);
    EXPECT_EQ(g.m_NumColorKeys, 3);
    EXPECT_EQ(g.m_NumAlphaKeys, 2);
    EXPECT_EQ(g.m_Keys[1].a, g.m_Keys[0].a);
    EXPECT_EQ(g.m_Keys[1].r, 10); // colour key 1 keeps its colour
}

// Counts come from files: a count above eight must not let evaluation or the cache index past the arrays.
TEST(GradientTransfer, OversizedStoredCountsAreCutToTheArrays)
{
    struct Case
    {
        int colorKeys, alphaKeys;
    };
    const Case cases[] = {{9, 8}, {8, 200}, {255, 255}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.colorKeys << " " << c.alphaKeys);
        MathTest::TableReadingTransfer reader = StoredGradient(c.colorKeys, c.alphaKeys);
        Gradient g;
        g.Transfer(reader);
        EXPECT_EQ(g.m_NumColorKeys, 8);
        EXPECT_EQ(g.m_NumAlphaKeys, 8);
        // The end of the ramp is the last real key (key 7 at colour time 56000, alpha time 63000).
        ColorRGBA32 end = g.Evaluate(1.0f);
        EXPECT_EQ(end.r, 70);
        EXPECT_EQ(end.a, 207);

        GradientEvaluationCache cache;
        Gradient::BuildEvaluationCache(g, cache);
        EXPECT_LE(cache.count, 16);
        EXPECT_EQ(cache.times[cache.count - 1], 63000u);
    }
}

TEST(GradientEvaluate, InterpolatesWithEightBitWeights)
{
    const Gradient g = TwoKeyGradient(ColorRGBA32(0, 100, 255, 0), ColorRGBA32(255, 200, 0, 255));
    struct Case
    {
        float time;
        ColorRGBA32 expected;
    };
    const Case cases[] = {
        {0.0f, ColorRGBA32(0, 100, 255, 0)},
        {1.0f, ColorRGBA32(255, 200, 0, 255)},
        {0.5f, ColorRGBA32(127, 150, 127, 127)}, // weight 128 of 256
        {-3.0f, ColorRGBA32(0, 100, 255, 0)},     // clamped
        {7.0f, ColorRGBA32(255, 200, 0, 255)},
        {0.25f, ColorRGBA32(63, 125, 191, 63)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(g.Evaluate(c.time), c.expected);
        EXPECT_EQ(Gradient::Evaluate(g, c.time), c.expected);
    }
}

TEST(GradientEvaluate, ClampsToFirstAndLastKeyTimesAndUsesAlphaKeysApart)
{
    Gradient g;
    g.m_NumColorKeys = 3;
    g.m_Keys[0] = ColorRGBA32(10, 10, 10, 0);
    g.m_Keys[1] = ColorRGBA32(20, 20, 20, 255);
    g.m_Keys[2] = ColorRGBA32(200, 40, 60, 0);
    g.m_ColorTimes[0] = 10000;
    g.m_ColorTimes[1] = 20000;
    g.m_ColorTimes[2] = 30000;
    g.m_NumAlphaKeys = 2;
    g.m_AlphaTimes[0] = 0;
    g.m_AlphaTimes[1] = 65535;

    ColorRGBA32 before = g.Evaluate(0.0f);
    EXPECT_EQ(before.r, 10); // before the first colour key: its colour
    EXPECT_EQ(before.a, 0);  // alpha key 0
    ColorRGBA32 after = g.Evaluate(1.0f);
    EXPECT_EQ(after.r, 200);
    EXPECT_EQ(after.b, 60);
    EXPECT_EQ(after.a, 255); // alpha key 1 holds key 1's alpha byte
    ColorRGBA32 atKey = g.Evaluate(20000 / 65535.0f);
    EXPECT_EQ(atKey.r, 20);
}

TEST(GradientCache, DistinctTimesAcrossColourAndAlphaKeys)
{
    Gradient g = TwoKeyGradient(ColorRGBA32(0, 0, 0, 0), ColorRGBA32(255, 255, 255, 255));
    g.m_NumAlphaKeys = 3;
    g.m_AlphaTimes[1] = 32768;
    g.m_AlphaTimes[2] = 65535;
    g.m_Keys[2].a = 0;

    GradientEvaluationCache cache;
    Gradient::BuildEvaluationCache(g, cache);
    ASSERT_EQ(cache.count, 3);
    EXPECT_EQ(cache.times[0], 0u);
    EXPECT_EQ(cache.times[1], 32768u);
    EXPECT_EQ(cache.times[2], 65535u);
    EXPECT_EQ(cache.inverseSpans[1], 0x1000000u / 32768u + 1u);
    EXPECT_EQ(cache.inverseSpans[2], 0x1000000u / 32767u + 1u);
    for (int k = 0; k < cache.count; ++k)
        EXPECT_EQ(cache.colors[k], g.Evaluate(cache.times[k] / 65535.0f).GetUInt32()) << k;
}

TEST(GradientCache, KeysAtTheSameTimeCollapse)
{
    Gradient g;
    g.m_ColorTimes[0] = g.m_ColorTimes[1] = 0;
    g.m_AlphaTimes[0] = g.m_AlphaTimes[1] = 0;
    GradientEvaluationCache cache;
    Gradient::BuildEvaluationCache(g, cache);
    EXPECT_EQ(cache.count, 1);
    EXPECT_EQ(cache.times[0], 0u);

    // Times 0, 65535 from the colour keys and 65535, 0 again from alpha: two distinct times.
    Gradient h;
    h.m_AlphaTimes[0] = 65535;
    h.m_AlphaTimes[1] = 0;
    Gradient::BuildEvaluationCache(h, cache);
    ASSERT_EQ(cache.count, 2);
    EXPECT_EQ(cache.times[1], 65535u);
}
