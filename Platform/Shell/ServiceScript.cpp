/*
 * Splits a JSON script into the texts of its sections and hands them out by name.
 * LoadServiceScriptFromEnvironment resets the script, reads the file named by the environment
 * variable and calls Parse, which stores each known member as JSON text. Section and Folder only
 * look up what Parse stored.
 */
#include "Platform/Shell/ServiceScript.h"

#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace
{
// A new section has to be listed here, or Parse drops it with a warning.
const char* const kSectionNames[] = {"alerts", "gameKit", "promoNest", "kiln", "adBurst", "statwise", "clipcast", "videoAd",
                                     "callRecord"};

bool IsSectionName(const std::string& name)
{
    for (const char* known : kSectionNames)
        if (name == known)
            return true;
    return false;
}
} // namespace

bool ServiceScript::Parse(const std::string& text, const std::string& fileName, std::string& error)
{
    m_Sections.clear();
    m_FileName = fileName;
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // which is tested next.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object())
    {
        error = "the service script '" + fileName + "' is not a JSON object";
        return false;
    }
    for (auto member = root.begin(); member != root.end(); ++member)
    {
        if (!IsSectionName(member.key()))
        {
            WarningString("ServiceScript: " + fileName + ": '" + member.key() + "' is no section of this build; ignored");
            continue;
        }
        m_Sections[member.key()] = member.value().dump();
    }
    return true;
}

std::string ServiceScript::Section(const std::string& name) const
{
    const auto found = m_Sections.find(name);
    return found == m_Sections.end() ? std::string() : found->second;
}

std::string ServiceScript::Folder() const
{
    const size_t slash = m_FileName.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/a.json" the part before the slash is empty, so the root is returned explicitly;
    // "cfg/a.json" gives "cfg".
    return slash == 0 ? "/" : m_FileName.substr(0, slash);
}

bool LoadServiceScriptFromEnvironment(ServiceScript& script)
{
    script = ServiceScript();
    const char* path = std::getenv("MIREL_SERVICE_SCRIPT");
    if (!path || !*path)
        return true;
    std::string text, error;
    if (!ReadStringFromFile(&text, path))
    {
        ErrorString(std::string("LoadServiceScript: cannot read the service script '") + path + "'");
        return false;
    }
    if (!script.Parse(text, path, error))
    {
        ErrorString("LoadServiceScript: " + error);
        // Parse stores the file name before it can fail, so the reset keeps Folder from answering
        // for a refused script.
        script = ServiceScript();
        return false;
    }
    return true;
}
