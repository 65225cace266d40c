// Reads one input as a news record through the news panel's own record split, id reading and
// line wrap (NewsPanel.SplitRecord, TryReadId and Wrap) in the managed runtime, started once with
// the game assembly under the JIT. No call may let an exception out or run on without end, and
// every wrap keeps each character of its text in order with no line longer than the width.
// Records of four fields count as accepted.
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
const int kPanelWidth = 47;

struct NewsMethods
{
    MonoMethod* split = nullptr;
    MonoMethod* readId = nullptr;
    MonoMethod* wrap = nullptr;
};

MonoMethod* Method(MonoClass* klass, const char* name, int arguments)
{
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, name, arguments) : nullptr;
    if (!method)
    {
        std::fprintf(stderr, "newsrecord fuzz: no method %s with %d arguments\n", name, arguments);
        std::abort();
    }
    return method;
}

NewsMethods* StartMethods()
{
    static NewsMethods* methods = [] {
        StartObjectModel();
        static ScopedManagedHostSlots managedHost;
        std::string error;
        MonoManager* manager = StartFuzzManagedRuntime(
            {MIREL_NEWSRECORD_FUZZ_DATA_DIR, {"MirelEngine.dll", "", "MirelGame.dll"}, &RegisterInternalCalls}, error);
        MonoImage* game = manager ? manager->GetImage(kGameImage) : nullptr;
        MonoClass* panel = game ? mono_class_from_name(game, "", "NewsPanel") : nullptr;
        if (!panel)
        {
            std::fprintf(stderr, "newsrecord fuzz: the game assembly did not load from %s: %s\n",
                         MIREL_NEWSRECORD_FUZZ_DATA_DIR, error.c_str());
            std::abort();
        }
        NewsMethods* made = new NewsMethods();
        made->split = Method(panel, "SplitRecord", 1);
        made->readId = Method(panel, "TryReadId", 2);
        made->wrap = Method(panel, "Wrap", 2);
        return made;
    }();
    return methods;
}

MonoObject* Invoke(MonoMethod* method, void** arguments)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (exception)
        __builtin_trap();
    return result;
}

std::u16string Characters(MonoString* text)
{
    if (!text)
        return std::u16string();
    const mono_unichar2* chars = mono_string_chars(text);
    return std::u16string(chars, chars + mono_string_length(text));
}

// Wraps a text without line breaks of its own and checks the lines against it.
void CheckWrap(NewsMethods* methods, MonoString* text, int width)
{
    void* arguments[] = {text, &width};
    MonoString* wrapped = reinterpret_cast<MonoString*>(Invoke(methods->wrap, arguments));
    if (!wrapped)
        __builtin_trap();
    const std::u16string source = Characters(text), result = Characters(wrapped);
    if (int(source.size()) <= width + 2)
    {
        if (result != source)
            __builtin_trap();
        return;
    }
    std::u16string joined;
    size_t start = 0;
    while (start <= result.size())
    {
        size_t end = result.find(u'\n', start);
        if (end == std::u16string::npos)
            end = result.size();
        if (int(end - start) > width)
            __builtin_trap();
        joined.append(result, start, end - start);
        start = end + 1;
    }
    if (joined != source)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzConsole();
    NewsMethods* methods = StartMethods();
    MonoDomain* domain = mono_domain_get();
    // Each byte one character: every input is some text, and bytes above 127 give characters
    // outside ASCII.
    std::vector<mono_unichar2> characters(data, data + size);
    MonoString* text = mono_string_new_utf16(domain, characters.data(), int32_t(characters.size()));
    void* textArgument[] = {text};
    MonoArray* parts = reinterpret_cast<MonoArray*>(Invoke(methods->split, textArgument));
    if (parts)
    {
        if (mono_array_length(parts) != 4)
            __builtin_trap();
        FuzzInputAccepted();
        CheckWrap(methods, mono_array_get(parts, MonoString*, 0), kPanelWidth);
        CheckWrap(methods, mono_array_get(parts, MonoString*, 1), kPanelWidth);
        int32_t id = 0;
        void* idArguments[] = {mono_array_get(parts, MonoString*, 3), &id};
        Invoke(methods->readId, idArguments);
    }
    // The whole input as one text, its line ends made spaces, at a width the first byte picks.
    for (mono_unichar2& c : characters)
        if (c == u'\n')
            c = u' ';
    MonoString* flat = mono_string_new_utf16(domain, characters.data(), int32_t(characters.size()));
    CheckWrap(methods, flat, size > 0 ? 1 + data[0] % 64 : kPanelWidth);
    return 0;
}
