// Behaviour and the behaviour managers: membership decided by the enabled flag and the
// GameObject's activity, and the phase walk while behaviours change membership mid-walk.
#include "Runtime/BaseClasses/Behaviour.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/BaseClasses/ObjectModelTestEnvironment.h"
#include "Tests/TestSupport/FieldRecordingTransfer.h"

namespace
{
// Phase calls of every TestBehaviour append here, so the order of entries is the order of the walk
// that the tests compare. It lives outside the behaviours because a behaviour may be destroyed
// inside its own call, and its entry must outlast it.
std::vector<std::string> gCalls;

// A concrete behaviour with one node per phase, all under one execution-order key. It claims the
// class ID of ConstantForce (75), a registered Behaviour subclass, so that GameObjects accept it.
class TestBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(TestBehaviour, Behaviour, 75, 0)
public:
    // Each node is built with a pointer to its owning behaviour, and a behaviour has a separate
    // node per phase so that it can sit in several managers' lists at once.
    TestBehaviour(MemoryLabel label, ObjectCreationMode mode)
        : Behaviour(label, mode), m_UpdateNode(this), m_FixedNode(this), m_LateNode(this)
    {
    }

    void Update() override { Called("update"); }
    void FixedUpdate() override { Called("fixed"); }
    void LateUpdate() override { Called("late"); }

    // Only the update node follows m_Manager; the fixed and late nodes go to the global managers.
    // Key and phase flag are read here, at registration, so a test has to set them before it
    // enables the behaviour.
    void AddToManager() override
    {
        m_Manager->AddBehaviour(m_UpdateNode, m_Key);
        if (m_WantsOtherPhases)
        {
            GetFixedBehaviourManager().AddBehaviour(m_FixedNode, m_Key);
            GetLateBehaviourManager().AddBehaviour(m_LateNode, m_Key);
        }
    }
    // All three nodes are removed whatever m_WantsOtherPhases says. This relies on removal doing
    // nothing for a node that is in no list.
    void RemoveFromManager() override
    {
        m_Manager->RemoveBehaviour(m_UpdateNode);
        GetFixedBehaviourManager().RemoveBehaviour(m_FixedNode);
        GetLateBehaviourManager().RemoveBehaviour(m_LateNode);
    }

    // As if its GameObject were active: the flag, then the membership decision.
    void Enable()
    {
        m_Enabled = 1;
        UpdateEnabledState(true);
    }
    // The argument stays true here, as if the GameObject were still active, so the cleared flag
    // alone is what takes the behaviour out.
    void Disable()
    {
        m_Enabled = 0;
        UpdateEnabledState(true);
    }
    bool InUpdateList() const { return m_UpdateNode.IsInList(); }

    std::string m_Name;
    int m_Key = 0;
    bool m_WantsOtherPhases = false;
    // A test that swaps in its own manager does so before enabling, and puts the global one back
    // before it ends: the fixture's behaviours outlive such a manager, and this pointer would
    // dangle.
    BaseBehaviourManager* m_Manager = &GetBehaviourManager();
    std::function<void()> m_OnCall;

private:
    void Called(const char* phase)
    {
        // The update phase logs the bare name and the others add a suffix, so a behaviour named
        // "all" gives "all" and "all fixed". Logging comes before the hook because m_Name may be
        // gone once the hook has run.
        gCalls.push_back(m_Name + (std::string(phase) == "update" ? "" : std::string(" ") + phase));
        // A copy: the hook may destroy this behaviour, and with it m_OnCall.
        std::function<void()> hook = m_OnCall;
        // Calling an empty std::function would throw, hence the test. Nothing after the hook may
        // touch a member, since the object may no longer exist.
        if (hook)
            hook();
    }

    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedNode;
    BehaviourListNode m_LateNode;
};

// Behaviours without GameObjects, registered directly with the global managers.
class BehaviourWalkTest : public ::testing::Test
{
protected:
    void SetUp() override { gCalls.clear(); }
    void TearDown() override
    {
        m_Behaviours.clear(); // their nodes unlink as they go
        gCalls.clear();
    }

    // The returned reference stays valid while more behaviours are added, because the vector holds
    // pointers and growing it does not move the objects. Pass enable as false when a manager, a
    // phase flag or a later enabling has to be arranged first.
    TestBehaviour& Add(const char* name, int key, bool enable = true)
    {
        m_Behaviours.emplace_back(new TestBehaviour(kMemBaseObject, kCreateObjectDefault));
        TestBehaviour& behaviour = *m_Behaviours.back();
        behaviour.m_Name = name;
        behaviour.m_Key = key;
        if (enable)
            behaviour.Enable();
        return behaviour;
    }

    // Clearing first means the result holds the calls of this one walk, not those of earlier
    // walks.
    std::vector<std::string> Walk()
    {
        gCalls.clear();
        GetBehaviourManager().Update();
        return gCalls;
    }

    std::vector<std::unique_ptr<TestBehaviour>> m_Behaviours;
};

typedef std::vector<std::string> Calls;
} // namespace

TEST_F(BehaviourWalkTest, KeysAreWalkedInAscendingOrderAndRegistrationOrderWithinAKey)
{
    Add("seven", 7);
    Add("zero", 0);
    Add("minus hundred", -100);
    Add("minus one", -1);
    Add("zero again", 0);
    EXPECT_EQ((Calls{"minus hundred", "minus one", "zero", "zero again", "seven"}), Walk());
    // The repeat shows that walking leaves the order as it was, both across keys and between the
    // two behaviours that share key 0.
    EXPECT_EQ((Calls{"minus hundred", "minus one", "zero", "zero again", "seven"}), Walk());
}

TEST_F(BehaviourWalkTest, ABehaviourEnabledDuringTheWalkIsFirstCalledInTheNextWalk)
{
    TestBehaviour& first = Add("first", 0);
    TestBehaviour& sameKey = Add("same key", 0, false);
    TestBehaviour& laterKey = Add("later key", 5, false);
    // One newcomer joins the key being walked and the other a key the walk has yet to reach. Both
    // must wait, so a later key gives no early entry.
    first.m_OnCall = [&] {
        sameKey.Enable();
        laterKey.Enable();
    };
    EXPECT_EQ(Calls{"first"}, Walk());
    first.m_OnCall = nullptr;
    EXPECT_EQ((Calls{"first", "same key", "later key"}), Walk());
}

TEST_F(BehaviourWalkTest, ABehaviourDisabledBeforeItsTurnIsSkipped)
{
    TestBehaviour& first = Add("first", 0);
    TestBehaviour& victim = Add("victim", 0);
    Add("last", 0);
    TestBehaviour& laterKey = Add("later key", 3);
    // One behaviour is removed from the list being walked, right behind the caller, and one from a
    // list still to come. "last" must still be called, which shows that the walk carries on past
    // the removed neighbour.
    first.m_OnCall = [&] {
        victim.Disable();
        laterKey.Disable();
    };
    EXPECT_EQ((Calls{"first", "last"}), Walk());
    EXPECT_FALSE(victim.InUpdateList());
    EXPECT_FALSE(victim.IsAddedToManager());
}

TEST_F(BehaviourWalkTest, DisablingAndReenablingItselfMovesABehaviourToTheEndFromTheNextWalk)
{
    TestBehaviour& a = Add("a", 0);
    Add("b", 0);
    Add("c", 0);
    // Leaving and re-entering puts the node in line as a newcomer: it is not called a second time
    // in this walk, and in the next one it comes after b and c.
    a.m_OnCall = [&] {
        a.Disable();
        a.Enable();
        // Clearing the hook from within itself works because Called runs a copy. It makes the move
        // happen once, so the second walk shows a settled order.
        a.m_OnCall = nullptr;
    };
    EXPECT_EQ((Calls{"a", "b", "c"}), Walk());
    EXPECT_EQ((Calls{"b", "c", "a"}), Walk());
}

TEST_F(BehaviourWalkTest, ABehaviourThatRemovesOrDestroysItselfDuringItsCallLeavesSafely)
{
    TestBehaviour& quitter = Add("quitter", 0);
    Add("after", 0);
    quitter.m_OnCall = [&] { quitter.Disable(); };
    EXPECT_EQ((Calls{"quitter", "after"}), Walk());
    EXPECT_EQ(Calls{"after"}, Walk());

    // Destroyed during its own call, without unregistering first.
    TestBehaviour& doomed = Add("doomed", -1);
    // The erase runs the destructor while Called is still on the stack, so only its copy of this
    // lambda keeps the code running. The loop breaks at once because the erase invalidates the
    // iterator. Key -1 puts the behaviour ahead of "after", whose call then proves that the walk
    // survives the loss of its current node.
    doomed.m_OnCall = [&] {
        for (auto it = m_Behaviours.begin(); it != m_Behaviours.end(); ++it)
            if (it->get() == &doomed)
            {
                m_Behaviours.erase(it);
                break;
            }
    };
    EXPECT_EQ((Calls{"doomed", "after"}), Walk());
    EXPECT_EQ(Calls{"after"}, Walk());
}

TEST_F(BehaviourWalkTest, EachManagerCallsItsOwnPhase)
{
    TestBehaviour& all = Add("all", 0, false);
    // Set before Enable, since the flag is read only when the behaviour registers.
    all.m_WantsOtherPhases = true;
    all.Enable();
    gCalls.clear();
    // The managers are run by hand in the order fixed, late, update, so each log entry can be
    // matched to the manager that made the call.
    GetFixedBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    GetBehaviourManager().Update();
    GetUpdateManager().Update(); // nothing registers with it
    EXPECT_EQ((Calls{"all fixed", "all late", "all"}), gCalls);

    all.Disable();
    gCalls.clear();
    GetFixedBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    GetBehaviourManager().Update();
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(BehaviourWalkTest, RegistrationWaitsOnThePendingListUntilIntegrated)
{
    // A manager of its own starts with both counts at zero, whatever the global one holds.
    BehaviourManager manager;
    TestBehaviour& b = Add("b", 2, false);
    b.m_Manager = &manager;
    b.Enable();
    EXPECT_EQ(1, manager.GetPendingCount());
    EXPECT_EQ(0, manager.GetActiveCount());
    manager.IntegrateLists();
    EXPECT_EQ(0, manager.GetPendingCount());
    EXPECT_EQ(1, manager.GetActiveCount());
    // Enabling again changes nothing; removing a node that is in no list does nothing.
    b.Enable();
    EXPECT_EQ(1, manager.GetActiveCount());
    // The first call takes the node out and the second finds it in no list; the count must end at
    // 0 and not drop below it.
    b.Disable();
    b.Disable();
    EXPECT_EQ(0, manager.GetActiveCount());
    b.m_Manager = &GetBehaviourManager();
}

TEST_F(BehaviourWalkTest, DestroyingAManagerUnlinksItsNodes)
{
    std::unique_ptr<BehaviourManager> manager(new BehaviourManager());
    TestBehaviour& active = Add("active", 0, false);
    TestBehaviour& pending = Add("pending", 4, false);
    active.m_Manager = pending.m_Manager = manager.get();
    active.Enable();
    // Integrating between the two Enable calls leaves one node on the active list and the other on
    // the pending list when the manager dies, so both kinds of list are covered. Neither behaviour
    // is disabled first, so the unlinking is the manager's doing.
    manager->IntegrateLists();
    pending.Enable();
    manager.reset();
    EXPECT_FALSE(active.InUpdateList());
    EXPECT_FALSE(pending.InUpdateList());
    active.m_Manager = pending.m_Manager = &GetBehaviourManager();
}

// ---------------------------------------------------------------------------------------------
// Membership through the GameObject

namespace
{
// Here membership is driven through SetEnabled and the GameObject's activation, not by the Enable
// and Disable shortcuts of TestBehaviour.
class BehaviourOnGameObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gCalls.clear();
        m_GameObject = NewGameObject("holder");
        m_GameObject->Activate();
    }
    void TearDown() override
    {
        DestroyObjectHighLevel(m_GameObject);
        gCalls.clear();
        TestEvents().clear();
    }

    // Builds the component in object memory with placement new and gives it an instance ID before
    // handing it to the GameObject. Enable is not called: with the holder active, the behaviour is
    // expected to be registered by the time this returns.
    TestBehaviour* Attach(const char* name)
    {
        void* memory = AllocateObjectMemory(sizeof(TestBehaviour), kMemBaseObject);
        TestBehaviour* behaviour = new (memory) TestBehaviour(kMemBaseObject, kCreateObjectDefault);
        Object::AssignRuntimeInstanceID(behaviour);
        behaviour->m_Name = name;
        m_GameObject->AddComponentInternal(behaviour);
        return behaviour;
    }

    GameObject* m_GameObject = nullptr;
};
} // namespace

TEST_F(BehaviourOnGameObjectTest, RegisteredExactlyWhileEnabledAndActive)
{
    TestBehaviour* behaviour = Attach("b");
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_TRUE(behaviour->IsAddedToManager());
    EXPECT_TRUE(behaviour->InUpdateList());

    // Deactivation unregisters the behaviour but leaves its enabled flag on, which is why the
    // SetEnabled(true) that follows is no change.
    m_GameObject->Deactivate(kDefaultDeactivate);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_FALSE(behaviour->InUpdateList());

    // Setting the value it already has does nothing, even while unregistered.
    behaviour->SetEnabled(true);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    // Disabled while inactive: activation leaves it out.
    behaviour->SetEnabled(false);
    m_GameObject->Activate();
    EXPECT_FALSE(behaviour->IsAddedToManager());

    // The GameObject is active by now, so this real change of the flag registers the behaviour at
    // once.
    behaviour->SetEnabled(true);
    EXPECT_TRUE(behaviour->IsAddedToManager());
    GetBehaviourManager().Update();
    EXPECT_EQ(Calls{"b"}, gCalls);

    behaviour->SetEnabled(false);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_FALSE(behaviour->GetEnabled());
}

TEST_F(BehaviourOnGameObjectTest, ABehaviourWithoutGameObjectIsNeverRegistered)
{
    TestBehaviour loose(kMemBaseObject, kCreateObjectDefault);
    // The flag starts out on, so it is switched off first to make the next call a real change and
    // not a repeat of the current value.
    loose.SetEnabled(false);
    loose.SetEnabled(true);
    EXPECT_FALSE(loose.IsAddedToManager());
    loose.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_FALSE(loose.IsAddedToManager());
}

TEST(BehaviourTransfer, EnabledFlagFollowsTheGameObjectReferenceAndIsAligned)
{
    TestBehaviour behaviour(kMemBaseObject, kCreateObjectDefault);
    FieldRecordingTransfer writer;
    // The qualified call runs Behaviour's own Transfer, so the three records are those of the base
    // class: the GameObject reference, the flag and the alignment.
    behaviour.Behaviour::Transfer(writer);
    const std::vector<RecordedField>& fields = writer.Fields();
    ASSERT_EQ(3u, fields.size());
    EXPECT_EQ("m_GameObject", fields[0].name);
    EXPECT_EQ("m_Enabled", fields[1].name);
    EXPECT_EQ(0x101, fields[1].metaFlags);
    EXPECT_EQ(1.0, fields[1].number);
    EXPECT_EQ(RecordedField::kAlign, fields[2].kind);

    // When cloning, the GameObject reference is left out and m_Enabled is the only name recorded
    // at the top level.
    FieldRecordingTransfer cloning(FieldRecordingTransfer::kWrite, TransferOptionCloning);
    behaviour.Behaviour::Transfer(cloning);
    EXPECT_EQ(std::vector<std::string>{"m_Enabled"}, cloning.NamesAtDepth(0));

    // Edits a copy of the written records and reads it back: with record 1 changed from 1 to 0,
    // the flag must end up off, which shows that reading takes the fields in the order in which
    // they were written.
    std::vector<RecordedField> disabled = fields;
    disabled[1].number = 0;
    FieldRecordingTransfer reader = FieldRecordingTransfer::Reader(disabled);
    behaviour.Behaviour::Transfer(reader);
    EXPECT_FALSE(behaviour.GetEnabled());
}
