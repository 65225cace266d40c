// Calls by name into C# behaviours: SendMessage and its broadcast and upward forms with string,
// number and object arguments, the shell's native (method, string) entry, engine messages, and
// Invoke, InvokeRepeating and CancelInvoke through the delayed calls.
#include "Tests/Scripting/ScriptSceneFixture.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingMessages.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Receivers log each call with their tag, so one string from Events shows who was called, in which
// order and with what argument. ScriptMessages sends by name from native code and checks the
// return value, the log of the receivers and the engine log. Invokes builds on it with a driver
// script that does the scheduling from managed code, and moves time forward through the step given
// to Frame. Events empties the log, so tests call it after set-up to start from nothing.
class ScriptMessages : public ScriptSceneFixture
{
protected:
    MonoBehaviour* AddReceiver(GameObject& gameObject, const char* tag)
    {
        MonoBehaviour* receiver = AddScript(gameObject, "MessageReceiver");
        MonoClassField* field = mono_class_get_field_from_name(TestScriptClass("MessageReceiver"), "m_Tag");
        // A string is a reference, so the object pointer itself is passed rather than the address
        // of a variable.
        mono_field_set_value(receiver->GetInstance(), field, mono_string_new(mono_domain_get(), tag));
        return receiver;
    }

    // The C++ type of the argument picks the managed type: Boxed(2) is an Int32, Boxed(-2.75f) a
    // Single and Boxed(0.25) a Double. The literals in the tests therefore decide which conversion
    // is exercised.
    static MonoObject* Boxed(int value) { return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value); }
    static MonoObject* Boxed(float value) { return mono_value_box(mono_domain_get(), mono_get_single_class(), &value); }
    static MonoObject* Boxed(double value) { return mono_value_box(mono_domain_get(), mono_get_double_class(), &value); }
    static MonoObject* Text(const char* text) { return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text)); }

    void Parent(GameObject& child, GameObject& parent)
    {
        child.QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>());
    }
};
}

TEST_F(ScriptMessages, SendMessageConvertsNumbersAndPassesStringsToEveryScriptOfTheObject)
{
    GameObject& gameObject = NewGameObject("receiver");
    AddReceiver(gameObject, "R1");
    AddReceiver(gameObject, "R2");
    Events();
    struct Case
    {
        const char* method;
        MonoObject* argument;
        const char* expected;
    };
    // Conversion goes both ways between numbers: an Int32 of 2 reaches a float parameter as 2, and
    // a Single of -2.75 reaches an int parameter as -2, cut toward zero and not rounded to -3. A
    // Double is narrowed to float.
    const Case cases[] = {
        {"NoArgument", nullptr, "R1.NoArgument,R2.NoArgument"},
        {"NoArgument", Boxed(3), "R1.NoArgument,R2.NoArgument"}, // an argument to a method without one is dropped
        {"TakesString", Text("hi"), "R1.TakesString(hi),R2.TakesString(hi)"},
        {"TakesFloat", Boxed(2), "R1.TakesFloat(2),R2.TakesFloat(2)"},
        {"TakesFloat", Boxed(0.25), "R1.TakesFloat(0.25),R2.TakesFloat(0.25)"},
        {"TakesInt", Boxed(-2.75f), "R1.TakesInt(-2),R2.TakesInt(-2)"},
        {"TakesInt", Boxed(7), "R1.TakesInt(7),R2.TakesInt(7)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        LogCapture capture;
        EXPECT_TRUE(SendScriptingMessage(gameObject, c.method, c.argument));
        // Reading the log also empties it, so each case sees only its own two calls.
        EXPECT_EQ(Events(), c.expected);
        EXPECT_TRUE(capture.NothingLogged());
    }
}

TEST_F(ScriptMessages, ArgumentsThatDoNotFitAreReportedAndNothingIsCalledWrongly)
{
    GameObject& gameObject = NewGameObject("receiver");
    AddReceiver(gameObject, "R");
    Events();
    {
        // A string for an int goes to the reflection path, which refuses it; the error is logged.
        LogCapture capture;
        // The text is not parsed as a number, even though it would fit; only numeric types are
        // converted.
        SendScriptingMessage(gameObject, "TakesInt", Text("5"));
        EXPECT_EQ(Events(), "");
        EXPECT_EQ(capture.CountMatching(kLogTypeException, "MissingMethodException"), 1u);
    }
    {
        LogCapture capture;
        SendScriptingMessage(gameObject, "TakesTwo", Boxed(1));
        EXPECT_TRUE(capture.ExactlyOneError("Failed to call function TakesTwo of class MessageReceiver\n"
                                            "Calling function TakesTwo with 1 parameter but the function requires 2."));
    }
    {
        LogCapture capture;
        // A null argument counts as no argument at all, which is why the message speaks of no
        // parameters instead of a type that does not fit.
        SendScriptingMessage(gameObject, "TakesInt", nullptr);
        EXPECT_TRUE(capture.ExactlyOneError("Calling function TakesInt with no parameters but the function requires 1."));
    }
    {
        LogCapture capture;
        // True means that a receiver was found, not that it succeeded; the exception is logged and
        // does not reach the caller.
        EXPECT_TRUE(SendScriptingMessage(gameObject, "Throws", nullptr));
        EXPECT_EQ(capture.CountMatching(kLogTypeException, "receiver fails"), 1u);
    }
    LogCapture capture;
    // Without a receiver the false result is the only sign; at this level nothing is logged.
    EXPECT_FALSE(SendScriptingMessage(gameObject, "NoSuchMethod", nullptr));
    EXPECT_TRUE(capture.NothingLogged());
}

TEST_F(ScriptMessages, InactiveObjectsReceiveNothingAndADestroyedObjectStopsTheWalk)
{
    GameObject& inactive = NewGameObject("inactive", false);
    AddReceiver(inactive, "I");
    {
        LogCapture capture;
        EXPECT_FALSE(SendScriptingMessage(inactive, "NoArgument", nullptr));
        EXPECT_TRUE(capture.NothingLogged());
    }
    GameObject& doomed = NewGameObject("doomed");
    AddReceiver(doomed, "D1");
    AddReceiver(doomed, "D2");
    Events();
    // D1 destroys the object inside its own call. The second receiver is skipped, yet the result
    // is still true because one was reached.
    EXPECT_TRUE(SendScriptingMessage(doomed, "DestroysGameObject", nullptr));
    EXPECT_EQ(Events(), "D1.DestroysGameObject");
}

TEST_F(ScriptMessages, BroadcastGoesDownTheHierarchyAndUpwardsGoesToTheRoot)
{
    GameObject& root = NewGameObject("root");
    GameObject& child = NewGameObject("child");
    GameObject& grandChild = NewGameObject("grandchild");
    Parent(child, root);
    Parent(grandChild, child);
    AddReceiver(root, "root");
    AddReceiver(child, "child");
    AddReceiver(grandChild, "grand");
    Events();
    EXPECT_TRUE(BroadcastScriptingMessage(root, "NoArgument", nullptr));
    // The object the broadcast starts from is included, and parents come before their children.
    EXPECT_EQ(Events(), "root.NoArgument,child.NoArgument,grand.NoArgument");
    EXPECT_TRUE(SendScriptingMessageUpwards(grandChild, "NoArgument", nullptr));
    EXPECT_EQ(Events(), "grand.NoArgument,child.NoArgument,root.NoArgument");
    // The plain form stays on its own object, although child has both a parent and a child that
    // would answer.
    EXPECT_TRUE(SendScriptingMessage(child, "NoArgument", nullptr));
    EXPECT_EQ(Events(), "child.NoArgument");
}

TEST_F(ScriptMessages, TheNativeEntryDeliversAStringAndAMethodThatIsACoroutineStartsRunning)
{
    GameObject& gameObject = NewGameObject("plugin manager");
    AddReceiver(gameObject, "P");
    Events();
    EXPECT_TRUE(SendScriptingMessageWithString(gameObject, "TakesString", "video ready"));
    EXPECT_EQ(Events(), "P.TakesString(video ready)");
    EXPECT_TRUE(SendScriptingMessageWithString(gameObject, "Routine", "x"));
    // The first step runs inside the call itself, before any frame; the second waits for the next
    // Frame.
    EXPECT_EQ(Events(), "P.Routine(x).0");
    Frame();
    EXPECT_EQ(Events(), "P.Routine(x).1");
}

TEST_F(ScriptMessages, EngineMessagesReachDisabledBehavioursWithTheirArgument)
{
    GameObject& gameObject = NewGameObject("paused");
    // Disabled only after it was added, so its Awake and OnEnable are logged and then dropped by
    // the Events call below.
    AddRecorder(gameObject, "A")->SetEnabled(false);
    Events();
    MessageData data;
    data.SetBool(true);
    SendMessageToEveryActiveGameObject(kOnApplicationPause, data);
    EXPECT_EQ(Events(), "A.OnApplicationPause(True)");
}

namespace
{
// Schedules through the InvokeDriver script, so a test covers the managed call as well as the
// native queue behind it. Value arguments are passed by address, which suffices because the call
// finishes before the local goes out of scope.
class Invokes : public ScriptMessages
{
protected:
    void SetUp() override
    {
        // Has to come first: the object and the driver are created in the scene that the base
        // set-up prepares.
        ScriptMessages::SetUp();
        m_Object = &NewGameObject("invoker");
        m_Driver = AddScript(*m_Object, "InvokeDriver");
        Events();
    }

    void ScheduleOnce(float delay)
    {
        void* arguments[] = {&delay};
        CallScript(m_Driver, "ScheduleOnce", arguments);
    }

    void ScheduleRepeating(float delay, float rate)
    {
        void* arguments[] = {&delay, &rate};
        CallScript(m_Driver, "ScheduleRepeating", arguments);
    }

    bool Pending(const char* name)
    {
        void* arguments[] = {mono_string_new(mono_domain_get(), name)};
        MonoObject* result = CallScript(m_Driver, "Pending", arguments);
        // The managed bool comes back boxed. A call that yields no object counts as not pending.
        return result && *static_cast<bool*>(mono_object_unbox(result));
    }

    GameObject* m_Object = nullptr;
    MonoBehaviour* m_Driver = nullptr;
};
}

TEST_F(Invokes, InvokeRunsOnceAfterItsDelayAndInvokeRepeatingRepeatsUntilCancelled)
{
    ScheduleOnce(0.25f);
    EXPECT_TRUE(Pending("Tick"));
    // Two steps of 0.1 reach 0.2, short of the delay of 0.25; the third reaches 0.3 and the call
    // runs.
    Frames(2, 0.1);
    EXPECT_EQ(Events(), "");
    Frame(0.1);
    EXPECT_EQ(Events(), "Tick");
    // A call without a repeat leaves the queue once it has run.
    EXPECT_FALSE(Pending("Tick"));
    Frames(3, 0.1);
    EXPECT_EQ(Events(), "");

    ScheduleRepeating(0.1f, 0.2f);
    // Counted from the scheduling, the calls fall due at 0.1, 0.3 and 0.5. Six steps end at 0.6,
    // before the fourth at 0.7.
    Frames(6, 0.1);
    EXPECT_EQ(Events(), "Repeat,Repeat,Repeat");
    void* arguments[] = {mono_string_new(mono_domain_get(), "Repeat")};
    CallScript(m_Driver, "Cancel", arguments);
    EXPECT_FALSE(Pending("Repeat"));
    // Long enough for the calls due at 0.7 and 0.9 to show, had the cancel missed them.
    Frames(4, 0.1);
    EXPECT_EQ(Events(), "");
}

TEST_F(Invokes, CancelInvokeTouchesOnlyItsNameAndItsBehaviour)
{
    GameObject& other = NewGameObject("other");
    MonoBehaviour* otherDriver = AddScript(other, "InvokeDriver");
    ScheduleOnce(0.1f);
    ScheduleRepeating(0.1f, 0.1f);
    float delay = 0.1f;
    void* arguments[] = {&delay};
    // The second driver now has a Tick of the same name and delay as the first, so only the owner
    // tells them apart.
    CallScript(otherDriver, "ScheduleOnce", arguments);
    void* name[] = {mono_string_new(mono_domain_get(), "Tick")};
    CallScript(m_Driver, "Cancel", name);
    // A step of 0.15 passes the due time of 0.1 but not the next repeat at 0.2, so Repeat appears
    // once.
    Frame(0.15);
    // Repeat comes from the first driver, whose Tick was cancelled; the Tick is that of the other
    // driver.
    EXPECT_EQ(Events(), "Repeat,Tick");
    CallScript(m_Driver, "CancelAll");
    MonoObject* any = CallScript(m_Driver, "AnyPending");
    EXPECT_FALSE(*static_cast<bool*>(mono_object_unbox(any)));
    Frames(2, 0.15);
    EXPECT_EQ(Events(), "");
}

TEST_F(Invokes, ADisabledBehaviourStillRunsItsInvokesAndADestroyedOneNever)
{
    ScheduleOnce(0.1f);
    // Disabled while the call is already waiting. The enabled flag is not consulted when it falls
    // due.
    m_Driver->SetEnabled(false);
    Frame(0.15);
    EXPECT_EQ(Events(), "Tick");

    ScheduleOnce(0.1f);
    LogCapture capture;
    Destroy(*m_Object);
    Frames(2, 0.15);
    EXPECT_EQ(Events(), "");
    // The waiting call disappears with its behaviour, without an error about a missing target.
    EXPECT_TRUE(capture.NothingLogged());
}

TEST_F(Invokes, WithoutADelayedCallManagerAnInvokeIsRefusedWithAnError)
{
    // Empties the slot for the scheduling attempt only.
    SetGameManager(kDelayedCallManager, nullptr);
    LogCapture capture;
    ScheduleOnce(0.1f);
    EXPECT_TRUE(capture.ExactlyOneError("Invoke of 'Tick' can't be scheduled: there is no DelayedCallManager"));
    EXPECT_FALSE(Pending("Tick"));
    // Restored before the frames run, so that a call queued in spite of the error would show in
    // the log.
    SetGameManager(kDelayedCallManager, m_Calls);
    Frames(2, 0.1);
    EXPECT_EQ(Events(), "");
}

TEST_F(Invokes, ARepeatRateThatIsNeitherZeroNorAboveTheMinimumRaisesAndSchedulesNothing)
{
    struct Case
    {
        float rate;
        bool raises;
    };
    // The limit itself is refused: 0.00001 raises while 0.0001 passes. Zero is the one accepted
    // value below the limit, and negative rates raise.
    const Case cases[] = {{0.0f, false}, {0.0001f, false}, {0.00001f, true}, {0.000001f, true}, {-1.0f, true}};
    MonoClassField* error = mono_class_get_field_from_name(TestScriptClass("InvokeDriver"), "s_Error");
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), TestScriptClass("InvokeDriver"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        float rate = c.rate;
        void* arguments[] = {&rate};
        CallScript(m_Driver, "TryRepeatRate", arguments);
        MonoString* message = nullptr;
        // For a static of reference type the runtime writes the object pointer into the local,
        // which stays null when the script recorded no exception.
        mono_field_static_get_value(vtable, error, &message);
        if (c.raises)
            EXPECT_EQ(ScriptingStringToStdString(message), "Invoke repeat rate has to be larger than 0.00001F)");
        else
            EXPECT_EQ(message, nullptr);
        // A refused rate must also leave nothing in the queue, so pending is the exact opposite of
        // raising.
        EXPECT_EQ(Pending("Repeat"), !c.raises);
        // Clears what an accepted rate queued; otherwise the next case would find Repeat pending
        // from this one.
        CallScript(m_Driver, "CancelAll");
    }
}
