// The local desktop store bridge in the game test bed: the hook's "KilnLink_..." calls reach the
// real local bridge (linked into this program, whose symbols are exported), and the tests steer
// and read it through these "__Internal" controls.
#include "Platform/Services/KilnBridge.h"

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#define KILN_TEST_EXPORT extern "C" __attribute__((visibility("default")))

// Forgets everything, then takes the script's "kiln" section (JSON text).
KILN_TEST_EXPORT void KilnBridgeTest_Configure(const char* section)
{
    GetLocalKilnBridge().Configure(section ? section : "");
}

KILN_TEST_EXPORT uint64_t KilnBridgeTest_CallCount()
{
    return GetLocalKilnBridge().CallCount();
}

// The setters called so far, ";"-separated; the text stays valid until the next call.
KILN_TEST_EXPORT const char* KilnBridgeTest_Setters()
{
    static std::string setters;
    setters = GetLocalKilnBridge().SetterLog();
    return setters.c_str();
}

// Raises the overlay event on a thread of its own, as the store client would.
KILN_TEST_EXPORT void KilnBridgeTest_OverlayFromOtherThread(int active)
{
    std::thread raiser([active] { GetLocalKilnBridge().PostOverlay(active != 0); });
    raiser.join();
}

// A packet of `length` bytes counting up from `first`, delivered in the next update.
KILN_TEST_EXPORT void KilnBridgeTest_Packet(int length, int first)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < length; ++i)
        bytes.push_back(uint8_t(first + i));
    GetLocalKilnBridge().PostPacket(bytes);
}

KILN_TEST_EXPORT int KilnBridgeTest_Queued()
{
    return int(GetLocalKilnBridge().QueuedCount());
}

// The board requests since the last take, ";"-separated; valid until the next call.
KILN_TEST_EXPORT const char* KilnBridgeTest_TakeRequests()
{
    static std::string requests;
    requests = GetLocalKilnBridge().TakeRequests();
    return requests.c_str();
}
