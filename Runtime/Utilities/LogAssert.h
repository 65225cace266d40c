// The engine's debug log: every diagnostic goes through DebugLogMessage, which derives a severity
// from the mode bits, hands the entry to the installed hooks and prints one block on the console.
#pragma once

#include <cstdarg>
#include <string>

// Severity handed to log-entry handlers and listeners.
enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4
};

// Mode bits callers pass; the severity and console level follow from them (LogModeToSeverity,
// LogModeToConsoleLevel).
enum LogMode
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeWarning = 0x200,
    kLogModeFatal = 0x8011,
    kLogModeScriptLog = 0x4400,
    kLogModeScriptWarning = 0x4200,
    kLogModeScriptError = 0x4100,
    kLogModeManagedException = 0x20104
};

// Console level of plain console output (PrintfConsole).
enum { kConsoleLevelPlain = 5 };

typedef void (*ConsoleOutputCallback)(int level, const char* format, va_list arguments);
typedef void (*LogEntryHandler)(const char* message, const char* stackTrace, int severity);
// May fill both traces and rewrite file and line; the message itself stays as logged.
typedef void (*LogPreprocessCallback)(const char* message, std::string& stackTrace, std::string& fullStackTrace,
                                      int errorCode, std::string& file, int* line, int mode, int instanceID);
typedef void (*LogListener)(int severity, const char* format, va_list arguments);

void DebugLogMessage(const char* message, int errorCode, const char* file, int line, int mode, int instanceID = 0,
                     int identifier = 0);
// Second stage of DebugLogMessage; the scripting host calls it directly for managed exceptions,
// with a null fullStackTrace when it has none.
void LogMessageToConsole(const char* message, const char* stackTrace, const char* fullStackTrace, int errorCode,
                         const char* file, int line, int mode, int instanceID, int identifier);

void PrintfConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleAtLevel(int level, const char* format, va_list arguments);
// Prints a long text line by line; lines longer than width (-1: 1023) are cut.
void PrintLongMessageInChunks(const char* text, int width);

void SetConsoleOutputCallback(ConsoleOutputCallback printer);
void SetLogEntryHandler(LogEntryHandler handler, bool anyThread);
// The installed handler (null when none) and its any-thread flag.
LogEntryHandler GetLogEntryHandler(bool* anyThread = nullptr);
void SetLogPreprocessCallback(LogPreprocessCallback callback);
void AddLogListener(LogListener listener);
void ClearLogListeners();

int LogModeToSeverity(int mode);
int LogModeToConsoleLevel(int mode);

// Lets the log macros take a const char* or a std::string.
inline const char* LogMessageText(const char* text) { return text ? text : ""; }
inline const char* LogMessageText(const std::string& text) { return text.c_str(); }

#define MIREL_LOG_ENTRY(text, mode, instanceID) \
    DebugLogMessage(LogMessageText(text), 0, "", __LINE__, (mode), (instanceID), 0)

#define ErrorString(text) MIREL_LOG_ENTRY(text, kLogModeError, 0)
#define WarningString(text) MIREL_LOG_ENTRY(text, kLogModeWarning, 0)
#define LogString(text) MIREL_LOG_ENTRY(text, kLogModeLog, 0)
#define AssertString(text) MIREL_LOG_ENTRY(text, kLogModeAssert, 0)
#define ErrorStringObject(text, instanceID) MIREL_LOG_ENTRY(text, kLogModeError, (instanceID))
#define WarningStringObject(text, instanceID) MIREL_LOG_ENTRY(text, kLogModeWarning, (instanceID))

// Prints the failed condition with its place to standard error and aborts.
[[noreturn]] void MirelAssertFailed(const char* condition, const char* file, int line);

// Hard assert of an internal invariant: on in Debug builds and with MIREL_ENABLE_ASSERTS,
// compiled out otherwise (the condition is then not evaluated).
#if !defined(NDEBUG) || defined(MIREL_ENABLE_ASSERTS)
#define MIREL_ASSERT(condition) \
    do { if (!(condition)) MirelAssertFailed(#condition, __FILE__, __LINE__); } while (0)
#else
#define MIREL_ASSERT(condition) do { (void)sizeof(!(condition)); } while (0)
#endif
