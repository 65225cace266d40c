// The frame the plug-ins' local halves answer through: answers come N frames later, in the order
// given, through the installed post only, and a post that answers again or a half that waits for
// another thread cannot block the frame.
#include "Platform/Services/LocalServiceFrame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Posted
{
    uint64_t frame;
    std::string object, method, text;
};

std::vector<Posted> g_Posted;
LocalServiceFrame* g_Frame = nullptr;

void Record(const char* object, const char* method, const char* text)
{
    g_Posted.push_back(Posted{g_Frame->FrameCount(), object, method, text});
}

// Answers every "ping" with a "pong" one frame later, from inside the post.
void RecordAndAnswerAgain(const char* object, const char* method, const char* text)
{
    Record(object, method, text);
    if (std::string(method) == "ping")
        g_Frame->Answer(object, "pong", text, 1);
}

class LocalServiceFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Posted.clear();
        g_Frame = &frame;
        frame.InstallPost(&Record);
    }
    LocalServiceFrame frame;
};

TEST_F(LocalServiceFrameTest, AnswersArriveTheirNumberOfFramesLaterInTheOrderGiven)
{
    frame.Answer("Manager", "second", "b", 2);
    frame.Answer("Manager", "first", "", 1);
    frame.Answer("Manager", "alsoSecond", "{\"k\": 1}", 2);
    frame.Answer("Manager", "none", "x", 0);  // never in the frame that asked
    frame.Answer("Manager", "negative", "y", -5);
    EXPECT_EQ(5u, frame.PendingCount());
    EXPECT_TRUE(g_Posted.empty());

    frame.Tick();
    ASSERT_EQ(3u, g_Posted.size());
    EXPECT_EQ("first", g_Posted[0].method);
    EXPECT_EQ("", g_Posted[0].text);
    EXPECT_EQ("none", g_Posted[1].method);
    EXPECT_EQ("negative", g_Posted[2].method);
    frame.Tick();
    ASSERT_EQ(5u, g_Posted.size());
    EXPECT_EQ("second", g_Posted[3].method);
    EXPECT_EQ(2u, g_Posted[3].frame);
    EXPECT_EQ("alsoSecond", g_Posted[4].method);
    EXPECT_EQ("{\"k\": 1}", g_Posted[4].text);
    frame.Tick();
    EXPECT_EQ(5u, g_Posted.size());
    EXPECT_EQ(0u, frame.PendingCount());
}

TEST_F(LocalServiceFrameTest, APostThatAnswersAgainIsAnsweredNextFrameAndWithoutAPostNothingIsPosted)
{
    frame.InstallPost(&RecordAndAnswerAgain);
    frame.Answer("Manager", "ping", "1", 1);
    frame.Tick();
    ASSERT_EQ(1u, g_Posted.size());
    frame.Tick();
    ASSERT_EQ(2u, g_Posted.size());
    EXPECT_EQ("pong", g_Posted[1].method);
    EXPECT_EQ(2u, g_Posted[1].frame);

    frame.InstallPost(nullptr);
    frame.Answer("Manager", "lost", "", 1);
    frame.Tick();
    EXPECT_EQ(2u, g_Posted.size());
    EXPECT_EQ(0u, frame.PendingCount());

    frame.InstallPost(&Record);
    frame.Answer("Manager", "forgotten", "", 1);
    frame.Reset();
    frame.Tick();
    EXPECT_EQ(2u, g_Posted.size());
}

TEST_F(LocalServiceFrameTest, HalvesOnOtherThreadsAnswerWhileTheFrameRuns)
{
    // A post that waits for a thread which answers: the lock is not held while posting.
    struct Waiter
    {
        static void Post(const char* object, const char* method, const char* text)
        {
            Record(object, method, text);
            if (std::string(method) != "wait")
                return;
            std::thread worker([] { g_Frame->Answer("Manager", "fromWorker", "", 1); });
            worker.join();
        }
    };
    frame.InstallPost(&Waiter::Post);
    frame.Answer("Manager", "wait", "", 1);
    frame.Tick();
    frame.Tick();
    ASSERT_EQ(2u, g_Posted.size());
    EXPECT_EQ("fromWorker", g_Posted[1].method);

    frame.InstallPost(&Record);
    g_Posted.clear();
    std::vector<std::thread> halves;
    for (int t = 0; t < 4; ++t)
        halves.emplace_back([this, t] {
            for (int i = 0; i < 500; ++i)
                frame.Answer("Manager", "m" + std::to_string(t), std::to_string(i), 1 + i % 3);
        });
    for (int tick = 0; tick < 50; ++tick)
        frame.Tick();
    for (std::thread& half : halves)
        half.join();
    for (int tick = 0; tick < 4; ++tick)
        frame.Tick();
    EXPECT_EQ(2000u, g_Posted.size());
    // Each half's answers of one delay keep their order.
    std::vector<int> lastOf(12, -1);
    for (const Posted& posted : g_Posted)
    {
        const int half = posted.method[1] - '0';
        const int index = std::stoi(posted.text);
        int& last = lastOf[half * 3 + index % 3];
        EXPECT_LT(last, index);
        last = index;
    }
}
} // namespace
