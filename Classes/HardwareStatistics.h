// The once-per-installation report of the device's hardware: a URL-encoded form posted to the
// statistics endpoint of the settings file after the graphics device has started, never waited
// for and never repeated. Off unless the player setting allows it and the settings file names an
// https endpoint; the installation is named by random bits, not by anything of the hardware.
#pragma once

#include <string>

class WWW;

// The "stats" section of the settings file "services.json": where the report goes and the salt
// its hash starts with (shared with the receiving server). Both empty by default.
struct HardwareStatisticsSettings
{
    std::string endpoint;
    std::string salt;
};

// A missing file or section gives empty settings quietly; a value of the wrong kind logs an error
// (naming the key, never its value) and stays empty.
HardwareStatisticsSettings ReadHardwareStatisticsSettings(const std::string& path);
HardwareStatisticsSettings ParseHardwareStatisticsSettings(const std::string& text, const std::string& path);

// What the report says, gathered from the engine or given by tests.
struct HardwareStatisticsFacts
{
    std::string os;
    std::string cpu;
    std::string gfxName;
    std::string gfxVendor;
    std::string gfxVersion; // as the device reports it; the driver text is taken out when the form is built
    std::string gfxDriver;
    int cpuCount = 0;
    int ramMB = 0;
    int vramMB = 0;
    unsigned screenWidth = 0;
    unsigned screenHeight = 0;
    int flags = 0;
    std::string appId;
    std::string uuid;
    std::string model;
    std::string engineVersion;
    std::string build;
};

// A space becomes '+'; a byte below 0x20, above 0x7e or one of @&;:<>=?"'/\!#%+ becomes '%' and
// two lower-case hex digits; every other byte stays.
std::string UrlEncodeFormValue(const std::string& value);

// The version text without the driver text and the one character before it, when the driver
// text occurs at position 2 or later; otherwise the version unchanged.
std::string RemoveDriverFromVersion(const std::string& version, const std::string& driver);

// 32 lower-case hex digits of the MD5 of salt, uuid, os, cpu, gfxname, gfxvendor and the
// shortened gfxversion, all as they are.
std::string HardwareStatisticsHash(const HardwareStatisticsFacts& facts, const std::string& salt);

// The form's 18 fields in their fixed order, every value form-encoded.
std::string BuildHardwareStatisticsForm(const HardwareStatisticsFacts& facts, const std::string& salt);

// An https URL, or a plain http one to a loopback host (127.0.0.0/8, localhost, [::1]).
bool IsAcceptableStatisticsEndpoint(const std::string& url);

// 32 lower-case hex digits of 128 random bits, made on first use and kept in the Library folder
// ("StatisticsIdentifier"); a new one each call when the folder cannot be written.
std::string GetInstallationIdentifier();

// The facts of this device, its graphics device and the loaded player and build settings, with
// `uuid` as the installation's identifier.
HardwareStatisticsFacts CollectHardwareStatisticsFacts(const std::string& uuid);

// Sends the report when it is due (see the file comment), storing the request in *handle (one
// reference, the caller's). Sets the preference "StatsDone" before anything is sent.
void SendHardwareStatisticsReport(WWW** handle);

// The player's hook: the report with a process-wide handle that lives until exit.
void StartHardwareStatisticsReport();
