// Navigation: the 32 layers (reset values, serialized names and flags), the manager installed at
// start-up, loading a Recast-built mesh into the crowd (radius, agent limit, avoidance variants),
// loading none, frames of zero delta time, and heights over detail triangles against Detour's own
// polygon height with the success and failure statuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/NavMesh/NavMeshLayers.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Tests/NavMesh/RecastMesh.h"
#include "Tests/TestSupport/FieldRecordingTransfer.h"
#include "Tests/TestSupport/ManualClock.h"

namespace
{
class ObjectModelEnvironment : public ::testing::Environment
{
public:
    // Runs once before the first test, so every test finds the object model started and can
    // produce objects and look up managers.
    void SetUp() override { StartObjectModel(); }
};
// The initialiser runs before main, which registers the environment in time for RUN_ALL_TESTS.
// GoogleTest takes ownership and deletes it, so nothing here may.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);

// Owns a Detour query for the length of a scope. The mesh is only borrowed and must outlive it, so
// tests declare the mesh first.
struct QueryOwner
{
    explicit QueryOwner(const dtNavMesh* mesh) : query(dtAllocNavMeshQuery()) { query->init(mesh, 256); }
    ~QueryOwner() { dtFreeNavMeshQuery(query); }
    // Searches a box reaching 2 m sideways and 4 m up and down from the point. Returns 0 when no
    // polygon is in it, so callers check the result before using nearest. The default filter
    // passes only polygons with a flag set, which is why RecastMesh gives each one flag 1.
    dtPolyRef Nearest(const float* point, float* nearest) const
    {
        const float extents[3] = {2.0f, 4.0f, 2.0f};
        dtQueryFilter filter;
        dtPolyRef polygon = 0;
        query->findNearestPoly(point, extents, &filter, &polygon, nearest);
        return polygon;
    }
    dtNavMeshQuery* query;
};
} // namespace

TEST(NavMeshLayers, ResetGivesTheBuiltinLayersAndEditableUserLayers)
{
    NavMeshLayers* layers =
        static_cast<NavMeshLayers*>(Object::Produce(NavMeshLayers::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    // Producing the object does not name the layers; the names come from Reset.
    EXPECT_TRUE(layers->GetLayer(0).name.empty());
    layers->Reset();
    // Covers the three built-in layers, then the first and last user layers, 3 and 31, as the ends
    // of the user range.
    const struct
    {
        int layer;
        const char* name;
        float cost;
        int editType;
    } cases[] = {{0, "Default", 1.0f, 2}, {1, "Not Walkable", 1.0f, 0}, {2, "Jump", 2.0f, 2}, {3, "", 1.0f, 3}, {31, "", 1.0f, 3}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.layer);
        EXPECT_EQ(test.name, layers->GetLayer(test.layer).name);
        EXPECT_EQ(test.cost, layers->GetLayer(test.layer).cost);
        EXPECT_EQ(test.editType, layers->GetLayer(test.layer).editType);
    }
    DestroySingleObject(layers);
}

TEST(NavMeshLayers, LayersAreSerializedUnderBuiltinAndUserNamesWithFlagsFromTheirEditType)
{
    NavMeshLayers* layers =
        static_cast<NavMeshLayers*>(Object::Produce(NavMeshLayers::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    layers->Reset();
    FieldRecordingTransfer transfer;
    layers->Transfer(transfer);
    std::vector<RecordedField> groups, names, costs, editTypes;
    // Sorts the recorded fields into parallel lists in the order they were written, so index i in
    // each list belongs to layer i. The size checks below come before the indexing that relies on
    // this.
    for (const RecordedField& field : transfer.Fields())
    {
        if (field.depth == 0 && field.kind == RecordedField::kGroup)
            groups.push_back(field);
        else if (field.name == "name")
            names.push_back(field);
        else if (field.name == "cost")
            costs.push_back(field);
        else if (field.name == "editType")
            editTypes.push_back(field);
    }
    ASSERT_EQ(32u, groups.size());
    ASSERT_EQ(32u, names.size());
    EXPECT_EQ("Built-in Layer 0", groups[0].name);
    EXPECT_EQ("Built-in Layer 2", groups[2].name);
    // User layers are numbered from 0 after the three built-in ones: layer 3 is user layer 0, and
    // layer 31 is 31 - 3 = 28.
    EXPECT_EQ("User Layer 0", groups[3].name);
    EXPECT_EQ("User Layer 28", groups[31].name);
    // Layer 1 (edit type 0) locks both; layer 0 and 2 (edit type 2) only the name; users none.
    const struct
    {
        int layer, nameFlags, costFlags;
    } flags[] = {{0, 0x10, 0}, {1, 0x10, 0x10}, {2, 0x10, 0}, {3, 0, 0}, {31, 0, 0}};
    for (const auto& test : flags)
    {
        SCOPED_TRACE(test.layer);
        EXPECT_EQ(test.nameFlags, names[size_t(test.layer)].metaFlags);
        EXPECT_EQ(test.costFlags, costs[size_t(test.layer)].metaFlags);
        EXPECT_EQ(0x11, editTypes[size_t(test.layer)].metaFlags);
    }
    DestroySingleObject(layers);
}

TEST(NavMeshManager, TheModuleInstallsItsManagerAsTheEngineNavigationInterface)
{
    ASSERT_NE(nullptr, GetNavMeshManagerIfExists());
    EXPECT_EQ(static_cast<INavMeshManager*>(GetNavMeshManagerIfExists()), GetNavMeshManager());
    // This is the shared manager, which the NavMeshSettings test also loads a mesh into. That test
    // ends with the crowd gone again, so this holds in either order.
    EXPECT_EQ(nullptr, GetNavMeshManagerIfExists()->GetCrowd());
}

TEST(NavMeshManager, LoadingAMeshSetsUpTheCrowdAndLoadingNoneEmptiesIt)
{
    RecastMesh mesh(0.0f);
    ASSERT_TRUE(mesh.built);
    // A manager of the test's own, so the shared one stays untouched. It is declared after the
    // mesh and so destroyed before it.
    NavMeshManager manager;
    manager.LoadNavMesh(&mesh);
    dtCrowd* crowd = manager.GetCrowd();
    ASSERT_NE(nullptr, crowd);
    // Detour's getAgentCount gives the size of the agent pool, not the number of active agents, so
    // it is the full table size though no agent was added.
    EXPECT_EQ(int(NavMeshManager::kCrowdAgentTableSize), crowd->getAgentCount());
    EXPECT_EQ(int(NavMeshManager::kAgentLimit), manager.GetAgentLimit());
    // Radius 10 x 0.3: query extents (2r, 1.5r, 2r).
    EXPECT_FLOAT_EQ(6.0f, crowd->getQueryExtents()[0]);
    EXPECT_FLOAT_EQ(4.5f, crowd->getQueryExtents()[1]);
    EXPECT_FLOAT_EQ(6.0f, crowd->getQueryExtents()[2]);
    // Each row holds adaptive divisions, rings and depth. Row i belongs in slot i + 1, because
    // slot 0 is the base that the other fields are compared with.
    const unsigned char variants[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    const dtObstacleAvoidanceParams* base = crowd->getObstacleAvoidanceParams(0);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i + 1);
        const dtObstacleAvoidanceParams* params = crowd->getObstacleAvoidanceParams(i + 1);
        EXPECT_EQ(variants[i][0], params->adaptiveDivs);
        EXPECT_EQ(variants[i][1], params->adaptiveRings);
        EXPECT_EQ(variants[i][2], params->adaptiveDepth);
        EXPECT_EQ(base->velBias, params->velBias);
        EXPECT_EQ(base->gridSize, params->gridSize);
    }
    // Without height-mesh entries no height query is installed.
    EXPECT_EQ(nullptr, manager.GetHeightQuery());
    // The height query is chosen while loading, so the mesh has to be loaded again after the entry
    // is added.
    mesh.m_Entries.push_back(HeightMeshEntry{7});
    manager.LoadNavMesh(&mesh);
    ASSERT_NE(nullptr, manager.GetHeightQuery());
    // The 0.4 matches the climb RecastMesh bakes in; five percent more gives 0.42.
    EXPECT_FLOAT_EQ(0.4f * 1.05f, manager.GetHeightQuery()->GetVerticalOffset());

    manager.LoadNavMesh(nullptr);
    EXPECT_EQ(nullptr, manager.GetCrowd());
    // With no crowd to step, an update must be harmless and leave the count at 0.
    manager.Update();
    EXPECT_EQ(0, manager.GetUpdateCount());
}

TEST(NavMeshManager, TheCrowdStepsOnlyOnFramesWithTime)
{
    RecastMesh mesh(0.0f);
    NavMeshManager manager;
    manager.LoadNavMesh(&mesh);
    ManualClock clock(100.0);
    TimeManager* time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    // Update takes no arguments, so the manager reads the frame's delta time from the registered
    // time manager.
    SetGameManager(kTimeManager, time);
    time->ResetTime();
    time->Update();
    // The test does not assume whether the first frame after a reset has a delta; it takes the
    // expected count from the delta itself.
    int expected = time->GetDeltaTime() > 0.0f ? 1 : 0;
    manager.Update();
    EXPECT_EQ(expected, manager.GetUpdateCount()) << "delta " << time->GetDeltaTime();
    for (int frame = 0; frame < 3; ++frame)
    {
        clock.Advance(0.02);
        time->Update();
        ASSERT_GT(time->GetDeltaTime(), 0.0f);
        manager.Update();
        ++expected;
    }
    EXPECT_EQ(expected, manager.GetUpdateCount());
    // A paused frame: no time passes, no step.
    time->SetTimeScale(0.0f);
    // The clock still moves on, so the zero delta comes from the time scale and not from a stopped
    // clock.
    clock.Advance(0.02);
    time->Update();
    ASSERT_EQ(0.0f, time->GetDeltaTime());
    manager.Update();
    EXPECT_EQ(expected, manager.GetUpdateCount());
    // Unregistered before it is destroyed, so the manager slot never points at a freed object.
    SetGameManager(kTimeManager, nullptr);
    DestroySingleObject(time);
}

TEST(HeightMeshQuery, HeightsOverDetailTrianglesEqualDetoursPolygonHeight)
{
    for (float slope : {0.0f, 0.2f})
    {
        SCOPED_TRACE(slope);
        RecastMesh mesh(slope);
        ASSERT_TRUE(mesh.built);
        QueryOwner owner(mesh.GetDetourNavMesh());
        HeightMeshQuery heights;
        // No entries were added, so the heights have to come from the mesh's own detail triangles.
        heights.Init(owner.query, &mesh.m_Entries, 0.4f * 1.05f);
        const float points[][3] = {{5.0f, 0.5f, 5.0f}, {2.5f, 0.0f, 7.0f}, {8.0f, 2.0f, 1.5f}, {1.0f, 0.3f, 1.0f}};
        for (const auto& point : points)
        {
            float nearest[3];
            // The y of each point is an offset above the sloping ground. At slope 0.2 the third
            // point is probed at 2 + 0.2 x 8 = 3.6, 2 m above the ground at 1.6 and within the 4 m
            // reach of Nearest.
            float probe[3] = {point[0], point[1] + slope * point[0], point[2]};
            const dtPolyRef polygon = owner.Nearest(probe, nearest);
            ASSERT_NE(0u, polygon);
            float expected = 0.0f;
            ASSERT_TRUE(dtStatusSucceed(owner.query->getPolyHeight(polygon, nearest, &expected)));
            // Starts at a value no point on this ground has, so a height that was never written
            // fails the comparison.
            float height = -1.0f;
            // 0x40000000 is Detour's success status, and 0x80000000 in the next test is its
            // failure status.
            EXPECT_EQ(0x40000000u, heights.GetHeight(polygon, nearest, &height));
            EXPECT_NEAR(expected, height, 1e-4f);
            // Recast rounds heights up to its cells (0.1 m, plus the slope across a 0.2 m cell).
            EXPECT_NEAR(slope * nearest[0], height, 0.3f) << "the ground under the point";
        }
    }
}

TEST(HeightMeshQuery, WithoutAPolygonOrAnyAnswerThePointsOwnHeightFails)
{
    RecastMesh mesh(0.0f);
    QueryOwner owner(mesh.GetDetourNavMesh());
    HeightMeshQuery heights;
    heights.Init(owner.query, &mesh.m_Entries, 0.42f);
    const float point[3] = {5.0f, 3.25f, 5.0f};
    float height = 0.0f;
    // Reference 0 means no polygon. The call fails but still writes the point's own y, 3.25, over
    // the 0 set above.
    EXPECT_EQ(0x80000000u, heights.GetHeight(dtPolyRef(0), point, &height));
    EXPECT_EQ(3.25f, height);
    // Entries without a height source give nothing either.
    mesh.m_Entries.push_back(HeightMeshEntry{1});
    // The reference is made up and not taken from the mesh. The query was given the address of the
    // entry list, so the entry added after Init is in the list it looks at.
    EXPECT_EQ(0x80000000u, heights.GetHeight(dtPolyRef(12345), point, &height));
    EXPECT_EQ(3.25f, height);
}

TEST(NavMeshSettings, ASceneWhoseSettingsNameNoMeshEmptiesTheCrowd)
{
    RecastMesh mesh(0.0f);
    // Uses the shared manager because the settings object is given no manager of its own to act
    // on.
    NavMeshManager* manager = GetNavMeshManagerIfExists();
    ASSERT_NE(nullptr, manager);
    manager->LoadNavMesh(&mesh);
    ASSERT_NE(nullptr, manager->GetCrowd());
    NavMeshSettings* settings = static_cast<NavMeshSettings*>(
        Object::Produce(NavMeshSettings::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    EXPECT_EQ(0, settings->GetNavMeshInstanceID());
    // Instance ID 0 names no mesh, so waking the settings unloads the one loaded above. That also
    // lets go of the local mesh before it is destroyed.
    settings->AwakeFromLoad(kActivateAwakeFromLoad);
    EXPECT_EQ(nullptr, manager->GetCrowd());
    DestroySingleObject(settings);
}
