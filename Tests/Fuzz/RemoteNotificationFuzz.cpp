// Reads one input as a remote notification's payload, as the system hands it to the shell.
// Whatever it holds, no exception leaves the reader, and each other top-level member it keeps is
// JSON text that reads back to a value.
#include "Platform/Shell/NotificationQueues.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzConsole();
    const std::string payload(reinterpret_cast<const char*>(data), size);
    RemoteNotificationRecord record;
    try
    {
        record = ParseRemoteNotification(payload);
    }
    catch (...)
    {
        __builtin_trap();
    }
    for (const auto& member : record.userInfo)
        if (nlohmann::json::parse(member.second, nullptr, false).is_discarded())
            __builtin_trap();
    if (record.hasUserInfo || !record.alertBody.empty() || record.badge != 0 || !record.sound.empty() ||
        !record.hasAction)
        FuzzInputAccepted();
    return 0;
}
