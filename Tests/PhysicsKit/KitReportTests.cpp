#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/PhysicsKitTestSupport.h"

namespace
{
// Reports must arrive only inside fetchResults: the recorder checks a flag the test raises around it.
class GuardedTriggerRecorder : public TriggerRecorder
{
public:
    bool insideFetch = false;
    int outsideCalls = 0;
    void onTrigger(NxShape& trigger, NxShape& other, NxTriggerFlag status) override
    {
        if (!insideFetch)
            ++outsideCalls;
        TriggerRecorder::onTrigger(trigger, other, status);
    }
};
}

class PhysicsKitReportTest : public PhysicsKitTest
{
protected:
    NxActor* StaticTrigger(const Vector3f& position, const Vector3f& halfExtents, uint32_t flags = NX_TRIGGER_ENABLE)
    {
        NxBoxShapeDesc box;
        box.dimensions = halfExtents;
        box.shapeFlags = flags;
        NxActorDesc actor;
        actor.globalPose.position = position;
        actor.shapes.push_back(&box);
        return scene->createActor(actor);
    }
};

// A ball falling through a trigger volume: enter once, stay while inside, leave once, from pair sets
// of successive steps.
TEST_F(PhysicsKitReportTest, TriggerEnterStayLeaveFollowPairSetsOfSteps)
{
    GuardedTriggerRecorder recorder;
    scene->setUserTriggerReport(&recorder);
    NxActor* trigger = StaticTrigger(Vector3f(0, 5, 0), Vector3f(2, 1, 2));
    NxActor* ball = Sphere(Vector3f(0, 8, 0), 0.25f, true);
    for (int i = 0; i < 80; ++i)
    {
        scene->simulate(0.02f);
        recorder.insideFetch = true;
        scene->fetchResults();
        recorder.insideFetch = false;
    }
    EXPECT_EQ(recorder.outsideCalls, 0);
    ASSERT_GE(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events.front().status, NX_TRIGGER_STATUS_ENTER);
    EXPECT_EQ(recorder.events.back().status, NX_TRIGGER_STATUS_LEAVE);
    size_t enters = 0, leaves = 0;
    for (size_t i = 0; i < recorder.events.size(); ++i)
    {
        const RecordedTrigger& e = recorder.events[i];
        EXPECT_EQ(e.trigger, trigger->getShapes()[0]);
        EXPECT_EQ(e.other, ball->getShapes()[0]);
        enters += e.status == NX_TRIGGER_STATUS_ENTER;
        leaves += e.status == NX_TRIGGER_STATUS_LEAVE;
        if (i > 0 && i + 1 < recorder.events.size())
        {
            EXPECT_EQ(e.status, NX_TRIGGER_STATUS_STAY);
        }
    }
    EXPECT_EQ(enters, 1u);
    EXPECT_EQ(leaves, 1u);
    // The ball passed through: triggers never push.
    EXPECT_LT(ball->getGlobalPosition().y, 3.0f);
}

// Only the statuses the trigger shape's flags ask for are reported.
TEST_F(PhysicsKitReportTest, TriggerFlagsSelectReportedStatuses)
{
    const struct { uint32_t flags; size_t enters, stays, leaves; } cases[] = {
        {NX_TRIGGER_ON_ENTER, 1, 0, 0},
        {NX_TRIGGER_ON_LEAVE, 0, 0, 1},
        {NX_TRIGGER_ON_ENTER | NX_TRIGGER_ON_LEAVE, 1, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        TriggerRecorder recorder;
        scene->setUserTriggerReport(&recorder);
        NxActor* trigger = StaticTrigger(Vector3f(0, 5, 0), Vector3f(2, 1, 2), c.flags);
        NxActor* ball = Sphere(Vector3f(0, 8, 0), 0.25f, true);
        Step(80);
        size_t enters = 0, stays = 0, leaves = 0;
        for (const RecordedTrigger& e : recorder.events)
        {
            enters += e.status == NX_TRIGGER_STATUS_ENTER;
            stays += e.status == NX_TRIGGER_STATUS_STAY;
            leaves += e.status == NX_TRIGGER_STATUS_LEAVE;
        }
        EXPECT_EQ(enters, c.enters);
        EXPECT_EQ(stays, c.stays);
        EXPECT_EQ(leaves, c.leaves);
        scene->releaseActor(*ball);
        scene->releaseActor(*trigger);
        scene->setUserTriggerReport(nullptr);
    }
}

// Several pairs in one step arrive ordered by the trigger's and then the other shape's creation.
TEST_F(PhysicsKitReportTest, TriggerEventsOfOneStepArriveInCreationOrder)
{
    TriggerRecorder recorder;
    scene->setUserTriggerReport(&recorder);
    NxActor* first = StaticTrigger(Vector3f(0, 0, 0), Vector3f(5, 1, 5));
    NxActor* second = StaticTrigger(Vector3f(0, 0.5f, 0), Vector3f(5, 1, 5));
    NxActor* ballA = Sphere(Vector3f(-1, 0.2f, 0), 0.25f, true);
    NxActor* ballB = Sphere(Vector3f(1, 0.2f, 0), 0.25f, true);
    Step(1);
    ASSERT_EQ(recorder.events.size(), 4u);
    NxShape* expected[4][2] = {{first->getShapes()[0], ballA->getShapes()[0]},
                               {first->getShapes()[0], ballB->getShapes()[0]},
                               {second->getShapes()[0], ballA->getShapes()[0]},
                               {second->getShapes()[0], ballB->getShapes()[0]}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(recorder.events[i].trigger, expected[i][0]);
        EXPECT_EQ(recorder.events[i].other, expected[i][1]);
        EXPECT_EQ(recorder.events[i].status, NX_TRIGGER_STATUS_ENTER);
    }
}

// A trigger shape on a moving body follows it: the trigger carried into a static box reports it.
TEST_F(PhysicsKitReportTest, TriggerOnDynamicActorFollowsItsBody)
{
    TriggerRecorder recorder;
    scene->setUserTriggerReport(&recorder);
    NxBoxShapeDesc wall;
    wall.dimensions = Vector3f(0.5f, 3, 3);
    NxActorDesc wallDesc;
    wallDesc.globalPose.position = Vector3f(5, 0, 0);
    wallDesc.shapes.push_back(&wall);
    NxActor* wallActor = scene->createActor(wallDesc);
    NxBoxShapeDesc solid, sensor;
    solid.dimensions = Vector3f(0.2f, 0.2f, 0.2f);
    sensor.dimensions = Vector3f(1, 1, 1);
    sensor.localPose.position = Vector3f(1.5f, 0, 0);
    sensor.shapeFlags = NX_TRIGGER_ENABLE;
    NxBodyDesc body;
    body.mass = 1.0f;
    body.flags = NX_BF_DISABLE_GRAVITY;
    NxActorDesc moverDesc;
    moverDesc.body = &body;
    moverDesc.shapes.push_back(&solid);
    moverDesc.shapes.push_back(&sensor);
    NxActor* mover = scene->createActor(moverDesc);
    mover->setLinearVelocity(Vector3f(2, 0, 0));
    Step(70);  // the sensor's near face reaches the wall's at x = 4.5 after 1 s
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events[0].trigger, mover->getShapes()[1]);
    EXPECT_EQ(recorder.events[0].other, wallActor->getShapes()[0]);
    EXPECT_EQ(recorder.events[0].status, NX_TRIGGER_STATUS_ENTER);
}

TEST_F(PhysicsKitReportTest, ReleasingAShapeInsideATriggerForgetsThePair)
{
    TriggerRecorder recorder;
    scene->setUserTriggerReport(&recorder);
    StaticTrigger(Vector3f(0, 0, 0), Vector3f(5, 5, 5));
    NxActor* ball = Sphere(Vector3f(0, 0, 0), 0.25f, true);
    Step(2);
    ASSERT_EQ(recorder.events.size(), 2u);
    scene->releaseActor(*ball);
    recorder.events.clear();
    Step(3);
    EXPECT_TRUE(recorder.events.empty());
}

class PhysicsKitContactTest : public PhysicsKitTest
{
protected:
    ContactRecorder recorder;

    void SetUp() override
    {
        PhysicsKitTest::SetUp();
        // The engine's table: groups 0, 1, 2 ask for nothing, start and end, start, end and touch.
        const uint32_t table[3] = {0, 6, 14};
        for (NxActorGroup i = 0; i < 3; ++i)
            for (NxActorGroup j = 0; j < 3; ++j)
                scene->setActorGroupPairFlags(i, j, table[i] | table[j]);
        scene->setUserContactReport(&recorder);
    }
};

// A box landing on the ground: start, then touch each step (group 2), with the weight as the
// normal force and points on the ground's top face; end once after it is lifted off.
TEST_F(PhysicsKitContactTest, ContactReportCarriesPairEventsForcesAndPoints)
{
    NxActor* ground = Ground();
    NxActor* box = Box(Vector3f(0, 0.6f, 0), Vector3f(0.5f, 0.5f, 0.5f), 2.0f);
    box->setGroup(2);
    Step(60);
    ASSERT_FALSE(recorder.events.empty());
    const RecordedContact& first = recorder.events.front();
    EXPECT_EQ(first.events, uint32_t(NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH));
    EXPECT_EQ(first.actors[0], ground);  // created first
    EXPECT_EQ(first.actors[1], box);
    for (size_t i = 1; i < recorder.events.size(); ++i)
        EXPECT_EQ(recorder.events[i].events, uint32_t(NX_NOTIFY_ON_TOUCH));
    const RecordedContact& resting = recorder.events.back();
    // The normal points from actor 1 (the box) towards actor 0 (the ground), so the box's weight
    // shows as a downward normal force.
    EXPECT_NEAR(resting.normalForce.y, -2.0f * 9.81f, 0.5f);
    ASSERT_GE(resting.points.size(), 3u);
    for (const NxContactPoint& point : resting.points)
    {
        EXPECT_NEAR(point.point.y, 0.0f, 0.02f);
        EXPECT_NEAR(point.normal.y, -1.0f, 1e-4f);
        EXPECT_EQ(point.shape0, ground->getShapes()[0]);
        EXPECT_EQ(point.shape1, box->getShapes()[0]);
    }
    recorder.events.clear();
    box->setLinearVelocity(Vector3f(0, 8, 0));
    Step(10);
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.back().events, uint32_t(NX_NOTIFY_ON_END_TOUCH));
    size_t ends = 0;
    for (const RecordedContact& c : recorder.events)
        ends += (c.events & NX_NOTIFY_ON_END_TOUCH) != 0;
    EXPECT_EQ(ends, 1u);
}

// Which events a pair reports follows the two actor groups.
TEST_F(PhysicsKitContactTest, ActorGroupPairFlagsSelectEvents)
{
    const struct { NxActorGroup group; size_t reports; uint32_t firstEvents; } cases[] = {
        {0, 0, 0},
        {1, 1, NX_NOTIFY_ON_START_TOUCH},
        {2, 40, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH},
    };
    NxActor* ground = Ground();
    ground->setGroup(0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.group);
        recorder.events.clear();
        NxActor* box = Box(Vector3f(0, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
        box->setGroup(c.group);
        Step(40);
        EXPECT_EQ(recorder.events.size(), c.reports);
        if (!recorder.events.empty())
        {
            EXPECT_EQ(recorder.events[0].events, c.firstEvents);
        }
        scene->releaseActor(*box);
    }
}

// Pairs of one step arrive ordered by the actors' creation.
TEST_F(PhysicsKitContactTest, ContactPairsOfOneStepArriveInCreationOrder)
{
    NxActor* ground = Ground();
    ground->setGroup(1);
    NxActor* boxes[3];
    for (int i = 0; i < 3; ++i)
    {
        boxes[i] = Box(Vector3f(float(2 - i) * 2.0f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
        boxes[i]->setGroup(1);
    }
    Step(1);
    ASSERT_EQ(recorder.events.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(recorder.events[i].actors[0], ground);
        EXPECT_EQ(recorder.events[i].actors[1], boxes[i]);
    }
}

TEST_F(PhysicsKitContactTest, NoReportWithoutAContactReport)
{
    scene->setUserContactReport(nullptr);
    Ground()->setGroup(2);
    Box(Vector3f(0, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f))->setGroup(2);
    Step(5);
    EXPECT_TRUE(recorder.events.empty());
}

// The reports of one step follow the actors' creation whatever their kind: a pair that stopped
// touching reports its end between the pairs still touching on either side of it.
TEST_F(PhysicsKitContactTest, AnEndingPairArrivesInCreationOrderAmongTouchingPairs)
{
    NxActor* ground = Ground();
    ground->setGroup(2);
    NxActor* boxes[3];
    for (int i = 0; i < 3; ++i)
    {
        boxes[i] = Box(Vector3f(float(i) * 2.0f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
        boxes[i]->setGroup(2);
    }
    Step(20);
    boxes[1]->setLinearVelocity(Vector3f(0, 8, 0));
    // The step in which the middle box leaves the ground reports its end between the others.
    bool sawEnd = false;
    for (int step = 0; step < 10 && !sawEnd; ++step)
    {
        recorder.events.clear();
        Step(1);
        for (const RecordedContact& c : recorder.events)
            sawEnd = sawEnd || (c.events & NX_NOTIFY_ON_END_TOUCH) != 0;
    }
    ASSERT_TRUE(sawEnd);
    ASSERT_EQ(recorder.events.size(), 3u);
    const uint32_t expected[3] = {NX_NOTIFY_ON_TOUCH, NX_NOTIFY_ON_END_TOUCH, NX_NOTIFY_ON_TOUCH};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(recorder.events[i].actors[0], ground);
        EXPECT_EQ(recorder.events[i].actors[1], boxes[i]);
        EXPECT_EQ(recorder.events[i].events, expected[i]);
    }
    EXPECT_TRUE(recorder.events[1].points.empty());
    EXPECT_EQ(recorder.events[1].normalForce.y, 0.0f);
}

// A body of two shapes resting on the ground is one pair: one record each step whose points come
// from both shapes and whose normal force is the whole weight.
TEST_F(PhysicsKitContactTest, TheShapesOfOneBodyMakeOneRecordWithAllTheirPoints)
{
    NxActor* ground = Ground();
    ground->setGroup(2);
    NxBoxShapeDesc left, right;
    left.dimensions = right.dimensions = Vector3f(0.5f, 0.5f, 0.5f);
    left.localPose.position = Vector3f(-1.0f, 0, 0);
    right.localPose.position = Vector3f(1.0f, 0, 0);
    NxBodyDesc body;
    body.mass = 2.0f;
    NxActorDesc actor;
    actor.globalPose.position = Vector3f(0, 0.5f, 0);
    actor.body = &body;
    actor.shapes.push_back(&left);
    actor.shapes.push_back(&right);
    NxActor* dumbbell = scene->createActor(actor);
    ASSERT_NE(dumbbell, nullptr);
    dumbbell->setGroup(2);
    Step(40);
    recorder.events.clear();
    Step(1);
    ASSERT_EQ(recorder.events.size(), 1u);
    const RecordedContact& record = recorder.events[0];
    EXPECT_EQ(record.actors[0], ground);
    EXPECT_EQ(record.actors[1], dumbbell);
    EXPECT_NEAR(record.normalForce.y, -2.0f * 9.81f, 0.5f);
    int fromLeft = 0, fromRight = 0;
    for (const NxContactPoint& point : record.points)
    {
        fromLeft += point.shape1 == dumbbell->getShapes()[0];
        fromRight += point.shape1 == dumbbell->getShapes()[1];
        EXPECT_EQ(point.shape0, ground->getShapes()[0]);
    }
    EXPECT_GE(fromLeft, 3);
    EXPECT_GE(fromRight, 3);
    EXPECT_EQ(fromLeft + fromRight, int(record.points.size()));
}
