/*
 * Turns a log entry's mode bits into a severity and a console level, then passes the entry on in a
 * fixed order: preprocess callback, log-entry handler, listeners, and last the console callback
 * and standard output. DebugLogMessage runs the first step and LogMessageToConsole the rest, so
 * direct callers of the latter bring their own traces. Hooks are process-wide, while a
 * thread-local flag stops a hook's own entries from re-entering the second stage. PrintfConsole
 * and LogVerbose bypass the entry path and reach just the console callback and standard output.
 */
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/HookDeclarations.h"
#include "Runtime/Utilities/VerboseLog.h"

#include "Runtime/Utilities/Thread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Hooks are installed on the main thread and read by every thread that logs; atomics keep those
// reads well defined without a log lock.
std::atomic<ConsoleOutputCallback> s_ConsolePrinter{nullptr};
std::atomic<LogEntryHandler> s_LogEntryHandler{nullptr};
std::atomic<bool> s_LogEntryHandlerAnyThread{false};
std::atomic<LogPreprocessCallback> s_PreprocessCallback{nullptr};
// Owned; created by the first AddLogListener, freed by ClearLogListeners. Main thread only.
std::vector<LogListener>* s_Listeners = nullptr;

// Set while this thread is inside the log, so that an entry logged by a hook is dropped.
thread_local bool t_InLog = false;

// Packs the arguments into the va_list a listener expects. Message text travels as a %s argument,
// so percent signs in it are not read as conversions.
void CallListener(LogListener listener, int severity, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    listener(severity, format, arguments);
    va_end(arguments);
}

void PrintAtLevel(int level, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintConsoleAtLevel(level, format, arguments);
    va_end(arguments);
}

bool IsCRorLF(char c) { return c == '\r' || c == '\n'; }
} // namespace

// The order of the tests decides when several bits are set. kLogModeManagedException (0x20104)
// also contains 0x100, an error bit, so the exception test must come first. kLogModeScriptWarning
// (0x4200) misses the first three masks and matches 0x200 in the fourth, giving kLogTypeWarning.
int LogModeToSeverity(int mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x102951)
        return kLogTypeError;
    if (mode & 0x2)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

// A scale separate from the severity: errors fall through to 0, asserts give 1, warnings 2 and
// logs 3. The 0x404 test comes first, so kLogModeManagedException, which contains 0x4, gets level
// 3 although its severity is exception.
int LogModeToConsoleLevel(int mode)
{
    if (mode & 0x404)
        return 3;
    if (mode & 0x280)
        return 2;
    if (mode & 0x2)
        return 1;
    return 0;
}

void DebugLogMessage(const char* message, int errorCode, const char* file, int line, int mode, int instanceID,
                     int identifier)
{
    if (!message)
        message = "";
    if (!file)
        file = "";
    std::string stackTrace;
    std::string fullStackTrace;
    std::string fileText;
    // Points into fileText once the callback has run, so that string is declared at function scope
    // to outlive the final call.
    const char* fileToPrint = file;

    LogPreprocessCallback preprocess = s_PreprocessCallback.load(std::memory_order_acquire);
    if (preprocess)
    {
        fileText = file;
        // The callback gets its own copy of the message, so it cannot change what is logged.
        std::string messageCopy(message);
        preprocess(messageCopy.c_str(), stackTrace, fullStackTrace, errorCode, fileText, &line, mode, instanceID);
        fileToPrint = fileText.c_str();
    }

    // Always a full stack trace (empty when there is none): entries logged here use the
    // multi-line console form.
    LogMessageToConsole(message, stackTrace.c_str(), fullStackTrace.c_str(), errorCode, fileToPrint, line, mode,
                        instanceID, identifier);
}

void LogMessageToConsole(const char* message, const char* stackTrace, const char* fullStackTrace, int errorCode,
                         const char* file, int line, int mode, int instanceID, int identifier)
{
    (void)instanceID;
    (void)identifier;
    // Null text is replaced here too, because this function is also called directly. A null
    // fullStackTrace is kept, since it means that no trace line is to be appended.
    if (!message)
        message = "";
    if (!stackTrace)
        stackTrace = "";
    if (!file)
        file = "";

    int severity = LogModeToSeverity(mode);
    // Returns before the flag is touched, so a dropped nested entry leaves the outer entry's mark
    // in place.
    if (t_InLog)
        return;
    t_InLog = true;

    LogEntryHandler handler = s_LogEntryHandler.load(std::memory_order_acquire);
    // Without the any-thread flag, entries from other threads skip the handler but still reach the
    // listeners and the console.
    if (handler && (s_LogEntryHandlerAnyThread.load(std::memory_order_acquire) || CurrentThreadIsMainThread()))
        handler(message, stackTrace, severity);

    std::string consoleText(message);
    if (fullStackTrace)
    {
        // Even an empty trace adds this newline, which is what selects the multi-line form below.
        // With a null trace, "abc" stays on one line unless the message itself contains a line
        // break.
        consoleText += '\n';
        consoleText += fullStackTrace;
    }

    if (s_Listeners)
    {
        // Listeners run in the order they were added, and one added twice runs twice. They get the
        // message without traces, file or line.
        for (LogListener listener : *s_Listeners)
        {
            if (errorCode != 0)
                CallListener(listener, severity, "%s (Error: %d)\n\n", message, errorCode);
            else
                CallListener(listener, severity, "%s\n\n", message);
        }
    }

    int level = LogModeToConsoleLevel(mode);
    bool multiLine = consoleText.find('\n') != std::string::npos;
    if (errorCode != 0)
    {
        if (multiLine)
            PrintAtLevel(level, "%s \n(Error: %li Filename: %s Line: %li)\n\n", consoleText.c_str(), (long)errorCode,
                         file, (long)line);
        else
            PrintAtLevel(level, "%s (Error: %li Filename: %s Line: %li)\n", consoleText.c_str(), (long)errorCode, file,
                         (long)line);
    }
    else
    {
        if (multiLine)
            PrintAtLevel(level, "%s \n(Filename: %s Line: %li)\n\n", consoleText.c_str(), file, (long)line);
        else
            PrintAtLevel(level, "%s (Filename: %s Line: %li)\n", consoleText.c_str(), file, (long)line);
    }

    t_InLog = false;
}

void PrintConsoleAtLevel(int level, const char* format, va_list arguments)
{
    // Picked up at the first call and kept. If it is null, the console callback is skipped as
    // well.
    static FILE* s_StandardOutput = stdout;
    if (!s_StandardOutput)
        return;

    ConsoleOutputCallback printer = s_ConsolePrinter.load(std::memory_order_acquire);
    if (printer)
    {
        // A va_list cannot be reused once it has been read, so the callback and vfprintf each get
        // their own copy, and the caller's list stays untouched for its va_end.
        va_list copy;
        va_copy(copy, arguments);
        printer(level, format, copy);
        va_end(copy);
    }

    va_list copy;
    va_copy(copy, arguments);
    std::vfprintf(s_StandardOutput, format, copy);
    va_end(copy);
    // Flushed after each print, so the text has left the stdio buffer if the process dies soon
    // after.
    std::fflush(s_StandardOutput);
}

bool IsVerboseLogging()
{
    // Evaluated once, at the first call; later changes to the environment have no effect. Unset,
    // empty and exactly "0" mean off, and other values, even "false", mean on.
    static const bool verbose = [] {
        const char* setting = std::getenv("MIREL_VERBOSE");
        return setting && *setting && std::strcmp(setting, "0") != 0;
    }();
    return verbose;
}

void LogVerbose(const std::string& text)
{
    if (IsVerboseLogging())
        PrintfConsole("%s\n", text.c_str());
}

void PrintfConsole(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintConsoleAtLevel(kConsoleLevelPlain, format, arguments);
    va_end(arguments);
}

void PrintLongMessageInChunks(const char* text, int width)
{
    if (!text)
        return;
    size_t maxWidth = width < 0 ? 1023 : (size_t)width;
    // A width of 0 would produce empty pieces and never advance through the text.
    if (maxWidth == 0)
        maxWidth = 1;

    while (IsCRorLF(*text))
        ++text;
    std::string piece;
    // With width 3, "abcdefgh\n\nij" prints as "abc", "def", "gh" and "ij". A cut piece ends
    // inside its line, so line breaks are skipped just after a line's last piece; runs of them
    // collapse, and blank lines are not printed.
    while (*text)
    {
        size_t lineLength = std::strcspn(text, "\r\n");
        bool cut = lineLength > maxWidth;
        size_t pieceLength = cut ? maxWidth : lineLength;
        piece.assign(text, pieceLength);
        PrintfConsole("%s\n", piece.c_str());
        text += pieceLength;
        if (!cut)
        {
            while (IsCRorLF(*text))
                ++text;
        }
    }
}

DECLARE_ENGINE_HOOK(SetConsoleOutputCallback);
void SetConsoleOutputCallback(ConsoleOutputCallback printer)
{
    s_ConsolePrinter.store(printer, std::memory_order_release);
}

void SetLogEntryHandler(LogEntryHandler handler, bool anyThread)
{
    // The flag is stored before the handler, so a thread that loads the new handler also sees the
    // flag that belongs to it. Removing the handler with null resets the flag to false.
    s_LogEntryHandlerAnyThread.store(handler ? anyThread : false, std::memory_order_release);
    s_LogEntryHandler.store(handler, std::memory_order_release);
}

LogEntryHandler GetLogEntryHandler(bool* anyThread)
{
    if (anyThread)
        *anyThread = s_LogEntryHandlerAnyThread.load(std::memory_order_acquire);
    return s_LogEntryHandler.load(std::memory_order_acquire);
}

DECLARE_ENGINE_HOOK(SetLogPreprocessCallback);
void SetLogPreprocessCallback(LogPreprocessCallback callback)
{
    s_PreprocessCallback.store(callback, std::memory_order_release);
}

void AddLogListener(LogListener listener)
{
    if (!listener)
        return;
    if (!s_Listeners)
        s_Listeners = new std::vector<LogListener>();
    s_Listeners->push_back(listener);
}

void ClearLogListeners()
{
    delete s_Listeners;
    // Back to null, so that logging skips the listeners and a later AddLogListener creates a new
    // list.
    s_Listeners = nullptr;
}

// Writes straight to standard error instead of through the log, so a failure inside a hook is
// still reported and not dropped by the re-entry flag.
void MirelAssertFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "Assertion failed: %s (Filename: %s Line: %d)\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}
