// The resource container as the data builder writes it: a ResourceManager in mainData whose
// lower-cased paths lead to assets of another file, with their dependencies, and the preload list
// of a shared-assets file. Read from the fixture the data target builds into TestData/Resources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/ResourceManager.h"
#include "Tests/Serialize/LoadingTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/UniqueTempPath.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace
{
const int kTextAssetClass = 49, kTexture2DClass = 28, kMaterialClass = 21;

std::string FixtureFolder()
{
    return std::string(MIREL_TEST_DATA_DIR) + "/Resources";
}

class ResourceContainerTest : public LoadingTest
{
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        m_MainData = FixtureFolder() + "/mainData";
        m_Shared = FixtureFolder() + "/sharedassets0.assets";
        ASSERT_TRUE(std::filesystem::exists(m_MainData)) << m_MainData << " is missing: build the 'data' target";
        // mainData names its neighbour relatively, as the player's data folder does.
        m_Manager->SetPathRemap("sharedassets0.assets", m_Shared);
        for (int local = 1; local <= 8; ++local)
            Track(m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", local));
        int id = m_Manager->GetInstanceIDFromPathAndLocalID(m_MainData, 14);
        Track(id);
        m_Resources = dynamic_pptr_cast<ResourceManager>(ResolveInstanceID(id));
        ASSERT_NE(nullptr, m_Resources);
    }
    int SharedID(int localID) { return m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", localID); }

    std::string m_MainData, m_Shared;
    ResourceManager* m_Resources = nullptr;
};
} // namespace

TEST_F(ResourceContainerTest, LookupsByPathAndTypeFindTheFirstMatchingEntry)
{
    struct Case
    {
        const char* path;
        int classID;
        int expectedLocalID; // in sharedassets0; 0 for no result
        int expectedClass;
    };
    const Case cases[] = {
        {"Levels/Tutorial01", kTextAssetClass, 2, kTextAssetClass},
        {"levels/tutorial01", kTexture2DClass, 0, 0},             // the path holds no texture
        {"Props/Wheel", kTexture2DClass, 3, kTexture2DClass},     // the first of two entries
        {"PROPS/WHEEL", GameObject::GetClassIDStatic(), 4, 1},    // the second
        {"props/wheel", Transform::GetClassIDStatic(), 5, 4},     // a component of the game object
        {"props/wheel", 0, 3, kTexture2DClass},                   // any object: file order decides
        {"MenuSystem", GameObject::GetClassIDStatic(), 6, 1},
        {"menusystem/", 0, 0, 0},
        {"", 0, 0, 0},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " as class " + std::to_string(c.classID));
        Object* found = m_Resources->GetResource(c.path, c.classID);
        if (c.expectedLocalID == 0)
        {
            EXPECT_EQ(nullptr, found);
            continue;
        }
        ASSERT_NE(nullptr, found);
        EXPECT_EQ(SharedID(c.expectedLocalID), found->GetInstanceID());
        EXPECT_EQ(c.expectedClass, found->GetClassIDVirtual());
    }
    EXPECT_TRUE(log.NothingLogged());
}

TEST_F(ResourceContainerTest, PathsAreStoredLowerCasedInDescriptionOrderWithDependencies)
{
    std::vector<int> wheel;
    for (ResourceManager::Range range = m_Resources->GetPathRange("props/wheel"); range.first != range.second; ++range.first)
    {
        EXPECT_EQ("props/wheel", range.first->first);
        wheel.push_back(range.first->second.GetInstanceID());
    }
    EXPECT_EQ((std::vector<int>{SharedID(3), SharedID(4)}), wheel);
    ASSERT_EQ(1u, m_Resources->GetDependentAssets().size());
    EXPECT_EQ(SharedID(6), m_Resources->GetDependentAssets()[0].m_Object.GetInstanceID());

    // Loading the menu loads what it depends on, though nothing references the material.
    EXPECT_EQ(nullptr, FindObjectInIDMap(SharedID(8)));
    ASSERT_NE(nullptr, m_Resources->GetResource("MenuSystem", GameObject::GetClassIDStatic()));
    Object* material = FindObjectInIDMap(SharedID(8));
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(kMaterialClass, material->GetClassIDVirtual());
}

TEST_F(ResourceContainerTest, TheSharedAssetsStartWithTheirPreloadList)
{
    PreloadData* preload = dynamic_pptr_cast<PreloadData>(ResolveInstanceID(SharedID(1)));
    ASSERT_NE(nullptr, preload);
    ASSERT_EQ(1u, preload->m_Assets.size());
    EXPECT_EQ(SharedID(8), preload->m_Assets[0].GetInstanceID());
}

// The sweep after a level load unloads an asset nobody holds any more; it is not destroyed, so
// its path finds it again in its file, under the same instance ID, as often as it is swept.
TEST_F(ResourceContainerTest, AnAssetTheSweepUnloadedLoadsAgainByItsPath)
{
    const int resourcesID = m_Resources->GetInstanceID();
    const int textID = SharedID(2);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        // Nothing holds the manager either when it is not in a manager slot: it comes back by its ID.
        m_Resources = dynamic_pptr_cast<ResourceManager>(ResolveInstanceID(resourcesID));
        ASSERT_NE(nullptr, m_Resources);
        Object* text = m_Resources->GetResource("Levels/Tutorial01", kTextAssetClass);
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(textID, text->GetInstanceID());
        EXPECT_STREQ("Tutorial01", text->GetName());
        EXPECT_TRUE(text->IsPersistent());
        UnloadUnusedAssets(false);
        EXPECT_EQ(nullptr, FindObjectInIDMap(textID)) << "nothing references the text";
        EXPECT_TRUE(IsObjectAvailable(textID)) << "its file still knows it";
    }
}

TEST(ResourceContainerBuildTest, BadResourceAndPreloadDescriptionsNameTheirFault)
{
    struct Case
    {
        const char* description;
        const char* error;
    };
    const Case cases[] = {
        {R"({"output": "x", "resources": {}})", "'resources' must be an array"},
        {R"({"output": "x", "resources": [{"object": null}]})", "resources[0]: needs a non-empty string 'path'"},
        {R"({"output": "x", "resources": [{"path": "a"}]})", "resources[0]: needs a reference 'object'"},
        {R"({"output": "x", "resources": [{"path": "a", "object": null, "type": 1}]})", "resources[0]: unknown member 'type'"},
        {R"({"output": "x", "resources": [{"path": "a", "object": {"ref": "nobody"}}]})", "no object named 'nobody'"},
        {R"({"output": "x", "resources": [{"path": "a", "object": null, "dependencies": 3}]})",
         "resources[0]: 'dependencies' must be an array"},
        {R"({"output": "x", "resources": [], "objects": [{"class": "TextAsset", "localID": 14}]})",
         "needs local ID 14 for the ResourceManager"},
        {R"({"output": "x", "preload": [{"ref": "nobody"}]})", "no object named 'nobody'"},
        {R"({"output": "x", "preload": [], "objects": [{"class": "TextAsset"}]})", "needs local ID 1 for the PreloadData"},
    };
    std::string folder = UniqueTempPath("resource-build");
    std::filesystem::create_directories(folder);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        std::string path = folder + "/description.json";
        std::ofstream(path) << c.description;
        DataBuilder builder;
        EXPECT_FALSE(builder.BuildDescription(path, folder + "/out"));
        EXPECT_NE(std::string::npos, builder.Error().find(c.error)) << builder.Error();
        EXPECT_FALSE(std::filesystem::exists(folder + "/out/x"));
    }
    std::filesystem::remove_all(folder);
}
