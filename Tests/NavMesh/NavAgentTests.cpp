// Navigation agents on baked meshes: agents walk to their destination and their Transform follows
// (position less the base offset, heading along the walk), the distance left is the straight
// distance to the path's end, a stopping distance halts them short of it, a reset forgets the
// path, an agent whose way was blocked goes on once the way is open, the errors of an agent that
// is not placed, and the crowd letting its agents go when the mesh does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <DetourCommon.h>
#include <DetourCrowd.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/NavMesh/NavAgent.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tests/NavMesh/RecastMesh.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/ManualClock.h"

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

dtCrowdAgentParams WalkerParams()
{
    dtCrowdAgentParams params = {};
    params.radius = 0.3f;
    params.height = 2.0f;
    params.maxAcceleration = 8.0f;
    params.maxSpeed = 2.0f;
    params.collisionQueryRange = 3.0f;
    params.pathOptimizationRange = 10.0f;
    params.separationWeight = 2.0f;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    return params;
}

// A manager over a mesh, a time manager on a clock the test moves, and frames of 20 to 50 ms.
class NavAgentWorld : public ::testing::Test
{
protected:
    void Load(RecastMesh& mesh)
    {
        ASSERT_TRUE(mesh.built);
        m_Manager.LoadNavMesh(&mesh);
        ASSERT_NE(nullptr, m_Manager.GetCrowd());
    }
    void SetUp() override
    {
        m_Time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManager(kTimeManager, m_Time);
        m_Time->ResetTime();
        m_Time->Update();
    }
    void TearDown() override
    {
        m_Agents.clear();
        for (GameObject* object : m_Objects)
            DestroyObjectHighLevel(object, true);
        m_Manager.LoadNavMesh(nullptr);
        SetGameManager(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
    }
    NavAgent& MakeAgent(const Vector3f& position, float baseOffset = 0.0f)
    {
        GameObject& object = CreateGameObjectWithTransform("Walker");
        m_Objects.push_back(&object);
        Transform& transform = *object.QueryComponent<Transform>();
        transform.SetPosition(position);
        m_Agents.emplace_back(new NavAgent(transform));
        m_Agents.back()->SetBaseOffset(baseOffset);
        return *m_Agents.back();
    }
    Transform& TransformOf(size_t agent) { return *m_Objects[agent]->QueryComponent<Transform>(); }
    void Frame()
    {
        m_Clock.Advance(0.05);
        m_Time->Update();
        ASSERT_GT(m_Time->GetDeltaTime(), 0.0f);
        m_Manager.Update();
    }
    const dtCrowdAgent& CrowdAgent(const NavAgent& agent) { return *m_Manager.GetCrowd()->getAgent(agent.GetCrowdIndex()); }

    ManualClock m_Clock{100.0};
    TimeManager* m_Time = nullptr;
    NavMeshManager m_Manager;
    std::vector<GameObject*> m_Objects;
    std::vector<std::unique_ptr<NavAgent>> m_Agents;
};

float HorizontalDistance(const Vector3f& a, const Vector3f& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}
} // namespace

TEST_F(NavAgentWorld, AnAgentWalksToItsDestinationAndItsTransformFollows)
{
    RecastMesh mesh(0.0f);
    Load(mesh);
    // The Transform stands 0.5 above the mesh: its point 0.5 below is the agent's foot.
    NavAgent& agent = MakeAgent(Vector3f(1.0f, 0.5f, 1.0f), 0.5f);
    agent.SetAngularSpeed(720.0f);
    ASSERT_TRUE(agent.AddToCrowd(m_Manager, WalkerParams()));
    EXPECT_NEAR(0.0f, CrowdAgent(agent).npos[1], 0.2f);
    const Vector3f destination(8.0f, 0.0f, 7.0f);
    ASSERT_TRUE(agent.SetDestination(destination));
    EXPECT_EQ(destination.x, agent.GetDestination().x);
    EXPECT_NE(0u, agent.GetTargetRef());
    // Before the crowd has planned, nothing says how far it is.
    EXPECT_EQ(kInfinity, agent.GetRemainingDistance());

    // The crowd plans over a few steps; then, on an open floor, the path's end is the destination,
    // in a straight line.
    for (int frame = 0; frame < 5 && agent.GetRemainingDistance() == kInfinity; ++frame)
        Frame();
    const float straight = HorizontalDistance(Vector3f(1.0f, 0.0f, 1.0f), destination);
    EXPECT_NEAR(straight, agent.GetRemainingDistance(), 0.15f);

    float previous = agent.GetRemainingDistance();
    bool headingChecked = false;
    for (int frame = 0; frame < 200 && agent.GetRemainingDistance() > 0.05f; ++frame)
    {
        Frame();
        const float left = agent.GetRemainingDistance();
        EXPECT_LE(left, previous + 1e-3f) << "frame " << frame;
        previous = left;
        const dtCrowdAgent& crowdAgent = CrowdAgent(agent);
        const Vector3f position = TransformOf(0).GetPosition();
        EXPECT_NEAR(crowdAgent.npos[0], position.x, 1e-4f);
        EXPECT_NEAR(crowdAgent.npos[1] + 0.5f, position.y, 1e-4f);
        EXPECT_NEAR(crowdAgent.npos[2], position.z, 1e-4f);
        if (frame == 30)
        {
            // Half way, at full speed and after turning at 720 degrees per second: the Transform
            // faces along the walk, the direction from start to destination.
            const Vector3f forward = RotateVectorByQuat(TransformOf(0).GetRotation(), Vector3f(0.0f, 0.0f, 1.0f));
            const float expected = std::atan2(destination.x - 1.0f, destination.z - 1.0f);
            EXPECT_NEAR(expected, std::atan2(forward.x, forward.z), 0.05f);
            EXPECT_NEAR(expected, agent.GetHeading(), 0.05f);
            EXPECT_NEAR(0.0f, forward.y, 1e-4f);
            headingChecked = true;
        }
    }
    EXPECT_TRUE(headingChecked);
    EXPECT_LT(HorizontalDistance(TransformOf(0).GetPosition(), destination), 0.1f);
    EXPECT_EQ(0, agent.GetFlags() & NavAgent::kStoppedAtDestination);
}

TEST_F(NavAgentWorld, AStoppingDistanceHaltsShortAndAResetForgetsThePath)
{
    RecastMesh mesh(0.0f);
    Load(mesh);
    NavAgent& stopper = MakeAgent(Vector3f(1.0f, 0.0f, 1.0f));
    stopper.SetStoppingDistance(2.0f);
    NavAgent& walker = MakeAgent(Vector3f(1.0f, 0.0f, 9.0f));
    ASSERT_TRUE(stopper.AddToCrowd(m_Manager, WalkerParams()));
    ASSERT_TRUE(walker.AddToCrowd(m_Manager, WalkerParams()));
    ASSERT_TRUE(stopper.SetDestination(Vector3f(9.0f, 0.0f, 1.0f)));
    ASSERT_TRUE(walker.SetDestination(Vector3f(9.0f, 0.0f, 9.0f)));
    for (int frame = 0; frame < 100; ++frame)
    {
        Frame();
        if (frame == 20)
        {
            // Walking, a second in: the reset drops the path, and the walker slows to a standstill.
            ASSERT_GT(walker.GetRemainingDistance(), 3.0f);
            walker.ResetPath();
            EXPECT_EQ(~dtPolyRef(0), walker.GetTargetRef());
            EXPECT_EQ(0, walker.GetFlags() & (NavAgent::kStoppedAtDestination | NavAgent::kHeld));
        }
    }
    // The stopper is held where the distance left fell below 2 m: short of its destination, not
    // walking, marked as stopped.
    const float left = stopper.GetRemainingDistance();
    EXPECT_LT(left, 2.0f);
    EXPECT_GT(left, 1.6f);
    EXPECT_NE(0, stopper.GetFlags() & NavAgent::kStoppedAtDestination);
    EXPECT_NEAR(0.0f, dtVlen(CrowdAgent(stopper).vel), 1e-4f);
    EXPECT_EQ(kInfinity, walker.GetRemainingDistance());
    const Vector3f restingAt = TransformOf(1).GetPosition();
    EXPECT_LT(restingAt.x, 6.0f);
    for (int frame = 0; frame < 10; ++frame)
        Frame();
    EXPECT_NEAR(restingAt.x, TransformOf(1).GetPosition().x, 1e-3f);
    EXPECT_NEAR(restingAt.z, TransformOf(1).GetPosition().z, 1e-3f);

    // A new destination closer than the stopping distance clears the stop once it is passed by.
    stopper.SetStoppingDistance(0.0f);
    ASSERT_TRUE(stopper.SetDestination(Vector3f(9.0f, 0.0f, 1.0f)));
    for (int frame = 0; frame < 60; ++frame)
        Frame();
    EXPECT_EQ(0, stopper.GetFlags() & NavAgent::kStoppedAtDestination);
    EXPECT_LT(HorizontalDistance(TransformOf(0).GetPosition(), Vector3f(9.0f, 0.0f, 1.0f)), 0.1f);
}

TEST_F(NavAgentWorld, AnAgentWhoseWayWasBlockedGoesOnWhenItOpens)
{
    // Two floors joined by a 2 m bridge between x = 4 and x = 6.
    const std::vector<float> verts = {0, 0, 0, 4, 0, 0, 4, 0, 10, 0, 0, 10,  // west floor
                                      4, 0, 4, 6, 0, 4, 6, 0, 6,  4, 0, 6,   // bridge
                                      6, 0, 0, 10, 0, 0, 10, 0, 10, 6, 0, 10}; // east floor
    std::vector<int> tris;
    for (int quad = 0; quad < 3; ++quad)
        for (int corner : {0, 2, 1, 0, 3, 2})
            tris.push_back(quad * 4 + corner);
    RecastMesh mesh(verts, tris);
    Load(mesh);

    // Blocked: every polygon across the bridge's middle is left out of the walkable flags.
    dtNavMesh& detour = *mesh.GetDetourNavMesh();
    const dtMeshTile* tile = static_cast<const dtNavMesh&>(detour).getTile(0);
    std::vector<dtPolyRef> bridge;
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        const dtPoly& poly = tile->polys[i];
        float low = 1e9f, high = -1e9f;
        for (int v = 0; v < poly.vertCount; ++v)
        {
            low = std::min(low, tile->verts[poly.verts[v] * 3]);
            high = std::max(high, tile->verts[poly.verts[v] * 3]);
        }
        if (low <= 5.0f && high >= 5.0f)
            bridge.push_back(detour.getPolyRefBase(tile) | dtPolyRef(i));
    }
    ASSERT_FALSE(bridge.empty());
    for (dtPolyRef polygon : bridge)
        detour.setPolyFlags(polygon, 0);

    NavAgent& agent = MakeAgent(Vector3f(1.0f, 0.0f, 5.0f));
    ASSERT_TRUE(agent.AddToCrowd(m_Manager, WalkerParams()));
    const Vector3f destination(9.0f, 0.0f, 5.0f);
    ASSERT_TRUE(agent.SetDestination(destination));
    for (int frame = 0; frame < 120; ++frame)
        Frame();
    // Stuck on the west side, at the end of a path that stops short.
    EXPECT_LT(TransformOf(0).GetPosition().x, 5.0f);
    EXPECT_TRUE(CrowdAgent(agent).partial);

    for (dtPolyRef polygon : bridge)
        detour.setPolyFlags(polygon, 1);
    for (int frame = 0; frame < 200 && HorizontalDistance(TransformOf(0).GetPosition(), destination) > 0.1f; ++frame)
        Frame();
    EXPECT_LT(HorizontalDistance(TransformOf(0).GetPosition(), destination), 0.1f);
    EXPECT_FALSE(CrowdAgent(agent).partial);
}

TEST_F(NavAgentWorld, ARequestTheCrowdGaveUpOnIsAskedAgainOnlyWithAutomaticRepath)
{
    RecastMesh mesh(0.0f);
    Load(mesh);
    for (bool repath : {true, false})
    {
        SCOPED_TRACE(repath ? "automatic repath" : "no repath");
        NavAgent& agent = MakeAgent(Vector3f(1.0f, 0.0f, 5.0f));
        agent.SetAutoRepath(repath);
        ASSERT_TRUE(agent.AddToCrowd(m_Manager, WalkerParams()));
        ASSERT_TRUE(agent.SetDestination(Vector3f(9.0f, 0.0f, 5.0f)));
        for (int frame = 0; frame < 5; ++frame)
            Frame();
        // The crowd gives up on the request as it does when no path can be planned: the corridor
        // shrinks to where the agent stands and the request is marked failed.
        dtCrowdAgent& failed = *m_Manager.GetCrowd()->getEditableAgent(agent.GetCrowdIndex());
        failed.corridor.reset(failed.corridor.getFirstPoly(), failed.npos);
        failed.ncorners = 0;
        failed.targetState = DT_CROWDAGENT_TARGET_FAILED;
        for (int frame = 0; frame < 150; ++frame)
            Frame();
        const float left = HorizontalDistance(TransformOf(m_Objects.size() - 1).GetPosition(), Vector3f(9.0f, 0.0f, 5.0f));
        if (repath)
            EXPECT_LT(left, 0.1f);
        else
        {
            EXPECT_GT(left, 6.0f);
            EXPECT_EQ(DT_CROWDAGENT_TARGET_FAILED, CrowdAgent(agent).targetState);
        }
        agent.RemoveFromCrowd();
    }
}

TEST_F(NavAgentWorld, AnAgentNotPlacedRefusesWithTheOperationsName)
{
    NavAgent& agent = MakeAgent(Vector3f(1.0f, 0.0f, 1.0f));
    // No mesh loaded: there is no crowd to join.
    EXPECT_FALSE(agent.AddToCrowd(m_Manager, WalkerParams()));
    struct Case
    {
        const char* text;
        std::function<void()> call;
    } cases[] = {
        {"\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh.",
         [&] { EXPECT_FALSE(agent.SetDestination(Vector3f(2.0f, 0.0f, 2.0f))); }},
        {"\"GetRemainingDistance\" can only be called on an active agent that has been placed on a NavMesh.",
         [&] { EXPECT_EQ(kInfinity, agent.GetRemainingDistance()); }},
        {"\"ResetPath\" can only be called on an active agent that has been placed on a NavMesh.",
         [&] { agent.ResetPath(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        LogCapture log;
        c.call();
        EXPECT_TRUE(log.ExactlyOneError(c.text));
    }
}

TEST_F(NavAgentWorld, TheCrowdLetsItsAgentsGoWithTheMesh)
{
    RecastMesh mesh(0.0f);
    Load(mesh);
    // The crowd's table holds four agents; a fifth is refused.
    for (int i = 0; i < NavMeshManager::kCrowdAgentTableSize; ++i)
        ASSERT_TRUE(MakeAgent(Vector3f(1.0f + i, 0.0f, 1.0f)).AddToCrowd(m_Manager, WalkerParams())) << i;
    NavAgent& extra = MakeAgent(Vector3f(6.0f, 0.0f, 6.0f));
    EXPECT_FALSE(extra.AddToCrowd(m_Manager, WalkerParams()));
    EXPECT_FALSE(extra.IsPlaced());
    // An agent that goes leaves its slot to the next one.
    m_Agents[0].reset();
    EXPECT_TRUE(extra.AddToCrowd(m_Manager, WalkerParams()));

    ASSERT_TRUE(m_Agents[1]->SetDestination(Vector3f(8.0f, 0.0f, 8.0f)));
    m_Manager.LoadNavMesh(nullptr);
    for (size_t i = 1; i < m_Agents.size(); ++i)
        EXPECT_FALSE(m_Agents[i]->IsPlaced()) << i;
    EXPECT_EQ(~dtPolyRef(0), m_Agents[1]->GetTargetRef());
    // A frame without a crowd moves nothing.
    const Vector3f before = TransformOf(1).GetPosition();
    Frame();
    EXPECT_EQ(before.x, TransformOf(1).GetPosition().x);
}
