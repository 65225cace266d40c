/*
 * Skins packed vertices by blending each vertex's bone matrices into one and transforming its
 * channels with it. One template body serves every layout and influence type: the flags fix the
 * stride, and overloads on the record pointer supply the bone count, indices and weights.
 * SkinScalar defines the arithmetic and SkinSSE repeats it a column at a time, so a change to the
 * order of operations in one must be made in the other. The macro at the end turns the templates
 * into the public functions.
 */
#include "Runtime/Utilities/SkinningKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
// Defined only when the compiler targets SSE2; otherwise the SSE code is left out and the scalar
// kernel takes its place.
#define MIREL_MATH_SSE 1
#endif

namespace
{
// Uniform access to the three kinds of influence record.
inline int InfluenceCount(const int32_t*) { return 1; }
// The pointer serves only to select the overload and is not read, so the count is known from the
// type alone.
inline int InfluenceCount(const BoneInfluence2*) { return 2; }
inline int InfluenceCount(const BoneInfluence4*) { return 4; }
inline int32_t BoneIndex(const int32_t* r, int) { return *r; }
inline int32_t BoneIndex(const BoneInfluence2* r, int i) { return r->boneIndex[i]; }
inline int32_t BoneIndex(const BoneInfluence4* r, int i) { return r->boneIndex[i]; }
// A single-bone record is a bare index and stores no weight.
inline float Weight(const int32_t*, int) { return 1.0f; }
inline float Weight(const BoneInfluence2* r, int i) { return r->weight[i]; }
inline float Weight(const BoneInfluence4* r, int i) { return r->weight[i]; }

// Floats per vertex for the channel set.
template<bool kNormal, bool kTangent>
constexpr int VertexFloats() { return 3 + (kNormal ? 3 : 0) + (kTangent ? 4 : 0); }

// The reference evaluation: B = w0·M0 + w1·M1 (+ w2·M2 + w3·M3) element by element, then
// p' = ((B.c0·x + B.c1·y) + B.c2·z) + B.c3 and n' = (B.c0·nx + B.c1·ny) + B.c2·nz.
template<bool kNormal, bool kTangent, class Influence>
void SkinScalar(const Matrix4x4f* bones, const float* in, const float* inEnd, const Influence* influence, float* out)
{
    // The stride in floats: 3, 6 or 10 for the layouts defined below.
    constexpr int kFloats = VertexFloats<kNormal, kTangent>();
    const int bonesPerVertex = InfluenceCount(influence);
    // An empty range writes nothing. The range must hold whole vertices, because a partial one at
    // the end would be processed as a full one.
    for (; in < inEnd; in += kFloats, out += kFloats, ++influence)
    {
        float b[16];
        const float* m0 = bones[BoneIndex(influence, 0)].m_Data;
        // One bone uses its matrix as it is, with no multiplication by a weight.
        if (bonesPerVertex == 1)
        {
            for (int e = 0; e < 16; ++e)
                b[e] = m0[e];
        }
        else
        {
            const float* m1 = bones[BoneIndex(influence, 1)].m_Data;
            const float w0 = Weight(influence, 0), w1 = Weight(influence, 1);
            // With weights 0.75 and 0.25 and x translations of 4 and 8, element 12 becomes 3 + 2 =
            // 5.
            for (int e = 0; e < 16; ++e)
                b[e] = m0[e] * w0 + m1[e] * w1;
            if (bonesPerVertex == 4)
            {
                const float* m2 = bones[BoneIndex(influence, 2)].m_Data;
                const float* m3 = bones[BoneIndex(influence, 3)].m_Data;
                const float w2 = Weight(influence, 2), w3 = Weight(influence, 3);
                // The brackets fix the rounding order, which SkinSSE follows; regrouping the sum
                // could change the last bits.
                for (int e = 0; e < 16; ++e)
                    b[e] = (b[e] + m2[e] * w2) + m3[e] * w3;
            }
        }

        float v[kFloats];
        for (int i = 0; i < kFloats; ++i)
            v[i] = in[i];
        // Matrices are stored by column, so b[4 + r] is row r of column 1 and b[12 + r] is the
        // translation, which only positions receive.
        for (int r = 0; r < 3; ++r)
            out[r] = ((b[r] * v[0] + b[4 + r] * v[1]) + b[8 + r] * v[2]) + b[12 + r];
        if (kNormal)
            for (int r = 0; r < 3; ++r)
                out[3 + r] = (b[r] * v[3] + b[4 + r] * v[4]) + b[8 + r] * v[5];
        // Offsets 6 and 9 assume that a normal comes before the tangent, so kTangent must not be
        // set without kNormal.
        if (kTangent)
        {
            for (int r = 0; r < 3; ++r)
                out[6 + r] = (b[r] * v[6] + b[4 + r] * v[7]) + b[8 + r] * v[8];
            out[9] = v[9];
        }
    }
}

#if MIREL_MATH_SSE

// Writes lanes 0-2 without touching the float after them (which may be the next channel or past the end).
inline void Store3(float* dst, __m128 v)
{
    // The first store writes lanes 0 and 1; movehl then brings lane 2 down to lane 0 for the
    // single-float store. dst needs no 16-byte alignment.
    _mm_storel_pi(reinterpret_cast<__m64*>(dst), v);
    _mm_store_ss(dst + 2, _mm_movehl_ps(v, v));
}

// Leaves out the translation, which the caller adds for positions. The components are read one by
// one, so nothing past v[2] is touched, and whatever lands in lane 3 is dropped by Store3.
inline __m128 TransformDirection(__m128 c0, __m128 c1, __m128 c2, const float* v)
{
    __m128 r = _mm_mul_ps(c0, _mm_set1_ps(v[0]));
    r = _mm_add_ps(r, _mm_mul_ps(c1, _mm_set1_ps(v[1])));
    return _mm_add_ps(r, _mm_mul_ps(c2, _mm_set1_ps(v[2])));
}

template<bool kNormal, bool kTangent, class Influence>
void SkinSSE(const Matrix4x4f* bones, const float* in, const float* inEnd, const Influence* influence, float* out)
{
    constexpr int kFloats = VertexFloats<kNormal, kTangent>();
    const int bonesPerVertex = InfluenceCount(influence);
    for (; in < inEnd; in += kFloats, out += kFloats, ++influence)
    {
        // The next vertices and their influences are on their way while this one is computed.
        _mm_prefetch(reinterpret_cast<const char*>(in) + 256, _MM_HINT_T0);
        // 256 bytes ahead is about 21 position-only vertices or 6 with all channels. Prefetches
        // are only hints and do not fault, so running past the end of the arrays is harmless.
        _mm_prefetch(reinterpret_cast<const char*>(influence) + 256, _MM_HINT_T0);

        const float* m0 = bones[BoneIndex(influence, 0)].m_Data;
        // Unaligned loads, so the bone array needs no 16-byte alignment. Each register holds one
        // matrix column.
        __m128 c0 = _mm_loadu_ps(m0), c1 = _mm_loadu_ps(m0 + 4), c2 = _mm_loadu_ps(m0 + 8), c3 = _mm_loadu_ps(m0 + 12);
        if (bonesPerVertex > 1)
        {
            const float* m1 = bones[BoneIndex(influence, 1)].m_Data;
            const __m128 w0 = _mm_set1_ps(Weight(influence, 0)), w1 = _mm_set1_ps(Weight(influence, 1));
            c0 = _mm_add_ps(_mm_mul_ps(c0, w0), _mm_mul_ps(_mm_loadu_ps(m1), w1));
            c1 = _mm_add_ps(_mm_mul_ps(c1, w0), _mm_mul_ps(_mm_loadu_ps(m1 + 4), w1));
            c2 = _mm_add_ps(_mm_mul_ps(c2, w0), _mm_mul_ps(_mm_loadu_ps(m1 + 8), w1));
            c3 = _mm_add_ps(_mm_mul_ps(c3, w0), _mm_mul_ps(_mm_loadu_ps(m1 + 12), w1));
            if (bonesPerVertex == 4)
            {
                const float* m2 = bones[BoneIndex(influence, 2)].m_Data;
                const float* m3 = bones[BoneIndex(influence, 3)].m_Data;
                const __m128 w2 = _mm_set1_ps(Weight(influence, 2)), w3 = _mm_set1_ps(Weight(influence, 3));
                // Adds bone 2 and then bone 3 to the sum of the first two, in the same grouping as
                // SkinScalar.
                c0 = _mm_add_ps(_mm_add_ps(c0, _mm_mul_ps(_mm_loadu_ps(m2), w2)), _mm_mul_ps(_mm_loadu_ps(m3), w3));
                c1 = _mm_add_ps(_mm_add_ps(c1, _mm_mul_ps(_mm_loadu_ps(m2 + 4), w2)), _mm_mul_ps(_mm_loadu_ps(m3 + 4), w3));
                c2 = _mm_add_ps(_mm_add_ps(c2, _mm_mul_ps(_mm_loadu_ps(m2 + 8), w2)), _mm_mul_ps(_mm_loadu_ps(m3 + 8), w3));
                c3 = _mm_add_ps(_mm_add_ps(c3, _mm_mul_ps(_mm_loadu_ps(m2 + 12), w2)), _mm_mul_ps(_mm_loadu_ps(m3 + 12), w3));
            }
        }

        // The translation is added last, after the three products, as in the scalar formula.
        const __m128 position = _mm_add_ps(TransformDirection(c0, c1, c2, in), c3);
        if (kNormal)
        {
            const __m128 normal = TransformDirection(c0, c1, c2, in + 3);
            if (kTangent)
            {
                const __m128 tangent = TransformDirection(c0, c1, c2, in + 6);
                // Read before the stores begin, like the vertex's other inputs.
                const float tangentW = in[9];
                Store3(out, position);
                Store3(out + 3, normal);
                Store3(out + 6, tangent);
                out[9] = tangentW;
            }
            else
            {
                Store3(out, position);
                Store3(out + 3, normal);
            }
        }
        else
            Store3(out, position);
    }
}

// Selects the kernel behind the plain names; without SSE2 these and their Scalar twins run the
// same code.
#define MIREL_SKIN_KERNEL SkinSSE
#else
#define MIREL_SKIN_KERNEL SkinScalar
#endif
} // namespace

// Emits two functions per use: the plain name on the selected kernel and a Scalar twin that is
// always on SkinScalar. The template's Influence type is deduced from the influences pointer.
#define MIREL_DEFINE_SKIN(name, InfluenceType, normal, tangent)                                                           \
    void name(const Matrix4x4f* bones, const float* in, const float* inEnd, const InfluenceType* influences, float* out) \
    {                                                                                                                     \
        MIREL_SKIN_KERNEL<normal, tangent>(bones, in, inEnd, influences, out);                                            \
    }                                                                                                                     \
    void name##Scalar(const Matrix4x4f* bones, const float* in, const float* inEnd, const InfluenceType* influences,      \
                      float* out)                                                                                         \
    {                                                                                                                     \
        SkinScalar<normal, tangent>(bones, in, inEnd, influences, out);                                                   \
    }

// Nine uses give the eighteen functions declared in the header: three influence types times three
// channel sets. The flags are normal, then tangent, and must agree with the name, since they set
// the stride.
MIREL_DEFINE_SKIN(SkinVertices1BonePos, int32_t, false, false)
MIREL_DEFINE_SKIN(SkinVertices1BonePosNormal, int32_t, true, false)
MIREL_DEFINE_SKIN(SkinVertices1BonePosNormalTangent, int32_t, true, true)
MIREL_DEFINE_SKIN(SkinVertices2BonePos, BoneInfluence2, false, false)
MIREL_DEFINE_SKIN(SkinVertices2BonePosNormal, BoneInfluence2, true, false)
MIREL_DEFINE_SKIN(SkinVertices2BonePosNormalTangent, BoneInfluence2, true, true)
MIREL_DEFINE_SKIN(SkinVertices4BonePos, BoneInfluence4, false, false)
MIREL_DEFINE_SKIN(SkinVertices4BonePosNormal, BoneInfluence4, true, false)
MIREL_DEFINE_SKIN(SkinVertices4BonePosNormalTangent, BoneInfluence4, true, true)
