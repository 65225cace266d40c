/*
 * Drives a message queue that takes posts from plug-in code and other threads and hands them to
 * one registered receiver when DeliverAll runs. Most tests register Record, which copies each
 * message into a vector passed as user data, then post, deliver and compare. The other receivers
 * post from inside a delivery, to show that such posts wait for a later pass. The first test uses
 * the shared queue that PluginSendMessage feeds, so it clears that queue and removes its receiver;
 * the others that need a queue build their own.
 */
#include "Platform/Shell/NativeMessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A copy of one message in owned strings, so the tests can inspect it after the queue has let the
// message go.
struct Received
{
    std::string object;
    std::string method;
    int32_t type;
    int32_t intValue;
    float floatValue;
    std::string text;
};

// The receiver's user data must point to a live vector of Received. Texts pass through c_str(), so
// anything after an embedded NUL would be cut here. There is no locking, so the vector relies on
// deliveries running on the thread that later reads it.
void Record(const NativeMessage& message, void* userData)
{
    static_cast<std::vector<Received>*>(userData)->push_back(
        Received{message.objectName.c_str(), message.methodName.c_str(), message.argument.type,
                 message.argument.intValue, message.argument.floatValue, message.argument.stringValue.c_str()});
}

NativeMessage TextMessage(const std::string& object, const std::string& method, const std::string& text)
{
    NativeMessage message;
    message.objectName = NativeMessageString(object.c_str());
    message.methodName = NativeMessageString(method.c_str());
    message.argument.type = kNativeArgumentString;
    message.argument.stringValue = NativeMessageString(text.c_str());
    return message;
}
}

// Three sends go in before a single delivery, so the checks cover both the order of arrival and
// what each send stored.
TEST(NativeMessageQueue, PluginSendMessageQueuesAStringArgumentCopiedFromTheCaller)
{
    NativeMessageQueue& queue = GetNativeMessageQueue();
    // The queue is shared by the whole process, so anything left from earlier would shift the
    // indices checked below.
    queue.Clear();
    std::vector<Received> received;
    queue.SetReceiver(&Record, &received);

    char text[] = "{\"reward\":5}";
    PluginSendMessage("PromoNestManager", "HandleNativeEvent", text);
    // The new text has 12 characters, as many as the old one, so it fits the array exactly with
    // its terminator. Had the queue kept only the pointer, the delivery would show this text
    // instead of the reward.
    std::strcpy(text, "overwritten!");
    // Null names and a null text still make a message, which arrives second with three empty
    // strings.
    PluginSendMessage(nullptr, nullptr, nullptr);
    PluginSendMessage("Clipcast", "ClipcastRecordingStarted", "");
    queue.DeliverAll();
    // The receiver's data is a local vector, so the shared queue must forget it before the test
    // returns.
    queue.SetReceiver(nullptr, nullptr);

    ASSERT_EQ(3u, received.size());
    EXPECT_EQ("PromoNestManager", received[0].object);
    EXPECT_EQ("HandleNativeEvent", received[0].method);
    EXPECT_EQ("{\"reward\":5}", received[0].text);
    for (const Received& r : received)
    {
        EXPECT_EQ(kNativeArgumentString, r.type);
        // A text message carries -1 in both number fields, so a receiver can't take them for a
        // real zero.
        EXPECT_EQ(-1, r.intValue);
        EXPECT_EQ(-1.0f, r.floatValue);
    }
    EXPECT_EQ("", received[1].object);
    EXPECT_EQ("", received[1].method);
    EXPECT_EQ("", received[1].text);
    EXPECT_EQ("", received[2].text);
    EXPECT_EQ(0u, queue.GetQueuedCount());
}

TEST(NativeMessageQueue, ArgumentsCopyDeeplyThroughNestedArrays)
{
    NativeMessageArgument original;
    original.type = kNativeArgumentArray;
    original.arrayValue.Resize(2);
    original.arrayValue[0].type = kNativeArgumentInt;
    original.arrayValue[0].intValue = 7;
    original.arrayValue[1].type = kNativeArgumentArray;
    original.arrayValue[1].arrayValue.Resize(1);
    original.arrayValue[1].arrayValue[0].type = kNativeArgumentString;
    original.arrayValue[1].arrayValue[0].stringValue = NativeMessageString("inner");

    // The copy is taken while the inner text is still in place; each change to the original after
    // this must leave it untouched.
    NativeMessageArgument copy = original;
    original.arrayValue[0].intValue = 8;
    original.arrayValue[1].arrayValue[0].stringValue = NativeMessageString("changed");
    // Dropping the original's inner array shows that the copy owns its own elements at the second
    // level too, and not just the outer two.
    original.arrayValue[1].arrayValue.Resize(0);

    ASSERT_EQ(2, copy.arrayValue.size());
    EXPECT_EQ(7, copy.arrayValue[0].intValue);
    ASSERT_EQ(1, copy.arrayValue[1].arrayValue.size());
    EXPECT_STREQ("inner", copy.arrayValue[1].arrayValue[0].stringValue.c_str());
    EXPECT_EQ(5, copy.arrayValue[1].arrayValue[0].stringValue.length());
    // Fresh elements are "none" with empty text.
    NativeMessageArgumentArray fresh;
    fresh.Resize(3);
    EXPECT_EQ(kNativeArgumentNone, fresh[2].type);
    EXPECT_STREQ("", fresh[2].stringValue.c_str());

    // A move hands the bytes over and leaves the empty text behind.
    NativeMessageString moved(std::move(copy.arrayValue[1].arrayValue[0].stringValue));
    EXPECT_STREQ("inner", moved.c_str());
    EXPECT_STREQ("", copy.arrayValue[1].arrayValue[0].stringValue.c_str());
    EXPECT_EQ(0, copy.arrayValue[1].arrayValue[0].stringValue.length());

    // Bytes after an embedded NUL are kept when a length is given.
    NativeMessageString withNul("a\0b", 3);
    // The copy has to go by the stored length: a copy that stopped at the first NUL would hold 1
    // byte instead of 3.
    NativeMessageString copied(withNul);
    EXPECT_EQ(3, copied.length());
    // Four bytes are compared for a length of 3, so the terminator after the last byte is checked
    // as well.
    EXPECT_EQ(0, std::memcmp("a\0b", copied.c_str(), 4));
}

// Four posters send 2000 numbered messages each while this thread delivers. The object name
// carries the poster and the text carries its counter, so a lost, repeated or reordered message
// shows up as a wrong number.
TEST(NativeMessageQueue, PostsFromSeveralThreadsArriveOnceAndInOrderPerThread)
{
    NativeMessageQueue queue;
    std::vector<Received> received;
    queue.SetReceiver(&Record, &received);

    const int kThreads = 4;
    const int kPostsPerThread = 2000;
    // Each poster lowers this after its last post, so at zero all 8000 messages have been posted,
    // though some may still be queued.
    std::atomic<int> running{kThreads};
    std::atomic<int> frames{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
    {
        posters.emplace_back([&queue, &running, &frames, t] {
            for (int i = 0; i < kPostsPerThread; ++i)
            {
                // Halfway, each poster waits for a frame, so that deliveries surely run between
                // posts however the threads are scheduled.
                if (i == kPostsPerThread / 2)
                    while (frames.load() == 0)
                        std::this_thread::yield();
                // The order is promised per poster only; messages of different posters may
                // interleave in any way.
                queue.Post(TextMessage("thread" + std::to_string(t), "OnMessage", std::to_string(i)));
            }
            running.fetch_sub(1);
        });
    }
    // The main thread's frames run while the posters post.
    while (running.load() > 0)
    {
        queue.DeliverAll();
        // Counted after the pass, so a poster released by it knows that one whole delivery has
        // finished. No poster can end before that, which keeps the loop from being skipped.
        frames.fetch_add(1);
    }
    for (std::thread& poster : posters)
        poster.join();
    // Picks up what was posted after the loop's last pass had begun.
    queue.DeliverAll();

    ASSERT_EQ(size_t(kThreads * kPostsPerThread), received.size());
    std::vector<int> next(kThreads, 0);
    for (const Received& r : received)
    {
        // "thread" has 6 letters, so "thread2" gives poster 2.
        const int t = std::stoi(r.object.substr(6));
        ASSERT_EQ(std::to_string(next[t]), r.text) << "thread " << t;
        ++next[t];
    }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(kPostsPerThread, next[t]);
    EXPECT_EQ(0u, queue.GetQueuedCount());
    EXPECT_GT(frames.load(), 0);
}

namespace
{
// A receiver that answers every message with another one, as a script calling a plug-in that
// posts at once would.
struct EchoState
{
    NativeMessageQueue* queue;
    int deliveries = 0;
};

void Echo(const NativeMessage& message, void* userData)
{
    EchoState& state = *static_cast<EchoState*>(userData);
    ++state.deliveries;
    // Posts to the queue that is delivering at this moment. The object and text are passed on and
    // the method becomes "Echo", so the number of waiting messages stays the same from pass to
    // pass.
    state.queue->Post(TextMessage(message.objectName.c_str(), "Echo", message.argument.stringValue.c_str()));
}
}

TEST(NativeMessageQueue, AMessagePostedDuringDeliveryWaitsForTheNextFrame)
{
    NativeMessageQueue queue;
    EchoState state{&queue};
    queue.SetReceiver(&Echo, &state);
    queue.Post(TextMessage("A", "Start", "1"));
    queue.Post(TextMessage("B", "Start", "2"));

    // Each pass delivers what was queued when it began, so an endless echo costs one message a
    // frame instead of a frame that never ends.
    for (int frame = 1; frame <= 3; ++frame)
    {
        // Pass 1 delivers A and B and queues two echoes; pass 2 delivers those, making 4, and pass
        // 3 makes 6, with two always left over.
        queue.DeliverAll();
        EXPECT_EQ(2 * frame, state.deliveries) << "frame " << frame;
        EXPECT_EQ(2u, queue.GetQueuedCount()) << "frame " << frame;
    }
    queue.SetReceiver(nullptr, nullptr);
}

namespace
{
// A receiver whose plug-in call hands work to another thread and waits for it; that thread posts
// its answer before finishing.
void WaitForPostingThread(const NativeMessage&, void* userData)
{
    NativeMessageQueue* queue = static_cast<NativeMessageQueue*>(userData);
    // The async policy forces a real second thread; a deferred task would run on this one and
    // prove nothing about locking.
    std::future<void> done = std::async(std::launch::async, [queue] { queue->Post(TextMessage("Worker", "Done", "")); });
    // If DeliverAll held the queue's lock while calling the receiver, Post would block and this
    // wait would time out. The failure is reported before the unlimited wait below, so a hang has
    // its reason in the output.
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        ADD_FAILURE() << "the posting thread waited on the delivery's lock";
    done.wait();
}
}

TEST(NativeMessageQueue, AReceiverMayWaitForAThreadThatPosts)
{
    NativeMessageQueue queue;
    queue.SetReceiver(&WaitForPostingThread, &queue);
    queue.Post(TextMessage("Caller", "Go", ""));
    queue.DeliverAll();
    EXPECT_EQ(1u, queue.GetQueuedCount());

    std::vector<Received> received;
    // The receiver is swapped first, since the waiting one would post another answer on each pass
    // and the queue would never run empty.
    queue.SetReceiver(&Record, &received);
    queue.DeliverAll();
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ("Worker", received[0].object);
}

TEST(NativeMessageQueue, WithoutAReceiverMessagesWaitForTheFirstPassThatHasOne)
{
    NativeMessageQueue queue;
    queue.Post(TextMessage("Early", "Posted", "before the scripts ran"));
    queue.DeliverAll();
    queue.DeliverAll();
    // Two passes without a receiver neither drop the message nor add to it.
    EXPECT_EQ(1u, queue.GetQueuedCount());

    std::vector<Received> received;
    queue.SetReceiver(&Record, &received);
    queue.DeliverAll();
    queue.DeliverAll();
    ASSERT_EQ(1u, received.size()) << "delivered once, not retried";
    EXPECT_EQ("before the scripts ran", received[0].text);
}
