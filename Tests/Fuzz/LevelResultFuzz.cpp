// Reads one input as a level's stored best result from the preferences, through the game's own
// reader (LevelResult.Parse), in the managed runtime, started once with the game assembly under
// the JIT. Whatever the text holds, the reader may only return a result or raise the format
// exception it documents; a result it returns writes back (ToPrefString) as a text that reads
// again to the same five values. Texts read to a result count as accepted.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Tests/Fuzz/FuzzManagedRuntime.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/TestSupport/ManagedHostSlots.h"

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const int kGameImage = 2;

struct ResultReader
{
    MonoMethod* parse = nullptr;
    MonoMethod* write = nullptr;
    std::vector<MonoClassField*> values; // rank, bonusMet, countGoalMet, time, count
};

MonoMethod* Method(MonoClass* klass, const char* name, int arguments)
{
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, name, arguments) : nullptr;
    if (!method)
    {
        std::fprintf(stderr, "levelresult fuzz: no method %s with %d arguments\n", name, arguments);
        std::abort();
    }
    return method;
}

ResultReader* StartReader()
{
    static ResultReader* reader = [] {
        StartObjectModel();
        static ScopedManagedHostSlots managedHost;
        std::string error;
        MonoManager* manager = StartFuzzManagedRuntime(
            {MIREL_LEVELRESULT_FUZZ_DATA_DIR, {"MirelEngine.dll", "", "MirelGame.dll"}, &RegisterInternalCalls}, error);
        MonoImage* game = manager ? manager->GetImage(kGameImage) : nullptr;
        MonoClass* result = game ? mono_class_from_name(game, "", "LevelResult") : nullptr;
        if (!result)
        {
            std::fprintf(stderr, "levelresult fuzz: the game assembly did not load from %s: %s\n",
                         MIREL_LEVELRESULT_FUZZ_DATA_DIR, error.c_str());
            std::abort();
        }
        ResultReader* made = new ResultReader();
        made->parse = Method(result, "Parse", 1);
        made->write = Method(result, "ToPrefString", 0);
        for (const char* name : {"rank", "bonusMet", "countGoalMet", "time", "count"})
        {
            MonoClassField* field = mono_class_get_field_from_name(result, name);
            if (!field)
            {
                std::fprintf(stderr, "levelresult fuzz: LevelResult has no field %s\n", name);
                std::abort();
            }
            made->values.push_back(field);
        }
        return made;
    }();
    return reader;
}

// The result of Parse, or null when it raised the format exception; any other exception traps.
MonoObject* Parse(ResultReader* reader, MonoString* text)
{
    void* arguments[] = {text};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(reader->parse, nullptr, arguments, &exception);
    if (exception)
    {
        if (std::strcmp(mono_class_get_name(mono_object_get_class(exception)), "FormatException") != 0)
            __builtin_trap();
        return nullptr;
    }
    if (!result)
        __builtin_trap();
    return result;
}

void Values(ResultReader* reader, MonoObject* result, int32_t out[5])
{
    for (size_t i = 0; i < reader->values.size(); ++i)
        mono_field_get_value(result, reader->values[i], &out[i]);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzConsole();
    ResultReader* reader = StartReader();
    // Each byte one character: every input is some text, and bytes above 127 give the reader
    // characters outside ASCII.
    std::vector<mono_unichar2> characters(data, data + size);
    MonoString* text = mono_string_new_utf16(mono_domain_get(), characters.data(), int32_t(characters.size()));
    MonoObject* result = Parse(reader, text);
    if (!result)
        return 0;
    FuzzInputAccepted();
    MonoObject* exception = nullptr;
    MonoObject* written = mono_runtime_invoke(reader->write, result, nullptr, &exception);
    if (exception || !written)
        __builtin_trap();
    MonoObject* again = Parse(reader, reinterpret_cast<MonoString*>(written));
    if (!again)
        __builtin_trap();
    int32_t first[5], second[5];
    Values(reader, result, first);
    Values(reader, again, second);
    if (std::memcmp(first, second, sizeof(first)) != 0)
        __builtin_trap();
    return 0;
}
