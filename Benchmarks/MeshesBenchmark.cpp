// Stripification and position welding of a 64 x 64 grid against meshoptimizer, and the dynamic
// batching vertex transform (position, normal, colour, uv in one stream) against an Eigen loop.
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <Eigen/Dense>

#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Filters/TriangleStripper.h"
#include "Runtime/GfxDevice/TransformVertices.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/RemoveDuplicateVertexPositions.h"
#include "Runtime/Utilities/Vector3.h"

namespace
{
// Cells per side. The grid has 65 * 65 = 4225 corners, 8192 triangles and 24576 indices. kVertices
// belongs to the transform benchmarks and is unrelated to it.
const int kGrid = 64;
const uint32_t kVertices = 4096;

std::vector<uint32_t> GridTriangles()
{
    std::vector<uint32_t> triangles;
    for (uint32_t y = 0; y < kGrid; ++y)
        for (uint32_t x = 0; x < kGrid; ++x)
        {
            // Rows are 65 corners long. The first cell has a = 0, b = 1, d = 65 and c = 66, giving
            // the triangles 0, 1, 66 and 0, 66, 65. Both wind the same way and share the diagonal
            // from a to c.
            const uint32_t a = y * (kGrid + 1) + x, b = a + 1, d = a + kGrid + 1, c = d + 1;
            triangles.insert(triangles.end(), {a, b, c, a, c, d});
        }
    return triangles;
}

void Stripify_Mirel(benchmark::State& state)
{
    const std::vector<uint32_t> triangles = GridTriangles();
    // Kept outside the loop, so the vector can reuse its storage from one iteration to the next.
    std::vector<uint32_t> strip;
    for (auto _ : state)
    {
        Stripify(triangles.data(), triangles.size(), strip);
        benchmark::DoNotOptimize(strip.data());
    }
}
BENCHMARK(Stripify_Mirel)->Name("Stripify@mirel");

void Stripify_Meshoptimizer(benchmark::State& state)
{
    const std::vector<uint32_t> triangles = GridTriangles();
    // The bound is the worst case for this many indices; meshopt_stripify returns the length it
    // really used.
    std::vector<uint32_t> strip(meshopt_stripifyBound(triangles.size()));
    for (auto _ : state)
    {
        // The vertex count is the 4225 corners. A restart index of 0 asks for one strip joined by
        // degenerate triangles instead of restart markers.
        const size_t size =
            meshopt_stripify(strip.data(), triangles.data(), triangles.size(), (kGrid + 1) * (kGrid + 1), 0);
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(Stripify_Meshoptimizer)->Name("Stripify@meshoptimizer");

// Every triangle of the grid with its own three corners: welding finds the shared positions.
struct Unwelded
{
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices16;
    std::vector<uint32_t> indices32;
    // Gives every triangle corner its own position, so the indices simply count 0, 1, 2 and so on.
    // Two index widths are kept because the two welders take different ones.
    Unwelded()
    {
        const std::vector<uint32_t> triangles = GridTriangles();
        // The limit keeps each index within 16 bits. The present grid stops at 24576 positions,
        // well below it; a larger grid would be cut off here.
        for (size_t i = 0; i < triangles.size() && positions.size() < 60000; ++i)
        {
            const uint32_t v = triangles[i];
            // Turns the corner number back into grid coordinates: 66 becomes x = 66 % 65 = 1 and z
            // = 66 / 65 = 1. Whole numbers make shared corners exactly equal, so no tolerance is
            // needed.
            positions.push_back(Vector3f(float(v % (kGrid + 1)), 0.0f, float(v / (kGrid + 1))));
            indices16.push_back(uint16_t(positions.size() - 1));
            indices32.push_back(uint32_t(positions.size() - 1));
        }
    }
};

void Weld_Mirel(benchmark::State& state)
{
    const Unwelded source;
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
    std::vector<int32_t> remap;
    for (auto _ : state)
    {
        // Each iteration starts again from the unwelded data, otherwise later passes could find
        // nothing left to weld. The copies are timed, here and in the meshoptimizer version.
        positions = source.positions;
        indices = source.indices16;
        RemoveDuplicateVertexPositions(positions, indices, remap);
        benchmark::DoNotOptimize(positions.data());
    }
}
BENCHMARK(Weld_Mirel)->Name("Weld@mirel");

void Weld_Meshoptimizer(benchmark::State& state)
{
    const Unwelded source;
    std::vector<Vector3f> positions;
    // The remap table needs one entry for each original vertex, not for each one kept.
    std::vector<uint32_t> indices, remap(source.positions.size());
    for (auto _ : state)
    {
        positions = source.positions;
        indices = source.indices32;
        // Compares the bytes of whole vertices and returns the number of distinct ones, 4225 for
        // this grid.
        const size_t kept = meshopt_generateVertexRemap(remap.data(), indices.data(), indices.size(),
                                                        positions.data(), positions.size(), sizeof(Vector3f));
        meshopt_remapIndexBuffer(indices.data(), indices.data(), indices.size(), remap.data());
        // Must be given the original vertex count, so the shrinking resize comes after it. Both
        // remap calls work in place.
        meshopt_remapVertexBuffer(positions.data(), positions.data(), positions.size(), sizeof(Vector3f), remap.data());
        positions.resize(kept);
        benchmark::DoNotOptimize(positions.data());
    }
}
BENCHMARK(Weld_Meshoptimizer)->Name("Weld@meshoptimizer");

// 36-byte source vertices: position, normal, colour, uv0 (the mesh layout of those channels).
struct SourceVertices
{
    std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(kVertices) * 36);
    Matrix4x4f matrix;
    SourceVertices()
    {
        // A fixed seed gives both transform benchmarks the same vertices.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        // Random bytes remain only in the colour at offset 24. The float channels are overwritten
        // below, because arbitrary bits could form NaN or denormal values and distort the timing.
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            float floats[6];
            for (float& f : floats)
                f = value(random);
            // Six floats fill the position and the normal (bytes 0 to 23), and the first two are
            // used again as uv at byte 28.
            std::memcpy(&bytes[v * 36], floats, 24);
            std::memcpy(&bytes[v * 36 + 28], floats, 8);
        }
        // The quaternion is close to unit length and the scale is 1, so the matrix is nearly a
        // pure rotation and translation.
        matrix.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.1f, 0.2f, 0.3f, 0.927f), Vector3f(1, 1, 1));
    }
};

void TransformVertices_Mirel(benchmark::State& state)
{
    const SourceVertices source;
    std::vector<uint8_t> out(size_t(kVertices) * 36);
    const uint8_t* base = source.bytes.data();
    // Byte offsets of the four channels in the 36-byte vertex. The last two channels are absent:
    // null pointer, stride 0.
    const uint8_t* sources[kVertexChannelCount] = {base, base + 12, base + 24, base + 28, nullptr, nullptr};
    const int strides[kVertexChannelCount] = {36, 36, 36, 36, 0, 0};
    for (auto _ : state)
    {
        TransformVertices(sources, strides, source.matrix, kVertices, false, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(TransformVertices_Mirel)->Name("TransformVertices@mirel");

void TransformVertices_Eigen(benchmark::State& state)
{
    const SourceVertices source;
    std::vector<uint8_t> out(size_t(kVertices) * 36);
    Eigen::Matrix4f m;
    // Copying by row and column keeps this independent of how either type stores its elements.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = source.matrix.Get(r, c);
    // Split once before the loop: positions need both parts, normals only the linear one.
    const Eigen::Matrix3f linear = m.topLeftCorner<3, 3>();
    const Eigen::Vector3f translation = m.topRightCorner<3, 1>();
    for (auto _ : state)
    {
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            const float* in = reinterpret_cast<const float*>(&source.bytes[v * 36]);
            float* o = reinterpret_cast<float*>(&out[v * 36]);
            // The maps write straight into out, with the normal 3 floats after the position.
            Eigen::Map<Eigen::Vector3f> position(o), normal(o + 3);
            position = linear * Eigen::Map<const Eigen::Vector3f>(in) + translation;
            normal = linear * Eigen::Map<const Eigen::Vector3f>(in + 3);
            // Colour (4 bytes) and uv (8 bytes) follow the normal and are copied unchanged.
            std::memcpy(o + 6, in + 6, 12);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(TransformVertices_Eigen)->Name("TransformVertices@eigen");
} // namespace
