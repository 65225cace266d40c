// What a benchmark does with an exception caught from a managed call it made itself: the text goes
// to the engine's log as a managed exception, as the engine logs one thrown inside a script's
// message, and the shared benchmark main, which watches the log, fails the benchmark with it. So a
// benchmark whose managed pass throws never reports the time of the throw as its figure.
#pragma once

#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/object.h>

#include <string>

namespace bench_managed
{
// The exception's own description (its type, message and stack).
inline std::string ExceptionText(MonoObject* exception)
{
    MonoObject* nested = nullptr;
    MonoString* text = mono_object_to_string(exception, &nested);
    char* utf8 = text && !nested ? mono_string_to_utf8(text) : nullptr;
    std::string described = utf8 ? utf8 : "an exception that could not be described";
    mono_free(utf8);
    return described;
}

// True when `exception` is set; it is then logged, naming `call`.
inline bool ReportThrown(MonoObject* exception, const char* call)
{
    if (!exception)
        return false;
    const std::string message = std::string(call) + " threw: " + ExceptionText(exception);
    DebugLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeManagedException);
    return true;
}
} // namespace bench_managed
