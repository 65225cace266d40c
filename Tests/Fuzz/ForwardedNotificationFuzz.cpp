// Reads one input as a notification the alerts plug-in forwards to the shell: a JSON object of
// one member, "remote", "local", "token" (hex digits) or "error". Whatever it holds, no exception
// leaves the reader; an accepted token is exactly the bytes its hex digits spell, and a refused
// one leaves the stored token as it was.
#include "Classes/NativeAlertPlugin.h"
#include "Platform/Shell/NotificationQueues.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// The bytes of an even count of hex digits, or false.
bool HexBytes(const std::string& text, std::vector<uint8_t>& bytes)
{
    if (text.empty() || text.size() % 2 != 0)
        return false;
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10; };
    for (size_t i = 0; i < text.size(); i += 2)
    {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            return false;
        bytes.push_back(uint8_t(digit(text[i]) * 16 + digit(text[i + 1])));
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLogAndConsole();
    const std::string text(reinterpret_cast<const char*>(data), size);
    ClearNotificationQueues();
    const std::vector<uint8_t> unset = {0xDE, 0xAD};
    OnDeviceTokenReceived(unset);
    bool forwarded = false;
    try
    {
        forwarded = ForwardNotification(text);
    }
    catch (...)
    {
        __builtin_trap();
    }
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    std::vector<uint8_t> expected;
    const bool tokenGiven = !root.is_discarded() && root.is_object() && root.size() == 1 && root.contains("token");
    if (tokenGiven && root["token"].is_string() && HexBytes(root["token"].get<std::string>(), expected))
    {
        if (!forwarded || GetDeviceToken() != expected)
            __builtin_trap();
    }
    else if (GetDeviceToken() != unset)
        __builtin_trap();
    ClearNotificationQueues();
    if (forwarded)
        FuzzInputAccepted();
    return 0;
}
