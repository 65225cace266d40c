// Which MIREL_FRAME_TIME texts are a frame time: finite decimal seconds above 0, nothing else.
#include "Runtime/Utilities/FrameTimeSetting.h"

#include <gtest/gtest.h>

TEST(FrameTimeSetting, OnlyAFiniteNumberAboveZeroIsAFrameTime)
{
    const struct
    {
        const char* text;
        bool valid;
        double seconds;
    } cases[] = {
        {"0.02", true, 0.02},
        {"1", true, 1.0},
        {"2e-2", true, 0.02},
        {"0.0166667", true, 0.0166667},
        {"0", false, 0.0},
        {"0.0", false, 0.0},
        {"-0.02", false, 0.0},
        {"abc", false, 0.0},
        {"0.02s", false, 0.0},  // trailing text
        {" 0.02", false, 0.0},  // leading blank
        {"0,02", false, 0.0},   // a decimal comma is not read as a point
        {"inf", false, 0.0},
        {"nan", false, 0.0},
        {"1e999", false, 0.0},  // out of range
        {"", false, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        double seconds = -1.0;
        EXPECT_EQ(c.valid, ParseFrameTimeSeconds(c.text, seconds));
        if (c.valid)
            EXPECT_DOUBLE_EQ(c.seconds, seconds);
        else
            EXPECT_EQ(-1.0, seconds) << "a refused text leaves the value alone";
    }
    double seconds = -1.0;
    EXPECT_FALSE(ParseFrameTimeSeconds(nullptr, seconds));
}
