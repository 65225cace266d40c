// The game's system alerts: the three kinds and their buttons, who answers (the service script,
// a person at the presenter, or nobody: cancelled), and that every answer reaches the scripts'
// object through the message queue on a later frame, never the frame that showed the alert.
#include "Classes/NativeAlertPlugin.h"
#include "Classes/PluginEntryPoints.h"
#include "Platform/Shell/NativeAlerts.h"
#include "Platform/Shell/NativeMessageQueue.h"
#include "Platform/Shell/ServiceScript.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Holds its own copies of the strings, so a result stays valid after the queue has let its message
// go.
struct Delivered
{
    std::string object, method, text;
};

// The user pointer is the vector RunFrame registered together with this receiver.
void Collect(const NativeMessage& message, void* user)
{
    static_cast<std::vector<Delivered>*>(user)->push_back(
        {message.objectName.c_str(), message.methodName.c_str(), message.argument.stringValue.c_str()});
}

// One frame as the shell runs it: the alerts' tick at its start, the message delivery in it.
std::vector<Delivered> RunFrame(NativeAlerts& alerts)
{
    std::vector<Delivered> delivered;
    // The tick posts the answers that are due and the delivery below hands them out in the same
    // frame. The other way round, each answer would arrive a frame late.
    alerts.Tick();
    NativeMessageQueue& queue = GetNativeMessageQueue();
    queue.SetReceiver(&Collect, &delivered);
    queue.DeliverAll();
    // The receiver points at a local vector, so it is removed before the function returns.
    queue.SetReceiver(nullptr, nullptr);
    return delivered;
}

// The message queue is shared by the whole process, so it is emptied before and after each test.
// The alerts object is new for each test.
class NativeAlertsTest : public ::testing::Test
{
protected:
    void SetUp() override { GetNativeMessageQueue().Clear(); }
    void TearDown() override { GetNativeMessageQueue().Clear(); }
    NativeAlerts alerts;
};

// Stays at -1 when the presenter is not asked, which is how a test tells that the script answered
// instead.
int g_PresentedKind = -1;
int g_PresenterAnswer = 0;
int Presenter(const NativeAlertText& alert, void*)
{
    // The presenter receives only the text, so the kind is found by comparing addresses. This
    // works because GetNativeAlertText returns the same object for a kind each time.
    for (int kind = 0; kind < 3; ++kind)
        if (GetNativeAlertText(kind) == &alert)
            g_PresentedKind = kind;
    return g_PresenterAnswer;
}
} // namespace

TEST(NativeAlertText, TheThreeKindsHaveTheirTitlesAndButtonsInIndexOrderAndOthersNone)
{
    const NativeAlertText* reset = GetNativeAlertText(0);
    const NativeAlertText* rate = GetNativeAlertText(1);
    const NativeAlertText* gameCenter = GetNativeAlertText(2);
    ASSERT_TRUE(reset && rate && gameCenter);
    EXPECT_STREQ("Reset game data?", reset->title);
    EXPECT_STREQ("", reset->message);
    EXPECT_STREQ("Cancel", reset->cancelButton);
    // The cancel button is not counted here. It has index 0 and the others follow from 1, so
    // "Reset" is button 1 and, in the rating alert, "Maybe later" is button 2.
    ASSERT_EQ(1, reset->otherButtonCount);
    EXPECT_STREQ("Reset", reset->otherButtons[0]);
    EXPECT_STREQ("Having fun? Please rate the game on the App Store.", rate->title);
    EXPECT_STREQ("Never show this again", rate->cancelButton);
    ASSERT_EQ(2, rate->otherButtonCount);
    EXPECT_STREQ("Rate it!", rate->otherButtons[0]);
    EXPECT_STREQ("Maybe later", rate->otherButtons[1]);
    EXPECT_STREQ("Game Center Disabled", gameCenter->title);
    EXPECT_STREQ("Sign in with the Game Center application to continue.", gameCenter->message);
    EXPECT_STREQ("Sign in", gameCenter->otherButtons[0]);
    for (int kind : {-1, 3, 100})
        EXPECT_EQ(nullptr, GetNativeAlertText(kind)) << kind;
}

TEST_F(NativeAlertsTest, WithoutAnAnswererAnAlertIsCancelledInTheNextFrameAndAnUnknownKindShowsNothing)
{
    // A refused kind must leave nothing waiting, or a later frame would deliver an answer to an
    // alert that was never shown.
    EXPECT_FALSE(alerts.Show(3));
    EXPECT_FALSE(alerts.Show(-1));
    EXPECT_EQ(0u, alerts.GetWaitingCount());
    ASSERT_TRUE(alerts.Show(1));
    // The frame that showed it delivers nothing.
    NativeMessageQueue& queue = GetNativeMessageQueue();
    EXPECT_EQ(0u, queue.GetQueuedCount());
    const std::vector<Delivered> next = RunFrame(alerts);
    ASSERT_EQ(1u, next.size());
    EXPECT_EQ("iPhoneUtilities", next[0].object);
    EXPECT_EQ("AlertViewCanceled", next[0].method);
    EXPECT_EQ("", next[0].text);
    // A second frame brings nothing, so an alert is answered once and then forgotten.
    EXPECT_TRUE(RunFrame(alerts).empty());
    EXPECT_EQ(0u, alerts.GetWaitingCount());
}

// The rating prompt's buttons as the script answers them, each after its delay in frames.
TEST_F(NativeAlertsTest, ScriptedAnswersArriveAfterTheirDelayWithTheButtonInDecimal)
{
    // framesUntil counts the frames up to and including the one with the answer. With a delay of 2
    // the first frame is empty and the second delivers "2". A missing delay counts as 1.
    const struct
    {
        const char* section;
        int kind;
        int framesUntil;
        const char* method;
        const char* text;
    } cases[] = {
        {R"({"1": {"button": 2, "delay": 2}})", 1, 2, "DidDismissWithButtonIndex", "2"}, // Maybe later
        {R"({"1": {"button": 1}})", 1, 1, "DidDismissWithButtonIndex", "1"},             // Rate it!
        {R"({"1": {"button": 0, "delay": 3}})", 1, 3, "DidDismissWithButtonIndex", "0"}, // Never show this again
        {R"({"2": {"button": "cancel", "delay": 1}})", 2, 1, "AlertViewCanceled", ""},
        {R"({"0": {"button": 1}, "2": {"button": 0}})", 0, 1, "DidDismissWithButtonIndex", "1"},
        {R"({"2": {"button": 1}})", 0, 1, "AlertViewCanceled", ""}, // another kind's answer: cancelled
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.section);
        LogCapture log;
        ASSERT_TRUE(alerts.Configure(c.section));
        ASSERT_TRUE(alerts.Show(c.kind));
        // Runs framesUntil - 1 times, so not at all for an answer due in the next frame.
        for (int frame = 1; frame < c.framesUntil; ++frame)
            EXPECT_TRUE(RunFrame(alerts).empty()) << "frame " << frame;
        const std::vector<Delivered> answer = RunFrame(alerts);
        ASSERT_EQ(1u, answer.size());
        EXPECT_EQ("iPhoneUtilities", answer[0].object);
        EXPECT_EQ(c.method, answer[0].method);
        EXPECT_EQ(c.text, answer[0].text);
        EXPECT_EQ(0u, log.Count());
        // The cases share the fixture's alerts object, so it is reset before the next section is
        // configured.
        alerts.Reset();
    }
}

TEST_F(NativeAlertsTest, SeveralOpenAlertsAreAnsweredInShowingOrder)
{
    // Kinds 1 and 0 fall due in the same frame. Kind 1 is shown first, so its "2" must come before
    // the "1" of kind 0; sorting by kind would reverse them.
    ASSERT_TRUE(alerts.Configure(R"({"1": {"button": 2, "delay": 2}, "0": {"button": 1, "delay": 2}})"));
    alerts.Show(1);
    alerts.Show(0);
    alerts.Show(2); // unanswered by the script: cancelled in the next frame
    // The alert shown last is answered first because it is due a frame earlier. Showing order
    // decides only among answers due in the same frame.
    const std::vector<Delivered> first = RunFrame(alerts);
    ASSERT_EQ(1u, first.size());
    EXPECT_EQ("AlertViewCanceled", first[0].method);
    const std::vector<Delivered> second = RunFrame(alerts);
    ASSERT_EQ(2u, second.size());
    EXPECT_EQ("2", second[0].text);
    EXPECT_EQ("1", second[1].text);
}

TEST_F(NativeAlertsTest, EntriesTheAlertCannotHaveAreLoggedOneByOneAndLeftOut)
{
    // The error is matched as a part of the message, so some entries give only a fragment. The
    // allowed range follows the kind: 0 to 2 for the rating alert with its three buttons, 0 to 1
    // for the reset alert with two.
    const struct
    {
        const char* section;
        const char* error;
    } cases[] = {
        {R"({"3": {"button": 0}})", "alert '3' is no alert kind"},
        {R"({"one": {"button": 0}})", "alert 'one' is no alert kind"},
        {R"({"1": {"button": 3}})", "alert '1' has no button 3 (0 to 2 or \"cancel\")"},
        {R"({"0": {"button": 2}})", "alert '0' has no button 2 (0 to 1"},
        {R"({"1": {"button": -1}})", "has no button -1"},
        {R"({"1": {"button": "later"}})", "has no button \"later\""},
        {R"({"1": {"delay": 2}})", "alert '1' needs {\"button\""},
        {R"({"1": 2})", "alert '1' needs {\"button\""},
        {R"({"1": {"button": 2, "delay": 0}})", "has the delay 0, not a frame count of 1 or more"},
        {R"({"1": {"button": 2, "delay": 1.5}})", "has the delay 1.5"},
        {R"({"1": {"button": 2, "delay": "2"}})", "has the delay \"2\""},
        {R"([1, 2])", "the service script's \"alerts\" is not an object"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.section);
        LogCapture log;
        EXPECT_FALSE(alerts.Configure(c.section));
        EXPECT_TRUE(log.ExactlyOne(kLogTypeError, c.error));
        // What was left out answers as without a script: cancelled next frame.
        alerts.Show(1);
        // Kind 1 is shown in every case, even where the bad entry names another kind, because no
        // case leaves it a usable answer.
        const std::vector<Delivered> answer = RunFrame(alerts);
        ASSERT_EQ(1u, answer.size());
        EXPECT_EQ("AlertViewCanceled", answer[0].method);
    }
    // A good entry beside a bad one is kept.
    LogCapture log;
    // False means that at least one entry was left out, not that the whole section was refused:
    // button 1 of kind 1 still answers below.
    EXPECT_FALSE(alerts.Configure(R"({"1": {"button": 1}, "2": {"button": 9}})"));
    EXPECT_EQ(1u, log.CountMatching(kLogTypeError, "alert '2'"));
    alerts.Show(1);
    // at() throws on an empty result, so a missing answer fails the test instead of reading past
    // the end.
    EXPECT_EQ("1", RunFrame(alerts).at(0).text);
}

// A windowed run asks a person; the pressed button (or a close without one) is the answer, posted
// in the next frame. The script's answer comes before the person's.
TEST_F(NativeAlertsTest, ThePresentersButtonIsTheAnswerUnlessTheScriptGivesOne)
{
    alerts.SetPresenter(&Presenter, nullptr);
    const struct
    {
        // The rating alert has buttons 0 to 2. Both -1, a close without a button, and 3, one past
        // the last, end as a cancel with no text.
        int pressed;
        const char* method;
        const char* text;
    } cases[] = {{0, "DidDismissWithButtonIndex", "0"},
                 {2, "DidDismissWithButtonIndex", "2"},
                 {-1, "AlertViewCanceled", ""},
                 {3, "AlertViewCanceled", ""}};
    for (const auto& c : cases)
    {
        // Cleared for each case, so a kind left from the previous one cannot pass for a new call.
        g_PresentedKind = -1;
        g_PresenterAnswer = c.pressed;
        alerts.Show(1);
        EXPECT_EQ(1, g_PresentedKind);
        // The presenter has already answered inside Show, as the kind checked above proves, but
        // the answer is held back until the next tick.
        EXPECT_EQ(0u, GetNativeMessageQueue().GetQueuedCount()) << "not in the frame that showed it";
        const std::vector<Delivered> answer = RunFrame(alerts);
        ASSERT_EQ(1u, answer.size()) << c.pressed;
        EXPECT_EQ(c.method, answer[0].method);
        EXPECT_EQ(c.text, answer[0].text);
    }
    // The presenter's answer is still 3 from the last case, which would give a cancel, so the "1"
    // below can only come from the script.
    ASSERT_TRUE(alerts.Configure(R"({"2": {"button": 1}})"));
    g_PresentedKind = -1;
    alerts.Show(2);
    EXPECT_EQ(-1, g_PresentedKind) << "the script answered: nobody is asked";
    EXPECT_EQ("1", RunFrame(alerts).at(0).text);
}

TEST(ServiceScript, SectionsAreHandedOnAsJsonAndWhatIsNoSectionIsWarnedOfOnce)
{
    LogCapture log;
    ServiceScript script;
    std::string error;
    // The second key lacks the final "s", so it is no known section. It is warned about, and
    // parsing still succeeds.
    ASSERT_TRUE(script.Parse(R"({"alerts": {"1": {"button": 2}}, "alert": {}})", "run.json", error)) << error;
    // The spaces of the input are gone: the section is written out again from the parsed value,
    // not cut from the source text.
    EXPECT_EQ(R"({"1":{"button":2}})", script.Section("alerts"));
    EXPECT_EQ("", script.Section("alert"));
    EXPECT_TRUE(log.ExactlyOne(kLogTypeWarning, "run.json: 'alert' is no section of this build"));
    // An array, an unfinished object, a bare string and empty input all give the same error, since
    // the top level must be an object.
    for (const char* bad : {"[]", "{", "\"alerts\"", ""})
    {
        EXPECT_FALSE(script.Parse(bad, "bad.json", error)) << bad;
        EXPECT_NE(std::string::npos, error.find("the service script 'bad.json' is not a JSON object")) << error;
        // A failed parse also drops the sections of the earlier good one, so old answers are not
        // used with a bad script.
        EXPECT_EQ("", script.Section("alerts"));
    }
}

TEST(NativeAlertPlugin, TheEntryPointsAreRegisteredAndGameCenterOpensItsAddress)
{
    RegisterNativeAlertPlugin();
    // Comparing addresses shows that each name leads to its own function, not merely to some
    // function.
    EXPECT_EQ(reinterpret_cast<void*>(&ext_ShowAlert), FindPluginEntryPoint("ext_ShowAlert"));
    EXPECT_EQ(reinterpret_cast<void*>(&ext_LaunchGameCenter), FindPluginEntryPoint("ext_LaunchGameCenter"));
    LogCapture log;
    ext_LaunchGameCenter();
    EXPECT_TRUE(log.ExactlyOne(kLogTypeLog, "OpenURL: 'gamecenter:' is not opened"));
    EXPECT_EQ(30, SupportedInterfaceOrientationsForWindow());
    // The entry point shows through the process's alerts.
    GetNativeMessageQueue().Clear();
    // These alerts belong to the whole process and may hold entries from earlier use, so the
    // counts below need a reset first.
    GetNativeAlerts().Reset();
    // Kind 7 does not exist, so the waiting count stays at 0, while kind 2 raises it to 1.
    ext_ShowAlert(7);
    EXPECT_EQ(0u, GetNativeAlerts().GetWaitingCount());
    ext_ShowAlert(2);
    EXPECT_EQ(1u, GetNativeAlerts().GetWaitingCount());
    // Drops the alert still waiting, so it cannot answer into a later test.
    GetNativeAlerts().Reset();
}
