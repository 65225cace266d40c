#include "Platform/Web/WebSettings.h"

#include "Runtime/Utilities/LogAssert.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace
{
std::mutex s_SettingsLock;
bool s_SettingsKnown = false;
WebSettings s_Settings;

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

void ReadSeconds(const nlohmann::json& web, const char* key, double& value, const std::string& path)
{
    if (!web.contains(key))
        return;
    const nlohmann::json& entry = web[key];
    if (!entry.is_number() || entry.get<double>() <= 0.0)
    {
        ErrorString(std::string("Settings file ") + path + ": \"web\"." + key + " must be a positive number of seconds");
        return;
    }
    value = entry.get<double>();
}
} // namespace

std::string DefaultServicesSettingsPath()
{
    const std::string root = WithoutTrailingSlashes(Environment("MIREL_HOME"));
    if (!root.empty())
        return root + "/services.json";
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty())
    {
        const std::string home = Environment("HOME");
        if (home.empty())
            return std::string();
        config = home + "/.config";
    }
    return WithoutTrailingSlashes(config) + "/mirel/services.json";
}

WebSettings ReadWebSettings(const std::string& path)
{
    WebSettings settings;
    if (path.empty())
        return settings;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return settings;
    std::stringstream text;
    text << file.rdbuf();
    return ParseWebSettings(text.str(), path);
}

WebSettings ParseWebSettings(const std::string& text, const std::string& path, bool* parsed)
{
    WebSettings settings;
    if (parsed)
        *parsed = false;
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
    {
        ErrorString("Settings file " + path + " is not a JSON object; the web settings keep their defaults");
        return settings;
    }
    if (parsed)
        *parsed = true;
    if (!document.contains("web"))
        return settings;
    const nlohmann::json& web = document["web"];
    if (!web.is_object())
    {
        ErrorString("Settings file " + path + ": \"web\" is not an object; the web settings keep their defaults");
        return settings;
    }
    if (web.contains("caFile"))
    {
        if (web["caFile"].is_string())
            settings.caFile = web["caFile"].get<std::string>();
        else
            ErrorString("Settings file " + path + ": \"web\".caFile must be a text");
    }
    ReadSeconds(web, "connectTimeout", settings.connectTimeout, path);
    ReadSeconds(web, "noProgressTimeout", settings.noProgressTimeout, path);
    return settings;
}

WebSettings GetWebSettings()
{
    std::lock_guard<std::mutex> lock(s_SettingsLock);
    if (!s_SettingsKnown)
    {
        s_Settings = ReadWebSettings(DefaultServicesSettingsPath());
        s_SettingsKnown = true;
    }
    return s_Settings;
}

void SetWebSettings(const WebSettings& settings)
{
    std::lock_guard<std::mutex> lock(s_SettingsLock);
    s_Settings = settings;
    s_SettingsKnown = true;
}

void ResetWebSettings()
{
    std::lock_guard<std::mutex> lock(s_SettingsLock);
    s_Settings = WebSettings();
    s_SettingsKnown = false;
}
