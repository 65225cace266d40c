#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/BaseClasses/QualitySettings.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace fs = std::filesystem;

namespace
{
// The game's mainData as start-up reads it: the global manager of slot s at local ID s + 1,
// with the project's settings, and nothing else among the global managers' local IDs.
class ContentSettings : public ::testing::Test
{
protected:
    // Each test builds its own copy: CTest runs the tests of this file in parallel processes.
    void SetUp() override
    {
        const char* source = std::getenv("MIREL_SOURCE_DIR");
        fs::path out = fs::path(::testing::TempDir()) /
                       (std::string("databuilder-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(out);
        DataBuilder builder;
        // The built-in resources hold the game skin, a scripted asset: its script's assembly is the engine's.
        builder.SetManagedDataFolder(MIREL_ENGINE_DATA_DIR);
        ASSERT_TRUE(builder.BuildFolder(std::string(source ? source : ".") + "/Content", out.string())) << builder.Error();
        ASSERT_TRUE(m_File.InitializeRead((out / "mainData").string(), SerializedFile::kFileCacheBlockSize, 4, 0));
    }

    template<class T>
    T* Read(int slot)
    {
        Object* object = m_File.ReadObject(slot + 1, 50002 + 2 * slot, kCreateObjectDefault, true);
        m_Read.push_back(object);
        return dynamic_pptr_cast<T>(object);
    }

    void TearDown() override
    {
        for (Object* object : m_Read)
            if (object)
                DestroySingleObject(object);
    }

    ReferenceTablePersistentManager m_References;
    SerializedFile m_File;
    std::vector<Object*> m_Read;
};

TEST_F(ContentSettings, GlobalManagersSitAtSlotPlusOne)
{
    // Slot -> class ID of the managers the content provides; the other global slots get defaults.
    // Slot 13 is the resource manager listing the game's resources (the catalogue and the levels).
    const std::pair<int, int> expected[] = {{0, 129}, {1, 13}, {2, 78}, {3, 11}, {4, 94}, {5, 116}, {6, 30}, {7, 5}, {8, 71}, {10, 55}, {11, 141}, {12, 47}, {13, 147}, {16, 126}};
    for (int slot = 0; slot <= 16; ++slot)
    {
        SCOPED_TRACE(slot);
        int classID = 0;
        for (const auto& entry : expected)
            if (entry.first == slot)
                classID = entry.second;
        EXPECT_EQ(m_File.GetClassID(slot + 1), classID);
    }
}

TEST_F(ContentSettings, SettingsManagersHoldTheProjectsValues)
{
    LogCapture log;
    PlayerSettings* player = Read<PlayerSettings>(0);
    InputManager* input = Read<InputManager>(1);
    TimeManager* time = Read<TimeManager>(7);
    BuildSettings* build = Read<BuildSettings>(11);
    QualitySettings* quality = Read<QualitySettings>(12);
    ASSERT_TRUE(player && input && time && build && quality);
    ASSERT_NE(Read<Object>(6), nullptr) << "the render manager stand-in is preloaded too";
    EXPECT_TRUE(log.NothingLogged());

    EXPECT_EQ(player->defaultScreenOrientation, 3);
    EXPECT_FALSE(player->allowedAutorotateToPortrait);
    EXPECT_FALSE(player->allowedAutorotateToPortraitUpsideDown);
    EXPECT_TRUE(player->allowedAutorotateToLandscapeLeft);
    EXPECT_TRUE(player->allowedAutorotateToLandscapeRight);
    EXPECT_EQ(player->accelerometerFrequency, 60);
    EXPECT_EQ(player->targetGlesGraphics, 1);
    EXPECT_EQ(player->defaultScreenWidth, 1024);
    EXPECT_EQ(player->defaultScreenHeight, 768);
    // The hardware report stays off in the shipped game (its endpoint lives only in the player's
    // settings file), and the bundle identifier is the names table's.
    EXPECT_FALSE(player->enableHWStatistics);
    EXPECT_EQ(player->iPhoneBundleIdentifier, "com.mirel.truck");

    const std::vector<InputAxis>& axes = input->GetAxes();
    EXPECT_EQ(axes.size(), 15u);
    EXPECT_TRUE(std::any_of(axes.begin(), axes.end(), [](const InputAxis& axis) { return axis.m_Name == "Vertical"; }));

    EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), 0.025f);
    EXPECT_NEAR(time->GetMaximumTimestep(), 1.0f / 3.0f, 1e-6f);
    EXPECT_FLOAT_EQ(time->GetTimeScale(), 1.0f);

    ASSERT_EQ(build->levels.size(), 5u);
    build->AwakeFromLoad(kDefaultAwakeFromLoad);
    const char* names[] = {"Launch", "Menu", "Play", "Editor", "SceneC"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(build->GetLevelName(i), names[i]);
    EXPECT_EQ(build->GetLevelIndexByName("play"), 2);
    EXPECT_EQ(build->GetLevelDataFile(0), "mainData");
    EXPECT_EQ(build->GetLevelDataFile(2), "level1");

    ASSERT_FALSE(quality->GetQualitySettings().empty());
    EXPECT_GE(quality->GetCurrentIndex(), 0);
    EXPECT_LT(quality->GetCurrentIndex(), int(quality->GetQualitySettings().size()));
}
TEST_F(ContentSettings, ThePhysicsManagerHoldsTheProjectsGravitySolverAndLayerMatrix)
{
    PhysicsManager* manager = Read<PhysicsManager>(10);
    ASSERT_NE(manager, nullptr);
    EXPECT_FLOAT_EQ(-9.81f, manager->GetGravity().y);
    EXPECT_EQ(6, manager->GetSolverIterationCount());
    EXPECT_FLOAT_EQ(2.0f, manager->GetBounceThreshold());
    EXPECT_FLOAT_EQ(0.15f, manager->GetSleepVelocity());
    EXPECT_TRUE(manager->GetRaycastsHitTriggers());
    const std::vector<uint32_t>& matrix = manager->GetLayerCollisionMatrix();
    ASSERT_EQ(32u, matrix.size());
    // Wheels (17) touch neither the truck (10), the passengers (13) nor each other; the editor's
    // layers (19, 20) touch nothing; everything else collides.
    EXPECT_EQ(0u, matrix[10] & (1u << 17));
    EXPECT_EQ(0u, matrix[13] & (1u << 17));
    EXPECT_EQ(0u, matrix[17] & (1u << 17));
    EXPECT_EQ(0u, matrix[19]);
    EXPECT_NE(0u, matrix[11] & (1u << 17)) << "wheels roll on the ground";
    EXPECT_NE(0u, matrix[10] & (1u << 13));
    // A freshly spawned body (SwitchedOff, 14) passes through the truck and the passengers but
    // lands on the ground; the pairs hold both ways round.
    for (int other : {10, 13})
    {
        EXPECT_EQ(0u, matrix[14] & (1u << other)) << other;
        EXPECT_EQ(0u, matrix[other] & (1u << 14)) << other;
    }
    EXPECT_NE(0u, matrix[14] & (1u << 11));
    for (int layer = 0; layer < 32; ++layer)
    {
        EXPECT_EQ(0u, matrix[layer] & ((1u << 19) | (1u << 20))) << "the editor's layers, against " << layer;
        EXPECT_EQ(0u, matrix[20] & (1u << layer)) << layer;
    }
}
} // namespace
