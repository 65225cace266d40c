// Reads one input as a level text through the game's own reader, LevelBuilder.LevelInfoFromText,
// in the managed runtime (started once, the game assembly under the JIT). Whatever the text
// holds, the reader must return a record and never let an exception out. Inputs that got past
// the root element (the record took a header value, its goals or a list) count as accepted.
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

struct LevelReader
{
    MonoMethod* fromText = nullptr;
    std::vector<MonoClassField*> taken; // fields a read past the root element sets
};

LevelReader* StartReader()
{
    static LevelReader* reader = [] {
        StartObjectModel();
        static ScopedManagedHostSlots managedHost;
        std::string error;
        MonoManager* manager = StartFuzzManagedRuntime(
            {MIREL_LEVELXML_FUZZ_DATA_DIR, {"MirelEngine.dll", "", "MirelGame.dll"}, &RegisterInternalCalls}, error);
        MonoImage* game = manager ? manager->GetImage(kGameImage) : nullptr;
        MonoClass* builder = game ? mono_class_from_name(game, "", "LevelBuilder") : nullptr;
        MonoClass* record = game ? mono_class_from_name(game, "", "LevelInfo") : nullptr;
        if (!builder || !record)
        {
            std::fprintf(stderr, "levelxml fuzz: the game assembly did not load from %s: %s\n", MIREL_LEVELXML_FUZZ_DATA_DIR,
                         error.c_str());
            std::abort();
        }
        LevelReader* made = new LevelReader();
        made->fromText = mono_class_get_method_from_name(builder, "LevelInfoFromText", 1);
        for (const char* name : {"m_Name", "goals", "groundTiles", "ceilingTiles", "m_Obstacles", "m_Decorations", "m_Specials",
                                 "m_GroundPoints"})
        {
            MonoClassField* field = mono_class_get_field_from_name(record, name);
            if (!field)
            {
                std::fprintf(stderr, "levelxml fuzz: LevelInfo has no field %s\n", name);
                std::abort();
            }
            made->taken.push_back(field);
        }
        if (!made->fromText)
            std::abort();
        return made;
    }();
    return reader;
}
bool HoldsOnlyXmlCharacters(const mono_unichar2* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        const mono_unichar2 c = text[i];
        if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || c == 0xFFFE || c == 0xFFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            if (i + 1 >= length || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            ++i;
        }
        else if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzConsole();
    LevelReader* reader = StartReader();
    // Each byte one character: every input is some text, and bytes above 127 give the reader
    // characters outside ASCII.
    std::vector<mono_unichar2> characters(data, data + size);
    MonoString* text = mono_string_new_utf16(mono_domain_get(), characters.data(), int32_t(characters.size()));
    void* arguments[] = {text};
    MonoObject* exception = nullptr;
    MonoObject* level = mono_runtime_invoke(reader->fromText, nullptr, arguments, &exception);
    if (exception || !level)
        __builtin_trap();
    // XML holds no control character but tab, line feed and carriage return, no U+FFFE or U+FFFF
    // and no lone half of a surrogate pair, not even as a character reference: a name read with
    // one came from a text the reader should have refused.
    MonoString* name = nullptr;
    mono_field_get_value(level, reader->taken[0], &name);
    if (name && !HoldsOnlyXmlCharacters(mono_string_chars(name), size_t(mono_string_length(name))))
        __builtin_trap();
    for (MonoClassField* field : reader->taken)
    {
        MonoObject* value = nullptr;
        mono_field_get_value(level, field, &value);
        if (value)
        {
            FuzzInputAccepted();
            break;
        }
    }
    return 0;
}
