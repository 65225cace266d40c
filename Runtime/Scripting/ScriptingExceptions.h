// Logging of managed exceptions caught at the engine boundary, and the raisers that throw
// managed exceptions out of internal calls.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"

#include <string>

void LogScriptingException(MonoObject* exception, int contextInstanceID, const std::string& prefix);
// Runs the managed post-processing of a stack trace; without it the output is left unchanged.
void PostprocessStackTrace(const char* stackTrace, std::string& output);
// File and line of the script frame a trace came from: the first "(at file:line)" entry, or the
// first later one with a relative path when the first lies outside the project folder.
bool ParseStackTraceFileAndLine(const char* stackTrace, int* line, std::string* file);

enum { kScriptingExceptionMessageBufferSize = 5120 };
// The raisers' message: printf rules, cut to the 5,120-byte buffer (5,119 characters).
std::string FormatScriptingExceptionMessage(const char* format, va_list arguments);

// None of these returns: the managed exception unwinds to the managed caller.
[[noreturn]] void RaiseScriptingException(const char* nameSpace, const char* className, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseSystemException(const char* className, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseMirelException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullExceptionForObject(MonoObject* wrapper);
