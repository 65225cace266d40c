// Transform algebra, skeleton walks, pose blending and muscle axes, with Eigen as the oracle for
// quaternion products and transform <-> matrix.
#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <vector>

#include "MotivarConstantBuilder.h"
#include "MotivarTestAllocator.h"
#include "Runtime/Animation/motivar/PoseBlend.h"
#include "Runtime/Animation/motivar/Skeleton.h"
#include "Runtime/Animation/motivar/VectorMath.h"

using namespace motivar;

namespace
{
// Normalises, so the tests can write rough components and still get a unit quaternion.
float4 Quat(float x, float y, float z, float w) { return math::NormalizeQuat(float4(x, y, z, w)); }
xform X(float4 t, float4 q, float4 s)
{
    xform x;
    x.t = t;
    x.q = q;
    x.s = s;
    return x;
}
// Eigen's constructor takes w first, while float4 keeps it last.
Eigen::Quaternionf ToEigen(const float4& q) { return Eigen::Quaternionf(q.w, q.x, q.y, q.z); }
// The factors apply from right to left: a point is scaled, then rotated, then translated. This is
// the meaning of an xform that the tests hold the transform product to.
Eigen::Affine3f ToMatrix(const xform& x)
{
    return Eigen::Translation3f(x.t.x, x.t.y, x.t.z) * ToEigen(x.q) * Eigen::Scaling(x.s.x, x.s.y, x.s.z);
}
// The w lane is compared as well, so expected translations need w = 0 and expected scales need the
// w they were built with.
void ExpectNear(const float4& a, const float4& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
    EXPECT_NEAR(a.w, b.w, tolerance) << what;
}
// Rotations are equal up to the sign of the quaternion.
void ExpectSameRotation(const float4& a, const float4& b, float tolerance)
{
    // For unit quaternions the dot product is the cosine of half the angle between the rotations.
    // A tolerance of 1e-5 therefore admits about 0.009 radians, which is looser than the same
    // number applied lane by lane.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, tolerance) << a.x << " " << a.y << " " << a.z << " " << a.w;
}
void ExpectNear(const xform& a, const xform& b, float tolerance)
{
    ExpectNear(a.t, b.t, tolerance, "t");
    ExpectSameRotation(a.q, b.q, tolerance);
    ExpectNear(a.s, b.s, tolerance, "s");
}
} // namespace

TEST(MotivarMath, QuaternionProductAndRotationMatchEigen)
{
    // The second pair is a half turn about z times a half turn about x. Its product is (0, 1, 0,
    // 0), and swapping the factors would negate it, so the pair pins down the order of
    // multiplication.
    const float4 cases[][2] = {
        {Quat(0.1f, 0.2f, 0.3f, 0.9f), Quat(-0.5f, 0.1f, 0.7f, 0.2f)},
        {Quat(0, 0, 1, 0), Quat(1, 0, 0, 0)},
        {Quat(0.3f, -0.8f, 0.1f, -0.4f), Quat(0, 0, 0, 1)},
    };
    for (const auto& c : cases)
    {
        const float4 product = math::store(math::quatMul(math::load(c[0]), math::load(c[1])));
        const Eigen::Quaternionf expected = ToEigen(c[0]) * ToEigen(c[1]);
        // Compared lane by lane, not up to sign, so the product has to follow Eigen's sign as
        // well.
        ExpectNear(product, float4(expected.x(), expected.y(), expected.z(), expected.w()), 1e-5f, "product");
        const Eigen::Vector3f v(0.3f, -2.0f, 1.5f);
        const Eigen::Vector3f rotated = ToEigen(c[0]) * v;
        const float4 ours = math::store(math::quatRotate(math::load(c[0]), math::set(v.x(), v.y(), v.z(), 0.0f)));
        ExpectNear(ours, float4(rotated.x(), rotated.y(), rotated.z(), 0.0f), 1e-5f, "rotation");
    }
}

TEST(MotivarMath, TransformProductAndInverseMatchEigenMatrices)
{
    // The parent's scale is uneven and the child's is 1. The child's offset is therefore scaled by
    // (2, 1.5, 0.5) before the parent rotates it, which a product that skipped or misplaced the
    // scale would get wrong.
    const xform parent = X(float4(1, 2, 3, 0), Quat(0.2f, 0.4f, -0.1f, 0.8f), float4(2, 1.5f, 0.5f, 1));
    const xform child = X(float4(-0.5f, 0.25f, 4, 0), Quat(-0.3f, 0.1f, 0.6f, 0.5f), float4(1, 1, 1, 1));
    const xform global = parent * child;
    // Only translation and rotation are compared with Eigen. An uneven scale followed by the
    // child's rotation puts shear into the matrix, and t, q and s cannot express that.
    const Eigen::Vector3f expectedT = (ToMatrix(parent) * ToMatrix(child)).translation();
    ExpectNear(global.t, float4(expectedT.x(), expectedT.y(), expectedT.z(), 0.0f), 1e-4f, "product t");
    const Eigen::Quaternionf expectedQ = ToEigen(parent.q) * ToEigen(child.q);
    ExpectSameRotation(global.q, float4(expectedQ.x(), expectedQ.y(), expectedQ.z(), expectedQ.w()), 1e-5f);
    // InverseMul(parent, global) undoes the parent on the left, so it has to give back the child,
    // scale included.
    ExpectNear(math::InverseMul(parent, global), child, 1e-4f);
}

TEST(MotivarMath, NormalisationKeepsZeroAndReciprocalOfZeroScaleIsZero)
{
    // A tolerance of 0 demands exact zeros: a zero quaternion has no direction, and dividing by
    // its length would fill it with NaN.
    ExpectNear(math::NormalizeQuat(float4(0, 0, 0, 0)), float4(0, 0, 0, 0), 0.0f, "zero quaternion");
    const float4 unit = math::NormalizeQuat(float4(3, 0, 4, 0));
    ExpectNear(unit, float4(0.6f, 0, 0.8f, 0), 1e-6f, "3-4-5");
    // The x scale of 0 has no inverse. Its reciprocal counts as 0, so the x lanes of the relative
    // transform collapse to 0 instead of becoming infinite.
    const xform flat = X(float4(0, 0, 0, 0), float4(0, 0, 0, 1), float4(0, 1, 1, 1));
    const xform relative = math::InverseMul(flat, X(float4(1, 1, 1, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1)));
    for (float lane : {relative.t.x, relative.t.y, relative.t.z, relative.s.x, relative.s.y})
        EXPECT_TRUE(std::isfinite(lane));
    EXPECT_EQ(relative.t.x, 0.0f);
    EXPECT_EQ(relative.s.x, 0.0f);
}

// The reciprocals are correctly rounded divisions and square roots, so they give the same bits on
// every processor; an estimate refined by Newton steps misses some of these by an ulp.
TEST(MotivarMath, ReciprocalsAreCorrectlyRoundedAndUnitQuaternionsComeBackUnchanged)
{
    for (float x : {1.0f, 3.0f, 0.1f, 7.0f, 1e-20f, 123456.7f, 0.999999f, 2.0f, 1.0f / 3.0f, 65504.0f})
    {
        SCOPED_TRACE(x);
        const float4 r = math::store(math::rcp(math::splat(x)));
        const float4 rs = math::store(math::rsqrt(math::splat(x)));
        // Exact equality is intended here; a tolerance would hide the last-bit differences this
        // test is about.
        EXPECT_EQ(r.x, 1.0f / x);
        EXPECT_EQ(rs.x, 1.0f / std::sqrt(x));
    }
    // Zero gives zero instead of infinity, which is the convention that zero quaternions and flat
    // scales need.
    EXPECT_EQ(math::store(math::rcp(math::zero())).x, 0.0f);
    EXPECT_EQ(math::store(math::rsqrt(math::zero())).x, 0.0f);

    // Squared lengths of exactly 1: normalising changes no bit.
    const float4 units[] = {float4(0, 0, 0, 1), float4(0, 0, 0, -1), float4(1, 0, 0, 0), float4(0, -1, 0, 0),
                            float4(0.5f, -0.5f, 0.5f, 0.5f), float4(0.5f, 0.5f, -0.5f, -0.5f)};
    // The halves work because 4 * 0.25 is exactly 1 in binary floating point, so no rounding
    // enters the squared length.
    for (const float4& q : units)
        EXPECT_EQ(math::NormalizeQuat(q), q) << q.x << " " << q.y << " " << q.z << " " << q.w;
}

// A small branching skeleton with a different transform on each node, so that using the wrong node
// or parent changes the result. Node 4 hangs off the chain 0 to 3 and serves as the witness that
// chain walks leave other branches alone. Nodes 2 and 3 share the id 9 for the lookup test.
class MotivarSkeletonWalks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 0 - 1 - 2 - 3, and 4 under 1.
        skeleton = builder.MakeSkeleton({-1, 0, 1, 2, 1}, {7, 8, 9, 9, 11});
        local = CreateSkeletonPose(*skeleton, allocator);
        global = CreateSkeletonPose(*skeleton, allocator);
        for (uint32_t i = 0; i < skeleton->m_Count; ++i)
        {
            // Starts at 1 so that the root gets a real offset and rotation too; with 0 its
            // translation would vanish in x and y and its scale would be 1.
            const float k = float(i + 1);
            // Uniform scales: with them the transform product is the matrix product.
            const float scale = 1.0f + 0.1f * k;
            local->m_X[i] = X(float4(k, -0.5f * k, 0.25f, 0), Quat(0.1f * k, 0.3f, -0.2f, 1.0f), float4(scale, scale, scale, 1));
        }
    }
    void TearDown() override
    {
        DestroySkeletonPose(local, allocator);
        DestroySkeletonPose(global, allocator);
    }
    MotivarConstantBuilder builder;
    MotivarTestAllocator allocator;
    Skeleton* skeleton = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
};

TEST_F(MotivarSkeletonWalks, WholeSkeletonMatchesTheChainOfMatrices)
{
    SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    // Each node's global transform is its parent's times its own local one, so node 3 is the
    // product of the four locals from the root down.
    Eigen::Affine3f m = ToMatrix(local->m_X[0]) * ToMatrix(local->m_X[1]) * ToMatrix(local->m_X[2]) * ToMatrix(local->m_X[3]);
    ExpectNear(global->m_X[3].t, float4(m.translation().x(), m.translation().y(), m.translation().z(), 0), 1e-4f, "node 3");
    // The root has no parent to multiply by, so its transform has to arrive bit for bit.
    EXPECT_EQ(global->m_X[0], local->m_X[0]);
}

TEST_F(MotivarSkeletonWalks, ChainConversionsRecomputeOnlyTheChain)
{
    SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    const xform expected3 = global->m_X[3];
    // node == stop converts that node alone, from its parent's global transform.
    global->m_X[3] = xform();
    global->m_X[4] = xform();
    // Node 2 still holds its global transform from the full walk, which is what node 3 is
    // multiplied by. Node 4 was cleared and has to stay cleared.
    SkeletonPoseComputeGlobalChain(*skeleton, *local, *global, 3, 3);
    ExpectNear(global->m_X[3], expected3, 1e-5f);
    EXPECT_EQ(global->m_X[4], xform());

    // In place to the root and back: global -> local -> global leaves the starting values.
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPoseCopy(*local, *pose);
    // Source and destination are the same pose, so each parent must already be global when its
    // child is multiplied by it: the walk has to run from node 0 to node 3.
    SkeletonPoseComputeGlobalChain(*skeleton, *pose, *pose, 3, 0);
    ExpectNear(pose->m_X[3], expected3, 1e-5f);
    EXPECT_EQ(pose->m_X[4], local->m_X[4]);
    // The way back needs the opposite order. A child's local transform is derived from its
    // parent's global one, so the child has to be converted before the parent is overwritten.
    SkeletonPoseComputeLocalChain(*skeleton, *pose, *pose, 3, 0);
    for (uint32_t i = 0; i < 4; ++i)
        ExpectNear(pose->m_X[i], local->m_X[i], 1e-5f);
    DestroySkeletonPose(pose, allocator);
}

TEST_F(MotivarSkeletonWalks, RotationOnlyChainsTouchOnlyRotations)
{
    SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    // The destination is a fresh pose, so a translation that is still zero afterwards shows that
    // only q was written.
    SkeletonPoseComputeGlobalChainQ(*skeleton, *local, *pose, 2, 0);
    ExpectSameRotation(pose->m_X[2].q, global->m_X[2].q, 1e-5f);
    EXPECT_EQ(pose->m_X[2].t, float4(0, 0, 0, 0));
    // Reuses the same destination, this time reading from global; the rotation just written to
    // node 2 is replaced by the local one.
    SkeletonPoseComputeLocalChainQ(*skeleton, *global, *pose, 2, 0);
    ExpectSameRotation(pose->m_X[2].q, local->m_X[2].q, 1e-5f);
    DestroySkeletonPose(pose, allocator);
}

TEST_F(MotivarSkeletonWalks, FindMarkAndCopies)
{
    // Id 9 belongs to nodes 2 and 3, and the lower index wins. Id 12 is not in the skeleton and
    // gives -1.
    const struct { uint32_t id; int32_t node; } finds[] = {{9, 2}, {7, 0}, {11, 4}, {12, -1}};
    for (const auto& f : finds)
        EXPECT_EQ(SkeletonFindNode(*skeleton, f.id), f.node) << f.id;

    uint32_t words[5] = {};
    // Marks from node 3 up to node 1 with both ends included. The root lies above the stop and
    // node 4 is on another branch, so their words stay 0.
    SkeletonMarkAncestors(*skeleton, words, 3, 1, 0x10);
    EXPECT_EQ(std::vector<uint32_t>(words, words + 5), (std::vector<uint32_t>{0, 0x10, 0x10, 0x10, 0}));

    SkeletonPose* shorter = CreateSkeletonPose(3, allocator);
    // The source has five nodes and the destination three, so the copy has to end at the
    // destination's size.
    SkeletonPoseCopy(*local, *shorter);
    EXPECT_EQ(shorter->m_X[2], local->m_X[2]);
    SkeletonPose* target = CreateSkeletonPose(*skeleton, allocator);
    // One word per node. Nodes 0 and 2 carry the copy bit; node 3 has a different bit set, which
    // must not count as a request to copy.
    const uint32_t mask[5] = {kSkeletonMaskCopyBit, 0, kSkeletonMaskCopyBit, 1u << 25, 0};
    SkeletonPoseCopyMasked(*local, *target, mask);
    EXPECT_EQ(target->m_X[0], local->m_X[0]);
    EXPECT_EQ(target->m_X[1], xform());
    EXPECT_EQ(target->m_X[2], local->m_X[2]);
    EXPECT_EQ(target->m_X[3], xform());
    // Entry i of the source goes to node indices[i]: source 0 lands on node 4, source 1 on node 0
    // and source 2 on node 2. Node 0 thereby loses the value it got from the masked copy.
    const int32_t indices[3] = {4, 0, 2};
    SkeletonPoseCopyToIndices(*shorter, *target, 3, indices);
    EXPECT_EQ(target->m_X[4], local->m_X[0]);
    EXPECT_EQ(target->m_X[0], local->m_X[1]);
    DestroySkeletonPose(shorter, allocator);
    DestroySkeletonPose(target, allocator);

    const SkeletonMaskElement elements[2] = {{1, 0.5f}, {3, 1.0f}};
    SkeletonMask* skeletonMask = CreateSkeletonMask(2, elements, allocator);
    // The elements form a sparse list: the position in it is not the node index, which each
    // element carries itself.
    EXPECT_EQ(skeletonMask->m_Data[1].m_Index, 3);
    DestroySkeletonMask(skeletonMask, allocator);
    // Both destroy functions accept null, so callers can release what was never created.
    DestroySkeletonMask(nullptr, allocator);
    DestroySkeletonPose(nullptr, allocator);
    // A pose without nodes has a null array but is still an object that has to be destroyed.
    SkeletonPose* empty = CreateSkeletonPose(0, allocator);
    EXPECT_TRUE(empty->m_X.IsNull());
    DestroySkeletonPose(empty, allocator);
}

// Works on poses of a single node, which is enough because these operations treat each node by
// itself. Pose() hands out a pointer that the fixture keeps owning, so tests must not destroy it.
class MotivarPoseArithmetic : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (SkeletonPose* p : poses)
            DestroySkeletonPose(p, allocator);
    }
    SkeletonPose* Pose(const xform& x)
    {
        SkeletonPose* p = CreateSkeletonPose(1, allocator);
        p->m_X[0] = x;
        poses.push_back(p);
        return p;
    }
    MotivarTestAllocator allocator;
    std::vector<SkeletonPose*> poses;
};

TEST_F(MotivarPoseArithmetic, BlendGivesTheMissingWeightToTheIdentityRotation)
{
    const xform one = X(float4(2, -4, 8, 0), Quat(0.3f, 0.5f, -0.2f, 0.7f), float4(16, 1, 0.0625f, 1));
    SkeletonPose* in = Pose(one);
    SkeletonPose* out = Pose(xform());
    const SkeletonPose* inputs[] = {in};
    const float weights[] = {0.25f};
    SkeletonPoseBlend(*out, inputs, weights, 1);
    const float4 q = one.q;
    // The weight of 0.25 leaves 0.75 for the identity quaternion (0, 0, 0, 1), which only adds to
    // w; the sum is then normalised.
    ExpectNear(out->m_X[0].q, math::NormalizeQuat(float4(0.25f * q.x, 0.25f * q.y, 0.25f * q.z, 0.25f * q.w + 0.75f)), 1e-6f, "q");
    // Translation is simply weighted: 0.25 * (2, -4, 8) = (0.5, -1, 2).
    ExpectNear(out->m_X[0].t, float4(0.5f, -1, 2, 0), 1e-6f, "t");
    // Scale is blended as a power, not linearly: 16^0.25 = 2 and 0.0625^0.25 = 0.5.
    ExpectNear(out->m_X[0].s, float4(2, 1, 0.5f, 1), 1e-5f, "s");

    // Opposite hemispheres take the short way: q and -q blend to q.
    const float4 negQ(-q.x, -q.y, -q.z, -q.w);
    SkeletonPose* flipped = Pose(X(one.t, negQ, one.s));
    const SkeletonPose* pair[] = {in, flipped};
    const float halves[] = {0.5f, 0.5f};
    // Summed as they stand, q and -q at equal weights would cancel to zero; one has to be flipped
    // into the other's hemisphere first.
    SkeletonPoseBlend(*out, pair, halves, 2);
    ExpectSameRotation(out->m_X[0].q, q, 1e-5f);
    // The count decides, not the arrays: with no inputs the result is the default transform.
    SkeletonPoseBlend(*out, pair, halves, 0);
    EXPECT_EQ(out->m_X[0], xform());
}

TEST_F(MotivarPoseArithmetic, MaskedBlendAndAddActOnNodesWithBothBits)
{
    // The scale runs from 1 towards 4 as 4^w, so 0.5 gives 2. A weight of -1 is treated as 0;
    // unclamped it would give 0.25.
    const struct { float w; float expectedScale; } blends[] = {{0.5f, 2.0f}, {1.0f, 4.0f}, {0.0f, 1.0f}, {-1.0f, 1.0f}};
    const uint32_t both = kSkeletonMaskBlendBits, one = 1u << 24;
    for (const auto& c : blends)
    {
        SCOPED_TRACE(c.w);
        SkeletonPose* out = Pose(X(float4(0, 0, 0, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1)));
        SkeletonPose* in = Pose(X(float4(2, 0, 0, 0), float4(0, 0, 0, 1), float4(4, 4, 4, 1)));
        SkeletonPoseBlendMasked(*out, *in, float4(c.w, c.w, c.w, c.w), &both);
        EXPECT_NEAR(out->m_X[0].s.x, c.expectedScale, 1e-5f);
        SkeletonPose* untouched = Pose(xform());
        // With just one of the two blend bits the node is skipped, whatever the weight.
        SkeletonPoseBlendMasked(*untouched, *in, float4(0.5f, 0.5f, 0.5f, 0.5f), &one);
        EXPECT_EQ(untouched->m_X[0], xform());
    }
    SkeletonPose* out = Pose(X(float4(1, 0, 0, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1)));
    SkeletonPose* in = Pose(X(float4(0, 3, 0, 0), float4(0, 0, 0, 1), float4(3, 2, 1, 1)));
    // The weight of 2 multiplies the added translation, 1 + 0 and 0 + 2 * 3, and becomes the
    // exponent of the scale: 3^2 = 9 and 2^2 = 4.
    SkeletonPoseAddMasked(*out, *in, float4(2, 2, 2, 2), &both);
    ExpectNear(out->m_X[0].t, float4(1, 6, 0, 0), 1e-5f, "t doubled");
    ExpectNear(out->m_X[0].s, float4(9, 4, 1, 1), 1e-4f, "s squared");

    SkeletonPose* a = Pose(X(float4(1, 2, 3, 0), Quat(0.1f, 0.2f, 0.3f, 1), float4(2, 2, 2, 1)));
    SkeletonPose* b = Pose(X(float4(-1, 0, 1, 0), Quat(0.5f, 0.0f, 0.1f, 1), float4(1, 0.5f, 1, 1)));
    SkeletonPose* difference = Pose(xform());
    SkeletonPoseSub(*difference, *a, *b);
    // The difference is the transform that b needs on its right to become a, so the order of this
    // product matters.
    ExpectNear(b->m_X[0] * difference->m_X[0], a->m_X[0], 1e-5f);
}

namespace
{
// Builds a pose whose muscle values grow with k and with their index, so swapped entries are
// noticed. With k = 0 the muscles are zero, but the rotations are not the identity and the goal
// weights are still 0, 0.25, 0.5 and 0.75. The two hands get different slopes and signs to tell
// them apart.
HumanPose TestHumanPose(float k)
{
    HumanPose pose;
    HumanPoseInit(pose);
    pose.m_RootX = X(float4(k, 2 * k, -k, 0), Quat(0.1f * k, 0.4f, -0.2f, 1), float4(1, 1, 1, 1));
    for (int g = 0; g < 4; ++g)
    {
        pose.m_GoalArray[g].m_X = X(float4(0.1f * g + k, -0.2f * g, 0.3f, 0), Quat(0.2f * g, -0.1f, 0.3f * k, 1), float4(1, 1, 1, 1));
        pose.m_GoalArray[g].m_WeightT = 0.25f * g;
    }
    for (int j = 0; j < HumanPose::kDoFCount; ++j)
        pose.m_DoFArray[j] = k * 0.01f * float(j + 1);
    for (int j = 0; j < HandPose::kDoFCount; ++j)
    {
        pose.m_LeftHandPose.m_DoFArray[j] = k * 0.02f * float(j);
        pose.m_RightHandPose.m_DoFArray[j] = -k * 0.03f * float(j);
    }
    return pose;
}
} // namespace

TEST(MotivarHumanPoseArithmetic, MirrorTwiceReturnsThePose)
{
    const HumanPose start = TestHumanPose(0.7f);
    HumanPose pose = start;
    HumanPoseMirror(pose);
    // Mirroring treats the muscles in different ways: 1 changes sign in place, while 18 takes the
    // value of 26, and 43 that of 34, with the sign kept.
    EXPECT_FLOAT_EQ(pose.m_DoFArray[1], -start.m_DoFArray[1]);
    EXPECT_FLOAT_EQ(pose.m_DoFArray[18], start.m_DoFArray[26]);
    EXPECT_FLOAT_EQ(pose.m_DoFArray[43], start.m_DoFArray[34]);
    EXPECT_FLOAT_EQ(pose.m_LeftHandPose.m_DoFArray[5], start.m_RightHandPose.m_DoFArray[5]);
    // Goals 0 and 1 trade places and x is negated: goal 1 starts at x = 0.1 + 0.7 = 0.8, so goal 0
    // ends at -0.8. The weights do not travel with the transforms.
    EXPECT_FLOAT_EQ(pose.m_GoalArray[0].m_X.t.x, -start.m_GoalArray[1].m_X.t.x);
    EXPECT_FLOAT_EQ(pose.m_GoalArray[0].m_WeightT, start.m_GoalArray[0].m_WeightT);
    HumanPoseMirror(pose);
    for (int j = 0; j < HumanPose::kDoFCount; ++j)
        EXPECT_FLOAT_EQ(pose.m_DoFArray[j], start.m_DoFArray[j]) << j;
    ExpectNear(pose.m_RootX, start.m_RootX, 1e-6f);
    for (int g = 0; g < 4; ++g)
        ExpectNear(pose.m_GoalArray[g].m_X, start.m_GoalArray[g].m_X, 1e-5f);
}

TEST(MotivarHumanPoseArithmetic, AddSubWeightAndMaskedOperations)
{
    const HumanPose a = TestHumanPose(0.5f), b = TestHumanPose(-0.3f);
    HumanPose sum = TestHumanPose(0), back = TestHumanPose(0);
    HumanPoseAdd(sum, b, a);
    // b was the first operand of the sum and is what gets taken off again, so a comes back. For
    // the transforms this order matters, since rotations do not commute.
    HumanPoseSub(back, sum, b);
    EXPECT_NEAR(back.m_DoFArray[10], a.m_DoFArray[10], 1e-6f);
    ExpectNear(back.m_GoalArray[2].m_X, a.m_GoalArray[2].m_X, 1e-5f);
    // Goal weights are not pose arithmetic: the output keeps its own.
    EXPECT_FLOAT_EQ(sum.m_GoalArray[3].m_WeightT, 0.75f);

    HumanPose weighted = TestHumanPose(0);
    HumanPoseWeight(weighted, a, 0.5f);
    EXPECT_FLOAT_EQ(weighted.m_DoFArray[3], a.m_DoFArray[3] * 0.5f);
    ExpectNear(weighted.m_RootX.t, float4(0.25f, 0.5f, -0.25f, 0), 1e-6f, "weighted t");

    HumanPoseMask mask;
    // Both words are cleared first, so that exactly one muscle and one goal take part below.
    mask.word[0] = mask.word[1] = 0;
    mask.Set(kMaskDoFStartBit + 4, true);
    mask.Set(kMaskGoalStartBit + 1, true);
    HumanPose out = b;
    // At weight 1 the masked entries become a's exactly, while the neighbouring muscle and the
    // root keep b's values.
    HumanPoseBlendMasked(out, a, 1.0f, mask);
    EXPECT_EQ(out.m_DoFArray[4], a.m_DoFArray[4]);
    EXPECT_EQ(out.m_DoFArray[5], b.m_DoFArray[5]);
    EXPECT_EQ(out.m_GoalArray[1].m_X, a.m_GoalArray[1].m_X);
    EXPECT_EQ(out.m_RootX, b.m_RootX);
    HumanPoseBlendMasked(out, a, 0.0f, HumanPoseMask());
    EXPECT_EQ(out.m_RootX, b.m_RootX);
    // The blend has changed muscle 4 and goal 1, so the addition starts again from b.
    out = b;
    HumanPoseAddMasked(out, a, 2.0f, mask);
    // With the numbers: b has -0.015 and a has 0.025, so the result is -0.015 + 2 * 0.025 = 0.035.
    EXPECT_FLOAT_EQ(out.m_DoFArray[4], b.m_DoFArray[4] + 2.0f * a.m_DoFArray[4]);

    const HumanPose* inputs[] = {&a};
    const float weights[] = {1.0f};
    HumanPose blended = TestHumanPose(0);
    // A single input at weight 1 leaves no weight for the identity, so the blend has to reproduce
    // it.
    HumanPoseBlend(blended, inputs, weights, 1);
    ExpectNear(blended.m_GoalArray[2].m_X, a.m_GoalArray[2].m_X, 1e-5f);
    EXPECT_FLOAT_EQ(blended.m_RightHandPose.m_DoFArray[7], a.m_RightHandPose.m_DoFArray[7]);
}

// Builds three-node skeletons in which only node 1 has axes. Values are written with
// SkeletonSetDoF and checked against the rotation or read back with SkeletonGetDoF.
class MotivarMuscleAxes : public ::testing::Test
{
protected:
    Skeleton* Make(uint32_t type, float4 limitMin, float4 limitMax)
    {
        Axes axes;
        axes.m_Type = type;
        axes.m_LimitMin = limitMin;
        axes.m_LimitMax = limitMax;
        // The last list maps nodes to entries of the axes list, with -1 for none: node 1 uses
        // entry 0, nodes 0 and 2 have no axes.
        return builder.MakeSkeleton({-1, 0, 0}, {}, {axes}, {-1, 0, -1});
    }
    // Gives the size of the turn without its direction, since the length of the vector part is
    // never negative; the caller restores the sign from the axis lane.
    float AngleOf(const float4& q) { return 2.0f * std::atan2(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), q.w); }
    MotivarConstantBuilder builder;
    MotivarTestAllocator allocator;
};

TEST_F(MotivarMuscleAxes, LimitsMapValuesToAngles)
{
    // The limits are uneven on purpose: +1 maps to the upper limit of 0.8 and -1 to the lower one
    // of -0.3, so each side needs its own scale.
    const struct { uint32_t type; float4 values; float angle; int axis; } cases[] = {
        {0, float4(0, 0, 1, 0), 0.8f, 2}, {1, float4(0, 1, 0, 0), 0.8f, 1}, {2, float4(1, 0, 0, 0), 0.8f, 0},
        {0, float4(0, 0, -1, 0), -0.3f, 2}, {1, float4(-1, 0, 0, 0), -0.3f, 0}, {2, float4(0, -1, 0, 0), -0.3f, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        Skeleton* skeleton = Make(c.type, float4(-0.3f, -0.3f, -0.3f, 0), float4(0.8f, 0.8f, 0.8f, 0));
        SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
        SkeletonSetDoF(*skeleton, *pose, c.values, 1);
        const float4 q = pose->m_X[1].q;
        const float lanes[3] = {q.x, q.y, q.z};
        EXPECT_NEAR(std::copysign(AngleOf(q), lanes[c.axis]), c.angle, 1e-5f);
        const float4 back = SkeletonGetDoF(*skeleton, *pose, 1);
        ExpectNear(back, float4(c.values.x, c.values.y, c.values.z, 0), 1e-5f, "read back");
        DestroySkeletonPose(pose, allocator);
    }
}

TEST_F(MotivarMuscleAxes, ZeroLimitSilencesItsSide)
{
    Skeleton* skeleton = Make(0, float4(0, -1, -1, 0), float4(1, 1, 1, 0));
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    // The lower x limit is 0, so a value of -1 maps to an angle of 0 and the node stays at the
    // identity.
    SkeletonSetDoF(*skeleton, *pose, float4(-1, 0, 0, 0), 1);
    ExpectNear(pose->m_X[1].q, float4(0, 0, 0, 1), 1e-6f, "no rotation");
    // Reading a real negative turn would divide by that zero limit; the result has to be 0
    // instead.
    pose->m_X[1].q = Quat(-0.2f, 0, 0, 1);
    EXPECT_EQ(SkeletonGetDoF(*skeleton, *pose, 1).x, 0.0f);
    DestroySkeletonPose(pose, allocator);
}

TEST_F(MotivarMuscleAxes, SwingTwistOrderMattersOnlyForTwoValues)
{
    float4 rotations[3][2];
    for (uint32_t type = 0; type < 3; ++type)
    {
        Skeleton* skeleton = Make(type, float4(-1, -1, -1, 0), float4(1, 1, 1, 0));
        SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
        // With a single value there is nothing to order, so the three types have to agree; their
        // results are compared after the loop.
        SkeletonSetDoF(*skeleton, *pose, float4(0, 0.5f, 0, 0), 1);
        rotations[type][0] = pose->m_X[1].q;
        SkeletonSetDoF(*skeleton, *pose, float4(0.4f, 0.5f, 0, 0), 1);
        rotations[type][1] = pose->m_X[1].q;
        ExpectNear(SkeletonGetDoF(*skeleton, *pose, 1), float4(0.4f, 0.5f, 0, 0), 1e-5f, "two values read back");
        DestroySkeletonPose(pose, allocator);
    }
    ExpectNear(rotations[1][0], rotations[0][0], 1e-6f, "single value, type 1");
    ExpectNear(rotations[2][0], rotations[0][0], 1e-6f, "single value, type 2");
    // Composing a turn about x with one about y in opposite orders gives z lanes of opposite sign,
    // so this lane shows the order.
    EXPECT_GT(std::fabs(rotations[1][1].z - rotations[2][1].z), 1e-3f);
}

TEST_F(MotivarMuscleAxes, EulerTypeReadsBackAndHitsThePole)
{
    Skeleton* skeleton = Make(3, float4(-1, -1, -1, 0), float4(1, 1, 1, 0));
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    SkeletonSetDoF(*skeleton, *pose, float4(0.3f, 0.2f, 0.1f, 0), 1);
    ExpectNear(SkeletonGetDoF(*skeleton, *pose, 1), float4(0.3f, 0.2f, 0.1f, 0), 1e-5f, "euler");
    // 0.7853982 is a quarter of pi, used as a half angle, so this is a quarter turn about y.
    pose->m_X[1].q = Quat(0, std::sin(0.7853982f), 0, std::cos(0.7853982f));
    const float4 pole = SkeletonGetDoF(*skeleton, *pose, 1);
    EXPECT_NEAR(std::fabs(pole.y), 1.5707964f, 1e-6f);
    // At the pole the x and z turns share one axis and cannot be told apart, so z is fixed at 0
    // and x takes the whole turn.
    EXPECT_EQ(pole.z, 0.0f);
    DestroySkeletonPose(pose, allocator);
}

TEST_F(MotivarMuscleAxes, NodesWithoutAxesUseHalfAngleTangentsAndAlignLeavesThemAlone)
{
    Skeleton* skeleton = Make(0, float4(-1, -1, -1, 0), float4(1, 1, 1, 0));
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    const float4 q = Quat(0.2f, -0.4f, 0.1f, 0.9f);
    pose->m_X[2].q = q;
    const float4 values = SkeletonGetDoF(*skeleton, *pose, 2);
    // Back to the identity first, so the round trip cannot pass on the rotation that was already
    // there.
    pose->m_X[2].q = float4(0, 0, 0, 1);
    SkeletonSetDoF(*skeleton, *pose, values, 2);
    ExpectNear(pose->m_X[2].q, q, 1e-6f, "round trip");

    float4 rotation = q;
    // Node 2 has no axes to align, so even a half turn as the target leaves the rotation bit for
    // bit the same.
    SkeletonAlignAxis(*skeleton, Quat(1, 0, 0, 0), rotation, 2);
    EXPECT_EQ(rotation, q);
    // Here the rotation already equals the target, so node 1 has nothing to correct.
    SkeletonAlignAxis(*skeleton, q, rotation, 1);
    ExpectSameRotation(rotation, q, 1e-6f);
    // Aligning to a target turned about the bone axis itself changes nothing.
    rotation = float4(0, 0, 0, 1);
    SkeletonAlignAxis(*skeleton, Quat(0, 0, std::sin(0.5f), std::cos(0.5f)), rotation, 1);
    // Compares where the x axis ends up, which leaves twist about x open. The target turns by 1
    // radian about z, so x should point to about (0.54, 0.84, 0).
    const float4 xAxis = math::store(math::quatRotate(math::load(rotation), math::set(1, 0, 0, 0)));
    const float4 target = math::store(math::quatRotate(math::load(Quat(0, 0, std::sin(0.5f), std::cos(0.5f))), math::set(1, 0, 0, 0)));
    ExpectNear(xAxis, target, 1e-5f, "bone axis follows the target");
    DestroySkeletonPose(pose, allocator);
}
