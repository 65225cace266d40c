/*
 * Starts the object model before the first test runs, with four test component classes in its
 * registration list, and keeps the startup log and the initial bucket count for later queries.
 * Each class installs its message handlers in PostInitializeClass; the handlers and life-cycle
 * overrides append text to the list behind TestEvents() or store values on the component. A test
 * drives objects and then compares that list. Nothing here empties it, so a test that expects an
 * exact sequence has to clear it first.
 */
#include "Tests/BaseClasses/ObjectModelTestEnvironment.h"

#include <gtest/gtest.h>

#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Utilities/Thread.h"

namespace
{
std::vector<LogCapture::Entry> gStartupEntries;
size_t gInitialBucketCount = 0;

void Record(const std::string& text)
{
    TestEvents().push_back(text);
}

void OnLayersChanged(Object* receiver, int, MessageData&)
{
    Record("layers " + static_cast<TestRecordingComponent*>(receiver)->m_Label);
}

void OnLayersChangedDerived(Object* receiver, int, MessageData&)
{
    Record("derived layers " + static_cast<TestRecordingComponent*>(receiver)->m_Label);
}

void OnDidAddComponent(Object* receiver, int, MessageData& data)
{
    Component* added = data.GetPointer<Component>();
    Record("added " + Object::ClassIDToString(added->GetClassIDVirtual()) + " to " +
           static_cast<TestRecordingComponent*>(receiver)->m_Label);
}

void OnJointBreak(Object* receiver, int, MessageData& data)
{
    static_cast<TestRecordingComponent*>(receiver)->m_LastFloat = data.GetFloat();
}

void OnTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<TestRecordingComponent*>(receiver)->m_LastInt = data.GetInt();
    Record("transform " + static_cast<TestRecordingComponent*>(receiver)->m_Label);
}

void OnBecameVisible(Object* receiver, int, MessageData&)
{
    TestRecordingComponent& component = *static_cast<TestRecordingComponent*>(receiver);
    Record("visible " + component.m_Label);
    // The hook runs after the event is recorded, so whatever it records itself comes later in the
    // list.
    if (component.m_OnBecameVisible)
        component.m_OnBecameVisible(component);
}

void OnLevelWasLoaded(Object* receiver, int, MessageData& data)
{
    TestRecordingComponent& component = *static_cast<TestRecordingComponent*>(receiver);
    Record("level " + std::to_string(data.GetInt()) + " " + component.m_Label);
    // The visibility hook serves this message too: a test that sets it must expect it to run on a
    // level load as well.
    if (component.m_OnBecameVisible)
        component.m_OnBecameVisible(component);
}

void MismatchHandler(Object*, int, MessageData&)
{
    // The text in TestEvents() would give away a call that got through despite the mismatched
    // parameter kind.
    Record("mismatch handler called");
}

void CatchAll(Object* receiver, int messageIndex, MessageData&)
{
    // Stores the name and not the index, so tests can compare against readable message names.
    static_cast<TestCatchAllComponent*>(receiver)->m_Received.push_back(GetMessageHandlers().GetMessageName(messageIndex));
}

bool CatchAllWilling(Object* receiver, int, MessageData&)
{
    // The flag is read at the time of the question, so a test can change the answer per object
    // while it runs.
    return static_cast<TestCatchAllComponent*>(receiver)->m_Willing;
}

class ObjectModelEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Must exist before StartObjectModel, or messages logged during registration would be
        // missed.
        LogCapture capture;
        ObjectModelHost host;
        host.registerClasses = [] {
            MIREL_REGISTER_CLASS_CALLBACKS(TestRecordingComponent, &TestRecordingComponent::PostInitializeClass, nullptr,
                                           nullptr);
            MIREL_REGISTER_CLASS_CALLBACKS(TestDerivedComponent, &TestDerivedComponent::PostInitializeClass, nullptr,
                                           nullptr);
            MIREL_REGISTER_CLASS_CALLBACKS(TestKindMismatchComponent, &TestKindMismatchComponent::PostInitializeClass,
                                           nullptr, nullptr);
            MIREL_REGISTER_CLASS_CALLBACKS(TestCatchAllComponent, &TestCatchAllComponent::PostInitializeClass, nullptr,
                                           nullptr);
        };
        StartObjectModel(host);
        // No object exists yet: the map still has the size it was created with.
        gInitialBucketCount = GetInstanceIDMapBucketCount();
        // Copied out because the capture is a local and ends with SetUp.
        gStartupEntries = capture.Entries();
    }
};

// The variable exists for its initializer, which registers the environment during static
// initialisation, before the tests run. GoogleTest takes ownership of the object, so nothing here
// deletes it.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);
} // namespace

std::vector<std::string>& TestEvents()
{
    // A function-local static is built on first use, so callers do not depend on the
    // initialisation order of other globals.
    static std::vector<std::string> events;
    return events;
}

size_t InitialInstanceIDMapBucketCount()
{
    return gInitialBucketCount;
}

const std::vector<LogCapture::Entry>& StartupLogEntries()
{
    return gStartupEntries;
}

void TestRecordingComponent::PostInitializeClass()
{
    RegisterMessageCallback(kClassID, kOnLayersChanged, &OnLayersChanged, 0);
    RegisterMessageCallback(kClassID, kOnDidAddComponent, &OnDidAddComponent, kComponentMessageParameter);
    // The kind given here has to agree with the getter the handler uses: OnJointBreak reads
    // GetFloat, OnLevelWasLoaded reads GetInt.
    RegisterMessageCallback(kClassID, kOnJointBreak, &OnJointBreak, kFloatMessageParameter);
    RegisterMessageCallback(kClassID, kOnTransformChanged, &OnTransformChanged, 0);
    RegisterMessageCallback(kClassID, kOnBecameVisible, &OnBecameVisible, 0);
    RegisterMessageCallback(kClassID, kOnLevelWasLoaded, &OnLevelWasLoaded, kIntMessageParameter);
}

void TestDerivedComponent::PostInitializeClass()
{
    RegisterMessageCallback(kClassID, kOnLayersChanged, &OnLayersChangedDerived, 0);
}

void TestKindMismatchComponent::PostInitializeClass()
{
    RegisterMessageCallback(kClassID, kOnTransformChanged, &MismatchHandler, kBoolMessageParameter);
}

void TestCatchAllComponent::PostInitializeClass()
{
    RegisterAllMessagesHandler(kClassID, &CatchAll, &CatchAllWilling);
}

void TestRecordingComponent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Component::AwakeFromLoad(mode);
    Record("awake " + std::to_string(int(mode)) + " " + m_Label);
}

void TestRecordingComponent::Deactivate(DeactivateOperation mode)
{
    Record("deactivate " + std::to_string(int(mode)) + " " + m_Label);
    if (m_OnDeactivate)
        m_OnDeactivate(*this);
}

void TestRecordingComponent::WillDestroyComponent()
{
    // Recorded before the hook, as in Deactivate, so events the hook causes follow this one.
    Record("will destroy " + m_Label);
    if (m_OnWillDestroy)
        m_OnWillDestroy(*this);
}

GameObject* NewGameObject(const char* name)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    // Named after Reset, so the name stands whatever Reset puts into the fields.
    gameObject->SetName(name);
    return gameObject;
}
