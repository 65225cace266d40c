/*
 * Parses a service-script section and reads single members from it into variables the caller has
 * preset. Parse comes first; a reader then changes its output only when the member is present and
 * valid, so the preset value serves as the default.
 */
#include "Platform/Services/ServiceSectionReader.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace ServiceSection
{
nlohmann::json Parse(const std::string& sectionName, const std::string& text)
{
    // No text is no error: an empty object has no members, so the readers leave the presets alone.
    if (text.empty())
        return nlohmann::json::object();
    // The `false` turns parse exceptions off; malformed text yields a discarded value, which fails
    // the object test.
    nlohmann::json section = nlohmann::json::parse(text, nullptr, false);
    if (!section.is_object())
    {
        ErrorString(sectionName + " service script: the section is not a JSON object; left out");
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return section;
}

void ReadTicks(const std::string& sectionName, const nlohmann::json& section, const char* member, int& ticks)
{
    const auto found = section.find(member);
    if (found == section.end())
        return;
    // A value of 2.0 is refused as well, because the library holds it as a float.
    if (!found->is_number_integer() || found->get<int64_t>() < 1)
    {
        ErrorString(sectionName + " service script: '" + member + "' is not a whole number of ticks of at least 1; left out");
        return;
    }
    // Capped before the narrowing to int: 5000000 becomes 1048576.
    ticks = int(std::min<int64_t>(found->get<int64_t>(), 1 << 20));
}

void ReadChoice(const std::string& sectionName, const nlohmann::json& section, const char* member,
                const std::vector<std::string>& allowed, std::string& value)
{
    const auto found = section.find(member);
    if (found == section.end())
        return;
    // The match is case-sensitive: "Fail" does not pass for "fail".
    if (found->is_string() && std::find(allowed.begin(), allowed.end(), found->get<std::string>()) != allowed.end())
    {
        value = found->get<std::string>();
        return;
    }
    std::string list;
    for (const std::string& choice : allowed)
        list += (list.empty() ? "" : ", ") + choice;
    ErrorString(sectionName + " service script: '" + member + "' is none of " + list + "; left out");
}

void ReadBool(const std::string& sectionName, const nlohmann::json& section, const char* member, bool& value)
{
    const auto found = section.find(member);
    if (found == section.end())
        return;
    // Numbers and texts are refused, so 1 and "true" leave `value` unchanged.
    if (!found->is_boolean())
    {
        ErrorString(sectionName + " service script: '" + member + "' is not true or false; left out");
        return;
    }
    value = found->get<bool>();
}
} // namespace ServiceSection
