// Matrix products, inverses, point transforms and quaternion operations against glm and Eigen, and the
// skinning and strided vertex-transform kernels (SSE, "@mirel") against their scalar twins ("@scalar").
// Every workload runs over arrays of 256 items per iteration, so call overhead does not dominate.
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/SkinningKernels.h"
#include "Runtime/Utilities/TransformVerticesStrided.h"

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// The paired workloads combine item i with item i + kItems, so the matrix and rotation arrays hold
// 2 * kItems = 512 entries. Raising this grows those arrays with it.
const int kItems = 256;
const int kVertices = 4096;
// Skin() copies this many matrices from the front of Matrices(), so it must not exceed the 512
// that Matrices() holds.
const int kBones = 32;

// One generator with a fixed seed feeds every data set below. The sets are built on first use and
// draw from it in turn, so the values a set gets depend on which sets were built before it.
// Running a filtered selection can therefore change the numbers, while benchmarks in one process
// that name the same set still share identical data.
std::mt19937& Engine()
{
    static std::mt19937 engine(12345);
    return engine;
}

// The distribution is rebuilt on each call because the random state lives in Engine(). lo must not
// be greater than hi.
float RandomFloat(float lo = -1.0f, float hi = 1.0f)
{
    return std::uniform_real_distribution<float>(lo, hi)(Engine());
}

// Draws four components between -1 and 1 and scales them to unit length. This favours some
// orientations over others, which does not matter for timing, but the unit length does: the
// conversions to matrices and the slerps below expect it.
Quaternionf RandomRotation()
{
    Quaternionf q(RandomFloat(), RandomFloat(), RandomFloat(), RandomFloat());
    return Normalize(q);
}

// Invertible, non-trivial matrices shared by all three libraries (column-major in each).
const std::vector<Matrix4x4f>& Matrices()
{
    // The lambda runs once, on the first call, and every later call returns the same vector.
    // Callers may keep references into it, since it is never resized afterwards.
    static std::vector<Matrix4x4f> matrices = [] {
        // The first 256 entries serve as left operands and the last 256 as right operands; the
        // inverse benchmarks read only the first half.
        std::vector<Matrix4x4f> result(kItems * 2);
        // Each scale lies between 0.5 and 2, so the determinant of the 3x3 part stays between
        // 0.125 and 8. That keeps every matrix invertible and far from the ranges where float
        // precision would collapse.
        for (Matrix4x4f& m : result)
            m.SetTRS(Vector3f(RandomFloat(-10, 10), RandomFloat(-10, 10), RandomFloat(-10, 10)), RandomRotation(),
                     Vector3f(RandomFloat(0.5f, 2), RandomFloat(0.5f, 2), RandomFloat(0.5f, 2)));
        return result;
    }();
    return matrices;
}

// Copies the 16 floats of each matrix unchanged, which is right only for a T that is exactly 16
// packed floats in the same column-major order, as glm::mat4 and Eigen::Matrix4f are. A row-major
// T would receive transposed matrices. The cast to void* keeps compilers from warning about memcpy
// into a class type.
template<class T>
std::vector<T> Convert(const std::vector<Matrix4x4f>& in)
{
    std::vector<T> out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        std::memcpy(static_cast<void*>(&out[i]), in[i].m_Data, sizeof(float) * 16);
    return out;
}

// ---- Matrix products ----

void MatrixMultiplyMirel(benchmark::State& state)
{
    const std::vector<Matrix4x4f>& m = Matrices();
    std::vector<Matrix4x4f> out(kItems);
    for (auto _ : state)
    {
        // Item i multiplies entry i by entry i + 256, and the other MatrixMultiply benchmarks use
        // the same pairs, so their rows compare equal work.
        for (int i = 0; i < kItems; ++i)
            MultiplyMatrices4x4(m[i].m_Data, m[i + kItems].m_Data, out[i].m_Data);
        // Handing the pointer to DoNotOptimize makes the buffer visible to the outside, and
        // ClobberMemory then forces the pending writes to count as read. Without the pair the
        // compiler could drop the products, as nothing else reads out.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Counts single matrices rather than passes over the array: 1000 iterations report 256000
    // items. It has to follow the loop, when the iteration count is final.
    state.SetItemsProcessed(state.iterations() * kItems);
}

// Differs from MatrixMultiplyMirel in the kernel called and nothing else, so the gap between the
// two rows is the gain of the one over the other.
void MatrixMultiplyScalar(benchmark::State& state)
{
    const std::vector<Matrix4x4f>& m = Matrices();
    std::vector<Matrix4x4f> out(kItems);
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            MultiplyMatrices4x4Scalar(m[i].m_Data, m[i + kItems].m_Data, out[i].m_Data);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// Convert runs before the loop, so the copy into glm's type is not part of the measured time.
void MatrixMultiplyGlm(benchmark::State& state)
{
    const std::vector<glm::mat4> m = Convert<glm::mat4>(Matrices());
    std::vector<glm::mat4> out(kItems);
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            out[i] = m[i] * m[i + kItems];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// noalias() lets Eigen write the product straight into out[i]. A plain assignment would go through
// a temporary, because Eigen assumes that the destination of a matrix product may also be an
// operand. Here out is a separate array, so the promise holds.
void MatrixMultiplyEigen(benchmark::State& state)
{
    const std::vector<Eigen::Matrix4f> m = Convert<Eigen::Matrix4f>(Matrices());
    std::vector<Eigen::Matrix4f> out(kItems);
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            out[i].noalias() = m[i] * m[i + kItems];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// A single call covers all 256 pairs, so the loop sits inside the kernel instead of around it.
// m[0] is passed as the base and is also the first entry of the left array; out is separate from
// all the inputs.
void MatrixArrayWithBaseMirel(benchmark::State& state)
{
    const std::vector<Matrix4x4f>& m = Matrices();
    std::vector<Matrix4x4f> out(kItems);
    for (auto _ : state)
    {
        MultiplyMatrixArrayWithBase4x4(m[0], m.data(), m.data() + kItems, out.data(), kItems);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// Takes the same base, arrays and count as MatrixArrayWithBaseMirel.
void MatrixArrayWithBaseScalar(benchmark::State& state)
{
    const std::vector<Matrix4x4f>& m = Matrices();
    std::vector<Matrix4x4f> out(kItems);
    for (auto _ : state)
    {
        MultiplyMatrixArrayWithBase4x4Scalar(m[0], m.data(), m.data() + kItems, out.data(), kItems);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// ---- Inverses ----

void MatrixInverseMirel(benchmark::State& state)
{
    const std::vector<Matrix4x4f>& m = Matrices();
    std::vector<Matrix4x4f> out(kItems);
    for (auto _ : state)
    {
        // Source and destination are different arrays, so each iteration inverts the same original
        // matrices and not the results of the previous pass.
        for (int i = 0; i < kItems; ++i)
            Matrix4x4f::Invert(m[i], out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// Inverts the same 256 matrices as MatrixInverseMirel through InvertScalar.
void MatrixInverseScalar(benchmark::State& state)
{
    const std::vector<Matrix4x4f>& m = Matrices();
    std::vector<Matrix4x4f> out(kItems);
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            Matrix4x4f::InvertScalar(m[i], out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// glm::inverse is the general 4x4 inverse and makes no use of the matrices being affine, so it
// belongs beside the general inverse and not beside the AffineInverse rows.
void MatrixInverseGlm(benchmark::State& state)
{
    const std::vector<glm::mat4> m = Convert<glm::mat4>(Matrices());
    std::vector<glm::mat4> out(kItems);
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            out[i] = glm::inverse(m[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// Uses the general inverse of a fixed-size 4x4 matrix. The affine shortcut is measured separately
// in AffineInverseEigen.
void MatrixInverseEigen(benchmark::State& state)
{
    const std::vector<Eigen::Matrix4f> m = Convert<Eigen::Matrix4f>(Matrices());
    std::vector<Eigen::Matrix4f> out(kItems);
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            out[i] = m[i].inverse();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// Reads the same 256 matrices as the general inverse benchmarks, so the two groups of rows can be
// compared with each other as well. The counterpart for this kernel is AffineInverseEigen.
void AffineInverseMirel(benchmark::State& state)
{
    const std::vector<Matrix4x4f>& m = Matrices();
    std::vector<Matrix4x4f> out(kItems);
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            InvertMatrix3x3Part(m[i], out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// The Affine hint tells Eigen that the last row is 0 0 0 1, so it inverts the 3x3 part and derives
// the translation from that. The stronger Isometry hint would merely transpose the 3x3 part, which
// gives wrong results here because these matrices carry scales between 0.5 and 2.
void AffineInverseEigen(benchmark::State& state)
{
    // Affine3f wraps a full 4x4 matrix, so each one is filled through matrix() from a view of the
    // 16 floats, before timing starts.
    std::vector<Eigen::Affine3f> m(kItems);
    for (int i = 0; i < kItems; ++i)
        m[i].matrix() = Eigen::Map<const Eigen::Matrix4f>(Matrices()[i].m_Data);
    std::vector<Eigen::Affine3f> out(kItems);
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            out[i] = m[i].inverse(Eigen::Affine);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// ---- Point transforms ----

const std::vector<Vector3f>& Points()
{
    // Holds 4096 points, built once and shared by the four point benchmarks.
    static std::vector<Vector3f> points = [] {
        std::vector<Vector3f> result(kVertices);
        for (Vector3f& p : result)
            p = Vector3f(RandomFloat(-50, 50), RandomFloat(-50, 50), RandomFloat(-50, 50));
        return result;
    }();
    return points;
}

void TransformPointsMirel(benchmark::State& state)
{
    // Which matrix is used is arbitrary, but all four TransformPoints benchmarks must take the
    // same entry to do the same work.
    const Matrix4x4f& m = Matrices()[3];
    std::vector<Vector3f> out(kVertices);
    for (auto _ : state)
    {
        // The strides are in bytes. Passing sizeof(Vector3f) for both describes arrays without
        // gaps between the points.
        TransformPoints3x4(m, Points().data(), sizeof(Vector3f), out.data(), sizeof(Vector3f), kVertices);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// Same matrix, points and strides as TransformPointsMirel, through the scalar kernel.
void TransformPointsScalar(benchmark::State& state)
{
    const Matrix4x4f& m = Matrices()[3];
    std::vector<Vector3f> out(kVertices);
    for (auto _ : state)
    {
        TransformPoints3x4Scalar(m, Points().data(), sizeof(Vector3f), out.data(), sizeof(Vector3f), kVertices);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void TransformPointsGlm(benchmark::State& state)
{
    glm::mat4 m;
    std::memcpy(static_cast<void*>(&m), Matrices()[3].m_Data, sizeof(m));
    // Views the points as glm::vec3 without copying, which relies on both types being three
    // consecutive floats.
    const glm::vec3* in = reinterpret_cast<const glm::vec3*>(Points().data());
    std::vector<glm::vec3> out(kVertices);
    for (auto _ : state)
    {
        // A w of 1 makes the translation column count. The result's w is dropped without a divide,
        // which is correct because the matrix is affine and leaves w at 1.
        for (int i = 0; i < kVertices; ++i)
            out[i] = glm::vec3(m * glm::vec4(in[i], 1.0f));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void TransformPointsEigen(benchmark::State& state)
{
    Eigen::Affine3f m;
    m.matrix() = Eigen::Map<const Eigen::Matrix4f>(Matrices()[3].m_Data);
    // Views the points as a 3 x 4096 matrix in column-major order, so each column is one point and
    // no data is copied. This needs the Vector3f entries to be packed with no padding.
    Eigen::Map<const Eigen::Matrix<float, 3, Eigen::Dynamic>> in(Points()[0].GetPtr(), 3, kVertices);
    Eigen::Matrix<float, 3, Eigen::Dynamic> out(3, kVertices);
    for (auto _ : state)
    {
        // One expression transforms every column, which lets Eigen choose how to vectorise across
        // the whole array. noalias() is valid because out has its own storage.
        out.noalias() = m * in;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// ---- Quaternions ----

const std::vector<Quaternionf>& Rotations()
{
    // Unit quaternions laid out like Matrices(): 256 left operands, then 256 right ones. The
    // multiply and slerp benchmarks use both halves, and the matrix conversions use the first.
    static std::vector<Quaternionf> rotations = [] {
        std::vector<Quaternionf> result(kItems * 2);
        for (Quaternionf& q : result)
            q = RandomRotation();
        return result;
    }();
    return rotations;
}

// The order of the operands matters, as quaternion products do not commute; the glm and Eigen
// versions keep the same order.
void QuaternionMultiplyMirel(benchmark::State& state)
{
    const std::vector<Quaternionf>& q = Rotations();
    std::vector<Quaternionf> out(kItems);
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            out[i] = q[i] * q[i + kItems];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// Copies by component because the constructor takes w first, whatever order the type stores them
// in. A memcpy as in Convert would tie this to the storage order of both types.
std::vector<glm::quat> GlmRotations()
{
    std::vector<glm::quat> result;
    for (const Quaternionf& q : Rotations())
        result.push_back(glm::quat(q.w, q.x, q.y, q.z));
    return result;
}

// Eigen's constructor also takes w first, although it stores x, y, z, w in memory, so passing the
// components in storage order would build different rotations.
std::vector<Eigen::Quaternionf> EigenRotations()
{
    std::vector<Eigen::Quaternionf> result;
    for (const Quaternionf& q : Rotations())
        result.push_back(Eigen::Quaternionf(q.w, q.x, q.y, q.z));
    return result;
}

void QuaternionMultiplyGlm(benchmark::State& state)
{
    const std::vector<glm::quat> q = GlmRotations();
    std::vector<glm::quat> out(kItems);
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            out[i] = q[i] * q[i + kItems];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void QuaternionMultiplyEigen(benchmark::State& state)
{
    const std::vector<Eigen::Quaternionf> q = EigenRotations();
    std::vector<Eigen::Quaternionf> out(kItems);
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            out[i] = q[i] * q[i + kItems];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// Converts the first 256 rotations to 3x3 matrices, so no translation or fourth row is written.
void QuaternionToMatrixMirel(benchmark::State& state)
{
    const std::vector<Quaternionf>& q = Rotations();
    std::vector<Matrix3x3f> out(kItems);
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            QuaternionToMatrix3x3(q[i], out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void QuaternionToMatrixGlm(benchmark::State& state)
{
    const std::vector<glm::quat> q = GlmRotations();
    std::vector<glm::mat3> out(kItems);
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            out[i] = glm::mat3_cast(q[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// toRotationMatrix() expects a unit quaternion and does not normalise it; RandomRotation()
// supplies unit ones.
void QuaternionToMatrixEigen(benchmark::State& state)
{
    const std::vector<Eigen::Quaternionf> q = EigenRotations();
    std::vector<Eigen::Matrix3f> out(kItems);
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            out[i] = q[i].toRotationMatrix();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// The factor 0.3 lies strictly between the ends, so the interpolation has to be worked out and
// cannot just return an input. The glm and Eigen versions use the same factor.
void SlerpMirel(benchmark::State& state)
{
    const std::vector<Quaternionf>& q = Rotations();
    std::vector<Quaternionf> out(kItems);
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            Slerp(out[i], q[i], q[i + kItems], 0.3f);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// q and -q stand for the same rotation, so when the dot product is negative the second operand is
// negated first: a dot of -0.4 becomes 0.4, and the path is the shorter one. The test and the
// negation are inside the timed loop.
void SlerpGlm(benchmark::State& state)
{
    const std::vector<glm::quat> q = GlmRotations();
    std::vector<glm::quat> out(kItems);
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
        {
            // Shorter arc, as ours does.
            glm::quat b = glm::dot(q[i], q[i + kItems]) < 0.0f ? -q[i + kItems] : q[i + kItems];
            out[i] = glm::slerp(q[i], b, 0.3f);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// Eigen's slerp takes the factor first and the target second, and picks the shorter arc by itself,
// so no sign test is needed here.
void SlerpEigen(benchmark::State& state)
{
    const std::vector<Eigen::Quaternionf> q = EigenRotations();
    std::vector<Eigen::Quaternionf> out(kItems);
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            out[i] = q[i].slerp(0.3f, q[i + kItems]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// ---- Skinning ----

struct SkinData
{
    std::vector<Matrix4x4f> bones;
    std::vector<float> vertices; // position, normal, tangent: 10 floats each
    // Sized for the widest layout and overwritten by every skinning benchmark; the results are not
    // kept between runs.
    std::vector<float> output;
    // One bone index per vertex. There is no weight, as a single bone has full influence.
    std::vector<int32_t> one;
    std::vector<BoneInfluence2> two;
    std::vector<BoneInfluence4> four;
};

// Built once and returned as non-const, since the kernels write into its output buffer.
SkinData& Skin()
{
    static SkinData data = [] {
        SkinData d;
        d.bones.assign(Matrices().begin(), Matrices().begin() + kBones);
        // Room for the widest layout, 4096 * 10 = 40960 floats. The narrower layouts treat the
        // front of the same buffer as their vertices: 12288 floats for position alone and 24576
        // for position and normal.
        d.vertices.resize(kVertices * 10);
        for (float& f : d.vertices)
            f = RandomFloat();
        d.output.resize(kVertices * 10);
        // This distribution includes both ends, so the upper bound is kBones - 1 = 31, the last
        // valid index into bones.
        std::uniform_int_distribution<int> bone(0, kBones - 1);
        for (int i = 0; i < kVertices; ++i)
        {
            d.one.push_back(bone(Engine()));
            // The weights add up to 1, as do the four below (0.4 + 0.3 + 0.2 + 0.1). The bones are
            // drawn independently, so one vertex may name the same bone twice.
            d.two.push_back(BoneInfluence2{{0.7f, 0.3f}, {bone(Engine()), bone(Engine())}});
            d.four.push_back(BoneInfluence4{{0.4f, 0.3f, 0.2f, 0.1f}, {bone(Engine()), bone(Engine()), bone(Engine()), bone(Engine())}});
        }
        return d;
    }();
    return data;
}

// Influence is deduced from both the kernel and the influence array, so pairing a two-bone kernel
// with four-bone data does not compile. floatsPerVertex has no such check and must match the
// kernel's layout by hand: 3, 6 or 10.
template<class Influence>
void RunSkin(benchmark::State& state, void (*kernel)(const Matrix4x4f*, const float*, const float*, const Influence*, float*),
             const std::vector<Influence>& influences, int floatsPerVertex)
{
    SkinData& d = Skin();
    for (auto _ : state)
    {
        // The third argument is the end of the vertex range and the only extent the kernel
        // receives. For 6 floats per vertex it lies 4096 * 6 = 24576 floats past the start.
        kernel(d.bones.data(), d.vertices.data(), d.vertices.data() + kVertices * floatsPerVertex, influences.data(), d.output.data());
        benchmark::DoNotOptimize(d.output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// Defines and registers a pair of benchmarks. For Skin2Bones it pastes the names Skin2BonesMirel
// and Skin2BonesScalar and registers them as "Skin2Bones@mirel" and "Skin2Bones@scalar". The
// kernel needs a twin whose name ends in Scalar, and influences is the name of a SkinData member,
// not a value. Skin() is evaluated as an argument, so the data exists before RunSkin starts
// timing.
#define MIREL_SKIN_BENCH(workload, kernel, influences, floats)                                                   \
    void workload##Mirel(benchmark::State& state) { RunSkin(state, kernel, Skin().influences, floats); }          \
    void workload##Scalar(benchmark::State& state) { RunSkin(state, kernel##Scalar, Skin().influences, floats); } \
    BENCHMARK(workload##Mirel)->Name(#workload "@mirel");                                                        \
    BENCHMARK(workload##Scalar)->Name(#workload "@scalar");

// "SkinNBone(s)" skins position and normal, the common layout; the Pos and PosNormalTangent rows cover the
// other two channel sets.
MIREL_SKIN_BENCH(Skin1Bone, SkinVertices1BonePosNormal, one, 6)
MIREL_SKIN_BENCH(Skin1BonePos, SkinVertices1BonePos, one, 3)
MIREL_SKIN_BENCH(Skin1BonePosNormalTangent, SkinVertices1BonePosNormalTangent, one, 10)
MIREL_SKIN_BENCH(Skin2Bones, SkinVertices2BonePosNormal, two, 6)
MIREL_SKIN_BENCH(Skin2BonesPos, SkinVertices2BonePos, two, 3)
MIREL_SKIN_BENCH(Skin2BonesPosNormalTangent, SkinVertices2BonePosNormalTangent, two, 10)
MIREL_SKIN_BENCH(Skin4Bones, SkinVertices4BonePosNormal, four, 6)
MIREL_SKIN_BENCH(Skin4BonesPos, SkinVertices4BonePos, four, 3)
MIREL_SKIN_BENCH(Skin4BonesPosNormalTangent, SkinVertices4BonePosNormalTangent, four, 10)

// ---- Strided vertex transforms ----

struct StridedVertex
{
    // The fields add up to 12 floats, or 48 bytes, with uv at byte 24 and tangent at byte 32. The
    // fill loop in RunTransformVertices counts on those 12 floats, so a change of fields has to
    // change it too.
    float position[3];
    float normal[3];
    float uv[2];
    float tangent[4];
};

// Runs one entry of a function table. The index selects both the kernel and the size of its output
// vertex, so both tables must keep the same channel set at the same index.
void RunTransformVertices(benchmark::State& state, const TransformVerticesStridedFunc* table, int index)
{
    // Shared by all the calls, so the Mirel and Scalar runs of a pair read the same vertices.
    static std::vector<StridedVertex> source = [] {
        std::vector<StridedVertex> v(kVertices);
        for (StridedVertex& s : v)
            for (float* f = s.position; f < s.position + 12; ++f)
                *f = RandomFloat();
        return v;
    }();
    // The output stride depends on the channels written and not on StridedVertex, so it is asked
    // for by index. The cast makes the multiplication happen in size_t.
    std::vector<char> out(static_cast<size_t>(kVertices) * GetTransformVerticesStridedDestinationSize(index));
    const Matrix4x4f& m = Matrices()[5];
    for (auto _ : state)
    {
        // Passes the first position, the end of the range, and the stride that leads from one
        // vertex to the next. The uv and tangent pointers are given for every index, including
        // those whose benchmark name does not mention them.
        table[index](source[0].position, source.data() + kVertices, source[0].uv, m, out.data(), sizeof(StridedVertex), source[0].tangent);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// Each pair of wrappers below must use the same index in both tables, or its two rows would time
// different channel sets.
void TransformVerticesPosMirel(benchmark::State& state) { RunTransformVertices(state, TransformVerticesStridedTable, 0); }
void TransformVerticesPosScalar(benchmark::State& state) { RunTransformVertices(state, TransformVerticesStridedScalarTable, 0); }
void TransformVerticesPosNormalUVMirel(benchmark::State& state) { RunTransformVertices(state, TransformVerticesStridedTable, 8); }
void TransformVerticesPosNormalUVScalar(benchmark::State& state) { RunTransformVertices(state, TransformVerticesStridedScalarTable, 8); }
void TransformVerticesPosNormalUVTangentMirel(benchmark::State& state) { RunTransformVertices(state, TransformVerticesStridedTable, 14); }
void TransformVerticesPosNormalUVTangentScalar(benchmark::State& state) { RunTransformVertices(state, TransformVerticesStridedScalarTable, 14); }
} // namespace

// The text before "@" names the workload and the text after it the implementation, so rows with
// the same prefix belong together. BENCHMARK registers through static initialisation, before main
// runs.
BENCHMARK(MatrixMultiplyMirel)->Name("MatrixMultiply@mirel");
BENCHMARK(MatrixMultiplyScalar)->Name("MatrixMultiply@scalar");
BENCHMARK(MatrixMultiplyGlm)->Name("MatrixMultiply@glm");
BENCHMARK(MatrixMultiplyEigen)->Name("MatrixMultiply@eigen");
BENCHMARK(MatrixArrayWithBaseMirel)->Name("MatrixArrayWithBase@mirel");
BENCHMARK(MatrixArrayWithBaseScalar)->Name("MatrixArrayWithBase@scalar");
BENCHMARK(MatrixInverseMirel)->Name("MatrixInverse@mirel");
BENCHMARK(MatrixInverseScalar)->Name("MatrixInverse@scalar");
BENCHMARK(MatrixInverseGlm)->Name("MatrixInverse@glm");
BENCHMARK(MatrixInverseEigen)->Name("MatrixInverse@eigen");
// This workload has no scalar row; Eigen is its only reference. The quaternion workloads likewise
// compare with libraries alone.
BENCHMARK(AffineInverseMirel)->Name("AffineInverse@mirel");
BENCHMARK(AffineInverseEigen)->Name("AffineInverse@eigen");
BENCHMARK(TransformPointsMirel)->Name("TransformPoints@mirel");
BENCHMARK(TransformPointsScalar)->Name("TransformPoints@scalar");
BENCHMARK(TransformPointsGlm)->Name("TransformPoints@glm");
BENCHMARK(TransformPointsEigen)->Name("TransformPoints@eigen");
BENCHMARK(QuaternionMultiplyMirel)->Name("QuaternionMultiply@mirel");
BENCHMARK(QuaternionMultiplyGlm)->Name("QuaternionMultiply@glm");
BENCHMARK(QuaternionMultiplyEigen)->Name("QuaternionMultiply@eigen");
BENCHMARK(QuaternionToMatrixMirel)->Name("QuaternionToMatrix@mirel");
BENCHMARK(QuaternionToMatrixGlm)->Name("QuaternionToMatrix@glm");
BENCHMARK(QuaternionToMatrixEigen)->Name("QuaternionToMatrix@eigen");
BENCHMARK(SlerpMirel)->Name("Slerp@mirel");
BENCHMARK(SlerpGlm)->Name("Slerp@glm");
BENCHMARK(SlerpEigen)->Name("Slerp@eigen");
// These rows, like the skinning rows registered by the macro, compare with the scalar twin alone.
BENCHMARK(TransformVerticesPosMirel)->Name("TransformVerticesPos@mirel");
BENCHMARK(TransformVerticesPosScalar)->Name("TransformVerticesPos@scalar");
BENCHMARK(TransformVerticesPosNormalUVMirel)->Name("TransformVerticesPosNormalUV@mirel");
BENCHMARK(TransformVerticesPosNormalUVScalar)->Name("TransformVerticesPosNormalUV@scalar");
BENCHMARK(TransformVerticesPosNormalUVTangentMirel)->Name("TransformVerticesPosNormalUVTangent@mirel");
BENCHMARK(TransformVerticesPosNormalUVTangentScalar)->Name("TransformVerticesPosNormalUVTangent@scalar");
