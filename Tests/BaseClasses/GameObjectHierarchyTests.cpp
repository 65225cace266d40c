// Activation through the hierarchy: children settle before their parent's components, an inactive
// parent keeps its children inactive.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/BaseClasses/ObjectModelTestEnvironment.h"

namespace
{

// Builds small trees of GameObjects and checks how activation, deactivation and destruction travel
// through them. Each object gets a Transform for parenting and a recording component that writes
// to the shared TestEvents list under the object's name, so the order of entries shows the order
// of the walk. Make empties that list after building, and the tests empty it again before the step
// they examine. Only objects without a parent are kept in m_Roots, since destroying a root takes
// its children with it.
class HierarchyTest : public ::testing::Test
{
protected:
    void SetUp() override { TestEvents().clear(); }
    void TearDown() override
    {
        for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
            if (FindObjectInIDMap(it->second) == it->first)
                DestroyObjectHighLevel(it->first);
    }

    // A GameObject with a Transform and one recording component labelled with its name.
    GameObject* Make(const char* name, GameObject* parent = nullptr)
    {
        GameObject* gameObject = NewGameObject(name);
        // Class ID 4 is the Transform that TransformOf looks up, so it has to be added before
        // SetParent below.
        ProduceAndAddComponent(*gameObject, 4);
        AttachComponent<TestRecordingComponent>(*gameObject, name);
        if (parent)
            TransformOf(*gameObject)->SetParent(TransformOf(*parent));
        else
            m_Roots.push_back({gameObject, gameObject->GetInstanceID()});
        TestEvents().clear();
        return gameObject;
    }

    static Transform* TransformOf(GameObject& gameObject)
    {
        return static_cast<Transform*>(gameObject.QueryComponentExactClassID(4));
    }

    std::vector<std::pair<GameObject*, int>> m_Roots;
};

// Keeps the entries that begin with "awake", since rfind with position 0 can match only at the
// start. Other events, such as "added", are left out.
std::vector<std::string> AwakeEvents()
{
    std::vector<std::string> awakes;
    for (const std::string& event : TestEvents())
        if (event.rfind("awake", 0) == 0)
            awakes.push_back(event);
    return awakes;
}
} // namespace

TEST_F(HierarchyTest, ActivatingAChildUnderAnInactiveParentOnlySetsItsFlag)
{
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    // Sets the child's own flag, while IsActive also depends on the parent and stays false. The
    // awake call is put off until the parent is activated.
    child->Activate();
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_FALSE(child->IsActive());
    EXPECT_TRUE(AwakeEvents().empty());

    parent->Activate();
    EXPECT_TRUE(parent->IsActive());
    EXPECT_TRUE(child->IsActive());
    // The child's components were queued before the parent's.
    EXPECT_EQ((std::vector<std::string>{"awake 8 child", "awake 8 parent"}), AwakeEvents());
}

TEST_F(HierarchyTest, DeactivatingAChildWhoseParentIsInactiveTellsNoComponent)
{
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    child->Activate();
    TestEvents().clear();
    // The child's component was not awakened under the inactive parent, so there is nothing to
    // deactivate and only the own flag changes.
    child->Deactivate(kDefaultDeactivate);
    EXPECT_FALSE(child->IsSelfActive());
    EXPECT_TRUE(TestEvents().empty());
}

TEST_F(HierarchyTest, DeactivatingTheParentDeactivatesTheWholeHierarchyChildrenFirst)
{
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    GameObject* grandchild = Make("grandchild", child);
    grandchild->Activate();
    child->Activate();
    parent->Activate();
    ASSERT_TRUE(grandchild->IsActive());
    TestEvents().clear();
    parent->Deactivate(kDefaultDeactivate);
    EXPECT_FALSE(grandchild->IsActive());
    // Deactivating through the parent leaves the own flags of its descendants set, unlike
    // SetActiveRecursively(false), which clears the child's own flag in the next test.
    EXPECT_TRUE(grandchild->IsSelfActive());
    std::vector<std::string> deactivations;
    for (const std::string& event : TestEvents())
        if (event.rfind("deactivate", 0) == 0)
            deactivations.push_back(event);
    EXPECT_EQ((std::vector<std::string>{"deactivate 0 grandchild", "deactivate 0 child", "deactivate 0 parent"}),
              deactivations);
}

TEST_F(HierarchyTest, SetActiveRecursivelySetsEveryOwnFlag)
{
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    parent->SetActiveRecursively(true);
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_TRUE(child->IsActive());
    EXPECT_EQ((std::vector<std::string>{"awake 8 child", "awake 8 parent"}), AwakeEvents());
    parent->SetActiveRecursively(false);
    EXPECT_FALSE(child->IsSelfActive());
    EXPECT_FALSE(parent->IsActive());
}

TEST_F(HierarchyTest, DestroyingAGameObjectDestroysDeepestObjectsFirstAndDetachesOnlyTheRoot)
{
    GameObject* holder = Make("holder");
    GameObject* root = Make("root", holder);
    GameObject* child = Make("child", root);
    GameObject* grandchild = Make("grandchild", child);
    holder->SetActiveRecursively(true);
    std::vector<int> order;
    auto listen = [](void* userData, Object* sender, int) {
        static_cast<std::vector<int>*>(userData)->push_back(sender->GetInstanceID());
    };
    for (GameObject* gameObject : {root, child, grandchild})
        gameObject->AddEvent(listen, &order);
    // Read before the destruction, because the three pointers are invalid afterwards and the
    // checks can use only the IDs.
    const int rootID = root->GetInstanceID(), childID = child->GetInstanceID(), grandchildID = grandchild->GetInstanceID();
    TestEvents().clear();
    DestroyObjectHighLevel(root);
    EXPECT_EQ((std::vector<int>{grandchildID, childID, rootID}), order);
    EXPECT_EQ(0, TransformOf(*holder)->GetChildrenCount());
    EXPECT_EQ(nullptr, FindObjectInIDMap(rootID));
    // Every component heard of its deactivation (mode 3) before its will-destroy call.
    EXPECT_EQ("deactivate 3 grandchild", TestEvents().front());
    // The three recording components take entries 0 to 2 with their deactivations, so entry 3 is
    // the first will-destroy call. It goes to the root, although deactivation and destruction both
    // begin with the grandchild.
    EXPECT_EQ("will destroy root", TestEvents()[3]);
}

