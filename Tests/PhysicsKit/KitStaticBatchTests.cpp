// Static batches: statics created while a batch is open reach the broadphase together when it
// ends. A batch must leave the same world as adding them one by one: every static there, at its
// place and size, touching what it touches, whatever was done to it while it waited.
#include "Tests/TestSupport/PhysicsKitTestSupport.h"

#include <vector>

namespace
{
// A row of `count` static slabs along z, 1 long with a gap of 1, tops at y = 0, tilted about x
// by a few degrees one way or the other so the row is not a single plane.
std::vector<NxActor*> SlabRow(NxScene& scene, int count)
{
    std::vector<NxActor*> slabs;
    NxBoxShapeDesc slab;
    slab.dimensions = Vector3f(2.0f, 0.5f, 0.5f);
    for (int i = 0; i < count; ++i)
    {
        NxActorDesc actor;
        actor.globalPose.position = Vector3f(0.0f, -0.5f, 2.0f * float(i));
        actor.globalPose.rotation = NxNormalize(Quaternionf(0.02f * float(i % 3 - 1), 0.0f, 0.0f, 1.0f));
        actor.shapes.push_back(&slab);
        slabs.push_back(scene.createActor(actor));
    }
    return slabs;
}

NxShape* HitBelow(NxScene& scene, const Vector3f& from, NxRaycastHit& hit)
{
    return scene.raycastClosestShape(NxRay{from, Vector3f(0.0f, -1.0f, 0.0f)}, NX_ALL_SHAPES, hit);
}
} // namespace

// Enough slabs that the batch spreads them over the tree; a ray finds each at its top, and boxes
// dropped on every tenth come to rest on it exactly as on a row added one slab at a time.
TEST_F(PhysicsKitTest, AStaticBatchHoldsBodiesAsStaticsAddedOneByOne)
{
    const int kSlabs = 300;
    struct Case
    {
        bool batched;
        std::vector<float> restingHeights;
    } cases[] = {{false, {}}, {true, {}}};
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.batched ? "batched" : "one by one");
        TearDown();
        SetUp();
        if (c.batched)
            scene->beginStaticBatch();
        std::vector<NxActor*> slabs = SlabRow(*scene, kSlabs);
        if (c.batched)
            scene->endStaticBatch();
        for (int i = 0; i < kSlabs; i += 37)
        {
            NxRaycastHit hit;
            NxShape* shape = HitBelow(*scene, Vector3f(0.0f, 5.0f, 2.0f * float(i)), hit);
            ASSERT_NE(shape, nullptr) << "slab " << i;
            EXPECT_EQ(&shape->getActor(), slabs[size_t(i)]) << "slab " << i;
            EXPECT_NEAR(hit.worldImpact.y, 0.0f, 0.05f) << "slab " << i;
            // Between two slabs the ray falls through.
            EXPECT_EQ(HitBelow(*scene, Vector3f(0.0f, 5.0f, 2.0f * float(i) + 1.0f), hit), nullptr) << "gap " << i;
        }
        std::vector<NxActor*> boxes;
        for (int i = 0; i < kSlabs; i += 10)
            boxes.push_back(Box(Vector3f(0.0f, 1.0f, 2.0f * float(i)), Vector3f(0.25f, 0.25f, 0.25f)));
        Step(100);
        for (NxActor* box : boxes)
            c.restingHeights.push_back(box->getGlobalPosition().y);
    }
    ASSERT_EQ(cases[0].restingHeights.size(), cases[1].restingHeights.size());
    for (size_t i = 0; i < cases[0].restingHeights.size(); ++i)
    {
        EXPECT_GT(cases[1].restingHeights[i], 0.15f) << "box " << i << " fell through its slab";
        EXPECT_NEAR(cases[1].restingHeights[i], cases[0].restingHeights[i], 0.01f) << "box " << i;
    }
}

// What happens to a static while it waits: released, reshaped, moved, or cast at before the batch
// ends. Each leaves the world as it would be had the static been added at once.
TEST_F(PhysicsKitTest, StaticsWaitingInABatchCanBeReleasedReshapedMovedAndCastAt)
{
    NxRaycastHit hit;
    // Batches nest: the inner end adds nothing, the outer one everything.
    scene->beginStaticBatch();
    scene->beginStaticBatch();
    std::vector<NxActor*> slabs = SlabRow(*scene, 4);
    scene->releaseActor(*slabs[0]);
    slabs[1]->getShapes()[0]->setDimensions(Vector3f(2.0f, 1.5f, 0.5f));  // top now at y = 1
    slabs[2]->setGlobalPose(NxPose{Vector3f(10.0f, -0.5f, 4.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)});
    scene->endStaticBatch();
    scene->endStaticBatch();
    EXPECT_EQ(HitBelow(*scene, Vector3f(0.0f, 5.0f, 0.0f), hit), nullptr) << "the released slab is gone";
    ASSERT_EQ(HitBelow(*scene, Vector3f(0.0f, 5.0f, 2.0f), hit), slabs[1]->getShapes()[0]);
    EXPECT_NEAR(hit.worldImpact.y, 1.0f, 0.05f) << "the reshaped slab has its new size";
    EXPECT_EQ(HitBelow(*scene, Vector3f(0.0f, 5.0f, 4.0f), hit), nullptr) << "the moved slab left its place";
    EXPECT_EQ(HitBelow(*scene, Vector3f(10.0f, 5.0f, 4.0f), hit), slabs[2]->getShapes()[0]);
    EXPECT_EQ(scene->getNbStaticShapes(), 3u);

    // A ray cast while a batch is open sees the statics waiting in it; so does a step.
    scene->beginStaticBatch();
    std::vector<NxActor*> more = SlabRow(*scene, 2);
    more[1]->setGlobalPose(NxPose{Vector3f(-10.0f, -0.5f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)});
    EXPECT_EQ(HitBelow(*scene, Vector3f(-10.0f, 5.0f, 0.0f), hit), more[1]->getShapes()[0]);
    NxActor* box = Box(Vector3f(-10.0f, 1.0f, 0.0f), Vector3f(0.25f, 0.25f, 0.25f));
    NxBoxShapeDesc slab;
    slab.dimensions = Vector3f(2.0f, 0.5f, 0.5f);
    NxActorDesc late;
    late.globalPose.position = Vector3f(20.0f, -0.5f, 0.0f);
    late.shapes.push_back(&slab);
    scene->createActor(late);
    NxActor* second = Box(Vector3f(20.0f, 1.0f, 0.0f), Vector3f(0.25f, 0.25f, 0.25f));
    Step(80);
    scene->endStaticBatch();
    EXPECT_NEAR(box->getGlobalPosition().y, 0.25f, 0.03f) << "a box dropped on a static cast at in the batch";
    EXPECT_NEAR(second->getGlobalPosition().y, 0.25f, 0.03f) << "a box dropped on a static the step added";
    // An end without a begin is ignored.
    scene->endStaticBatch();
    EXPECT_EQ(scene->getNbStaticShapes(), 6u);
}
