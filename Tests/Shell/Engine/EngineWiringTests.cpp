// The shipped program's wiring: installed as `mirel` installs it, every slot it names is filled by
// exactly one line of the table (the cursor's steps only on a profile with a pointer), and removing
// it empties every slot again; every hook a linked library declares is a slot of the table or one
// it names as deliberately empty; and removing the wiring at quit ends the web transfers in flight
// and their worker thread.
#include "Classes/EngineWiring.h"

#include "Classes/SoftwareCursor.h"
#include "Platform/Shell/DeviceProfile.h"
#include "Platform/Web/WebConnection.h"
#include "Runtime/Utilities/HookDeclarations.h"
#include "Tests/Web/LoopbackServers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace
{
// The threads of this process that the system lists under the name.
int CountThreadsNamed(const std::string& name)
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string threadName;
        if (std::getline(comm, threadName) && threadName == name)
            ++count;
    }
    return count;
}

class SilentOwner : public WebConnectionOwner
{
public:
    void OnConnectionData(const uint8_t*, size_t, bool) override {}
    uint32_t EstimatedSizeForGrowth(uint32_t announced) override { return announced; }
};
} // namespace

TEST(EngineWiring, TheShippedWiringFillsEverySlotAndItsRemovalEmptiesThemAll)
{
    const std::vector<EngineWiringSlot> before = ListEngineWiringSlots();
    ASSERT_FALSE(before.empty());
    for (const EngineWiringSlot& slot : before)
        EXPECT_FALSE(slot.isSet) << slot.slot << " is set before the wiring is installed";

    InstallEngineWiring();
    std::set<std::string> names;
    int conditional = 0;
    for (const EngineWiringSlot& slot : ListEngineWiringSlots())
    {
        EXPECT_TRUE(names.insert(slot.slot).second) << slot.slot << " is listed twice";
        EXPECT_TRUE(slot.provider != nullptr) << slot.slot << " has no line in the wiring";
        if (slot.condition)
            ++conditional;
        EXPECT_EQ(slot.conditionHolds, slot.isSet)
            << slot.slot << (slot.condition ? std::string(" (only on ") + slot.condition + ")" : std::string())
            << (slot.isSet ? " is set where its line should leave it empty" : " is left null by the wiring");
    }
    EXPECT_EQ(2, conditional) << "the two cursor steps are the only lines that depend on the profile";
    // One line per listed slot: a line whose slot the table does not list would never be removed.
    EXPECT_EQ(names.size(), CountEngineWiringLines());

    RemoveEngineWiring();
    for (const EngineWiringSlot& slot : ListEngineWiringSlots())
        EXPECT_FALSE(slot.isSet) << slot.slot << " is still set after the wiring was removed";
}

TEST(EngineWiring, TheCursorStepsAreFilledExactlyOnAProfileWithAPointer)
{
    const bool pointer = GetDeviceProfile().name == "desktop";
    EXPECT_EQ(pointer, ProfileDrawsCursor());
    ScopedEngineWiring wiring;
    int seen = 0;
    for (const EngineWiringSlot& slot : ListEngineWiringSlots())
    {
        const std::string name = slot.slot;
        if (name == "PlayerLoopSteps.drawSoftwareCursor" || name == "PlayerLoopSteps.updateCursorInsideWindow")
        {
            ++seen;
            EXPECT_EQ(pointer, slot.isSet) << name << " on the " << GetDeviceProfile().name << " profile";
        }
        else if (name == "SetDefaultCursorHook")
        {
            ++seen;
            EXPECT_TRUE(slot.isSet) << "the settings' cursor is applied on every profile";
        }
    }
    EXPECT_EQ(3, seen);
}

TEST(EngineWiring, AHostWithoutAGraphicsDeviceOrManagedRuntimeLeavesOnlyTheirSlotsEmpty)
{
    const std::set<std::string> deviceManagedAndShell = {
        "PlayerLoopSteps.gfxIsInsideFrame", "PlayerLoopSteps.gfxBeginFrame",
        "PlayerLoopSteps.gfxEndFrame", "PlayerLoopSteps.gfxPresentFrame",
        "PlayerLoopSteps.gfxResetFrameStats", "SetRegisterInternalCallsCallback",
        "PlayerServices.cleanupManagedRuntime", "SetScriptMessageHook", "PlayerLoopSteps.sendMouseEvents",
        "SetCollisionToScripting", "SetScriptingHost",
        "SetScriptReferenceMarker", "AddCleanupAfterLevelLoadFunction(CollectManagedHeapAfterLevelLoad)",
        "PlayerLoopSteps.processGameCenterCallbacks", "PlayerLoopSteps.drawSoftwareCursor",
        "SetMediaHost", "FullScreenAd::InstallEnginePause", "SetWaitingForLoadsHook",
    };
    ScopedEngineWiring wiring(kEngineWiringCore);
    for (const EngineWiringSlot& slot : ListEngineWiringSlots())
        EXPECT_EQ(deviceManagedAndShell.count(slot.slot) == 0 && slot.conditionHolds, slot.isSet) << slot.slot;
}

TEST(EngineWiring, EveryHookTheLibrariesDeclareIsFilledByTheTableOrNamedDeliberatelyEmpty)
{
    std::set<std::string> declared;
    for (const HookDeclaration* declaration : ListDeclaredHooks())
        declared.insert(declaration->name);
    // The registrations reach this program: the hooks of the start-up, the serializer and the
    // settings are among them.
    for (const char* hook : {"SetScriptMessageHook", "SetTransferNameConversionReceiver", "SetDefaultCursorHook",
                             "SetStopLoadingThreadForReloadCallback", "BatchRenderer::SetBatchedDraw"})
        EXPECT_EQ(1u, declared.count(hook)) << hook << " is not registered where it is declared";

    for (const std::string& hook : FindUnwiredDeclaredHooks())
        ADD_FAILURE() << hook << " is declared, but the shipped table neither fills it nor names it as deliberately empty";

    std::set<std::string> slots;
    for (const EngineWiringSlot& slot : ListEngineWiringSlots())
        slots.insert(slot.slot);
    for (const EngineWiringEmptyHook& empty : ListDeliberatelyEmptyHooks())
    {
        EXPECT_EQ(1u, declared.count(empty.hook)) << empty.hook << " is named deliberately empty but no library declares it";
        EXPECT_EQ(0u, slots.count(empty.hook)) << empty.hook << " is named deliberately empty and is a slot of the table";
        EXPECT_NE(std::string(), empty.reason);
    }
}

// What `mirel` does at quit, with a transfer to a server that has sent three bytes of a hundred and
// then stalls: removing the wiring ends the transfer and joins the transfers' worker thread.
TEST(EngineWiring, RemovingTheWiringAtQuitEndsATransferInFlightAndLeavesNoWorkerThread)
{
    Gate stall;
    RawTestServer server([&](int socket, const std::string&) {
        RawTestServer::Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
        stall.Wait(20.0);
    });
    InstallEngineWiring(kEngineWiringCore);
    SilentOwner owner;
    WebRequestDescription request;
    request.url = server.Url("/stall");
    std::shared_ptr<WebConnection> connection = WebConnection::Start(request, &owner);
    ASSERT_TRUE(connection);
    ASSERT_TRUE(WaitUntil([&] {
        connection->Lock();
        const uint32_t size = connection->GetSize();
        connection->Unlock();
        return size == 3;
    })) << "the transfer never received the server's first bytes";
    EXPECT_FALSE(connection->IsFinished());
    EXPECT_EQ(1, CountThreadsNamed(kWebWorkerThreadName));

    RemoveEngineWiring();
    EXPECT_TRUE(connection->IsFinished()) << "the transfer in flight was not ended";
    EXPECT_TRUE(connection->HasError());
    EXPECT_EQ(0, CountThreadsNamed(kWebWorkerThreadName)) << "the transfers' worker thread outlived the wiring";
    connection->DetachOwner();
    stall.Open();
}
