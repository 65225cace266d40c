// Where the ellipsoid and mesh emitters start their particles: the surface and tangent of the
// ellipsoid, the vertices, triangles and normals of a mesh, the scale of the Transform, the
// meshes that cannot be used, and the draw order the generators share.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Particles/LegacyParticleShapes.h"
#include "Tests/Particles/ParticleTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
class ShapeEmitterTest : public ParticleTest
{
protected:
    // Gives an emitter that is ready for EmitFromScript. Equal energy limits fix the lifetime at 5
    // seconds, but the energy still takes its draw from the generator, which the formula test
    // below relies on.
    template<class T>
    T& NewEmitter(GameObject& gameObject)
    {
        T& emitter = AddParticleComponent<T>(gameObject);
        emitter.SetEmit(false); // the tests emit themselves
        emitter.minEnergy = emitter.maxEnergy = 5.0f;
        return emitter;
    }
    // A unit square in the plane z = 0. Indices 0, 1, 2 and 0, 2, 3 split it into two triangles.
    const std::vector<Vector3f> kQuad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
};

// Distance from the centre measured in units of the axes: 1 on the surface, less inside. With axes
// (2, 3, 4), the point (2, 0, 0) gives 1 and (1, 0, 0) gives 0.5. None of the axes may be zero.
float EllipsoidRadius(const Vector3f& p, const Vector3f& axes)
{
    return std::sqrt((p.x / axes.x) * (p.x / axes.x) + (p.y / axes.y) * (p.y / axes.y) + (p.z / axes.z) * (p.z / axes.z));
}
} // namespace

TEST_F(ShapeEmitterTest, AnInnerRangeOfOnePutsEveryParticleOnTheEllipsoid)
{
    GameObject& gameObject = NewObject("shell", Vector3f(1.0f, 2.0f, 3.0f));
    EllipsoidParticleEmitter& emitter = NewEmitter<EllipsoidParticleEmitter>(gameObject);
    emitter.m_Ellipsoid = Vector3f(2.0f, 3.0f, 4.0f);
    emitter.m_MinEmitterRange = 1.0f;
    emitter.EmitFromScript(200);
    // Starts above the surface radius of 1, so the first particle replaces it.
    float smallest = 2.0f;
    for (const Particle& particle : emitter.GetParticles())
    {
        // Particle positions include the emitter's place, which has to be subtracted before
        // measuring against an ellipsoid centred on the origin.
        const float radius = EllipsoidRadius(particle.position - Vector3f(1.0f, 2.0f, 3.0f), emitter.m_Ellipsoid);
        EXPECT_NEAR(1.0f, radius, 1e-5f);
        smallest = std::min(smallest, radius);
    }
    // With 0 the volume fills: some particles well inside.
    emitter.m_MinEmitterRange = 0.0f;
    emitter.ClearParticles();
    emitter.EmitFromScript(200);
    for (const Particle& particle : emitter.GetParticles())
        smallest = std::min(smallest, EllipsoidRadius(particle.position - Vector3f(1.0f, 2.0f, 3.0f), emitter.m_Ellipsoid));
    // The shell pass leaves this near 1, so only the second pass can bring it below a half. The
    // radius follows a cube root, so about one particle in eight lies that deep, roughly 25 of
    // 200.
    EXPECT_LT(smallest, 0.5f);
}

TEST_F(ShapeEmitterTest, TangentVelocityXCirclesTheYAxisAndGivesNothingOnTheAxis)
{
    struct Case
    {
        const char* name;
        Vector3f ellipsoid;
        // With x and z axes of 0, all the particles start on the y axis, where no direction leads
        // around it.
        bool onAxis;
    } cases[] = {{"around the axis", Vector3f(1.0f, 1.0f, 1.0f), false}, {"on the y axis", Vector3f(0.0f, 1.0f, 0.0f), true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& gameObject = NewObject(c.name);
        EllipsoidParticleEmitter& emitter = NewEmitter<EllipsoidParticleEmitter>(gameObject);
        emitter.m_Ellipsoid = c.ellipsoid;
        emitter.m_MinEmitterRange = 1.0f;
        emitter.tangentVelocity = Vector3f(1.0f, 0.0f, 0.0f);
        emitter.EmitFromScript(50);
        for (const Particle& particle : emitter.GetParticles())
        {
            const Vector3f& p = particle.position;
            const Vector3f& v = particle.velocity;
            if (c.onAxis)
            {
                // The speed has to be exactly zero. Normalizing a zero-length ring vector without
                // a guard would give NaN here, which fails this comparison.
                EXPECT_EQ(0.0f, Magnitude(v));
                continue;
            }
            // Unit speed, along the circle about y through the particle: (z, 0, −x) / |(x, z)|.
            const float ring = std::sqrt(p.x * p.x + p.z * p.z);
            // Very close to the axis the division magnifies rounding errors beyond the tolerance,
            // so those particles are left out.
            if (ring <= 1e-3f)
                continue;
            // A particle at (1, 0, 0) has to move along (0, 0, -1), and one at (0, 0, 1) along (1,
            // 0, 0). The GameObject stands at the origin, so the position can serve directly as
            // the offset from the axis.
            EXPECT_NEAR(p.z / ring, v.x, 1e-5f);
            EXPECT_EQ(0.0f, v.y);
            EXPECT_NEAR(-p.x / ring, v.z, 1e-5f);
        }
    }
}

TEST_F(ShapeEmitterTest, SystematicEmissionWalksTheVerticesInOrderAcrossEmissions)
{
    GameObject& gameObject = NewObject("systematic");
    MeshParticleEmitter& emitter = NewEmitter<MeshParticleEmitter>(gameObject);
    emitter.m_Systematic = true;
    emitter.m_InterpolateTriangles = true; // systematic wins
    // Four vertices but six indices: a walk over the index list would give 0, 1, 2, 0 for the
    // first four particles, while a walk over the vertices gives 0, 1, 2, 3.
    emitter.SetMesh(PPtr<Mesh>(&NewMesh(kQuad, {}, {0, 1, 2, 0, 2, 3}, kMeshTopologyTriangles)));
    emitter.EmitFromScript(6);
    // The first emission ends after vertex 1, as six particles wrap once around four vertices.
    // This one has to continue at vertex 2 and not start again at 0.
    emitter.EmitFromScript(1);
    const int expected[] = {0, 1, 2, 3, 0, 1, 2};
    ASSERT_EQ(7u, emitter.GetParticles().size());
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(kQuad[size_t(expected[i])], emitter.GetParticles()[size_t(i)].position) << "particle " << i;
    // The index names the next vertex to use: seven particles over four vertices leave 7 mod 4 =
    // 3.
    EXPECT_EQ(3, emitter.GetSystematicIndex());
}

TEST_F(ShapeEmitterTest, AMeshWithoutNormalsStillTakesTheNormalVelocityDraw)
{
    const std::vector<Vector3f> normals(4, Vector3f(0.0f, 0.0f, 1.0f));
    std::vector<ParticleRow> rows[2];
    for (int withNormals = 0; withNormals < 2; ++withNormals)
    {
        // Both passes start from the same seeds, so a difference between the rows can only come
        // from the normals.
        ReseedEngineRandomGenerators();
        GameObject& gameObject = NewObject("normals");
        MeshParticleEmitter& emitter = NewEmitter<MeshParticleEmitter>(gameObject);
        // Equal limits make the normal speed 3 whatever is drawn, yet the draw still has to be
        // taken. If it were skipped for a mesh without normals, the draws after it would shift,
        // and the random sizes and velocities below would no longer match.
        emitter.m_MinNormalVelocity = emitter.m_MaxNormalVelocity = 3.0f;
        emitter.rndVelocity = Vector3f(1.0f, 1.0f, 1.0f);
        emitter.minSize = 0.1f;
        emitter.maxSize = 0.9f;
        emitter.SetMesh(PPtr<Mesh>(&NewMesh(kQuad, withNormals ? normals : std::vector<Vector3f>(), {0, 1, 2}, 0)));
        emitter.EmitFromScript(8);
        rows[withNormals] = RowsOf(emitter.GetParticles());
    }
    for (size_t i = 0; i < 8; ++i)
    {
        const float* without = rows[0][i].values;
        const float* with = rows[1][i].values;
        // The same vertices, sizes and random velocities; only the normal part (3 along z) differs.
        EXPECT_EQ(without[0], with[0]);
        // Values 0 and 3 are the x of position and velocity, 5 is the z of velocity, and 6 is the
        // size.
        EXPECT_EQ(without[6], with[6]);
        EXPECT_EQ(without[3], with[3]);
        // The two sums round differently, so this comparison allows a few units in the last place
        // while the others are exact.
        EXPECT_FLOAT_EQ(without[5] + 3.0f, with[5]);
    }
}

TEST_F(ShapeEmitterTest, AScaledTransformScalesTheSpawnPointsAndBendsTheNormals)
{
    GameObject& gameObject = NewObject("scaled");
    gameObject.QueryComponent<Transform>()->SetLocalScale(Vector3f(2.0f, 1.0f, 1.0f));
    MeshParticleEmitter& emitter = NewEmitter<MeshParticleEmitter>(gameObject);
    emitter.m_Systematic = true;
    emitter.m_MinNormalVelocity = emitter.m_MaxNormalVelocity = 1.0f;
    const float half = std::sqrt(0.5f);
    // A single vertex in systematic mode makes the spawn point certain. The index list only
    // repeats that vertex.
    emitter.SetMesh(PPtr<Mesh>(&NewMesh({{1, 1, 0}}, {{half, half, 0}}, {0, 0, 0}, 0)));
    emitter.EmitFromScript(1);
    const Particle& particle = emitter.GetParticles()[0];
    // Only x is doubled, so the vertex (1, 1, 0) lands on (2, 1, 0).
    EXPECT_EQ(Vector3f(2.0f, 1.0f, 0.0f), particle.position);
    // Normals go through the inverse transpose of the scale: (0.5, 1, 0) · half, normalized.
    const Vector3f bent = Normalize(Vector3f(0.5f, 1.0f, 0.0f));
    // The expected direction is about (0.447, 0.894, 0). Scaling the normal like a position would
    // give (0.894, 0.447, 0) instead. The factor half drops out when the vector is normalized.
    EXPECT_NEAR(bent.x, particle.velocity.x, 1e-6f);
    EXPECT_NEAR(bent.y, particle.velocity.y, 1e-6f);
    EXPECT_NEAR(0.0f, particle.velocity.z, 1e-6f);
}

// Seven meshes without a usable triangle. Short or degenerate index lists and a missing vertex
// array are tolerated silently, while an index beyond the vertices is reported as an error. In
// each case the particles still appear, at the emitter's own position.
TEST_F(ShapeEmitterTest, UnusableMeshesSpawnAtTheEmitterWithoutReadingOutsideTheMesh)
{
    struct Case
    {
        const char* name;
        std::vector<Vector3f> positions;
        std::vector<uint16_t> indices;
        int topology;
        // Messages expected over both emissions together.
        int errors;
    } cases[] = {
        {"a list of one index", {{5, 5, 5}}, {0}, kMeshTopologyTriangles, 0},
        {"a list of two indices", {{5, 5, 5}, {6, 6, 6}}, {0, 1}, kMeshTopologyTriangles, 0},
        {"a strip of two indices", {{5, 5, 5}, {6, 6, 6}}, {0, 1}, kMeshTopologyTriangleStrip, 0},
        {"an all-degenerate strip", {{5, 5, 5}, {6, 6, 6}}, {0, 0, 1, 1, 1, 0}, kMeshTopologyTriangleStrip, 0},
        {"no positions", {}, {0, 1, 2}, kMeshTopologyTriangles, 0},
        {"an index past the vertices", {{5, 5, 5}, {6, 6, 6}, {7, 7, 7}}, {0, 1, 3}, kMeshTopologyTriangles, 1},
        {"a strip index past the vertices", {{5, 5, 5}, {6, 6, 6}, {7, 7, 7}}, {0, 1, 2, 9}, kMeshTopologyTriangleStrip, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The emitter stands at x = -1 while the vertices lie at 5 or beyond, so a particle placed
        // from mesh data could not pass for one at the emitter.
        GameObject& gameObject = NewObject(c.name, Vector3f(-1.0f, 0.0f, 0.0f));
        MeshParticleEmitter& emitter = NewEmitter<MeshParticleEmitter>(gameObject);
        emitter.m_InterpolateTriangles = true;
        emitter.SetMesh(PPtr<Mesh>(&NewMesh(c.positions, {}, c.indices, c.topology)));
        // The capture starts after the mesh is assigned, so it counts only what the emissions log.
        LogCapture log;
        // Two emissions: a bad mesh is reported once, not at every emission.
        emitter.EmitFromScript(3);
        emitter.EmitFromScript(3);
        EXPECT_EQ(size_t(c.errors), log.Count());
        if (c.errors)
        {
            // The message has to name the mesh, so that a user can find the asset. The name is the
            // one NewMesh gives.
            EXPECT_EQ(1u, log.CountMatching(kLogTypeError, "'Emitter Mesh'"));
        }
        // A mesh that cannot be used does not reduce the count: two emissions of three still give
        // six particles.
        ASSERT_EQ(6u, emitter.GetParticles().size());
        for (const Particle& particle : emitter.GetParticles())
            EXPECT_EQ(Vector3f(-1.0f, 0.0f, 0.0f), particle.position);
    }
}

TEST_F(ShapeEmitterTest, AStripWithDegenerateTrianglesSpawnsOnlyOnItsRealOne)
{
    GameObject& gameObject = NewObject("strip");
    MeshParticleEmitter& emitter = NewEmitter<MeshParticleEmitter>(gameObject);
    emitter.m_InterpolateTriangles = true;
    // Triangles ending at 2, 3 and 5 are degenerate; the one ending at 4 is (1, 2, 3).
    emitter.SetMesh(PPtr<Mesh>(&NewMesh({{0, 0, 0}, {0, 0, 0}, {4, 0, 0}, {4, 4, 0}}, {}, {0, 0, 1, 2, 3, 3}, kMeshTopologyTriangleStrip)));
    emitter.EmitFromScript(100);
    for (const Particle& particle : emitter.GetParticles())
    {
        const Vector3f& p = particle.position;
        EXPECT_EQ(0.0f, p.z);
        // The three bounds together describe the triangle: y at most x, x at most 4, y at least 0.
        // The point (3, 1) passes and (1, 3) fails. The small margin absorbs rounding in the
        // interpolation.
        EXPECT_GE(p.x, p.y - 1e-5f); // inside the triangle (0,0), (4,0), (4,4)
        EXPECT_LE(p.x, 4.0f + 1e-5f);
        EXPECT_GE(p.y, -1e-5f);
    }
}

TEST_F(ShapeEmitterTest, EmittersOfAClassShareOneDrawOrderAndFixedSeedsRepeatIt)
{
    // Two emitters emitting in turn see the same sequence as one emitter emitting both shares.
    auto run = [this](bool twoEmitters) {
        // Each run starts from the same seeds, so the three runs differ only in how many emitters
        // share the draws.
        ReseedEngineRandomGenerators();
        GameObject& first = NewObject("first");
        GameObject& second = twoEmitters ? NewObject("second") : first;
        EllipsoidParticleEmitter& a = NewEmitter<EllipsoidParticleEmitter>(first);
        // With one emitter, b is another name for a, so the two emissions below both go into the
        // same particle array.
        EllipsoidParticleEmitter& b = twoEmitters ? NewEmitter<EllipsoidParticleEmitter>(second) : a;
        a.rndVelocity = b.rndVelocity = Vector3f(1.0f, 2.0f, 3.0f);
        a.EmitFromScript(6);
        b.EmitFromScript(6);
        // The rows of a come first and those of b follow, which matches the order in which one
        // emitter stores its twelve particles. Both GameObjects stay at the origin, so the
        // positions can be compared too.
        std::vector<ParticleRow> rows = RowsOf(a.GetParticles());
        if (twoEmitters)
            for (const ParticleRow& row : RowsOf(b.GetParticles()))
                rows.push_back(row);
        return rows;
    };
    const std::vector<ParticleRow> shared = run(true);
    // Row equality is bitwise, so one draw taken out of turn is enough to fail this.
    EXPECT_TRUE(shared == run(false));
    EXPECT_TRUE(shared == run(true)) << "reseeding repeats the sequence";
}

TEST_F(ShapeEmitterTest, TheFirstParticlesOfEachKindFollowTheirFormulas)
{
    // Recomputed here from the generators' seeds, step by step as the particle start is specified.
    using namespace LegacyParticleShapes;
    // The frame time left by the fixture's last step, 1/64 second. It enters the starting energy
    // below.
    const float dt = m_Time->GetDeltaTime();
    {
        GameObject& gameObject = NewObject("ellipsoid", Vector3f(1.0f, 0.0f, 0.0f));
        EllipsoidParticleEmitter& emitter = NewEmitter<EllipsoidParticleEmitter>(gameObject);
        emitter.minEnergy = 1.0f;
        emitter.maxEnergy = 2.0f;
        emitter.m_Ellipsoid = Vector3f(1.0f, 2.0f, 3.0f);
        emitter.rndVelocity = Vector3f(1.0f, 1.0f, 1.0f);
        emitter.minSize = 0.5f;
        emitter.maxSize = 1.5f;
        emitter.EmitFromScript(1);
        // Seed 3 reproduces the ellipsoid emitters' generator as the fixture leaves it. From here
        // on, the draws must follow the emitter's order exactly; one missing or extra draw changes
        // all the later values.
        Rand g(3);
        const float u0 = g.GetFloat();
        // Ranges are mixed as u times the minimum plus 1 - u times the maximum, so a draw of 1
        // gives the minimum. With u0 = 0.25 the energy is 0.25 + 1.5 = 1.75.
        const float energy = u0 * 1.0f + (1.0f - u0) * 2.0f;
        g.Get(); // t: dt times 0, nothing moves at rest
        g.Get(); // f: the emitter did not move
        // A uniform height and a uniform angle give an even spread over the unit sphere. A draw of
        // 0.25 gives z = -0.25 + 0.75 = 0.5.
        const float fz = g.GetFloat(), z = fz * -1.0f + (1.0f - fz) * 1.0f;
        const float ft = g.GetFloat(), theta = ft * 0.0f + (1.0f - ft) * 6.2831855f;
        // The cube root spreads the particles evenly through the volume. Without it they would
        // crowd around the centre.
        const float fu = g.GetFloat(), c = std::pow(fu * 0.0f + (1.0f - fu) * 1.0f, 0.33333334f);
        const float ring = std::sqrt(1.0f - z * z);
        const Vector3f offset(ring * std::cos(theta) * 1.0f * c, ring * std::sin(theta) * 2.0f * c, z * 3.0f * c);
        const Particle& p = emitter.GetParticles()[0];
        EXPECT_EQ(energy, p.startEnergy);
        // The order of the two additions matters, because the comparison is exact and float sums
        // depend on grouping.
        EXPECT_EQ((energy + dt) + 0.001f, p.energy);
        EXPECT_NEAR(1.0f + offset.x, p.position.x, 1e-5f);
        EXPECT_NEAR(offset.y, p.position.y, 1e-5f);
        EXPECT_NEAR(offset.z, p.position.z, 1e-5f);
        // The random velocity uses the same sphere construction with three fresh draws. The
        // rndVelocity of (1, 1, 1) leaves the result unscaled.
        const float fz2 = g.GetFloat(), z2 = -fz2 + (1.0f - fz2);
        const float ft2 = g.GetFloat(), theta2 = (1.0f - ft2) * 6.2831855f;
        const float r = std::pow(g.GetFloat(), 0.33333334f);
        const float ring2 = std::sqrt(1.0f - z2 * z2);
        EXPECT_NEAR(ring2 * std::cos(theta2) * r, p.velocity.x, 1e-5f);
        EXPECT_NEAR(ring2 * std::sin(theta2) * r, p.velocity.y, 1e-5f);
        EXPECT_NEAR(z2 * r, p.velocity.z, 1e-5f);
        g.Get(); // angular velocity between −0 and 0
        const float fs = g.GetFloat();
        // Size comes after the angular velocity draw, which has to be taken although its range is
        // zero.
        EXPECT_EQ(fs * 0.5f + (1.0f - fs) * 1.5f, p.size);
        // White and fully opaque: all four channels are 255.
        EXPECT_EQ(0xFFFFFFFFu, p.color.GetUInt32());
    }
    {
        GameObject& gameObject = NewObject("mesh");
        MeshParticleEmitter& emitter = NewEmitter<MeshParticleEmitter>(gameObject);
        emitter.m_InterpolateTriangles = true;
        emitter.SetMesh(PPtr<Mesh>(&NewMesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {}, {0, 1, 2}, kMeshTopologyTriangles)));
        emitter.EmitFromScript(1);
        // The mesh emitters draw from a generator of their own with seed 4, so the ellipsoid
        // emission above has not advanced it.
        Rand g(4);
        g.Get();                          // energy (5, 5)
        g.Get();                          // the triangle: the only one
        float a = g.GetFloat(), b = g.GetFloat();
        // Folds the unit square of draws onto the half where the third weight is not negative. For
        // example, 0.7 and 0.6 become 0.3 and 0.4, which leaves 0.3 for the third vertex.
        if (a + b > 1.0f)
        {
            a = 1.0f - a;
            b = 1.0f - b;
        }
        const Particle& p = emitter.GetParticles()[0];
        // The weights are a for the vertex at the origin, b for (2, 0, 0) and the rest for (0, 2,
        // 0). With 0.3 and 0.4 the particle starts at (0.8, 0.6, 0).
        EXPECT_NEAR(2.0f * b, p.position.x, 1e-6f);
        EXPECT_NEAR(2.0f * (1.0f - a - b), p.position.y, 1e-6f);
    }
}
