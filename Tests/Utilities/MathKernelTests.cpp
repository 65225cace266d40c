// Skinning and strided vertex-transform kernels: every SSE kernel against its scalar twin bit for bit on
// random data, and the behaviours the skinning driver and mesh baking rely on.
#include "Runtime/Utilities/SkinningKernels.h"
#include "Runtime/Utilities/TransformVerticesStrided.h"
#include "Tests/TestSupport/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <vector>

using MathTest::Random;
using MathTest::SameBits;

namespace
{
// Feeds generated vertices through tables of function pointers and compares each vector kernel
// with its scalar twin, then checks exact results on small inputs. The skinning tests build bones,
// influences and a flat float array and call Skin, which picks one twin from a kSkinKernels row
// and returns its output. The transform tests build SourceVertex arrays and call RunTransform,
// where the table index also fixes the packed output stride. Both helpers allocate a little more
// output than needed, fill it with a known pattern and check the surplus after the call. Each
// random test seeds its own generator, so adding or reordering draws changes its data.
const int kBones = 7;
const int kVertices = 101; // odd, so no kernel can get away with processing pairs

// One table row. bonesPerVertex selects the influence array and floatsPerVertex is the packed
// stride: 3 for a position, 6 with a normal, 10 with a four-float tangent. Both must agree with
// the kernel, because nothing checks them at compile time.
struct SkinKernel
{
    const char* name;
    int bonesPerVertex;
    int floatsPerVertex;
    // No vertex count is passed: the third argument points one past the last input float, and that
    // is where the kernel has to stop.
    void (*simd)(const Matrix4x4f*, const float*, const float*, const void*, float*);
    void (*scalar)(const Matrix4x4f*, const float*, const float*, const void*, float*);
};

// Adapts the typed kernel signatures to one table.
template<class Influence, void (*Kernel)(const Matrix4x4f*, const float*, const float*, const Influence*, float*)>
void Erased(const Matrix4x4f* bones, const float* in, const float* end, const void* influences, float* out)
{
    // The cast is valid only when the pointer came from an array of Influence. The bone count in
    // the table row and Influences::For together keep that true.
    Kernel(bones, in, end, static_cast<const Influence*>(influences), out);
}

// Pasting Scalar onto the kernel name finds the twin, so a row compiles only if both functions
// exist with the same signature.
#define MIREL_SKIN_ROW(name, Influence, bones, floats) \
    {#name, bones, floats, Erased<Influence, name>, Erased<Influence, name##Scalar>}

const SkinKernel kSkinKernels[] = {
    MIREL_SKIN_ROW(SkinVertices1BonePos, int32_t, 1, 3),
    MIREL_SKIN_ROW(SkinVertices1BonePosNormal, int32_t, 1, 6),
    MIREL_SKIN_ROW(SkinVertices1BonePosNormalTangent, int32_t, 1, 10),
    MIREL_SKIN_ROW(SkinVertices2BonePos, BoneInfluence2, 2, 3),
    MIREL_SKIN_ROW(SkinVertices2BonePosNormal, BoneInfluence2, 2, 6),
    MIREL_SKIN_ROW(SkinVertices2BonePosNormalTangent, BoneInfluence2, 2, 10),
    MIREL_SKIN_ROW(SkinVertices4BonePos, BoneInfluence4, 4, 3),
    MIREL_SKIN_ROW(SkinVertices4BonePosNormal, BoneInfluence4, 4, 6),
    MIREL_SKIN_ROW(SkinVertices4BonePosNormalTangent, BoneInfluence4, 4, 10),
};

// Influence records for every kind, kept side by side so a test can hand each kernel its own.
struct Influences
{
    std::vector<int32_t> one;
    std::vector<BoneInfluence2> two;
    std::vector<BoneInfluence4> four;

    // Any count other than 1 or 2 gets the four-bone records, so a further bone count needs its
    // own branch. The pointer stays valid only while this object lives and its vectors do not
    // grow.
    const void* For(int bonesPerVertex) const
    {
        return bonesPerVertex == 1 ? static_cast<const void*>(one.data())
                                   : bonesPerVertex == 2 ? static_cast<const void*>(two.data()) : static_cast<const void*>(four.data());
    }
};

// Entry i of each array belongs to vertex i. Weights are drawn independently and not normalised,
// so four of them can add up to as much as 4, and one vertex may name the same bone twice. The
// upper bound kBones - 1 keeps the indices inside the bone array.
Influences RandomInfluences(Random& random, int count)
{
    Influences result;
    for (int i = 0; i < count; ++i)
    {
        result.one.push_back(random.Int(0, kBones - 1));
        BoneInfluence2 two;
        BoneInfluence4 four;
        for (int k = 0; k < 2; ++k)
        {
            two.weight[k] = random.Range(0, 1);
            two.boneIndex[k] = random.Int(0, kBones - 1);
        }
        for (int k = 0; k < 4; ++k)
        {
            four.weight[k] = random.Range(0, 1);
            four.boneIndex[k] = random.Int(0, kBones - 1);
        }
        result.two.push_back(two);
        result.four.push_back(four);
    }
    return result;
}

// Gives all vertices the same influences; the one-bone record has no weight and uses bone alone.
// Spare four-bone slots get weight 0 but still a valid index, since a kernel may load a matrix
// before multiplying it by zero. With the defaults bone1 is 0, so bone 0 must exist too.
Influences ConstantInfluences(int count, int bone, float weight0 = 1.0f, int bone1 = 0, float weight1 = 0.0f)
{
    Influences result;
    for (int i = 0; i < count; ++i)
    {
        result.one.push_back(bone);
        result.two.push_back(BoneInfluence2{{weight0, weight1}, {bone, bone1}});
        result.four.push_back(BoneInfluence4{{weight0, weight1, 0.0f, 0.0f}, {bone, bone1, bone, bone}});
    }
    return result;
}

// Packs the vertices without gaps. Normals and tangents are not unit length here, which is fine
// for comparing arithmetic. In the ten-float layout the last float is then overwritten: element 9
// becomes 1, element 19 becomes -1, and so on.
std::vector<float> RandomVertices(Random& random, int count, int floatsPerVertex)
{
    std::vector<float> v(static_cast<size_t>(count) * floatsPerVertex);
    for (float& f : v)
        f = random.Range(-10, 10);
    // Tangent handedness is ±1.
    if (floatsPerVertex == 10)
        for (int i = 0; i < count; ++i)
            v[i * 10 + 9] = (i % 2) ? -1.0f : 1.0f;
    return v;
}

std::vector<float> Skin(const SkinKernel& k, bool simd, const Matrix4x4f* bones, const std::vector<float>& in, const void* influences)
{
    // One guard float past the end catches kernels that write a fourth lane.
    std::vector<float> out(in.size() + 1, 12345.0f);
    (simd ? k.simd : k.scalar)(bones, in.data(), in.data() + in.size(), influences, out.data());
    // Must run before pop_back, while the guard is still the last element. It is an EXPECT because
    // GoogleTest's fatal assertions cannot be used in a function that returns a value.
    EXPECT_EQ(out.back(), 12345.0f) << k.name << " wrote past the last vertex";
    out.pop_back();
    return out;
}
} // namespace

TEST(MathSkinning, SimdKernelsEqualScalarTwinsBitForBit)
{
    Random random(50);
    std::vector<Matrix4x4f> bones(kBones);
    for (Matrix4x4f& b : bones)
        b = random.Any(-3, 3);
    const Influences influences = RandomInfluences(random, kVertices);
    for (const SkinKernel& k : kSkinKernels)
    {
        SCOPED_TRACE(k.name);
        // Drawn once per kernel and handed to both twins; a second draw would compare results for
        // different vertices.
        std::vector<float> in = RandomVertices(random, kVertices, k.floatsPerVertex);
        std::vector<float> simd = Skin(k, true, bones.data(), in, influences.For(k.bonesPerVertex));
        std::vector<float> scalar = Skin(k, false, bones.data(), in, influences.For(k.bonesPerVertex));
        if (!MathTest::kMayFuseMultiplyAdd)
        {
            EXPECT_TRUE(SameBits(simd.data(), scalar.data(), simd.size() * sizeof(float)));
            continue;
        }
        // Fused or not, each of the few roundings of a result is at most half an ulp of the
        // largest partial sum: blended bone entries reach 4 x 3 and inputs 10, so sums stay below
        // 3 x 12 x 10 + 12 = 372.
        const float bound = 8.0f * FLT_EPSILON * 372.0f;
        // The tolerance is absolute, about 8 x 1.19e-7 x 372 = 3.5e-4, because terms that cancel
        // can leave a small result with a large relative error.
        for (size_t e = 0; e < simd.size(); ++e)
            ASSERT_NEAR(simd[e], scalar[e], bound) << "element " << e;
    }
}

TEST(MathSkinning, ScalarTwinFollowsTheBlendThenTransformOrder)
{
    Random random(51);
    std::vector<Matrix4x4f> bones(kBones);
    for (Matrix4x4f& b : bones)
        b = random.Affine();
    const Influences influences = RandomInfluences(random, 3);
    std::vector<float> in = RandomVertices(random, 3, 6);
    std::vector<float> out(in.size());
    SkinVertices2BonePosNormalScalar(bones.data(), in.data(), in.data() + in.size(), influences.two.data(), out.data());
    for (int v = 0; v < 3; ++v)
    {
        const BoneInfluence2& inf = influences.two[v];
        Matrix4x4f blended;
        // Sums the weighted matrices first and transforms once. Transforming by each bone and then
        // blending the points is equal on paper but rounds differently, so the equality checks
        // below would not hold.
        for (int e = 0; e < 16; ++e)
            blended.m_Data[e] = bones[inf.boneIndex[0]].m_Data[e] * inf.weight[0] + bones[inf.boneIndex[1]].m_Data[e] * inf.weight[1];
        Vector3f position = blended.MultiplyPoint3(Vector3f(&in[v * 6]));
        Vector3f normal = blended.MultiplyVector3(Vector3f(&in[v * 6 + 3]));
        EXPECT_EQ(Vector3f(&out[v * 6]), position);
        EXPECT_EQ(Vector3f(&out[v * 6 + 3]), normal);
    }
}

TEST(MathSkinning, IdentityBoneReproducesInputExactly)
{
    Random random(52);
    std::vector<Matrix4x4f> bones(kBones); // identity
    // Full weight goes to bone 3 and the other slots weigh 0, so the blend is 1·I + 0·I, exactly
    // the identity, and the output can be compared without a tolerance.
    const Influences influences = ConstantInfluences(kVertices, 3);
    for (const SkinKernel& k : kSkinKernels)
    {
        SCOPED_TRACE(k.name);
        std::vector<float> in = RandomVertices(random, kVertices, k.floatsPerVertex);
        EXPECT_EQ(Skin(k, true, bones.data(), in, influences.For(k.bonesPerVertex)), in);
    }
}

TEST(MathSkinning, HalfAndHalfBlendOfTranslationAndIdentity)
{
    std::vector<Matrix4x4f> bones(2);
    bones[1].SetTranslate(Vector3f(2, 0, 0));
    // Bone 1 moves by 2 on x and bone 0 is the identity, each at weight 0.5. The blended diagonal
    // is 0.5 + 0.5 = 1 and the translation 0.5 x 2 = 1.
    const Influences influences = ConstantInfluences(4, 1, 0.5f, 0, 0.5f);
    Random random(53);
    for (const SkinKernel& k : kSkinKernels)
    {
        // One-bone records carry no weights, so there is nothing to blend.
        if (k.bonesPerVertex == 1)
            continue;
        SCOPED_TRACE(k.name);
        std::vector<float> in = RandomVertices(random, 4, k.floatsPerVertex);
        std::vector<float> out = Skin(k, true, bones.data(), in, influences.For(k.bonesPerVertex));
        for (int v = 0; v < 4; ++v)
        {
            const float* src = &in[v * k.floatsPerVertex];
            const float* dst = &out[v * k.floatsPerVertex];
            EXPECT_FLOAT_EQ(dst[0], src[0] + 1.0f);
            EXPECT_EQ(dst[1], src[1]);
            EXPECT_EQ(dst[2], src[2]);
            // Normals and tangents are directions, so the blended translation must not reach them,
            // and the handedness passes through as well.
            for (int f = 3; f < k.floatsPerVertex; ++f)
                EXPECT_EQ(dst[f], src[f]) << "channel float " << f;
        }
    }
}

TEST(MathSkinning, NormalsAreNotRenormalisedAndTangentWSurvives)
{
    std::vector<Matrix4x4f> bones(1);
    bones[0].SetScale(Vector3f(2, 2, 2));
    const Influences influences = ConstantInfluences(2, 0);
    // Unit normal and tangent, handedness -1.
    std::vector<float> in = {1, 2, 3, 0, 0.6f, 0.8f, 1, 0, 0, -1,
                             4, 5, 6, 0, 1, 0, 0, 0, 1, -1};
    for (const SkinKernel& k : kSkinKernels)
    {
        if (k.floatsPerVertex != 10)
            continue;
        SCOPED_TRACE(k.name);
        std::vector<float> out = Skin(k, true, bones.data(), in, influences.For(k.bonesPerVertex));
        for (int v = 0; v < 2; ++v)
        {
            // The normal (0, 0.6, 0.8) becomes (0, 1.2, 1.6), whose length is 2; a kernel that
            // renormalised would give 1. The handedness is copied, not scaled to -2.
            EXPECT_FLOAT_EQ(Magnitude(Vector3f(&out[v * 10 + 3])), 2.0f);
            EXPECT_FLOAT_EQ(Magnitude(Vector3f(&out[v * 10 + 6])), 2.0f);
            EXPECT_EQ(out[v * 10 + 9], -1.0f);
        }
    }
}

namespace
{
// A source vertex wider than any kernel reads: position, normal, 20 extra bytes, tangent, padding.
struct SourceVertex
{
    float position[3];
    float normal[3];
    // Sits at byte 24, and its 20 bytes cover the largest extra size the tests use, 5 x 4. The
    // tangent follows at byte 44 and the whole vertex takes 68 bytes.
    uint8_t extra[20];
    float tangent[4];
    float padding[2];
};

std::vector<SourceVertex> RandomSource(Random& random, int count)
{
    std::vector<SourceVertex> v(count);
    for (SourceVertex& s : v)
    {
        for (float& f : s.position)
            f = random.Range(-100, 100);
        for (float& f : s.normal)
            f = random.Range(-1, 1);
        // The bytes may form NaN patterns when read as floats, so they have to be copied unchanged
        // and compared as bytes.
        for (uint8_t& b : s.extra)
            b = static_cast<uint8_t>(random.Int(0, 255));
        for (float& f : s.tangent)
            f = random.Range(-1, 1);
        // Replaces the random value from the loop above, so the layout test knows which handedness
        // to expect.
        s.tangent[3] = -1.0f;
        s.padding[0] = s.padding[1] = 0.0f;
    }
    return v;
}

// index must be the kernel's own position in the table, because the output size per vertex is
// looked up from it.
std::vector<uint8_t> RunTransform(TransformVerticesStridedFunc kernel, int index, const std::vector<SourceVertex>& source,
                                  const Matrix4x4f& m)
{
    const int destinationSize = GetTransformVerticesStridedDestinationSize(index);
    std::vector<uint8_t> out(destinationSize * source.size() + 4, 0xCD);
    const SourceVertex* first = source.data();
    // Position, extra bytes and tangent are passed as separate pointers into the first vertex and
    // share one stride. The end pointer is one whole stride past the last vertex.
    kernel(first->position, reinterpret_cast<const char*>(first) + sizeof(SourceVertex) * source.size(), first->extra, m,
           out.data(), sizeof(SourceVertex), first->tangent);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[out.size() - 1 - i], 0xCD) << "kernel " << index << " wrote past the destination";
    out.resize(out.size() - 4);
    return out;
}
} // namespace

TEST(MathVertexTransform, SimdKernelsEqualScalarTwinsBitForBit)
{
    Random random(54);
    const std::vector<SourceVertex> source = RandomSource(random, kVertices);
    const Matrix4x4f m = random.Any(-5, 5);
    for (int index = 0; index < kTransformVerticesStridedCount; ++index)
    {
        SCOPED_TRACE(index);
        std::vector<uint8_t> simd = RunTransform(TransformVerticesStridedTable[index], index, source, m);
        std::vector<uint8_t> scalar = RunTransform(TransformVerticesStridedScalarTable[index], index, source, m);
        EXPECT_EQ(simd, scalar);
    }
}

TEST(MathVertexTransform, PackedLayoutPerTableIndex)
{
    Random random(55);
    const std::vector<SourceVertex> source = RandomSource(random, 5);
    Matrix4x4f m = random.Affine();
    for (int index = 0; index < kTransformVerticesStridedCount; ++index)
    {
        SCOPED_TRACE(index);
        // The index is group x 6 plus the number of extra four-byte words, so 8 means group 1 with
        // 2 words, or 8 bytes. Group 0 has only the position, group 1 adds the normal and group 2
        // adds the tangent after the extra bytes.
        const int group = index / 6;
        const int extraBytes = (index % 6) * 4;
        ASSERT_EQ(GetTransformVerticesStridedIndex(group, extraBytes), index);
        std::vector<uint8_t> out = RunTransform(TransformVerticesStridedTable[index], index, source, m);
        const int size = GetTransformVerticesStridedDestinationSize(index);
        // Fatal, because the loop below indexes out by this size.
        ASSERT_EQ(out.size(), static_cast<size_t>(size) * source.size());
        for (size_t v = 0; v < source.size(); ++v)
        {
            const uint8_t* dst = &out[v * size];
            Vector3f position;
            std::memcpy(&position, dst, 12);
            EXPECT_EQ(position, m.MultiplyPoint3(Vector3f(source[v].position)));
            int offset = 12;
            if (group >= 1)
            {
                Vector3f normal;
                std::memcpy(&normal, dst + offset, 12);
                EXPECT_EQ(normal, m.MultiplyVector3(Vector3f(source[v].normal)));
                offset += 12;
            }
            EXPECT_EQ(std::memcmp(dst + offset, source[v].extra, extraBytes), 0);
            offset += extraBytes;
            if (group == 2)
            {
                float tangent[4];
                std::memcpy(tangent, dst + offset, 16);
                EXPECT_EQ(Vector3f(tangent), m.MultiplyVector3(Vector3f(source[v].tangent)));
                EXPECT_EQ(tangent[3], -1.0f);
                offset += 16;
            }
            // The parts must fill the vertex without gaps: index 8 gives 12 + 12 + 8 = 32 bytes
            // and index 17 gives 12 + 12 + 20 + 16 = 60.
            EXPECT_EQ(offset, size);
        }
    }
    // The two layouts named in the table: position and normal with 8 extra bytes, and position only.
    EXPECT_EQ(GetTransformVerticesStridedDestinationSize(8), 32);
    EXPECT_EQ(GetTransformVerticesStridedDestinationSize(0), 12);
}

TEST(MathVertexTransform, ThirtyTwoByteSourceWithEightExtraBytes)
{
    // Position, normal and 8 bytes (say two UV halves) in one 32-byte vertex, the extra bytes in place.
    struct Vertex32
    {
        float position[3];
        float normal[3];
        uint32_t extra[2];
    };
    static_assert(sizeof(Vertex32) == 32, "packed test vertex");
    Vertex32 source[3] = {{{1, 2, 3}, {0, 1, 0}, {0xAABBCCDD, 7}}, {{4, 5, 6}, {1, 0, 0}, {1, 2}}, {{7, 8, 9}, {0, 0, 1}, {3, 4}}};
    Matrix4x4f m;
    m.SetTranslate(Vector3f(10, 0, 0));
    Vertex32 destination[3];
    // Entry 8 writes 32 bytes per vertex, which is why the output can be read back as Vertex32.
    // Its layout has no tangent, so that pointer is null.
    TransformVerticesStridedTable[8](source[0].position, source + 3, source[0].extra, m, destination, sizeof(Vertex32), nullptr);
    for (int v = 0; v < 3; ++v)
    {
        EXPECT_EQ(destination[v].position[0], source[v].position[0] + 10);
        EXPECT_EQ(destination[v].normal[0], source[v].normal[0]);
        EXPECT_EQ(destination[v].extra[0], source[v].extra[0]);
        EXPECT_EQ(destination[v].extra[1], source[v].extra[1]);
    }
}
