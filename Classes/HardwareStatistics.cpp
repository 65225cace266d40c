/*
 * Collects device, graphics, screen and build facts, turns them into one form body and posts it to
 * an endpoint taken from a JSON settings file. StartHardwareStatisticsReport passes a static
 * handle to SendHardwareStatisticsReport, which checks the session, the player setting, the stored
 * preference and the endpoint in that order. Past those checks it sets the preference, fetches or
 * creates the installation's identifier, gathers the facts and builds the form. The preference and
 * the identifier file are the state that outlasts the process, so a later run stops at the
 * preference.
 */
#include "Classes/HardwareStatistics.h"

#include "Platform/Shell/DeviceInfo.h"
#include "Platform/Shell/SystemInfo.h"
#include "Platform/Web/WebSettings.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Runtime/Utilities/PreferenceFlags.h"
#include "Runtime/Utilities/Thread.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace
{
// Both the gate that is read before sending and the mark that is set for it. Renaming the key
// would make installations that have already reported send once more.
const char kStatsDoneKey[] = "StatsDone";
const char kIdentifierFileName[] = "StatisticsIdentifier";
const int kPlatformCode = 8;
const char kHexDigits[] = "0123456789abcdef";

// High four bits first, so the byte 0xA7 gives "a7". GetInstallationIdentifier relies on the
// digits being lower-case, since IsLowerHex must accept the text when it is read back.
std::string Hex(const unsigned char* bytes, size_t count)
{
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i)
    {
        text += kHexDigits[bytes[i] >> 4];
        text += kHexDigits[bytes[i] & 15];
    }
    return text;
}

bool IsLowerHex(const std::string& text, size_t length)
{
    if (text.size() != length)
        return false;
    for (char c : text)
    {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsLoopbackHost(const std::string& host)
{
    const std::string lower = Lower(host);
    if (lower == "localhost" || lower == "[::1]")
        return true;
    // Four dotted decimals whose first is 127.
    unsigned parts[4];
    char tail = 0;
    // The %c after the fourth number catches trailing text, which makes five conversions; a short
    // form such as "127.1" makes only two. Both fail the test for exactly four.
    if (std::sscanf(lower.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4)
        return false;
    for (unsigned part : parts)
    {
        if (part > 255)
            return false;
    }
    // The %u of sscanf also accepts leading blanks and signs, so the character check is what
    // refuses a first number written as "+127".
    return parts[0] == 127 && lower.find_first_not_of("0123456789.") == std::string::npos;
}

void AddField(std::string& form, const char* key, const std::string& value)
{
    if (!form.empty())
        form += '&';
    form += key;
    form += '=';
    form += UrlEncodeFormValue(value);
}
} // namespace

HardwareStatisticsSettings ParseHardwareStatisticsSettings(const std::string& text, const std::string& path)
{
    HardwareStatisticsSettings settings;
    // With exceptions turned off a syntax error gives a discarded value, which the next test turns
    // into empty settings. An empty text ends there too.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
    {
        // The web settings reader reports the file itself; here it only means no report.
        return settings;
    }
    if (!document.contains("stats"))
        return settings;
    const nlohmann::json& stats = document["stats"];
    if (!stats.is_object())
    {
        ErrorString("Settings file " + path + ": \"stats\" must be an object");
        return settings;
    }
    // The two arrays are matched by index, so they must keep the same order, and the loop's limit
    // must follow their length. A bad entry is skipped and the other one is still read.
    const char* keys[] = {"endpoint", "salt"};
    std::string* values[] = {&settings.endpoint, &settings.salt};
    for (int i = 0; i < 2; ++i)
    {
        if (!stats.contains(keys[i]))
            continue;
        if (!stats[keys[i]].is_string())
        {
            ErrorString("Settings file " + path + ": \"stats\"." + keys[i] + " must be a text");
            continue;
        }
        *values[i] = stats[keys[i]].get<std::string>();
    }
    return settings;
}

HardwareStatisticsSettings ReadHardwareStatisticsSettings(const std::string& path)
{
    if (path.empty())
        return HardwareStatisticsSettings();
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return HardwareStatisticsSettings();
    std::stringstream text;
    text << file.rdbuf();
    return ParseHardwareStatisticsSettings(text.str(), path);
}

std::string UrlEncodeFormValue(const std::string& value)
{
    static const char kReserved[] = "@&;:<>=?\"'/\\!#%+";
    std::string encoded;
    encoded.reserve(value.size() * 3);
    for (char c : value)
    {
        const unsigned char b = static_cast<unsigned char>(c);
        // Tested first because 0x20 is neither below 0x20 nor in the reserved list and would
        // otherwise go in as it is. For example, "a b&c" becomes "a+b%26c".
        if (b == ' ')
            encoded += '+';
        else if (b < 0x20 || b > 0x7e || std::char_traits<char>::find(kReserved, sizeof(kReserved) - 1, c))
        {
            encoded += '%';
            encoded += kHexDigits[b >> 4];
            encoded += kHexDigits[b & 15];
        }
        else
            encoded += c;
    }
    return encoded;
}

std::string RemoveDriverFromVersion(const std::string& version, const std::string& driver)
{
    if (driver.empty())
        return version;
    const size_t position = version.find(driver);
    if (position == std::string::npos || position < 2)
        return version;
    std::string shortened = version;
    // Starting at position - 1 takes the separator before the driver text along. With version "2.1
    // X-7.0" and driver "7.0" the position is 6, so four characters go from index 5 and "2.1 X" is
    // left. Text after the driver stays.
    shortened.erase(position - 1, driver.size() + 1);
    return shortened;
}

// The parts are joined without separators, so their order and exact bytes decide the digest. They
// are the raw values, not the encoded ones of the form, so a receiver has to decode the fields
// before it can repeat the calculation.
std::string HardwareStatisticsHash(const HardwareStatisticsFacts& facts, const std::string& salt)
{
    const std::string text = salt + facts.uuid + facts.os + facts.cpu + facts.gfxName + facts.gfxVendor +
                             RemoveDriverFromVersion(facts.gfxVersion, facts.gfxDriver);
    unsigned char digest[16] = {};
    ComputeMD5(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return Hex(digest, sizeof(digest));
}

std::string BuildHardwareStatisticsForm(const HardwareStatisticsFacts& facts, const std::string& salt)
{
    char screen[64];
    std::snprintf(screen, sizeof(screen), "%u x %u", facts.screenWidth, facts.screenHeight);
    std::string form;
    // Every value is encoded, also those that are meant to be plain (a model or build text with an
    // '&' would otherwise start a field of its own).
    AddField(form, "os", facts.os);
    AddField(form, "cpu", facts.cpu);
    AddField(form, "gfxname", facts.gfxName);
    AddField(form, "gfxvendor", facts.gfxVendor);
    AddField(form, "gfxversion", RemoveDriverFromVersion(facts.gfxVersion, facts.gfxDriver));
    AddField(form, "gfxdriver", facts.gfxDriver);
    AddField(form, "cpucount", std::to_string(facts.cpuCount));
    AddField(form, "ram", std::to_string(facts.ramMB));
    AddField(form, "vram", std::to_string(facts.vramMB));
    AddField(form, "screen", screen);
    AddField(form, "platform", std::to_string(kPlatformCode));
    AddField(form, "flags", std::to_string(facts.flags));
    AddField(form, "hash", HardwareStatisticsHash(facts, salt));
    AddField(form, "appId", facts.appId);
    AddField(form, "uuid", facts.uuid);
    AddField(form, "model", facts.model);
    AddField(form, "mirel", facts.engineVersion);
    AddField(form, "build", facts.build);
    return form;
}

bool IsAcceptableStatisticsEndpoint(const std::string& url)
{
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return false;
    const std::string scheme = Lower(url.substr(0, schemeEnd));
    if (scheme == "https")
        return true;
    if (scheme != "http")
        return false;
    const size_t authorityStart = schemeEnd + 3;
    // The authority is cut out first so that an '@' or ':' in the path, query or fragment is not
    // mistaken for part of the host.
    const size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    std::string authority = url.substr(authorityStart, authorityEnd == std::string::npos ? std::string::npos
                                                                                         : authorityEnd - authorityStart);
    // What stands before the last '@' is user information. Without the cut, "localhost:x@host"
    // would be taken for localhost at its first colon.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    std::string host;
    if (!authority.empty() && authority[0] == '[')
    {
        // An IPv6 address contains colons itself, so it is taken up to its closing bracket, not to
        // the first colon; a port behind it drops out.
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        host = authority.substr(0, close + 1);
    }
    else
        host = authority.substr(0, authority.find(':'));
    return IsLoopbackHost(host);
}

std::string GetInstallationIdentifier()
{
    const std::string folder = GetLibraryDirectory();
    const std::string path = folder.empty() ? std::string() : folder + "/" + kIdentifierFileName;
    if (!path.empty())
    {
        std::ifstream file(path, std::ios::binary);
        std::string stored;
        // A stored line counts only when it is exactly 32 lower-case digits. A truncated file, or
        // one with a carriage return before the line break, leads to a new identifier that is
        // written in its place.
        if (file && std::getline(file, stored) && IsLowerHex(stored, 32))
            return stored;
    }
    std::random_device random;
    unsigned char bits[16];
    for (int i = 0; i < 16; i += 4)
    {
        const unsigned value = random();
        for (int j = 0; j < 4; ++j)
            bits[i + j] = static_cast<unsigned char>(value >> (8 * j));
    }
    const std::string identifier = Hex(bits, sizeof(bits));
    if (!path.empty())
    {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // Written beside the target and then renamed, so that a write cut short does not leave a
        // partial identifier under the real name.
        const std::string temporary = path + ".tmp";
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << identifier << '\n';
        file.close();
        // The comma expression renames and then tests the error code; a failed write skips the
        // rename. In both cases the identifier is still returned for this call.
        if (!file || (std::filesystem::rename(temporary, path, error), error))
        {
            std::filesystem::remove(temporary, error);
            WarningString("The installation's statistics identifier could not be kept in " + folder);
        }
    }
    return identifier;
}

HardwareStatisticsFacts CollectHardwareStatisticsFacts(const std::string& uuid)
{
    HardwareStatisticsFacts facts;
    facts.os = GetOperatingSystemName();
    facts.cpu = GetProcessorTypeName();
    if (facts.cpu.empty())
        facts.cpu = "UNKNOWN";
    const GraphicsCaps& caps = GetGraphicsCaps();
    facts.gfxName = caps.rendererString;
    facts.gfxVendor = caps.vendorString;
    facts.gfxVersion = caps.versionString;
    facts.gfxDriver = caps.driverVersionString;
    facts.cpuCount = GetProcessorCount();
    facts.ramMB = GetPhysicalMemoryMB();
    facts.vramMB = static_cast<int>(caps.videoMemoryMB);
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        // Clamped before the cast, since -1 would become 4294967295 as a 32-bit unsigned value.
        // Without a screen manager both sizes keep their default of 0.
        facts.screenWidth = static_cast<unsigned>(std::max(screen->GetWidth(), 0));
        facts.screenHeight = static_cast<unsigned>(std::max(screen->GetHeight(), 0));
    }
    facts.uuid = uuid;
    facts.model = GetMachineModel();
    facts.engineVersion = kMirelVersionString;
    facts.build = "0.0.0";
    if (BuildSettings* build = GetBuildSettingsPtrIfExists())
    {
        // Bit 0: a development build.
        facts.flags = build->isDebugBuild ? 1 : 0;
        if (!build->m_Version.empty())
            facts.build = build->m_Version;
    }
    if (PlayerSettings* player = GetPlayerSettingsPtrIfExists())
        facts.appId = player->iPhoneBundleIdentifier;
    return facts;
}

void SendHardwareStatisticsReport(WWW** handle)
{
    if (!IsInteractiveSession())
        return;
    static bool s_ToldOff = false;
    auto tellOff = [] {
        // A console line, not a log entry: being off is the normal case.
        if (!s_ToldOff)
            PrintfConsole("statistics report off\n");
        s_ToldOff = true;
    };
    PlayerSettings* player = GetPlayerSettingsPtrIfExists();
    if (!player || !player->enableHWStatistics)
    {
        tellOff();
        return;
    }
    if (GetPrefBool(kStatsDoneKey, false))
        return;
    const HardwareStatisticsSettings settings = ReadHardwareStatisticsSettings(DefaultServicesSettingsPath());
    if (settings.endpoint.empty())
    {
        tellOff();
        return;
    }
    // A refused endpoint returns before the mark below is set, so a corrected settings file still
    // gets its report on a later run.
    if (!IsAcceptableStatisticsEndpoint(settings.endpoint))
    {
        // The endpoint is not repeated: it may carry credentials.
        ErrorString("The statistics endpoint must be an https URL; nothing was sent");
        return;
    }

    // Marked first and kept at once, so that a send that fails or never ends is not repeated.
    SetPrefBool(kStatsDoneKey, true);
    PlayerPrefs::Save();

    const std::string form = BuildHardwareStatisticsForm(CollectHardwareStatisticsFacts(GetInstallationIdentifier()),
                                                         settings.salt);
    WWW::Headers headers;
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    WWW* request = CreateWWW(settings.endpoint.c_str(), form.data(), int(form.size()), headers, false, 0, 0);
    // The reference goes to the caller when there is a place to store it; otherwise it is released
    // here at once.
    if (handle)
        *handle = request;
    else if (request)
        request->Release();
}

void StartHardwareStatisticsReport()
{
    // Never read; held so that the request runs to its end whatever the caller does.
    static WWW* s_Report = nullptr;
    // Stays null when no request was made, so a later call runs the checks again; once a request
    // is held, further calls do nothing.
    if (s_Report)
        return;
    SendHardwareStatisticsReport(&s_Report);
}
