// Motivar transforms ("@mirel": four-lane SSE xform) against Eigen doing the same work: the same
// translation-rotation-scale algebra on Quaternionf and Vector3f ("@eigen") and, for products and
// hierarchy walks, Affine3f matrices ("@affine"). Also a 4-pose blend and name hashing ("@zlib").
#include <Eigen/Geometry>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Animation/motivar/ChainedAllocator.h"
#include "Runtime/Animation/motivar/PoseBlend.h"
#include "Runtime/Animation/motivar/RuntimeNameTable.h"
#include "Runtime/Animation/motivar/Skeleton.h"
#include "Runtime/Animation/motivar/VectorMath.h"

using namespace motivar;

namespace
{
// Each benchmark does one batch of transform work per iteration and prepares its inputs before the
// timed loop. The pairwise benchmarks share one lazily built set of arrays, read the inputs and
// overwrite only the outputs, so they can run in any order. The hierarchy benchmarks build a
// skeleton of their own for each run, and the blend benchmarks build their own poses. All random
// input comes from one seeded generator, so the values a benchmark gets depend on what drew from
// it earlier.
const int kItems = 256;

// The function-local static keeps one generator for the whole process. The fixed seed makes a run
// repeatable, but adding a draw anywhere shifts the values that follow it.
std::mt19937& Engine()
{
    static std::mt19937 engine(2024);
    return engine;
}
float Random(float lo = -1.0f, float hi = 1.0f) { return std::uniform_real_distribution<float>(lo, hi)(Engine()); }

xform RandomXform()
{
    xform x;
    x.t = float4(Random(), Random(), Random(), 0.0f);
    // The quaternion is normalised because Mul, InvMul and the interpolation below assume unit
    // length.
    x.q = math::NormalizeQuat(float4(Random(), Random(), Random(), Random()));
    // One factor serves all three axes. With uniform scale, a product of
    // translation-rotation-scale transforms is again such a transform, so the matrix and the split
    // forms describe the same result. The lower bound of 0.5 keeps the reciprocal in InvMul
    // finite.
    const float s = Random(0.5f, 1.5f);
    x.s = float4(s, s, s, 1.0f);
    return x;
}

// The same transform in Eigen's types.
struct EigenXform
{
    Eigen::Vector3f t;
    Eigen::Quaternionf q;
    Eigen::Vector3f s;
};
EigenXform ToEigen(const xform& x)
{
    // Eigen's quaternion constructor takes w first, although coeffs() stores x, y, z, w, hence the
    // reordering.
    return EigenXform{Eigen::Vector3f(x.t.x, x.t.y, x.t.z), Eigen::Quaternionf(x.q.w, x.q.x, x.q.y, x.q.z), Eigen::Vector3f(x.s.x, x.s.y, x.s.z)};
}
Eigen::Affine3f ToAffine(const xform& x)
{
    // Read from right to left, a point is scaled, then rotated, then translated. Mul relies on the
    // same order.
    return Eigen::Translation3f(x.t.x, x.t.y, x.t.z) * Eigen::Quaternionf(x.q.w, x.q.x, x.q.y, x.q.z) * Eigen::Scaling(x.s.x, x.s.y, x.s.z);
}
// Applies l inside the space of p: the offset of l is scaled and rotated by p before the
// translation of p is added. With no rotation, p.t.x = 1, p.s.x = 2 and l.t.x = 3, the result is 1
// + 2 * 3 = 7. The rotation is renormalised so that rounding does not build up along a chain of
// parents.
EigenXform Mul(const EigenXform& p, const EigenXform& l)
{
    return EigenXform{p.t + p.q * p.s.cwiseProduct(l.t), (p.q * l.q).normalized(), p.s.cwiseProduct(l.s)};
}
// Undoes Mul: given the parent p and the product g, it returns the local transform. With the
// numbers used for Mul, (7 - 1) / 2 gives back 3. The steps run in reverse order: subtract the
// translation, rotate back, then divide by the scale. The conjugate equals the inverse only for a
// unit quaternion, and a zero scale would divide by zero.
EigenXform InvMul(const EigenXform& p, const EigenXform& g)
{
    const Eigen::Vector3f rs = p.s.cwiseInverse();
    const Eigen::Quaternionf c = p.q.conjugate();
    return EigenXform{(c * (g.t - p.t)).cwiseProduct(rs), (c * g.q).normalized(), g.s.cwiseProduct(rs)};
}

struct Inputs
{
    // The three forms run in step: index i holds the same transform in a, ea and ma, and likewise
    // in b, eb and mb. A change to one fill must be made to all three.
    std::vector<xform> a, b, out;
    std::vector<EigenXform> ea, eb, eout;
    std::vector<Eigen::Affine3f> ma, mb, mout;
    Inputs()
    {
        for (int i = 0; i < kItems; ++i)
        {
            a.push_back(RandomXform());
            b.push_back(RandomXform());
            ea.push_back(ToEigen(a.back()));
            eb.push_back(ToEigen(b.back()));
            ma.push_back(ToAffine(a.back()));
            mb.push_back(ToAffine(b.back()));
        }
        // The outputs get their full size here, so the timed loops assign by index and do not
        // allocate.
        out.resize(kItems);
        eout.resize(kItems);
        mout.resize(kItems);
    }
};
Inputs& Data()
{
    // Built on the first call, which each benchmark makes before its loop, so the set-up is not
    // timed.
    static Inputs inputs;
    return inputs;
}

void ComposeMirel(benchmark::State& state)
{
    Inputs& d = Data();
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            d.out[i] = d.a[i] * d.b[i];
        // Passing the output pointer here keeps the compiler from dropping the stores as unused.
        // One iteration covers all 256 pairs, so the reported time is for the batch and not for
        // one transform.
        benchmark::DoNotOptimize(d.out.data());
    }
}
void ComposeEigen(benchmark::State& state)
{
    Inputs& d = Data();
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            d.eout[i] = Mul(d.ea[i], d.eb[i]);
        benchmark::DoNotOptimize(d.eout.data());
    }
}
void ComposeAffine(benchmark::State& state)
{
    Inputs& d = Data();
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            d.mout[i] = d.ma[i] * d.mb[i];
        benchmark::DoNotOptimize(d.mout.data());
    }
}
void InverseMirel(benchmark::State& state)
{
    Inputs& d = Data();
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            d.out[i] = math::InverseMul(d.a[i], d.b[i]);
        benchmark::DoNotOptimize(d.out.data());
    }
}
void InverseEigen(benchmark::State& state)
{
    Inputs& d = Data();
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            d.eout[i] = InvMul(d.ea[i], d.eb[i]);
        benchmark::DoNotOptimize(d.eout.data());
    }
}
void InverseAffine(benchmark::State& state)
{
    Inputs& d = Data();
    for (auto _ : state)
    {
        // The Affine hint makes Eigen invert the full 3x3 part. The cheaper Isometry hint would
        // only transpose it, which is wrong once scale is present.
        for (int i = 0; i < kItems; ++i)
            d.mout[i] = d.ma[i].inverse(Eigen::Affine) * d.mb[i];
        benchmark::DoNotOptimize(d.mout.data());
    }
}
void NlerpMirel(benchmark::State& state)
{
    Inputs& d = Data();
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            d.out[i] = XformLerp(d.a[i], d.b[i], 0.3f);
        benchmark::DoNotOptimize(d.out.data());
    }
}
// Eigen's own normalised interpolation of the rotation (hemisphere-corrected), linear translation
// and geometric scale, as the runtime does.
void NlerpEigen(benchmark::State& state)
{
    Inputs& d = Data();
    const float w = 0.3f;
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
        {
            const EigenXform& o = d.ea[i];
            const EigenXform& in = d.eb[i];
            Eigen::Vector4f iq = in.q.coeffs();
            // q and -q are the same rotation, so the sign is flipped to take the shorter way. With
            // unit inputs and a dot product of at least 0, the blended squared length is at least
            // 0.49 + 0.09 = 0.58, so the normalisation cannot divide by zero.
            if (o.q.coeffs().dot(iq) < 0.0f)
                iq = -iq;
            Eigen::Quaternionf q;
            q.coeffs() = (o.q.coeffs() + w * (iq - o.q.coeffs())).normalized();
            // Scale is blended through powers: 0.5 and 1.5 at w = 0.3 give about 0.70, where a
            // linear blend would give 0.8. This needs positive scales, since a fractional power of
            // a negative number is NaN.
            d.eout[i] = EigenXform{o.t + w * (in.t - o.t), q, o.s.array().pow(1.0f - w).cwiseProduct(in.s.array().pow(w)).matrix()};
        }
        benchmark::DoNotOptimize(d.eout.data());
    }
}
// Interpolates the rotations alone, without translation or scale. Eigen's slerp picks the shorter
// arc itself.
void SlerpEigen(benchmark::State& state)
{
    Inputs& d = Data();
    std::vector<Eigen::Quaternionf> q(kItems);
    for (auto _ : state)
    {
        for (int i = 0; i < kItems; ++i)
            q[i] = d.ea[i].q.slerp(0.3f, d.eb[i].q);
        benchmark::DoNotOptimize(q.data());
    }
}

// A skeleton of n nodes, each parented to a random earlier node.
struct SkeletonData
{
    explicit SkeletonData(int n) : allocator(1u << 20)
    {
        skeleton = allocator.Construct<Skeleton>();
        SkeletonNode* nodes = allocator.ConstructDefaultArray<SkeletonNode>(uint32_t(n));
        parents.resize(size_t(n));
        for (int i = 0; i < n; ++i)
        {
            // The parent is one of the four nodes before this one: node 10 picks from 6 to 9, node
            // 2 from 0 to 1. It therefore has a lower index than its child, which lets the
            // ascending walks find each parent finished. The root is tested first because its
            // range would be empty.
            parents[size_t(i)] = i == 0 ? -1 : int32_t(std::uniform_int_distribution<int>(std::max(0, i - 4), i - 1)(Engine()));
            nodes[i].m_ParentId = parents[size_t(i)];
        }
        skeleton->m_Count = uint32_t(n);
        skeleton->m_Node = nodes;
        local = CreateSkeletonPose(*skeleton, allocator);
        global = CreateSkeletonPose(*skeleton, allocator);
        for (int i = 0; i < n; ++i)
        {
            local->m_X[i] = RandomXform();
            elocal.push_back(ToEigen(local->m_X[i]));
            mlocal.push_back(ToAffine(local->m_X[i]));
        }
        // This sets the sizes, but only the root entry is a true global yet. The Eigen and matrix
        // walks must fill the others before reading them as globals.
        eglobal = elocal;
        mglobal = mlocal;
        SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    }
    memory::ChainedAllocator allocator;
    Skeleton* skeleton;
    SkeletonPose* local;
    SkeletonPose* global;
    std::vector<int32_t> parents;
    std::vector<EigenXform> elocal, eglobal;
    std::vector<Eigen::Affine3f> mlocal, mglobal;
};

void LocalToGlobalMirel(benchmark::State& state)
{
    SkeletonData d(int(state.range(0)));
    for (auto _ : state)
    {
        SkeletonPoseComputeGlobal(*d.skeleton, *d.local, *d.global);
        benchmark::DoNotOptimize(d.global->m_X.Get());
    }
}
void LocalToGlobalEigen(benchmark::State& state)
{
    SkeletonData d(int(state.range(0)));
    for (auto _ : state)
    {
        d.eglobal[0] = d.elocal[0];
        // Starts at 1 because the root's parent is -1, which would turn into a huge index when
        // cast to size_t.
        for (size_t i = 1; i < d.elocal.size(); ++i)
            d.eglobal[i] = Mul(d.eglobal[size_t(d.parents[i])], d.elocal[i]);
        benchmark::DoNotOptimize(d.eglobal.data());
    }
}
void LocalToGlobalAffine(benchmark::State& state)
{
    SkeletonData d(int(state.range(0)));
    for (auto _ : state)
    {
        d.mglobal[0] = d.mlocal[0];
        for (size_t i = 1; i < d.mlocal.size(); ++i)
            d.mglobal[i] = d.mglobal[size_t(d.parents[i])] * d.mlocal[i];
        benchmark::DoNotOptimize(d.mglobal.data());
    }
}
// Global to local of every node, children before parents so the walk can run in place.
void GlobalToLocalMirel(benchmark::State& state)
{
    SkeletonData d(int(state.range(0)));
    for (auto _ : state)
    {
        // The index is signed so that the test against 0 can end the countdown. Passing i as both
        // ends asks for one node at a time.
        for (int32_t i = int32_t(d.skeleton->m_Count) - 1; i >= 0; --i)
            SkeletonPoseComputeLocalChain(*d.skeleton, *d.global, *d.local, i, i);
        benchmark::DoNotOptimize(d.local->m_X.Get());
    }
}
void GlobalToLocalEigen(benchmark::State& state)
{
    SkeletonData d(int(state.range(0)));
    // Turns the copied locals into real globals before timing starts, parents first. The timed
    // loop then reads only these, so each iteration does the same work.
    for (size_t i = 1; i < d.elocal.size(); ++i)
        d.eglobal[i] = Mul(d.eglobal[size_t(d.parents[i])], d.elocal[i]);
    for (auto _ : state)
    {
        d.elocal[0] = d.eglobal[0];
        for (size_t i = d.elocal.size() - 1; i > 0; --i)
            d.elocal[i] = InvMul(d.eglobal[size_t(d.parents[i])], d.eglobal[i]);
        benchmark::DoNotOptimize(d.elocal.data());
    }
}
void GlobalToLocalAffine(benchmark::State& state)
{
    SkeletonData d(int(state.range(0)));
    for (size_t i = 1; i < d.mlocal.size(); ++i)
        d.mglobal[i] = d.mglobal[size_t(d.parents[i])] * d.mlocal[i];
    for (auto _ : state)
    {
        d.mlocal[0] = d.mglobal[0];
        // Stops above 0 because the root was copied just before, which also keeps the unsigned
        // index from wrapping. The parent's inverse is computed anew for each child, even where
        // siblings share a parent.
        for (size_t i = d.mlocal.size() - 1; i > 0; --i)
            d.mlocal[i] = d.mglobal[size_t(d.parents[i])].inverse(Eigen::Affine) * d.mglobal[i];
        benchmark::DoNotOptimize(d.mlocal.data());
    }
}

// Four poses of 100 nodes blended with weights summing to 1.
void PoseBlendMirel(benchmark::State& state)
{
    memory::ChainedAllocator allocator(1u << 20);
    const uint32_t n = 100;
    SkeletonPose* poses[4];
    for (SkeletonPose*& p : poses)
    {
        p = CreateSkeletonPose(n, allocator);
        for (uint32_t i = 0; i < n; ++i)
            p->m_X[i] = RandomXform();
    }
    SkeletonPose* out = CreateSkeletonPose(n, allocator);
    const float weights[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    for (auto _ : state)
    {
        SkeletonPoseBlend(*out, poses, weights, 4);
        benchmark::DoNotOptimize(out->m_X.Get());
    }
}
void PoseBlendEigen(benchmark::State& state)
{
    const size_t n = 100;
    std::vector<EigenXform> poses[4], out(n);
    for (auto& p : poses)
        for (size_t i = 0; i < n; ++i)
            p.push_back(ToEigen(RandomXform()));
    const float weights[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    for (auto _ : state)
    {
        for (size_t i = 0; i < n; ++i)
        {
            Eigen::Vector3f t = Eigen::Vector3f::Zero();
            Eigen::Vector4f q = Eigen::Vector4f::Zero();
            // Scale is gathered as a product and so starts at one, while the two sums start at
            // zero.
            Eigen::Array3f s = Eigen::Array3f::Ones();
            for (int k = 0; k < 4; ++k)
            {
                const EigenXform& x = poses[k][i];
                t += weights[k] * x.t;
                // Each quaternion is added on the side of the running sum. The first meets a zero
                // sum, whose dot product is not negative, and keeps its sign. Since no term then
                // works against the sum, its squared length is at least 0.01 + 0.04 + 0.09 + 0.16
                // = 0.30 and can be normalised below.
                q += (q.dot(x.q.coeffs()) < 0.0f ? -weights[k] : weights[k]) * x.q.coeffs();
                // As the weights sum to 1, four equal scales come out unchanged: 2^0.1 * 2^0.2 *
                // 2^0.3 * 2^0.4 = 2.
                s *= x.s.array().pow(weights[k]);
            }
            Eigen::Quaternionf r;
            r.coeffs() = q.normalized();
            out[i] = EigenXform{t, r, s.matrix()};
        }
        benchmark::DoNotOptimize(out.data());
    }
}

const char* const kNames[] = {"Speed", "Jump", "LeftFoot.WeightT", "GravityWeight", "Base Layer.Locomotion.Run Forward", "QuaternionW"};
void NameHashMirel(benchmark::State& state)
{
    for (auto _ : state)
        for (const char* name : kNames)
            benchmark::DoNotOptimize(ComputeNameId(name));
}
// The strlen is timed on purpose of parity: crc32 needs a length, while ComputeNameId is given
// just the pointer.
void NameHashZlib(benchmark::State& state)
{
    for (auto _ : state)
        for (const char* name : kNames)
            benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(name), uInt(std::strlen(name))));
}
} // namespace

BENCHMARK(ComposeMirel)->Name("XformCompose@mirel");
BENCHMARK(ComposeEigen)->Name("XformCompose@eigen");
BENCHMARK(ComposeAffine)->Name("XformCompose@affine");
BENCHMARK(InverseMirel)->Name("XformInverseMul@mirel");
BENCHMARK(InverseEigen)->Name("XformInverseMul@eigen");
BENCHMARK(InverseAffine)->Name("XformInverseMul@affine");
BENCHMARK(NlerpMirel)->Name("XformNlerp@mirel");
BENCHMARK(NlerpEigen)->Name("XformNlerp@eigen");
BENCHMARK(SlerpEigen)->Name("XformNlerp@eigenslerp");
// The arguments are node counts and reach SkeletonData through state.range(0).
BENCHMARK(LocalToGlobalMirel)->Name("SkeletonLocalToGlobal@mirel")->Arg(24)->Arg(200);
BENCHMARK(LocalToGlobalEigen)->Name("SkeletonLocalToGlobal@eigen")->Arg(24)->Arg(200);
BENCHMARK(LocalToGlobalAffine)->Name("SkeletonLocalToGlobal@affine")->Arg(24)->Arg(200);
BENCHMARK(GlobalToLocalMirel)->Name("SkeletonGlobalToLocal@mirel")->Arg(24)->Arg(200);
BENCHMARK(GlobalToLocalEigen)->Name("SkeletonGlobalToLocal@eigen")->Arg(24)->Arg(200);
BENCHMARK(GlobalToLocalAffine)->Name("SkeletonGlobalToLocal@affine")->Arg(24)->Arg(200);
BENCHMARK(PoseBlendMirel)->Name("PoseBlend4@mirel");
BENCHMARK(PoseBlendEigen)->Name("PoseBlend4@eigen");
BENCHMARK(NameHashMirel)->Name("NameHash@mirel");
BENCHMARK(NameHashZlib)->Name("NameHash@zlib");
