// The ResourceManager: path lookups in file order, dependency records sorted after reading, and
// dependency preloading that loads through the persistent manager and ends on cycles.
#include <gtest/gtest.h>

#include "Runtime/Serialize/ResourceManager.h"
#include "Tests/Serialize/LoadingTestSupport.h"
#include "Tests/Serialize/SerializeTestSupport.h"

namespace
{
ResourceManager* NewResourceManager()
{
    return static_cast<ResourceManager*>(ProduceObjectOfClass<ResourceManager>(kMemBaseObject, kCreateObjectDefault));
}

std::vector<int> IDsOf(ResourceManager::Range range)
{
    std::vector<int> ids;
    for (ResourceManager::Container::const_iterator it = range.first; it != range.second; ++it)
        ids.push_back(it->second.GetInstanceID());
    return ids;
}

ResourceManager::Dependency Depends(int object, std::vector<int> dependencies)
{
    ResourceManager::Dependency record;
    record.m_Object.SetInstanceID(object);
    for (int id : dependencies)
        record.m_Dependencies.emplace_back(id);
    return record;
}
} // namespace

TEST(ResourceManagerTest, ReadKeepsFileOrderAmongEqualPathsAndSortsTheDependencies)
{
    // A stream as a file may hold it: equal paths apart, dependency records out of order.
    std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& transfer) {
        std::vector<ResourceManager::ContainerPair> pairs{
            {"textures/wheel", PPtr<Object>(12)}, {"sounds/horn", PPtr<Object>(14)}, {"textures/wheel", PPtr<Object>(10)}};
        transfer.Transfer(pairs, "m_Container");
        std::vector<ResourceManager::Dependency> records{Depends(30, {10}), Depends(10, {12, 14})};
        transfer.Transfer(records, "m_DependentAssets");
    });

    ResourceManager* read = NewResourceManager();
    ReadBytes(bytes, [&](BinaryReadTransfer& transfer) { read->Transfer(transfer); });
    EXPECT_EQ((std::vector<int>{12, 10}), IDsOf(read->GetPathRange("Textures/WHEEL")));
    EXPECT_EQ((std::vector<int>{14}), IDsOf(read->GetPathRange("sounds/horn")));
    EXPECT_TRUE(IDsOf(read->GetPathRange("sounds/missing")).empty());
    ASSERT_EQ(2u, read->GetDependentAssets().size());
    EXPECT_EQ(10, read->GetDependentAssets()[0].m_Object.GetInstanceID());
    EXPECT_EQ(30, read->GetDependentAssets()[1].m_Object.GetInstanceID());

    // The manager's own stream reads back the same bytes.
    std::vector<uint8_t> rewritten = WriteBytes([&](BinaryWriteTransfer& transfer) { read->Transfer(transfer); });
    ResourceManager* again = NewResourceManager();
    ReadBytes(rewritten, [&](BinaryReadTransfer& transfer) { again->Transfer(transfer); });
    EXPECT_EQ((std::vector<int>{12, 10}), IDsOf(again->GetPathRange("textures/wheel")));
    EXPECT_EQ(30, again->GetDependentAssets()[1].m_Object.GetInstanceID());
    DeleteObjectNoUnregister(again);
    DeleteObjectNoUnregister(read);
}

using ResourceManagerLoadingTest = LoadingTest;

TEST_F(ResourceManagerLoadingTest, PreloadDependenciesLoadsTheClosureAndEndsOnCycles)
{
    std::string assets = PathOf("resources.assets");
    ASSERT_TRUE(WriteLinkFile(assets, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}));
    int ids[5] = {0};
    for (int local = 1; local <= 4; ++local)
    {
        ids[local] = m_Manager->GetInstanceIDFromPathAndLocalID(assets, local);
        Track(ids[local]);
    }
    ResourceManager* manager = NewResourceManager();
    // 1 -> 2 -> {1, 3}: a cycle back to the start; 4 is nobody's dependency.
    manager->SetDependencies({Depends(ids[2], {ids[1], ids[3]}), Depends(ids[1], {ids[2]})});
    manager->PreloadDependencies(ids[1]);
    EXPECT_NE(nullptr, FindObjectInIDMap(ids[1])); // a dependency of 2; its second visit ends the cycle
    EXPECT_NE(nullptr, FindObjectInIDMap(ids[2]));
    EXPECT_NE(nullptr, FindObjectInIDMap(ids[3]));
    EXPECT_EQ(nullptr, FindObjectInIDMap(ids[4]));
    manager->PreloadDependencies(ids[4]); // no record: nothing happens
    EXPECT_EQ(nullptr, FindObjectInIDMap(ids[4]));
    DeleteObjectNoUnregister(manager);
}
