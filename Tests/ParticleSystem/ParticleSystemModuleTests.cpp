// The per-step modules of the particle system, each checked against what it must do to a particle
// (closed forms, geometric bounds) rather than against a recorded run: the shape module's volumes,
// velocity and force over lifetime, the speed limit, wind, and rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Filters/Mesh.h"
#include "Runtime/Particles/WindZone.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tests/ParticleSystem/ParticleSystemTestBuilder.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Two keys with slope 1 on both sides make the curve a straight line, so its value equals its time
// from 0 to 1. Tests pair it with a multiplier: with 4, time 0.5 reads 2.
AnimationCurve Linear01()
{
    AnimationCurve curve;
    std::vector<Keyframe> keys = {Keyframe(0.0f, 0.0f, 1.0f, 1.0f), Keyframe(1.0f, 1.0f, 1.0f, 1.0f)};
    curve.Assign(keys.data(), keys.data() + keys.size());
    return curve;
}

// The fixture removes gravity so that a particle's velocity changes only through what a test
// switches on. The usual order is MakeSystem, then transform changes, then Capture, then Emit,
// then Steps or UpdateModules. Transform changes have to come before Capture, because particles
// are placed and turned with the captured state.
class ParticleModuleTest : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        // Gravity belongs to the global physics manager rather than to the test, so the old value
        // is kept here for TearDown to put back. Without that the zero would carry over into later
        // tests in the same process.
        m_Gravity = GetPhysicsManager().GetGravity();
        GetPhysicsManager().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    }
    void TearDown() override
    {
        GetPhysicsManager().SetGravity(m_Gravity);
        ParticleSystemTest::TearDown();
    }
    // No gravity, no emission of its own, long lives, start speed 1 along the emitter's z.
    ParticleSystem& MakeSystem(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        ParticleSystem& system = NewSystem("System", position);
        system.settings->duration = 10.0f;
        // The longest runs here simulate only a few seconds, so no particle dies of age while a
        // test is still indexing into the arrays. Tests that need ageing set a shorter life
        // themselves.
        system.initialModule.startLifetime.SetConstant(100.0f);
        system.initialModule.startSpeed.SetConstant(1.0f);
        system.initialModule.maxParticles = 100000;
        // With emission off, the only particles are those a test asks for through Emit, which
        // makes fixed indices and particle counts predictable.
        system.emissionModule.enabled = 0;
        return system;
    }
    // The Transform captured as a frame's preparation takes it.
    void Capture(ParticleSystem& system) { system.PrepareUpdate(0.0f, false); }
    void Emit(ParticleSystem& system, int count) { system.EmitCount(system.particles, 0.0f, 0.0f, 0, count, 0.0f); }
    // Total simulated time is count times dt, so Steps(system, 50, 0.02f) covers one second and a
    // rate per second can be read directly as the expected change.
    void Steps(ParticleSystem& system, int count, float dt)
    {
        for (int i = 0; i < count; ++i)
            system.Step(system.particles, 0, dt);
    }
    // A module switched on in the slot, owned by the test.
    template<class T>
    T& Module(T*& slot)
    {
        std::shared_ptr<T> module = std::make_shared<T>();
        module->enabled = 1;
        // The slot receives only a raw pointer, so this copy is what keeps the module alive. The
        // vector is destroyed with the fixture, after TearDown has run, so the slot stays valid
        // through the test body and TearDown.
        m_Modules.push_back(module);
        slot = module.get();
        return *module;
    }
    // shared_ptr<void> lets modules of unrelated types share one vector. Each pointer still
    // destroys its object as the type it was made with, because make_shared fixed the deleter
    // before the conversion.
    std::vector<std::shared_ptr<void>> m_Modules;
    Vector3f m_Gravity;
};

// Components are compared one by one, so a failure names the axis. The checks are non-fatal and
// the caller carries on. A tolerance of 0 demands exact equality.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}
} // namespace

// ---- shape --------------------------------------------------------------------------------------

TEST_F(ParticleModuleTest, SpheresAndHemispheresStartWithinTheRadiusFlyingOutward)
{
    struct Case
    {
        ShapeType type;
        bool shell;
        bool upperHalf;
    } cases[] = {{kShapeSphere, false, false},
                 {kShapeSphereShell, true, false},
                 {kShapeHemisphere, false, true},
                 {kShapeHemisphereShell, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        // The emitter sits away from the origin so the test also proves that its position is added
        // to every start point. The loop below subtracts it again before measuring radii.
        ParticleSystem& system = MakeSystem(Vector3f(10.0f, 0.0f, 0.0f));
        Capture(system);
        system.shapeModule.enabled = 1;
        system.shapeModule.type = c.type;
        system.shapeModule.radius = 2.0f;
        Emit(system, 2000);
        float lowestZ = 1.0f, farthest = 0.0f;
        for (size_t i = 0; i < system.particles.GetCount(); ++i)
        {
            const Vector3f p = system.particles.position[i] - Vector3f(10.0f, 0.0f, 0.0f);
            const Vector3f v = system.particles.velocity[i];
            const float r = Magnitude(p);
            // The fatal form stops at the first bad particle instead of printing up to 2000
            // failures. The small margin allows for float rounding, here and in the length checks
            // below.
            ASSERT_LE(r, 2.0f + 1e-4f);
            if (c.shell)
            {
                ASSERT_NEAR(2.0f, r, 1e-4f);
            }
            ASSERT_NEAR(1.0f, Magnitude(v), 1e-4f) << "the start speed's length is kept";
            // Close to the centre p / r is dominated by rounding, or divides by zero, so the
            // direction is compared only where the offset is long enough to have one.
            if (r > 1e-3f)
            {
                // Both vectors have length 1, so the dot product is the cosine of the angle
                // between them. A value above 0.999 allows about 2.5 degrees of deviation.
                ASSERT_GT(Dot(p / r, v), 0.999f) << "the direction points away from the emitter";
            }
            lowestZ = std::min(lowestZ, p.z);
            farthest = std::max(farthest, r);
        }
        // The upper limits alone would also pass if every particle sat at the centre. A full
        // sphere must therefore reach well below the emitter, while a hemisphere must never go
        // below its base plane.
        if (c.upperHalf)
            EXPECT_GE(lowestZ, 0.0f);
        else
            EXPECT_LT(lowestZ, -1.5f);
        EXPECT_GT(farthest, 1.9f);
    }
}

TEST_F(ParticleModuleTest, ConeDirectionsFollowTheOpeningAngle)
{
    // Angle 0 must give parallel flight and 90 must give flight in the base plane. Both have exact
    // answers, and 30 checks the general case through a bound.
    struct Case
    {
        ShapeType type;
        float angle;
    } cases[] = {{kShapeCone, 0.0f}, {kShapeConeShell, 0.0f}, {kShapeCone, 90.0f}, {kShapeConeShell, 90.0f}, {kShapeCone, 30.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << int(c.type) << " at " << c.angle);
        ParticleSystem& system = MakeSystem();
        Capture(system);
        system.shapeModule.enabled = 1;
        system.shapeModule.type = c.type;
        system.shapeModule.radius = 1.5f;
        system.shapeModule.angle = c.angle;
        Emit(system, 500);
        for (size_t i = 0; i < system.particles.GetCount(); ++i)
        {
            const Vector3f p = system.particles.position[i];
            const Vector3f v = system.particles.velocity[i];
            ASSERT_NEAR(0.0f, p.z, 1e-5f) << "cone particles start on its base";
            ASSERT_LE(std::hypot(p.x, p.y), 1.5f + 1e-4f);
            if (c.angle == 0.0f)
            {
                ExpectNear(Vector3f(0.0f, 0.0f, 1.0f), v, 1e-5f);
            }
            else if (c.angle == 90.0f)
            {
                ASSERT_NEAR(0.0f, v.z, 1e-5f) << "horizontal";
                // Outward from the axis, through the start point.
                if (std::hypot(p.x, p.y) > 1e-2f)
                {
                    // Only a positive outward component is required, not an exactly radial
                    // direction. Points within 0.01 of the axis are skipped because outward is
                    // poorly defined there.
                    ASSERT_GT(v.x * p.x + v.y * p.y, 0.0f);
                }
            }
            else
            {
                // The start speed is 1, so v.z is the cosine of the angle to the axis. Any
                // direction inside a 30 degree opening has v.z of at least cos 30°, about 0.866.
                ASSERT_GE(v.z, std::cos(30.0f * 3.1415927f / 180.0f) - 1e-4f) << "within the opening";
            }
        }
    }
}

TEST_F(ParticleModuleTest, BoxesFillTheirSizeAndFlyAlongZ)
{
    ParticleSystem& system = MakeSystem();
    Capture(system);
    system.shapeModule.enabled = 1;
    system.shapeModule.type = kShapeBox;
    // These are full edge lengths centred on the emitter, so the half sizes 1, 2 and 3 are the
    // limits checked below.
    system.shapeModule.boxSize = Vector3f(2.0f, 4.0f, 6.0f);
    Emit(system, 2000);
    Vector3f most(0.0f, 0.0f, 0.0f);
    for (size_t i = 0; i < system.particles.GetCount(); ++i)
    {
        const Vector3f p = system.particles.position[i];
        ASSERT_LE(std::fabs(p.x), 1.0f);
        ASSERT_LE(std::fabs(p.y), 2.0f);
        ASSERT_LE(std::fabs(p.z), 3.0f);
        ExpectNear(Vector3f(0.0f, 0.0f, 1.0f), system.particles.velocity[i], 1e-6f);
        // Keeps the largest distance from the centre per axis over all particles, regardless of
        // side. The checks after the loop use it to show that the box is filled almost to its
        // faces and not just respected.
        most = Max(most, Abs(p));
    }
    EXPECT_GT(most.x, 0.95f);
    EXPECT_GT(most.y, 1.9f);
    EXPECT_GT(most.z, 2.9f);

    // With random directions they fly every way, still at the start speed.
    system.shapeModule.randomDirection = 1;
    // The first batch is dropped so that the loop below sees only particles emitted with random
    // directions. The old ones would still fly along z.
    system.particles.Resize(0);
    Emit(system, 500);
    float lowestZ = 1.0f;
    for (size_t i = 0; i < system.particles.GetCount(); ++i)
    {
        ASSERT_NEAR(1.0f, Magnitude(system.particles.velocity[i]), 1e-4f);
        lowestZ = std::min(lowestZ, system.particles.velocity[i].z);
    }
    // Evenly spread directions put 5% of their number below z = -0.9, about 25 of 500, so at least
    // one is expected by a wide margin.
    EXPECT_LT(lowestZ, -0.9f);
}

TEST_F(ParticleModuleTest, AWorldScaleStretchesPositionsButNotDirections)
{
    ParticleSystem& system = MakeSystem();
    // The scale must be set before Capture, which copies it into the state that emission reads.
    // The check after Capture confirms that it arrived.
    system.GetGameObject()->QueryComponent<Transform>()->SetLocalScale(Vector3f(2.0f, 1.0f, 1.0f));
    Capture(system);
    ExpectNear(Vector3f(2.0f, 1.0f, 1.0f), system.state->scale, 1e-6f);
    system.shapeModule.enabled = 1;
    system.shapeModule.type = kShapeSphereShell;
    system.shapeModule.radius = 1.0f;
    Emit(system, 1000);
    float mostX = 0.0f, mostY = 0.0f;
    for (size_t i = 0; i < system.particles.GetCount(); ++i)
    {
        const Vector3f p = system.particles.position[i];
        // On the ellipsoid (x / 2)² + y² + z² = 1.
        ASSERT_NEAR(1.0f, p.x * p.x / 4.0f + p.y * p.y + p.z * p.z, 1e-4f);
        // If the scale were applied to directions too, a particle flying along x would leave at
        // speed 2 instead of 1.
        ASSERT_NEAR(1.0f, Magnitude(system.particles.velocity[i]), 1e-4f);
        mostX = std::max(mostX, std::fabs(p.x));
        mostY = std::max(mostY, std::fabs(p.y));
    }
    // The ellipsoid equation also holds for points crowded around x = 0, so this shows that the
    // stretched axis is really used out to nearly 2.
    EXPECT_GT(mostX, 1.9f);
    EXPECT_LE(mostY, 1.0f + 1e-4f);
}

TEST_F(ParticleModuleTest, EdgePlacementNeverUsesATrianglesFirstEdge)
{
    ParticleSystem& system = MakeSystem();
    Capture(system);
    system.shapeModule.enabled = 1;
    system.shapeModule.type = kShapeMesh;
    system.shapeModule.meshPlacement = ShapeModule::kPlacementEdge;
    // i0 = (0, 0, 0), i1 = (1, 0, 0), i2 = (0, 1, 0): the first edge lies on y = 0.
    const Vector3f positions[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    const Vector3f normals[] = {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}};
    const uint32_t indices[] = {0, 1, 2};
    ASSERT_TRUE(system.shapeModule.BuildMeshSnapshot("Triangle", positions, normals, nullptr, 3, indices, 3));
    // Half of the 1 × 1 square spanned by the two legs of the right triangle.
    EXPECT_FLOAT_EQ(0.5f, system.shapeModule.totalArea);
    Emit(system, 1000);
    int onLeft = 0, onDiagonal = 0;
    for (size_t i = 0; i < system.particles.GetCount(); ++i)
    {
        const Vector3f p = system.particles.position[i];
        const bool left = std::fabs(p.x) < 1e-5f;              // edge i0–i2
        const bool diagonal = std::fabs(p.x + p.y - 1.0f) < 1e-5f; // edge i1–i2
        ASSERT_TRUE(left || diagonal) << p.x << ", " << p.y;
        // The ends of the first edge are left out of this test because each also belongs to an
        // allowed edge: (0, 0) to the left one and (1, 0) to the diagonal.
        ASSERT_FALSE(p.y < 1e-4f && p.x > 1e-3f && p.x < 0.999f) << "a point inside the first edge";
        // Each bool adds 0 or 1. The corner (0, 1) lies on both edges and would raise both
        // tallies, so the two counts need not sum to 1000.
        onLeft += left;
        onDiagonal += diagonal;
        ExpectNear(Vector3f(0.0f, 0.0f, 1.0f), system.particles.velocity[i], 1e-5f);
    }
    // An even choice between the two edges gives about 500 each. The limit of 300 leaves ample
    // room for chance but catches an edge that is rarely picked.
    EXPECT_GT(onLeft, 300);
    EXPECT_GT(onDiagonal, 300);
}

TEST_F(ParticleModuleTest, AMeshIndexPastItsVerticesIsRefusedWithOneErrorNamingTheMesh)
{
    // An emitter away from the origin lets the last loop tell a fallback to the emitter's position
    // from a fallback to zero.
    ParticleSystem& system = MakeSystem(Vector3f(3.0f, 0.0f, 0.0f));
    Capture(system);
    system.shapeModule.enabled = 1;
    system.shapeModule.type = kShapeMesh;
    system.shapeModule.meshPlacement = ShapeModule::kPlacementTriangle;
    const Vector3f positions[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    const uint32_t indices[] = {0, 1, 2, 0, 2, 3}; // 3 is past the three vertices
    LogCapture capture;
    EXPECT_FALSE(system.shapeModule.BuildMeshSnapshot("Crater", positions, nullptr, nullptr, 3, indices, 6));
    // The total count rules out extra messages of any type, and the next check ties the single one
    // to the error type and the mesh name.
    EXPECT_EQ(1u, capture.Count());
    EXPECT_EQ(1u, capture.CountMatching(kLogTypeError, "'Crater'"));
    // The first triangle, 0 1 2, is valid on its own, yet it is dropped as well: a refusal leaves
    // no partial snapshot behind.
    EXPECT_TRUE(system.shapeModule.triangles.empty());
    EXPECT_TRUE(system.shapeModule.vertices.empty());
    // More vertices than its 16-bit triangles can name is refused the same way.
    std::vector<Vector3f> many(70000, Vector3f(1.0f, 1.0f, 1.0f));
    // Index 69999 does exist among the 70000 vertices, so this refusal comes from the 16-bit limit
    // of 65535 and not from an index out of range.
    const uint32_t far[] = {0, 1, 69999};
    EXPECT_FALSE(system.shapeModule.BuildMeshSnapshot("Huge", many.data(), nullptr, nullptr, many.size(), far, 3));
    EXPECT_EQ(1u, capture.CountMatching(kLogTypeError, "'Huge'"));
    // Nothing to sample: the particles start at the emitter along its z axis.
    Emit(system, 20);
    for (size_t i = 0; i < system.particles.GetCount(); ++i)
    {
        ExpectNear(Vector3f(3.0f, 0.0f, 0.0f), system.particles.position[i], 1e-6f);
        ExpectNear(Vector3f(0.0f, 0.0f, 1.0f), system.particles.velocity[i], 1e-6f);
    }
}

TEST_F(ParticleModuleTest, TheSnapshotOfAMeshSamplesItsVerticesAndRefusesBadIndices)
{
    // Both meshes have the same four vertices and differ only in the last index. 3 completes the
    // quad, while 9 points past the vertices and must be refused.
    struct Case
    {
        const char* name;
        std::vector<uint16_t> indices;
        bool accepted;
    } cases[] = {{"Quad", {0, 1, 2, 0, 2, 3}, true}, {"Torn Quad", {0, 1, 2, 0, 2, 9}, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        mesh->SetName(c.name);
        const Vector3f positions[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
        const Vector3f normals[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        mesh->SetVertices(positions, 4);
        mesh->SetNormals(normals, 4);
        // Stored as loaded, unchecked: the snapshot is where the indices meet the vertices.
        Mesh::IndexContainer indices;
        indices.assign(c.indices.begin(), c.indices.end());
        Mesh::SubMeshContainer submeshes(1);
        submeshes[0].indexCount = uint32_t(c.indices.size());
        submeshes[0].topology = kMeshTopologyTriangles;
        mesh->AssignIndicesAndSubMeshes(indices, submeshes);

        ParticleSystem& system = MakeSystem();
        Capture(system);
        system.shapeModule.enabled = 1;
        system.shapeModule.type = kShapeMesh;
        system.shapeModule.meshPlacement = ShapeModule::kPlacementVertex;
        // Capturing starts after the mesh is filled, so the counts below cover only what SetMesh
        // and the checks after it log.
        LogCapture capture;
        EXPECT_EQ(c.accepted, system.shapeModule.SetMesh(mesh));
        EXPECT_EQ(c.accepted ? 0u : 1u, capture.CountMatching(kLogTypeError, std::string("'") + c.name + "'"));
        EXPECT_EQ(c.accepted ? 0u : 1u, capture.Count());
        Emit(system, 50);
        for (size_t i = 0; i < system.particles.GetCount(); ++i)
        {
            const Vector3f p = system.particles.position[i];
            if (c.accepted)
            {
                // Exact comparison works because the emitter sits at the origin without scale or
                // rotation, so a sampled vertex keeps its 0 or 2 in x and y.
                ASSERT_TRUE((p.x == 0.0f || p.x == 2.0f) && (p.y == 0.0f || p.y == 2.0f) && p.z == 0.0f);
            }
            else
            {
                ExpectNear(Vector3f(0.0f, 0.0f, 0.0f), p, 0.0f);
            }
            ExpectNear(Vector3f(0.0f, 0.0f, 1.0f), system.particles.velocity[i], 1e-6f);
        }
        if (c.accepted)
        {
            // The 2 × 2 quad is two triangles of area 2 each.
            EXPECT_FLOAT_EQ(4.0f, system.shapeModule.totalArea);
        }
        // The module gives up the mesh before the next line destroys it, so the system is not left
        // set to a dead object.
        system.shapeModule.SetMesh(nullptr);
        DestroySingleObject(mesh);
    }
}

// ---- velocity and force -------------------------------------------------------------------------

TEST_F(ParticleModuleTest, AVelocityModuleLiftsWithoutTouchingTheStoredVelocity)
{
    ParticleSystem& system = MakeSystem();
    // Without a start speed, any movement must come from the module under test.
    system.initialModule.startSpeed.SetConstant(0.0f);
    Capture(system);
    VelocityOverLifetimeModule& velocity = Module(system.velocityOverLifetime);
    velocity.y.SetConstant(1.0f);
    Emit(system, 3);
    Steps(system, 50, 0.02f);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(1.0f, system.particles.position[i].y, 1e-4f);
        // The tolerance of 0 is deliberate: the module moves particles through animatedVelocity,
        // and the stored velocity must not change even by rounding.
        ExpectNear(Vector3f(0.0f, 0.0f, 0.0f), system.particles.velocity[i], 0.0f);
    }
    velocity.enabled = 0;
    // If the last animated velocity were kept after the module is disabled, ten more steps would
    // carry the particle from 1 to 1.2.
    Steps(system, 10, 0.02f);
    EXPECT_NEAR(1.0f, system.particles.position[0].y, 1e-4f) << "switching it off stops the lift at once";
}

TEST_F(ParticleModuleTest, RandomAxesDrawTheFirstThreeOutputsOfTheSeedPlusTheModulesOffset)
{
    ParticleSystem& system = MakeSystem();
    system.initialModule.startSpeed.SetConstant(0.0f);
    Capture(system);
    VelocityOverLifetimeModule& velocity = Module(system.velocityOverLifetime);
    // The three ranges differ, so drawing the axes in another order would give wrong values and
    // fail.
    velocity.x.SetRandomConstants(-1.0f, 1.0f);
    velocity.y.SetRandomConstants(0.0f, 2.0f);
    velocity.z.SetRandomConstants(-4.0f, 0.0f);
    LimitVelocityOverLifetimeModule& limit = Module(system.limitVelocity);
    limit.separateAxes = 1;
    limit.x.SetRandomConstants(0.0f, 0.5f);
    limit.y.SetConstant(100.0f);
    limit.z.SetConstant(100.0f);
    Emit(system, 20);
    // An x speed of 10 plus an animated part between -1 and 1 stays far above a cap of at most
    // 0.5, so the limit acts on every particle.
    for (size_t i = 0; i < 20; ++i)
        system.particles.velocity[i] = Vector3f(10.0f, 0.0f, 0.0f);
    system.UpdateModules(system.particles, 0, 20, 0.02f);
    for (size_t i = 0; i < 20; ++i)
    {
        // Rebuilds the module's random stream from the particle's own seed, which ties each
        // particle to repeatable values. The three draws on the next line run left to right, so
        // their order x, y, z is fixed.
        Rand r(system.particles.randomSeed[i] + 0xE0FBD834u);
        const float rx = RandomOutputToFloat(r.Get()), ry = RandomOutputToFloat(r.Get()), rz = RandomOutputToFloat(r.Get());
        // Each axis is its minimum plus the range times the draw. Draws of 0.25 would give (-0.5,
        // 0.5, -3).
        const Vector3f expected(-1.0f + 2.0f * rx, 2.0f * ry, -4.0f + 4.0f * rz);
        ExpectNear(expected, system.particles.animatedVelocity[i], 1e-5f);
        // The limit module adds a different offset to the same seed, so its draw does not repeat
        // the one used for the velocity. Its x axis takes the first output.
        Rand l(system.particles.randomSeed[i] + 0x13371337u);
        const float cap = 0.5f * RandomOutputToFloat(l.Get());
        // Dampen 1 snaps the x speed (stored + animated) to its cap.
        EXPECT_NEAR(cap, system.particles.velocity[i].x + system.particles.animatedVelocity[i].x, 1e-5f);
    }
}

TEST_F(ParticleModuleTest, AForceModuleAddsToTheVelocityEveryStepAndTheGainStays)
{
    ParticleSystem& system = MakeSystem();
    system.initialModule.startSpeed.SetConstant(0.0f);
    Capture(system);
    ForceOverLifetimeModule& force = Module(system.forceOverLifetime);
    force.y.SetConstant(1.0f);
    Emit(system, 1);
    for (int step = 1; step <= 3; ++step)
    {
        system.Step(system.particles, 0, 0.1f);
        EXPECT_NEAR(0.1f * float(step), system.particles.velocity[0].y, 1e-6f);
    }
    // Unlike the velocity module, a force writes into the stored velocity, so switching it off
    // ends the growth but leaves the 0.3 gathered in three steps.
    force.enabled = 0;
    system.Step(system.particles, 0, 0.1f);
    EXPECT_NEAR(0.3f, system.particles.velocity[0].y, 1e-6f);
}

TEST_F(ParticleModuleTest, LocalModulesOnAWorldSystemTurnWithIt)
{
    ParticleSystem& system = MakeSystem();
    system.initialModule.startSpeed.SetConstant(0.0f);
    // A quarter turn about y takes the local x axis to world -z, which is why both local results
    // below point along -z. It is set before Capture so that the captured matrix contains it.
    system.GetGameObject()->QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.1415927f / 2.0f));
    Capture(system);
    VelocityOverLifetimeModule& velocity = Module(system.velocityOverLifetime);
    velocity.x.SetConstant(1.0f);
    ForceOverLifetimeModule& force = Module(system.forceOverLifetime);
    force.x.SetConstant(2.0f);
    Emit(system, 1);
    system.Step(system.particles, 0, 0.5f);
    ExpectNear(Vector3f(0.0f, 0.0f, -1.0f), system.particles.animatedVelocity[0], 1e-5f);
    // The force of 2 over a step of 0.5 adds 1 to the stored velocity, along the turned axis.
    ExpectNear(Vector3f(0.0f, 0.0f, -1.0f), system.particles.velocity[0], 1e-5f);
    // In world space the same modules do not turn.
    velocity.worldSpace = force.worldSpace = 1;
    system.Step(system.particles, 0, 0.5f);
    ExpectNear(Vector3f(1.0f, 0.0f, 0.0f), system.particles.animatedVelocity[0], 1e-5f);
    // The animated velocity is worked out anew each step, but the stored one accumulates: the
    // earlier (0, 0, -1) remains and the world-space force adds (1, 0, 0).
    ExpectNear(Vector3f(1.0f, 0.0f, -1.0f), system.particles.velocity[0], 1e-5f);
}

// ---- limit velocity and wind --------------------------------------------------------------------

TEST_F(ParticleModuleTest, TheSpeedLimitPullsTowardsTheCapByTheDampening)
{
    // Each step removes the dampen share of the excess over the cap of 5. From 9 with dampen 0.5
    // the excess goes 4, 2, 1, 0.5, giving 7, 6 and 5.5. Dampen 1 reaches the cap in one step and
    // 0 leaves the speed alone.
    struct Case
    {
        float dampen;
        float expected[3];
    } cases[] = {{0.5f, {7.0f, 6.0f, 5.5f}}, {1.0f, {5.0f, 5.0f, 5.0f}}, {0.0f, {9.0f, 9.0f, 9.0f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dampen);
        ParticleSystem& system = MakeSystem();
        system.initialModule.startSpeed.SetConstant(9.0f);
        system.shapeModule.enabled = 0;
        Capture(system);
        LimitVelocityOverLifetimeModule& limit = Module(system.limitVelocity);
        limit.magnitude.SetConstant(5.0f);
        limit.dampen = c.dampen;
        Emit(system, 1);
        system.particles.velocity[0] = Vector3f(0.0f, 0.0f, 9.0f);
        for (float expected : c.expected)
        {
            system.Step(system.particles, 0, 0.02f);
            ExpectNear(Vector3f(0.0f, 0.0f, expected), system.particles.velocity[0], 1e-5f);
        }
    }
}

TEST_F(ParticleModuleTest, SeparateAxisLimitsCapEachAxisInTheModulesFrame)
{
    // The cases cover a capped speed, the same with its sign kept, speeds on y and z below their
    // limits of 100, and a turned system. There the module's x axis is world -z, so a world z of 3
    // is -3 on x, is capped to -1 and returns as world z 1.
    struct Case
    {
        float turn; // about y, of the system
        Vector3f start, expected;
    } cases[] = {{0.0f, {3.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
                 {0.0f, {-3.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}},
                 {0.0f, {0.0f, 50.0f, -3.0f}, {0.0f, 50.0f, -3.0f}},
                 {3.1415927f / 2.0f, {0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 1.0f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.start.x << " " << c.start.y << " " << c.start.z << " turned " << c.turn);
        ParticleSystem& system = MakeSystem();
        system.GetGameObject()->QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), c.turn));
        Capture(system);
        LimitVelocityOverLifetimeModule& limit = Module(system.limitVelocity);
        limit.separateAxes = 1;
        limit.x.SetConstant(1.0f);
        limit.y.SetConstant(100.0f);
        limit.z.SetConstant(100.0f);
        limit.dampen = 1.0f;
        Emit(system, 1);
        // Replaces the velocity given at emission, so the input is exactly the case's vector.
        system.particles.velocity[0] = c.start;
        system.UpdateModules(system.particles, 0, 1, 0.02f);
        ExpectNear(c.expected, system.particles.velocity[0], 1e-5f);
    }
}

TEST_F(ParticleModuleTest, WindPushesByModeRadiusAndBounds)
{
    struct Case
    {
        int mode;
        Vector3f particle;
        Vector3f expected; // velocity after one step of 0.1
    } cases[] = {
        {WindZone::kSpherical, {5.0f, 0.0f, 0.0f}, {-0.75f * 2.0f * 0.1f, 0.0f, 0.0f}}, // 0.75 of the strength at half the radius
        {WindZone::kSpherical, {20.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},                // bounds 20 away: untouched
        {WindZone::kDirectional, {50.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f * 0.1f}},      // along the source's z, anywhere
        {7, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},                                    // unknown modes do nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.mode << " at " << c.particle.x);
        GameObject& source = NewObject("Wind");
        // The zone lives for one pass of the loop. The check for exactly one captured source below
        // therefore also shows that zones from earlier passes are no longer counted.
        WindZone zone(source.QueryComponent<Transform>());
        zone.mode = c.mode;
        zone.radius = 10.0f;
        zone.strength = 2.0f;
        // No turbulence keeps the strength at exactly 2, independent of the current time.
        zone.turbulence = 0.0f;
        ParticleSystem& system = MakeSystem();
        system.initialModule.startSpeed.SetConstant(0.0f);
        ExternalForcesModule& wind = Module(system.externalForces);
        // Wind sources are gathered while the frame is prepared, so the module has to be in its
        // slot before this call.
        Capture(system);
        ASSERT_EQ(1, system.state->externalForcesScratchCount);
        Emit(system, 1);
        system.particles.position[0] = c.particle;
        // The particle was moved by hand, so the bounds must be recomputed before the module runs.
        // Otherwise it would judge the wind's reach from bounds that do not contain the particle.
        system.UpdateBounds(system.particles);
        system.UpdateModules(system.particles, 0, 1, 0.1f);
        ExpectNear(c.expected, system.particles.velocity[0], 1e-5f);
        (void)wind;
        // Clears the wind that Capture stored in the state, ending the case before its zone goes
        // out of scope.
        ExternalForcesModule::ClearWind(*system.state);
    }
    // No source: the module changes nothing and takes no snapshot.
    ParticleSystem& system = MakeSystem();
    Module(system.externalForces);
    Capture(system);
    EXPECT_EQ(0, system.state->externalForcesScratchCount);
    Emit(system, 1);
    system.Step(system.particles, 0, 0.1f);
    ExpectNear(Vector3f(0.0f, 0.0f, 1.0f), system.particles.velocity[0], 0.0f);
}

TEST_F(ParticleModuleTest, WindStrengthVariesWithTimeAsItsTurbulenceSays)
{
    GameObject& source = NewObject("Wind");
    WindZone zone(source.QueryComponent<Transform>());
    zone.strength = 2.0f;
    zone.turbulence = 0.5f;
    zone.pulseFrequency = 0.25f;
    ParticleSystem& system = MakeSystem();
    Module(system.externalForces);
    Capture(system);
    const float T = float(m_Time->GetCurTime());
    // The phase grows with the current time and the pulse frequency. The time is read after
    // Capture and has to match the time the snapshot was taken at.
    const float angle = T * 3.1415927f * 0.25f;
    // The three cosines times 0.333 stay within about ±1. With turbulence 0.5 the base strength of
    // 2 therefore varies between about 1 and 3.
    const float expected = 2.0f * (0.5f * ((std::cos(angle) + std::cos(angle * 0.05f) + std::cos(angle * 0.375f)) * 0.333f) + 1.0f);
    // The state holds the snapshots behind an untyped pointer, so the cast must name the type that
    // the module stored. With one zone, the first entry is the one wanted.
    const WindSnapshot& snapshot = *static_cast<const WindSnapshot*>(system.state->externalForcesScratch);
    EXPECT_NEAR(expected, snapshot.strength, 1e-5f);
    ExternalForcesModule::ClearWind(*system.state);
}

// ---- rotation -----------------------------------------------------------------------------------

TEST_F(ParticleModuleTest, RotationModulesSetTheSpinOfEveryStep)
{
    ParticleSystem& system = MakeSystem();
    system.initialModule.startRotation.SetConstant(0.0f);
    RotationOverLifetimeModule& overLifetime = Module(system.rotationOverLifetime);
    overLifetime.angularVelocity.SetConstant(2.0f);
    Capture(system); // turns the angular velocities on
    ASSERT_TRUE(system.particles.hasAngularVelocity);
    Emit(system, 1);
    Steps(system, 50, 0.02f);
    // 50 steps of 0.02 make one second, so a spin of 2 turns the particle by 2.
    EXPECT_NEAR(2.0f, system.particles.rotation[0], 1e-4f);

    // This module can be added without another Capture because the angular velocities are already
    // switched on by the first one.
    RotationBySpeedModule& bySpeed = Module(system.rotationBySpeed);
    bySpeed.angularVelocity.SetConstant(3.0f);
    Steps(system, 50, 0.02f);
    // The second run adds (2 + 3) × 1 to the 2 already turned.
    EXPECT_NEAR(7.0f, system.particles.rotation[0], 1e-4f) << "both modules add";

    overLifetime.enabled = bySpeed.enabled = 0;
    Steps(system, 10, 0.02f);
    EXPECT_NEAR(7.0f, system.particles.rotation[0], 1e-4f) << "the spin stops at the next step";
}

TEST_F(ParticleModuleTest, RotationBySpeedReadsTheCurveAtTheSpeedInItsRange)
{
    // The speed is mapped from the range 0 to 10 onto curve time 0 to 1 and the curve is
    // multiplied by 4. Speed 5 reads 0.5 and gives 2, while 20 is held at the end of the range and
    // gives 4 like 10 does.
    struct Case
    {
        float speed, spin;
    } cases[] = {{0.0f, 0.0f}, {5.0f, 2.0f}, {10.0f, 4.0f}, {20.0f, 4.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        ParticleSystem& system = MakeSystem();
        system.initialModule.startSpeed.SetConstant(c.speed);
        RotationBySpeedModule& bySpeed = Module(system.rotationBySpeed);
        bySpeed.angularVelocity.SetCurve(4.0f, Linear01());
        bySpeed.speedRange[0] = 0.0f;
        bySpeed.speedRange[1] = 10.0f;
        Capture(system);
        Emit(system, 1);
        system.UpdateModules(system.particles, 0, 1, 0.02f);
        EXPECT_NEAR(c.spin, system.particles.angularVelocity[0], 1e-4f);
    }
}

TEST_F(ParticleModuleTest, RotationBySpeedWithEqualRangeEndsReadsTheCurvesStart)
{
    ParticleSystem& system = MakeSystem();
    system.initialModule.startSpeed.SetConstant(7.0f);
    RotationBySpeedModule& bySpeed = Module(system.rotationBySpeed);
    bySpeed.angularVelocity.SetCurve(4.0f, Linear01());
    // Start speed 7 lies above both ends, so the expected 0 shows that an empty range reads the
    // curve's start, not its end value of 4.
    bySpeed.speedRange[0] = bySpeed.speedRange[1] = 3.0f;
    Capture(system);
    Emit(system, 1);
    system.UpdateModules(system.particles, 0, 1, 0.02f);
    EXPECT_EQ(0.0f, system.particles.angularVelocity[0]) << "no division by a zero range";
}

TEST_F(ParticleModuleTest, RotationOverLifetimeSpeedsUpAlongARisingCurve)
{
    ParticleSystem& system = MakeSystem();
    // With a life of 1, age in seconds equals the curve time.
    system.initialModule.startLifetime.SetConstant(1.0f);
    RotationOverLifetimeModule& overLifetime = Module(system.rotationOverLifetime);
    overLifetime.angularVelocity.SetCurve(2.0f, Linear01());
    Capture(system);
    Emit(system, 1);
    system.Step(system.particles, 0, 0.25f); // age 0 when the spin is read
    const float early = system.particles.angularVelocity[0];
    system.Step(system.particles, 0, 0.5f); // age 0.25
    const float later = system.particles.angularVelocity[0];
    EXPECT_NEAR(0.0f, early, 1e-4f);
    // The second step reads the curve before it advances the age, so it sees 0.25 from the first
    // step: 2 × 0.25 = 0.5. Reading after the advance would give 1.5.
    EXPECT_NEAR(0.5f, later, 1e-3f);
}

// ---- bounds -------------------------------------------------------------------------------------

TEST_F(ParticleModuleTest, ShapeBoundsCoverTheVolumeAndTheTravelAlongItsDirections)
{
    // tMin and tMax are the least and greatest travel along the start direction. A sphere of
    // radius 2 with travel 3 reaches 5. Scale 2 on x gives 2 × 2 + 3 = 7, since only the volume is
    // scaled. The box extends only along +z, to 3 + 10 = 13.
    struct Case
    {
        ShapeType type;
        float angle;
        Vector3f scale;
        float tMin, tMax;
        Vector3f min, max;
    } cases[] = {
        // radius 2, box (2, 4, 6)
        {kShapeSphere, 0.0f, {1, 1, 1}, 1.0f, 3.0f, {-5, -5, -5}, {5, 5, 5}},
        {kShapeSphere, 0.0f, {2, 1, 1}, 1.0f, 3.0f, {-7, -5, -5}, {7, 5, 5}},
        {kShapeHemisphere, 0.0f, {1, 1, 1}, 1.0f, 3.0f, {-5, -5, 0}, {5, 5, 5}},
        {kShapeBox, 0.0f, {1, 1, 1}, 0.0f, 10.0f, {-1, -2, -3}, {1, 2, 13}},
        {kShapeCone, 90.0f, {1, 1, 1}, 1.0f, 3.0f, {-5, -5, 0}, {5, 5, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        ShapeModule shape;
        shape.type = c.type;
        shape.radius = 2.0f;
        shape.angle = c.angle;
        shape.boxSize = Vector3f(2.0f, 4.0f, 6.0f);
        Vector3f min(0.0f, 0.0f, 0.0f), max(0.0f, 0.0f, 0.0f);
        shape.GetBounds(min, max, c.scale, c.tMin, c.tMax);
        ExpectNear(c.min, min, 1e-4f);
        ExpectNear(c.max, max, 1e-4f);
    }
}

TEST_F(ParticleModuleTest, VelocityAndForceBoundsAreTheirIntegralsOverTheLongestLife)
{
    ParticleSystem& system = MakeSystem();
    Capture(system);
    // The modules are used on their own here. Their bounds need only the settings, the matrix and
    // the longest life passed in, so they are never placed in a system slot.
    VelocityOverLifetimeModule velocity;
    velocity.y.SetConstant(1.5f);
    velocity.x.SetConstant(-1.0f);
    Vector3f min, max;
    velocity.GetBounds(min, max, *system.settings, system.state->localToWorld, 2.0f);
    // Over a life of 2 the offsets reach -1 × 2 = -2 on x and 1.5 × 2 = 3 on y. The other side of
    // each axis stays at 0 because the bounds include the start of the path.
    ExpectNear(Vector3f(-2.0f, 0.0f, 0.0f), min, 1e-5f);
    ExpectNear(Vector3f(0.0f, 3.0f, 0.0f), max, 1e-5f);
    ForceOverLifetimeModule force;
    force.y.SetConstant(2.0f);
    // min and max still hold the velocity result, so the zero expected for min also shows that
    // GetBounds overwrites them instead of growing them.
    force.GetBounds(min, max, *system.settings, system.state->localToWorld, 2.0f);
    // ½ × 2 × 2²
    ExpectNear(Vector3f(0.0f, 0.0f, 0.0f), min, 1e-5f);
    ExpectNear(Vector3f(0.0f, 4.0f, 0.0f), max, 1e-5f);
}
