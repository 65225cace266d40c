/*
 * Carries errors both ways across the managed boundary. For logging, LogScriptingException has
 * managed code split an exception into message and trace, passes the trace through
 * PostprocessStackTrace, and lets ParseStackTraceFileAndLine pick the location for the console
 * entry. For raising, the printf-style raisers format into a buffer in their own frame and give it
 * to Raise, which builds the managed exception and does not return.
 */
#include "Runtime/Scripting/ScriptingExceptions.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{
std::string CurrentDirectory()
{
    char buffer[4096];
    if (!getcwd(buffer, sizeof(buffer)))
        return std::string();
    return buffer;
}

// The runtime unwinds past this frame without running destructors, so the message lives in a
// stack buffer, never in a heap-owning string.
[[noreturn]] void Raise(MonoImage* image, const char* nameSpace, const char* className, const char* message)
{
    MonoException* exception = mono_exception_from_name_msg(image, nameSpace, className, message);
    // Control leaves for the managed caller here, so whoever calls a raiser must first have let go
    // of locks and heap memory that a destructor would otherwise release.
    mono_raise_exception(exception);
    __builtin_unreachable();
}

// A macro, because va_start has to run in the variadic function itself and the buffer has to
// outlive the formatting until Raise has used it. va_end comes before the raise, as nothing after
// that would run.
#define MIREL_FORMAT_MESSAGE(format, message)                                                                \
    va_list arguments;                                                                                       \
    va_start(arguments, format);                                                                             \
    char message[kScriptingExceptionMessageBufferSize];                                                      \
    vsnprintf(message, sizeof(message), format, arguments);                                                  \
    va_end(arguments)
}

void PostprocessStackTrace(const char* stackTrace, std::string& output)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* postprocess = manager ? manager->GetCommonClasses().postprocessStacktrace : nullptr;
    if (!postprocess)
        return;
    bool strip = true;
    // The string is a reference and goes in directly; the bool is a value type and goes in by
    // address.
    void* arguments[] = {CreateScriptingString(stackTrace), &strip};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(postprocess, nullptr, arguments, &exception);
    if (exception)
    {
        PrintfConsole("Failed to postprocess stacktrace\n");
        return;
    }
    output = ScriptingStringToStdString(reinterpret_cast<MonoString*>(result));
}

bool ParseStackTraceFileAndLine(const char* stackTrace, int* line, std::string* file)
{
    const char* at = stackTrace ? std::strstr(stackTrace, "(at ") : nullptr;
    // Four is the length of "(at ": from "(at Assets/A.cs:12)" the file is Assets/A.cs, and atoi
    // stops at the bracket with 12.
    const char* colon = at ? std::strchr(at + 4, ':') : nullptr;
    if (!at || !colon)
        return false;
    *file = std::string(at + 4, colon);
    *line = std::atoi(colon + 1);
    // Done before the tests below, which compare against forward slashes.
    ConvertBackslashesToSlashes(*file);

    const std::string project = CurrentDirectory();
    // With /work/game as the project, /work/game/Assets/A.cs stands, and so does a relative path;
    // /usr/lib/B.cs goes on to the search. If the directory could not be read, project is empty
    // and matches every path, so the first frame stands.
    if (file->compare(0, project.size(), project) == 0 || file->empty() || (*file)[0] != '/')
        return false;

    // The first frame lies in engine or library code: a later frame with a relative path (a
    // script, after post-processing) is the one to report.
    const char* cursor = colon;
    // Resumes at the previous entry's colon, so each round finds a later entry.
    while ((at = std::strstr(cursor, "(at ")) != nullptr)
    {
        colon = std::strchr(at + 4, ':');
        if (!colon)
            break;
        std::string candidate(at + 4, colon);
        ConvertBackslashesToSlashes(candidate);
        if (candidate.empty() || candidate[0] != '/')
        {
            *file = candidate;
            *line = std::atoi(colon + 1);
            break;
        }
        cursor = colon;
    }
    // Also reached when no later frame had a relative path; the outputs then still hold the first
    // frame.
    return true;
}

void LogScriptingException(MonoObject* exception, int contextInstanceID, const std::string& prefix)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* extract = manager ? manager->GetCommonClasses().extractStringFromExceptionInternal : nullptr;
    MonoString* message = nullptr;
    MonoString* stackTrace = nullptr;
    if (extract)
    {
        // The managed method fills the last two through their addresses.
        void* arguments[] = {exception, &message, &stackTrace};
        MonoObject* nested = nullptr;
        mono_runtime_invoke(extract, nullptr, arguments, &nested);
        if (nested)
        {
            // Only the class name of the nested exception is used, since extracting its text would
            // repeat the call that has just failed. The original exception gets no entry.
            ErrorString(std::string("Couldn't extract exception string from exception (another exception of class '") +
                        mono_class_get_name(mono_object_get_class(nested)) +
                        "' was thrown while processing the stack trace)");
            return;
        }
    }

    std::string text = prefix + ScriptingStringToStdString(message);
    // A null trace and an empty one are kept apart: the log call gets a null pointer for the first
    // and an empty string for the second.
    const bool hasTrace = stackTrace != nullptr;
    std::string rawTrace = hasTrace ? ScriptingStringToStdString(stackTrace) : std::string();
    std::string processed;
    std::string file;
    int line = -1;
    if (hasTrace && !rawTrace.empty())
    {
        // Preset to the raw trace, because PostprocessStackTrace writes its output only on
        // success.
        processed = rawTrace;
        PostprocessStackTrace(rawTrace.c_str(), processed);
        // A false answer with a location found means the first frame stands; without any
        // location the entry keeps line -1 and no file.
        ParseStackTraceFileAndLine(processed.c_str(), &line, &file);
    }
    LogMessageToConsole(text.c_str(), processed.c_str(), hasTrace ? rawTrace.c_str() : nullptr, 0, file.c_str(), line,
                        kLogModeManagedException, contextInstanceID, 0);
}

// Formatting uses up the argument list, which the caller must still end. The result may own heap
// memory, so it must not be alive across a raise.
std::string FormatScriptingExceptionMessage(const char* format, va_list arguments)
{
    char buffer[kScriptingExceptionMessageBufferSize];
    vsnprintf(buffer, sizeof(buffer), format, arguments);
    return buffer;
}

void RaiseScriptingException(const char* nameSpace, const char* className, const char* format, ...)
{
    MIREL_FORMAT_MESSAGE(format, message);
    // The class is looked up in the core library, so nameSpace and className must name an
    // exception found there.
    Raise(mono_get_corlib(), nameSpace, className, message);
}

void RaiseSystemException(const char* className, const char* format, ...)
{
    MIREL_FORMAT_MESSAGE(format, message);
    Raise(mono_get_corlib(), "System", className, message);
}

void RaiseNullReferenceException(const char* format, ...)
{
    MIREL_FORMAT_MESSAGE(format, message);
    Raise(mono_get_corlib(), "System", "NullReferenceException", message);
}

void RaiseIndexOutOfRangeException(const char* format, ...)
{
    MIREL_FORMAT_MESSAGE(format, message);
    Raise(mono_get_corlib(), "System", "IndexOutOfRangeException", message);
}

void RaiseSecurityException(const char* format, ...)
{
    MIREL_FORMAT_MESSAGE(format, message);
    Raise(mono_get_corlib(), "System.Security", "SecurityException", message);
}

void RaiseMirelException(const char* format, ...)
{
    MIREL_FORMAT_MESSAGE(format, message);
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* image = manager ? manager->GetImage(0) : nullptr;
    // When the manager or its first image is missing, a plain System.Exception carries the same
    // message. Raise does not return, so no else is needed.
    if (!image)
        Raise(mono_get_corlib(), "System", "Exception", message);
    Raise(image, "MirelEngine", "MirelException", message);
}

// The argument is ignored: the exception has an empty message and does not tell which object was
// concerned.
void RaiseNullExceptionForObject(MonoObject*)
{
    Raise(mono_get_corlib(), "System", "NullReferenceException", "");
}
