// Message identifiers and dispatch: the index table, inheritance of handlers, kind checks, the
// catch-all handler, dispatch while handlers change the component list, and the broadcast to
// every active GameObject.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/BaseClasses/ObjectModelTestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// The event list is global, so it is emptied before each test. Objects made through Make are
// destroyed afterwards, even when a test stops early.
class MessageTest : public ::testing::Test
{
protected:
    void SetUp() override { TestEvents().clear(); }
    void TearDown() override
    {
        // A test may already have destroyed the object, so the stored pointer cannot be
        // dereferenced. Looking up the instance ID and comparing addresses tells whether it is
        // still the same live object.
        for (auto& entry : m_Created)
            if (FindObjectInIDMap(entry.second) == entry.first)
                DestroyObjectHighLevel(entry.first);
    }
    GameObject* Make(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        m_Created.push_back({gameObject, gameObject->GetInstanceID()});
        return gameObject;
    }
    std::vector<std::pair<GameObject*, int>> m_Created;
};
} // namespace

// A message index is the position of its name in strcmp order: "ForceRecreateCollider" is 0,
// "OnAnimatorIK" 1, "OnAnimatorMove" 2, and "ShiftLightmapIndex" comes last at 46. Adding a
// message therefore shifts the index of each name sorted after it.
TEST(MessageIndices, FortySevenMessagesIndexedInByteOrderOfTheirNames)
{
    const std::map<std::string, int> expected = {
        {"OnTriggerEnter", 41}, {"OnTriggerExit", 42}, {"OnTriggerStay", 43}, {"OnCollisionEnter", 9},
        {"OnCollisionExit", 10}, {"OnCollisionStay", 11}, {"OnJointBreak", 28}, {"OnTransformChanged", 40},
        {"OnParticleCollision", 32}, {"OnDidModifyMeshValidity", 21}, {"OnDidModifyMeshDelete", 20},
        {"OnDidModifyMeshBounds", 19}, {"OnDidModifyMesh", 17}, {"OnDidModifyMeshBlendShapeCount", 18},
        {"OnLayersChanged", 29}, {"OnDidAddComponent", 14}, {"OnBecameVisible", 8}, {"OnBecameInvisible", 7},
        {"OnWillRenderObject", 44}, {"OnPreCull", 36}, {"OnPostRender", 35}, {"OnPreRender", 37},
        {"OnControllerColliderHit", 13}, {"OnAnimatorMove", 2}, {"OnAnimatorMoveBuiltin", 3}, {"OnAnimatorIK", 1},
        {"ForceRecreateCollider", 0}, {"ShiftLightmapIndex", 46}, {"OnServerInitialized", 38},
        {"OnPlayerConnected", 33}, {"OnConnectedToServer", 12}, {"OnPlayerDisconnected", 34},
        {"OnDisconnectedFromServer", 25}, {"OnFailedToConnect", 26}, {"OnFailedToConnectToMasterServer", 27},
        {"OnDisconnectedFromMasterServer", 24}, {"OnMasterServerEvent", 31}, {"OnLevelWasLoaded", 30},
        {"OnApplicationPause", 5}, {"OnApplicationFocus", 4}, {"OnApplicationQuit", 6}, {"OnTerrainChanged", 39},
        {"SetLightmapIndex", 45}, {"OnDidModifyAnimatorController", 15}, {"OnDidModifyMotion", 22},
        {"OnDidVelocityChange", 23}, {"OnDidModifyAvatar", 16},
    };
    // A map drops repeated keys, so this count also shows that no name appears twice in the table
    // above.
    ASSERT_EQ(47u, expected.size());
    const MessageHandlers& handlers = GetMessageHandlers();
    EXPECT_EQ(47, handlers.GetMessageCount());
    std::vector<MessageIdentifier*>& definitions = MessageIdentifier::GetDefinitions();
    // The list may hold further definitions after the built-in ones, so only the first
    // kBuiltinMessageCount entries are compared.
    ASSERT_GE(definitions.size(), size_t(kBuiltinMessageCount));
    for (int i = 0; i < kBuiltinMessageCount; ++i)
    {
        const MessageIdentifier& message = *definitions[size_t(i)];
        SCOPED_TRACE(message.messageName);
        auto found = expected.find(message.messageName);
        // A built-in message missing from the table is expected to carry -1, meaning that it has
        // no index and cannot be dispatched to handlers.
        const int index = found == expected.end() ? -1 : found->second;
        EXPECT_EQ(index, message.messageID);
        if (index >= 0)
        {
            EXPECT_STREQ(message.messageName, handlers.GetMessageName(index));
            EXPECT_EQ(message.parameterClassId, handlers.GetMessageParameterType(index));
            EXPECT_EQ(index, handlers.MessageNameToIndex(message.messageName));
        }
    }
    EXPECT_EQ(-1, kOnDestroyedComponent.messageID);
    EXPECT_EQ(-1, handlers.MessageNameToIndex("OnDestroyedComponent"));
    // Strictly ascending names rule out duplicates as well as a wrong order.
    for (int index = 1; index < handlers.GetMessageCount(); ++index)
        EXPECT_LT(std::strcmp(handlers.GetMessageName(index - 1), handlers.GetMessageName(index)), 0);
}

// The index selects the entry in the handler tables, so a message with index -1 has nowhere to be
// stored and is refused with an error.
TEST(MessageIndices, AMessageWithoutIndexCannotBeRegistered)
{
    LogCapture capture;
    RegisterMessageCallback(TestRecordingComponent::GetClassIDStatic(), kOnDestroyedComponent, nullptr, 0);
    EXPECT_TRUE(capture.ExactlyOneError("OnDestroyedComponent has no index and cannot be registered"));
}

// Uses kOnPreCull because the recording class has no handler for it; a true answer afterwards
// could only come from the late call.
TEST(MessageIndices, RegistrationAfterTheTablesAreBuiltIsIgnored)
{
    LogCapture capture;
    RegisterMessageCallback(TestRecordingComponent::GetClassIDStatic(), kOnPreCull, nullptr, 0);
    EXPECT_TRUE(capture.ExactlyOneError("registered after the message tables were built are ignored"));
    EXPECT_FALSE(GetMessageHandlers().HasMessageCallback(TestRecordingComponent::GetClassIDStatic(), kOnPreCull.messageID));
}

// The check runs when the tables are built, before any test starts, so the message is looked for
// in the saved startup log. The offending handler is left out of the table, and a mismatched
// argument can never reach it.
TEST(MessageTables, HandlerWithAConflictingKindIsDisabledWithItsMessage)
{
    const std::vector<LogCapture::Entry>& entries = StartupLogEntries();
    size_t matching = std::count_if(entries.begin(), entries.end(), [](const LogCapture::Entry& entry) {
        return entry.message == "The message: OnTransformChanged in the class with classID: 212 uses a parameter type "
                                "that is different from the message's parameter type: 100001 != 100000.";
    });
    EXPECT_EQ(1u, matching);
    const MessageHandlers& handlers = GetMessageHandlers();
    EXPECT_FALSE(handlers.HasMessageCallback(TestKindMismatchComponent::GetClassIDStatic(), kOnTransformChanged.messageID));
    // Kind 0 is accepted for any message.
    EXPECT_TRUE(handlers.HasMessageCallback(TestRecordingComponent::GetClassIDStatic(), kOnTransformChanged.messageID));
}

// A derived class takes over the handlers of its base and may replace some of them. kOnPreCull has
// a handler in neither class, which shows that lookups do not simply answer true.
TEST(MessageTables, DerivedClassesInheritHandlersAndTheirOwnOverride)
{
    const MessageHandlers& handlers = GetMessageHandlers();
    const int derived = TestDerivedComponent::GetClassIDStatic();
    EXPECT_TRUE(handlers.HasMessageCallback(derived, kOnJointBreak.messageID));
    EXPECT_TRUE(handlers.HasMessageCallback(derived, kOnLayersChanged.messageID));
    EXPECT_FALSE(handlers.HasMessageCallback(derived, kOnPreCull.messageID));
    // Out-of-range class IDs (from data files) and message indices answer false.
    EXPECT_FALSE(handlers.HasMessageCallback(4000, 0));
    EXPECT_FALSE(handlers.HasMessageCallback(-2, 0));
    // Indices end at 46, so 47 is the first one past the table.
    EXPECT_FALSE(handlers.HasMessageCallback(derived, 47));
}

// Components are visited in the order they were attached, and each gets one call, to the handler
// of its own class if there is one and otherwise to the inherited one. The component with the
// mismatched kind stays silent for kOnTransformChanged.
TEST_F(MessageTest, DispatchReachesEveryHandlingComponentWithTheNearestHandler)
{
    GameObject* gameObject = Make("Player");
    AttachComponent<TestRecordingComponent>(*gameObject, "base");
    AttachComponent<TestDerivedComponent>(*gameObject, "derived");
    AttachComponent<TestKindMismatchComponent>(*gameObject);
    TestEvents().clear();
    MessageData data;
    gameObject->SendMessageAny(kOnLayersChanged, data);
    EXPECT_EQ((std::vector<std::string>{"layers base", "derived layers derived"}), TestEvents());
    TestEvents().clear();
    data.SetInt(0x21);
    gameObject->SendMessageAny(kOnTransformChanged, data);
    EXPECT_EQ((std::vector<std::string>{"transform base", "transform derived"}), TestEvents());
    EXPECT_EQ(0x21, static_cast<TestRecordingComponent*>(gameObject->GetComponentPtrAtIndex(0))->m_LastInt);
}

// The values are picked to expose a conversion on the way: negative zero, a denormal and the
// largest finite float. memcmp is needed because == treats -0.0 and 0.0 as equal.
TEST_F(MessageTest, FloatArgumentsArriveWithTheirBitsUnchanged)
{
    GameObject* gameObject = Make("Joint");
    TestRecordingComponent* component = AttachComponent<TestRecordingComponent>(*gameObject);
    const float values[] = {1234.5f, -0.0f, 1e-42f, 3.4028235e38f};
    for (float value : values)
    {
        MessageData data;
        data.SetFloat(value);
        gameObject->SendMessageAny(kOnJointBreak, data);
        EXPECT_EQ(0, std::memcmp(&value, &component->m_LastFloat, sizeof(float)));
    }
}

namespace
{
// The hook receives only the component it runs on, so the object to deactivate is handed over
// through this global. It must be set before the message is sent.
GameObject* gVictimOwner = nullptr;

void DestroyOtherComponents(TestRecordingComponent& self)
{
    GameObject* gameObject = self.GetGameObject();
    // Counts down because each destruction shortens the list; going upwards would skip the
    // component that moves into the freed place.
    for (int i = gameObject->GetComponentCount() - 1; i >= 0; --i)
        if (gameObject->GetComponentPtrAtIndex(i) != &self)
            DestroyObjectHighLevel(gameObject->GetComponentPtrAtIndex(i));
}

void AddAnotherRecorder(TestRecordingComponent& self)
{
    // Removes the hook before adding, so that it runs only once and further messages add no more
    // components.
    self.m_OnBecameVisible = nullptr;
    AttachComponent<TestRecordingComponent>(*self.GetGameObject(), "added");
}
} // namespace

// When the killer runs, "a" has been visited and "c" and "d" have not. Removing "a" also moves the
// killer from index 1 to 0, so the walk has to check its position against the current list and not
// one remembered at the start.
TEST_F(MessageTest, HandlerThatDestroysTheOtherComponentsDoesNotBreakTheWalk)
{
    GameObject* gameObject = Make("Player");
    AttachComponent<TestRecordingComponent>(*gameObject, "a");
    TestRecordingComponent* killer = AttachComponent<TestRecordingComponent>(*gameObject, "killer");
    AttachComponent<TestRecordingComponent>(*gameObject, "c");
    AttachComponent<TestRecordingComponent>(*gameObject, "d");
    killer->m_OnBecameVisible = &DestroyOtherComponents;
    TestEvents().clear();
    MessageData data;
    gameObject->SendMessageAny(kOnBecameVisible, data);
    // Other actions may write to the same event list, so only entries that begin with "visible"
    // are kept.
    std::vector<std::string> visible;
    for (const std::string& event : TestEvents())
        if (event.rfind("visible", 0) == 0)
            visible.push_back(event);
    EXPECT_EQ((std::vector<std::string>{"visible a", "visible killer"}), visible);
    EXPECT_EQ(1, gameObject->GetComponentCount());
}

// The list grows from one to two components while the first is being handled. The walk compares
// with the current count, so it reaches the new component in the same dispatch.
TEST_F(MessageTest, ComponentAddedByAHandlerReceivesTheSameMessageLaterInTheWalk)
{
    GameObject* gameObject = Make("Player");
    TestRecordingComponent* adder = AttachComponent<TestRecordingComponent>(*gameObject, "adder");
    adder->m_OnBecameVisible = &AddAnotherRecorder;
    TestEvents().clear();
    MessageData data;
    gameObject->SendMessageAny(kOnBecameVisible, data);
    std::vector<std::string> visible;
    for (const std::string& event : TestEvents())
        if (event.rfind("visible", 0) == 0)
            visible.push_back(event);
    EXPECT_EQ((std::vector<std::string>{"visible adder", "visible added"}), visible);
}

// The catch-all handler is given a message only if its definition marks it for scripts. The three
// internal notifications are dropped, while the two application messages arrive in the order sent.
TEST_F(MessageTest, CatchAllHandlerGetsOnlyMessagesMarkedForScripts)
{
    GameObject* gameObject = Make("Scripted");
    TestCatchAllComponent* script = AttachComponent<TestCatchAllComponent>(*gameObject);
    // Starts from an empty list, so that anything received while attaching does not count.
    script->m_Received.clear();
    MessageData data;
    gameObject->SendMessageAny(kOnLayersChanged, data);
    gameObject->SendMessageAny(kOnDidAddComponent, data);
    gameObject->SendMessageAny(kOnTransformChanged, data);
    gameObject->SendMessageAny(kOnApplicationQuit, data);
    data.SetBool(true);
    gameObject->SendMessageAny(kOnApplicationPause, data);
    EXPECT_EQ((std::vector<std::string>{"OnApplicationQuit", "OnApplicationPause"}), script->m_Received);
}

// A registered catch-all handler is not enough: the component is asked whether it wants the
// message. Once it declines, the object answers true only if another component handles the
// message. A message without an index is never handled.
TEST_F(MessageTest, WillHandleMessageAsksTheCatchAllPredicate)
{
    GameObject* gameObject = Make("Scripted");
    TestCatchAllComponent* script = AttachComponent<TestCatchAllComponent>(*gameObject);
    EXPECT_TRUE(gameObject->WillHandleMessage(kOnApplicationQuit));
    script->m_Willing = false;
    EXPECT_FALSE(gameObject->WillHandleMessage(kOnApplicationQuit));
    EXPECT_FALSE(gameObject->WillHandleMessage(kOnLayersChanged));
    AttachComponent<TestRecordingComponent>(*gameObject);
    EXPECT_TRUE(gameObject->WillHandleMessage(kOnLayersChanged));
    EXPECT_FALSE(gameObject->WillHandleMessage(kOnDestroyedComponent));
}

// Delivers to the one given object by its class. A GameObject as the target does not pass the
// message on to its components, and null is ignored, so only the first call leaves an event.
TEST_F(MessageTest, SendMessageToObjectUsesTheObjectsClass)
{
    GameObject* gameObject = Make("Player");
    TestRecordingComponent* component = AttachComponent<TestRecordingComponent>(*gameObject, "one");
    TestEvents().clear();
    MessageData data;
    SendMessageToObject(component, kOnLayersChanged, data);
    SendMessageToObject(gameObject, kOnLayersChanged, data); // GameObjects register no handlers
    SendMessageToObject(nullptr, kOnLayersChanged, data);
    EXPECT_EQ(std::vector<std::string>{"layers one"}, TestEvents());
}

namespace
{
void DeactivateTheOther(TestRecordingComponent& self)
{
    // Clears itself first, so the deactivation happens at most once.
    self.m_OnBecameVisible = nullptr;
    gVictimOwner->Deactivate(kDefaultDeactivate);
}
} // namespace

// Later objects get lower instance IDs, so "newer" is reached before "older". The third object is
// never activated and must not appear.
TEST_F(MessageTest, BroadcastGoesInAscendingInstanceIDOrderAndSkipsObjectsDeactivatedOnTheWay)
{
    GameObject* older = Make("older");
    GameObject* newer = Make("newer");
    GameObject* inactive = Make("inactive");
    TestRecordingComponent* olderComponent = AttachComponent<TestRecordingComponent>(*older, "older");
    AttachComponent<TestRecordingComponent>(*newer, "newer");
    AttachComponent<TestRecordingComponent>(*inactive, "inactive");
    older->Activate();
    newer->Activate();
    TestEvents().clear();
    MessageData data;
    data.SetInt(3);
    SendMessageToEveryActiveGameObject(kOnLevelWasLoaded, data);
    EXPECT_EQ((std::vector<std::string>{"level 3 newer", "level 3 older"}), TestEvents());

    // The newer object (lower ID) goes first and deactivates the older one.
    TestRecordingComponent* newerComponent = static_cast<TestRecordingComponent*>(newer->GetComponentPtrAtIndex(0));
    newerComponent->m_OnBecameVisible = &DeactivateTheOther;
    gVictimOwner = older;
    TestEvents().clear();
    // "older" was active when the broadcast began, so its absence from the result shows that the
    // active state is checked again just before each delivery.
    SendMessageToEveryActiveGameObject(kOnLevelWasLoaded, data);
    std::vector<std::string> levels;
    for (const std::string& event : TestEvents())
        if (event.rfind("level", 0) == 0)
            levels.push_back(event);
    EXPECT_EQ(std::vector<std::string>{"level 3 newer"}, levels);
    (void)olderComponent;
}
