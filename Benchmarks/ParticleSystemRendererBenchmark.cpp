// The particle system renderer's per-particle work:
//   Billboards@mirel    camera-facing quads (four 52-byte vertices each) for 1,000 to 100,000
//                       particles through GenerateBillboards
//   Billboards@eigen    the same vertices written by an Eigen-vectorised loop
//   MeshParticles@mirel 24-vertex mesh copies into device chunks (vertices per second)
//   Sort@mirel          SortParticles: keys, sort and the in-place cycle permutation
//   Sort@std            std::sort of (key, index) pairs, then every array gathered into a copy
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Particles/ParticleSystemBuffer.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"

namespace
{
void FillParticles(ParticleBuffer& buffer, ParticleRenderData& data, size_t n)
{
    // The fixed seed makes repeated fills of the same size equal, so the competing loops and sorts
    // get the same particles.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    buffer.Resize(n);
    data.Allocate(int(n));
    for (size_t i = 0; i < n; ++i)
    {
        // Spreads x and y over -10 to 10 and z over -30 to -10, in front of the camera that
        // BenchView places at z = 5.
        buffer.position[i] = Vector3f(unit(random) * 10.0f, unit(random) * 10.0f, -20.0f + unit(random) * 10.0f);
        buffer.velocity[i] = Vector3f(unit(random), unit(random), unit(random));
        buffer.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        buffer.rotation[i] = unit(random) * 3.0f;
        buffer.size[i] = 1.0f + unit(random) * 0.5f;
        buffer.color[i] = ColorRGBA32(255, 200, 100, 255);
        buffer.randomSeed[i] = uint32_t(random());
        buffer.startLifetime[i] = 5.0f;
        // Gives 0.5 to 4.5, always less than the start lifetime of 5, so each particle is alive
        // and partly aged.
        buffer.lifetime[i] = 2.5f + unit(random) * 2.0f;
        // Colours and sizes are stored a second time in the render data, because that is where the
        // Eigen loop takes them from, not from the buffer.
        data.colors[i] = buffer.color[i];
        data.sizes[i] = buffer.size[i];
    }
}

Matrix4x4f BenchView()
{
    Matrix4x4f view;
    // The quaternion is a turn of about 0.2 radians around y, since sin 0.1 is 0.0998 and cos 0.1
    // is 0.995. The inverse of the camera's placement maps world space to view space, and the turn
    // keeps the matrix from being trivial.
    view.SetTRInverse(Vector3f(1.0f, 2.0f, 5.0f), Quaternionf(0.0f, 0.0998f, 0.0f, 0.995f));
    return view;
}

void Billboards_mirel(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    ParticleBuffer buffer;
    ParticleRenderData data;
    FillParticles(buffer, data, n);
    ParticleSystemRendererSettings settings;
    settings.maxParticleSize = 0.5f;
    const Matrix4x4f view = BenchView();
    BillboardParams params;
    // The parameters and the inverse below are built once, outside the timed loop, so only the
    // per-particle work is measured.
    params.Build(view, settings, Vector3f(0.0f, 0.0f, 0.0f), false, 100.0f, 100.0f, 1, 1, false);
    Matrix4x4f inverse;
    InvertMatrix3x3Part(view, inverse);
    std::vector<ParticleBillboardVertex> vertices(n * 4);
    for (auto _ : state)
    {
        ParticleSystemRenderer::GenerateBillboards(params, settings, view, inverse, buffer, data, vertices.data(), 0,
                                                   n, kParticleModeBillboard);
        benchmark::DoNotOptimize(vertices.data());
        // Makes the compiler treat the written vertices as read, so it can't drop or merge the
        // stores of successive iterations.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n));
    // Four vertices of 52 bytes make 208 bytes per particle, or 208,000 per iteration for 1,000
    // particles.
    state.SetBytesProcessed(state.iterations() * int64_t(n * 4 * sizeof(ParticleBillboardVertex)));
    state.counters["bytes_per_frame"] = double(n * 4 * sizeof(ParticleBillboardVertex));
}

// The same quads: corners c + h (±s ∓ c) in view space, normals of the bent corner directions,
// colour, the whole texture in both coordinate sets; four particles a step in Eigen arrays.
void Billboards_eigen(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    ParticleBuffer buffer;
    ParticleRenderData data;
    FillParticles(buffer, data, n);
    const Matrix4x4f view = BenchView();
    // Eigen reads the 16 floats column by column, so the translation lies in the last column,
    // where the centre calculation picks it up.
    Eigen::Matrix4f m = Eigen::Map<const Eigen::Matrix4f>(view.GetPtr());
    // The transpose serves as the inverse because the view's upper 3x3 part is a pure rotation
    // without scale.
    Eigen::Matrix3f inverse = m.topLeftCorner<3, 3>().transpose();
    // Comes to -0.5. View depths are negative, so the product is a positive size limit: at depth
    // -20 it is 10, well above the largest particle size of 1.5.
    const float slope = -(100.0f * 0.5f) / 100.0f;
    // This is one over the square root of two. The corner directions below have a length of the
    // square root of two at any angle, so scaling by it yields normals of unit length.
    const float weight = 0.70710677f;
    std::vector<ParticleBillboardVertex> vertices(n * 4);
    static const float kU[4] = {0.0f, 1.0f, 1.0f, 0.0f}, kV[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    for (auto _ : state)
    {
        // Views the position array as a 3 by n matrix without copying, which relies on Vector3f
        // being three packed floats. Taking the address of element 0 needs at least one particle.
        const Eigen::Map<const Eigen::Matrix<float, 3, Eigen::Dynamic>> positions(&buffer.position[0].x, 3, Eigen::Index(n));
        // Rotates all positions in one product, then adds the translation to each column. The
        // result is stored in a real matrix and not left as an expression, so its allocation is
        // part of the timed work.
        const Eigen::Matrix<float, 3, Eigen::Dynamic> centres =
            (m.topLeftCorner<3, 3>() * positions).colwise() + m.topRightCorner<3, 1>();
        const Eigen::Map<const Eigen::ArrayXf> rotation(buffer.rotation.data(), Eigen::Index(n));
        const Eigen::ArrayXf co = rotation.cos(), si = rotation.sin();
        const Eigen::Map<const Eigen::ArrayXf> sizes(data.sizes, Eigen::Index(n));
        // The depths are a row of the centre matrix and have to be transposed to line up with the
        // column of sizes. Halving turns the limited size into the distance from centre to edge.
        const Eigen::ArrayXf h = sizes.min(centres.row(2).array().transpose() * slope) * 0.5f;
        for (size_t i = 0; i < n; ++i)
        {
            const float c = co[Eigen::Index(i)], s = si[Eigen::Index(i)], hh = h[Eigen::Index(i)];
            // At angle zero s is 0 and c is 1, giving (-1, 1), (1, 1), (1, -1), (-1, -1): top
            // left, top right, bottom right, bottom left. The texture tables kU and kV follow the
            // same order.
            const Eigen::Vector2f d[4] = {{s - c, s + c}, {s + c, c - s}, {c - s, -s - c}, {-s - c, s - c}};
            for (int k = 0; k < 4; ++k)
            {
                ParticleBillboardVertex& v = vertices[i * 4 + size_t(k)];
                // The offset is added in view space with no z part, so the quad stays parallel to
                // the screen.
                const Eigen::Vector3f p = centres.col(Eigen::Index(i)) + Eigen::Vector3f(d[k].x(), d[k].y(), 0.0f) * hh;
                // The normal points from the centre towards the corner and is turned back from
                // view space to world space.
                const Eigen::Vector3f normal = inverse * Eigen::Vector3f(d[k].x() * weight, d[k].y() * weight, 0.0f);
                v.position = Vector3f(p.x(), p.y(), p.z());
                v.normal = Vector3f(normal.x(), normal.y(), normal.z());
                v.color = data.colors[i];
                v.uv = Vector2f(kU[k], kV[k]);
                // Both coordinate sets are equal and the blend is zero, yet they are written all
                // the same, so that each vertex costs its full 52 bytes.
                v.nextU = kU[k];
                v.nextV = kV[k];
                v.blend = 0.0f;
                v.unused = 0.0f;
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n));
    state.SetBytesProcessed(state.iterations() * int64_t(n * 4 * sizeof(ParticleBillboardVertex)));
    state.counters["bytes_per_frame"] = double(n * 4 * sizeof(ParticleBillboardVertex));
}

// A device whose dynamic chunks are one reused block: the cost measured is the copies' writing.
class ChunkDevice : public RecordingGfxDevice
{
public:
    struct ReusedVBO : DynamicVBO
    {
        // Reserves 64 bytes for each vertex instead of working out the stride of the channels in
        // use. Both blocks only grow and each chunk starts at their beginning, so a new chunk
        // overwrites the last.
        bool GetChunk(uint32_t, uint32_t maxVertices, uint32_t maxIndices, int, void** outVertices,
                      void** outIndices) override
        {
            if (vertexBytes.size() < size_t(maxVertices) * 64)
                vertexBytes.resize(size_t(maxVertices) * 64);
            if (indices.size() < maxIndices)
                indices.resize(maxIndices);
            *outVertices = vertexBytes.data();
            if (outIndices)
                *outIndices = indices.data();
            return true;
        }
        // Adds up the vertices really written over the whole run. The benchmark takes its
        // throughput from this total.
        void ReleaseChunk(uint32_t vertexCount, uint32_t) override { written += vertexCount; }
        void DrawChunk(const ChannelAssigns&) override {}
        std::vector<uint8_t> vertexBytes;
        std::vector<uint16_t> indices;
        int64_t written = 0;
    };
    DynamicVBO& GetDynamicVBO() override { return reused; }
    ReusedVBO reused;
};

void MeshParticles_mirel(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    ParticleBuffer buffer;
    buffer.EnableAxis();
    ParticleRenderData data;
    FillParticles(buffer, data, n);
    // A 24-vertex box with normals, as mesh particles usually are.
    std::vector<Vector3f> positions(24), normals(24);
    std::vector<ColorRGBA32> colors(24, ColorRGBA32(255, 255, 255, 255));
    std::vector<Vector2f> uvs(24, Vector2f(0.5f, 0.5f));
    std::vector<uint16_t> indices(36);
    for (int i = 0; i < 24; ++i)
    {
        // The three lowest bits of i choose the corner: 5 gives (0.5, -0.5, 0.5). The eight
        // corners are therefore repeated three times over the 24 vertices.
        positions[size_t(i)] = Vector3f(float(i % 2) - 0.5f, float((i / 2) % 2) - 0.5f, float((i / 4) % 2) - 0.5f);
        normals[size_t(i)] = Vector3f(0.0f, 1.0f, 0.0f);
    }
    for (int i = 0; i < 36; ++i)
        indices[size_t(i)] = uint16_t(i % 24);
    // Holds raw pointers into the vectors above, so these must not be resized or go out of scope
    // while the source is in use.
    MeshParticleSource source;
    source.vertexCount = 24;
    source.positions.data = reinterpret_cast<const uint8_t*>(positions.data());
    source.positions.stride = sizeof(Vector3f);
    source.normals.data = reinterpret_cast<const uint8_t*>(normals.data());
    source.normals.stride = sizeof(Vector3f);
    static const float zero[4] = {0, 0, 0, 0};
    source.tangents.data = reinterpret_cast<const uint8_t*>(zero);
    source.colors.data = reinterpret_cast<const uint8_t*>(colors.data());
    source.colors.stride = sizeof(ColorRGBA32);
    source.uvs.data = reinterpret_cast<const uint8_t*>(uvs.data());
    source.uvs.stride = sizeof(Vector2f);
    source.indices = indices.data();
    source.indexCount = 36;
    ChannelAssigns channels;
    channels.Bind(0, 1);
    channels.Bind(1, 3);
    channels.Bind(2, 2);
    channels.Bind(3, 5);
    ChunkDevice device;
    // The renderer is not handed a device as an argument, so the counting one is installed as the
    // current device before the loop.
    SetGfxDevice(&device);
    for (auto _ : state)
    {
        ParticleSystemRenderer::RenderMeshParticles(&source, 1, buffer, data, Matrix4x4f::identity,
                                                    Matrix4x4f::identity, channels);
        benchmark::ClobberMemory();
    }
    // The device is a local object, so it is uninstalled before this function returns and the
    // current device pointer doesn't outlive it.
    SetGfxDevice(nullptr);
    // Items are vertices here, not particles. At 24 vertices each, 1,000 particles make 24,000 per
    // iteration.
    state.SetItemsProcessed(device.reused.written);
    state.counters["vertices_per_second"] = benchmark::Counter(double(device.reused.written), benchmark::Counter::kIsRate);
}

void Sort_mirel(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    ParticleBuffer source, buffer;
    ParticleRenderData data, scratch;
    FillParticles(source, data, n);
    // Brings the working buffer to its full size before timing. The scratch render data is there
    // only because the fill needs a target.
    FillParticles(buffer, scratch, n);
    const Matrix4x4f view = BenchView();
    for (auto _ : state)
    {
        // The sort reorders the buffer in place, so the unsorted source is copied back before each
        // round with the clock stopped. Stopping and starting it has a cost of its own, which
        // weighs most on the smallest count.
        state.PauseTiming();
        buffer.CopyFrom(source, 0, false, false);
        state.ResumeTiming();
        ParticleSystemRenderer::SortParticles(view, buffer, kParticleSortByDistance, data, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}

template<class T>
void Gather(dynamic_array<T>& array, std::vector<T>& copy, const std::vector<std::pair<int32_t, int32_t>>& order)
{
    // Gathers into a separate array because writing in place would overwrite elements still to be
    // read. An order of 2, 0, 1 turns a, b, c into c, a, b. The array keeps its capacity, so later
    // rounds of the same size don't allocate.
    copy.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        copy[i] = array[size_t(order[i].second)];
    std::copy(copy.begin(), copy.end(), array.begin());
}

void Sort_std(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    ParticleBuffer source, buffer;
    ParticleRenderData data, scratch;
    FillParticles(source, data, n);
    FillParticles(buffer, scratch, n);
    const Matrix4x4f view = BenchView();
    std::vector<std::pair<int32_t, int32_t>> order(n);
    std::vector<Vector3f> vectors;
    std::vector<float> floats;
    std::vector<ColorRGBA32> colors;
    std::vector<uint32_t> seeds;
    for (auto _ : state)
    {
        state.PauseTiming();
        buffer.CopyFrom(source, 0, false, false);
        state.ResumeTiming();
        // The third row of the view matrix gives the view depth without the translation, a
        // constant that doesn't affect the order.
        const Vector3f d(view.Get(2, 0), view.Get(2, 1), view.Get(2, 2));
        for (size_t i = 0; i < n; ++i)
            order[i] = {int32_t(Dot(buffer.position[i], d) * 40000.0f), int32_t(i)};
        // Ascending keys put the most negative depth, the farthest particle, first. Ties may come
        // out in any order, as std::sort is not stable.
        std::sort(order.begin(), order.end(),
                  [](const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) { return a.first < b.first; });
        // Each array is gathered with the same order, which keeps the values of one particle at
        // the same index throughout.
        Gather(buffer.position, vectors, order);
        Gather(buffer.velocity, vectors, order);
        Gather(buffer.animatedVelocity, vectors, order);
        Gather(buffer.rotation, floats, order);
        Gather(buffer.size, floats, order);
        Gather(buffer.color, colors, order);
        Gather(buffer.randomSeed, seeds, order);
        Gather(buffer.lifetime, floats, order);
        Gather(buffer.startLifetime, floats, order);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
} // namespace

// The multiplier of 10 gives runs at 1,000, 10,000 and 100,000 particles.
BENCHMARK(Billboards_mirel)->Name("Billboards@mirel")->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK(Billboards_eigen)->Name("Billboards@eigen")->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK(MeshParticles_mirel)->Name("MeshParticles@mirel")->Arg(1000)->Arg(10000);
BENCHMARK(Sort_mirel)->Name("Sort@mirel")->Arg(200)->Arg(5000)->Arg(100000);
// Uses the same three counts as the engine's sort, so the results can be compared pair by pair.
BENCHMARK(Sort_std)->Name("Sort@std")->Arg(200)->Arg(5000)->Arg(100000);
