/*
 * Exercises level-of-detail selection, first on the manager alone and then through scene culling.
 * Each test registers a group with three screen-height limits, places a camera by its distance and
 * reads back a bit mask of levels plus a fade. The manager compares the camera distance times a
 * frustum size F with the world size divided by each height. Masks and fades are results of the
 * latest mask computation, so that call has to come before they are read.
 */
#include "CameraTestSupport.h"

#include "Runtime/Camera/CameraCuller.h"

#include <cmath>

namespace
{
// Keeps the number the manager assigns. The manager calls back on adding, on removal (with -1) and
// when another group's removal moves this one.
struct RecordingGroup : LODGroupManager::Client
{
    void SetManagerIndex(int value) override { index = value; }
    int index = -1;
};

// Lower height limits of levels 0, 1 and 2. For world size 1 the levels end at relative distances
// 1/0.6 = 1.667, 1/0.3 = 3.333 and 1/0.1 = 10.
const float kHeights[] = {0.6f, 0.3f, 0.1f};

// A camera at the origin with a 60 degree field of view: F = 2 tan(30°) = 1.1547.
CullingParameters CameraAt(const Vector3f& position, float fieldOfView = 60.0f)
{
    CullingParameters parameters;
    parameters.lodPosition = position;
    parameters.lodFieldOfView = fieldOfView;
    return parameters;
}
} // namespace

TEST(LODGroupManager, SelectsTheLevelByScreenRelativeHeight)
{
    LODGroupManager manager;
    RecordingGroup group;
    const LODGroupDescription lods{kHeights, 3, 0.0f};
    // The first group gets number 1, because record 0 is reserved for renderers without a group.
    const int index = manager.AddLODGroup(group, lods, Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
    EXPECT_EQ(1, index);
    EXPECT_EQ(1, group.index);
    EXPECT_NEAR(1.1547f, LODGroupManager::CalculateLODFrustumSize(CameraAt(Vector3f::zero)), 1e-4f);

    // Divided by F = 1.1547, the limits become camera distances 1.443, 2.887 and 8.660, and the
    // cases sit closely on both sides of each. The mask has one bit per level: 1, 2, 4, and 0 once
    // the group is culled.
    struct Case
    {
        float distance;
        uint8_t mask;
    } cases[] = {{1.0f, 1}, {1.44f, 1}, {1.45f, 2}, {2.0f, 2}, {2.88f, 2}, {2.89f, 4}, {5.0f, 4}, {8.65f, 4},
                 {8.67f, 0}, {9.0f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        const uint8_t* masks = manager.ComputeLODMasks(CameraAt(Vector3f(0.0f, 0.0f, c.distance)));
        EXPECT_EQ(0, masks[0]) << "the reserved record is never selected";
        EXPECT_EQ(c.mask, masks[index]);
        EXPECT_EQ(c.mask != 0 ? 1.0f : 0.0f, manager.GetSelectedFade(index));
    }
}

TEST(LODGroupManager, BiasMaximumLevelAndOrthographicCameras)
{
    LODGroupManager manager;
    RecordingGroup group;
    const int index = manager.AddLODGroup(group, LODGroupDescription{kHeights, 3, 0.0f}, Vector3f::zero, 1.0f);

    // At distance 1 level 0 would be chosen; a maximum level of 1 moves the choice to level 1,
    // mask 2. A maximum of 8 lies past all three levels, so nothing is left to draw.
    manager.SetMaximumLODLevel(1);
    EXPECT_EQ(2, manager.ComputeLODMasks(CameraAt(Vector3f(0.0f, 0.0f, 1.0f)))[index]) << "level 0 is skipped";
    manager.SetMaximumLODLevel(8);
    EXPECT_EQ(0, manager.ComputeLODMasks(CameraAt(Vector3f(0.0f, 0.0f, 1.0f)))[index]);
    manager.SetMaximumLODLevel(0);

    manager.SetLODBias(2.0f); // as if twice as close
    // Distance 2.8 gives 3.233, which is level 1. Bias 2 halves it to 1.617, below 1.667, so level
    // 0 is chosen.
    EXPECT_EQ(1, manager.ComputeLODMasks(CameraAt(Vector3f(0.0f, 0.0f, 2.8f)))[index]);
    manager.SetLODBias(1.0f);

    CullingParameters ortho = CameraAt(Vector3f(0.0f, 0.0f, 100.0f));
    ortho.isOrthographic = true;
    ortho.orthoSize = 0.5f; // F = 1: heights 0.6 / 0.3 / 0.1 give distances 1.67 / 3.33 / 10
    EXPECT_EQ(1, manager.ComputeLODMasks(ortho)[index]) << "no distance and no cull distance for orthographic";
    // F is twice the orthographic size: 4 falls between 3.33 and 10 and selects level 2, while 12
    // below is past 10 and culls the group.
    ortho.orthoSize = 2.0f;
    EXPECT_EQ(4, manager.ComputeLODMasks(ortho)[index]);
    ortho.orthoSize = 6.0f;
    EXPECT_EQ(0, manager.ComputeLODMasks(ortho)[index]);
}

TEST(LODGroupManager, CrossFadeBandBeforeEachBoundary)
{
    LODGroupManager manager;
    RecordingGroup group;
    const int index = manager.AddLODGroup(group, LODGroupDescription{kHeights, 3, 0.05f}, Vector3f::zero, 1.0f);
    const float fadeDistance = manager.GetRecord(index).fadeDistance;
    // The fade width 0.05 is a difference in height, so the band reaches from 1/0.6 back by 1/0.55
    // - 1/0.6 = 1.818 - 1.667 in relative distance.
    EXPECT_NEAR(1.0f / 0.55f - 1.0f / 0.6f, fadeDistance, 1e-5f);
    EXPECT_NEAR(0.1515f, fadeDistance, 1e-4f);

    // Relative distance = 1.1547 x camera distance; level 0 ends at 1/0.6.
    const float boundary = (1.0f / 0.6f) / 1.1547005f;
    // Half a band before the boundary, converted back to camera distance by dividing by F. Both
    // levels are selected there, mask 3.
    const float insideBand = boundary - 0.5f * fadeDistance / 1.1547005f;
    manager.ComputeLODMasks(CameraAt(Vector3f(0.0f, 0.0f, insideBand)));
    EXPECT_EQ(3, manager.GetSelectedMask(index));
    const float fade = manager.GetSelectedFade(index);
    EXPECT_NEAR(0.5f, fade, 1e-3f);
    // Level 0 fades out, level 1 in with the complement, a renderer in both stays opaque.
    EXPECT_NEAR(fade, manager.GetLODFade(index, 1), 1e-6f);
    EXPECT_NEAR(1.0f - fade, manager.GetLODFade(index, 2), 1e-6f);
    // The value 0.999 stands for no cross-fade.
    EXPECT_FLOAT_EQ(0.999f, manager.GetLODFade(index, 3));
    EXPECT_FLOAT_EQ(0.999f, manager.GetLODFade(0, 0)) << "no group: no cross-fade";

    // A full band width in camera distance is more than one in relative distance: 1.292 x 1.1547 =
    // 1.492, short of the band's start at 1.515.
    manager.ComputeLODMasks(CameraAt(Vector3f(0.0f, 0.0f, boundary - fadeDistance)));
    EXPECT_EQ(1, manager.GetSelectedMask(index)) << "before the band only level 0";
    EXPECT_FLOAT_EQ(0.999f, manager.GetLODFade(index, 1));
}

TEST(LODGroupManager, RemovalMovesTheLastRecordAndRenumbersItsGroup)
{
    LODGroupManager manager;
    RecordingGroup a, b, c;
    const LODGroupDescription lods{kHeights, 3, 0.0f};
    manager.AddLODGroup(a, lods, Vector3f(1.0f, 0.0f, 0.0f), 1.0f);
    manager.AddLODGroup(b, lods, Vector3f(2.0f, 0.0f, 0.0f), 1.0f);
    manager.AddLODGroup(c, lods, Vector3f(3.0f, 0.0f, 0.0f), 2.0f);
    // The last record, c, moves into slot 1 and is told its new number; b stays at 2. The count of
    // 3 includes the reserved record.
    manager.RemoveLODGroup(a.index);
    EXPECT_EQ(-1, a.index);
    EXPECT_EQ(1, c.index);
    EXPECT_EQ(2, b.index);
    EXPECT_EQ(3u, manager.GetRecordCount());
    EXPECT_FLOAT_EQ(3.0f, manager.GetRecord(1).worldReferencePoint.x);
    EXPECT_FLOAT_EQ(2.0f / 0.1f, manager.GetRecord(1).distances[2]) << "distances scale with the world size";
}

TEST_F(RendererSceneFixture, CullingDrawsOnlyTheSelectedLevels)
{
    RecordingGroup group;
    const int index =
        GetLODGroupManager().AddLODGroup(group, LODGroupDescription{kHeights, 3, 0.05f}, Vector3f(0.0f, 0.0f, -1.2f), 1.0f);
    BoxRenderer level0(Vector3f(0.0f, 0.0f, -1.2f), Vector3f(0.5f, 0.5f, 0.5f)), level1(Vector3f(0.0f, 0.0f, -1.2f), Vector3f(0.5f, 0.5f, 0.5f));
    for (BoxRenderer* renderer : {&level0, &level1})
    {
        Add(*renderer);
        // A node names its group here and, in the mask set below, the levels it belongs to;
        // culling draws it when that mask meets the group's selected mask.
        Scene().GetNode(renderer->handle).lodGroup = static_cast<uint32_t>(index);
    }
    Scene().GetNode(level0.handle).lodIndexMask = 1;
    Scene().GetNode(level1.handle).lodIndexMask = 2;

    struct Case
    {
        // With F = 2 the relative distances are 1.4, 1.62, 2.4 and 20. The fade band runs from
        // 1.515 to 1.667, so the cases are level 0 alone, both, level 1 alone and culled.
        float cameraZ; // the group sits at z = -1.2; a 90° camera has F = 2
        bool drawLevel0, drawLevel1;
    } cases[] = {{-1.2f + 0.7f, true, false}, {-1.2f + 0.81f, true, true}, {-1.2f + 1.2f, false, true},
                 {-1.2f + 10.0f, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cameraZ);
        CullingParameters parameters = LookDownMinusZ();
        parameters.lodPosition = Vector3f(0.0f, 0.0f, c.cameraZ);
        // Keep every box inside the frustum: the planes stay at the origin camera's and see z = -1.2.
        CameraCuller culler;
        dynamic_array<VisibleNode> visible(kMemDynamicArray);
        CullScene(culler, parameters, visible);
        bool saw0 = false, saw1 = false;
        float fade0 = 0.0f, fade1 = 0.0f;
        for (const VisibleNode& node : visible)
        {
            if (node.renderer == &level0)
                saw0 = true, fade0 = node.lodFade;
            if (node.renderer == &level1)
                saw1 = true, fade1 = node.lodFade;
        }
        EXPECT_EQ(c.drawLevel0, saw0);
        EXPECT_EQ(c.drawLevel1, saw1);
        if (saw0 && saw1)
        {
            EXPECT_NEAR(1.0f, fade0 + fade1, 1e-5f);
            EXPECT_LT(fade0, 0.999f);
        }
        Scene().NotifyInvisible();
    }
}
