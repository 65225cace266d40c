// Object, GameObject and Transform bindings where the test needs the engine around the script:
// destruction deferred to the frame's delayed calls, components without a GameObject, and world
// poses that scripts read and write compared with the native Transform's own results. The host's
// environment also gives the C# test scripts their MonoScripts, so that they can be added.
#include "Tests/ExportGenerated/BindingsTestHost.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/ManagedTestRegistration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Every test of the host sees the default tags and a delayed-call manager, as a player does.
class ObjectBindingEnvironment : public ::testing::Environment
{
public:
    // Each piece is made only when the host has not already provided it, so tables or a manager
    // that are already there are left as they are.
    void SetUp() override
    {
        // The built-in name "Untagged" serves as the probe: -1 for it means that the tag table has
        // not been filled yet.
        if (StringToTag("Untagged") == -1)
            ResetTagsAndLayersToDefaults();
        if (!GetDelayedCallManagerIfExists())
        {
            // Remembered in m_Calls only when it is made here. With a manager already in the slot
            // m_Calls stays null, and TearDown leaves that manager alone.
            m_Calls = static_cast<DelayedCallManager*>(
                Object::Produce(DelayedCallManager::kClassID, 0, kMemManager, kCreateObjectDefault));
            SetGameManager(kDelayedCallManager, m_Calls);
        }
        CreateScriptsOfTestClasses();
    }

    // Undoes only what SetUp made: first the scripts, then the manager, if it is this
    // environment's own.
    void TearDown() override
    {
        // Scripts are looked up by instance ID, so one that a test has already destroyed is just
        // not found, where a stored pointer would dangle.
        for (int instanceID : m_Scripts)
            if (Object* script = FindObjectInIDMap(instanceID))
                DestroySingleObject(script);
        m_Scripts.clear();
        if (!m_Calls)
            return;
        // Pending calls are dropped first, and the slot is emptied before the manager is
        // destroyed, so that GetDelayedCallManagerIfExists cannot hand out a dangling pointer in
        // between.
        m_Calls->ClearAll();
        SetGameManager(kDelayedCallManager, nullptr);
        DestroySingleObject(m_Calls);
        m_Calls = nullptr;
    }

private:
    // One run-time script per MonoBehaviour class of the binding tests.
    void CreateScriptsOfTestClasses()
    {
        MonoImage* image = BindingTestsImage();
        MonoClass* behaviour = ClassIDToScriptingClass(MonoBehaviour::kClassID);
        const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
        // Metadata rows count from 1, and the first TypeDef row is the <Module> pseudo-class.
        // Starting at index 1 with a token of row + 1 skips it: a table of 5 rows gives the tokens
        // of rows 2 to 5.
        for (int row = 1; row < rows; ++row)
        {
            MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | uint32_t(row + 1));
            // Mono counts a class as a subclass of itself, hence the separate test against
            // MonoBehaviour. The last argument leaves interfaces out of the check.
            if (klass && behaviour && klass != behaviour && mono_class_is_subclass_of(klass, behaviour, false))
                if (MonoScript* script = CreateMonoScriptForClass(klass))
                {
                    // Held for the whole run as a program's scripts are: the unused-asset sweep
                    // of a level switch in one test must not take them from the tests after it.
                    script->SetHideFlags(kDontSave);
                    m_Scripts.push_back(script->GetInstanceID());
                }
        }
    }

    // Null unless SetUp had to create the manager.
    DelayedCallManager* m_Calls = nullptr;
    // Instance IDs of the scripts made here, not pointers, because a script may be gone before
    // TearDown.
    std::vector<int> m_Scripts;
};

::testing::Environment* const s_ObjectBindingEnvironment = ::testing::AddGlobalTestEnvironment(new ObjectBindingEnvironment);

// Runs a method of the managed class ObjectFrameProbe. An exception is recorded as a test failure
// but does not end the test, so callers must cope with a null result.
MonoObject* CallProbe(const char* method, void** arguments)
{
    MonoObject* result = nullptr;
    MonoObject* exception = InvokeTestMethod("ObjectFrameProbe", method, arguments, &result);
    EXPECT_EQ(nullptr, exception) << method << ": " << (exception ? DescribeException(exception) : std::string());
    return result;
}

// A null result reads as false. A test that expects false still fails if the probe threw, because
// CallProbe has recorded that failure by then.
bool CallProbeBool(const char* method, void** arguments)
{
    MonoObject* boxed = CallProbe(method, arguments);
    return boxed && *static_cast<bool*>(mono_object_unbox(boxed));
}

// The result is cast to a string without a check, so this is only for probe methods that return
// one.
std::string CallProbeString(const char* method, void** arguments)
{
    return ScriptingStringToStdString(reinterpret_cast<MonoString*>(CallProbe(method, arguments)));
}

// Asks the scripts' own comparison through the EqualsNull probe, which can be true for a wrapper
// that is itself not a null reference.
bool IsNullForScripts(Object* object)
{
    void* arguments[] = {ObjectToScriptingObject(object)};
    return CallProbeBool("EqualsNull", arguments);
}

// Dereferences the query at once, so the object must have a Transform.
Transform& TransformOf(GameObject& gameObject)
{
    return *gameObject.QueryComponent<Transform>();
}

// A game object with a behaviour (a Light), optionally below a parent.
GameObject& NewWithBehaviour(const char* name, GameObject* parent)
{
    GameObject& gameObject = CreateGameObjectWithTransform(name);
    EXPECT_NE(nullptr, AddComponentByClassName(gameObject, "Light"));
    if (parent)
        TransformOf(gameObject).SetParent(&TransformOf(*parent));
    return gameObject;
}

// The query goes by the base class Behaviour and so finds the Light that NewWithBehaviour added.
// It is dereferenced unchecked: do not call this once the component has been destroyed.
bool BehaviourEnabled(GameObject& gameObject)
{
    return gameObject.QueryComponent<Behaviour>()->GetEnabled();
}

// One frame of host time and the end-of-Update delayed calls.
void RunFrame(double seconds)
{
    // The order matters: the host clock moves first, the time manager then takes the new time from
    // it, and the delayed calls run last, so that they are judged by the new frame's time.
    AdvanceHostClock(seconds);
    HostTimeManager().Update();
    GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
}

// Checks both sides of the frame boundary on a chain of three objects: before RunFrame only the
// scripts of the root and its direct child have stopped, after it the native object is gone.
TEST(ObjectDestroyFromScripts, DestroyedObjectStaysLiveUntilTheFramesDelayedCallsButItsScriptsStopAtOnce)
{
    GameObject& parent = NewWithBehaviour("destroy parent", nullptr);
    GameObject& child = NewWithBehaviour("destroy child", &parent);
    GameObject& grandchild = NewWithBehaviour("destroy grandchild", &child);
    // Taken now because the reference dangles once RunFrame has destroyed the object; later checks
    // go through the ID.
    const int parentID = parent.GetInstanceID();
    MonoObject* wrapper = ObjectToScriptingObject(&parent);
    // A strong, unpinned handle keeps the managed wrapper alive across the frame. Being unpinned,
    // its object has to be fetched again with mono_gchandle_get_target instead of reusing the old
    // pointer.
    const uint32_t handle = mono_gchandle_new(wrapper, false);

    float delay = 0.0f;
    // References go in as they are, while a value type such as the float goes in by its address.
    void* arguments[] = {wrapper, &delay};
    EXPECT_FALSE(CallProbeBool("DestroyAndCompareWithNull", arguments)) << "within the frame of Destroy it is still there";
    EXPECT_FALSE(BehaviourEnabled(parent));
    EXPECT_FALSE(BehaviourEnabled(child)) << "direct children stop too";
    EXPECT_TRUE(BehaviourEnabled(grandchild)) << "grandchildren run until the destruction";
    const char* name = "destroy parent";
    void* findArguments[] = {mono_string_new(mono_domain_get(), name)};
    EXPECT_TRUE(CallProbeBool("FoundByName", findArguments));

    // Destroys the whole hierarchy, so parent, child and grandchild must not be touched below this
    // line.
    RunFrame(0.02);
    EXPECT_EQ(nullptr, InstanceIDToObjectThreadSafe(parentID));
    // The same managed object as before: the reference is still non-null, yet it now compares
    // equal to null because its native side is gone.
    void* nullArguments[] = {mono_gchandle_get_target(handle)};
    EXPECT_TRUE(CallProbeBool("EqualsNull", nullArguments)) << "after the delayed calls it equals null";
    EXPECT_FALSE(CallProbeBool("FoundByName", findArguments));
    mono_gchandle_free(handle);
}

TEST(ObjectDestroyFromScripts, PositiveDelayKeepsEverythingRunningUntilItHasPassed)
{
    GameObject& target = NewWithBehaviour("delayed target", nullptr);
    const int targetID = target.GetInstanceID();
    float delay = 0.5f;
    void* arguments[] = {ObjectToScriptingObject(&target), &delay};
    EXPECT_FALSE(CallProbeBool("DestroyAndCompareWithNull", arguments));
    EXPECT_TRUE(BehaviourEnabled(target));
    const double start = HostTimeManager().GetCurTime();
    // Steps in frames of 0.05 s up to about 0.45 s, just short of the delay of 0.5 s. It asks the
    // clock instead of counting frames, and the assertion ends the test at the first frame in
    // which the target is missing.
    while (HostTimeManager().GetCurTime() < start + 0.45)
    {
        RunFrame(0.05);
        ASSERT_NE(nullptr, InstanceIDToObjectThreadSafe(targetID)) << "at " << HostTimeManager().GetCurTime() - start;
    }
    // Four more frames add 0.2 s and bring the time to about 0.65 s, well past the delay, so
    // rounding in the frame times does not decide the result.
    for (int frame = 0; frame < 4; ++frame)
        RunFrame(0.05);
    EXPECT_EQ(nullptr, InstanceIDToObjectThreadSafe(targetID));
}

TEST(ObjectDestroyFromScripts, DestroyingAComponentStopsOnlyThatComponent)
{
    GameObject& owner = NewWithBehaviour("component owner", nullptr);
    Behaviour* light = owner.QueryComponent<Behaviour>();
    // Read while the component is alive; after RunFrame only the ID may be used.
    const int lightID = light->GetInstanceID();
    // The stand-in light has no managed class of its own: a Behaviour wrapper that knows only
    // the instance ID stands for it, as a wrapper does whose cached pointer was cleared.
    MonoObject* wrapper = mono_object_new(mono_domain_get(), ClassIDToScriptingClass(Behaviour::GetClassIDStatic()));
    ScriptingObjectSetInstanceID(wrapper, lightID);
    float delay = 0.0f;
    void* arguments[] = {wrapper, &delay};
    EXPECT_FALSE(CallProbeBool("DestroyAndCompareWithNull", arguments));
    // The pointer is still valid here, since the destruction itself waits for RunFrame.
    EXPECT_FALSE(light->GetEnabled());
    RunFrame(0.02);
    EXPECT_EQ(nullptr, InstanceIDToObjectThreadSafe(lightID));
    EXPECT_EQ(nullptr, owner.QueryComponent<Behaviour>());
    EXPECT_FALSE(IsNullForScripts(&owner)) << "its game object stays";
    // The owner has survived the test, so it has to be removed by hand.
    DestroyObjectHighLevel(&owner);
}

TEST(ObjectDestroyFromScripts, WithoutADelayedCallManagerTheObjectGoesAtOnceWithOneError)
{
    // The manager is only taken out of its slot, not destroyed, and goes back at the end, because
    // the other tests depend on it. The checks in between are EXPECTs, which do not return early
    // and skip that step.
    Object* calls = GetDelayedCallManagerIfExists();
    SetGameManager(kDelayedCallManager, nullptr);
    GameObject& target = CreateGameObjectWithTransform("undeferred");
    const int targetID = target.GetInstanceID();
    // A delay of a whole second makes the point: with nothing to hold the call, the object goes
    // immediately all the same.
    float delay = 1.0f;
    void* arguments[] = {ObjectToScriptingObject(&target), &delay};
    {
        // The block limits the capture to this one call, so the error counted can only come from
        // it.
        LogCapture log;
        EXPECT_TRUE(CallProbeBool("DestroyAndCompareWithNull", arguments));
        EXPECT_TRUE(log.ExactlyOneError("Destroy: no DelayedCallManager"));
    }
    EXPECT_EQ(nullptr, InstanceIDToObjectThreadSafe(targetID));
    SetGameManager(kDelayedCallManager, calls);
}

TEST(ComponentWithoutGameObject, GameObjectIsNullWhileEveryGameObjectCallRaisesTheEngineException)
{
    // Produced directly and not through a game object, which is how it comes to have no owner.
    Transform* loose = static_cast<Transform*>(Object::Produce(Transform::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    loose->Reset();
    void* arguments[] = {ObjectToScriptingObject(loose)};
    EXPECT_EQ(nullptr, CallProbe("GameObjectOf", arguments));
    const std::string expected = "The component is not attached to any game object!;";
    std::string all;
    // The probe joins one message per call, each closed by a semicolon. Six equal copies therefore
    // mean six calls that all raised this text; a call that raised nothing or something else
    // breaks the equality.
    for (int i = 0; i < 6; ++i)
        all += expected;
    EXPECT_EQ(all, CallProbeString("DetachedComponentErrors", arguments));
    DestroySingleObject(loose);
}

TEST(GameObjectTag, ANumberWithoutNameRaisesUndefinedTag)
{
    GameObject& gameObject = CreateGameObjectWithTransform("odd tag");
    // Set natively as a bare number, since a tag set by name would need an entry in the table.
    gameObject.SetTag(12345);
    void* arguments[] = {ObjectToScriptingObject(&gameObject)};
    // The prefix "raised: " comes from the probe and tells an exception from a tag that was
    // returned.
    EXPECT_EQ("raised: GameObject has undefined tag!", CallProbeString("TagOf", arguments));
    gameObject.SetTag(kPlayerTag);
    EXPECT_EQ("Player", CallProbeString("TagOf", arguments));
    DestroyObjectHighLevel(&gameObject);
}

TEST(FindObjectsOfTypeFromScripts, SceneSearchSkipsHiddenLoadedAndInactiveObjects)
{
    struct Case
    {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so every case can bring
        // its own preparation.
        void (*prepare)(GameObject&);
        bool found;
    };
    const Case cases[] = {
        {"active scene object", [](GameObject&) {}, true},
        {"hidden from searches (hide flag 4)", [](GameObject& g) { g.SetHideFlags(4); }, false},
        {"loaded from a file",
         [](GameObject& g) {
             // The flag is held by each object separately, so the Transform needs it as well as
             // the game object.
             g.SetIsPersistent(true);
             TransformOf(g).SetIsPersistent(true);
         },
         false},
        {"inactive", [](GameObject& g) { g.Deactivate(kDefaultDeactivate); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& gameObject = CreateGameObjectWithTransform("searched");
        c.prepare(gameObject);
        void* arguments[] = {ObjectToScriptingObject(&gameObject)};
        EXPECT_EQ(c.found, CallProbeBool("FoundByItsType", arguments));
        void* component[] = {ObjectToScriptingObject(&TransformOf(gameObject))};
        // The hide flag and the deactivation are applied to the game object alone, yet its
        // Transform must drop out of the search too.
        EXPECT_EQ(c.found, CallProbeBool("FoundByItsType", component)) << "its Transform";
        // Cleared before the destruction, so that every case ends by destroying an ordinary scene
        // object and leaves nothing for the next case to find.
        gameObject.SetIsPersistent(false);
        TransformOf(gameObject).SetIsPersistent(false);
        DestroyObjectHighLevel(&gameObject);
    }
}

// One row of the pose table: local values for a root and its child, with rotations as Euler angles
// in degrees.
struct PoseCase
{
    const char* name;
    Vector3f rootPosition, rootDegrees, rootScale;
    Vector3f childPosition, childDegrees, childScale;
};

// Takes three consecutive floats from the managed side. The tolerance is absolute, which suits the
// small coordinates of the cases.
void ExpectNear(const float* managed, const Vector3f& native, const char* what)
{
    EXPECT_NEAR(native.x, managed[0], 1e-4f) << what;
    EXPECT_NEAR(native.y, managed[1], 1e-4f) << what;
    EXPECT_NEAR(native.z, managed[2], 1e-4f) << what;
}

TEST(TransformPoseFromScripts, ScriptReadsTheSameWorldPoseTheEngineComputes)
{
    // Worked example for the second row: the root's yaw of 90 degrees turns the child's offset (1,
    // 0, 0) into (0, 0, -1), so the child stands at (5, -1, 1). In the third row the scales 2 and
    // 0.5 cancel to a lossy scale of 1.
    const PoseCase cases[] = {
        {"identity parents", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {0, 0, 0}, {1, 1, 1}},
        {"moved and turned root", {5, -1, 2}, {0, 90, 0}, {1, 1, 1}, {1, 0, 0}, {30, 0, 0}, {1, 1, 1}},
        {"uniform scale", {0, 3, 0}, {0, 0, 45}, {2, 2, 2}, {0, 1, 0}, {0, 45, 0}, {0.5f, 0.5f, 0.5f}},
        {"non-uniform scale", {1, 1, 1}, {10, 20, 30}, {1, 2, 3}, {-1, 0.5f, 2}, {45, 10, 0}, {2, 1, 1}},
        {"mirrored child", {0, 0, 0}, {0, 180, 0}, {1, 1, 1}, {0, 0, 4}, {0, 0, 0}, {-1, 1, 1}},
    };
    for (const PoseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& root = CreateGameObjectWithTransform("pose root");
        GameObject& child = CreateGameObjectWithTransform("pose child");
        GameObject& leaf = CreateGameObjectWithTransform("pose leaf");
        Transform& rootTransform = TransformOf(root);
        Transform& childTransform = TransformOf(child);
        Transform& leafTransform = TransformOf(leaf);
        // Parents are set before the local values, so whatever reparenting does to the local pose
        // is overwritten below.
        childTransform.SetParent(&rootTransform, 0);
        leafTransform.SetParent(&childTransform, 0);
        rootTransform.SetLocalPosition(c.rootPosition);
        rootTransform.SetLocalEulerAngles(c.rootDegrees);
        rootTransform.SetLocalScale(c.rootScale);
        childTransform.SetLocalPosition(c.childPosition);
        childTransform.SetLocalEulerAngles(c.childDegrees);
        childTransform.SetLocalScale(c.childScale);
        leafTransform.SetLocalPosition(Vector3f(0.25f, -0.5f, 1.0f));

        // Two depths are read: the child has one transform above it, the leaf has two.
        for (Transform* transform : {&childTransform, &leafTransform})
        {
            // The layout shared with ReadPose: position 0-2, rotation 3-6, lossy scale 7-9, local
            // position 10-12, four probed vectors 13-24 and the matrix 25-40, which makes 41
            // floats.
            MonoArray* values = mono_array_new(mono_domain_get(), mono_get_single_class(), 41);
            void* arguments[] = {ObjectToScriptingObject(transform), values};
            CallProbe("ReadPose", arguments);
            const float* v = mono_array_addr(values, float, 0);
            const Vector3f probe(1, 2, 3);
            ExpectNear(v + 0, transform->GetPosition(), "position");
            const Quaternionf rotation = transform->GetRotation();
            // q and -q are the same rotation, so the absolute dot product is compared: for unit
            // quaternions it is 1 exactly when both turn alike.
            EXPECT_NEAR(1.0f, std::fabs(rotation.x * v[3] + rotation.y * v[4] + rotation.z * v[5] + rotation.w * v[6]), 1e-4f)
                << "rotation";
            ExpectNear(v + 7, transform->GetLossyScale(), "lossy scale");
            ExpectNear(v + 10, transform->GetLocalPosition(), "local position");
            ExpectNear(v + 13, transform->TransformPoint(probe), "TransformPoint");
            ExpectNear(v + 16, transform->InverseTransformPoint(probe), "InverseTransformPoint");
            ExpectNear(v + 19, transform->TransformDirection(probe), "TransformDirection");
            ExpectNear(v + 22, transform->InverseTransformDirection(probe), "InverseTransformDirection");
            const Matrix4x4f matrix = transform->GetLocalToWorldMatrix();
            // Elements are compared in the storage order of GetPtr, so ReadPose has to write them
            // in that order.
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(matrix.GetPtr()[i], v[25 + i], 1e-4f) << "matrix element " << i;
        }
        // Takes the child and the leaf along, as both are below the root.
        DestroyObjectHighLevel(&root);
    }
}

TEST(TransformPoseFromScripts, ScriptMovesAndReparentsWhatTheEngineThenHolds)
{
    GameObject& mover = CreateGameObjectWithTransform("mover");
    GameObject& holder = CreateGameObjectWithTransform("holder");
    Transform& moverTransform = TransformOf(mover);
    Transform& holderTransform = TransformOf(holder);
    holderTransform.SetLocalPosition(Vector3f(10, 0, 0));
    holderTransform.SetLocalEulerAngles(Vector3f(0, 90, 0));

    float x = 1, y = 2, z = 3, yaw = 45;
    void* arguments[] = {ObjectToScriptingObject(&moverTransform), &x, &y, &z, &yaw, ObjectToScriptingObject(&holderTransform)};
    CallProbe("MoveAndReparent", arguments);
    EXPECT_EQ(&holderTransform, moverTransform.GetParent());
    // The requested world position must hold although the parent is at (10, 0, 0) with a yaw of 90
    // degrees; the matching local position is (-3, 2, -9).
    const Vector3f position = moverTransform.GetPosition();
    EXPECT_NEAR(1.0f, position.x, 1e-4f);
    EXPECT_NEAR(2.0f, position.y, 1e-4f);
    EXPECT_NEAR(3.0f, position.z, 1e-4f);
    // Euler angles may come back in the range 0 to 360, so 315 is folded to -45, which is 45 - 90.
    EXPECT_NEAR(-45.0f, moverTransform.GetLocalEulerAngles().y > 180.0f ? moverTransform.GetLocalEulerAngles().y - 360.0f
                                                                        : moverTransform.GetLocalEulerAngles().y,
                1e-3f)
        << "the world yaw of 45 degrees below a parent turned by 90";

    // A null parent detaches the mover. It is a root again after this, which is why both objects
    // are destroyed separately.
    void* detach[] = {ObjectToScriptingObject(&moverTransform), &x, &y, &z, &yaw, nullptr};
    CallProbe("MoveAndReparent", detach);
    EXPECT_EQ(nullptr, moverTransform.GetParent());
    DestroyObjectHighLevel(&mover);
    DestroyObjectHighLevel(&holder);
}
} // namespace
