// Reads one input as a reply of the online level service through the game's own parsers
// (ServerResponse.ParseA, ParseSingleLevel, IsSuccess, IsUnfinished, ParseB, ParseC, ParseD and
// ParseSecret) in the managed runtime, started once with the game assembly under the JIT.
// Whatever the reply holds, no parser may let an exception out, the list is never null and the
// texts are never null. Inputs whose tag walk gets past the first tag count as accepted.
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
#include <string>
#include <vector>

namespace
{
const int kGameImage = 2;

struct ReplyParsers
{
    MonoMethod* parseA = nullptr;
    MonoMethod* isSuccess = nullptr;
    MonoMethod* parseC = nullptr;
    MonoMethod* parseSingleLevel = nullptr;
    MonoMethod* isUnfinished = nullptr;
    std::vector<MonoMethod*> texts; // ParseB, ParseD, ParseSecret: a text, never null
    MonoClass* reader = nullptr;
    MonoMethod* readerConstructor = nullptr;
    MonoMethod* readNext = nullptr;
};

MonoMethod* Method(MonoClass* klass, const char* name, int arguments)
{
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, name, arguments) : nullptr;
    if (!method)
    {
        std::fprintf(stderr, "serverreplies fuzz: no method %s with %d arguments\n", name, arguments);
        std::abort();
    }
    return method;
}

ReplyParsers* StartParsers()
{
    static ReplyParsers* parsers = [] {
        StartObjectModel();
        static ScopedManagedHostSlots managedHost;
        std::string error;
        MonoManager* manager = StartFuzzManagedRuntime(
            {MIREL_SERVERREPLIES_FUZZ_DATA_DIR, {"MirelEngine.dll", "", "MirelGame.dll"}, &RegisterInternalCalls}, error);
        MonoImage* game = manager ? manager->GetImage(kGameImage) : nullptr;
        MonoClass* response = game ? mono_class_from_name(game, "", "ServerResponse") : nullptr;
        MonoClass* reader = game ? mono_class_from_name(game, "", "TagReader") : nullptr;
        if (!response || !reader)
        {
            std::fprintf(stderr, "serverreplies fuzz: the game assembly did not load from %s: %s\n",
                         MIREL_SERVERREPLIES_FUZZ_DATA_DIR, error.c_str());
            std::abort();
        }
        ReplyParsers* made = new ReplyParsers();
        made->parseA = Method(response, "ParseA", 2);
        made->isSuccess = Method(response, "IsSuccess", 1);
        made->parseC = Method(response, "ParseC", 1);
        made->parseSingleLevel = Method(response, "ParseSingleLevel", 2);
        made->isUnfinished = Method(response, "IsUnfinished", 1);
        for (const char* name : {"ParseB", "ParseD", "ParseSecret"})
            made->texts.push_back(Method(response, name, 1));
        made->reader = reader;
        made->readerConstructor = Method(reader, ".ctor", 1);
        made->readNext = Method(reader, "ReadNext", 0);
        return made;
    }();
    return parsers;
}

MonoObject* Invoke(MonoMethod* method, void* target, void** arguments)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, target, arguments, &exception);
    if (exception)
        __builtin_trap();
    return result;
}

bool ReadsTwoTags(ReplyParsers* parsers, MonoString* text)
{
    MonoObject* reader = mono_object_new(mono_domain_get(), parsers->reader);
    void* arguments[] = {text};
    Invoke(parsers->readerConstructor, reader, arguments);
    for (int tag = 0; tag < 2; ++tag)
    {
        MonoObject* read = Invoke(parsers->readNext, reader, nullptr);
        if (!read || !*static_cast<bool*>(mono_object_unbox(read)))
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzConsole();
    ReplyParsers* parsers = StartParsers();
    // Each byte one character: every input is some text, and bytes above 127 give the parsers
    // characters outside ASCII.
    std::vector<mono_unichar2> characters(data, data + size);
    MonoString* text = mono_string_new_utf16(mono_domain_get(), characters.data(), int32_t(characters.size()));
    MonoString* source = mono_string_new(mono_domain_get(), "fuzz");
    void* listArguments[] = {text, source};
    if (!Invoke(parsers->parseA, nullptr, listArguments))
        __builtin_trap();
    void* textArgument[] = {text};
    Invoke(parsers->isSuccess, nullptr, textArgument);
    if (!Invoke(parsers->parseC, nullptr, textArgument))
        __builtin_trap();
    Invoke(parsers->parseSingleLevel, nullptr, listArguments);
    Invoke(parsers->isUnfinished, nullptr, textArgument);
    for (MonoMethod* parse : parsers->texts)
        if (!Invoke(parse, nullptr, textArgument))
            __builtin_trap();
    if (ReadsTwoTags(parsers, text))
        FuzzInputAccepted();
    return 0;
}
