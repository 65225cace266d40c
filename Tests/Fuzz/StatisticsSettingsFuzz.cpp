// Reads one input as the settings file's text for the hardware-statistics report. Whatever it
// holds, no exception leaves the reader; the endpoint and salt are the "stats" object's texts of
// those names, or empty.
#include "Classes/HardwareStatistics.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
std::string TextAt(const nlohmann::json& document, const char* key)
{
    if (!document.is_object() || !document.contains("stats") || !document["stats"].is_object())
        return "";
    const nlohmann::json& stats = document["stats"];
    return stats.contains(key) && stats[key].is_string() ? stats[key].get<std::string>() : "";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLogAndConsole();
    const std::string text(reinterpret_cast<const char*>(data), size);
    HardwareStatisticsSettings settings;
    try
    {
        settings = ParseHardwareStatisticsSettings(text, "services.json");
    }
    catch (...)
    {
        __builtin_trap();
    }
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    const nlohmann::json none;
    const nlohmann::json& read = document.is_discarded() ? none : document;
    if (settings.endpoint != TextAt(read, "endpoint") || settings.salt != TextAt(read, "salt"))
        __builtin_trap();
    if (!settings.endpoint.empty() || !settings.salt.empty())
        FuzzInputAccepted();
    return 0;
}
