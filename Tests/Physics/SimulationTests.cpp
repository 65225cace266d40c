// The fixed step: free fall against the closed form, parent-before-child write-back, the depth
// limit, sleeping bodies, interpolation, the trigger and collision dispatch, contact-report groups,
// destruction during dispatch, and a determinism hash.
#include "Tests/Physics/PhysicsTestEnvironment.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Adds a recorder that logs the physics messages its object receives, and returns the same object
// so that calls can be nested. The default mask 2 asks for no collision Stay messages; mask 1
// does.
GameObject* RecordingObject(PhysicsTest& test, GameObject* gameObject, uint32_t mask = 2)
{
    (void)test;
    PhysicsMessageRecorder* recorder = static_cast<PhysicsMessageRecorder*>(
        AddComponentOfClass(*gameObject, PhysicsMessageRecorder::GetClassIDStatic()));
    // The mask goes in before UpdateSupportedMessages, which would otherwise work from the
    // recorder's former value.
    recorder->m_SupportedMessageMask = mask;
    gameObject->UpdateSupportedMessages();
    return gameObject;
}

size_t Count(const std::vector<std::string>& lines, const std::string& line)
{
    // Whole lines are compared, so "Box OnCollisionEnter Ground" does not also count the line in
    // which the two names are swapped.
    return size_t(std::count(lines.begin(), lines.end(), line));
}
} // namespace

TEST_F(PhysicsTest, AFreeFallingBodyFollowsTheSemiImplicitEulerClosedForm)
{
    GameObject* ball = NewObject("Ball", Vector3f(0.0f, 100.0f, 0.0f));
    Add<SphereCollider>(*ball);
    Rigidbody* body = Add<Rigidbody>(*ball);
    body->SetAngularDrag(0.0f);
    // The velocity is updated first and the new value then moves the body, which is why the drop
    // has n (n + 1) and not n * n. After 50 steps that is 0.003924 * 1275 = 5.003, while the exact
    // parabola gives 4.905, so the tolerance of 1e-3 tells the two apart.
    const float dt = 0.02f, g = 9.81f;
    int stepped = 0;
    for (int n : {1, 10, 50})
    {
        // Only the difference is stepped, 1, 9 and then 40, because the same ball falls on through
        // all three checks.
        Step(n - stepped);
        stepped = n;
        // v_n = -g n dt and y_n = y_0 - g dt^2 n (n + 1) / 2.
        SCOPED_TRACE(n);
        EXPECT_NEAR(-g * n * dt, body->GetVelocity().y, 1e-3f);
        EXPECT_NEAR(100.0f - g * dt * dt * n * (n + 1) / 2.0f, TransformOf(*ball).GetPosition().y, 1e-3f);
    }
}

TEST_F(PhysicsTest, AParentBodyIsWrittenBackBeforeItsChildBody)
{
    GameObject* parent = NewObject("Parent", Vector3f(0.0f, 10.0f, 0.0f));
    Add<BoxCollider>(*parent);
    Add<Rigidbody>(*parent);
    // Positions given to NewObject are in world space even under a parent, so the child starts at
    // y = 10, level with the parent.
    GameObject* child = NewObject("Child", Vector3f(3.0f, 10.0f, 0.0f), parent);
    Add<BoxCollider>(*child);
    Rigidbody* childBody = Add<Rigidbody>(*child);
    // Only the parent falls: written child-first, the parent's write would carry the child down.
    childBody->SetUseGravity(false);
    // Ten steps drop the parent by 0.003924 * 55 = 0.216, to about 9.784. That is far more than
    // the 1e-4 allowed for the child, so a child dragged along would be noticed.
    Step(10);
    EXPECT_NEAR(10.0f, TransformOf(*child).GetPosition().y, 1e-4f);
    EXPECT_LT(TransformOf(*parent).GetPosition().y, 9.9f);
    EXPECT_NEAR(childBody->GetPosition().y, TransformOf(*child).GetPosition().y, 1e-5f);
}

TEST_F(PhysicsTest, ABodyDeeperThan62LevelsIsOrderedInTheLastListWithOneErrorPerInsertion)
{
    GameObject* top = NewObject("Level0");
    GameObject* parent = top;
    for (int depth = 1; depth <= 70; ++depth)
        parent = NewObject("Deep", Vector3f(0.0f, 0.0f, 0.0f), parent);
    // Adding the body already puts it in a depth list once. The log capture starts after that, so
    // the single error counted below belongs to the explicit UpdateDepthList call.
    Rigidbody* body = Add<Rigidbody>(*parent);
    LogCapture log;
    body->UpdateDepthList();
    EXPECT_EQ(1u, log.CountMatching(LogModeToSeverity(kLogModeError),
                                    "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"));
    bool inLast = false;
    // List 63 is the one that takes what is too deep, here a body at depth 70. The loop looks for
    // the body among the nodes and does not assume that it stands alone there.
    for (ListNode<Rigidbody>& node : Manager().GetDepthList(63))
        inLast |= node.GetData() == body;
    EXPECT_TRUE(inLast);
}

TEST_F(PhysicsTest, ASleepingBodyKeepsItsTransformUntouchedByWriteBack)
{
    GameObject* box = NewObject("Sleeper", Vector3f(0.0f, 5.0f, 0.0f));
    Add<BoxCollider>(*box);
    Rigidbody* body = Add<Rigidbody>(*box);
    // The body has to sleep before its Transform is changed. Gravity is still on, so an awake body
    // would fall and write its own pose over the new one.
    body->GetActor()->putToSleep();
    // Moved without telling the body, as a restore does.
    TransformOf(*box).SetPositionAndRotationFromPhysics(Vector3f(7.0f, 7.0f, 7.0f), Quaternionf(0, 0, 0, 1));
    Step(3);
    // The comparison is exact because no write at all is expected. A write-back would have
    // returned the object to x = 0.
    EXPECT_EQ(7.0f, TransformOf(*box).GetPosition().x);
    EXPECT_EQ(7.0f, TransformOf(*box).GetPosition().y);
    EXPECT_TRUE(body->IsSleeping());
}

TEST(Interpolation, PosesBetweenStepsFollowTheModeAndClampTheBlend)
{
    // The velocity differs in direction from the path between the two poses. In interpolation it
    // must play no part: halfway the result is (1, 2, 0), which follows from the positions alone.
    const Vector3f previous(0.0f, 0.0f, 0.0f), current(2.0f, 4.0f, 0.0f), velocity(1.0f, 0.0f, 0.0f);
    const Quaternionf identity(0, 0, 0, 1);
    const Quaternionf turned = AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.0f);
    // The blend is elapsed time over step length, held between 0 and 1. For 0.01 of 0.02 it is
    // 0.5; for -0.01 it would be -0.5 and becomes 0, and for 0.5 it would be 25 and becomes 1.
    const struct
    {
        float elapsed;
        Vector3f position;
    } blends[] = {{-0.01f, previous}, {0.0f, previous}, {0.01f, Vector3f(1, 2, 0)}, {0.02f, current}, {0.5f, current}};
    for (const auto& c : blends)
    {
        SCOPED_TRACE(c.elapsed);
        Vector3f position;
        Quaternionf rotation;
        ASSERT_TRUE(ComputeInterpolatedPose(Rigidbody::kInterpolate, previous, identity, current, turned, velocity,
                                            Vector3f(0, 0, 0), c.elapsed, 0.02f, position, rotation));
        EXPECT_TRUE(CompareApproximately(c.position, position));
    }
    // Extrapolation without spin keeps the rotation bit for bit; with spin it turns by |w| e.
    Vector3f position;
    Quaternionf rotation;
    // This rotation has length 1 only to rounding, so normalising it or multiplying it by a
    // computed turn could change its last bits. The byte comparison would show that.
    const Quaternionf odd(0.1f, 0.2f, 0.3f, 0.927362f);
    ASSERT_TRUE(ComputeInterpolatedPose(Rigidbody::kExtrapolate, previous, identity, current, odd, velocity,
                                        Vector3f(0, 0, 0), 0.5f, 0.02f, position, rotation));
    EXPECT_EQ(0, std::memcmp(&odd, &rotation, sizeof(rotation)));
    // Extrapolation starts from the current pose and is not held to one step: x = 2 + 1 * 0.5 =
    // 2.5 although 0.5 is 25 step lengths.
    EXPECT_TRUE(CompareApproximately(Vector3f(2.5f, 4.0f, 0.0f), position));
    // A spin of 2 radians per second about y for 0.5 seconds gives the expected turn of 1 radian.
    ASSERT_TRUE(ComputeInterpolatedPose(Rigidbody::kExtrapolate, previous, identity, current, identity, velocity,
                                        Vector3f(0, 2, 0), 0.5f, 0.02f, position, rotation));
    EXPECT_TRUE(CompareRotationApproximately(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.0f), rotation));
    // Mode 0 is neither of the two modes. The function reports that with false, so the caller has
    // to test the result before it uses the pose.
    EXPECT_FALSE(ComputeInterpolatedPose(0, previous, identity, current, identity, velocity, Vector3f(0, 0, 0), 0.5f,
                                         0.02f, position, rotation));
}

TEST_F(PhysicsTest, ATeleportedInterpolatedBodyIsNotInterpolatedUntilTheNextStep)
{
    GameObject* box = NewObject("Teleported", Vector3f(0.0f, 5.0f, 0.0f));
    Add<BoxCollider>(*box);
    Rigidbody* body = Add<Rigidbody>(*box);
    body->SetInterpolation(Rigidbody::kInterpolate);
    // The steps run before the entry is read, so the body has been through the simulation with
    // interpolation on when it is teleported.
    Step(2);
    ASSERT_NE(nullptr, body->GetInterpolationEntry());
    // Blending from the old pose to the new one would show the body sliding over 20 metres, so
    // setting the position marks the stored poses as stale.
    body->SetPosition(Vector3f(20.0f, 5.0f, 0.0f));
    EXPECT_EQ(1, body->GetInterpolationEntry()->poseStale);
    // The position (-1, -1, -1) is a marker that neither stored pose would produce. If it is still
    // there after InterpolateTransforms, the stale entry was skipped. The next step brings fresh
    // poses and clears the mark.
    TransformOf(*box).SetPositionAndRotationFromPhysics(Vector3f(-1, -1, -1), Quaternionf(0, 0, 0, 1));
    Manager().InterpolateTransforms();
    EXPECT_EQ(-1.0f, TransformOf(*box).GetPosition().x);
    Step(1);
    EXPECT_EQ(0, body->GetInterpolationEntry()->poseStale);
}

namespace
{
// One case of the trigger test: how to build the objects and which lines must be recorded. A line
// reads receiver, message, other object.
struct TriggerScene
{
    const char* name;
    // Builds the scene; the trigger is "T", the other collider "O".
    void (*build)(PhysicsTest&, std::vector<GameObject*>&);
    // The lines are sorted before they are compared, so their order here has no meaning, but a
    // missing, extra or repeated line fails the case.
    std::vector<std::string> enter;
    // The kit reports no pair of two triggers: such a record is queued by hand.
    bool queueRecord = false;
};
} // namespace

// The members are public because the scene builders are lambdas that hold the fixture by
// reference, and a test body may not call protected members through a reference to its base class.
// AddTo therefore forwards to Add.
class TriggerDispatchTest : public PhysicsTest
{
public:
    GameObject* Make(const char* name, const Vector3f& position, GameObject* parent = nullptr)
    {
        return RecordingObject(*this, NewObject(name, position, parent));
    }
    template<class T>
    T* AddTo(GameObject& gameObject)
    {
        return Add<T>(gameObject);
    }
};

TEST_F(TriggerDispatchTest, TriggerMessagesReachBothSidesAndTheBodiesAboveThem)
{
    // The trigger's own object hears the message, and so does the object of a body above it. On
    // the other side the body's object hears it in place of the collider's, so O gets nothing when
    // it hangs under Cart. Without a body, O hears it itself. If O is a trigger too, O and Cart
    // are both told.
    const TriggerScene scenes[] = {
        {"a static trigger and a body",
         [](PhysicsTest& t, std::vector<GameObject*>&) {
             // The function pointer type only offers a PhysicsTest. The cast down holds because
             // the loop below passes the running TriggerDispatchTest.
             auto& test = static_cast<TriggerDispatchTest&>(t);
             test.AddTo<BoxCollider>(*test.Make("T", Vector3f(0, 0, 0)))->SetIsTrigger(true);
             GameObject* other = test.Make("O", Vector3f(0, 0.2f, 0));
             test.AddTo<SphereCollider>(*other);
             test.AddTo<Rigidbody>(*other)->SetUseGravity(false);
         },
         {"T OnTriggerEnter O", "O OnTriggerEnter T"}},
        {"the other collider on a child of its body",
         [](PhysicsTest& t, std::vector<GameObject*>&) {
             auto& test = static_cast<TriggerDispatchTest&>(t);
             test.AddTo<BoxCollider>(*test.Make("T", Vector3f(0, 0, 0)))->SetIsTrigger(true);
             // Cart stands at y = 3, away from the trigger, and has no collider of its own. The
             // overlap comes from its child O, placed near the origin in world space.
             GameObject* cart = test.Make("Cart", Vector3f(0, 3, 0));
             test.AddTo<Rigidbody>(*cart)->SetUseGravity(false);
             test.AddTo<SphereCollider>(*test.Make("O", Vector3f(0, 0.2f, 0), cart));
         },
         {"T OnTriggerEnter O", "Cart OnTriggerEnter T"}},
        {"a trigger on a child of a body",
         [](PhysicsTest& t, std::vector<GameObject*>&) {
             auto& test = static_cast<TriggerDispatchTest&>(t);
             GameObject* cart = test.Make("Cart", Vector3f(0, 3, 0));
             test.AddTo<Rigidbody>(*cart)->SetUseGravity(false);
             test.AddTo<BoxCollider>(*test.Make("T", Vector3f(0, 0, 0), cart))->SetIsTrigger(true);
             test.AddTo<SphereCollider>(*test.Make("O", Vector3f(0, 0.2f, 0)));
         },
         {"T OnTriggerEnter O", "O OnTriggerEnter T", "Cart OnTriggerEnter O"}},
        {"an other trigger on a child of a body",
         [](PhysicsTest& t, std::vector<GameObject*>&) {
             auto& test = static_cast<TriggerDispatchTest&>(t);
             test.AddTo<BoxCollider>(*test.Make("T", Vector3f(0, 0, 0)))->SetIsTrigger(true);
             GameObject* cart = test.Make("Cart", Vector3f(0, 3, 0));
             test.AddTo<Rigidbody>(*cart)->SetUseGravity(false);
             test.AddTo<SphereCollider>(*test.Make("O", Vector3f(0, 0.2f, 0), cart))->SetIsTrigger(true);
         },
         {"T OnTriggerEnter O", "Cart OnTriggerEnter T", "O OnTriggerEnter T"},
         true},
    };
    for (const TriggerScene& scene : scenes)
    {
        SCOPED_TRACE(scene.name);
        std::vector<GameObject*> unused;
        scene.build(*this, unused);
        // Building a scene may already have recorded something, so the list is emptied right
        // before the step under test.
        PhysicsMessages().clear();
        if (scene.queueRecord)
        {
            Collider* trigger = FindGameObjectByPath("T")->GetGameObject()->QueryComponent<Collider>();
            Collider* other = FindGameObjectByPath("O")->GetGameObject()->QueryComponent<Collider>();
            // The record waits in the manager's queue until the next Step, which dispatches it
            // along the same path as a reported pair.
            Manager().GetTriggerQueue().push_back(TriggerRecord{NX_TRIGGER_STATUS_ENTER, trigger, other});
        }
        Step(1);
        std::vector<std::string> enters;
        // Other kinds of message, such as Stay, are left out because the case only states who
        // hears the Enter.
        for (const std::string& line : PhysicsMessages())
            if (line.find("OnTriggerEnter") != std::string::npos)
                enters.push_back(line);
        std::vector<std::string> expected = scene.enter;
        std::sort(expected.begin(), expected.end());
        std::sort(enters.begin(), enters.end());
        EXPECT_EQ(expected, enters);
        // The next scene uses the names T and O again and places them at the same spot. Leftovers
        // would overlap the new objects and could be found by path in their place.
        TearDown();
    }
}

TEST_F(TriggerDispatchTest, ABodyPassingATriggerSeesEnterThenStayThenExit)
{
    AddTo<BoxCollider>(*Make("Gate", Vector3f(0, 0, 0)))->SetIsTrigger(true);
    GameObject* ball = Make("Ball", Vector3f(-2, 0, 0));
    AddTo<SphereCollider>(*ball)->SetRadius(0.25f);
    Rigidbody* body = AddTo<Rigidbody>(*ball);
    body->SetUseGravity(false);
    // At 5 per second the ball moves 0.1 a step. It touches the gate from x = -0.75 to 0.75,
    // roughly steps 13 to 28, so 60 steps cover the approach, the passage and the exit.
    body->SetVelocity(Vector3f(5.0f, 0.0f, 0.0f));
    std::vector<std::string> seen;
    for (int i = 0; i < 60; ++i)
    {
        PhysicsMessages().clear();
        Step(1);
        // A line equal to the one before it is skipped, which reduces the many Stay messages to
        // one. Only neighbours are merged, so a second Enter after a Stay would still appear and
        // fail the test.
        for (const std::string& line : PhysicsMessages())
            if (line.compare(0, 5, "Ball ") == 0 && (seen.empty() || seen.back() != line))
                seen.push_back(line);
    }
    EXPECT_EQ((std::vector<std::string>{"Ball OnTriggerEnter Gate", "Ball OnTriggerStay Gate", "Ball OnTriggerExit Gate"}),
              seen);
}

TEST(CollisionRecord, EachSideReadsTheOtherSideAndTheVelocityAndNormalsTowardsItself)
{
    // The record stores one velocity and one normal for both sides. Side 0 gets the velocity
    // negated and the normal as stored, side 1 the other way round, so changing a sign in one
    // getter affects just one of the two views.
    Collision record;
    record.relativeVelocity = Vector3f(1.0f, 2.0f, 3.0f);
    ContactPoint contact{{nullptr, nullptr}, Vector3f(0, 0, 0), Vector3f(0.0f, 1.0f, 0.0f)};
    record.contacts.push_back(contact);
    record.receiverSide = false;
    EXPECT_TRUE(CompareApproximately(Vector3f(-1, -2, -3), record.GetReceiverRelativeVelocity()));
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 1, 0), record.GetReceiverNormal(0)));
    EXPECT_EQ(1, record.OtherSide());
    record.receiverSide = true;
    EXPECT_TRUE(CompareApproximately(Vector3f(1, 2, 3), record.GetReceiverRelativeVelocity()));
    EXPECT_TRUE(CompareApproximately(Vector3f(0, -1, 0), record.GetReceiverNormal(0)));
    EXPECT_EQ(0, record.OtherSide());
}

TEST_F(TriggerDispatchTest, ABoxLandingOnStaticGroundTellsBothSidesAndStayNeedsGroupTwo)
{
    // Mask 2 puts the body in contact-report group 1 and mask 1 in group 2. Enter must arrive with
    // both; Stay is expected only with mask 1.
    for (uint32_t mask : {2u, 1u})
    {
        SCOPED_TRACE(mask);
        GameObject* ground = RecordingObject(*this, Ground(), mask);
        GameObject* box = RecordingObject(*this, NewObject("Box", Vector3f(0.0f, 0.6f, 0.0f)), mask);
        AddTo<BoxCollider>(*box);
        AddTo<Rigidbody>(*box);
        PhysicsMessages().clear();
        // The box starts 0.1 above the ground and meets it in about the 7th step. The remaining
        // steps of contact leave ample room for more than 5 Stay messages.
        Step(30);
        const std::vector<std::string> lines = PhysicsMessages();
        EXPECT_EQ(1u, Count(lines, "Box OnCollisionEnter Ground"));
        EXPECT_EQ(1u, Count(lines, "Ground OnCollisionEnter Box"));
        // Box is the later actor (side 1): its normals are turned to point away from the ground.
        const PhysicsMessageRecorder* boxRecorder = box->QueryComponent<PhysicsMessageRecorder>();
        EXPECT_NEAR(1.0f, std::fabs(boxRecorder->m_LastFirstNormal.y), 1e-3f);
        const PhysicsMessageRecorder* groundRecorder = ground->QueryComponent<PhysicsMessageRecorder>();
        // Both recorders describe the same contact from opposite sides, so their normals and
        // relative velocities must cancel out. The sign of the box's own normal is left open by
        // the check above.
        EXPECT_NEAR(-boxRecorder->m_LastFirstNormal.y, groundRecorder->m_LastFirstNormal.y, 1e-5f);
        EXPECT_NEAR(-boxRecorder->m_LastRelativeVelocity.y, groundRecorder->m_LastRelativeVelocity.y, 1e-5f);
        if (mask == 2)
            EXPECT_EQ(0u, Count(lines, "Box OnCollisionStay Ground"));
        else
            EXPECT_GT(Count(lines, "Box OnCollisionStay Ground"), 5u);
        TearDown();
    }
}

TEST_F(TriggerDispatchTest, AFastBoxLandingOnStaticGroundTouchesItAtTheGroundsSurface)
{
    // Falling 3 m, the box sinks about 0.15 m into the ground in its first touching step: the
    // reported contact is where it met the ground, not its sunken corner.
    RecordingObject(*this, Ground(), 2);
    GameObject* box = RecordingObject(*this, NewObject("Box", Vector3f(0.0f, 3.5f, 0.0f)), 2);
    AddTo<BoxCollider>(*box);
    AddTo<Rigidbody>(*box);
    PhysicsMessages().clear();
    const PhysicsMessageRecorder* recorder = box->QueryComponent<PhysicsMessageRecorder>();
    // The box lands after roughly 39 steps, so 100 is only a bound that ends the loop if no
    // message comes. Stopping at the first Enter keeps the recorded point that of the landing
    // step.
    for (int i = 0; i < 100 && Count(PhysicsMessages(), "Box OnCollisionEnter Ground") == 0; ++i)
        Step(1);
    ASSERT_EQ(1u, Count(PhysicsMessages(), "Box OnCollisionEnter Ground"));
    EXPECT_NEAR(0.0f, recorder->m_LastFirstPoint.y, 1e-4f);
    // The first contact is a corner of the unit box. Which of the four corners is listed first is
    // not fixed, hence the absolute values.
    EXPECT_NEAR(0.5f, std::fabs(recorder->m_LastFirstPoint.x), 1e-3f);
    EXPECT_NEAR(0.5f, std::fabs(recorder->m_LastFirstPoint.z), 1e-3f);
}

TEST_F(TriggerDispatchTest, AnObjectDestroyedInsideAMessageGoesOnlyAfterTheDispatch)
{
    GameObject* ground = Ground();
    GameObject* box = Make("Box", Vector3f(0.0f, 0.6f, 0.0f));
    AddTo<BoxCollider>(*box);
    AddTo<Rigidbody>(*box);
    // The box asks for its own destruction from inside the message, while the dispatch still has
    // to tell the ground about the same contact.
    box->QueryComponent<PhysicsMessageRecorder>()->m_OnMessage = [](PhysicsMessageRecorder& recorder) {
        DestroyObjectHighLevel(recorder.GetGameObject(), false);
    };
    RecordingObject(*this, ground);
    // The id is taken while the box surely exists, so the later lookup does not depend on a
    // pointer that destruction could have left dangling.
    const int boxID = box->GetInstanceID();
    LogCapture log;
    Step(30);
    // Immediate destruction is refused while messages go out; the other side still hears of it.
    EXPECT_GE(log.CountMatching(LogModeToSeverity(kLogModeError), "Destroying GameObjects immediately is not permitted"),
              1u);
    EXPECT_NE(nullptr, FindObjectInIDMap(boxID));
    EXPECT_EQ(1u, Count(PhysicsMessages(), "Ground OnCollisionEnter Box"));
}

TEST_F(TriggerDispatchTest, RecordsKeptFromASynchronisingStepNeverReachADestroyedCollider)
{
    AddTo<BoxCollider>(*Make("T", Vector3f(0, 0, 0)))->SetIsTrigger(true);
    GameObject* ball = Make("Ball", Vector3f(0, 0.2f, 0));
    AddTo<SphereCollider>(*ball);
    AddTo<Rigidbody>(*ball)->SetUseGravity(false);
    // As a synchronising step leaves them: queued for the next step's dispatch.
    Collider* trigger = FindGameObjectByPath("T")->GetGameObject()->QueryComponent<Collider>();
    Collider* other = ball->QueryComponent<Collider>();
    // The ball's collider is queued once as the other side and once as the trigger, since a record
    // can refer to a destroyed collider in either place.
    Manager().GetTriggerQueue().push_back(TriggerRecord{NX_TRIGGER_STATUS_STAY, trigger, other});
    Manager().GetTriggerQueue().push_back(TriggerRecord{NX_TRIGGER_STATUS_STAY, other, trigger});
    // The order matters: the records are queued, then the ball is destroyed at once, then the step
    // dispatches. No step ran earlier, so a line that names Ball could only come from these
    // records.
    DestroyObjectHighLevel(ball, true);
    Step(1);
    for (const std::string& line : PhysicsMessages())
        EXPECT_EQ(std::string::npos, line.find("Ball")) << line;
}

TEST_F(PhysicsTest, ANonFinitePoseIsRefusedWithItsMessageAndNeverReachesTheKit)
{
    GameObject* box = NewObject("Box", Vector3f(0.0f, 1.0f, 0.0f));
    Rigidbody* body = Add<Rigidbody>(*box);
    LogCapture log;
    // The Transform refuses the NaN, so the body keeps y = 1. Setting the body's position directly
    // is a second way in and must refuse as well, which brings the count in the same log to 2.
    TransformOf(*box).SetPosition(Vector3f(NAN, 0.0f, 0.0f));
    EXPECT_EQ(1u, log.CountMatching(LogModeToSeverity(kLogModeError), "Invalid parameter because it was infinity or nan."));
    EXPECT_EQ(1.0f, body->GetPosition().y);
    body->SetPosition(Vector3f(INFINITY, 0.0f, 0.0f));
    EXPECT_EQ(2u, log.CountMatching(LogModeToSeverity(kLogModeError), "Invalid parameter because it was infinity or nan."));
    EXPECT_TRUE(std::isfinite(body->GetPosition().x));
}

namespace
{
// Reduces the poses to one number that depends on the order of the bodies. The raw bytes are
// hashed, so a difference in a single bit shows where a comparison with tolerance would hide it;
// even 0 and -0 count as different.
uint64_t HashPoses(const std::vector<Rigidbody*>& bodies)
{
    uint64_t hash = 1469598103934665603ull;
    for (Rigidbody* body : bodies)
    {
        const Vector3f p = body->GetPosition();
        const Quaternionf q = body->GetRotation();
        const float values[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(values);
        // The byte is mixed in before the multiplication, so each later byte spreads the earlier
        // ones further. Overflow is intended: unsigned arithmetic wraps around.
        for (size_t i = 0; i < sizeof(values); ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return hash;
}
} // namespace

TEST_F(PhysicsTest, AFixedSceneGivesTheSamePosesEveryRun)
{
    uint64_t hashes[2] = {0, 0};
    // The loop variable is a reference, so each run fills its own slot. Both runs happen in one
    // process and no expected hash is stored, so the test does not depend on the platform's
    // floating-point results.
    for (uint64_t& hash : hashes)
    {
        // An empty scene is rebuilt, so that both runs start from a kit world without history.
        Manager().RecreateScene();
        Ground();
        std::vector<Rigidbody*> bodies;
        for (int i = 0; i < 12; ++i)
        {
            // The shifts in x and z keep the pile from standing straight, so the pieces strike
            // each other off centre, which exercises far more contacts than a clean stack. Piece
            // 5, for example, starts at (0.6, 6.1, 0.2).
            GameObject* object = NewObject("Piece", Vector3f(0.3f * float(i % 3), 0.6f + 1.1f * float(i), 0.2f * float(i % 2)));
            if (i % 3 == 0)
                Add<BoxCollider>(*object);
            else if (i % 3 == 1)
                Add<SphereCollider>(*object);
            else
                Add<CapsuleCollider>(*object);
            bodies.push_back(Add<Rigidbody>(*object));
        }
        Step(500);
        hash = HashPoses(bodies);
        // The objects must be gone before the next pass, because the scene is rebuilt at its start
        // and is expected to be empty then.
        TearDown();
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

TEST_F(PhysicsTest, ADroppedBoxStackASphereAndACapsuleComeToRestOnTheGround)
{
    Ground();
    const struct
    {
        const char* name;
        int shape; // 0 box, 1 sphere, 2 capsule
        Vector3f start;
        float restingHeight;
    } pieces[] = {
        // Heights of shapes that only touch; each resting contact then sinks one skin width (the
        // minimum penetration) into what is below, and about half a millimetre more between
        // boxes, so the stack is two high to stay within a millimetre at the top.
        {"Box0", 0, Vector3f(0, 0.6f, 0), 0.5f},
        {"Box1", 0, Vector3f(0, 1.75f, 0), 1.5f},
        {"Sphere", 1, Vector3f(3, 2.0f, 0), 0.5f},
        {"Capsule", 2, Vector3f(-3, 1.5f, 0), 1.0f},
    };
    // The number of contacts between a piece and the ground, in the order of the pieces. Box1
    // rests on Box0, so it sinks twice: with a skin width of 0.01 it would be expected at 1.5 - 2
    // * 0.01 = 1.48.
    const int contactsBelow[] = {1, 2, 1, 1};
    // The width is read from the manager, so the expected heights follow the setting.
    const float skinWidth = Manager().GetMinPenetrationForPenalty();
    std::vector<GameObject*> objects;
    for (const auto& piece : pieces)
    {
        GameObject* object = NewObject(piece.name, piece.start);
        if (piece.shape == 0)
            Add<BoxCollider>(*object);
        else if (piece.shape == 1)
            Add<SphereCollider>(*object);
        else
            Add<CapsuleCollider>(*object)->SetHeight(2.0f);
        Add<Rigidbody>(*object);
        objects.push_back(object);
    }
    // The pieces get 120 * 0.025 = 3 seconds to fall and settle. Sphere and capsule stand 3 to
    // either side of the boxes, so they do not disturb the stack.
    Step(120, 0.025f);
    for (size_t i = 0; i < objects.size(); ++i)
    {
        SCOPED_TRACE(pieces[i].name);
        EXPECT_NEAR(pieces[i].restingHeight - float(contactsBelow[i]) * skinWidth,
                    TransformOf(*objects[i]).GetPosition().y, 0.001f);
    }
}
