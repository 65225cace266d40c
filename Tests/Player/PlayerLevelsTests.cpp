// Level switching: level names and indices resolved to files, the objects kept across a level
// change, the level message and the reseeded generators.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLevels.h"
#include "Runtime/Player/Rand.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Tests/Player/PlayerTestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Checks how a level name or index becomes a level file and an assets file, and what a level
// switch does to objects, messages, random generators and time. The path test works in a temporary
// folder of placeholder files with its own level list in the build settings, and TearDown undoes
// both. The switch tests call IntegrateLoadedLevel directly, often with a hook in place of the
// scene destruction, and then read the kept list, the recorded messages and objects looked up by
// ID. The services are global, so they are reset around each switch test.
class LevelPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char folderTemplate[] = "/tmp/mirel-levels-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folderTemplate));
        m_Folder = folderTemplate;
        // level1 is listed but missing.
        for (const char* file : {"mainData", "level0", "level2"})
            std::ofstream(m_Folder + "/" + file) << "x";
        // Levels resolve to bare file names such as "level2", so the folder must be the current
        // one for them to be found.
        SetCurrentDirectory(m_Folder);
        m_Build = GetBuildSettingsPtrIfExists();
        ASSERT_NE(nullptr, m_Build);
        m_SavedLevels = m_Build->levels;
        // Index 0 belongs to mainData and index n to level(n-1): Level2 at index 3 is the file
        // level2, and Level1 at index 2 is the absent level1.
        m_Build->levels = {"Assets/Boot.mirel", "Assets/Menu.mirel", "Assets/Level1.mirel", "Assets/Level2.mirel"};
        // The list was changed directly, so the settings are woken again to take it in; TearDown
        // does the same with the saved list.
        m_Build->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    void TearDown() override
    {
        m_Build->levels = m_SavedLevels;
        m_Build->AwakeFromLoad(kDefaultAwakeFromLoad);
        ClearCurrentDirectory();
        for (const char* file : {"mainData", "level0", "level2"})
            std::remove((m_Folder + "/" + file).c_str());
        // rmdir removes an empty folder and nothing else, so the files have to go first.
        rmdir(m_Folder.c_str());
    }
    std::string m_Folder;
    BuildSettings* m_Build = nullptr;
    std::vector<std::string> m_SavedLevels;
};
} // namespace

TEST_F(LevelPathTest, NamesAndIndicesResolveToTheBuildsFiles)
{
    PathNamePersistentManager persistent;
    // Makes Menu a streamed level as well as a listed one, so the two ways of finding it can be
    // told apart.
    persistent.InsertPathName("BuildPlayer-Menu", true);
    struct Case
    {
        const char* name;
        // With -1 the name decides. With another value the index decides, even when a name is
        // given too.
        int index;
        bool found;
        const char* levelPath;
        const char* assetsPath;
        int levelIndex;
    } cases[] = {
        {"", 3, true, "level2", "sharedassets3.assets", 3},
        {"", 0, true, "mainData", "sharedassets0.assets", 0},
        {"level2", -1, true, "level2", "sharedassets3.assets", 3},
        {"Menu", -1, true, "BuildPlayer-Menu", "BuildPlayer-Menu.sharedAssets", -1}, // streamed wins by name
        {"Menu", 1, true, "level0", "sharedassets1.assets", 1},                      // not by index
        {"Level1", -1, false, "", "", -1},                                          // listed, no file
        {"Nowhere", -1, false, "", "", -1},
        {"", 4, false, "", "", -1},
        {"", -7, false, "", "", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("'") + c.name + "' " + std::to_string(c.index));
        // Filled with junk so that the rows that find nothing prove the outputs are overwritten:
        // both paths become empty and the index -1.
        std::string levelPath = "stale", assetsPath = "stale";
        int levelIndex = 99;
        LogCapture capture;
        EXPECT_EQ(c.found, GetLevelPathToLoad(c.name, c.index, levelPath, assetsPath, levelIndex));
        EXPECT_EQ(c.levelPath, levelPath);
        EXPECT_EQ(c.assetsPath, assetsPath);
        EXPECT_EQ(c.levelIndex, levelIndex);
        if (c.found)
            EXPECT_TRUE(capture.NothingLogged());
        else
        {
            // The message shows the index asked for or, in a search by name, the place in the
            // build list. Level1 is listed, so its message says 2 although the returned index is
            // -1; Nowhere is not listed and stays at -1.
            const int reported = c.index != -1 ? c.index : (std::string(c.name) == "Level1" ? 2 : -1);
            EXPECT_TRUE(capture.ExactlyOneError("Level '" + std::string(c.name) + "' (" + std::to_string(reported) +
                                                ") couldn't be loaded because it has not been added to the build "
                                                "settings.\nTo add a level to the build settings use the menu "
                                                "File->Build Settings..."));
        }
    }
    EXPECT_TRUE(HasStreamedLevel("menu")); // path names compare ignoring case
    // Being in the build list does not make a level streamed.
    EXPECT_FALSE(HasStreamedLevel("Level2"));
    // The streamed Menu adds nothing to the four listed levels.
    EXPECT_EQ(4, GetLevelCount());
}

namespace
{
// Set by the destruction hook: true if the keeper and its three assets all carried kDontSave at
// that moment.
bool gKeeperFlaggedDuringDestroy = false;
int gKeeperID = 0;
int gDestroyCalls = 0;

class LevelSwitchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetPlayerLevelServices() = PlayerLevelServices();
        ResetPlayerLevelState(0);
        PlayerMessages().clear();
        gDestroyCalls = 0;
    }
    void TearDown() override { GetPlayerLevelServices() = PlayerLevelServices(); }
};

// Null counts as unmarked, so the result of a failed lookup by ID can be passed in directly.
bool HasDontSave(const Object* object)
{
    return object && (object->GetHideFlags() & kDontSave) != 0;
}
} // namespace

// Uses two switches. The first looks at the flags in the middle of the switch through a hook, the
// second lets the scene really be destroyed and looks at what is left.
TEST_F(LevelSwitchTest, KeptObjectsAndWhatTheyReferenceSurviveWithTheirFlagsRestored)
{
    PlayerMessageRecorder* keeperRecorder = nullptr;
    GameObject* keeper = NewRecordingGameObject("keeper", &keeperRecorder);
    GameObject* sceneObject = NewRecordingGameObject("scene");
    GameObject* alreadyDontSave = NewRecordingGameObject("hidden");
    // This object is not passed to DontDestroyOnLoad: its own flag is what carries it through the
    // switch.
    alreadyDontSave->SetHideFlags(kDontSave);
    GameObject* keptThenDestroyed = NewRecordingGameObject("gone");
    PlayerTestAsset* asset = NewPlayerTestObject<PlayerTestAsset>();
    // In a game: a material and a mesh the kept object uses.
    PlayerTestAsset* first = NewPlayerTestObject<PlayerTestAsset>();
    PlayerTestAsset* second = NewPlayerTestObject<PlayerTestAsset>();
    // The two inner assets are not registered themselves, so they can survive only by being
    // reached from the outer one.
    asset->m_First = first;
    asset->m_Second = second;
    // The kept object uses the asset, as a renderer uses its material; what nothing uses goes with
    // the unused assets at the end of the load.
    PlayerLinkComponent* user = NewPlayerTestObject<PlayerLinkComponent>();
    user->m_Target = asset;
    keeper->AddComponentInternal(user);
    // Taken now because a pointer to a destroyed object must not be read; after the switches,
    // objects are looked up by ID.
    const int keeperID = keeper->GetInstanceID(), sceneID = sceneObject->GetInstanceID();
    const int assetIDs[] = {asset->GetInstanceID(), first->GetInstanceID(), second->GetInstanceID()};

    LoadedObjectActivationQueue queue;
    DontDestroyOnLoad(keeper);
    DontDestroyOnLoad(keptThenDestroyed);
    DontDestroyOnLoad(asset);
    DontDestroyOnLoad(nullptr);
    // Destroyed after it was registered, which leaves the kept list with an entry for an object
    // that is gone.
    DestroyObjectHighLevel(keptThenDestroyed);

    // The scene destruction sees every survivor marked.
    gKeeperID = keeperID;
    // Static so that the hook, which captures nothing, can read the IDs.
    static int sAssetIDs[3];
    std::copy(std::begin(assetIDs), std::end(assetIDs), sAssetIDs);
    GetPlayerLevelServices().destroyCurrentScene = [] {
        ++gDestroyCalls;
        // The lookup goes by ID, so a survivor that was already destroyed would count as unmarked
        // and fail the check.
        gKeeperFlaggedDuringDestroy = HasDontSave(FindObjectInIDMap(gKeeperID));
        for (int id : sAssetIDs)
            gKeeperFlaggedDuringDestroy = gKeeperFlaggedDuringDestroy && HasDontSave(FindObjectInIDMap(id));
        // The hook takes itself out while it runs, so it counts one call and the second switch
        // goes on without it.
        GetPlayerLevelServices().destroyCurrentScene = nullptr;
        // The engine's own destruction of the scene from here on.
    };
    IntegrateLoadedLevel(3, "level2", queue);
    EXPECT_EQ(1, gDestroyCalls);
    EXPECT_TRUE(gKeeperFlaggedDuringDestroy);

    // Second switch with the loading subsystem's scene destruction: the scene object goes, the kept stay.
    PlayerMessages().clear();
    IntegrateLoadedLevel(2, "level1", queue);
    EXPECT_EQ(nullptr, FindObjectInIDMap(sceneID));
    ASSERT_NE(nullptr, FindObjectInIDMap(keeperID));
    for (int id : assetIDs)
    {
        ASSERT_NE(nullptr, FindObjectInIDMap(id));
        EXPECT_FALSE(HasDontSave(FindObjectInIDMap(id)));
    }
    EXPECT_FALSE(HasDontSave(keeper));
    EXPECT_TRUE(HasDontSave(alreadyDontSave)); // it carried the flag before and keeps it
    EXPECT_EQ(2, GetLoadedLevel());
    // The list was cleared before this switch, so these are its messages alone. Both survivors get
    // the new level number, and the scene object gets nothing.
    EXPECT_EQ((std::vector<std::string>{"level 2 hidden", "level 2 keeper"}), PlayerMessages());
    // The destroyed and the null entries are gone; order is free.
    std::vector<int> kept = GetKeptObjects();
    std::sort(kept.begin(), kept.end());
    // The outer asset is listed but the two it refers to are not: surviving through a reference
    // adds no entry.
    std::vector<int> expected = {keeperID, asset->GetInstanceID()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, kept);

    // What survives a switch also outlives the test unless it is destroyed here.
    DestroyObjectHighLevel(keeper);
    DestroyObjectHighLevel(alreadyDontSave);
    for (int id : assetIDs)
        DestroySingleObject(FindObjectInIDMap(id));
}

TEST_F(LevelSwitchTest, LevelChangeReseedsTheGeneratorsAndRestartsLevelTime)
{
    // Moves each generator away from its starting state, so that a missing reseed would show.
    for (int i = 0; i < kEngineRandomGeneratorCount; ++i)
        for (int draw = 0; draw < 5; ++draw)
            GetEngineRandom(EngineRandomGenerator(i)).Get();
    // Nothing needs destroying in this test, so the step is replaced by an empty one.
    GetPlayerLevelServices().destroyCurrentScene = [] {};
    LoadedObjectActivationQueue queue;
    IntegrateLoadedLevel(1, "level0", queue);

    const Rand& shared = GetEngineRandom(kSharedRandom);
    // Each word is the one before it times 1812433253 plus 1, modulo 2^32, starting from the seed.
    // Seed 1 gives 1 * 1812433253 + 1 = 1812433254 for y.
    EXPECT_EQ(1u, shared.x);
    EXPECT_EQ(1812433254u, shared.y);
    EXPECT_EQ(1900727103u, shared.z);
    EXPECT_EQ(3690981084u, shared.w);
    const Rand& emitter = GetEngineRandom(kParticleEmitterRandom);
    // Here the product wraps: 5 * 1812433253 + 1 = 9062166266, less 2 * 4294967296, is 472231674.
    EXPECT_EQ(5u, emitter.x);
    EXPECT_EQ(472231674u, emitter.y);
    EXPECT_EQ(2253902499u, emitter.z);
    EXPECT_EQ(2262062416u, emitter.w);
    // The seed is the generator's index plus one, so no two generators start with the same
    // sequence.
    for (int i = 0; i < kEngineRandomGeneratorCount; ++i)
        EXPECT_EQ(uint32_t(i + 1), GetEngineRandom(EngineRandomGenerator(i)).x);

    TimeManager* time = static_cast<TimeManager*>(GetTimeManagerIfExists());
    ASSERT_NE(nullptr, time);
    EXPECT_NEAR(0.0, time->GetTimeSinceLevelLoad(), 1e-9);
}

TEST_F(LevelSwitchTest, FirstSceneEmptiesTheKeptListAndLoadsLevelZero)
{
    GameObject* keeper = NewRecordingGameObject("keeper");
    DontDestroyOnLoad(keeper);
    // Starts from a level other than 0, so the later check for level 0 shows that loading the
    // first scene set it.
    ResetPlayerLevelState(5);
    // Registered again after the reset, so the kept list has something to lose when the first
    // scene loads.
    DontDestroyOnLoad(keeper);
    int queued = 0;
    static int* sQueued = &queued;
    // Counts the request instead of loading anything, so the test needs no level file.
    GetPlayerServices().queueFirstSceneLoad = [] { ++*sQueued; };
    PlayerLoadFirstScene();
    // Put back by hand, because the fixture restores the level services but not the player
    // services.
    GetPlayerServices() = PlayerServices();
    EXPECT_EQ(0, GetLoadedLevel());
    EXPECT_TRUE(GetKeptObjects().empty());
    EXPECT_EQ(1, queued);
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        // A class ID of -1 marks a slot with no manager to expect; the other slots must be filled
        // once the first scene has been asked for.
        if (GetGameManagerTable().m_ManagerClassIDs[slot] != -1)
        {
            EXPECT_NE(nullptr, GetGameManagerSlot(slot)) << "slot " << slot;
        }
    }
    DestroyObjectHighLevel(keeper);
}

namespace
{
// Both hooks write to this one list, which is what makes their order visible.
std::vector<std::string> gSwitchSteps;
} // namespace

// The keyboard request of the scene that goes ends with the switch, before its objects go.
TEST_F(LevelSwitchTest, ALevelSwitchHidesTheOnScreenKeyboardFirst)
{
    gSwitchSteps.clear();
    GetPlayerServices().hideTouchKeyboard = [] { gSwitchSteps.push_back("hide keyboard"); };
    GetPlayerLevelServices().destroyCurrentScene = [] { gSwitchSteps.push_back("destroy scene"); };
    LoadedObjectActivationQueue queue;
    IntegrateLoadedLevel(1, "level0", queue);
    // The destruction hook stays in place, so the second switch still records its one step.
    GetPlayerServices().hideTouchKeyboard = nullptr;
    EXPECT_EQ((std::vector<std::string>{"hide keyboard", "destroy scene"}), gSwitchSteps);
    // Without a keyboard service the switch goes on as before.
    gSwitchSteps.clear();
    IntegrateLoadedLevel(2, "level1", queue);
    EXPECT_EQ((std::vector<std::string>{"destroy scene"}), gSwitchSteps);
}
