#pragma once
// Reading the members of a local half's service-script section: each member of the wrong kind is
// one logged error naming the section and the member, and the setting keeps its value.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace ServiceSection
{
// The section as an object; a discarded value (logged) when the text is neither empty nor one.
nlohmann::json Parse(const std::string& sectionName, const std::string& text);
void ReadTicks(const std::string& sectionName, const nlohmann::json& section, const char* member, int& ticks);
// A text member that must be one of `allowed`.
void ReadChoice(const std::string& sectionName, const nlohmann::json& section, const char* member,
                const std::vector<std::string>& allowed, std::string& value);
void ReadBool(const std::string& sectionName, const nlohmann::json& section, const char* member, bool& value);
} // namespace ServiceSection
