// The life cycle of C# behaviours in a scene driven by the real player loop: message order,
// Start exactly once, enabling and disabling around the first frame, run-time additions,
// destruction, application messages and exceptions inside script calls.
#include "Tests/Scripting/ScriptSceneFixture.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstdlib>
#include <fstream>

namespace
{
// The tests step a scene with Frame and compare the log that the recorder scripts write. Events
// returns what was logged since the last call, so a bare Events() throws away the set-up messages
// and each comparison covers only the steps before it. Two tests also swap the log handler for one
// frame, gather the stack trace of a throwing script in a file static, and compare the line parsed
// from it with the line LineOfMarker finds in the script source.
class MonoBehaviourLifeCycle : public ScriptSceneFixture
{
};

// A static because the log handler is a plain function without user data; the test clears it
// before installing RecordTrace.
std::string s_Trace;
void RecordTrace(const char*, const char* stackTrace, int)
{
    // A null trace adds nothing; appending a null pointer to a std::string would be undefined
    // behaviour.
    s_Trace += stackTrace ? stackTrace : "";
}

// Returns the number, counted from 1, of the first line containing the marker, or -1 when the file
// can't be read or has no such line. The path is taken from MIREL_SOURCE_DIR, or from the working
// directory when that is unset.
int LineOfMarker(const char* file, const char* marker)
{
    const char* source = std::getenv("MIREL_SOURCE_DIR");
    std::ifstream input(std::string(source ? source : ".") + "/" + file);
    std::string line;
    for (int number = 1; std::getline(input, line); ++number)
        if (line.find(marker) != std::string::npos)
            return number;
    return -1;
}
}

TEST_F(MonoBehaviourLifeCycle, ASceneOfBehavioursGetsAwakeOnEnableStartThenTheFramePhasesInOrder)
{
    GameObject& first = NewGameObject("first");
    GameObject& second = NewGameObject("second");
    AddRecorder(first, "A");
    EXPECT_EQ(Events(), "A.Awake,A.OnEnable");
    AddRecorder(second, "B");
    EXPECT_EQ(Events(), "B.Awake,B.OnEnable");

    Frame();
    // Start runs in the first delayed-call pass of the frame, before any update phase, once per
    // behaviour in the order the behaviours were enabled; Update runs before LateUpdate.
    const std::string firstFrame = Events();
    // Position 0 means the frame's log begins with the two starts; what follows them is checked
    // separately.
    EXPECT_EQ(firstFrame.find("A.Start,B.Start"), 0u) << firstFrame;
    // One unbroken run of four events, so every Update comes before the first LateUpdate and
    // nothing is logged in between.
    EXPECT_NE(firstFrame.find("A.Update,B.Update,A.LateUpdate,B.LateUpdate"), std::string::npos) << firstFrame;

    Frame();
    const std::string secondFrame = Events();
    EXPECT_EQ(secondFrame.find("Start"), std::string::npos) << secondFrame;
    EXPECT_NE(secondFrame.find("A.FixedUpdate,B.FixedUpdate"), std::string::npos) << secondFrame;
    EXPECT_LT(secondFrame.find("B.FixedUpdate"), secondFrame.find("A.Update")) << secondFrame;

    Destroy(first);
    // Both messages are already in the log when Destroy returns, without a frame in between.
    EXPECT_EQ(Events(), "A.OnDisable,A.OnDestroy");
    Frame();
    EXPECT_EQ(Events().find("A."), std::string::npos);
}

TEST_F(MonoBehaviourLifeCycle, StartRunsExactlyOnceWhateverTheEnablingAroundTheFirstFrame)
{
    GameObject& gameObject = NewGameObject("toggled");
    MonoBehaviour* behaviour = AddRecorder(gameObject, "T");
    EXPECT_EQ(Events(), "T.Awake,T.OnEnable");

    // Enabled and disabled before any delayed-call pass: no Start yet.
    behaviour->SetEnabled(false);
    EXPECT_EQ(Events(), "T.OnDisable");
    Frame();
    // An empty log rules out Update as well as Start while the behaviour is disabled.
    EXPECT_EQ(Events(), "");
    EXPECT_FALSE(behaviour->GetDidStart());

    // The next enable queues a fresh deferred start; Awake is not repeated.
    behaviour->SetEnabled(true);
    EXPECT_EQ(Events(), "T.OnEnable");
    Frame();
    const std::string frame = Events();
    EXPECT_EQ(frame.find("T.Start"), 0u) << frame;

    // Each round switches off and on between frames, once the behaviour has started. The log is
    // read only after the third round, so the checks below cover all three.
    for (int round = 0; round < 3; ++round)
    {
        behaviour->SetEnabled(false);
        behaviour->SetEnabled(true);
        Frame();
    }
    const std::string later = Events();
    EXPECT_EQ(later.find("Start"), std::string::npos) << later;
    EXPECT_EQ(later.find("Awake"), std::string::npos) << later;
}

TEST_F(MonoBehaviourLifeCycle, MainRunsBeforeStartAndACoroutineStartStepsBeforeTheFirstUpdate)
{
    GameObject& gameObject = NewGameObject("starts");
    AddScript(gameObject, "MainAndStart");
    AddScript(gameObject, "CoroutineStartRecorder");
    Frame();
    // Start.0 is the first step of the coroutine and runs in the start pass, ahead of Update. In
    // the next frame Start.1 follows Update, and by the third frame no step is left.
    EXPECT_EQ(Events(), "Main,Start,Start.0,Update");
    Frame();
    EXPECT_EQ(Events(), "Update,Start.1");
    Frame();
    EXPECT_EQ(Events(), "Update");
}

TEST_F(MonoBehaviourLifeCycle, ABehaviourOnAnInactiveObjectWaitsForActivationAndOneDisabledInAwakeNeverStarts)
{
    // The false argument creates the object inactive, so adding the recorder sends neither Awake
    // nor OnEnable until Activate is called.
    GameObject& sleeping = NewGameObject("sleeping", false);
    AddRecorder(sleeping, "S");
    Frame();
    EXPECT_EQ(Events(), "");

    sleeping.Activate();
    EXPECT_EQ(Events(), "S.Awake,S.OnEnable");
    Frame();
    EXPECT_EQ(Events().find("S.Start"), 0u);

    GameObject& gameObject = NewGameObject("self-disabling");
    MonoBehaviour* behaviour = AddScript(gameObject, "DisablesInAwake");
    EXPECT_EQ(Events(), "Awake");
    // Already false when AddScript returns, because Awake runs inside it.
    EXPECT_FALSE(behaviour->GetEnabled());
    Frames(2);
    EXPECT_EQ(Events().find("Start"), std::string::npos);
}

TEST_F(MonoBehaviourLifeCycle, ABehaviourAddedDuringPlayJoinsTheNextPhases)
{
    GameObject& gameObject = NewGameObject("host");
    AddRecorder(gameObject, "A");
    // Two frames take A past its own Start, so a Start seen later can only belong to B.
    Frames(2);
    Events();
    AddRecorder(gameObject, "B");
    EXPECT_EQ(Events(), "B.Awake,B.OnEnable");
    Frame();
    const std::string frame = Events();
    // The newcomer starts at the very front of the frame, ahead of the phases of A, which has been
    // running for a while.
    EXPECT_EQ(frame.find("B.Start"), 0u) << frame;
    EXPECT_NE(frame.find("A.Update,B.Update"), std::string::npos) << frame;
}

TEST_F(MonoBehaviourLifeCycle, DeactivationSendsOnDisableAndDestroyingWithoutAwakeSendsNoOnDestroy)
{
    GameObject& gameObject = NewGameObject("deactivated");
    AddRecorder(gameObject, "D");
    Frame();
    Events();
    gameObject.Deactivate(kDefaultDeactivate);
    EXPECT_EQ(Events(), "D.OnDisable");
    Frame();
    // No further phase reaches the deactivated object, and OnDisable is not sent a second time.
    EXPECT_EQ(Events(), "");

    GameObject& never = NewGameObject("never awake", false);
    AddRecorder(never, "N");
    Destroy(never);
    // Neither OnDisable nor OnDestroy is sent, since the object was never active and the recorder
    // never received Awake.
    EXPECT_EQ(Events(), "");
}

TEST_F(MonoBehaviourLifeCycle, ApplicationPauseAndQuitReachEveryScriptOfActiveObjects)
{
    GameObject& gameObject = NewGameObject("app");
    AddRecorder(gameObject, "P");
    NewGameObject("inactive", false);
    Events();
    MessageData paused;
    paused.SetBool(true);
    SendMessageToEveryActiveGameObject(kOnApplicationPause, paused);
    MessageData resumed;
    resumed.SetBool(false);
    SendMessageToEveryActiveGameObject(kOnApplicationPause, resumed);
    MessageData none;
    SendMessageToEveryActiveGameObject(kOnApplicationQuit, none);
    // The match is exact, so each message arrives once. True and False are the managed text of the
    // bool carried by MessageData.
    EXPECT_EQ(Events(), "P.OnApplicationPause(True),P.OnApplicationPause(False),P.OnApplicationQuit");
}

TEST_F(MonoBehaviourLifeCycle, AnExceptionInUpdateIsLoggedWithItsScriptFileAndLineAndTheNextFrameRuns)
{
    GameObject& gameObject = NewGameObject("thrower");
    // Added before the recorder, so its Update comes first and an escaping exception would cost
    // the recorder its turn.
    AddScript(gameObject, "ThrowsInFirstUpdate");
    AddRecorder(gameObject, "after");
    Events();

    bool anyThread = false;
    // The handler and its thread flag are both kept, because putting the handler back takes the
    // pair.
    LogEntryHandler previous = GetLogEntryHandler(&anyThread);
    s_Trace.clear();
    {
        LogCapture capture;
        SetLogEntryHandler(&RecordTrace, true);
        Frame();
        SetLogEntryHandler(previous, anyThread);
    }
    // The behaviour after the thrower still got its Update in the same frame.
    const std::string frame = Events();
    EXPECT_NE(frame.find("Update1,after.Update"), std::string::npos) << frame;

    std::string file;
    int line = -1;
    ParseStackTraceFileAndLine(s_Trace.c_str(), &line, &file);
    EXPECT_NE(file.find("LifeCycleScripts.cs"), std::string::npos) << s_Trace;
    // The expected line is searched for rather than written as a number, so the script can be
    // edited freely as long as the marker stays on the throwing line and appears nowhere above it.
    EXPECT_EQ(line, LineOfMarker("Tests/Managed/Scripts/LifeCycleScripts.cs", "// throw line")) << s_Trace;

    LogCapture quiet;
    Frame();
    // The exception did not disable the behaviour: its Update is called again and gets through
    // without logging anything.
    EXPECT_NE(Events().find("Update2"), std::string::npos);
    EXPECT_TRUE(quiet.NothingLogged());
}

namespace
{
// The count covers every exception since the last reset, while message and trace hold only the
// latest one. They describe the expected exception only if the count is 1.
struct LoggedExceptions
{
    int count = 0;
    std::string message, trace;
};
LoggedExceptions s_Exceptions;
void RecordException(const char* message, const char* stackTrace, int severity)
{
    // Other severities are dropped, so an ordinary error or warning in the same frame does not
    // raise the count.
    if (severity != kLogTypeException)
        return;
    ++s_Exceptions.count;
    s_Exceptions.message = message ? message : "";
    s_Exceptions.trace = stackTrace ? stackTrace : "";
}
}

// The per-frame slots run through the runtime's thunk: a throw must still be caught at the boundary,
// logged once with its managed trace, and must not stop the behaviours after it.
TEST_F(MonoBehaviourLifeCycle, AThunkCalledUpdateThatThrowsIsLoggedOnceWithItsTraceAndTheNextBehaviourRuns)
{
    GameObject& throwing = NewGameObject("thrower");
    MonoBehaviour* thrower = AddScript(throwing, "ThrowsInFirstUpdate");
    GameObject& following = NewGameObject("following");
    AddRecorder(following, "next");
    ASSERT_NE(thrower, nullptr);
    Events();

    bool anyThread = false;
    LogEntryHandler previous = GetLogEntryHandler(&anyThread);
    // Reset before the handler goes in, so nothing from an earlier test is counted.
    s_Exceptions = LoggedExceptions();
    SetLogEntryHandler(&RecordException, true);
    Frame();
    SetLogEntryHandler(previous, anyThread);

    ScriptingMethod* update = thrower->GetMethod(kUpdate);
    ASSERT_NE(update, nullptr);
    // Asked after the frame has run, so the method has already been called by the time its entry
    // is inspected.
    EXPECT_NE(update->directEntry, nullptr) << "Update was not called through the thunk";
    EXPECT_EQ(s_Exceptions.count, 1);
    // The type name without its namespace, a colon, then the text of the exception.
    EXPECT_EQ(s_Exceptions.message, "InvalidOperationException: first frame fails");
    EXPECT_NE(s_Exceptions.trace.find("ThrowsInFirstUpdate:Update"), std::string::npos) << s_Exceptions.trace;
    std::string file;
    int line = -1;
    ParseStackTraceFileAndLine(s_Exceptions.trace.c_str(), &line, &file);
    EXPECT_EQ(line, LineOfMarker("Tests/Managed/Scripts/LifeCycleScripts.cs", "// throw line")) << s_Exceptions.trace;

    const std::string frame = Events();
    // The two updates are neighbours in the log, so the next behaviour ran directly after the one
    // that threw.
    EXPECT_NE(frame.find("Update1,next.Update"), std::string::npos) << frame;
    EXPECT_NE(frame.find("next.LateUpdate"), std::string::npos) << frame;
}

TEST_F(MonoBehaviourLifeCycle, AScriptWhoseClassIsUnusableIsRefusedByAddComponent)
{
    GameObject& gameObject = NewGameObject("refusing");
    MonoScript* missing = ScriptFor("LifeCycleRecorder");
    ASSERT_NE(missing, nullptr);
    MonoScript* abstractScript = CreateMonoScriptForClass(TestScriptClass("EventLog"));
    ASSERT_NE(abstractScript, nullptr);
    // A static class is abstract to the runtime.
    EXPECT_EQ(abstractScript->GetScriptType(), kScriptTypeClassIsAbstract);
    std::string error;
    // Refusal shows in two ways: a null component and a reason written to the error string.
    EXPECT_EQ(AddComponent(gameObject, MonoBehaviour::kClassID, abstractScript, &error), nullptr);
    EXPECT_NE(error.find("can't be abstract"), std::string::npos) << error;
    // Created by this test directly, so it is destroyed here.
    DestroySingleObject(abstractScript);
}
