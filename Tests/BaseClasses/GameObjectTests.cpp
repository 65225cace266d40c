// GameObject and Component: activation and the awake queue, layers, names, tags and the active
// lists, supported-message masks, and the consistency repairs after loading.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/BaseClasses/ObjectModelTestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Checks GameObject and its components through the events that recording components write to the
// shared TestEvents list and through the errors caught by LogCapture. Tests make objects with the
// fixture, attach labelled components, empty the list, perform one step and compare the entries in
// order. Attaching a component writes events of its own, which is why the list is emptied between
// setup and the step. The consistency tests put an object or component into a damaged state by
// hand, call CheckConsistency, and then compare both the messages and the repaired state.
const int kTransformClassID = 4;

// Remembers each object made together with its instance ID. TearDown looks the ID up and compares
// pointers before destroying, so an object that is already gone is not touched.
class GameObjectTest : public ::testing::Test
{
protected:
    void SetUp() override { TestEvents().clear(); }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Created)
            if (FindObjectInIDMap(m_IDs[gameObject]) == gameObject)
                DestroyObjectHighLevel(gameObject);
    }

    GameObject* Make(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        m_Created.push_back(gameObject);
        m_IDs[gameObject] = gameObject->GetInstanceID();
        return gameObject;
    }

    std::vector<GameObject*> m_Created;
    std::map<GameObject*, int> m_IDs;
};

// Walks the circular list from its head, which is a marker without an object of its own, until it
// comes round to the head again. The result shows the order of the list as well as its members.
std::vector<GameObject*> TaggedListOrder()
{
    std::vector<GameObject*> order;
    GameObjectListNode& head = GetActiveGameObjectLists()->tagged;
    for (GameObjectListNode* node = head.next; node != &head; node = node->next)
        order.push_back(node->owner);
    return order;
}

bool InUntaggedList(GameObject* gameObject)
{
    GameObjectListNode& head = GetActiveGameObjectLists()->untagged;
    for (GameObjectListNode* node = head.next; node != &head; node = node->next)
        if (node->owner == gameObject)
            return true;
    return false;
}
} // namespace

TEST_F(GameObjectTest, ActivatingQueuesComponentsAndAwakensThemWithModeEightAfterwards)
{
    GameObject* gameObject = Make("Player");
    AttachComponent<TestRecordingComponent>(*gameObject, "a");
    AttachComponent<TestRecordingComponent>(*gameObject, "b");
    TestEvents().clear();
    EXPECT_FALSE(gameObject->IsActive());
    gameObject->Activate();
    EXPECT_TRUE(gameObject->IsActive());
    EXPECT_EQ((std::vector<std::string>{"awake 8 a", "awake 8 b"}), TestEvents());
    TestEvents().clear();
    gameObject->Activate(); // already active: nothing
    EXPECT_TRUE(TestEvents().empty());
}

TEST_F(GameObjectTest, DeactivatingPassesTheModeToEveryComponent)
{
    GameObject* gameObject = Make("Player");
    AttachComponent<TestRecordingComponent>(*gameObject, "a");
    gameObject->Activate();
    TestEvents().clear();
    gameObject->Deactivate(kDeactivateDestroy);
    EXPECT_FALSE(gameObject->IsActive());
    EXPECT_FALSE(gameObject->IsSelfActive());
    // The 3 in the entry is the kDeactivateDestroy mode, handed on to the component unchanged.
    EXPECT_EQ(std::vector<std::string>{"deactivate 3 a"}, TestEvents());
    TestEvents().clear();
    gameObject->Deactivate(kDefaultDeactivate); // already inactive: no component is told
    EXPECT_TRUE(TestEvents().empty());
}

TEST_F(GameObjectTest, AddingToAnActiveGameObjectAwakensWithModeEightAndAnnouncesTheComponent)
{
    GameObject* gameObject = Make("Player");
    AttachComponent<TestRecordingComponent>(*gameObject, "first");
    // The object is still inactive, so the new component is awakened with mode 0.
    EXPECT_EQ((std::vector<std::string>{"awake 0 first", "added TestRecordingComponent to first"}), TestEvents());
    gameObject->Activate();
    TestEvents().clear();
    AttachComponent<TestRecordingComponent>(*gameObject, "second");
    // The announcement goes to each component on the object, the new one included, so one attach
    // leaves two "added" entries here. The awake call comes before both.
    EXPECT_EQ((std::vector<std::string>{"awake 8 second", "added TestRecordingComponent to first",
                                        "added TestRecordingComponent to second"}),
              TestEvents());
}

TEST_F(GameObjectTest, PersistentGameObjectsAreNeverActive)
{
    GameObject* gameObject = Make("Asset");
    gameObject->SetIsPersistent(true);
    gameObject->Activate();
    // The own flag is set as usual. It is the persistent flag that keeps IsActive false.
    EXPECT_TRUE(gameObject->IsSelfActive());
    EXPECT_FALSE(gameObject->IsActive());
    gameObject->SetIsPersistent(false);
}

namespace
{
// Runs from inside the component's deactivation and calls back into the activation of the same
// GameObject while that is still in progress.
void ReactivateOwner(TestRecordingComponent& component)
{
    component.GetGameObject()->ActivateAwakeRecursively(kDefaultDeactivate);
}
} // namespace

TEST_F(GameObjectTest, ReentrantActivationIsRefusedWithItsMessage)
{
    GameObject* gameObject = Make("Player");
    TestRecordingComponent* component = AttachComponent<TestRecordingComponent>(*gameObject, "a");
    gameObject->Activate();
    // Hooked up after Activate, so that it first fires during the Deactivate below.
    component->m_OnDeactivate = &ReactivateOwner;
    LogCapture capture;
    gameObject->Deactivate(kDefaultDeactivate);
    EXPECT_TRUE(capture.ExactlyOneError("GameObject is already being activated or deactivated."));
    EXPECT_FALSE(gameObject->IsActive());
    // The refused inner call must not leave the object marked as busy, and the outer deactivation
    // still completes.
    EXPECT_FALSE(gameObject->IsActivating());
    // Unhooked before TearDown destroys the object.
    component->m_OnDeactivate = nullptr;
}

TEST_F(GameObjectTest, LayersOutsideZeroToThirtyOneAreRefused)
{
    GameObject* gameObject = Make("Player");
    AttachComponent<TestRecordingComponent>(*gameObject, "a");
    struct Case
    {
        int layer;
        bool accepted;
    };
    const Case cases[] = {{31, true}, {32, false}, {-1, false}, {0, true}, {1000, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layer);
        // Every case starts from layer 5, which is not among the tested values, so a refusal shows
        // as 5 being kept. Setting it reports a layer change too, hence the clearing afterwards.
        // With 32, for example, the layer stays 5, no component is told and one error is logged.
        // With 31 the layer changes, "layers a" is recorded and the log stays empty.
        gameObject->SetLayer(5);
        TestEvents().clear();
        LogCapture capture;
        gameObject->SetLayer(c.layer);
        if (c.accepted)
        {
            EXPECT_EQ(uint32_t(c.layer), gameObject->GetLayer());
            EXPECT_EQ(std::vector<std::string>{"layers a"}, TestEvents());
            EXPECT_TRUE(capture.NothingLogged());
        }
        else
        {
            EXPECT_EQ(5u, gameObject->GetLayer());
            EXPECT_TRUE(TestEvents().empty());
            EXPECT_TRUE(capture.ExactlyOneError(
                "A game object can only be in one layer. The layer needs to be in the range [0...31]"));
        }
    }
}

TEST_F(GameObjectTest, TheEmptyNameKeepsTheOldNameAndComponentsShareTheName)
{
    GameObject* gameObject = Make("Truck");
    TestRecordingComponent* component = AttachComponent<TestRecordingComponent>(*gameObject, "a");
    gameObject->SetName("");
    EXPECT_STREQ("Truck", gameObject->GetName());
    // Renaming through the component changes the GameObject, and the component then reads the name
    // back from there.
    component->SetName("Lorry");
    EXPECT_STREQ("Lorry", gameObject->GetName());
    EXPECT_STREQ("Lorry", component->GetName());
}

TEST(Component, WithoutAGameObjectItIsNamedByItsClassAndIgnoresRenamesAndMessages)
{
    Component* component = static_cast<Component*>(
        Object::Produce(TestRecordingComponent::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // With no GameObject to take a name from, the class name is used, and the rename below has
    // nowhere to go.
    EXPECT_STREQ("TestRecordingComponent", component->GetName());
    component->SetName("Renamed");
    EXPECT_STREQ("TestRecordingComponent", component->GetName());
    TestEvents().clear();
    MessageData data;
    // Without a GameObject there are no components to pass the message to, and the sender does not
    // receive it either.
    component->SendMessageAny(kOnLayersChanged, data);
    EXPECT_TRUE(TestEvents().empty());
    // Produced outside the fixture, so the test has to destroy it itself.
    DestroySingleObject(component);
}

TEST_F(GameObjectTest, TagChangesMoveActiveObjectsToTheTailOfTheOtherList)
{
    GameObject* first = Make("First");
    GameObject* second = Make("Second");
    // Both tags are set while the objects are inactive. The lists hold active objects, so the
    // order checked below comes from the two Activate calls.
    first->SetTag(6);
    second->SetTag(6);
    first->Activate();
    second->Activate();
    EXPECT_EQ((std::vector<GameObject*>{first, second}), TaggedListOrder());
    first->SetTag(0);
    EXPECT_TRUE(InUntaggedList(first));
    EXPECT_EQ(std::vector<GameObject*>{second}, TaggedListOrder());
    // Coming back from the untagged list, first joins at the tail, so the order turns from first,
    // second into second, first.
    first->SetTag(7);
    EXPECT_EQ((std::vector<GameObject*>{second, first}), TaggedListOrder());
    EXPECT_FALSE(InUntaggedList(first));
}

TEST_F(GameObjectTest, TagSearchesSkipTagZeroAndInactiveObjects)
{
    GameObject* active = Make("Active");
    GameObject* inactive = Make("Inactive");
    GameObject* untagged = Make("Untagged");
    active->SetTag(20001);
    inactive->SetTag(20001);
    active->Activate();
    untagged->Activate();
    EXPECT_EQ(active, FindGameObjectWithTag(20001));
    std::vector<GameObject*> found;
    FindGameObjectsWithTag(20001, found);
    EXPECT_EQ(std::vector<GameObject*>{active}, found);
    // An active object with tag 0 exists at this point, so the null result shows that the search
    // refuses the tag and not that nothing carries it.
    EXPECT_EQ(nullptr, FindGameObjectWithTag(0));
    EXPECT_EQ(nullptr, FindGameObjectWithTag(20002));
    // The inactive object still has tag 20001, but once this one is deactivated the search has no
    // active match left.
    active->Deactivate(kDefaultDeactivate);
    EXPECT_EQ(nullptr, FindGameObjectWithTag(20001));
}

TEST_F(GameObjectTest, SupportedMessageMaskIsTheUnionAndEveryComponentHearsOfChanges)
{
    GameObject* gameObject = Make("Player");
    TestRecordingComponent* a = AttachComponent<TestRecordingComponent>(*gameObject, "a");
    TestRecordingComponent* b = AttachComponent<TestRecordingComponent>(*gameObject, "b");
    // The masks are written straight into the components, so the GameObject learns of them only
    // when UpdateSupportedMessages collects them: 8 | 2 = 10.
    a->m_SupportedMessageMask = 8;
    b->m_SupportedMessageMask = 2;
    gameObject->UpdateSupportedMessages();
    EXPECT_EQ(10u, gameObject->GetSupportedMessages());
    EXPECT_EQ(10, a->m_ToldMask);
    EXPECT_EQ(10, b->m_ToldMask);

    // Removing the only component asking for bit 8 clears it and the rest are told.
    gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(a));
    EXPECT_EQ(2u, gameObject->GetSupportedMessages());
    EXPECT_EQ(2, b->m_ToldMask);
    // Still the old value, because a was already off the list when the new mask was passed round.
    EXPECT_EQ(10, a->m_ToldMask);
    EXPECT_EQ(nullptr, a->GetGameObject());
    // Removal only detaches the component, which leaves the test to destroy it.
    DestroySingleObject(a);

    // A marker that no mask in this test equals. Had b been told again, it would hold 2 instead.
    b->m_ToldMask = -1;
    gameObject->UpdateSupportedMessages(); // unchanged: nobody is told
    EXPECT_EQ(-1, b->m_ToldMask);
    gameObject->WillDestroyGameObject();
    // After WillDestroyGameObject the mask comes out as 0, although b is still attached and asks
    // for 2.
    gameObject->UpdateSupportedMessages();
    EXPECT_EQ(0u, gameObject->GetSupportedMessages());
}

TEST_F(GameObjectTest, QueriesByExactAndDerivedClass)
{
    GameObject* gameObject = Make("Player");
    TestRecordingComponent* base = AttachComponent<TestRecordingComponent>(*gameObject, "base");
    TestDerivedComponent* derived = AttachComponent<TestDerivedComponent>(*gameObject, "derived");
    EXPECT_EQ(derived, gameObject->QueryComponentExactClassID(TestDerivedComponent::GetClassIDStatic()));
    // Both components match this query, and the first in the list is returned. The exact query
    // above passes over base, because a parent class does not count as a match.
    EXPECT_EQ(base, gameObject->QueryComponentDerivedFrom(TestRecordingComponent::GetClassIDStatic()));
    EXPECT_EQ(2, gameObject->CountDerivedComponents(TestRecordingComponent::GetClassIDStatic()));
    EXPECT_EQ(1, gameObject->CountDerivedComponents(TestDerivedComponent::GetClassIDStatic()));
    EXPECT_EQ(1, gameObject->GetComponentIndex(derived));
    EXPECT_EQ(nullptr, gameObject->QueryComponentExactClassID(kTransformClassID));
    // Asked through derived, the lookup covers the whole GameObject and returns its sibling base,
    // which comes first in the list.
    EXPECT_EQ(base, derived->QueryComponent<TestRecordingComponent>());
}

namespace
{
// Answers availability for file objects that the test lists.
class AvailabilityManager : public PersistentManager
{
public:
    // Returns null for any ID, so an object that IsObjectAvailable reports as present still fails
    // to load.
    Object* ReadObject(int) override { return nullptr; }
    Object* ReadObjectThreadSafe(int) override { return nullptr; }
    bool IsObjectAvailable(int instanceID) override { return available.count(instanceID) != 0; }
    void MakeObjectUnpersistent(int, int) override {}
    bool InstanceIDToFileAndLocalID(int, int&, int&) override { return false; }
    int FileAndLocalIDToInstanceID(int, int) override { return 0; }
    std::set<int> available;
};
} // namespace

TEST_F(GameObjectTest, CheckConsistencyRepairsTheComponentListWithItsMessages)
{
    AvailabilityManager manager;
    // Registers a local object globally, so it has to be unregistered at the end of the test,
    // before it goes out of scope.
    SetPersistentManager(&manager);
    GameObject* gameObject = Make("Loaded");
    GameObject* other = Make("Other");
    const int goID = gameObject->GetInstanceID();

    // 1: a component that is neither in memory nor loadable.
    // 2: one whose object is "available" on disk but fails to load.
    // 3: one whose GameObject reference was lost.
    // 4: one that belongs to another GameObject.
    // 5: a healthy one.
    manager.available.insert(90102);
    // Produced without being attached, so its GameObject reference is empty, which makes it case
    // 3.
    TestRecordingComponent* broken = static_cast<TestRecordingComponent*>(
        Object::Produce(TestRecordingComponent::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    TestRecordingComponent* foreign = AttachComponent<TestRecordingComponent>(*other, "foreign");
    TestRecordingComponent* healthy = static_cast<TestRecordingComponent*>(
        Object::Produce(TestRecordingComponent::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // Sets only the component's side of the link. The matching list entry is written by hand
    // below.
    healthy->SetGameObjectInternal(gameObject);

    // Writing directly into the container gets the damaged entries in without the awake calls and
    // announcements that attaching brings.
    GameObject::Container& pairs = gameObject->GetComponentContainerInternal();
    pairs.resize(5);
    pairs[0].classID = 54;
    // No object has this ID and the manager does not list it, unlike 90102 in the next entry,
    // which is listed but cannot be read.
    pairs[0].component.SetInstanceID(90100);
    pairs[1].classID = 65;
    pairs[1].component.SetInstanceID(90102);
    pairs[2].classID = TestRecordingComponent::GetClassIDStatic();
    pairs[2].component.SetInstanceID(broken->GetInstanceID());
    pairs[3].classID = TestRecordingComponent::GetClassIDStatic();
    // A live component whose own reference points to other, so this list and the component
    // disagree about the owner.
    pairs[3].component = foreign;
    pairs[4].classID = TestRecordingComponent::GetClassIDStatic();
    pairs[4].component.SetInstanceID(healthy->GetInstanceID());

    LogCapture capture;
    gameObject->CheckConsistency();
    std::vector<LogCapture::Entry> entries = capture.Entries();
    // Cases 1 to 4 give one message each, in list order, and the missing Transform adds the fifth.
    // The healthy entry logs nothing.
    ASSERT_EQ(5u, entries.size());
    EXPECT_EQ("Component Rigidbody could not be loaded when loading game object. Cleaning up!", entries[0].message);
    EXPECT_EQ("Failed to load component (BoxCollider)! Removing it!", entries[1].message);
    EXPECT_EQ("Component (TestRecordingComponent) has a broken GameObject reference. Fixing!", entries[2].message);
    EXPECT_EQ("Failed to load component (TestRecordingComponent)! Removing it!", entries[3].message);
    EXPECT_EQ("Transform component could not be found on game object. Adding one!", entries[4].message);
    for (const LogCapture::Entry& entry : entries)
        EXPECT_EQ(kLogTypeError, entry.severity);

    // Of five entries, the two unloadable ones and the foreign one are removed and a Transform is
    // appended: 5 - 3 + 1 = 3. The survivors keep their order, so broken moves from index 2 to 0
    // and healthy from 4 to 1.
    ASSERT_EQ(3, gameObject->GetComponentCount());
    EXPECT_EQ(broken, gameObject->GetComponentPtrAtIndex(0));
    EXPECT_EQ(gameObject, broken->GetGameObject());
    EXPECT_EQ(healthy, gameObject->GetComponentPtrAtIndex(1));
    EXPECT_EQ(kTransformClassID, gameObject->GetComponentClassIDAtIndex(2));
    // The foreign component is marked as hidden and not saved, but it stays alive and attached to
    // its own GameObject.
    EXPECT_EQ(kHideAndDontSave, foreign->GetHideFlags());
    EXPECT_EQ(other, foreign->GetGameObject());
    EXPECT_EQ(goID, gameObject->GetInstanceID());
    SetPersistentManager(nullptr);
}

TEST_F(GameObjectTest, CheckConsistencyCorrectsAListedClassThatIsNotTheComponents)
{
    GameObject* gameObject = Make("Loaded");
    // Added first, so that the check does not report a missing Transform as a second error. It
    // also puts the recording component at index 1.
    ProduceAndAddComponent(*gameObject, kTransformClassID);
    TestRecordingComponent* component = AttachComponent<TestRecordingComponent>(*gameObject, "mislabelled");
    const int kMeshRenderer = 23;
    // Changes only the class in the list entry. The component itself keeps its real class, which
    // the check takes as the correct one.
    gameObject->GetComponentContainerInternal()[1].classID = kMeshRenderer;
    LogCapture capture;
    gameObject->CheckConsistency();
    EXPECT_TRUE(capture.ExactlyOneError("CheckConsistency: the component list names class MeshRenderer for a component "
                                        "of class TestRecordingComponent. Fixing!"));
    EXPECT_EQ(TestRecordingComponent::GetClassIDStatic(), gameObject->GetComponentClassIDAtIndex(1));
    TestEvents().clear();
    MessageData data;
    // Shows that messages reach the component through the corrected entry.
    gameObject->SendMessageAny(kOnLayersChanged, data);
    EXPECT_EQ(std::vector<std::string>{"layers mislabelled"}, TestEvents());
    (void)component;
}

TEST_F(GameObjectTest, ComponentConsistencyReattachesAComponentItsGameObjectDoesNotList)
{
    GameObject* gameObject = Make("Loaded");
    TestRecordingComponent* orphan = static_cast<TestRecordingComponent*>(
        Object::Produce(TestRecordingComponent::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    orphan->m_Label = "orphan";
    // Gives the component a reference to the GameObject while the list of the GameObject stays
    // empty, the reverse of case 3 in the repair test above.
    orphan->SetGameObjectInstanceIDInternal(gameObject->GetInstanceID());
    LogCapture capture;
    orphan->CheckConsistency();
    EXPECT_TRUE(capture.ExactlyOneError(
        "CheckConsistency: GameObject does not reference component TestRecordingComponent. Fixing."));
    EXPECT_EQ(0, gameObject->GetComponentIndex(orphan));
    // The repair attaches the component in the usual way, with an awake call and an announcement.
    // The mode is 0 because the GameObject is inactive.
    EXPECT_EQ((std::vector<std::string>{"awake 0 orphan", "added TestRecordingComponent to orphan"}), TestEvents());
    capture.Clear();
    // A second check must find both sides in agreement and log nothing.
    orphan->CheckConsistency();
    EXPECT_TRUE(capture.NothingLogged());
}

TEST_F(GameObjectTest, HideFlagsReachEveryComponent)
{
    GameObject* gameObject = Make("Kept");
    TestRecordingComponent* component = AttachComponent<TestRecordingComponent>(*gameObject, "a");
    gameObject->SetHideFlags(kDontSave);
    EXPECT_EQ(kDontSave, gameObject->GetHideFlags());
    EXPECT_EQ(kDontSave, component->GetHideFlags());
    // Attached after the flags were set, so it can have them only by taking them over from the
    // GameObject on joining.
    TestRecordingComponent* later = AttachComponent<TestRecordingComponent>(*gameObject, "b");
    EXPECT_EQ(kDontSave, later->GetHideFlags());
    gameObject->SetHideFlags(0);
}
