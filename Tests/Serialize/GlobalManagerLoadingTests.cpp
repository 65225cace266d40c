// Loading the global game managers from a main data file written by the project's writer, and
// binding every manager slot to exactly one manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Tests/Serialize/LoadingTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Prepares main data files for the two loading steps, PreloadGlobalManagers and
// PlayerLoadGlobalManagers. Local IDs are one higher than slots, so slot 0 is stored as local ID
// 1.
class GlobalManagerTest : public ManagerSlotsTest
{
protected:
    // Writes a main data file with an object of the class for each slot (local ID slot + 1).
    void WriteMainData(const std::string& path, const std::vector<std::pair<int, int>>& slotClasses)
    {
        ReferenceTablePersistentManager table;
        SerializedFileWriter writer;
        for (const std::pair<int, int>& entry : slotClasses)
        {
            Object* object = Object::Produce(entry.second, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(nullptr, object);
            ASSERT_TRUE(writer.AddObject(*object, entry.first + 1));
            // A manager left alive here would be a second instance of its class beside the one
            // loaded from the file.
            DestroySingleObject(object);
        }
        ASSERT_TRUE(writer.WriteToFile(path));
    }
    // The ID is asked for by path and local ID alone, so this can run before the load. It covers
    // every slot, with or without an object in the file.
    void TrackSlots(const std::string& path)
    {
        for (int slot = 0; slot < kManagerCount; ++slot)
            Track(m_Manager->GetInstanceIDFromPathAndLocalID(path, slot + 1));
    }
    // The five slots the preload reads. WrongClassInTheFileFailsWithTheSlotNumber relies on the
    // order: it swaps the class of entry 1, the input manager.
    std::vector<std::pair<int, int>> PreloadedSlots()
    {
        std::vector<std::pair<int, int>> slots;
        for (int slot : {kPlayerSettings, kInputManager, kBuildSettings, kRenderManager, kQualitySettings})
            slots.emplace_back(slot, SlotClass(slot));
        return slots;
    }

};
} // namespace

// Runs both steps on one file, where an empty string means success. The second step must keep the
// managers the first one bound, load the tag manager from the file, and create a new manager for
// each global slot the file leaves without a fitting object.
TEST_F(GlobalManagerTest, LoadsManagersIntoTheirSlotsAndCreatesTheMissingOnes)
{
    std::string mainData = PathOf("mainData");
    std::vector<std::pair<int, int>> slots = PreloadedSlots();
    slots.emplace_back(kTagManager, SlotClass(kTagManager));
    slots.emplace_back(kScriptMapper, TestLinkObject::GetClassIDStatic()); // not a manager at all
    WriteMainData(mainData, slots);
    TrackSlots(mainData);

    ASSERT_EQ("", PreloadGlobalManagers(mainData));
    Object* playerSettings = GetGameManagerSlot(kPlayerSettings);
    ASSERT_NE(nullptr, playerSettings);
    EXPECT_TRUE(playerSettings->IsPersistent());
    EXPECT_EQ(nullptr, GetGameManagerSlot(kTagManager)); // not among the preloaded five

    ASSERT_EQ("", PlayerLoadGlobalManagers(mainData));
    EXPECT_EQ(playerSettings, GetGameManagerSlot(kPlayerSettings));
    for (int slot = 0; slot < kFirstLevelManager; ++slot)
    {
        SCOPED_TRACE(slot);
        Object* manager = GetGameManagerSlot(slot);
        // A class of -1 marks a slot that has no manager class; it stays empty.
        if (SlotClass(slot) == -1)
        {
            EXPECT_EQ(nullptr, manager);
            continue;
        }
        ASSERT_NE(nullptr, manager);
        EXPECT_TRUE(manager->IsDerivedFrom(SlotClass(slot)));
        // The class is compared as well as the slot, so the script mapper entry counts as not from
        // the file. Objects read from the file have positive instance IDs; those made at run time
        // do not.
        bool fromFile = std::find_if(slots.begin(), slots.end(), [&](const std::pair<int, int>& s) {
                            return s.first == slot && s.second == SlotClass(slot);
                        }) != slots.end();
        EXPECT_EQ(fromFile, manager->GetInstanceID() > 0);
        if (!fromFile)
        {
            EXPECT_EQ(Object::ClassIDToString(SlotClass(slot)), manager->GetName()); // fresh, named after its class
        }
    }
    // The instance-ID ranges move on once the global managers are in.
    EXPECT_EQ(10002, m_Manager->GetInstanceIDFromPathAndLocalID(PathOf("next"), 1));
    // Run-time objects get negative IDs, so for them the moved range means -10002 or lower.
    Object* runtime = Object::Produce(SlotClass(kTimeManager), 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_LE(runtime->GetInstanceID(), -10002);
    DestroySingleObject(runtime);
}

TEST_F(GlobalManagerTest, WrongClassInTheFileFailsWithTheSlotNumber)
{
    std::string mainData = PathOf("mainData");
    std::vector<std::pair<int, int>> slots = PreloadedSlots();
    slots[1].second = SlotClass(kQualitySettings); // a global manager, but not an input manager
    WriteMainData(mainData, slots);
    TrackSlots(mainData);
    // The number is the slot, 1 for the input manager. The second step fails on the same slot,
    // with its own wording and a line break at the end.
    EXPECT_EQ("Could not preload global game manager #1", PreloadGlobalManagers(mainData));
    EXPECT_EQ(nullptr, GetGameManagerSlot(kInputManager));
    EXPECT_EQ("Could not load global game manager #1\n", PlayerLoadGlobalManagers(mainData));
}

TEST_F(GlobalManagerTest, MissingOrDamagedMainDataFailsThePreload)
{
    LogCapture capture;
    // Nothing was written to this path, so the first slot already fails.
    EXPECT_EQ("Could not preload global game manager #0", PreloadGlobalManagers(PathOf("mainData")));
    std::string damaged = PathOf("damaged");
    FILE* file = std::fopen(damaged.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    std::fputs("\x00\x00\x00\x10 not a serialized file", file);
    std::fclose(file);
    EXPECT_EQ("Could not preload global game manager #0", PreloadGlobalManagers(damaged));
}

TEST_F(GlobalManagerTest, VerifyReportsMissingAndDuplicateGlobalManagers)
{
    std::vector<Object*> created;
    // Makes one manager for each slot that has a class, except audio. The second time manager
    // below then gives the check one missing and one doubled class to report.
    for (int slot = 0; slot <= 16; ++slot)
        if (SlotClass(slot) != -1 && slot != kAudioManager)
            created.push_back(Object::Produce(SlotClass(slot), 0, kMemBaseObject, kCreateObjectDefault));
    created.push_back(Object::Produce(SlotClass(kTimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    // Level managers missing or doubled are no concern of the global check.
    created.push_back(Object::Produce(SlotClass(kSceneSettings), 0, kMemBaseObject, kCreateObjectDefault));
    created.push_back(Object::Produce(SlotClass(kSceneSettings), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(" Missing AudioManager Too many instances of TimeManager", VerifyAndBindGlobalManagers());
    // With two candidates the check binds neither, while a class with exactly one instance, such
    // as physics, is bound in spite of the errors.
    EXPECT_EQ(nullptr, GetGameManagerSlot(kTimeManager));
    EXPECT_EQ(nullptr, GetGameManagerSlot(kSceneSettings));
    EXPECT_NE(nullptr, GetGameManagerSlot(kPhysicsManager));
}

// Unlike the global check, this step fills gaps itself and settles duplicates by binding one and
// logging an error.
TEST_F(GlobalManagerTest, BindGameManagersCreatesMissingManagersAndLogsDuplicates)
{
    Object* first = Object::Produce(SlotClass(kSceneSettings), 0, kMemBaseObject, kCreateObjectDefault);
    Object* second = Object::Produce(SlotClass(kSceneSettings), 0, kMemBaseObject, kCreateObjectDefault);
    LoadedObjectActivationQueue queue;
    queue.Add(*first);
    {
        LogCapture capture;
        BindGameManagers(queue);
        EXPECT_TRUE(capture.ExactlyOneError("Multiple managers are loaded of type: SceneSettings"));
    }
    // One of the two was waiting in the queue; binding must leave bucket 0 empty.
    EXPECT_TRUE(queue.GetBucket(0).empty());
    Object* bound = GetGameManagerSlot(kSceneSettings);
    EXPECT_TRUE(bound == std::min(first, second)); // the first by address
    // The test made only scene settings, so the other slots depend on BindGameManagers creating
    // their managers.
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        SCOPED_TRACE(slot);
        if (SlotClass(slot) == -1)
            EXPECT_EQ(nullptr, GetGameManagerSlot(slot));
        else
            ASSERT_NE(nullptr, GetGameManagerSlot(slot));
    }
    EXPECT_STREQ("RenderSettings", GetGameManagerSlot(kRenderSettings)->GetName());
}
