/*
 * Boots the object model once for the whole test program and gives each physics test a clean scene
 * plus a text log of the messages its objects receive. A global environment registers the recorder
 * class, starts the model and binds the managers before the first test runs. During a test the
 * fixture builds objects and steps the manager; messages sent to a recorder land in callbacks that
 * append to one shared list. The fixture empties that list before and after each test and destroys
 * the root objects it made.
 */
#include "Tests/Physics/PhysicsTestEnvironment.h"
#include "Tests/Animation/AnimatorTestAssets.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/PhysicsSlots.h"

#include <memory>

namespace
{
// A null component, or one without a GameObject, gives the text "null", so a message whose other
// side is missing still produces a readable entry.
std::string NameOf(const Component* component)
{
    GameObject* gameObject = component ? component->GetGameObject() : nullptr;
    return gameObject ? gameObject->GetName() : "null";
}

// The cast to the recorder holds because the callback is registered for that class ID alone. A
// ball entering a zone is logged as the receiver's name, the message's name and the other
// collider's GameObject name, separated by spaces.
void RecordTrigger(Object* receiver, int messageIndex, MessageData& data)
{
    PhysicsMessageRecorder& recorder = *static_cast<PhysicsMessageRecorder*>(receiver);
    PhysicsMessages().push_back(NameOf(&recorder) + " " + GetMessageHandlers().GetMessageName(messageIndex) + " " +
                                NameOf(data.GetPointer<Collider>()));
    if (recorder.m_OnMessage)
        recorder.m_OnMessage(recorder);
}

void RecordCollision(Object* receiver, int messageIndex, MessageData& data)
{
    PhysicsMessageRecorder& recorder = *static_cast<PhysicsMessageRecorder*>(receiver);
    const Collision& collision = *data.GetPointer<Collision>();
    recorder.m_LastRelativeVelocity = collision.GetReceiverRelativeVelocity();
    // Contact 0 exists only when the list is non-empty, so a collision without contacts stores
    // zero vectors for both the normal and the point.
    recorder.m_LastFirstNormal =
        collision.contacts.empty() ? Vector3f(0.0f, 0.0f, 0.0f) : collision.GetReceiverNormal(0);
    recorder.m_LastFirstPoint = collision.contacts.empty() ? Vector3f(0.0f, 0.0f, 0.0f) : collision.contacts[0].point;
    recorder.m_LastOtherCollider = NameOf(collision.GetOtherCollider());
    PhysicsMessages().push_back(NameOf(&recorder) + " " + GetMessageHandlers().GetMessageName(messageIndex) + " " +
                                recorder.m_LastOtherCollider);
    // The hook runs last, so it already sees the new entry in the list and the updated fields.
    if (recorder.m_OnMessage)
        recorder.m_OnMessage(recorder);
}

void RecordControllerHit(Object* receiver, int messageIndex, MessageData&)
{
    PhysicsMessages().push_back(NameOf(static_cast<PhysicsMessageRecorder*>(receiver)) + " " +
                                GetMessageHandlers().GetMessageName(messageIndex));
}

class PhysicsEnvironment : public ::testing::Environment
{
public:
    // The order matters: the class callback is set on the host before the object model starts, and
    // the managers are bound once the slots exist.
    void SetUp() override
    {
        LogCapture capture;
        ObjectModelHost host;
        host.registerClasses = [] {
            MIREL_REGISTER_CLASS_CALLBACKS(PhysicsMessageRecorder, &PhysicsMessageRecorder::PostInitializeClass, nullptr, nullptr);
            RegisterAnimatorTestClasses(); // the Animator's test-only assets, for root motion into bodies
        };
        StartObjectModel(host);
        // Mesh colliders cook in the module's SDK and primitives take their capsule height, as in
        // the program.
        m_Slots.reset(new ScopedPhysicsSlots());
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
    }
    void TearDown() override { m_Slots.reset(); }

private:
    std::unique_ptr<ScopedPhysicsSlots> m_Slots;
};

// The initializer runs before main, which gets the environment registered ahead of the test run.
// GoogleTest takes ownership and deletes the object.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new PhysicsEnvironment);
} // namespace

std::vector<std::string>& PhysicsMessages()
{
    // Built on first use, so callers do not depend on the initialization order of other globals.
    static std::vector<std::string> messages;
    return messages;
}

// Each callback reads its data as one fixed type, so a message must be paired with the handler
// matching its parameter kind: a Collider for triggers, a Collision for collisions.
void PhysicsMessageRecorder::PostInitializeClass()
{
    for (const MessageIdentifier* message : {&kOnTriggerEnter, &kOnTriggerExit, &kOnTriggerStay})
        RegisterMessageCallback(kClassID, *message, &RecordTrigger, kColliderMessageParameter);
    for (const MessageIdentifier* message : {&kOnCollisionEnter, &kOnCollisionExit, &kOnCollisionStay})
        RegisterMessageCallback(kClassID, *message, &RecordCollision, kCollisionMessageParameter);
    RegisterMessageCallback(kClassID, kOnControllerColliderHit, &RecordControllerHit, kManagedObjectMessageParameter);
}

Transform& TransformOf(GameObject& gameObject)
{
    return *gameObject.QueryComponent<Transform>();
}

// A failure is recorded with the engine's error text and null is still returned, since a fatal
// assertion cannot be used in a function that returns a value.
Component* AddComponentOfClass(GameObject& gameObject, int classID)
{
    std::string error;
    Component* component = AddComponent(gameObject, classID, nullptr, &error);
    EXPECT_NE(nullptr, component) << error;
    return component;
}

void PhysicsTest::SetUp()
{
    PhysicsMessages().clear();
    ASSERT_NE(nullptr, GetPhysicsManagerIfExists());
    ASSERT_NE(nullptr, GetPhysicsSDK());
}

void PhysicsTest::TearDown()
{
    // Looking objects up by ID lets a test destroy some of them itself; IDs that no longer resolve
    // are skipped.
    for (int id : m_Created)
        if (Object* object = FindObjectInIDMap(id))
            DestroyObjectHighLevel(object, true);
    m_Created.clear();
    PhysicsMessages().clear();
}

PhysicsManager& PhysicsTest::Manager()
{
    return GetPhysicsManager();
}

GameObject* PhysicsTest::NewObject(const char* name, const Vector3f& position, GameObject* parent)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    AddComponent(*gameObject, Transform::GetClassIDStatic());
    gameObject->Activate();
    // Only roots are listed for destruction; a child is left to go with its parent.
    if (parent)
        TransformOf(*gameObject).SetParent(&TransformOf(*parent), 0);
    else
        m_Created.push_back(gameObject->GetInstanceID());
    TransformOf(*gameObject).SetPosition(position);
    return gameObject;
}

GameObject* PhysicsTest::Ground()
{
    // The box is 1 high and centred at y = -0.5, so it spans y = -1 to 0, and x and z from -50 to
    // 50.
    GameObject* ground = NewObject("Ground", Vector3f(0.0f, -0.5f, 0.0f));
    Add<BoxCollider>(*ground)->SetSize(Vector3f(100.0f, 1.0f, 100.0f));
    return ground;
}

void PhysicsTest::Step(int count, float dt)
{
    for (int i = 0; i < count; ++i)
        Manager().Simulate(dt);
}
