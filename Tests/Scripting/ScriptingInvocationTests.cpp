// Calls into managed code: argument lists, the checks before a call, exceptions caught and logged
// at the boundary, stack-trace locations, and string conversions.
#include "Tests/Scripting/ScriptingTestHost.h"

#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

namespace
{
// Runs calls from native code into one managed probe class and compares what comes back with what
// was logged. A fixture test takes a method record from the registry, puts arguments and, for
// instance methods, a target object on an invocation, and then invokes it. The probe counts its
// calls in a static field, so a test can tell a refused call from one that ran. Log captures stand
// beside the calls because errors and managed exceptions surface in the log, while the caller sees
// null or false. The later tests need no probe counter: they feed the trace parser, the message
// formatter and the string conversions from tables.
class ScriptingInvocationTest : public ::testing::Test
{
protected:
    // The static lives as long as the runtime, which is started once for the whole program, so
    // without this reset a test would also see the calls of the tests before it. The probe member
    // is already set here, because member initializers run before SetUp.
    void SetUp() override { WriteStaticInt(probe, "s_Calls", 0); }
    int Calls() { return ReadStaticInt(probe, "s_Calls"); }
    // Records come from the manager's registry and are shared by the tests of this fixture, so
    // what one call leaves on a record, such as its direct entry, is seen by later tests too. With
    // flags 0 neither the instance or static kind nor the parameter count restricts the match.
    ScriptingMethod* Method(const char* name, int flags = 0)
    {
        return GetMonoManager().GetScriptingMethodRegistry().GetMethod(probe, name, flags);
    }
    // The caller names the type: the box must be non-null and hold a value of exactly that size,
    // since sizeof(T) bytes are copied out whatever class the box has.
    template<class T>
    T Unbox(MonoObject* boxed)
    {
        T value;
        std::memcpy(&value, mono_object_unbox(boxed), sizeof(value));
        return value;
    }

    MonoClass* probe = TestScriptClass("InvocationProbe");
};
}

TEST_F(ScriptingInvocationTest, ArgumentsOfEachKindReachTheMethod)
{
    // Three ways to name the target are used in this test: class and method name, then namespace,
    // class and method name, and then a record already looked up.
    ScriptingInvocation add(probe, "Add");
    add.arguments.AddInt(40);
    add.arguments.AddInt(-2);
    ASSERT_TRUE(add.Check());
    // 40 + (-2) = 38, which also shows that a negative int keeps its sign on the way through the
    // argument list.
    EXPECT_EQ(Unbox<int>(add.InvokeReturningObject()), 38);

    ScriptingInvocation half("MirelTests", "InvocationProbe", "Half");
    half.arguments.AddFloat(3.0f);
    EXPECT_FLOAT_EQ(Unbox<float>(half.InvokeReturningObject()), 1.5f);

    ScriptingInvocation negate(Method("Not"));
    negate.arguments.AddBoolean(false);
    // Left without a value, so the null check after the call holds only if the invoke writes null
    // here when nothing was thrown.
    MonoObject* exception;
    EXPECT_TRUE(negate.InvokeReturningBool(&exception));
    EXPECT_EQ(exception, nullptr);

    ScriptingInvocation echo(Method("Echo"));
    // Seven UTF-8 bytes but five UTF-16 units: the text is converted on the way in and back on the
    // way out, so equality covers both directions.
    echo.arguments.AddString("grüße");
    EXPECT_EQ(ScriptingStringToStdString(reinterpret_cast<MonoString*>(echo.InvokeReturningObject())), "grüße");

    // mono_object_new only allocates; the constructor has to be run separately before the
    // instance's state means anything.
    MonoObject* instance = mono_object_new(mono_domain_get(), probe);
    ScriptingObjectCallDefaultConstructorLogged(instance);
    ScriptingInvocation isProbe(Method("IsProbe"));
    isProbe.arguments.AddObject(instance);
    EXPECT_TRUE(isProbe.Check());
    EXPECT_TRUE(isProbe.InvokeReturningBool(&exception));

    ScriptingInvocationNoArgs value(Method("Value"));
    // Value is an instance method, so the target must be set before the call; InvokeChecked would
    // otherwise refuse it and return null, which Unbox can't take.
    value.object = instance;
    EXPECT_EQ(Unbox<int>(value.InvokeChecked()), 7);
    // Add, Half, Not, Echo, IsProbe and Value make six. The constructor call and the separate
    // Check calls add nothing.
    EXPECT_EQ(Calls(), 6);
}

TEST_F(ScriptingInvocationTest, CheckRefusesImpossibleCallsWithTheirMessages)
{
    // No constructor is run on this instance, which is enough here because the one case that uses
    // it is refused before managed code is reached.
    MonoObject* instance = mono_object_new(mono_domain_get(), probe);
    struct Case
    {
        ScriptingMethod* method;
        MonoObject* object;
        const char* error;
    };
    // The rows cover a missing method, an instance method without a target and a static method
    // with one. The last shows that a superfluous object is an error and isn't ignored.
    const Case cases[] = {
        {nullptr, nullptr, "Failed to call function because it was null"},
        {Method("Value"), nullptr, "Failed to call instance function Value because the no object was provided"},
        {Method("Count"), instance, "Failed to call static function Count because an object was provided"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        LogCapture capture;
        ScriptingInvocationNoArgs invocation(c.method);
        invocation.object = c.object;
        EXPECT_FALSE(invocation.Check());
        EXPECT_EQ(invocation.InvokeChecked(), nullptr);
        // Two entries: one from Check and one from InvokeChecked, which repeats the check itself.
        // A caller that runs both on a bad call therefore logs the message twice.
        EXPECT_EQ(capture.CountMatching(kLogTypeError, c.error), 2u);
    }
    // Reading the counter after the loop proves that InvokeChecked stopped before the managed side
    // in all three cases.
    EXPECT_EQ(Calls(), 0);
}

TEST_F(ScriptingInvocationTest, ArgumentsThatDoNotFitTheSignatureFailCheckSilently)
{
    // One capture spans the whole test, so the final check covers the refusals and the accepted
    // calls together. Unlike a wrong target object, a misfit argument list leaves no message, and
    // the caller has to act on the false result.
    LogCapture capture;
    ScriptingInvocation tooFew(Method("Add"));
    tooFew.arguments.AddInt(1);
    EXPECT_FALSE(tooFew.Check());

    ScriptingInvocation tooMany(Method("Add"));
    // Adds 0, 1 and 2 to a method that takes two parameters. Check fails on the count of 3, and
    // passes once AdjustArgumentCount has brought it down to 2.
    for (int i = 0; i < 3; ++i)
        tooMany.arguments.AddInt(i);
    EXPECT_FALSE(tooMany.Check());
    tooMany.AdjustArgumentCount();
    EXPECT_EQ(tooMany.arguments.count, 2);
    EXPECT_TRUE(tooMany.Check());

    ScriptingInvocation unrelated(Method("IsProbe"));
    // A managed string is a valid object but not an instance of the parameter's class, so the
    // refusal comes from comparing classes and not from the number of arguments, which is right.
    unrelated.arguments.AddObject(reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), "not a probe")));
    EXPECT_FALSE(unrelated.Check());

    ScriptingInvocation null(Method("IsProbe"));
    // Null has no class to compare and is accepted for a reference parameter, so the managed
    // method has to be ready to receive it.
    null.arguments.AddObject(nullptr);
    EXPECT_TRUE(null.Check());
    EXPECT_TRUE(capture.NothingLogged());
}

TEST_F(ScriptingInvocationTest, AnEleventhArgumentIsRefusedAndNothingIsWrittenPastTheList)
{
    LogCapture capture;
    ScriptingArguments arguments;
    // The values 0 to 9 fill the ten places and the value 10 is refused. The string added
    // afterwards is refused as well, so the limit holds for both kinds of argument tried here.
    for (int i = 0; i < 11; ++i)
        arguments.AddInt(i);
    arguments.AddString("overflow");
    EXPECT_EQ(arguments.count, 10);
    // The last place still points to the 9 written by the tenth call, so neither refused argument
    // replaced it.
    EXPECT_EQ(*static_cast<int*>(arguments.arguments[9]), 9);
    // One message for the refused int and one for the refused string: a refusal is reported each
    // time and not just on the first overflow.
    EXPECT_EQ(capture.CountMatching(kLogTypeError, "more than 10 arguments"), 2u);
}

TEST_F(ScriptingInvocationTest, AThrownExceptionIsLoggedOnceWithItsTraceAndTheCallerGoesOn)
{
    LogCapture capture;
    ScriptingInvocationNoArgs thrower(Method("Throw"));
    MonoObject* exception = nullptr;
    // A throw gives a null result, and so does a void method; the exception output is what tells
    // the two apart.
    EXPECT_EQ(thrower.Invoke(&exception), nullptr);
    ASSERT_NE(exception, nullptr);
    std::vector<LogCapture::Entry> entries = capture.Entries();
    // The size is asserted before entry 0 is read, because indexing an empty vector is undefined.
    // It also rules out a second entry for the same throw.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].severity, kLogTypeException);
    EXPECT_EQ(entries[0].message, "InvalidOperationException: probe failure");

    // The call after it runs normally.
    ScriptingInvocationNoArgs count(Method("Count"));
    count.InvokeIgnoringResult();
    // Throw raises the counter before it throws and Count raises it once more, giving 2.
    EXPECT_EQ(Calls(), 2);

    capture.Clear();
    ScriptingInvocationNoArgs quiet(Method("Throw"));
    // Turns off the log entry only. The exception still reaches the caller through the output, so
    // a caller that sets this flag takes over the reporting.
    quiet.logException = false;
    EXPECT_EQ(quiet.Invoke(&exception), nullptr);
    EXPECT_NE(exception, nullptr);
    EXPECT_TRUE(capture.NothingLogged());
    MonoObject* ignored;
    // A throwing method has no result to unbox, so the bool form answers false. The caller must
    // look at the exception to tell that from a method that returned false.
    EXPECT_FALSE(quiet.InvokeReturningBool(&ignored));
}

namespace
{
// The log handler is a plain function pointer and can't carry state, so the trace goes through
// this variable. It holds only the latest entry's trace, and a test clears it before the call it
// wants to observe.
std::string s_LoggedTrace;
void RecordTrace(const char*, const char* stackTrace, int)
{
    // Null is mapped to an empty string, because assigning a null pointer to std::string is
    // undefined.
    s_LoggedTrace = stackTrace ? stackTrace : "";
}
}

TEST_F(ScriptingInvocationTest, TheLoggedTraceNamesTheThrowingScriptFrameWithItsFile)
{
    bool anyThread = false;
    // The handler and its thread flag belong together: both are read before the recorder is
    // installed and both are handed back after the call, or later tests would go on logging into
    // s_LoggedTrace.
    LogEntryHandler previous = GetLogEntryHandler(&anyThread);
    SetLogEntryHandler(&RecordTrace, true);
    s_LoggedTrace.clear();
    ScriptingInvocationNoArgs thrower(Method("Throw"));
    thrower.InvokeIgnoringResult();
    SetLogEntryHandler(previous, anyThread);
    EXPECT_NE(s_LoggedTrace.find("MirelTests.InvocationProbe:Throw()"), std::string::npos) << s_LoggedTrace;
    EXPECT_NE(s_LoggedTrace.find("HostProbes.cs:"), std::string::npos) << s_LoggedTrace;
    std::string file;
    // Starts at -1 so that the check for a positive number fails if the parser finds no location.
    // Here it is fed a trace the runtime really produced, not a hand-written one.
    int line = -1;
    ParseStackTraceFileAndLine(s_LoggedTrace.c_str(), &line, &file);
    EXPECT_NE(file.find("HostProbes.cs"), std::string::npos);
    EXPECT_GT(line, 0);
}

TEST_F(ScriptingInvocationTest, AScriptUpdateThatThrowsEveryFrameIsLoggedEveryFrame)
{
    MonoClass* behaviour = TestScriptClass("ThrowingBehaviour");
    // Reset for the same reason as the probe's counter: the static outlasts a single test.
    WriteStaticInt(behaviour, "s_Updates", 0);
    MonoObject* instance = mono_object_new(mono_domain_get(), behaviour);
    LogCapture capture;
    for (int frame = 0; frame < 3; ++frame)
    {
        // A new invocation is built for each of the three frames, as an engine loop would do, so
        // nothing about the earlier throw is carried over in the invocation itself.
        ScriptingInvocationNoArgs update(behaviour, "Update");
        update.object = instance;
        EXPECT_EQ(update.InvokeChecked(), nullptr);
    }
    // Update raises the counter before it throws, so 3 means that an exception in one frame didn't
    // keep the method from being called in the next.
    EXPECT_EQ(ReadStaticInt(behaviour, "s_Updates"), 3);
    // Three equal messages give three entries; repeated exceptions are not folded into one.
    EXPECT_EQ(capture.CountMatching(kLogTypeException, "InvalidOperationException: Update failed on purpose"), 3u);
}

TEST_F(ScriptingInvocationTest, StaticCallsByNameReportMissingMethodsAndClasses)
{
    LogCapture capture;
    // Neither of the next two calls finds a method, so this one-element array is never matched
    // against a signature.
    void* arguments[] = {nullptr};
    EXPECT_EQ(CallStaticMonoMethod(probe, "NoSuchMethod", arguments), nullptr);
    EXPECT_TRUE(capture.ExactlyOneError("Couldn't call method NoSuchMethod in class InvocationProbe because it wasn't found."));
    capture.Clear();
    EXPECT_EQ(CallStaticMethodByClassName("NoSuchClass", "Run", arguments), nullptr);
    EXPECT_TRUE(capture.ExactlyOneError("Couldn't call method Run because the class NoSuchClass couldn't be found."));
    capture.Clear();
    // A null argument array is accepted for a method without parameters.
    CallStaticMonoMethod(probe, "Count", nullptr);
    // Exactly 1, because the two failed lookups above ran nothing.
    EXPECT_EQ(Calls(), 1);
    EXPECT_EQ(CallStaticMonoMethod(probe, "Throw", nullptr), nullptr);
    EXPECT_EQ(capture.CountMatching(kLogTypeException, "probe failure"), 1u);
}

TEST_F(ScriptingInvocationTest, NestedExceptionsAreLoggedWithTheInnermostMessage)
{
    LogCapture capture;
    ScriptingInvocationNoArgs nested(Method("ThrowNested"));
    // The probe throws one exception inside another. The entry's heading is taken from the inner
    // one, so the outer message can't be relied on in the log.
    nested.InvokeIgnoringResult();
    EXPECT_TRUE(capture.ExactlyOne(kLogTypeException, "ArgumentException: inner"));
}

TEST(ScriptingStackTrace, FileAndLineComeFromTheFirstScriptFrame)
{
    char cwd[4096];
    // Absolute paths count as project files when they lie under the working directory, so the
    // expected values are built from it at run time.
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    const std::string project = std::string(cwd) + "/";
    struct Case
    {
        std::string trace;
        // True when the first location lies outside the project, whether or not a later frame lies
        // inside it. It is false both for a direct hit and when no location exists, so it doesn't
        // tell whether one was found; file and line do.
        bool result;
        std::string file;
        int line;
    };
    // In the fourth row two engine frames are passed over and S.cs:44 is taken. In the fifth no
    // frame belongs to the project, so the first location, E.cs:5, is used. The second row shows
    // backslashes turned into slashes, and the last an opened location that has no colon and
    // counts as none.
    const Case cases[] = {
        {"A:B() (at Assets/Script.cs:12)\n", false, "Assets/Script.cs", 12},
        {"A:B() (at Assets\\Sub\\Script.cs:7)\n", false, "Assets/Sub/Script.cs", 7},
        {"A:B() (at " + project + "Script.cs:3)\n", false, project + "Script.cs", 3},
        {"E:F() (at /usr/src/engine/E.cs:5)\nG:H() (at /usr/src/engine/G.cs:9)\nS:T() (at Assets/S.cs:44)\n", true,
         "Assets/S.cs", 44},
        {"E:F() (at /usr/src/engine/E.cs:5)\nG:H() (at /usr/src/G.cs:9)\n", true, "/usr/src/engine/E.cs", 5},
        {"no location at all\n", false, "", -1},
        {"A:B() (at no colon after it", false, "", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.trace);
        std::string file;
        // The rows without a location expect an empty file and -1, the values set here, so a
        // caller can detect a miss by presetting them.
        int line = -1;
        EXPECT_EQ(ParseStackTraceFileAndLine(c.trace.c_str(), &line, &file), c.result);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(line, c.line);
    }
}

TEST(ScriptingExceptionMessages, AreCutToTheBuffer)
{
    std::string longText(6000, 'y');
    // The formatter takes a va_list, so this wrapper opens one and closes it. The result is stored
    // before va_end because the list must not be used afterwards.
    auto format = [](const char* text, ...) {
        va_list arguments;
        va_start(arguments, text);
        std::string message = FormatScriptingExceptionMessage(text, arguments);
        va_end(arguments);
        return message;
    };
    // 6000 characters come back as 5119: text that is too long is cut without an error, while the
    // short message below passes through whole.
    EXPECT_EQ(format("%s", longText.c_str()).size(), 5119u);
    EXPECT_EQ(format("Tag: %s is not defined!", "Enemy"), "Tag: Enemy is not defined!");
}

TEST(ScriptingStrings, ConversionTable)
{
    struct Case
    {
        std::string utf8;
        int units; // expected UTF-16 length
    };
    // Byte count and unit count differ outside ASCII: the German word has 7 bytes and 5 units, and
    // the last entry has 4 bytes and 2 units, a surrogate pair. Managed lengths count units, so
    // they can't be used as byte sizes.
    const Case cases[] = {
        {"", 0}, {"ascii", 5}, {std::string(256, 'a'), 256}, {std::string(257, 'b'), 257}, {"grüße", 5}, {"\xF0\x9F\x98\x80", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.utf8.size());
        MonoString* string = CreateScriptingStringFromStdString(c.utf8);
        ASSERT_NE(string, nullptr);
        EXPECT_EQ(GetScriptingStringLength(string), c.units);
        EXPECT_EQ(ScriptingStringToStdString(string), c.utf8);
    }
    // A lead byte without its continuation, an overlong form, an encoded surrogate and a byte that
    // UTF-8 never uses. Malformed input gives an empty managed string, not null, and the good "ok"
    // before the last bad byte is dropped too.
    const char* invalid[] = {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "ok\xFF"};
    for (const char* text : invalid)
    {
        MonoString* string = CreateScriptingString(text);
        ASSERT_NE(string, nullptr);
        EXPECT_EQ(GetScriptingStringLength(string), 0);
    }
    EXPECT_EQ(ScriptingStringToStdString(nullptr), "");
    // Eight units with a zero at index 3. The managed string keeps them all, but this conversion
    // stops at the zero and yields the first three.
    EXPECT_EQ(ScriptingStringToCppString(mono_string_new_len(mono_domain_get(), "cut\0here", 8)), "cut");
    // The UTF-16 overload gets no length, so the closing zero is what ends the text.
    const uint16_t units[] = {'h', 'i', 0};
    EXPECT_EQ(ScriptingStringToStdString(CreateScriptingStringFromUTF16(units)), "hi");
    // The second unit, 0x00E9, lies above 0x7F, so one such character is enough to make both the
    // test and the narrowing fail.
    const uint16_t wide[] = {'a', 0x00E9};
    char narrow[2];
    EXPECT_FALSE(IsAsciiUTF16(wide, 2));
    EXPECT_FALSE(ConvertAsciiUTF16ToChars(wide, 2, narrow));
}

TEST(ScriptingObjects, DefaultConstructorsAndBoxedBooleans)
{
    MonoClass* constructed = TestScriptClass("ConstructorProbe");
    WriteStaticInt(constructed, "s_Constructed", 0);
    MonoObject* object = mono_object_new(mono_domain_get(), constructed);
    MonoObject* exception = nullptr;
    // Allocation ran no constructor, so the count of 1 below comes from this call alone.
    ScriptingObjectCallDefaultConstructor(object, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(ReadStaticInt(constructed, "s_Constructed"), 1);

    LogCapture capture;
    MonoObject* throwing = mono_object_new(mono_domain_get(), TestScriptClass("ThrowingConstructorProbe"));
    ScriptingObjectCallDefaultConstructorLogged(throwing);
    // A null object is ignored without a message, which is why the single entry expected next
    // belongs to the throwing constructor.
    ScriptingObjectCallDefaultConstructorLogged(nullptr);
    EXPECT_TRUE(capture.ExactlyOne(kLogTypeException, "NotSupportedException: no construction"));

    mono_bool yes = 1, no = 0;
    int one = 1;
    EXPECT_TRUE(ScriptingObjectIsBoxedTrue(mono_value_box(mono_domain_get(), mono_get_boolean_class(), &yes)));
    EXPECT_FALSE(ScriptingObjectIsBoxedTrue(mono_value_box(mono_domain_get(), mono_get_boolean_class(), &no)));
    // The value is 1 but the box is an Int32, so the answer is false: the class of the box counts
    // and not only its bits.
    EXPECT_FALSE(ScriptingObjectIsBoxedTrue(mono_value_box(mono_domain_get(), mono_get_int32_class(), &one)));
    EXPECT_FALSE(ScriptingObjectIsBoxedTrue(nullptr));
    EXPECT_EQ(GetScriptingArraySize(nullptr), 0);
    EXPECT_EQ(GetScriptingArraySize(mono_array_new(mono_domain_get(), mono_get_int32_class(), 4)), 4);
}

// Instance methods without parameters that return nothing are called through the runtime's
// unmanaged thunk once they have been called on the main thread; everything else keeps the invoke.
// Both paths must look the same to the caller: results, side effects and the logged exception.
TEST_F(ScriptingInvocationTest, OnlyInstanceMethodsWithoutParametersReturningNothingGetADirectEntry)
{
    MonoObject* instance = mono_object_new(mono_domain_get(), probe);
    // Runs the default constructor, which mono_object_new leaves out; the values read at the end
    // of this test start from 7.
    mono_runtime_object_init(instance);
    struct Case
    {
        const char* name;
        int flags;
        bool direct;
    };
    const Case cases[] = {
        {"Bump", kScriptingMethodInstanceOnly, true},   // void, no parameters
        {"Value", kScriptingMethodInstanceOnly, false}, // returns a value: the invoke boxes it
        {"IsSeven", kScriptingMethodInstanceOnly, false},
        {"Count", kScriptingMethodStaticOnly, false},   // static
        {"Add", kScriptingMethodStaticOnly, false},     // parameters
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptingMethod* method = Method(c.name, c.flags);
        ASSERT_NE(method, nullptr);
        ScriptingInvocation call(method);
        // The target is set only for instance methods, because a static call with an object is
        // refused.
        if (method->instance)
            call.object = instance;
        // Add is the one case with parameters; extra arguments on the others would not fit their
        // signatures.
        if (std::strcmp(c.name, "Add") == 0)
        {
            call.arguments.AddInt(2);
            call.arguments.AddInt(3);
        }
        MonoObject* exception = nullptr;
        call.Invoke(&exception);
        EXPECT_EQ(exception, nullptr);
        // Looked at only after the call, since the first invoke on the main thread is what fills
        // the entry. For the other four methods it stays null even after a successful call.
        EXPECT_EQ(method->directEntry != nullptr, c.direct);
    }

    // Through the thunk: the side effect happens and the result is null, as the invoke gives for void.
    ScriptingInvocationNoArgs bump(Method("Bump", kScriptingMethodInstanceOnly));
    bump.object = instance;
    // The same name and flags give back the record used in the loop, so its entry is already there
    // and this second Bump takes the direct path.
    ASSERT_NE(bump.method->directEntry, nullptr);
    EXPECT_EQ(bump.InvokeReturningObject(), nullptr);
    ScriptingInvocationNoArgs value(Method("Value", kScriptingMethodInstanceOnly));
    value.object = instance;
    MonoObject* boxed = value.InvokeReturningObject();
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(Unbox<int32_t>(boxed), 9); // 7, bumped twice
    ScriptingInvocationNoArgs isSeven(Method("IsSeven", kScriptingMethodInstanceOnly));
    isSeven.object = instance;
    MonoObject* exception = nullptr;
    // The value is 9 by now, so false is the real answer of a method that still goes through the
    // invoke and has its boxed result read.
    EXPECT_FALSE(isSeven.InvokeReturningBool(&exception));
}

TEST_F(ScriptingInvocationTest, AThrowThroughTheThunkIsLoggedOnceWithItsTraceAndTheNextCallRuns)
{
    MonoObject* instance = mono_object_new(mono_domain_get(), probe);
    mono_runtime_object_init(instance);
    ScriptingMethod* method = Method("BumpThenThrow", kScriptingMethodInstanceOnly);
    ASSERT_NE(method, nullptr);
    {
        ScriptingInvocationNoArgs first(method);
        first.object = instance;
        // Takes in the exception of the warm-up call, and ends with this block so that the later
        // capture starts from nothing.
        LogCapture quiet;
        first.InvokeIgnoringResult(); // the first call makes the thunk
    }
    // The entry exists although the first call threw, so the calls that follow do test the thunk.
    ASSERT_NE(method->directEntry, nullptr);

    bool anyThread = false;
    LogEntryHandler previous = GetLogEntryHandler(&anyThread);
    s_LoggedTrace.clear();
    LogCapture capture;
    ScriptingInvocationNoArgs thrower(method);
    thrower.object = instance;
    MonoObject* exception = nullptr;
    EXPECT_EQ(thrower.Invoke(&exception), nullptr);
    EXPECT_NE(exception, nullptr);
    EXPECT_TRUE(capture.ExactlyOne(kLogTypeException, "ArgumentException: instance failure"));
    // Checks the total as well as the match: an extra entry of another severity would pass the
    // line above but fail here.
    EXPECT_EQ(capture.Count(), 1u);

    // Throws once more, this time with the recorder in place, because the trace text is examined
    // separately from the captured messages.
    SetLogEntryHandler(&RecordTrace, true);
    thrower.InvokeIgnoringResult();
    SetLogEntryHandler(previous, anyThread);
    EXPECT_NE(s_LoggedTrace.find("MirelTests.InvocationProbe:BumpThenThrow()"), std::string::npos) << s_LoggedTrace;
    EXPECT_NE(s_LoggedTrace.find("HostProbes.cs:"), std::string::npos) << s_LoggedTrace;

    // The engine went on: the next call through a thunk runs normally.
    ScriptingInvocationNoArgs bump(Method("Bump", kScriptingMethodInstanceOnly));
    bump.object = instance;
    bump.InvokeIgnoringResult();
    ScriptingInvocationNoArgs value(Method("Value", kScriptingMethodInstanceOnly));
    value.object = instance;
    // BumpThenThrow ran three times, once to make the thunk and twice through it, and Bump ran
    // once: 7 + 3 + 1 = 11. A throw therefore doesn't undo what the method had already changed.
    EXPECT_EQ(Unbox<int32_t>(value.InvokeReturningObject()), 7 + 4);
}
