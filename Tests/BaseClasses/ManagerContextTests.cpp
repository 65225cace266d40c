// The game-manager slot table: slots bound by class name, set and cleared, and a destroyed manager
// leaving its slot.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Tests/BaseClasses/ObjectModelTestEnvironment.h"

// The position in the array is the slot number, so reordering the slots means reordering these
// IDs. -1 marks a slot whose name belongs to no registered class.
TEST(ManagerSlots, EachSlotIsBoundToTheClassOfItsName)
{
    const int expectedClassIDs[kManagerCount] = {129, 13, 78, 11, 94, 116, 30, 5, 71, 98, 55,
                                                 141, 47, 147, -1, 155, 126, 29, 104, 127, 157, 196};
    const ManagerContext& table = GetGameManagerTable();
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        SCOPED_TRACE(GetManagerSlotClassName(slot));
        EXPECT_EQ(expectedClassIDs[slot], table.m_ManagerClassIDs[slot]);
        // A slot bound to -1 has no class to ask for a name, so only its own name can be checked,
        // as is done for NetworkManager below.
        if (expectedClassIDs[slot] != -1)
        {
            EXPECT_EQ(GetManagerSlotClassName(slot), Object::ClassIDToString(expectedClassIDs[slot]));
        }
    }
    EXPECT_EQ(5, table.m_ManagerClassIDs[kTimeManager]);
    EXPECT_EQ(-1, table.m_ManagerClassIDs[kNetworkManager]);
    EXPECT_STREQ("NetworkManager", GetManagerSlotClassName(kNetworkManager));
}

// GetGameManagerIfExists answers null for an empty slot, while GetGameManager returns a reference
// and is called only once the slot is filled.
TEST(ManagerSlots, EmptyBeforeLoadingAndFilledAfterwards)
{
    EXPECT_EQ(nullptr, GetGameManagerIfExists(kPhysicsManager));
    Object* physics = Object::Produce(55, 0, kMemManager, kCreateObjectDefault);
    SetGameManager(kPhysicsManager, physics);
    EXPECT_EQ(physics, GetGameManagerIfExists(kPhysicsManager));
    EXPECT_EQ(physics, &GetGameManager(kPhysicsManager));
    EXPECT_STREQ("PhysicsManager", physics->GetName());
    // Clearing a slot does not destroy the manager. The slot holds no ownership, so the test still
    // has to destroy the object.
    SetGameManager(kPhysicsManager, nullptr);
    EXPECT_EQ(nullptr, GetGameManagerSlot(kPhysicsManager));
    DestroySingleObject(physics);
}

// A slot must not keep a pointer to a destroyed manager. Two slots are filled to show that only
// those holding the destroyed object are cleared.
TEST(ManagerSlots, DestroyingAManagerClearsEverySlotPointingAtIt)
{
    Object* sceneSettings = Object::Produce(29, 0, kMemManager, kCreateObjectDefault);
    SetGameManager(kSceneSettings, sceneSettings);
    Object* time = Object::Produce(5, 0, kMemManager, kCreateObjectDefault);
    SetGameManager(kTimeManager, time);
    DestroySingleObject(sceneSettings);
    EXPECT_EQ(nullptr, GetGameManagerIfExists(kSceneSettings));
    EXPECT_EQ(time, GetTimeManagerIfExists());
    DestroySingleObject(time);
    EXPECT_EQ(nullptr, GetTimeManagerIfExists());
}

// Valid slots run from 0 to kManagerCount - 1. Bad reads answer null silently and only the store
// logs, so the single expected error also proves the reads quiet.
TEST(ManagerSlots, OutOfRangeSlotsAnswerNullAndRefuseToStore)
{
    LogCapture capture;
    EXPECT_EQ(nullptr, GetGameManagerIfExists(-1));
    EXPECT_EQ(nullptr, GetGameManagerIfExists(kManagerCount));
    SetGameManager(kManagerCount, nullptr);
    EXPECT_TRUE(capture.ExactlyOneError("SetGameManager: slot out of range."));
    EXPECT_TRUE(IsWorldPlaying());
}

// Uses class 127 as a concrete manager to call the hooks on. The default ray test reports no hit,
// so a manager without colliders need not override it.
TEST(GameManagerHooks, BaseHooksDoNothingAndLevelManagersAreNamedByClass)
{
    GameManager* haloManager = static_cast<GameManager*>(Object::Produce(127, 0, kMemManager, kCreateObjectDefault));
    haloManager->Simulate(0.02f);
    haloManager->SyncScene();
    EXPECT_FALSE(haloManager->RaycastAny(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), 10.0f, -1));
    EXPECT_STREQ("HaloManager", haloManager->GetName());
    EXPECT_TRUE(haloManager->IsDerivedFrom(3));
    DestroySingleObject(haloManager);
}
