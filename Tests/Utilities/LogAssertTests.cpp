/*
 * Checks what the logging functions deliver to their receivers: the console printer, the entry
 * handler, the listeners and the preprocess callback. The tests install plain functions that
 * record into globals or static storage, log something, and compare the recorded level, severity
 * and text. Console and listeners get differently shaped text for the same entry, so the expected
 * strings differ between tests. The hooks are process-wide state, so a test has to remove its own
 * before the next one runs.
 */
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Thread.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Records what reaches the installed console printer (level and formatted text).
class ConsoleCapture
{
public:
    struct Line
    {
        int level;
        std::string text;
    };

    ConsoleCapture()
    {
        // The list is static because the printer callback is a plain function pointer. It outlives
        // each capture and is emptied here so that a new one starts with no lines.
        s_Lines.clear();
        SetConsoleOutputCallback(&ConsoleCapture::Print);
    }
    // Clears the callback rather than putting back an earlier one, so console captures must not be
    // nested.
    ~ConsoleCapture() { SetConsoleOutputCallback(nullptr); }

    const std::vector<Line>& Lines() const { return s_Lines; }

private:
    static void Print(int level, const char* format, va_list arguments)
    {
        char buffer[8192];
        std::vsnprintf(buffer, sizeof(buffer), format, arguments);
        s_Lines.push_back(Line{level, buffer});
    }

    inline static std::vector<Line> s_Lines;
};

TEST(LogModeTable, SeverityAndConsoleLevelFollowTheFirstMatchingRule)
{
    struct Case
    {
        int mode;
        int severity;
        int level;
    };
    // Severity and level follow separate orders when several bits are set. In 0x3 the severity
    // comes from 0x1 (error) while the level comes from 0x2 (1, where 0x1 alone gives 0). 0x804 is
    // an error by severity yet prints at 3, the level of 0x4.
    const Case cases[] = {
        {0x1, kLogTypeError, 0},        {0x2, kLogTypeAssert, 1},       {0x4, kLogTypeLog, 3},
        {0x200, kLogTypeWarning, 2},    {0x11, kLogTypeError, 0},       {0x8011, kLogTypeError, 0},
        {0x804, kLogTypeError, 3},      {0x4400, kLogTypeLog, 3},       {0x4200, kLogTypeWarning, 2},
        {0x4100, kLogTypeError, 0},     {0x20104, kLogTypeException, 3}, {0x1000, kLogTypeWarning, 0},
        {0, kLogTypeLog, 0},            {0x80, kLogTypeWarning, 2},     {0x100000, kLogTypeError, 0},
        {0x3, kLogTypeError, 1},        {0x8, kLogTypeLog, 0},          {0x20, kLogTypeLog, 0},
        {0x4000, kLogTypeLog, 0},       {0x8000, kLogTypeLog, 0},       {0x400, kLogTypeLog, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode);
        EXPECT_EQ(c.severity, LogModeToSeverity(c.mode));
        EXPECT_EQ(c.level, LogModeToConsoleLevel(c.mode));
    }
}

TEST(DebugLogMessage, PrintsTheMultiLineBlockWithTwoBlanksForAnEmptyFile)
{
    LogCapture log;
    ConsoleCapture console;
    // Mode 0x8011 counts as an error at level 0. With error code 0 the bracketed part leaves out
    // the Error field.
    DebugLogMessage("Couldn't load physics", 0, "", 358, 0x8011, 0, 0);

    ASSERT_EQ(1u, console.Lines().size());
    // Four lines: the message, a line holding one blank, file and line, an empty line.
    EXPECT_EQ(0, console.Lines()[0].level);
    EXPECT_EQ("Couldn't load physics\n \n(Filename:  Line: 358)\n\n", console.Lines()[0].text);
    EXPECT_TRUE(log.ExactlyOneError("Couldn't load physics"));
}

TEST(DebugLogMessage, PrintsTheErrorCodeWhenNotZero)
{
    ConsoleCapture console;
    DebugLogMessage("Broken", -3, "File.cpp", 12, kLogModeWarning, 0, 0);
    ASSERT_EQ(1u, console.Lines().size());
    EXPECT_EQ(2, console.Lines()[0].level);
    EXPECT_EQ("Broken\n \n(Error: -3 Filename: File.cpp Line: 12)\n\n", console.Lines()[0].text);
}

TEST(LogMessageToConsole, ChoosesTheFormatByErrorCodeAndNewline)
{
    struct Case
    {
        const char* message;
        const char* fullStackTrace;
        int errorCode;
        const char* expected;
    };
    // The fourth case builds "Oops", a newline, the full trace, a blank and a newline, then the
    // bracketed part with Error: 9. An empty trace takes the same path, which leaves a line
    // holding just the blank.
    const Case cases[] = {
        // One-line forms: only without a full stack trace and without a newline in the message.
        {"NullReferenceException", nullptr, 0, "NullReferenceException (Filename: Game.cs Line: 41)\n"},
        {"NullReferenceException", nullptr, 5, "NullReferenceException (Error: 5 Filename: Game.cs Line: 41)\n"},
        // A present (even empty) full stack trace adds a newline, hence the multi-line form.
        {"Oops", "", 0, "Oops\n \n(Filename: Game.cs Line: 41)\n\n"},
        {"Oops", "at Foo()", 9, "Oops\nat Foo() \n(Error: 9 Filename: Game.cs Line: 41)\n\n"},
        {"two\nlines", nullptr, 0, "two\nlines \n(Filename: Game.cs Line: 41)\n\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        ConsoleCapture console;
        LogMessageToConsole(c.message, "", c.fullStackTrace, c.errorCode, "Game.cs", 41, kLogModeManagedException, 0, 0);
        ASSERT_EQ(1u, console.Lines().size());
        EXPECT_EQ(3, console.Lines()[0].level);
        EXPECT_EQ(c.expected, console.Lines()[0].text);
    }
}

struct PreprocessRecord
{
    std::string message;
    int instanceID = 0;
    int mode = 0;
};
PreprocessRecord s_Preprocessed;

// Changes the file, line and both traces through its references and pointer, and the logger goes
// on with the new values. The message arrives as a const char pointer and stays as passed.
void RewritingPreprocess(const char* message, std::string& stackTrace, std::string& fullStackTrace, int, std::string& file,
                         int* line, int mode, int instanceID)
{
    s_Preprocessed.message = message;
    s_Preprocessed.instanceID = instanceID;
    s_Preprocessed.mode = mode;
    stackTrace = "short trace";
    fullStackTrace = "full trace";
    file = "Assets/Script.cs";
    *line = 77;
}

std::string s_HandlerStackTrace;
// Keeps the short trace, which is what the entry handler is given while the console gets the full
// one.
void RecordStackTrace(const char*, const char* stackTrace, int) { s_HandlerStackTrace = stackTrace; }

TEST(DebugLogMessage, PreprocessCallbackRewritesFileLineAndTracesButNotTheMessage)
{
    ConsoleCapture console;
    SetLogPreprocessCallback(&RewritingPreprocess);
    SetLogEntryHandler(&RecordStackTrace, true);
    WarningStringObject(std::string("Missing mesh"), 1234);
    // Both hooks are removed before the checks, because a failing ASSERT returns from the test and
    // would otherwise leave them installed.
    SetLogEntryHandler(nullptr, false);
    SetLogPreprocessCallback(nullptr);

    EXPECT_EQ("Missing mesh", s_Preprocessed.message);
    EXPECT_EQ(1234, s_Preprocessed.instanceID);
    EXPECT_EQ(kLogModeWarning, s_Preprocessed.mode);
    EXPECT_EQ("short trace", s_HandlerStackTrace);
    ASSERT_EQ(1u, console.Lines().size());
    EXPECT_EQ("Missing mesh\nfull trace \n(Filename: Assets/Script.cs Line: 77)\n\n", console.Lines()[0].text);
}

TEST(LogMacros, PassTheEmptyFileTheLineAndTheirMode)
{
    struct Case
    {
        int expectedSeverity;
        int expectedLevel;
    };
    ConsoleCapture console;
    LogCapture log;
    // The + 1 means the next line: ErrorString must stay directly below, or the line number
    // expected in the last check is wrong.
    int errorLine = __LINE__ + 1;
    ErrorString("e");
    WarningString(std::string("w"));
    LogString("l");
    AssertString("a");
    ErrorStringObject("eo", 5);

    const Case expected[] = {{kLogTypeError, 0}, {kLogTypeWarning, 2}, {kLogTypeLog, 3}, {kLogTypeAssert, 1},
                             {kLogTypeError, 0}};
    std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(5u, entries.size());
    ASSERT_EQ(5u, console.Lines().size());
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].expectedSeverity, entries[i].severity);
        EXPECT_EQ(expected[i].expectedLevel, console.Lines()[i].level);
    }
    EXPECT_EQ("e\n \n(Filename:  Line: " + std::to_string(errorLine) + ")\n\n", console.Lines()[0].text);
}

int s_ReentrantCalls = 0;
void HandlerThatLogs(const char*, const char*, int)
{
    ++s_ReentrantCalls;
    // This second entry must be dropped. If it reached this handler again, the calls would recurse
    // without end.
    ErrorString("logged from inside the handler");
}

TEST(LogMessageToConsole, DropsAnEntryLoggedFromInsideAHook)
{
    ConsoleCapture console;
    s_ReentrantCalls = 0;
    SetLogEntryHandler(&HandlerThatLogs, true);
    ErrorString("outer");
    SetLogEntryHandler(nullptr, false);

    EXPECT_EQ(1, s_ReentrantCalls);
    ASSERT_EQ(1u, console.Lines().size());
    EXPECT_EQ(0u, console.Lines()[0].text.find("outer"));

    // The guard is cleared afterwards: the next entry is logged normally.
    ErrorString("after");
    EXPECT_EQ(2u, console.Lines().size());
}

TEST(LogMessageToConsole, HandlerWithoutAnyThreadFlagOnlyHearsTheMainThread)
{
    // Makes the thread running the test count as the main thread.
    Thread::InitializeMainThreadID();
    for (bool anyThread : {false, true})
    {
        SCOPED_TRACE(anyThread);
        ConsoleCapture console;
        // Static so that the captureless lambda can reach it; reset because it survives from the
        // first pass to the second.
        static int s_Calls;
        s_Calls = 0;
        SetLogEntryHandler([](const char*, const char*, int) { ++s_Calls; }, anyThread);
        std::thread worker([] { ErrorString("from a worker"); });
        // Joining first keeps the two threads from adding to the recorded lines at the same time.
        worker.join();
        ErrorString("from the main thread");
        SetLogEntryHandler(nullptr, false);

        EXPECT_EQ(anyThread ? 2 : 1, s_Calls);
        // Printed either way.
        EXPECT_EQ(2u, console.Lines().size());
    }
}

std::vector<std::pair<int, std::string>> s_Heard;
void Listener(int severity, const char* format, va_list arguments)
{
    char buffer[256];
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    s_Heard.emplace_back(severity, buffer);
}

TEST(LogListeners, HearEachEntryUntilCleared)
{
    s_Heard.clear();
    AddLogListener(&Listener);
    // Listeners get a shorter form than the console: no filename or line, the error code only when
    // it is not zero, then two newlines.
    DebugLogMessage("with code", 42, "", 1, kLogModeError, 0, 0);
    WarningString("plain");
    ClearLogListeners();
    ErrorString("not heard");

    ASSERT_EQ(2u, s_Heard.size());
    EXPECT_EQ(kLogTypeError, s_Heard[0].first);
    EXPECT_EQ("with code (Error: 42)\n\n", s_Heard[0].second);
    EXPECT_EQ(kLogTypeWarning, s_Heard[1].first);
    EXPECT_EQ("plain\n\n", s_Heard[1].second);
}

TEST(PrintfConsole, PrintsAtLevelFive)
{
    ConsoleCapture console;
    PrintfConsole("value %d", 7);
    ASSERT_EQ(1u, console.Lines().size());
    EXPECT_EQ(kConsoleLevelPlain, console.Lines()[0].level);
    // No newline or filename part is added to plain console output.
    EXPECT_EQ("value 7", console.Lines()[0].text);
}

TEST(PrintLongMessageInChunks, CutsLongLinesAndSkipsLineBreakRuns)
{
    struct Case
    {
        std::string text;
        int width;
        std::vector<std::string> lines;
    };
    const std::string x3000(3000, 'x');
    // A width of -1 gives pieces of up to 1023 characters: 3000 splits into 1023 + 1023 + 954.
    // Width 3 cuts "abcdefg" into 3, 3 and 1, and the line break then starts a new count. Runs of
    // line breaks yield no empty lines, not even at the start.
    const Case cases[] = {
        {x3000, -1, {std::string(1023, 'x'), std::string(1023, 'x'), std::string(954, 'x')}},
        {"a\r\n\r\nb", -1, {"a", "b"}},
        {"\n\r\nfirst\nsecond\n", -1, {"first", "second"}},
        {"abcdefg\nhi", 3, {"abc", "def", "g", "hi"}},
        {"", -1, {}},
        // A zero width would never advance; it cuts after every character instead.
        {"abc", 0, {"a", "b", "c"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 20));
        ConsoleCapture console;
        PrintLongMessageInChunks(c.text.c_str(), c.width);
        ASSERT_EQ(c.lines.size(), console.Lines().size());
        for (size_t i = 0; i < c.lines.size(); ++i)
        {
            EXPECT_EQ(kConsoleLevelPlain, console.Lines()[i].level);
            // Each piece is printed with one newline of its own, whatever break ended it in the
            // input.
            EXPECT_EQ(c.lines[i] + "\n", console.Lines()[i].text);
        }
    }
}

TEST(LogCapture, NestedCapturesRestoreTheOuterHandler)
{
    LogCapture outer;
    {
        LogCapture inner;
        // Only the inner capture may see this; had the outer one recorded it too, its check for
        // exactly one entry below would fail.
        ErrorString("inner entry");
        EXPECT_TRUE(inner.ExactlyOneError("inner entry"));
    }
    WarningString("outer entry");
    EXPECT_TRUE(outer.ExactlyOne(kLogTypeWarning, "outer entry"));
}
} // namespace
