#include "Runtime/Mono/TextAsset.h"

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// Whether the runtime can make a string of the text (up to its first zero byte, as scripts read
// it); text it cannot read becomes the empty string. Without a runtime (tools) the text is taken
// as it is.
bool RuntimeAcceptsText(const std::string& text)
{
    if (!mono_domain_get() || text.c_str()[0] == '\0')
        return true;
    MonoString* converted = CreateScriptingString(text.c_str());
    return converted && mono_string_length(converted) > 0;
}
} // namespace

bool TextAsset::SetScriptText(const std::string& text, bool keepAsIs)
{
    m_Script = text;
    if (keepAsIs || RuntimeAcceptsText(text))
        return true;
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (static_cast<unsigned char>(c) < 127)
            kept.push_back(c);
    m_Script.swap(kept);
    return true;
}

const std::string& TextAsset::GetScriptClassName() const
{
    static const std::string kEmpty;
    return kEmpty;
}
