#include "Runtime/Mono/TextAsset.h"

#include "Runtime/Mono/MonoIncludes.h"

namespace
{
// Whether the runtime can make a string of the text. Without a runtime (tools) the text is taken
// as it is.
bool RuntimeAcceptsText(const std::string& text)
{
    MonoDomain* domain = mono_domain_get();
    if (!domain)
        return true;
    return mono_string_new_wrapper(text.c_str()) != nullptr;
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
