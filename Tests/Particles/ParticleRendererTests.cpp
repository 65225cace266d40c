// The legacy particle renderer: quads built in camera space into the recorded dynamic buffer
// (the size limit against the camera's viewport, the six orientations, texture frames), mode 2's
// persisted back-to-front order, the bounds from the emitter's box, scene membership that
// follows the particles, and settings corrected on load.
#include "Tests/Particles/ParticleTestSupport.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Filters/GameObjectBounds.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Particles/ParticleRenderer.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

namespace
{
// The 4:3 window gives the aspect that every expected width rests on: 640 / 480 = 1.333.
const int kWindowWidth = 640, kWindowHeight = 480;
// kFov is the full vertical angle in degrees, and kOrthoSize is half the height of the
// orthographic view, so FarPlaneWidth doubles it.
const float kFov = 60.0f, kFar = 100.0f, kOrthoSize = 5.0f;

// Fixture for tests that draw or register a renderer. A test makes a system with NewSystem, fills
// its emitter by hand with SetParticles, then either calls Draw and reads back the recorded
// vertices, or calls BoundsChanged or ProcessUpdateList and inspects the renderer. No particle is
// ever emitted, so the particle lists hold exactly what the test put there.
class ParticleRendererTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        CreateRendererScene();
        GetRenderManager().SetWindowRect(Rectf(0, 0, float(kWindowWidth), float(kWindowHeight)));
        GameObject& cameraObject = NewObject("Camera");
        m_Camera = &AddParticleComponent<Camera>(cameraObject);
        m_Camera->SetFov(kFov);
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(kFar);
        GetRenderManager().SetCurrentCamera(m_Camera);
        // Camera space is world space: a particle's position is what the corners are measured from.
        m_Gfx.device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
    }
    void TearDown() override
    {
        // The manager holds a plain pointer to the camera, so it is cleared before the base class
        // tears down. The scene goes last, not in mirror order of SetUp, so that it still exists
        // during the base tear-down.
        GetRenderManager().SetCurrentCamera(nullptr);
        ParticleTest::TearDown();
        DestroyRendererScene();
    }

    // An emitter that emits nothing by itself, with a renderer beside it.
    ParticleRenderer& NewSystem(GameObject*& gameObject, bool worldSpace = true)
    {
        gameObject = &NewObject("Particles");
        EllipsoidParticleEmitter& emitter = AddParticleComponent<EllipsoidParticleEmitter>(*gameObject);
        emitter.SetEmit(false);
        emitter.useWorldSpace = worldSpace;
        // The flag goes into the update info as well as the emitter, because the bounds tests call
        // BoundsChanged without running UpdateEmitter in between.
        emitter.GetUpdateInfo().useWorldSpace = worldSpace;
        // SetParticles and the bounds tests write through this pointer, so it follows the newest
        // system. A test that goes back to an older renderer has to point it there again.
        m_Emitter = &emitter;
        return AddParticleComponent<ParticleRenderer>(*gameObject);
    }
    ParticleRenderer& NewSystem()
    {
        GameObject* ignored = nullptr;
        return NewSystem(ignored);
    }
    static Particle MakeParticle(const Vector3f& position, float size, const Vector3f& velocity = Vector3f(0, 0, 0))
    {
        // Fields not set below, such as the rotation, keep their value-initialised state. Energy
        // equal to the start energy means a life fraction of 1, which selects texture frame 0.
        Particle p{};
        p.position = position;
        p.velocity = velocity;
        p.size = size;
        p.energy = p.startEnergy = 2.0f;
        p.color = ColorRGBA32(255, 128, 64, 255);
        return p;
    }
    void SetParticles(const std::vector<Particle>& particles)
    {
        ParticleArray& array = m_Emitter->GetParticles();
        array.assign(particles.begin(), particles.end());
    }
    // The vertices of the one chunk the draw produced (none: empty).
    std::vector<ParticleVertex> Draw(ParticleRenderer& renderer)
    {
        auto& drawn = m_Gfx.device.dynamicVBO.drawn;
        // Chunks recorded by an earlier draw are dropped, so the count below concerns this call
        // alone. The new record stays available to the test until the next Draw.
        drawn.clear();
        renderer.Render(0, m_Channels);
        // Two or more chunks also give an empty result, so a test that expects no drawing has to
        // check the recorded list as well.
        if (drawn.size() != 1)
            return {};
        std::vector<ParticleVertex> vertices(drawn[0].vertexCount);
        // The chunk is recorded as raw bytes; copying them into typed vertices avoids reading them
        // through a misaligned or wrongly typed pointer.
        std::memcpy(vertices.data(), drawn[0].bytes.data(), vertices.size() * sizeof(ParticleVertex));
        return vertices;
    }
    // The world width of the viewport at the far plane, from the camera's settings.
    float FarPlaneWidth() const
    {
        // With the perspective settings the width is 2 × 100 × tan(30°) × 1.333 = 153.96; with the
        // orthographic ones it is 2 × 5 × 1.333 = 13.33, whatever the depth. The projection is
        // asked of the camera, so the answer changes with SetOrthographic.
        const float aspect = float(kWindowWidth) / float(kWindowHeight);
        return m_Camera->GetOrthographic() ? 2.0f * kOrthoSize * aspect
                                           : 2.0f * kFar * std::tan(kFov * 0.5f * 3.14159265f / 180.0f) * aspect;
    }

    // As a fixture member the recording device is constructed before SetUp and destroyed after
    // TearDown, so it covers both.
    ScopedRecordingGfxDevice m_Gfx;
    ChannelAssigns m_Channels;
    Camera* m_Camera = nullptr;
    ParticleEmitter* m_Emitter = nullptr;
};

// Compares component by component, so a failure names the axis that is off. A tolerance of 0
// demands equal values.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Compares the bits, not the values, so 0 and -0 count as different. That suits matrices which
// should have been copied or restored unchanged.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(float) * 16) == 0;
}

// Half the length of a cross product is the area of one triangle, and the two triangles share the
// diagonal from c0 to c2. The argument first is a vertex index, not a quad index, and four
// vertices must follow from it. A quad collapsed to a line or a point gives 0.
float QuadArea(const std::vector<ParticleVertex>& v, size_t first = 0)
{
    // Two triangles of the quad c0 c1 c2 c3.
    const Vector3f a = Cross(v[first + 1].position - v[first].position, v[first + 2].position - v[first].position);
    const Vector3f b = Cross(v[first + 2].position - v[first].position, v[first + 3].position - v[first].position);
    return 0.5f * (Magnitude(a) + Magnitude(b));
}
} // namespace

TEST_F(ParticleRendererTest, AQuadIsItsSizeUnlessAShareOfTheViewportWidthAtItsDepthIsSmaller)
{
    struct Case
    {
        bool orthographic;
        float size;
    } const cases[] = {{false, 1.0f}, {false, 10.0f}, {true, 1.0f}, {true, 10.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.orthographic ? "orthographic" : "perspective") << " size " << c.size);
        m_Camera->SetOrthographic(c.orthographic);
        m_Camera->SetOrthographicSize(kOrthoSize);
        // Checks the helper against the camera's own figure first, so a wrong limit further down
        // cannot come from the test's arithmetic.
        EXPECT_NEAR(FarPlaneWidth(), m_Camera->CalculateFarPlaneWorldSpaceLength(), 1e-3f);
        ParticleRenderer& renderer = NewSystem();
        // The limits below are written with a literal 0.25, so they hold only while this is the
        // renderer's default.
        ASSERT_FLOAT_EQ(0.25f, renderer.GetMaxParticleSize());
        SetParticles({MakeParticle(Vector3f(0, 0, -10), c.size)});
        // A quarter of the viewport's width at depth 10 (perspective) or anywhere (orthographic).
        const float limit = c.orthographic ? FarPlaneWidth() * 0.25f : FarPlaneWidth() * 0.25f * 10.0f / kFar;
        // In perspective the limit at depth 10 is 153.96 × 0.25 × 10 / 100 = 3.85, and in
        // orthographic it is 13.33 × 0.25 = 3.33. Size 1 stays 1 in both, while size 10 is cut to
        // the limit.
        const float edge = std::min(c.size, limit);
        const std::vector<ParticleVertex> v = Draw(renderer);
        ASSERT_EQ(4u, v.size());
        const float h = edge * 0.5f;
        ExpectNear(Vector3f(-h, h, -10), v[0].position, 1e-4f);
        ExpectNear(Vector3f(h, h, -10), v[1].position, 1e-4f);
        ExpectNear(Vector3f(h, -h, -10), v[2].position, 1e-4f);
        ExpectNear(Vector3f(-h, -h, -10), v[3].position, 1e-4f);
        for (const ParticleVertex& vertex : v)
        {
            ExpectNear(Vector3f(0, 0, 1), vertex.normal);
            EXPECT_EQ(ColorRGBA32(255, 128, 64, 255).GetUInt32(), vertex.color.GetUInt32());
        }
    }
    // The loop ended on an orthographic case, and FarPlaneWidth follows the camera. The two checks
    // below then show that 3.85 lies between the two sizes, so the perspective cases cover both
    // outcomes.
    m_Camera->SetOrthographic(false);
    EXPECT_LT(FarPlaneWidth() * 0.25f * 10.0f / kFar, 10.0f) << "the large particle was limited";
    EXPECT_GT(FarPlaneWidth() * 0.25f * 10.0f / kFar, 1.0f) << "the small one was not";
}

TEST_F(ParticleRendererTest, TheQuadIsDrawnInCameraSpaceWithTheViewRestoredAfterwards)
{
    ParticleRenderer& renderer = NewSystem();
    SetParticles({MakeParticle(Vector3f(1, 2, 3), 1.0f)});
    Matrix4x4f view;
    // Moves the particle from (1, 2, 3) to (1, 2, -10) in camera space. With half an edge of 0.5
    // its first corner is then (0.5, 2.5, -10), which shows that the view was applied to the
    // positions before the draw and not left to the device.
    view.SetTranslate(Vector3f(0, 0, -13));
    m_Gfx.device.SetViewMatrix(view.GetPtr());
    const std::vector<ParticleVertex> v = Draw(renderer);
    ASSERT_EQ(4u, v.size());
    const auto& chunk = m_Gfx.device.dynamicVBO.drawn[0];
    EXPECT_EQ(kParticleVertexChannels, chunk.channelMask);
    EXPECT_EQ(int(DynamicVBO::kDrawQuads), chunk.renderMode);
    EXPECT_TRUE(SameMatrix(Matrix4x4f::identity, chunk.viewMatrix)) << "drawn with the identity view";
    EXPECT_TRUE(SameMatrix(Matrix4x4f::identity, chunk.worldMatrix));
    EXPECT_TRUE(SameMatrix(view, m_Gfx.device.GetViewMatrix())) << "the caller's view restored";
    ExpectNear(Vector3f(0.5f, 2.5f, -10), v[0].position, 1e-4f);
}

TEST_F(ParticleRendererTest, RotationZeroAndAMillionthOfARadianGiveTheSameQuadInEveryMode)
{
    for (int mode : {0, 1, 2, 3, 4, 5})
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        ParticleRenderer& renderer = NewSystem();
        renderer.SetRenderMode(mode);
        // The velocity gives the stretched modes a direction and a length; without it their quads
        // would collapse and the comparison would prove little.
        Particle still = MakeParticle(Vector3f(0.5f, -0.25f, -10), 1.0f, Vector3f(1, 2, 0));
        Particle turned = still;
        // Not zero, yet small enough that the corners of a quad of size 1 move by under 1e-6, well
        // inside the tolerance. A rotated path with another corner order or turning sense would
        // differ by about a whole edge.
        turned.rotation = 1e-6f;
        SetParticles({still, turned});
        const std::vector<ParticleVertex> v = Draw(renderer);
        ASSERT_EQ(8u, v.size());
        // Guards against a hollow pass: two collapsed quads would match as well.
        EXPECT_GT(QuadArea(v), 0.1f);
        for (int corner = 0; corner < 4; ++corner)
            ExpectNear(v[size_t(corner)].position, v[size_t(corner) + 4].position, 1e-5f);
    }
}

TEST_F(ParticleRendererTest, ARotatedBillboardTurnsItsCornersAboutTheCentre)
{
    ParticleRenderer& renderer = NewSystem();
    // Size 2 is below the 3.85 limit at depth 10, so the unrotated corners lie at exactly 1 to
    // either side of the centre.
    Particle p = MakeParticle(Vector3f(0, 0, -10), 2.0f);
    p.rotation = 3.14159265f / 2.0f;
    SetParticles({p});
    const std::vector<ParticleVertex> v = Draw(renderer);
    ASSERT_EQ(4u, v.size());
    // A quarter turn moves each unrotated corner to its neighbour's place: (-1, 1) to (1, 1).
    ExpectNear(Vector3f(1, 1, -10), v[0].position, 1e-5f);
    ExpectNear(Vector3f(1, -1, -10), v[1].position, 1e-5f);
    ExpectNear(Vector3f(-1, -1, -10), v[2].position, 1e-5f);
    ExpectNear(Vector3f(-1, 1, -10), v[3].position, 1e-5f);
}

TEST_F(ParticleRendererTest, TheLyingAndUprightQuadsSpanTheirPlanes)
{
    struct Case
    {
        int mode;
        // The directions from the centre to the right and upper edges. With size 2 half an edge is
        // 1, so these unit vectors serve as offsets without scaling.
        Vector3f right, up;
    } const cases[] = {
        {4, Vector3f(1, 0, 0), Vector3f(0, 0, 1)},
        // The camera looks along +z: right = (f.z, 0, -f.x) = (1, 0, 0).
        {5, Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        ParticleRenderer& renderer = NewSystem();
        renderer.SetRenderMode(c.mode);
        const Vector3f centre(0, 0, -10);
        SetParticles({MakeParticle(centre, 2.0f)});
        const std::vector<ParticleVertex> v = Draw(renderer);
        ASSERT_EQ(4u, v.size());
        ExpectNear(centre - c.right + c.up, v[0].position);
        ExpectNear(centre + c.right + c.up, v[1].position);
        ExpectNear(centre + c.right - c.up, v[2].position);
        ExpectNear(centre - c.right - c.up, v[3].position);
    }
}

TEST_F(ParticleRendererTest, StretchedQuadsAtRestAndInMotion)
{
    // At rest: mode 3 has no area; mode 1 has no length but the particle's full width.
    ParticleRenderer& backward = NewSystem();
    backward.SetRenderMode(kStretchedBackward);
    SetParticles({MakeParticle(Vector3f(0, 0, -10), 1.0f)});
    std::vector<ParticleVertex> v = Draw(backward);
    ASSERT_EQ(4u, v.size());
    // Exactly zero is expected: with no velocity there is neither a length nor a direction to put
    // a width across.
    EXPECT_EQ(0.0f, QuadArea(v));

    // This also moves m_Emitter to the new system, so the particles set next belong to the forward
    // renderer.
    ParticleRenderer& forward = NewSystem();
    forward.SetRenderMode(kStretchedForward);
    SetParticles({MakeParticle(Vector3f(0, 0, -10), 1.0f)});
    v = Draw(forward);
    ASSERT_EQ(4u, v.size());
    // Corners 0 and 1 are the two ends of one long side, as are 3 and 2. Both sides shrink to a
    // point while the distance between them stays at the size of 1.
    ExpectNear(v[0].position, v[1].position);
    ExpectNear(v[3].position, v[2].position);
    EXPECT_NEAR(1.0f, Magnitude(v[0].position - v[3].position), 1e-5f);

    // Moving along +x at 2 units per second with length scale 2: the tail is 2 × size long, behind
    // (mode 3) or ahead (mode 1) of the particle, half the size to either side.
    for (ParticleRenderer* renderer : {&backward, &forward})
    {
        const bool isBackward = renderer == &backward;
        SCOPED_TRACE(isBackward ? "backward" : "forward");
        // m_Emitter still points at the forward system's emitter, so the one beside the renderer
        // under test is looked up. The query goes by the base class, since the component itself is
        // an ellipsoid emitter.
        m_Emitter = static_cast<ParticleEmitter*>(
            renderer->GetGameObject()->QueryComponentDerivedFrom(ParticleEmitter::GetClassIDStatic()));
        SetParticles({MakeParticle(Vector3f(0, 0, -10), 1.0f, Vector3f(2, 0, 0))});
        v = Draw(*renderer);
        ASSERT_EQ(4u, v.size());
        // The length is 2 × size 1 = 2, and the speed only supplies the direction. Corners 0 and 3
        // stay at the particle, and 1 and 2 lie at the far end.
        const float end = isBackward ? -2.0f : 2.0f;
        EXPECT_NEAR(0.0f, v[0].position.x, 1e-5f);
        EXPECT_NEAR(end, v[1].position.x, 1e-5f);
        // The absolute value leaves open which side of the path corner 0 is on; only the width is
        // fixed here.
        EXPECT_NEAR(1.0f, std::fabs(v[0].position.y - v[3].position.y), 1e-5f);
        EXPECT_NEAR(1.0f, std::fabs(v[1].position.y - v[2].position.y), 1e-5f);
    }
}

TEST_F(ParticleRendererTest, AnUnknownModeDrawsDegenerateQuadsAtTheCamera)
{
    ParticleRenderer& renderer = NewSystem();
    renderer.SetRenderMode(7);
    SetParticles({MakeParticle(Vector3f(1, 2, -10), 1.0f), MakeParticle(Vector3f(-1, 0, -5), 3.0f)});
    const std::vector<ParticleVertex> v = Draw(renderer);
    // The vertex count still follows the particles, four for each of the two; only the positions
    // collapse.
    ASSERT_EQ(8u, v.size());
    for (const ParticleVertex& vertex : v)
        ExpectNear(Vector3f(0, 0, 0), vertex.position, 0.0f);
}

TEST_F(ParticleRendererTest, TextureFramesStepThroughTheGridOverAParticlesLife)
{
    // The frame played is the whole part of (1 - life) × cycles × frame count, modulo the frame
    // count, with life first clamped to 0..1. Frames run left to right from the top row, and v is
    // 1 at the top of the texture, so t0.y is larger than t2.y.
    struct Case
    {
        int xTile, yTile;
        float cycles;
        float lifeLeft; // energy / startEnergy
        Vector2f t0, t2; // the frame's top-left and bottom-right coordinates
    } const cases[] = {
        {1, 1, 1.0f, 1.0f, Vector2f(0, 1), Vector2f(1, 0)},        // no animation
        {2, 2, 1.0f, 1.0f, Vector2f(0, 1), Vector2f(0.5f, 0.5f)},  // frame 0: (0, 0.5, 0.5, 0.5)
        {2, 2, 1.0f, 0.5f, Vector2f(0, 0.5f), Vector2f(0.5f, 0)},  // frame 2: (0, 0, 0.5, 0.5)
        {2, 2, 1.0f, 0.7f, Vector2f(0.5f, 1), Vector2f(1, 0.5f)},  // (0.3 × 4) = frame 1
        {2, 2, 2.0f, 0.5f, Vector2f(0, 1), Vector2f(0.5f, 0.5f)},  // 8 frames played: 4 mod 4 = 0
        {2, 2, 1.0f, 0.01f, Vector2f(0.5f, 0.5f), Vector2f(1, 0)}, // nearly gone: the last frame (3)
        {2, 2, 1.0f, -1.0f, Vector2f(0, 1), Vector2f(0.5f, 0.5f)}, // negative: life 0, 4 mod 4 = 0
        {2, 2, 1.0f, 3.0f, Vector2f(0, 1), Vector2f(0.5f, 0.5f)},  // above its start energy: frame 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.xTile << " x " << c.yTile << " cycles " << c.cycles << " life " << c.lifeLeft);
        ParticleRenderer& renderer = NewSystem();
        renderer.SetUVAnimation(c.xTile, c.yTile, c.cycles);
        // The frame rectangles are derived from the tile counts, so they are rebuilt after the
        // counts change and before the draw.
        renderer.BuildUVFrames();
        // A 1 × 1 grid makes no frame table at all, and the quad then takes the whole texture.
        EXPECT_EQ(c.xTile * c.yTile == 1 ? 0 : c.xTile * c.yTile, renderer.GetUVFrameCount());
        Particle p = MakeParticle(Vector3f(0, 0, -10), 1.0f);
        // Only the remaining energy is scaled, since the start energy is the divisor. Life 0.7
        // gives 1.4 out of 2, an age of 0.3 and so frame 1 of 4.
        p.energy = p.startEnergy * c.lifeLeft;
        SetParticles({p});
        const std::vector<ParticleVertex> v = Draw(renderer);
        ASSERT_EQ(4u, v.size());
        // Corners run clockwise from the top left, so corners 1 and 3 mix one coordinate of t0
        // with one of t2.
        EXPECT_FLOAT_EQ(c.t0.x, v[0].uv.x);
        EXPECT_FLOAT_EQ(c.t0.y, v[0].uv.y);
        EXPECT_FLOAT_EQ(c.t2.x, v[1].uv.x);
        EXPECT_FLOAT_EQ(c.t0.y, v[1].uv.y);
        EXPECT_FLOAT_EQ(c.t2.x, v[2].uv.x);
        EXPECT_FLOAT_EQ(c.t2.y, v[2].uv.y);
        EXPECT_FLOAT_EQ(c.t0.x, v[3].uv.x);
        EXPECT_FLOAT_EQ(c.t2.y, v[3].uv.y);
    }
}

TEST_F(ParticleRendererTest, ModeTwoLeavesTheEmittersArrayBackToFront)
{
    ParticleRenderer& renderer = NewSystem();
    renderer.SetRenderMode(kSortedBillboard);
    SetParticles({MakeParticle(Vector3f(0, 0, -1), 0.1f), MakeParticle(Vector3f(0, 0, -5), 0.2f),
                  MakeParticle(Vector3f(0, 0, -3), 0.3f)});
    // The draw is what sorts: it reorders the emitter's own array and not a copy, so the order
    // read below is the one the next frame starts from.
    const std::vector<ParticleVertex> v = Draw(renderer);
    ASSERT_EQ(12u, v.size());
    const ParticleArray& sorted = m_Emitter->GetParticles();
    ASSERT_EQ(3u, sorted.size());
    EXPECT_EQ(-5.0f, sorted[0].position.z);
    EXPECT_EQ(-3.0f, sorted[1].position.z);
    EXPECT_EQ(-1.0f, sorted[2].position.z);
    // Drawn in the new order, as billboards.
    EXPECT_FLOAT_EQ(-5.0f, v[0].position.z);
    // Vertex 8 is the first corner of the third quad, the nearest particle.
    EXPECT_FLOAT_EQ(-1.0f, v[8].position.z);
    // The width 0.2 belongs to the particle at -5, which was second in the input, so its size
    // moved along with its position.
    EXPECT_NEAR(0.2f, v[1].position.x - v[0].position.x, 1e-6f);
}

// Runs without the fixture, because SortByDepth is static and needs only a particle array and a
// matching array of depths. The smallest depth comes first, and equal depths keep their input
// order.
TEST(ParticleDepthSort, OrdersAsAStableSortOnEveryInputAndBoundsItsAdjacentSwaps)
{
    struct Case
    {
        const char* name;
        size_t count;
        int kind; // 0 sorted, 1 reversed, 2 random with repeats, 3 one far particle at the end,
                  // 4 runs of equal depths with a few particles a little out of place
    } const cases[] = {
        {"sorted", 1000, 0},   {"reversed", 1000, 1},    {"random", 1000, 2},      {"one out of place", 1000, 3},
        {"nearly sorted with repeats", 1000, 4},
        {"reversed at the cap", kMaxParticleCount, 1}, {"random at the cap", kMaxParticleCount, 2},
    };
    // The fixed seed repeats the same depths on each run.
    std::mt19937 random(7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleArray particles(kMemParticles);
        particles.resize(c.count);
        std::vector<float> depths(c.count);
        for (size_t i = 0; i < c.count; ++i)
        {
            // Kind 0 keeps these rising depths. In kind 4 particle 7 has depth 3 among zeros, so
            // it must pass 8 and 9, the ten of depth 1 and the ten of depth 2: 22 swaps. It stops
            // before the run of its own depth, 3.
            float depth = float(i);
            if (c.kind == 1)
                depth = -float(i);
            else if (c.kind == 2)
                depth = float(random() % 97); // many equal depths: the order among them must hold
            else if (c.kind == 3 && i == c.count - 1)
                depth = -1.0f;
            else if (c.kind == 4)
                depth = float(i / 10) + (i % 50 == 7 ? 3.0f : 0.0f);
            depths[i] = depth;
            particles[i] = Particle{};
            // The input index survives the sort here, which tells particles of equal depth apart.
            // A float holds whole numbers exactly up to 2^24, far above these counts.
            particles[i].size = float(i); // the particle's identity
        }
        // After the sort, expected[i] is the input index of the particle that belongs at place i.
        // It has to be worked out before SortByDepth, which reorders the depths in place.
        std::vector<size_t> expected(c.count);
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) { return depths[a] < depths[b]; });

        // Inversions of the input: what the plain adjacent sort would have to swap.
        uint64_t inversions = 0;
        // Counting pairs is quadratic, so it is done only for the small cases, at 499,500 pairs.
        // At the cap a reversed array has n(n - 1) / 2 inversions by formula, and the random one
        // gets the largest value, which skips the exact check below.
        if (c.count <= 1000)
        {
            for (size_t a = 0; a < c.count; ++a)
                for (size_t b = a + 1; b < c.count; ++b)
                    inversions += depths[a] > depths[b] ? 1 : 0;
        }
        else
            inversions = c.kind == 1 ? uint64_t(c.count) * (c.count - 1) / 2 : ~uint64_t(0);

        const size_t swaps = ParticleRenderer::SortByDepth(particles, depths.data());
        // The adjacent sort does the coherent cases alone and hands the rest over within its
        // budget: a reversed full array is not swapped 1.3e8 times.
        EXPECT_LE(swaps, ParticleRenderer::SortSwapBudget(c.count));
        // Swapping two neighbours that are out of order removes exactly one inversion, so a sort
        // that finishes within the budget makes as many swaps as there were inversions. Above the
        // budget only the upper bound applies.
        if (inversions <= ParticleRenderer::SortSwapBudget(c.count))
        {
            EXPECT_EQ(inversions, swaps);
        }
        for (size_t i = 0; i < c.count; ++i)
        {
            // An assertion, so the first misplaced particle ends the test instead of reporting
            // thousands that follow from it.
            ASSERT_EQ(float(expected[i]), particles[i].size) << "at " << i;
            ASSERT_TRUE(i == 0 || depths[i - 1] <= depths[i]) << "depths move with their particles";
        }
    }
}

TEST_F(ParticleRendererTest, BoundsAreTheEmittersBoxWithAMarginAndTailsInModeThree)
{
    struct Case
    {
        int mode;
        Vector3f min, max; // before the margin
    } const cases[] = {
        // One particle at (1, 2, 3) moving at (2, 0, 0), size 1, length scale 2: its tail ends
        // 2 × 1 / 2 = 1 second back, at (-1, 2, 3).
        {kBillboard, Vector3f(1, 2, 3), Vector3f(1, 2, 3)},
        {kStretchedForward, Vector3f(1, 2, 3), Vector3f(1, 2, 3)},
        {kStretchedBackward, Vector3f(-1, 2, 3), Vector3f(1, 2, 3)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        GameObject* gameObject = nullptr;
        ParticleRenderer& renderer = NewSystem(gameObject);
        // The particles are in world space, so moving the object must leave the world box alone
        // and shift only the local one.
        gameObject->QueryComponent<Transform>()->SetPosition(Vector3f(10, 0, 0));
        renderer.SetRenderMode(c.mode);
        SetParticles({MakeParticle(Vector3f(1, 2, 3), 1.0f, Vector3f(2, 0, 0))});
        ParticleUpdateInfo& info = m_Emitter->GetUpdateInfo();
        // The info is filled by hand, as no emitter update runs here. It covers positions only, so
        // the tail in mode 3 has to come from the particles themselves.
        info.bounds = MinMaxAABB(Vector3f(1, 2, 3), Vector3f(1, 2, 3));
        info.maxParticleSize = 1.5f;
        renderer.BoundsChanged();
        // 0.7071 is half the diagonal of a unit square, the farthest a corner gets from its centre
        // at any rotation. It is scaled by the info's largest size, 1.5, and not by the particle's
        // own size of 1, giving 1.06.
        const float margin = 0.70710677f * 1.5f;
        const AABB expected(MinMaxAABB(c.min - Vector3f(margin, margin, margin), c.max + Vector3f(margin, margin, margin)));
        const AABB& world = renderer.GetWorldAABB();
        ExpectNear(expected.m_Center, world.m_Center);
        ExpectNear(expected.m_Extent, world.m_Extent);
        // World-space particles: the local box is the world box seen from the moved object.
        ExpectNear(expected.m_Center - Vector3f(10, 0, 0), renderer.GetTransformInfo().localAABB.m_Center);
    }
}

TEST_F(ParticleRendererTest, LocalSpaceBoundsFollowTheObjectsPlacementButNotItsScale)
{
    GameObject* gameObject = nullptr;
    ParticleRenderer& renderer = NewSystem(gameObject, false);
    Transform& transform = *gameObject->QueryComponent<Transform>();
    transform.SetPosition(Vector3f(0, 5, 0));
    // If the scale counted, the centre would land at (4, 5, 0) instead of (1, 5, 0).
    transform.SetLocalScale(Vector3f(4, 4, 4));
    SetParticles({MakeParticle(Vector3f(1, 0, 0), 1.0f)});
    ParticleUpdateInfo& info = m_Emitter->GetUpdateInfo();
    info.bounds = MinMaxAABB(Vector3f(1, 0, 0), Vector3f(1, 0, 0));
    // A largest size of zero removes the margin, so the box shrinks to the particle's point.
    info.maxParticleSize = 0.0f;
    renderer.BoundsChanged();
    const AABB& world = renderer.GetWorldAABB();
    ExpectNear(Vector3f(1, 5, 0), world.m_Center);
    ExpectNear(Vector3f(0, 0, 0), world.m_Extent);
    ExpectNear(Vector3f(1, 0, 0), renderer.GetTransformInfo().localAABB.m_Center);
}

TEST_F(ParticleRendererTest, TheRendererIsInTheSceneOnlyWhileItsEmitterHasParticles)
{
    GameObject* gameObject = nullptr;
    ParticleRenderer& renderer = NewSystem(gameObject);
    // Registration is deferred to this list, so it has to run before IsInScene says anything about
    // the present content.
    Renderer::ProcessUpdateList();
    EXPECT_FALSE(renderer.IsInScene()) << "a new renderer waits for particles";
    EXPECT_FALSE(renderer.HasContent());

    // The emitter's frame tells the renderer; the list run before drawing registers it.
    SetParticles({MakeParticle(Vector3f(0, 0, -10), 1.0f)});
    m_Emitter->UpdateEmitter(0.02f);
    Renderer::ProcessUpdateList();
    EXPECT_TRUE(renderer.IsInScene());
    EXPECT_TRUE(renderer.HasContent());
    AABB box;
    EXPECT_TRUE(CalculateWorldAABB(*gameObject, box)) << "a shown particle renderer gives the bounds";

    SetParticles({});
    m_Emitter->UpdateEmitter(0.02f);
    Renderer::ProcessUpdateList();
    EXPECT_FALSE(renderer.IsInScene());
    // Without particles the renderer does not count: no filter, so zero and false.
    EXPECT_FALSE(CalculateWorldAABB(*gameObject, box));
    // The box still held the bounds from the successful call above, so this shows that a failed
    // call resets it.
    EXPECT_EQ(AABB(), box);
}

TEST_F(ParticleRendererTest, NothingIsDrawnWithoutParticlesOrWhenTheBufferRefusesTheChunk)
{
    ParticleRenderer& renderer = NewSystem();
    EXPECT_TRUE(Draw(renderer).empty());
    // Draw also returns nothing for several chunks, so the recorded list is checked for being
    // truly empty.
    EXPECT_TRUE(m_Gfx.device.dynamicVBO.drawn.empty());

    SetParticles({MakeParticle(Vector3f(0, 0, -10), 1.0f)});
    Matrix4x4f view;
    // A view other than identity, so that a pass which replaced it and failed to put it back would
    // show.
    view.SetTranslate(Vector3f(1, 2, 3));
    m_Gfx.device.SetViewMatrix(view.GetPtr());
    m_Gfx.device.dynamicVBO.refuseChunks = true;
    EXPECT_TRUE(Draw(renderer).empty());
    EXPECT_TRUE(m_Gfx.device.dynamicVBO.drawn.empty());
    EXPECT_TRUE(SameMatrix(view, m_Gfx.device.GetViewMatrix())) << "the skipped pass left the view alone";
    m_Gfx.device.dynamicVBO.refuseChunks = false;
    // The same particles draw once the buffer accepts chunks again, so the refusal left nothing
    // behind in the renderer.
    EXPECT_EQ(4u, Draw(renderer).size());
}

TEST_F(ParticleRendererTest, ConsistencyKeepsTilesAboveZeroAndSizesAndCyclesNotNegative)
{
    // The first row has each value out of range, and the second is valid and must come through
    // unchanged.
    struct Case
    {
        int xTile, yTile;
        float cycles, maxSize;
        int expectedX, expectedY;
        float expectedCycles, expectedMaxSize;
    } const cases[] = {
        {0, -3, -1.0f, -0.5f, 1, 1, 0.0f, 0.0f},
        {3, 2, 2.5f, 0.5f, 3, 2, 2.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        ParticleRenderer& renderer = NewSystem();
        renderer.SetUVAnimation(c.xTile, c.yTile, c.cycles);
        renderer.SetMaxParticleSize(c.maxSize);
        // The correction is a separate step after the setters. Tile counts of 0 and -3 both become
        // 1, while the cycles and the size limit stop at 0.
        renderer.CheckConsistency();
        EXPECT_EQ(c.expectedX, renderer.GetUVAnimation().xTile);
        EXPECT_EQ(c.expectedY, renderer.GetUVAnimation().yTile);
        EXPECT_EQ(c.expectedCycles, renderer.GetUVAnimation().cycles);
        EXPECT_EQ(c.expectedMaxSize, renderer.GetMaxParticleSize());
    }
    // A grid of 3 × 2 frames: the top row first, left to right.
    ParticleRenderer& renderer = NewSystem();
    renderer.SetUVAnimation(3, 2, 1.0f);
    renderer.BuildUVFrames();
    ASSERT_EQ(6, renderer.GetUVFrameCount());
    // Frame 5 is in column 5 mod 3 = 2 and row 5 / 3 = 1, so x is 2/3. A rectangle's y is its
    // lower edge: 0 for the bottom row and 0.5 for the top one.
    const UVFrameRect& last = renderer.GetUVFrames()[5];
    EXPECT_FLOAT_EQ(2.0f / 3.0f, last.x);
    EXPECT_FLOAT_EQ(0.0f, last.y);
    EXPECT_FLOAT_EQ(0.5f, renderer.GetUVFrames()[0].y);
}
