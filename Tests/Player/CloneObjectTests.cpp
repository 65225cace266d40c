// Cloning: names, the copied hierarchy, redirected and kept references, hide flags, placement,
// what the copies' awakening sees, large sets and objects, and delayed destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Player/BlockMemoryCacheWriter.h"
#include "Runtime/Player/CloneObject.h"
#include "Runtime/Player/TempRemapTable.h"
#include "Tests/Player/PlayerTestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// A GameObject with a Transform and a link component, active, under the parent when given.
GameObject* NewLinked(const char* name, GameObject* parent = nullptr, PlayerLinkComponent** link = nullptr)
{
    // The order matters: the objects are reset before use, the parent is set while everything is
    // still inactive, and Activate comes last, so the components awake in a complete hierarchy
    // with their name in place.
    GameObject* gameObject = NewPlayerTestObject<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    Transform* transform = NewPlayerTestObject<Transform>();
    transform->Reset();
    gameObject->AddComponentInternal(transform);
    PlayerLinkComponent* component = NewPlayerTestObject<PlayerLinkComponent>();
    gameObject->AddComponentInternal(component);
    if (parent)
        transform->SetParent(parent->QueryComponent<Transform>(), 0);
    gameObject->Activate();
    // The out parameter is optional and saves the caller a lookup when it wants to fill in the
    // link.
    if (link)
        *link = component;
    return gameObject;
}

// Expects an object that has a Transform, as those from NewLinked and their copies do; the lookup
// result is used without a check.
Transform& TransformOf(GameObject& gameObject)
{
    return *gameObject.QueryComponent<Transform>();
}

// The same contract for the link component: callers pass only objects that carry one.
PlayerLinkComponent& LinkOf(GameObject& gameObject)
{
    return *gameObject.QueryComponent<PlayerLinkComponent>();
}

// The list of awakenings is shared by all tests, so it is emptied before each one. Objects built
// inside a test can add to it as well, which is why tests that read the list clear it again after
// their setup.
class CloneTest : public ::testing::Test
{
protected:
    void SetUp() override { LinkAwakenings().clear(); }
};
} // namespace

// Sets up one reference of every kind around the cloned object: parent to child, child to parent,
// to an asset and to the source's own parent. Targets inside the cloned hierarchy must lead to the
// copies, the others must stay as they are.
TEST_F(CloneTest, GameObjectCopyIsARootWithTheSuffixAndRedirectedInternalReferences)
{
    PlayerTestAsset* asset = NewPlayerTestObject<PlayerTestAsset>();
    PlayerLinkComponent* crateLink = nullptr;
    GameObject* outer = NewLinked("Outer");
    GameObject* crate = NewLinked("Crate", outer, &crateLink);
    GameObject* lid = NewLinked("Lid", crate);
    TransformOf(*crate).SetLocalPosition(Vector3f(1, 2, 3));
    crateLink->m_Target = &TransformOf(*lid);   // inside the copied hierarchy
    crateLink->m_Outside = asset;               // outside: kept
    crateLink->m_Value = 42;
    LinkOf(*lid).m_Target = crate;               // child back to its root
    LinkOf(*lid).m_Outside = outer;              // the source's parent: outside
    // Gives the source a flag so that the zero expected on the copy shows it was cleared and not
    // merely absent.
    crate->SetHideFlags(kDontSave);

    LogCapture capture;
    // The cast yields null for an object of another type, so the assertion after it checks the
    // type as well as success.
    GameObject* copy = dynamic_pptr_cast<GameObject>(CloneObject(*crate));
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(capture.NothingLogged());
    EXPECT_NE(crate, copy);
    EXPECT_EQ(std::string("Crate(Clone)"), copy->GetName());
    EXPECT_EQ(0, copy->GetHideFlags());
    EXPECT_LT(copy->GetInstanceID(), 0);
    Transform& copyTransform = TransformOf(*copy);
    // The source hangs under another object; its copy must not, and it keeps the local position
    // unchanged.
    EXPECT_EQ(nullptr, copyTransform.GetParent());
    EXPECT_FLOAT_EQ(2.0f, copyTransform.GetLocalPosition().y);
    ASSERT_EQ(1, copyTransform.GetChildrenCount());
    Transform* lidCopyTransform = copyTransform.GetChild(0);
    ASSERT_NE(nullptr, lidCopyTransform);
    GameObject* lidCopy = lidCopyTransform->GetGameObject();
    ASSERT_NE(nullptr, lidCopy);
    EXPECT_NE(lid, lidCopy);
    EXPECT_EQ(std::string("Lid"), lidCopy->GetName()); // only the returned copy is renamed
    EXPECT_EQ(&copyTransform, lidCopyTransform->GetParent());

    PlayerLinkComponent& copyLink = LinkOf(*copy);
    EXPECT_EQ(copy, copyLink.GetGameObject());
    // References are compared by instance ID, which shows the object they name: here the copied
    // lid's Transform and not the source's.
    EXPECT_EQ(lidCopyTransform->GetInstanceID(), copyLink.m_Target.GetInstanceID());
    EXPECT_EQ(asset->GetInstanceID(), copyLink.m_Outside.GetInstanceID());
    EXPECT_EQ(42, copyLink.m_Value);
    // The child's reference back to the root must also be redirected, so the mapping has to work
    // in both directions of the hierarchy.
    EXPECT_EQ(copy->GetInstanceID(), LinkOf(*lidCopy).m_Target.GetInstanceID());
    EXPECT_EQ(outer->GetInstanceID(), LinkOf(*lidCopy).m_Outside.GetInstanceID());
    // The sources are untouched.
    EXPECT_EQ(TransformOf(*lid).GetInstanceID(), crateLink->m_Target.GetInstanceID());
    EXPECT_EQ(1, TransformOf(*crate).GetChildrenCount());

    // The suffix is added to whatever name the source has, so cloning a clone repeats it.
    GameObject* copyOfCopy = dynamic_pptr_cast<GameObject>(CloneObject(*copy));
    ASSERT_NE(nullptr, copyOfCopy);
    EXPECT_EQ(std::string("Crate(Clone)(Clone)"), copyOfCopy->GetName());

    DestroyObjectHighLevel(copyOfCopy);
    DestroyObjectHighLevel(copy);
    // Destroying the outer object takes the crate and lid below it along. The asset belongs to no
    // GameObject and is destroyed by itself.
    DestroyObjectHighLevel(outer);
    DestroySingleObject(asset);
}

// A component cannot exist without its GameObject, so the whole object is copied, children
// included, and the caller gets the counterpart of the component it passed in.
TEST_F(CloneTest, CloningAComponentCopiesItsGameObjectAndReturnsTheComponentCopy)
{
    GameObject* crate = NewLinked("Crate");
    NewLinked("Lid", crate);
    PlayerLinkComponent& link = LinkOf(*crate);
    Object* copy = CloneObject(link);
    PlayerLinkComponent* linkCopy = dynamic_pptr_cast<PlayerLinkComponent>(copy);
    ASSERT_NE(nullptr, linkCopy);
    EXPECT_NE(&link, linkCopy);
    GameObject* copyGameObject = linkCopy->GetGameObject();
    ASSERT_NE(nullptr, copyGameObject);
    // The suffix goes to the GameObject's copy although a component was cloned, and the source
    // keeps its name.
    EXPECT_EQ(std::string("Crate(Clone)"), copyGameObject->GetName());
    EXPECT_EQ(std::string("Crate"), crate->GetName());
    EXPECT_EQ(1, TransformOf(*copyGameObject).GetChildrenCount());
    DestroyObjectHighLevel(copyGameObject);
    DestroyObjectHighLevel(crate);
}

// An asset has no Transform, so the position and rotation passed in have nothing to act on and
// must do no harm. The referenced texture lies outside the copy and is shared, not duplicated.
TEST_F(CloneTest, AnAssetIsCopiedAloneWithItsReferencesAndNoPlacement)
{
    PlayerTestAsset* texture = NewPlayerTestObject<PlayerTestAsset>();
    PlayerTestAsset* material = NewPlayerTestObject<PlayerTestAsset>();
    material->m_First = texture;
    material->SetHideFlags(kDontSave);
    Object* copy = InstantiateObject(*material, Vector3f(5, 5, 5), Quaternionf(0, 0, 0, 1));
    PlayerTestAsset* materialCopy = dynamic_pptr_cast<PlayerTestAsset>(copy);
    ASSERT_NE(nullptr, materialCopy);
    EXPECT_NE(material, materialCopy);
    EXPECT_EQ(texture->GetInstanceID(), materialCopy->m_First.GetInstanceID());
    EXPECT_EQ(0, materialCopy->GetHideFlags());
    DestroySingleObject(materialCopy);
    DestroySingleObject(material);
    DestroySingleObject(texture);
}

// The parent sits at x = 100 so that a copy which wrongly kept it, or its offset, would land far
// from the requested position.
TEST_F(CloneTest, InstantiatePlacesTheRootBeforeTheCopiesAwake)
{
    GameObject* parent = NewLinked("Parent");
    TransformOf(*parent).SetLocalPosition(Vector3f(100, 0, 0));
    GameObject* child = NewLinked("Child", parent);
    TransformOf(*child).SetLocalPosition(Vector3f(1, 0, 0));
    // Building the parent and child may have recorded awakenings; from here on the list holds
    // those of the copies only.
    LinkAwakenings().clear();

    GameObject* placed = dynamic_pptr_cast<GameObject>(
        InstantiateObject(*child, Vector3f(7, 8, 9), Quaternionf(0, 0.7071068f, 0, 0.7071068f)));
    ASSERT_NE(nullptr, placed);
    Transform& transform = TransformOf(*placed);
    // Without a parent, local and world position are the same, so the checks may read either one.
    EXPECT_EQ(nullptr, transform.GetParent());
    EXPECT_NEAR(7.0f, transform.GetPosition().x, 1e-5f);
    EXPECT_NEAR(9.0f, transform.GetLocalPosition().z, 1e-5f);
    EXPECT_NEAR(0.7071068f, transform.GetRotation().y, 1e-5f);
    // Awake (mode 4) saw the final name and position.
    EXPECT_EQ(std::vector<std::string>{"awake 4 Child(Clone) 7"}, LinkAwakenings());

    // A plain clone of the child keeps the child's local values as the root's.
    GameObject* clone = dynamic_pptr_cast<GameObject>(CloneObject(*child));
    ASSERT_NE(nullptr, clone);
    // The child's local x of 1 becomes its world x; keeping the place in the world would have
    // given 101.
    EXPECT_NEAR(1.0f, TransformOf(*clone).GetPosition().x, 1e-5f);
    DestroyObjectHighLevel(clone);
    DestroyObjectHighLevel(placed);
    DestroyObjectHighLevel(parent);
}

TEST_F(CloneTest, LargeHierarchiesAndObjectsSpanningSeveralBlocksAreCopiedWhole)
{
    GameObject* root = NewLinked("Root");
    for (int i = 0; i < 40; ++i)  // 41 GameObjects, 123 objects: beyond the 64 reserved pairs
        NewLinked(("Child" + std::to_string(i)).c_str(), root);
    // A name longer than one block.
    const std::string longName(700, 'n');
    // The last child gets the long name, so text that crosses block borders is written after many
    // other objects. At 700 characters it needs at least three blocks of 256 bytes.
    GameObject* last = TransformOf(*root).GetChild(39)->GetGameObject();
    last->SetName(longName.c_str());

    TempRemapTable table;
    // Cloning and awakening are called separately here, so the table can be examined in between.
    GameObject* copy = dynamic_pptr_cast<GameObject>(CloneWithRemapTable(*root, table));
    ASSERT_NE(nullptr, copy);
    // Each of the 41 GameObjects brings itself, a Transform and a link component: 41 * 3 = 123
    // pairs.
    EXPECT_EQ(123u, table.size());
    // Strictly rising first members mean that the table is sorted and that no source appears
    // twice.
    for (size_t i = 1; i < table.GetPairs().size(); ++i)
        EXPECT_LT(table.GetPairs()[i - 1].first, table.GetPairs()[i].first);
    // Cleared after the copying, so the 41 entries counted below must come from AwakeClones.
    LinkAwakenings().clear();
    AwakeClones(table);
    ASSERT_EQ(40, TransformOf(*copy).GetChildrenCount());
    EXPECT_EQ(std::string("Child0"), TransformOf(*copy).GetChild(0)->GetGameObject()->GetName());
    EXPECT_EQ(longName, TransformOf(*copy).GetChild(39)->GetGameObject()->GetName());
    // One link component per GameObject, each awakened once, as a copy.
    ASSERT_EQ(41u, LinkAwakenings().size());
    // A find result of 0 means the entry starts with this text, whatever name and position follow.
    for (const std::string& awakening : LinkAwakenings())
        EXPECT_EQ(0u, awakening.find("awake 4 "));
    DestroyObjectHighLevel(copy);
    DestroyObjectHighLevel(root);
}

// Checks the rule size / 256 + 1, rounded down: 255 bytes keep 1 block, 256 already keep 2, and
// 1000 keep 3 + 1 = 4.
TEST(BlockMemoryCacheWriter, KeepsSizeOver256PlusOneBlocksAfterEachObject)
{
    BlockMemoryCacheWriter writer(kMemSerializationTemp);
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    // Locking block 5 in an empty writer must create every block up to it, which makes 6.
    writer.LockCacheBlock(5, &start, &end);
    EXPECT_EQ(6u, writer.GetBlockCount());
    EXPECT_EQ(256, end - start);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(start) % 16);
    writer.UnlockCacheBlock(5);
    EXPECT_EQ(0, writer.GetLockCount());
    struct Case
    {
        size_t size, blocks;
    } cases[] = {{0, 1}, {255, 1}, {256, 2}, {1000, 4}, {1400, 6}};
    // The first row shrinks the writer from 6 blocks to 1 and the later ones let it grow again, so
    // completing an object adjusts the count both ways.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        EXPECT_TRUE(writer.CompleteWriting(c.size));
        EXPECT_EQ(c.blocks, writer.GetBlockCount());
        EXPECT_EQ(c.size, writer.GetStreamLength());
    }
    // The last row left 6 blocks; asking for the first one must not drop the rest.
    writer.LockCacheBlock(0, &start, &end); // locking never shrinks
    EXPECT_EQ(6u, writer.GetBlockCount());
    EXPECT_EQ("MemoryStream", writer.GetPathName());
}

// Runs on the shared call manager, so the test also has to leave no call of its own behind.
TEST(DestroyObjectDelayed, DestroysOnceTheDelayHasPassed)
{
    DelayedCallManager* calls = static_cast<DelayedCallManager*>(GetDelayedCallManagerIfExists());
    ASSERT_NE(nullptr, calls);
    GameObject* soon = NewLinked("soon");
    GameObject* later = NewLinked("later");
    // The IDs are taken beforehand because a pointer must not be used once its object is
    // destroyed, while an ID can still be looked up.
    const int soonID = soon->GetInstanceID(), laterID = later->GetInstanceID();
    // A negative delay is already due at the next fitting update, so the test need not wait; 1000
    // keeps the other call pending.
    DestroyObjectDelayed(soon, -100.0f);
    DestroyObjectDelayed(later, 1000.0f);
    DestroyObjectDelayed(nullptr, -100.0f); // dropped when due: no object
    calls->Update(DelayedCallManager::kEndOfFrame);
    EXPECT_NE(nullptr, FindObjectInIDMap(soonID)); // not a mode it runs in
    calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(nullptr, FindObjectInIDMap(soonID));
    EXPECT_NE(nullptr, FindObjectInIDMap(laterID));
    // The call for the later object is still waiting. It is dropped first, and only then is the
    // object destroyed by hand.
    calls->ClearAll();
    DestroyObjectHighLevel(later);
}
