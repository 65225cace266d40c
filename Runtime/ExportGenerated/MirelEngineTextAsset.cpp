// Native side of MirelEngine.TextAsset: its contents as a string or as bytes.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <cstring>

namespace
{
MonoString* TextAsset_get_text(MonoObject* self)
{
    TextAsset* asset = ScriptingObjectToObjectOfClassChecked<TextAsset>(self);
    // Read as a C string: the text ends at the first zero byte.
    return CreateScriptingString(asset->GetScript().c_str());
}

MonoArray* TextAsset_get_bytes(MonoObject* self)
{
    TextAsset* asset = ScriptingObjectToObjectOfClassChecked<TextAsset>(self);
    const std::string& contents = asset->GetScript();
    MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), contents.size());
    if (bytes && !contents.empty())
        std::memcpy(mono_array_addr_with_size(bytes, 1, 0), contents.data(), contents.size());
    return bytes;
}
} // namespace

void AppendTextAssetBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.TextAsset::get_text", reinterpret_cast<const void*>(&TextAsset_get_text)});
    table.push_back({"MirelEngine.TextAsset::get_bytes", reinterpret_cast<const void*>(&TextAsset_get_bytes)});
}
