// Coroutines that yield a web request: they resume in the first frame after the request is
// done (success, error status, or a request disposed before the yield ends the coroutine), and
// stopping them while they wait gives the request back.
#include "Tests/Scripting/ScriptSceneFixture.h"
#include "Tests/Web/LoopbackServers.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
// Counts the delayed calls whose callback is WaitForWWWDone. A coroutine waiting for a request has
// one queued, so the number tells whether a wait is pending or was taken back.
int QueuedDownloadWaits()
{
    int count = 0;
    for (const DelayedCallManager::Callback& call : GetDelayedCallManager().GetCalls())
        count += call.callback == &WaitForWWWDone ? 1 : 0;
    return count;
}

class WWWCoroutines : public ScriptSceneFixture
{
protected:
    // The routes are registered before the server starts. The closing Frame and Events run the new
    // script once and discard what it reported, so each test sees only its own events.
    void SetUp() override
    {
        ScriptSceneFixture::SetUp();
        m_Server->Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("hello there", "text/plain");
        });
        m_Server->Get("/missing", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
        // Keeps the request unfinished until the gate opens, or for at most five seconds if nobody
        // opens it.
        m_Server->Get("/held", [this](const httplib::Request&, httplib::Response& response) {
            m_Gate.Wait(5.0);
            response.set_content("late", "text/plain");
        });
        m_Server.Start();
        m_Object = &NewGameObject("waiter");
        m_Waiter = AddScript(*m_Object, "WWWWaiter");
        Frame();
        Events();
    }

    // The gate opens before the server stops, so a handler still blocked in "/held" can finish at
    // once instead of sitting out its time limit.
    void TearDown() override
    {
        m_Gate.Open();
        m_Server.Stop();
        ScriptSceneFixture::TearDown();
    }

    void Start(const char* coroutine, const std::string& url)
    {
        // A managed string is itself a managed object, so the cast passes the URL as the
        // coroutine's single argument.
        m_Waiter->StartCoroutineByName(coroutine, reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), url.c_str())));
    }

    // Runs frames until an event arrives (bounded), and gives every event seen.
    std::string FramesUntilEvents(int maximum = 500)
    {
        std::string events;
        for (int i = 0; i < maximum && events.empty(); ++i)
        {
            // The pause gives the server and the transfer real time between frames. With 500
            // frames the wait lasts at least a second before an empty string is returned, which
            // then fails the caller's comparison.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Frame();
            events = Events();
        }
        return events;
    }

    HttpTestServer m_Server;
    // Destroyed before m_Server, as members go in reverse order, so the server must already be
    // stopped by then; TearDown sees to that.
    Gate m_Gate;
    GameObject* m_Object = nullptr;
    MonoBehaviour* m_Waiter = nullptr;
};
} // namespace

TEST_F(WWWCoroutines, AYieldedRequestResumesItsCoroutineOnceDone)
{
    Start("Fetch", m_Server.Url("/hello"));
    // No frame has run yet: starting the coroutine executes it up to its first yield.
    EXPECT_EQ("asked", Events());
    EXPECT_EQ("done,text hello there", FramesUntilEvents());
    EXPECT_EQ(0, m_Waiter->GetCoroutineCount());

    Start("Fetch", m_Server.Url("/missing"));
    EXPECT_EQ("asked", Events());
    EXPECT_EQ("done,error 404 Not Found", FramesUntilEvents());
}

TEST_F(WWWCoroutines, ADisposedRequestEndsTheCoroutineThatYieldsIt)
{
    Start("FetchDisposed", m_Server.Url("/hello"));
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ("", Events());
    EXPECT_EQ(0, m_Waiter->GetCoroutineCount());
}

TEST_F(WWWCoroutines, StoppingAllCoroutinesGivesTheWaitedRequestBack)
{
    Start("Fetch", m_Server.Url("/held"));
    EXPECT_EQ("asked", Events());
    Frame();
    // The gate is still closed, so the request cannot be done and exactly one wait is queued.
    EXPECT_EQ(1, QueuedDownloadWaits());
    m_Waiter->StopAllCoroutines();
    EXPECT_EQ(0, QueuedDownloadWaits());
    EXPECT_EQ(0, m_Waiter->GetCoroutineCount());
    // Only now may the server answer. The frames that follow show that the late reply does not
    // wake the stopped coroutine.
    m_Gate.Open();
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ("", Events());
}
