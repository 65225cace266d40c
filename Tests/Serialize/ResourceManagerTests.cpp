// The ResourceManager: path lookups in file order, dependency records sorted after reading, and
// dependency preloading that loads through the persistent manager and ends on cycles.
#include <gtest/gtest.h>

#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/ResourceManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Serialize/LoadingTestSupport.h"
#include "Tests/Serialize/SerializeTestSupport.h"

namespace
{
// Creates the manager through the object factory. The caller owns the result; the tests release it
// with DeleteObjectNoUnregister.
ResourceManager* NewResourceManager()
{
    return static_cast<ResourceManager*>(ProduceObjectOfClass<ResourceManager>(kMemBaseObject, kCreateObjectDefault));
}

// Flattens a lookup result to instance IDs in iteration order, so that a test can compare the
// order of equal paths. An empty range gives an empty vector.
std::vector<int> IDsOf(ResourceManager::Range range)
{
    std::vector<int> ids;
    for (ResourceManager::Container::const_iterator it = range.first; it != range.second; ++it)
        ids.push_back(it->second.GetInstanceID());
    return ids;
}

// Builds one record: Depends(30, {10}) says that object 30 needs object 10.
ResourceManager::Dependency Depends(int object, std::vector<int> dependencies)
{
    ResourceManager::Dependency record;
    record.m_Object.SetInstanceID(object);
    for (int id : dependencies)
        record.m_Dependencies.emplace_back(id);
    return record;
}
} // namespace

// Container entries with equal paths must keep the order they have in the stream, while dependency
// records are sorted by object ID after reading.
TEST(ResourceManagerTest, ReadKeepsFileOrderAmongEqualPathsAndSortsTheDependencies)
{
    // A stream as a file may hold it: equal paths apart, dependency records out of order.
    std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& transfer) {
        // The two fields are written one by one instead of through a manager, which allows an
        // unsorted order. A vector of pairs streams like the manager's map, so Transfer can read
        // it back.
        std::vector<ResourceManager::ContainerPair> pairs{
            {"textures/wheel", PPtr<Object>(12)}, {"sounds/horn", PPtr<Object>(14)}, {"textures/wheel", PPtr<Object>(10)}};
        transfer.Transfer(pairs, "m_Container");
        std::vector<ResourceManager::Dependency> records{Depends(30, {10}), Depends(10, {12, 14})};
        transfer.Transfer(records, "m_DependentAssets");
    });

    ResourceManager* read = NewResourceManager();
    ReadBytes(bytes, [&](BinaryReadTransfer& transfer) { read->Transfer(transfer); });
    // The lookup ignores case. 12 comes before 10 because that is their order in the stream;
    // sorting by ID would swap them.
    EXPECT_EQ((std::vector<int>{12, 10}), IDsOf(read->GetPathRange("Textures/WHEEL")));
    EXPECT_EQ((std::vector<int>{14}), IDsOf(read->GetPathRange("sounds/horn")));
    EXPECT_TRUE(IDsOf(read->GetPathRange("sounds/missing")).empty());
    ASSERT_EQ(2u, read->GetDependentAssets().size());
    // The stream held the record of 30 first, so finding 10 at index 0 shows the sort.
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

// Preloading follows the dependency records from a start object and loads each object it reaches,
// once, even when the records form a loop.
TEST_F(ResourceManagerLoadingTest, PreloadDependenciesLoadsTheClosureAndEndsOnCycles)
{
    std::string assets = PathOf("resources.assets");
    ASSERT_TRUE(WriteLinkFile(assets, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}));
    // Slot 0 is unused so that the index equals the local ID.
    int ids[5] = {0};
    for (int local = 1; local <= 4; ++local)
    {
        // Asking for an instance ID does not load the object, so what is found in the ID map later
        // was put there by the preload.
        ids[local] = m_Manager->GetInstanceIDFromPathAndLocalID(assets, local);
        Track(ids[local]);
    }
    ResourceManager* manager = NewResourceManager();
    // 1 -> 2 -> {1, 3}: a cycle back to the start; 4 is nobody's dependency.
    manager->SetDependencies({Depends(ids[2], {ids[1], ids[3]}), Depends(ids[1], {ids[2]})});
    // From 1 the walk reaches 2, whose record names 1 and 3. 1 has been visited already and 3 has
    // no record, so the walk ends there.
    manager->PreloadDependencies(ids[1]);
    EXPECT_NE(nullptr, FindObjectInIDMap(ids[1])); // a dependency of 2; its second visit ends the cycle
    EXPECT_NE(nullptr, FindObjectInIDMap(ids[2]));
    EXPECT_NE(nullptr, FindObjectInIDMap(ids[3]));
    EXPECT_EQ(nullptr, FindObjectInIDMap(ids[4]));
    manager->PreloadDependencies(ids[4]); // no record: nothing happens
    EXPECT_EQ(nullptr, FindObjectInIDMap(ids[4]));
    DeleteObjectNoUnregister(manager);
}

namespace
{
// "name:type" of the node and, in brackets, of its children: the layout as a file's type tree
// would record it.
std::string Layout(const TypeTree& node)
{
    std::string text = node.m_Name + ":" + node.m_Type;
    if (!node.m_Children.empty())
    {
        text += "[";
        // Siblings are separated by one space, with none before the first. A node without children
        // gets no brackets, so a leaf reads like "size:SInt32".
        for (size_t i = 0; i < node.m_Children.size(); ++i)
            text += (i ? " " : "") + Layout(*node.m_Children[i]);
        text += "]";
    }
    return text;
}
} // namespace

// Compares names, types and nesting of the streamed fields with fixed strings. Renaming or
// reordering a streamed member changes the layout and fails here.
TEST(ResourceManagerTest, TypeTreesOfTheResourceManagerAndThePreloadListHaveTheirFileLayout)
{
    struct Case
    {
        int classID;
        const char* field;
        const char* layout;
    };
    const Case cases[] = {
        {147, "m_Container",
         "m_Container:map[Array:Array[size:SInt32 data:pair[first:string[Array:Array[size:SInt32 data:char]] "
         "second:PPtr<Object>[m_FileID:SInt32 m_PathID:SInt32]]]]"},
        {147, "m_DependentAssets",
         "m_DependentAssets:vector[Array:Array[size:SInt32 data:ResourceManager_Dependency[m_Object:PPtr<Object>[m_FileID:SInt32 "
         "m_PathID:SInt32] m_Dependencies:vector[Array:Array[size:SInt32 data:PPtr<Object>[m_FileID:SInt32 m_PathID:SInt32]]]]]]"},
        {150, "m_Name", "m_Name:string[Array:Array[size:SInt32 data:char]]"},
        {150, "m_Assets", "m_Assets:vector[Array:Array[size:SInt32 data:PPtr<Object>[m_FileID:SInt32 m_PathID:SInt32]]]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        Object* object = Object::Produce(c.classID, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(nullptr, object);
        TypeTree tree;
        // The tree is generated from a live object, so one has to be produced for each case and
        // destroyed after the comparison.
        GenerateTypeTree(*object, tree, 0);
        EXPECT_EQ(Object::ClassIDToString(c.classID), tree.m_Type);
        const TypeTree* field = FindTypeTreeNodeByPath(tree, c.field);
        ASSERT_NE(nullptr, field);
        EXPECT_EQ(c.layout, Layout(*field));
        DestroySingleObject(object);
    }
}

namespace
{
// Moves every reference up by 1000 and records the IDs it saw.
class ShiftingFunctor : public GenerateIDFunctor
{
public:
    // 0 stays 0, so a null reference is recorded but does not turn into a reference to 1000.
    int GenerateInstanceID(int instanceID, int) override
    {
        seen.push_back(instanceID);
        return instanceID == 0 ? 0 : instanceID + 1000;
    }
    std::vector<int> seen;
};
} // namespace

// Runs the same Transfer twice with a remapping visitor, first only looking at the references and
// then replacing them.
TEST(ResourceManagerTest, TheReferenceWalkVisitsEveryEntryAndWritesRemappedReferencesBack)
{
    ResourceManager* manager = NewResourceManager();
    manager->AddResource("textures/wheel", PPtr<Object>(12));
    manager->AddResource("sounds/horn", PPtr<Object>(14));
    manager->AddResource("textures/wheel", PPtr<Object>(10));
    manager->SetDependencies({Depends(30, {10}), Depends(10, {12, 14})});

    ShiftingFunctor look;
    // With false as the second argument the IDs returned by the functor are dropped; the lookup
    // after the walk still finds 12 and 10.
    RemapPPtrTransfer readOnly(0, false);
    readOnly.SetGenerateIDFunctor(&look);
    // "sounds/horn" sorts before "textures/wheel", giving 14, 12, 10. SetDependencies has put the
    // record of 10 before that of 30, so 10, 12, 14 and then 30, 10 follow.
    manager->Transfer(readOnly);
    // Container entries in container order (paths sorted), then each record's object and dependencies.
    EXPECT_EQ((std::vector<int>{14, 12, 10, 10, 12, 14, 30, 10}), look.seen);
    EXPECT_EQ((std::vector<int>{12, 10}), IDsOf(manager->GetPathRange("textures/wheel"))) << "read-only walk";

    ShiftingFunctor shift;
    RemapPPtrTransfer writeBack(0, true);
    writeBack.SetGenerateIDFunctor(&shift);
    manager->Transfer(writeBack);
    EXPECT_EQ((std::vector<int>{1012, 1010}), IDsOf(manager->GetPathRange("textures/wheel")));
    EXPECT_EQ((std::vector<int>{1014}), IDsOf(manager->GetPathRange("sounds/horn")));
    ASSERT_EQ(2u, manager->GetDependentAssets().size());
    // Adding 1000 to each ID keeps their relative order, so the records are still sorted by object
    // after the walk.
    EXPECT_EQ(1010, manager->GetDependentAssets()[0].m_Object.GetInstanceID());
    EXPECT_EQ(1030, manager->GetDependentAssets()[1].m_Object.GetInstanceID());
    EXPECT_EQ(1012, manager->GetDependentAssets()[0].m_Dependencies[0].GetInstanceID());
    DeleteObjectNoUnregister(manager);
}
