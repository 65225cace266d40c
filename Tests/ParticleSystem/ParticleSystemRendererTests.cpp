// The particle system renderer without GL: the render-time colour, size and texture-sheet
// modules, gathering over a hierarchy, the sort against std::sort, billboard corners and texture
// rectangles, mesh copies and their chunks, and the batched draw, all read back from the chunks a
// recording device captured.
#include "Tests/ParticleSystem/ParticleSystemTestBuilder.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tests/TestSupport/LabelAllocations.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"

namespace
{
// Gives both keys the slope of the chord as tangent, so the curve between them is a straight line
// and tests can work out its value by hand. Line(1, -3) has slope -4 and reads 0 at time 0.25 and
// -1 at 0.5.
AnimationCurve Line(float from, float to)
{
    AnimationCurve curve;
    const float slope = to - from;
    std::vector<Keyframe> keys = {Keyframe(0.0f, from, slope, slope), Keyframe(1.0f, to, slope, slope)};
    curve.Assign(keys.data(), keys.data() + keys.size());
    return curve;
}

// n resting particles at the origin: size 1, white, seed i, half of a 2-second life left.
void FillParticles(ParticleBuffer& buffer, size_t n)
{
    buffer.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        buffer.position[i] = Vector3f(0.0f, 0.0f, 0.0f);
        buffer.velocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        buffer.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        buffer.rotation[i] = 0.0f;
        buffer.size[i] = 1.0f;
        buffer.color[i] = ColorRGBA32(255, 255, 255, 255);
        // Spaces the seeds out so that modules picking by seed treat the particles differently,
        // yet identically on every run. Tests that need to recognise a particle after a reorder
        // overwrite the seed with its index.
        buffer.randomSeed[i] = uint32_t(i * 7919u + 13u);
        buffer.lifetime[i] = 1.0f;
        buffer.startLifetime[i] = 2.0f;
    }
}

// The buffer stores the life that is left, not the age, so the normalised age is turned round: age
// 0.25 of a 2-second life leaves 1.5 seconds. Writing startLifetime as well keeps the ratio right
// whatever the buffer held before.
void SetAge(ParticleBuffer& buffer, size_t i, float normalizedAge)
{
    buffer.startLifetime[i] = 2.0f;
    buffer.lifetime[i] = 2.0f * (1.0f - normalizedAge);
}

// Render copies of a buffer's colours and sizes, as the modules expect to find them: Apply
// modifies these arrays in place, starting from the particles' own values. Build a fresh one for
// each Apply, or the second result is stacked on the first.
struct RenderArrays
{
    std::vector<ColorRGBA32> colors;
    std::vector<float> sizes, frames;
    ParticleRenderData data;

    explicit RenderArrays(const ParticleBuffer& buffer, bool withFrames = false)
    {
        data.Allocate(int(buffer.GetCount()));
        std::copy(buffer.color.begin(), buffer.color.end(), data.colors);
        std::copy(buffer.size.begin(), buffer.size.end(), data.sizes);
        if (withFrames)
        {
            data.AllocateFrames();
            std::fill(data.frames, data.frames + buffer.GetCount(), 0.0f);
        }
    }
};

// The first argument of Bind is the vertex channel, and its number is the bit that the tests look
// for in a chunk's channelMask. Position, colour and texture coordinate are channels 0, 2 and 3,
// giving 0x0D; adding normals on channel 1 gives 0x0F.
ChannelAssigns ShaderChannels(bool normals, bool tangents)
{
    ChannelAssigns channels;
    channels.Bind(0, 1); // position
    channels.Bind(2, 2); // colour
    channels.Bind(3, 5); // first texture coordinate
    if (normals)
        channels.Bind(1, 3);
    // Tangents are channel 5. The billboard tests ask for them together with normals, while the
    // mesh tests leave them out so that the smaller mesh layouts are chosen.
    if (tangents)
        channels.Bind(5, 13);
    return channels;
}

// Compares component by component, so a failure names the axis that is off. With a tolerance of 0
// it demands exact values, which the checks for zeroed normals and degenerate quads rely on.
void ExpectNearVector(const Vector3f& expected, const Vector3f& actual, float tolerance, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

// Fixture for tests that need systems in a scene. It installs the renderer's hooks for the length
// of one test and records drawing in its own device, so neither chunks nor request counts carry
// over from test to test.
class ParticleRendererTest : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        SetParticleSystemRendererHooks(ParticleSystemRenderer::GetHooks());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: default-constructed hooks replace the renderer's before
        // the base fixture takes its objects down.
        SetParticleSystemRendererHooks(ParticleSystemRendererHooks());
        ParticleSystemTest::TearDown();
    }

    // Puts the renderer on the system's own game object. Whether a system has a renderer there
    // decides who draws it when systems are parented to each other.
    ParticleSystemRenderer& NewRenderer(ParticleSystem& system)
    {
        return *static_cast<ParticleSystemRenderer*>(
            AddComponent(*system.GetGameObject(), ParticleSystemRenderer::GetClassIDStatic()));
    }
    void Parent(ParticleSystem& child, ParticleSystem& parent)
    {
        child.GetGameObject()->QueryComponent<Transform>()->SetParent(
            parent.GetGameObject()->QueryComponent<Transform>());
    }
    // Builds a mesh with one triangle-list submesh covering the whole index list. The indices go
    // in as given, with no range check here, which lets a test build a mesh whose index points
    // past its vertices. Without colours the colour channel is not set at all. The mesh's instance
    // ID is added to the fixture's m_Objects.
    Mesh& NewMesh(const char* name, const std::vector<Vector3f>& positions, const std::vector<uint16_t>& indices,
                  const std::vector<ColorRGBA32>& colors = {})
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        mesh->SetName(name);
        mesh->SetVertices(positions.data(), positions.size());
        if (!colors.empty())
            mesh->SetColors32(colors.data(), colors.size());
        Mesh::IndexContainer indexBuffer;
        indexBuffer.assign(indices.begin(), indices.end());
        Mesh::SubMeshContainer submeshes(1);
        submeshes[0].indexCount = uint32_t(indices.size());
        submeshes[0].topology = kMeshTopologyTriangles;
        mesh->AssignIndicesAndSubMeshes(indexBuffer, submeshes);
        m_Objects.push_back(mesh->GetInstanceID());
        return *mesh;
    }
    // Vertices of a billboard chunk.
    static const ParticleBillboardVertex* Billboards(const RecordingGfxDevice::RecordingDynamicVBO::Chunk& chunk)
    {
        // Only valid for chunks written in the billboard layout; mesh chunks use
        // ParticleMeshVertex or ParticleMeshVertexNormal. The pointer looks into the chunk's own
        // bytes, so it dangles once the drawn list is cleared.
        return reinterpret_cast<const ParticleBillboardVertex*>(chunk.bytes.data());
    }

    // A member rather than something SetUp creates, so it exists before SetUp runs and is still
    // there while TearDown does its work.
    ScopedRecordingGfxDevice m_Gfx;
    // The recorder behind the drawing tests: drawn holds the finished chunks, requests counts the
    // reservations asked for, and chunkFill and refuseChunks control what a reservation hands out.
    RecordingGfxDevice::RecordingDynamicVBO& Chunks() { return m_Gfx.device.dynamicVBO; }
};

// ---- colour and size modules ----------------------------------------------------------------------

TEST_F(ParticleRendererTest, ColourModulesTintTheRenderCopyByTheirGradient)
{
    ParticleBuffer buffer;
    FillParticles(buffer, 4);
    // One particle that is not white shows that the module multiplies the particle's colour
    // instead of replacing it. It shares age 0.5 with white particle 2, so the two differ by their
    // base colour alone.
    buffer.color[1] = ColorRGBA32(128, 128, 128, 128);
    const float ages[] = {0.0f, 0.5f, 0.5f, 1.0f};
    for (size_t i = 0; i < 4; ++i)
        SetAge(buffer, i, ages[i]);

    struct Case
    {
        // Worked through for particle 1 of the first case: at age 0.5 the gradient is white with
        // alpha about 128, so RGB stays 128 × 256 >> 8 = 128 and alpha becomes 128 × 129 >> 8 =
        // 64. In the constant case its green is 128 × 129 >> 8 = 64 and its blue 128 × 1 >> 8 = 0.
        const char* name;
        int state;
        ColorRGBA32 constant;
        ColorRGBA32 expected[4];
    } cases[] = {
        // Opaque white to transparent white: RGB kept, alpha falling to 0 at death.
        {"white to transparent", kMinMaxCurve, ColorRGBA32(),
         {{255, 255, 255, 255}, {128, 128, 128, 64}, {255, 255, 255, 128}, {255, 255, 255, 0}}},
        // A constant: c × (g + 1) >> 8 per channel, on white and on grey.
        {"constant orange", kMinMaxConstant, ColorRGBA32(255, 128, 0, 255),
         {{255, 128, 0, 255}, {128, 64, 0, 128}, {255, 128, 0, 255}, {255, 128, 0, 255}}},
    };
    for (const Case& c : cases)
    {
        ColorOverLifetimeModule module;
        module.enabled = 1;
        module.color.state = MinMaxState(c.state);
        module.color.maxColor = c.constant;
        // The gradient is filled in for both cases; in the constant case the expected orange shows
        // that only maxColor counts there.
        Gradient& g = module.color.maxGradient;
        g.m_Keys[0] = ColorRGBA32(255, 255, 255, 255);
        g.m_Keys[1] = ColorRGBA32(255, 255, 255, 0);
        // A new copy for each case, because Apply tints in place and the second case would
        // otherwise start from colours already tinted by the first.
        RenderArrays render(buffer);
        module.Apply(buffer, render.data.colors, 0, 4);
        for (size_t i = 0; i < 4; ++i)
        {
            const ColorRGBA32 got = render.data.colors[i], want = c.expected[i];
            // One step of tolerance covers the rounding of the gradient's midpoint: alpha 127
            // gives 255 × 128 >> 8 = 127, alpha 128 gives 255 × 129 >> 8 = 128.
            EXPECT_NEAR(want.r, got.r, 1) << c.name << " particle " << i;
            EXPECT_NEAR(want.g, got.g, 1) << c.name << " particle " << i;
            EXPECT_NEAR(want.b, got.b, 1) << c.name << " particle " << i;
            EXPECT_NEAR(want.a, got.a, 1) << c.name << " particle " << i;
        }
        // The particles' own colours are the base of the next frame and stay as they were.
        EXPECT_EQ(ColorRGBA32(128, 128, 128, 128), buffer.color[1]) << c.name;
    }
}

// Applies the module twice to the same seeds but with different ages and speeds, and wants
// identical colours. A colour that depended on anything but the seed would flicker as the particle
// moved or aged.
TEST_F(ParticleRendererTest, ARandomColourBetweenTwoColoursStaysFixedPerParticle)
{
    ParticleBuffer buffer;
    FillParticles(buffer, 64);
    ColorBySpeedModule module;
    module.enabled = 1;
    module.color.state = kMinMaxRandomCurves;
    module.color.minColor = ColorRGBA32(0, 0, 0, 255);
    module.color.maxColor = ColorRGBA32(255, 255, 255, 255);
    module.speedRange[0] = 0.0f;
    module.speedRange[1] = 10.0f;
    RenderArrays first(buffer);
    module.Apply(buffer, first.data.colors, 0, 64);
    // Other ages and speeds: the colour comes from the seed only.
    for (size_t i = 0; i < 64; ++i)
    {
        // Speeds run from 0 to 63, so they cover the module's range of 0 to 10 and go well beyond
        // it; ages run from 0 to 63/64.
        SetAge(buffer, i, float(i) / 64.0f);
        buffer.velocity[i] = Vector3f(float(i), 0.0f, 0.0f);
    }
    RenderArrays second(buffer);
    module.Apply(buffer, second.data.colors, 0, 64);
    int distinct = 0;
    for (size_t i = 0; i < 64; ++i)
    {
        EXPECT_EQ(first.data.colors[i], second.data.colors[i]) << i;
        // The byte of the seed plus the module's offset, computed here.
        const uint32_t b = RandomByteFromSeed(buffer.randomSeed[i], 0x40EB95E4u);
        // Two fixed-point steps: black to white blended by the byte b, then the white particle
        // tinted by the result. For b = 128 the blend is 255 × 128 >> 8 = 127 and the tint 255 ×
        // (127 + 1) >> 8 = 127. The comparison is exact, so changing either rounding breaks it.
        EXPECT_EQ(uint8_t((255u * (((255u * b) >> 8) + 1u)) >> 8), second.data.colors[i].r) << i;
        distinct += first.data.colors[i] != first.data.colors[0];
    }
    // Guards against a module that gives one and the same colour to everybody, which the
    // comparison of the two passes alone would accept. More than 32 of the 64 must differ from
    // particle 0.
    EXPECT_GT(distinct, 32);
}

TEST_F(ParticleRendererTest, SizeModulesScaleByTheirCurveAndNeverBelowZero)
{
    ParticleBuffer buffer;
    FillParticles(buffer, 5);
    const float speeds[] = {0.0f, 5.0f, 10.0f, 20.0f, 2.5f};
    // The factors 0.6 and 0.8 make a unit direction, so the length of the velocity is exactly the
    // speed listed, and a module looking at a single component would get a wrong size.
    for (size_t i = 0; i < 5; ++i)
        buffer.velocity[i] = Vector3f(0.0f, speeds[i] * 0.6f, speeds[i] * 0.8f);
    // Its length is the root of 1.5² + 2², which is 2.5. The module must take the speed of both
    // velocities together: 2.5 alone would give size 1.25, the sum of 5 gives 1.5.
    buffer.animatedVelocity[4] = Vector3f(0.0f, 1.5f, 2.0f); // 2.5 more along the same direction: 5

    SizeBySpeedModule bySpeed;
    bySpeed.enabled = 1;
    bySpeed.size.SetCurve(1.0f, Line(1.0f, 2.0f));
    bySpeed.speedRange[0] = 0.0f;
    bySpeed.speedRange[1] = 10.0f;
    RenderArrays render(buffer);
    bySpeed.Apply(buffer, render.data.sizes, 0, 5);
    // Base size 1 times a curve going from 1 to 2 over speeds 0 to 10. Speed 5 is halfway and
    // gives 1.5; speed 20 is past the range and is held at its end, giving 2 and not 3.
    const float expected[] = {1.0f, 1.5f, 2.0f, 2.0f, 1.5f};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(expected[i], render.data.sizes[i], 1e-4f) << "speed " << speeds[i];

    // A curve falling below 0 gives size 0, never a negative size; a negative constant the same.
    struct Case
    {
        const char* name;
        MinMaxCurve curve;
    } cases[2];
    cases[0].name = "falling curve";
    cases[0].curve.SetCurve(1.0f, Line(1.0f, -3.0f));
    cases[1].name = "negative constant";
    cases[1].curve.SetConstant(-2.0f);
    for (const Case& c : cases)
    {
        SizeOverLifetimeModule overLifetime;
        overLifetime.enabled = 1;
        overLifetime.size = c.curve;
        for (size_t i = 0; i < 5; ++i)
            SetAge(buffer, i, float(i) / 4.0f);
        RenderArrays sizes(buffer);
        overLifetime.Apply(buffer, sizes.data.sizes, 0, 5);
        for (size_t i = 0; i < 5; ++i)
        {
            // The falling curve is 1 - 4 × age, so at ages 0, 0.25, 0.5, 0.75 and 1 it reads 1, 0,
            // -1, -2 and -3, and the sizes must be 1, 0, 0, 0 and 0. The base size is 1, so the
            // size equals the clamped factor.
            const float want = c.curve.state == kMinMaxConstant ? 0.0f : std::max(0.0f, 1.0f - 4.0f * (float(i) / 4.0f));
            EXPECT_NEAR(want, sizes.data.sizes[i], 1e-4f) << c.name << " particle " << i;
            EXPECT_GE(sizes.data.sizes[i], 0.0f) << c.name;
        }
    }
}

// ---- texture sheet animation -----------------------------------------------------------------------

TEST_F(ParticleRendererTest, TheTextureSheetPlacesEachParticleInTheSheet)
{
    struct Case
    {
        // Frame positions are a fraction of the whole sheet. A whole-sheet position is the
        // fractional part of cycles × age: 2 × 0.5 = 1 wraps to 0. A single row gives (row +
        // fraction) / tilesY: row 2 at half life is 2.5 / 4 = 0.625. Row 6 of 4 gives 6 / 4 = 1.5,
        // so a row outside the grid is not folded back here.
        const char* name;
        int tilesX, tilesY, type, rowIndex;
        float cycles;
        float age;
        float expected;
    } cases[] = {
        {"4 x 4 at half life", 4, 4, TextureSheetAnimationModule::kWholeSheet, 0, 1.0f, 0.5f, 0.5f},
        {"two cycles at a quarter", 4, 4, TextureSheetAnimationModule::kWholeSheet, 0, 2.0f, 0.25f, 0.5f},
        {"two cycles wrap at half life", 4, 4, TextureSheetAnimationModule::kWholeSheet, 0, 2.0f, 0.5f, 0.0f},
        {"row 2 of 4 at its start", 4, 4, TextureSheetAnimationModule::kSingleRow, 2, 1.0f, 0.0f, 0.5f},
        {"row 2 of 4 at half life", 4, 4, TextureSheetAnimationModule::kSingleRow, 2, 1.0f, 0.5f, 0.625f},
        {"a row beyond the grid", 4, 4, TextureSheetAnimationModule::kSingleRow, 6, 1.0f, 0.0f, 1.5f},
    };
    for (const Case& c : cases)
    {
        ParticleBuffer buffer;
        FillParticles(buffer, 1);
        SetAge(buffer, 0, c.age);
        TextureSheetAnimationModule module;
        module.enabled = 1;
        module.tilesX = c.tilesX;
        module.tilesY = c.tilesY;
        module.animationType = c.type;
        module.rowIndex = c.rowIndex;
        module.cycles = c.cycles;
        float frame = -1.0f;
        module.Apply(buffer, &frame, 0, 1);
        // A whole-sheet position wraps: just below 1 is just above 0.
        float off = std::fabs(c.expected - frame);
        if (c.type == TextureSheetAnimationModule::kWholeSheet)
            off = std::min(off, 1.0f - off);
        EXPECT_NEAR(0.0f, off, 1e-5f) << c.name << ": " << frame;
    }

    // A single row keeps every position inside its row over the whole life.
    ParticleBuffer buffer;
    FillParticles(buffer, 101);
    // Dividing by 101 keeps the oldest particle at 100/101, short of the end of its life, so the
    // fraction within the row does not reach 1.
    for (size_t i = 0; i < 101; ++i)
        SetAge(buffer, i, float(i) / 101.0f);
    TextureSheetAnimationModule row;
    row.enabled = 1;
    row.tilesX = row.tilesY = 4;
    row.animationType = TextureSheetAnimationModule::kSingleRow;
    row.rowIndex = 2;
    std::vector<float> frames(101);
    row.Apply(buffer, frames.data(), 0, 101);
    for (float f : frames)
    {
        // Row 2 of 4 covers 0.5 up to but not including 0.75. The oldest particle comes to (2 +
        // 100/101) / 4, about 0.7475; reaching 0.75 would show the first tile of the next row.
        EXPECT_GE(f, 0.5f);
        EXPECT_LT(f, 0.75f);
    }
}

// With randomRow set, the row comes from the particle's seed. The test decodes the row from the
// frame position at four ages and checks it against the seed and against the row seen at the first
// age, so a particle cannot jump between rows as it ages.
TEST_F(ParticleRendererTest, ARandomRowIsFixedPerParticleForItsWholeLife)
{
    ParticleBuffer buffer;
    FillParticles(buffer, 40);
    TextureSheetAnimationModule module;
    module.enabled = 1;
    module.tilesX = 3;
    module.tilesY = 5;
    module.animationType = TextureSheetAnimationModule::kSingleRow;
    module.randomRow = 1;
    std::vector<int> rows(40, -1);
    int rowsSeen = 0;
    std::vector<bool> seen(5, false);
    for (float age : {0.0f, 0.3f, 0.6f, 0.99f})
    {
        for (size_t i = 0; i < 40; ++i)
            SetAge(buffer, i, age);
        std::vector<float> frames(40);
        module.Apply(buffer, frames.data(), 0, 40);
        for (size_t i = 0; i < 40; ++i)
        {
            // Multiplying by the five rows undoes the division in Apply, and the integer part is
            // the row. The small offset keeps a position exactly on a row's start from rounding
            // down into the row before. At age 0.99 the offset is still too small to push the
            // particle into the next row.
            const int row = int(std::floor(frames[i] * 5.0f + 1e-4f));
            // A random value of 0.45 gives 5 × 0.45 = 2.25, hence row 2. The three columns play no
            // part in choosing the row.
            const int expected = int(std::floor(5.0f * Random01FromSeed(buffer.randomSeed[i], 0xAF502044u)));
            EXPECT_EQ(expected, row) << "particle " << i << " at age " << age;
            if (rows[i] == -1)
                rows[i] = row;
            EXPECT_EQ(rows[i], row) << "particle " << i;
            if (!seen[size_t(row)])
            {
                seen[size_t(row)] = true;
                ++rowsSeen;
            }
        }
    }
    // Forty seeds should reach nearly every one of the five rows. This rejects a module that is
    // stable merely because it puts all particles in the same row.
    EXPECT_GE(rowsSeen, 4);
}

// ---- gathering -------------------------------------------------------------------------------------

TEST_F(ParticleRendererTest, ARendererDrawsItsSystemAndTheDescendantsWithoutARenderer)
{
    // root (renderer) → child (renderer) → grandchild (none); root → other (none), local space.
    ParticleSystem& root = NewSystem("Root");
    ParticleSystem& child = NewSystem("Child");
    ParticleSystem& grandchild = NewSystem("Grandchild");
    ParticleSystem& other = NewSystem("Other", Vector3f(10.0f, 0.0f, 0.0f));
    Parent(child, root);
    Parent(grandchild, child);
    Parent(other, root);
    // A quarter turn together with the offset of 10 tells positions from velocities after
    // gathering: a position is turned and moved, a velocity is only turned. Without local space
    // the particle would be taken as already being in world space.
    other.GetGameObject()->QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707964f));
    other.settings->localSpace = true;
    NewRenderer(root);
    NewRenderer(child);
    FillParticles(root.particles, 2);
    FillParticles(child.particles, 3);
    FillParticles(grandchild.particles, 4);
    FillParticles(other.particles, 1);
    other.particles.position[0] = Vector3f(1.0f, 0.0f, 0.0f);
    other.particles.velocity[0] = Vector3f(0.0f, 2.0f, 0.0f);
    // A marker size, so that the start of the grandchild's range can be recognised in the gathered
    // arrays.
    grandchild.particles.size[0] = 7.0f;

    // Counting comes first because its result sizes the arrays that gathering then fills; both
    // walk the hierarchy under the same rule, so the counts and the final offsets have to agree.
    int rootCount = 0, childCount = 0;
    ParticleSystem::CountRenderedParticles(rootCount, root, true);
    ParticleSystem::CountRenderedParticles(childCount, child, true);
    EXPECT_EQ(2 + 1, rootCount);  // not the child's, nor its grandchild's
    EXPECT_EQ(3 + 4, childCount); // the grandchild is the child's

    ParticleBuffer gathered;
    gathered.Resize(size_t(childCount));
    ParticleRenderData data;
    data.Allocate(childCount);
    // Gathering writes from this offset and moves it on past what it wrote, which lets several
    // systems fill one array one after another. Here it goes from 0 to 3 + 4 = 7.
    size_t offset = 0;
    ParticleSystem::GatherRenderedParticles(offset, gathered, data, child, true, false);
    EXPECT_EQ(7u, offset);
    EXPECT_EQ(7.0f, data.sizes[3]); // the grandchild follows the child's three

    ParticleBuffer fromRoot;
    fromRoot.Resize(size_t(rootCount));
    ParticleRenderData rootData;
    rootData.Allocate(rootCount);
    offset = 0;
    ParticleSystem::GatherRenderedParticles(offset, fromRoot, rootData, root, true, false);
    ASSERT_EQ(3u, offset);
    // The local-space particle in world space: turned a quarter about z, moved by (10, 0, 0).
    ExpectNearVector(Vector3f(10.0f, 1.0f, 0.0f), fromRoot.position[2], 1e-5f, "position");
    // The velocity (0, 2, 0) turned a quarter about z is (-2, 0, 0). Had the system's position
    // been applied as well, x would be 8.
    ExpectNearVector(Vector3f(-2.0f, 0.0f, 0.0f), fromRoot.velocity[2], 1e-5f, "velocity");
}

// One system in the hierarchy with a texture sheet is enough to create the frames array for the
// whole gathered range. Systems without a sheet share that array, so their part must be filled
// with 0, or their particles would show whatever the memory held.
TEST_F(ParticleRendererTest, FramesOfARangeWithoutTheSheetAreZeroOnceTheArrayExists)
{
    ParticleSystem& root = NewSystem("Sheet");
    ParticleSystem& plain = NewSystem("Plain");
    Parent(plain, root);
    TextureSheetAnimationModule sheet;
    sheet.enabled = 1;
    // The system is only lent a pointer to this local module, which is why it is taken away again
    // at the end: the system lives on after the module has gone out of scope.
    root.textureSheetAnimation = &sheet;
    FillParticles(root.particles, 2);
    FillParticles(plain.particles, 2);
    SetAge(root.particles, 0, 0.25f);
    SetAge(root.particles, 1, 0.75f);
    ParticleBuffer gathered;
    gathered.Resize(4);
    ParticleRenderData data;
    data.Allocate(4);
    size_t offset = 0;
    ParticleSystem::GatherRenderedParticles(offset, gathered, data, root, true, false);
    ASSERT_NE(nullptr, data.frames);
    // With the module's default settings the frame position equals the normalised age, so ages
    // 0.25 and 0.75 come back unchanged. Gather created the array itself, as the test calls only
    // Allocate.
    EXPECT_NEAR(0.25f, data.frames[0], 1e-5f);
    EXPECT_NEAR(0.75f, data.frames[1], 1e-5f);
    EXPECT_EQ(0.0f, data.frames[2]);
    EXPECT_EQ(0.0f, data.frames[3]);
    root.textureSheetAnimation = nullptr;
}

// Writes the bounds into the system's state by hand and calls only FinishUpdate, so the box
// checked is the one handed over at the end of an update and not one derived from the particles.
TEST_F(ParticleRendererTest, TheRendererTakesTheBoundsItsSystemFinishesWith)
{
    ParticleSystem& system = NewSystem("Bounded", Vector3f(5.0f, 0.0f, 0.0f));
    ParticleSystemRenderer& renderer = NewRenderer(system);
    FillParticles(system.particles, 2);
    // A world-space box around (5, 2, 0): in the renderer's space around (0, 2, 0).
    system.state->boundsMin = Vector3f(4.0f, 1.0f, -1.0f);
    system.state->boundsMax = Vector3f(6.0f, 3.0f, 1.0f);
    system.FinishUpdate();
    const AABB& world = renderer.GetWorldAABB();
    ExpectNearVector(Vector3f(5.0f, 2.0f, 0.0f), world.GetCenter(), 1e-5f, "world centre");
    // The extent is half the size of the box: from 4 to 6 in x gives a centre of 5 and an extent
    // of 1.
    ExpectNearVector(Vector3f(1.0f, 1.0f, 1.0f), world.GetExtent(), 1e-5f, "world extent");
    // The local box is the world box taken back through the transform: centre 5 less the system's
    // position of 5 leaves x = 0.
    ExpectNearVector(Vector3f(0.0f, 2.0f, 0.0f), renderer.GetTransformInfo().localAABB.GetCenter(), 1e-5f,
                     "local centre");
}

// ---- sorting ---------------------------------------------------------------------------------------

TEST(ParticleSort, OrdersAsStdSortInPlaceByCycleSwapsOnTheStackAndOnTheHeap)
{
    // A fixed seed gives the same run each time, so a failure can be reproduced.
    std::mt19937 random(84);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Matrix4x4f view;
    // A tilted axis gives the view's depth row parts of x, y and z alike, so a sort that looked
    // only at world z would fail.
    view.SetTR(Vector3f(0.5f, -1.0f, -3.0f), AxisAngleToQuaternion(Normalize(Vector3f(1, 2, 3)), 0.7f));
    for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(247), size_t(248), size_t(249), size_t(3000)})
        for (int mode : {kParticleSortByDistance, kParticleSortYoungestFirst, kParticleSortOldestFirst})
            for (bool withRenderData : {false, true})
            {
                // The outer loops cover an empty, a single and a pair of particles, three
                // neighbouring sizes around 248 where an off-by-one at a storage limit would show,
                // and a large buffer. Each runs in every sort mode, with and without render
                // arrays.
                ParticleBuffer buffer;
                FillParticles(buffer, n);
                std::vector<float> key(n);
                for (size_t i = 0; i < n; ++i)
                {
                    buffer.position[i] = Vector3f(unit(random) * 20 - 10, unit(random) * 20 - 10, unit(random) * 20 - 10);
                    buffer.lifetime[i] = unit(random) * 2.0f;
                    // The seed serves as a tag holding the original index, so after the sort it
                    // tells where the particle in each place came from.
                    buffer.randomSeed[i] = uint32_t(i);
                    const Vector3f d(view.Get(2, 0), view.Get(2, 1), view.Get(2, 2));
                    // Repeats the sorter's key: depth or age times 40000, cut to an integer and
                    // sorted upwards. The view looks down -z, so the farthest particle has the
                    // smallest key and comes first. The sign is flipped for oldest first. The
                    // view's translation is left out, since it shifts all keys alike. The largest
                    // depth, about 17.3, gives about 693000, far inside 32 bits.
                    key[i] = mode == kParticleSortByDistance ? Dot(buffer.position[i], d) * 40000.0f
                             : mode == kParticleSortYoungestFirst ? (2.0f - buffer.lifetime[i]) * 40000.0f
                                                                  : (2.0f - buffer.lifetime[i]) * -40000.0f;
                }
                // The oracle: std::sort of the integer keys and the permutation it gives.
                std::vector<size_t> order(n);
                std::iota(order.begin(), order.end(), size_t(0));
                // Compares the truncated integers and not the floats, because keys such as 12.2
                // and 12.9 are a tie for the sorter.
                std::sort(order.begin(), order.end(),
                          [&](size_t a, size_t b) { return int32_t(key[a]) < int32_t(key[b]); });
                ParticleRenderData data;
                if (withRenderData)
                {
                    data.Allocate(int(n));
                    for (size_t i = 0; i < n; ++i)
                    {
                        // The render arrays are tagged with the same index, so they show whether
                        // each size and colour moved along with its particle. Floats hold indices
                        // up to 3000 exactly.
                        data.sizes[i] = float(i);
                        data.colors[i] = ColorRGBA32(uint8_t(i), uint8_t(i >> 8), 0, 0);
                    }
                }
                ParticleSystemRenderer::SortParticles(view, buffer, mode, data, withRenderData);
                for (size_t i = 0; i < n; ++i)
                {
                    const uint32_t was = buffer.randomSeed[i];
                    // Must stop the test rather than merely report, because the value is used as
                    // an index into key just below.
                    ASSERT_LT(was, n);
                    // Equal keys may come in any order: the key at each place is what counts.
                    EXPECT_EQ(int32_t(key[order[i]]), int32_t(key[was])) << "n " << n << " mode " << mode << " at " << i;
                    if (withRenderData)
                    {
                        EXPECT_EQ(float(was), data.sizes[i]);
                        EXPECT_EQ(uint8_t(was), data.colors[i].r);
                    }
                }
                // Every particle once: a permutation of the seeds.
                std::vector<uint32_t> seeds(buffer.randomSeed.begin(), buffer.randomSeed.end());
                std::sort(seeds.begin(), seeds.end());
                for (size_t i = 0; i < n; ++i)
                    ASSERT_EQ(uint32_t(i), seeds[i]);
            }
}

// States the direction of each mode in plain values, apart from the key formula of the test above,
// so a sign wrong in both the sorter and that formula would still be noticed.
TEST(ParticleSort, YoungestOldestAndFarthestComeFirst)
{
    ParticleBuffer buffer;
    FillParticles(buffer, 3);
    const float lifetimes[] = {1.0f, 1.9f, 0.2f}; // ages 1, 0.1, 1.8 of 2
    const float depths[] = {-5.0f, -20.0f, -1.0f};
    for (size_t i = 0; i < 3; ++i)
    {
        buffer.lifetime[i] = lifetimes[i];
        buffer.position[i] = Vector3f(0.0f, 0.0f, depths[i]);
        buffer.randomSeed[i] = uint32_t(i);
    }
    // Particle 1 is the youngest at age 0.1 and also the farthest at depth -20, particle 2 the
    // oldest at age 1.8 and the nearest at -1. Hence only oldest first begins with 2.
    struct Case
    {
        int mode;
        uint32_t first, last;
    } cases[] = {{kParticleSortYoungestFirst, 1, 2}, {kParticleSortOldestFirst, 2, 1}, {kParticleSortByDistance, 1, 2}};
    for (const Case& c : cases)
    {
        // The buffer is not reset between cases, so each sort starts from the order the last one
        // left; the tags in the seeds keep the particles recognisable. The render arrays stay
        // unallocated, which the final false allows.
        ParticleRenderData none;
        ParticleSystemRenderer::SortParticles(Matrix4x4f::identity, buffer, c.mode, none, false);
        EXPECT_EQ(c.first, buffer.randomSeed[0]) << "mode " << c.mode;
        EXPECT_EQ(c.last, buffer.randomSeed[2]) << "mode " << c.mode;
    }
}

// ---- billboards ------------------------------------------------------------------------------------

struct BillboardCase
{
    ParticleBuffer buffer;
    ParticleRenderData data;
    ParticleSystemRendererSettings settings;
    BillboardParams params;
    ParticleBillboardVertex quad[4];

    // One particle with its quad. The size goes into both the buffer and the render copy, and the
    // limit of 1000 view widths keeps the size cap out of the way. Change settings, velocity or
    // frames after construction, then call Build and then Generate, since Generate works from the
    // parameters Build derived. A frames array is allocated here but its value is left to the
    // test.
    BillboardCase(int mode, const Vector3f& position, float size, bool frames = false)
    {
        FillParticles(buffer, 1);
        buffer.position[0] = position;
        buffer.size[0] = size;
        data.Allocate(1);
        data.colors[0] = buffer.color[0];
        data.sizes[0] = size;
        if (frames)
            data.AllocateFrames();
        settings.renderMode = mode;
        settings.maxParticleSize = 1000.0f;
    }
    // A perspective camera at the origin looking down −z, its far plane 100 wide at 100.
    void Build(int tilesX = 1, int tilesY = 1, bool orthographic = false, float farWidth = 100.0f)
    {
        // The zero vector is the camera's velocity, so stretched quads follow the particle's own
        // movement. Whether frames exist is passed in as a flag: without them the tile counts have
        // no effect.
        params.Build(Matrix4x4f::identity, settings, Vector3f(0.0f, 0.0f, 0.0f), orthographic, farWidth, 100.0f,
                     tilesX, tilesY, data.frames != nullptr);
    }
    void Generate()
    {
        ParticleSystemRenderer::GenerateBillboards(params, settings, Matrix4x4f::identity, Matrix4x4f::identity, buffer,
                                                   data, quad, 0, 1, settings.renderMode);
    }
    // Half the length of the cross product of the diagonals, which is the area of a flat quad. For
    // a 2 × 2 square the diagonals (2, -2, 0) and (-2, -2, 0) give 8 / 2 = 4. A quad collapsed to
    // a line or a point gives 0.
    float Area() const
    {
        const Vector3f d1 = quad[2].position - quad[0].position, d2 = quad[3].position - quad[1].position;
        return 0.5f * Magnitude(Cross(d1, d2));
    }
};

TEST(ParticleBillboards, CornersOfTheFourOrientations)
{
    // Size 2 at view (0, 0, −10), rotation 0: the camera-facing quad's corners.
    BillboardCase facing(kParticleModeBillboard, Vector3f(0.0f, 0.0f, -10.0f), 2.0f);
    facing.Build();
    facing.Generate();
    // Corners run top left, top right, bottom right, bottom left, half the size from the centre in
    // x and in y. The texture rectangles below follow the same order.
    const Vector3f expected[4] = {{-1, 1, -10}, {1, 1, -10}, {1, -1, -10}, {-1, -1, -10}};
    for (int c = 0; c < 4; ++c)
        ExpectNearVector(expected[c], facing.quad[c].position, 1e-5f, "camera-facing corner");

    // Lying and upright quads: corners 1 from the centre along ±axisU and ±axisV.
    for (int mode : {kParticleModeHorizontal, kParticleModeVertical})
    {
        BillboardCase lying(mode, Vector3f(0.0f, 0.0f, -10.0f), 2.0f);
        lying.Build();
        lying.Generate();
        const BillboardParams& p = lying.params;
        const Vector3f c(0.0f, 0.0f, -10.0f);
        // Here the corners lie on the axes and not between them, in the order +U, +V, -U, -V, each
        // half the size from the centre. The axes are read from the parameters first and checked
        // on their own further down, so a wrong axis and a wrong corner fail separately.
        const Vector3f want[4] = {c + p.axisU, c + p.axisV, c - p.axisU, c - p.axisV};
        for (int k = 0; k < 4; ++k)
        {
            ExpectNearVector(want[k], lying.quad[k].position, 1e-5f, "plane corner");
            EXPECT_NEAR(1.0f, Magnitude(lying.quad[k].position - c), 1e-5f) << "mode " << mode;
        }
        // The identity view: horizontal axes −x and z, vertical ones x (from the view's z row) and y.
        if (mode == kParticleModeHorizontal)
        {
            ExpectNearVector(Vector3f(-1, 0, 0), p.axisU, 1e-6f, "horizontal u");
            ExpectNearVector(Vector3f(0, 0, 1), p.axisV, 1e-6f, "horizontal v");
        }
        else
        {
            ExpectNearVector(Vector3f(1, 0, 0), p.axisU, 1e-6f, "vertical u");
            ExpectNearVector(Vector3f(0, 1, 0), p.axisV, 1e-6f, "vertical v");
        }
    }
}

// Compares the width and height of the quad with the size expected after the cap. A perspective
// view narrows towards the eye, so the cap shrinks with depth, while an orthographic view has one
// width throughout.
TEST(ParticleBillboards, TheSizeLimitIsAShareOfTheViewWidthAtTheParticlesDepth)
{
    struct Case
    {
        const char* name;
        bool orthographic;
        // For the first case the view is 100 × 50 / 100 = 50 wide, the cap is 0.1 × 50 = 5 and
        // size 40 becomes 5. Size 2 is below that cap and stays. At depth 0 the view has no width,
        // so the cap is 0 and the quad vanishes.
        float depth, size, maxParticleSize, expectedSize;
    } cases[] = {
        // Perspective: far width 100 at 100, so the view is 50 wide at depth 50; a share of 0.1 is 5.
        {"far and large", false, -50.0f, 40.0f, 0.1f, 5.0f},
        {"near and small", false, -50.0f, 2.0f, 0.1f, 2.0f},
        {"at the eye", false, 0.0f, 2.0f, 0.5f, 0.0f},
        // Orthographic: the same 100 × 0.1 at every depth.
        {"orthographic near", true, -1.0f, 40.0f, 0.1f, 10.0f},
        {"orthographic far", true, -90.0f, 40.0f, 0.1f, 10.0f},
    };
    for (const Case& c : cases)
    {
        BillboardCase b(kParticleModeBillboard, Vector3f(0.0f, 0.0f, c.depth), c.size);
        // Replaces the constructor's very large limit, and has to come before Build, which is
        // given the settings.
        b.settings.maxParticleSize = c.maxParticleSize;
        b.Build(1, 1, c.orthographic);
        b.Generate();
        // Corners 0 and 1 span the width and corners 0 and 3 the height; measuring both shows that
        // the cap scales the quad evenly.
        EXPECT_NEAR(c.expectedSize, b.quad[1].position.x - b.quad[0].position.x, 1e-4f) << c.name;
        EXPECT_NEAR(c.expectedSize, b.quad[0].position.y - b.quad[3].position.y, 1e-4f) << c.name;
    }
}

// Position × tile count gives a frame number whose whole part picks the tile and whose fraction is
// the blend towards the next one. Rows count from the top of the sheet while v grows upwards, so
// the first row has the higher v range.
TEST(ParticleBillboards, SheetFramesPickTheirRectangleAndTheNextForBlending)
{
    struct Case
    {
        // For 0.375 on four tiles: 0.375 × 4 = 1.5, so tile 1 with blend 0.5. Tile 1 is column 1
        // of the top row, u 0.5 to 1 and v 0.5 to 1; the next, tile 2, starts the bottom row at u
        // 0 and v 0 to 0.5.
        float frame;
        int tilesX, tilesY;
        float u0, u1, v0, v1;         // this frame
        float nu0, nu1, nv0, nv1;     // the next
        float blend;
    } cases[] = {
        // 0.5 on 2 × 2: frame 2, the bottom-left tile; next 3, bottom-right; blend 0.
        {0.5f, 2, 2, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f, 0.5f, 0.0f},
        // 0.375 on 2 × 2: 1.5 frames: top-right, half way to the bottom-left (the next row).
        {0.375f, 2, 2, 0.5f, 1.0f, 0.5f, 1.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f},
        // 0.1 on 4 × 1: frame 0 at 0.4 of the way to frame 1.
        {0.1f, 4, 1, 0.0f, 0.25f, 0.0f, 1.0f, 0.25f, 0.5f, 0.0f, 1.0f, 0.4f},
    };
    for (const Case& c : cases)
    {
        BillboardCase b(kParticleModeBillboard, Vector3f(0.0f, 0.0f, -10.0f), 1.0f, true);
        b.data.frames[0] = c.frame;
        b.Build(c.tilesX, c.tilesY);
        b.Generate();
        // Lays the two rectangles out in the corner order of the quad: top left takes (u0, v1),
        // bottom right (u1, v0). A different order would mirror or turn the picture.
        const float want[4][2] = {{c.u0, c.v1}, {c.u1, c.v1}, {c.u1, c.v0}, {c.u0, c.v0}};
        const float next[4][2] = {{c.nu0, c.nv1}, {c.nu1, c.nv1}, {c.nu1, c.nv0}, {c.nu0, c.nv0}};
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(want[k][0], b.quad[k].uv.x, 1e-5f) << "frame " << c.frame << " corner " << k;
            EXPECT_NEAR(want[k][1], b.quad[k].uv.y, 1e-5f) << "frame " << c.frame << " corner " << k;
            EXPECT_NEAR(next[k][0], b.quad[k].nextU, 1e-5f) << "frame " << c.frame << " corner " << k;
            EXPECT_NEAR(next[k][1], b.quad[k].nextV, 1e-5f) << "frame " << c.frame << " corner " << k;
            EXPECT_NEAR(c.blend, b.quad[k].blend, 1e-4f) << "frame " << c.frame;
            // The last component of the tangent channel is written as 0, so no leftover chunk
            // memory reaches the shader.
            EXPECT_EQ(0.0f, b.quad[k].unused);
        }
    }
    // A frame position below 0 or not a number (bad input) shows the first frame, and a grid a
    // script left at 0 or below counts as one tile: nothing divides by zero.
    for (float bad : {-0.5f, std::nanf("")})
    {
        BillboardCase b(kParticleModeBillboard, Vector3f(0.0f, 0.0f, -10.0f), 1.0f, true);
        // With 2 × 2 tiles the first frame is the top left tile, so u runs from 0 to 0.5 and the
        // top corner has v = 1. Not-a-number fails every ordinary comparison, so a clamp has to be
        // written such that it too ends at the first frame.
        b.data.frames[0] = bad;
        b.Build(2, 2);
        b.Generate();
        EXPECT_EQ(0.0f, b.quad[0].uv.x) << bad;
        EXPECT_EQ(1.0f, b.quad[0].uv.y) << bad;
        EXPECT_EQ(0.5f, b.quad[1].uv.x) << bad;
        EXPECT_EQ(0.0f, b.quad[0].blend) << bad;
    }
    // The module's tile counts are plain fields that can hold any value, so readers go through
    // GetTiles, which turns both 0 and -3 into 1.
    TextureSheetAnimationModule empty;
    empty.tilesX = 0;
    empty.tilesY = -3;
    int tilesX = 0, tilesY = 0;
    empty.GetTiles(tilesX, tilesY);
    EXPECT_EQ(1, tilesX);
    EXPECT_EQ(1, tilesY);
    ParticleBuffer one;
    FillParticles(one, 1);
    empty.animationType = TextureSheetAnimationModule::kSingleRow;
    float frame = -1.0f;
    empty.Apply(one, &frame, 0, 1);
    // Asks only that the result is finite; the point is that the grid sizes Apply divides by have
    // been raised to 1 first.
    EXPECT_TRUE(std::isfinite(frame));
    BillboardCase zero(kParticleModeBillboard, Vector3f(0.0f, 0.0f, -10.0f), 1.0f, true);
    zero.data.frames[0] = 0.5f;
    // Hands the raw counts straight to Build, without going through GetTiles, so the parameters
    // need a guard of their own. One tile means the whole texture, u from 0 to 1.
    zero.Build(0, -3);
    zero.Generate();
    EXPECT_EQ(0.0f, zero.quad[0].uv.x);
    EXPECT_EQ(1.0f, zero.quad[1].uv.x);

    // Without frames the whole texture, and the tangent channel repeats it.
    BillboardCase plain(kParticleModeBillboard, Vector3f(0.0f, 0.0f, -10.0f), 1.0f);
    // Asks for 2 × 2 tiles although the case has no frames, to show that the grid is then ignored.
    // The next frame repeats the current one and the blend is 0, so a blending shader shows the
    // plain texture.
    plain.Build(2, 2);
    plain.Generate();
    const float whole[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(whole[k][0], plain.quad[k].uv.x);
        EXPECT_EQ(whole[k][1], plain.quad[k].uv.y);
        EXPECT_EQ(whole[k][0], plain.quad[k].nextU);
        EXPECT_EQ(whole[k][1], plain.quad[k].nextV);
        EXPECT_EQ(0.0f, plain.quad[k].blend);
    }
}

// A stretched quad runs from the particle back along its velocity relative to the camera, with its
// width set at right angles to both that tail and the line of sight. With no relative velocity
// there is no direction to stretch in, and the quad must collapse.
TEST(ParticleBillboards, StretchedQuadsFollowTheVelocityAndHaveNoAreaAtRestInViewSpace)
{
    // Moving along +x at 4 with velocity scale 0.5 and length scale 1: a tail 0.5 × 4 + 1 × 1 = 3 behind.
    BillboardCase moving(kParticleModeStretched, Vector3f(0.0f, 0.0f, -10.0f), 1.0f);
    moving.buffer.velocity[0] = Vector3f(4.0f, 0.0f, 0.0f);
    moving.settings.velocityScale = 0.5f;
    moving.settings.lengthScale = 1.0f;
    moving.Build();
    moving.Generate();
    // Across: the x and y of T × H = (−3, 0, −10) × (0, 0, −10) = (0, −30, 0), normalised.
    ExpectNearVector(Vector3f(0.0f, -0.5f, -10.0f), moving.quad[0].position, 1e-4f, "head + w h");
    // The tail lies 3 behind the head along -x, and both corners are half the size of 1 off the
    // centre line, on the -y side that the cross product points to.
    ExpectNearVector(Vector3f(-3.0f, -0.5f, -10.0f), moving.quad[1].position, 1e-4f, "tail + w h");
    // Length 3 times width 1, which also confirms that the other two corners lie on the opposite
    // side.
    EXPECT_NEAR(3.0f, moving.Area(), 1e-3f);

    // The camera moving with the particle, its whole velocity taken off: at rest in view space.
    BillboardCase resting(kParticleModeStretched, Vector3f(0.0f, 0.0f, -10.0f), 1.0f);
    resting.buffer.velocity[0] = Vector3f(4.0f, 0.0f, 0.0f);
    // The relative velocity is 4 - 1 × 4 = 0. The length scale stays at 1 to show that it adds no
    // tail by itself when there is no direction.
    resting.settings.cameraVelocityScale = 1.0f;
    resting.settings.lengthScale = 1.0f;
    // Calls the parameters' own Build because the helper passes a camera at rest, and this case
    // needs one moving at 4 along x.
    resting.params.Build(Matrix4x4f::identity, resting.settings, Vector3f(4.0f, 0.0f, 0.0f), false, 100.0f, 100.0f, 1,
                         1, false);
    resting.Generate();
    EXPECT_NEAR(0.0f, resting.Area(), 1e-6f);
}

TEST(ParticleBillboards, NormalBlendBendsNormalsFromTheCornersToTheCamera)
{
    for (float blend : {0.0f, 1.0f})
    {
        // Placed off centre at x = 2, so normals measured from the view's origin instead of the
        // quad's centre would point the wrong way and fail.
        BillboardCase b(kParticleModeBillboard, Vector3f(2.0f, 0.0f, -10.0f), 1.0f);
        b.settings.normalBlend = blend;
        b.Build();
        b.Generate();
        for (int k = 0; k < 4; ++k)
        {
            // A blend of 1 gives +z for all four corners, which faces the camera as it looks down
            // -z. A blend of 0 leaves the normal flat in the quad's plane: for the top left corner
            // about (-0.707, 0.707, 0).
            const Vector3f n = b.quad[k].normal;
            if (blend == 1.0f)
                ExpectNearVector(Vector3f(0.0f, 0.0f, 1.0f), n, 1e-5f, "towards the camera");
            else
            {
                EXPECT_NEAR(1.0f, Magnitude(n), 1e-5f) << "corner " << k;
                EXPECT_NEAR(0.0f, n.z, 1e-6f);
                // Along the corner's direction from the centre.
                const Vector3f out = b.quad[k].position - Vector3f(2.0f, 0.0f, -10.0f);
                // Both vectors have length 1, so a dot product of 1 means they point the same way;
                // an inward normal would give -1.
                EXPECT_NEAR(1.0f, Dot(n, out / Magnitude(out)), 1e-5f) << "corner " << k;
            }
        }
    }
}

// ---- mesh particles --------------------------------------------------------------------------------

TEST_F(ParticleRendererTest, TheMeshOfAParticleComesFromItsSeed)
{
    // The random value is cut into equal shares, and a value on a boundary belongs to the lower
    // mesh: 0.5 × 2 = 1 still gives mesh 0, while 0.51 × 2 = 1.02 gives mesh 1. That also keeps
    // 1.0 in range: 1.0 × 4 = 4 gives mesh 3, not 4.
    EXPECT_EQ(0, ParticleSystemRenderer::MeshSourceForRandom(0.5f, 2));
    EXPECT_EQ(1, ParticleSystemRenderer::MeshSourceForRandom(0.51f, 2));
    EXPECT_EQ(0, ParticleSystemRenderer::MeshSourceForRandom(0.25f, 4));
    EXPECT_EQ(3, ParticleSystemRenderer::MeshSourceForRandom(1.0f, 4));
    // Ties the choice to the seed with a fixed offset, so a particle keeps its mesh from frame to
    // frame and after being sorted to another place.
    for (uint32_t seed = 0; seed < 200; ++seed)
        EXPECT_EQ(ParticleSystemRenderer::MeshSourceForRandom(Random01FromSeed(seed, 0xBC524E5Fu), 3),
                  ParticleSystemRenderer::ChooseMeshSource(seed, 3));
}

// Checks that indices are validated when the mesh is assigned, not when it is drawn. Three
// vertices allow indices 0 to 2, and a copy using index 3 would read beyond the vertex array.
TEST_F(ParticleRendererTest, AMeshWithAnIndexPastItsVerticesLeavesItsSlotUnusableWithOneError)
{
    ParticleSystem& system = NewSystem("Meshes");
    ParticleSystemRenderer& renderer = NewRenderer(system);
    Mesh& good = NewMesh("Good", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    // A triangle naming a fourth vertex of three, as a bad file could leave it.
    Mesh& torn = NewMesh("Torn", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 3});
    // Starts capturing before SetMesh, since that is the call expected to log the error, and it
    // must name the mesh so that the user can find it.
    LogCapture capture;
    renderer.SetMesh(0, &good);
    renderer.SetMesh(1, &torn);
    EXPECT_TRUE(capture.ExactlyOneError("'Torn'"));
    EXPECT_EQ(3u, renderer.GetMeshIndices(0).size());
    // The cached index list is left empty, and an empty list is what marks the slot as unusable.
    EXPECT_TRUE(renderer.GetMeshIndices(1).empty());
    MeshParticleSource sources[4];
    EXPECT_EQ(1, renderer.GetMeshSources(sources)); // the first unusable slot ends the list
}

// Draws two copies of one triangle through Render and reads the vertices back: v[0] to v[2] belong
// to the first particle, v[3] to v[5] to the second. The first is white, size 1 and at the origin,
// so it shows the mesh unchanged.
TEST_F(ParticleRendererTest, MeshCopiesAreTintedAndWithoutNormalsGetZeroNormals)
{
    ParticleSystem& system = NewSystem("Meshes");
    ParticleSystemRenderer& renderer = NewRenderer(system);
    renderer.SetRenderMode(kParticleModeMesh);
    Mesh& mesh = NewMesh("Tri", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2},
                         {{200, 100, 50, 255}, {255, 255, 255, 255}, {0, 0, 0, 0}});
    renderer.SetMesh(0, &mesh);
    FillParticles(system.particles, 2);
    system.particles.color[1] = ColorRGBA32(128, 128, 128, 255);
    system.particles.position[1] = Vector3f(5.0f, 0.0f, 0.0f);
    system.particles.size[1] = 2.0f;
    const ChannelAssigns channels = ShaderChannels(true, false);
    renderer.Render(0, channels);
    ASSERT_EQ(1u, Chunks().drawn.size());
    const auto& chunk = Chunks().drawn[0];
    // Bits 0 to 3: position, normal, colour and texture coordinate. The shader asked for normals,
    // so they stay in the layout even though the mesh has none, and must be written as zero.
    EXPECT_EQ(0x0Fu, chunk.channelMask);
    EXPECT_EQ(6u, chunk.vertexCount);
    const ParticleMeshVertexNormal* v = reinterpret_cast<const ParticleMeshVertexNormal*>(chunk.bytes.data());
    // White leaves the mesh colours; (128, 128, 128, 255) halves them: 128 × (c + 1) >> 8.
    EXPECT_EQ(ColorRGBA32(200, 100, 50, 255), v[0].color);
    // Red is 128 × 201 >> 8 = 100, green 128 × 101 >> 8 = 50 and blue 128 × 51 >> 8 = 25; alpha
    // 255 × 256 >> 8 stays 255.
    EXPECT_EQ(ColorRGBA32(100, 50, 25, 255), v[3].color);
    EXPECT_EQ(ColorRGBA32(128, 128, 128, 255), v[4].color);
    ExpectNearVector(Vector3f(7.0f, 0.0f, 0.0f), v[3].position, 1e-5f, "scaled by 2 and placed at (5, 0, 0)");
    for (int k = 0; k < 6; ++k)
        ExpectNearVector(Vector3f(0.0f, 0.0f, 0.0f), v[k].normal, 0.0f, "a mesh without normals");
    // The second copy's indices are the mesh's own plus 3, the number of vertices already in the
    // chunk.
    const std::vector<uint16_t> indices = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(indices, chunk.indices);
    // Without normals in the shader the 24-byte layout.
    Chunks().drawn.clear();
    renderer.Render(0, ShaderChannels(false, false));
    ASSERT_EQ(1u, Chunks().drawn.size());
    // The same mask without bit 1, the normal. The colour check after it reads through the smaller
    // struct, so a stride that did not match the mask would show up there.
    EXPECT_EQ(0x0Du, Chunks().drawn[0].channelMask);
    EXPECT_EQ(ColorRGBA32(100, 50, 25, 255),
              reinterpret_cast<const ParticleMeshVertex*>(Chunks().drawn[0].bytes.data())[3].color);
}

// Two limits decide how many copies share a chunk: vertices must be reachable by 16-bit indices,
// and a chunk holds at most 32000 indices. The cases are built so that each limit applies in turn.
TEST_F(ParticleRendererTest, MeshChunksStayWithinTheVertexAndIndexLimits)
{
    struct Case
    {
        const char* name;
        // Two copies of 40000 vertices would need 80000, more than 16 bits can address, so each
        // gets its own chunk. With 36 indices per copy, 32000 / 36 gives 888 whole copies, using
        // just 21312 vertices; the 889th particle opens a second chunk.
        size_t vertices, indices, particles;
        std::vector<uint32_t> perChunk;
    } cases[] = {
        {"40000 vertices: one per chunk", 40000, 3, 3, {1, 1, 1}},
        {"24 vertices and 36 indices: 888 by the index limit", 24, 36, 889, {888, 1}},
    };
    for (const Case& c : cases)
    {
        ParticleSystem& system = NewSystem(c.name);
        ParticleSystemRenderer& renderer = NewRenderer(system);
        renderer.SetRenderMode(kParticleModeMesh);
        std::vector<Vector3f> positions(c.vertices, Vector3f(0.0f, 0.0f, 0.0f));
        std::vector<uint16_t> indices(c.indices);
        // The modulo keeps indices valid when there are more of them than vertices: 36 indices
        // over 24 vertices run from 0 to 23 and then from 0 to 11.
        for (size_t i = 0; i < c.indices; ++i)
            indices[i] = uint16_t(i % c.vertices);
        renderer.SetMesh(0, &NewMesh(c.name, positions, indices));
        FillParticles(system.particles, c.particles);
        Chunks().drawn.clear();
        renderer.Render(0, ShaderChannels(false, false));
        ASSERT_EQ(c.perChunk.size(), Chunks().drawn.size()) << c.name;
        for (size_t k = 0; k < c.perChunk.size(); ++k)
        {
            const auto& chunk = Chunks().drawn[k];
            EXPECT_EQ(c.perChunk[k] * c.vertices, chunk.vertexCount) << c.name << " chunk " << k;
            ASSERT_EQ(c.perChunk[k] * c.indices, chunk.indices.size()) << c.name << " chunk " << k;
            EXPECT_LE(chunk.indices.size(), 32000u);
            // Each copy's indices step past the copies before it in the chunk.
            EXPECT_EQ(uint16_t((c.perChunk[k] - 1) * c.vertices + indices.back()), chunk.indices.back());
        }
    }
}

// A child without a renderer is drawn by the root, and here only the child has rotation axes. The
// gathered particles need them as well, or the child's copy would turn about some other axis.
TEST_F(ParticleRendererTest, AMeshModeRootGathersItsChildsAxes)
{
    ParticleSystem& root = NewSystem("Root");
    ParticleSystem& child = NewSystem("Child");
    Parent(child, root);
    ParticleSystemRenderer& renderer = NewRenderer(root);
    renderer.SetRenderMode(kParticleModeMesh);
    // Mesh particles are kept out of the batched draw; the renderer draws them itself through
    // Render.
    EXPECT_FALSE(ParticleSystemRenderer::MayBatch(renderer));
    renderer.SetMesh(0, &NewMesh("Tri", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2}));
    FillParticles(root.particles, 1);
    FillParticles(child.particles, 1);
    child.EnableAxis();
    child.particles.axis[0] = Vector3f(0.0f, 0.0f, 1.0f);
    child.particles.rotation[0] = 1.5707964f; // a quarter turn about z: (1, 0, 0) → (0, 1, 0)
    child.particles.position[0] = Vector3f(0.0f, 0.0f, 3.0f);
    renderer.Render(0, ShaderChannels(false, false));
    ASSERT_EQ(1u, Chunks().drawn.size());
    const auto& chunk = Chunks().drawn[0];
    ASSERT_EQ(6u, chunk.vertexCount);
    const ParticleMeshVertex* v = reinterpret_cast<const ParticleMeshVertex*>(chunk.bytes.data());
    ExpectNearVector(Vector3f(1.0f, 0.0f, 0.0f), v[0].position, 1e-5f, "the root's particle, turned by 0");
    // The mesh's first vertex (1, 0, 0) turned a quarter about z is (0, 1, 0), and the particle's
    // position lifts it to z = 3.
    ExpectNearVector(Vector3f(0.0f, 1.0f, 3.0f), v[3].position, 1e-5f, "the child's, turned about its axis");
    // Only the child called EnableAxis above, yet after the draw the root's own buffer carries the
    // array too.
    EXPECT_TRUE(root.particles.hasAxis);
}

// ---- drawing and batching --------------------------------------------------------------------------

class ParticleBatchTest : public ParticleRendererTest
{
protected:
    // Renderers with the given particle counts, as a run of render-queue entries.
    std::vector<BatchInstanceData> Run(const std::vector<size_t>& counts)
    {
        // The size of this list is the index of the renderer being built, because the entry is
        // added last. It places both the system and its particles at that x, so the quads of
        // different renderers can be told apart. The entries hold plain pointers to the renderers
        // and do not own them.
        std::vector<BatchInstanceData> entries;
        for (size_t n : counts)
        {
            ParticleSystem& system = NewSystem("Batched", Vector3f(float(entries.size()), 0.0f, 0.0f));
            ParticleSystemRenderer& renderer = NewRenderer(system);
            FillParticles(system.particles, n);
            for (size_t i = 0; i < n; ++i)
                system.particles.position[i] = Vector3f(float(entries.size()), 0.0f, -5.0f);
            BatchInstanceData entry;
            entry.renderer = &renderer;
            entry.subsetIndex = 0;
            entry.xformType = 0;
            entries.push_back(entry);
        }
        return entries;
    }
    std::vector<uint32_t> DrawnVertexCounts() const
    {
        // Reads the device directly because Chunks() is not const and this method is.
        std::vector<uint32_t> counts;
        for (const auto& chunk : m_Gfx.device.dynamicVBO.drawn)
            counts.push_back(chunk.vertexCount);
        return counts;
    }
};

// Renderers in a run share a chunk while their quads fit; one that would overflow it starts the
// next. A renderer too large for a single chunk draws by itself in several.
TEST_F(ParticleBatchTest, RunsAreCutAtTheChunkLimitAndBatchesCountedInTheFrameStatistics)
{
    struct Case
    {
        const char* name;
        // A chunk takes 5333 quads, which matches 32000 indices at six per quad. Two of 2000 make
        // 4000, and a third would make 6000, so it is drawn apart and not counted as batched. The
        // 6000 splits into 5333 and 667. The empty renderer adds no vertices but still counts as
        // part of its batch, hence 3.
        std::vector<size_t> counts;
        std::vector<uint32_t> chunkVertices;
        int batchedRenderers;
    } cases[] = {
        {"three of 2000", {2000, 2000, 2000}, {4 * 4000, 4 * 2000}, 2},
        {"6000 first, then two of 2000", {6000, 2000, 2000}, {4 * 5333, 4 * 667, 4 * 4000}, 2},
        {"an empty one between", {100, 0, 100}, {4 * 200}, 3},
    };
    const ChannelAssigns channels = ShaderChannels(true, true);
    for (const Case& c : cases)
    {
        std::vector<BatchInstanceData> entries = Run(c.counts);
        Chunks().drawn.clear();
        // Both the chunk list and the statistics add up across draws, so they are cleared after
        // the set-up and before each case.
        m_Gfx.device.GetFrameStats().ResetDrawStats();
        ParticleSystemRenderer::RenderMultiple(entries.data(), entries.size(), channels);
        EXPECT_EQ(c.chunkVertices, DrawnVertexCounts()) << c.name;
        EXPECT_EQ(c.batchedRenderers, m_Gfx.device.GetFrameStats().GetDraw().batchedDrawCalls) << c.name;
        for (const auto& chunk : Chunks().drawn)
        {
            EXPECT_EQ(kParticleBillboardChannels, chunk.channelMask);
            EXPECT_EQ(int(DynamicVBO::kDrawQuads), chunk.renderMode);
            // Quads in view space are drawn with the identity view, which is restored after.
            EXPECT_TRUE(CompareApproximately(Matrix4x4f::identity, chunk.viewMatrix)) << c.name;
        }
    }
}

// Gives the three renderers different modes within one batch. Quads 0 to 2 belong to the first, 3
// and 4 to the second, and 5 to the third, so a share written at the wrong offset or in the wrong
// mode shows in the positions.
TEST_F(ParticleBatchTest, EachRendererWritesItsOwnShareOfTheBatchChunk)
{
    std::vector<BatchInstanceData> entries = Run({3, 2, 1});
    static_cast<ParticleSystemRenderer*>(entries[1].renderer)->GetSettings().renderMode = kParticleModeHorizontal;
    // A mode that draws nothing leaves degenerate quads in its share, not what the chunk held.
    static_cast<ParticleSystemRenderer*>(entries[2].renderer)->GetSettings().renderMode = 9;
    // Fills reserved chunk memory with a non-zero pattern, so vertices that nobody wrote are told
    // apart from ones deliberately set to zero.
    Chunks().chunkFill = 0xCD;
    Matrix4x4f view;
    // Moves the particles from z = -5 to -6 in view space. The positions read back are at -6, so
    // the view was applied while the vertices were written and not left to the device.
    view.SetTranslate(Vector3f(0.0f, 0.0f, -1.0f));
    m_Gfx.device.SetViewMatrix(view.GetPtr());
    ParticleSystemRenderer::RenderMultiple(entries.data(), entries.size(), ShaderChannels(true, true));
    ASSERT_EQ(1u, Chunks().drawn.size());
    const ParticleBillboardVertex* v = Billboards(Chunks().drawn[0]);
    // The first renderer's three camera-facing quads around (0, 0, −6), then the second's lying
    // quads around (1, 0, −6), their corners off the centre along x and z.
    for (int q = 0; q < 3; ++q)
        ExpectNearVector(Vector3f(-0.5f, 0.5f, -6.0f), v[q * 4].position, 1e-5f, "facing corner");
    for (int q = 3; q < 5; ++q)
    {
        // Corner 0 is the centre plus half the size along the horizontal u axis, which is -x in
        // this view: 1 - 0.5 = 0.5. Corner 1 goes along +z, from -6 to -5.5.
        ExpectNearVector(Vector3f(0.5f, 0.0f, -6.0f), v[q * 4].position, 1e-5f, "lying corner");
        ExpectNearVector(Vector3f(1.0f, 0.0f, -5.5f), v[q * 4 + 1].position, 1e-5f, "lying corner");
    }
    // Vertices 20 to 23 are quad 5, the share of the renderer with mode 9. All four corners at one
    // point give a quad with no area, so the batch can draw it without anything appearing.
    for (int k = 20; k < 24; ++k)
    {
        ExpectNearVector(Vector3f(0.0f, 0.0f, 0.0f), v[k].position, 0.0f, "unknown mode");
        EXPECT_EQ(ColorRGBA32(0, 0, 0, 0), v[k].color);
    }
    Chunks().chunkFill = 0;
    // The batch draws with the identity view, so the caller's view must be back afterwards, or
    // later draws in the frame would be misplaced.
    EXPECT_TRUE(CompareApproximately(view, m_Gfx.device.GetViewMatrix()));
}

// Tries both ways of drawing, Render and RenderMultiple, with no particles. Scenes can hold many
// idle systems, so these must leave before reserving anything.
TEST_F(ParticleBatchTest, AnEmptyRendererDrawsAndAllocatesNothing)
{
    std::vector<BatchInstanceData> entries = Run({0});
    ParticleSystemRenderer& renderer = *static_cast<ParticleSystemRenderer*>(entries[0].renderer);
    MIREL_SKIP_WITHOUT_LABELLED_ALLOCATORS();
    // Taken after Run, so that the blocks belonging to the system and its renderer are already in
    // the count and only the two draws can change it.
    const int before = LabelAllocations::LiveBlocks(kMemParticles);
    renderer.Render(0, ShaderChannels(true, true));
    ParticleSystemRenderer::RenderMultiple(entries.data(), entries.size(), ShaderChannels(true, true));
    EXPECT_EQ(before, LabelAllocations::LiveBlocks(kMemParticles));
    // Not even a chunk was asked for.
    EXPECT_EQ(0, Chunks().requests);
    EXPECT_TRUE(Chunks().drawn.empty());
}

// A device may refuse to hand out chunk memory. The draw must then stop at once: asking again for
// each remaining chunk would repeat the failure, and writing without a chunk would go through an
// invalid pointer.
TEST_F(ParticleBatchTest, ARefusedReservationEndsTheDrawWithoutARetry)
{
    Chunks().refuseChunks = true;
    // The 7000 exceed the 5333 quads of a chunk, so that renderer leaves the batch and would need
    // two chunks of its own. A single request from it shows that the second chunk is not tried
    // after the first is refused.
    std::vector<BatchInstanceData> entries = Run({10, 7000});
    ParticleSystemRenderer& mesh = *static_cast<ParticleSystemRenderer*>(entries[0].renderer);
    ParticleSystemRenderer::RenderMultiple(entries.data(), entries.size(), ShaderChannels(true, true));
    // The first renderer is reused with its 10 particles, now in mesh mode, to cover the separate
    // path that writes mesh copies.
    mesh.SetRenderMode(kParticleModeMesh);
    mesh.SetMesh(0, &NewMesh("Tri", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2}));
    mesh.Render(0, ShaderChannels(true, true));
    EXPECT_TRUE(Chunks().drawn.empty());
    // One refused request each: the batch of 10, the first chunk of the 7000 drawing themselves
    // and the mesh chunk; none is asked again.
    EXPECT_EQ(3, Chunks().requests);
    // A refused batch has drawn nothing, so it must not appear in the statistics.
    EXPECT_EQ(0, m_Gfx.device.GetFrameStats().GetDraw().batchedDrawCalls);
    Chunks().refuseChunks = false;
}
} // namespace
