// The shipped program's wiring: installed as `mirel` installs it, every slot it names is filled by
// exactly one line of the table, and removing it empties every slot again.
#include "Classes/EngineWiring.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(EngineWiring, TheShippedWiringFillsEverySlotAndItsRemovalEmptiesThemAll)
{
    const std::vector<EngineWiringSlot> before = ListEngineWiringSlots();
    ASSERT_FALSE(before.empty());
    for (const EngineWiringSlot& slot : before)
        EXPECT_FALSE(slot.isSet) << slot.slot << " is set before the wiring is installed";

    InstallEngineWiring();
    std::set<std::string> names;
    for (const EngineWiringSlot& slot : ListEngineWiringSlots())
    {
        EXPECT_TRUE(names.insert(slot.slot).second) << slot.slot << " is listed twice";
        EXPECT_TRUE(slot.provider != nullptr) << slot.slot << " has no line in the wiring";
        EXPECT_TRUE(slot.isSet) << slot.slot << " is left null by the wiring";
    }
    // One line per listed slot: a line whose slot the table does not list would never be removed.
    EXPECT_EQ(names.size(), CountEngineWiringLines());

    RemoveEngineWiring();
    for (const EngineWiringSlot& slot : ListEngineWiringSlots())
        EXPECT_FALSE(slot.isSet) << slot.slot << " is still set after the wiring was removed";
}

TEST(EngineWiring, AHostWithoutAGraphicsDeviceOrManagedRuntimeLeavesOnlyTheirSlotsEmpty)
{
    const std::set<std::string> deviceAndManaged = {
        "PlayerLoopSteps.gfxIsInsideFrame", "PlayerLoopSteps.gfxBeginFrame",
        "PlayerLoopSteps.gfxEndFrame", "PlayerLoopSteps.gfxPresentFrame",
        "PlayerLoopSteps.gfxResetFrameStats", "SetRegisterInternalCallsCallback",
        "PlayerServices.cleanupManagedRuntime", "SetScriptMessageHook", "PlayerLoopSteps.sendMouseEvents",
        "SetCollisionToScripting", "SetScriptingHost",
        "SetScriptReferenceMarker", "AddCleanupAfterLevelLoadFunction(CollectManagedHeapAfterLevelLoad)",
        "PlayerLoopSteps.processGameCenterCallbacks",
    };
    ScopedEngineWiring wiring(kEngineWiringCore);
    for (const EngineWiringSlot& slot : ListEngineWiringSlots())
        EXPECT_EQ(deviceAndManaged.count(slot.slot) == 0, slot.isSet) << slot.slot;
}
