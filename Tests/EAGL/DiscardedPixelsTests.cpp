// Discarded pixels on a real context: while on, a clear and the engine's own scissor calls leave
// the framebuffer as it was; off again, the context holds exactly the scissor state the engine
// asked for meanwhile, and draws count again.
#include "Platform/EAGL/DiscardedPixels.h"
#include "Platform/EAGL/EaglContext.h"
#include "Platform/EAGL/GLESFunctions.h"
#include "Tests/TestSupport/RequiredDisplay.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace
{
const int kSize = 8;

class DiscardedPixelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!EaglContext::IsDisplayAvailable())
            MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no EGL display can be created on this machine");
        m_Context = EaglContext::Create(EaglContext::kApiGLES2, kSize, kSize);
        ASSERT_TRUE(m_Context && m_Context->MakeCurrent());
        ASSERT_TRUE(LoadGLESFunctions(m_Table));
        ASSERT_TRUE(LoadGLESFunctions(m_Raw));
    }

    void TearDown() override
    {
        if (m_Context)
            SetPixelsDiscarded(m_Table, false);
    }

    void Clear(float red, float green, float blue)
    {
        m_Table.glClearColor(red, green, blue, 1.0f);
        m_Table.glClear(GL_COLOR_BUFFER_BIT);
    }

    std::array<unsigned char, 4> Pixel(int x, int y)
    {
        std::array<unsigned char, 4> rgba{};
        m_Table.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    std::array<GLint, 4> RealScissorBox()
    {
        std::array<GLint, 4> box{};
        m_Raw.glGetIntegerv(GL_SCISSOR_BOX, box.data());
        return box;
    }

    bool RealScissorTest()
    {
        return m_Raw.glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    }

    std::unique_ptr<EaglContext> m_Context;
    GLESFunctions m_Table; // the one the discarding wraps
    GLESFunctions m_Raw;   // the context's own entry points, to read what it really holds
};

const std::array<unsigned char, 4> kRed = {255, 0, 0, 255};
const std::array<unsigned char, 4> kGreen = {0, 255, 0, 255};
const std::array<unsigned char, 4> kBlue = {0, 0, 255, 255};
} // namespace

TEST_F(DiscardedPixelsTest, ClearsTouchNoPixelUntilPixelsCountAgain)
{
    Clear(1, 0, 0);
    SetPixelsDiscarded(m_Table, true);
    EXPECT_TRUE(ArePixelsDiscarded());
    // Whatever the engine does to the scissor, nothing reaches the framebuffer.
    m_Table.glDisable(GL_SCISSOR_TEST);
    Clear(0, 1, 0);
    m_Table.glEnable(GL_SCISSOR_TEST);
    m_Table.glScissor(0, 0, kSize, kSize);
    Clear(0, 1, 0);
    EXPECT_EQ(kRed, Pixel(0, 0));
    EXPECT_EQ(kRed, Pixel(kSize - 1, kSize - 1));

    SetPixelsDiscarded(m_Table, false);
    EXPECT_FALSE(ArePixelsDiscarded());
    Clear(0, 0, 1);
    EXPECT_EQ(kBlue, Pixel(0, 0));
    EXPECT_EQ(kBlue, Pixel(kSize - 1, kSize - 1));
}

TEST_F(DiscardedPixelsTest, TheEngineFindsTheScissorStateItAskedForMeanwhile)
{
    struct Case
    {
        const char* name;
        bool testBefore;
        bool testRequested;
        std::array<GLint, 4> box; // asked for while discarded
    };
    const Case cases[] = {
        {"turned on with a box", false, true, {2, 3, 4, 1}},
        {"turned off, box moved", true, false, {1, 1, 2, 2}},
        {"left on", true, true, {0, 4, 8, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.testBefore)
            m_Table.glEnable(GL_SCISSOR_TEST);
        else
            m_Table.glDisable(GL_SCISSOR_TEST);
        m_Table.glScissor(0, 0, kSize, kSize);
        SetPixelsDiscarded(m_Table, true);
        EXPECT_TRUE(RealScissorTest()) << "the context holds the test on over an empty box";
        EXPECT_EQ((std::array<GLint, 4>{0, 0, 0, 0}), RealScissorBox());
        if (c.testRequested)
            m_Table.glEnable(GL_SCISSOR_TEST);
        else
            m_Table.glDisable(GL_SCISSOR_TEST);
        m_Table.glScissor(c.box[0], c.box[1], c.box[2], c.box[3]);
        // A query through the table answers what was asked for, as the context will hold it.
        EXPECT_EQ(c.testRequested, m_Table.glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE);

        SetPixelsDiscarded(m_Table, false);
        EXPECT_EQ(c.testRequested, RealScissorTest());
        EXPECT_EQ(c.box, RealScissorBox());
    }
}

TEST_F(DiscardedPixelsTest, AScissoredClearAfterwardsFillsOnlyTheBoxAskedForMeanwhile)
{
    Clear(1, 0, 0);
    SetPixelsDiscarded(m_Table, true);
    m_Table.glEnable(GL_SCISSOR_TEST);
    m_Table.glScissor(0, 0, 2, 2);
    SetPixelsDiscarded(m_Table, false);
    Clear(0, 1, 0);
    EXPECT_EQ(kGreen, Pixel(1, 1));
    EXPECT_EQ(kRed, Pixel(2, 2));
    EXPECT_EQ(kRed, Pixel(kSize - 1, 0));
}

TEST_F(DiscardedPixelsTest, AReloadedTableIsWrappedAgainAndTurningOffAnUnwrappedTableDoesNothing)
{
    GLESFunctions fresh;
    ASSERT_TRUE(LoadGLESFunctions(fresh));
    const auto scissor = fresh.glScissor;
    SetPixelsDiscarded(fresh, false);
    EXPECT_EQ(scissor, fresh.glScissor) << "nothing to give back, nothing wrapped";

    Clear(1, 0, 0);
    SetPixelsDiscarded(m_Table, true);
    // The table reloaded meanwhile (a new surface): the old discarding is gone with it.
    ASSERT_TRUE(LoadGLESFunctions(m_Table));
    m_Table.glDisable(GL_SCISSOR_TEST);
    SetPixelsDiscarded(m_Table, true);
    EXPECT_TRUE(ArePixelsDiscarded());
    Clear(0, 1, 0);
    EXPECT_EQ(kRed, Pixel(3, 3));
    SetPixelsDiscarded(m_Table, false);
    EXPECT_FALSE(RealScissorTest());
}
