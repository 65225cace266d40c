/*
 * Instantiates one vertex loop for each pairing of channel group and extra byte count, so the
 * choice of channels is settled at compile time, and publishes the instances in two tables of
 * function pointers. The first table holds the SSE kernel where SSE2 is compiled in and the scalar
 * one otherwise; the second is always scalar. Both kernels step through the source by stride,
 * write packed output and add their products in the same order, which their matching results
 * depend on.
 */
#include "Runtime/Utilities/TransformVerticesStrided.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define MIREL_MATH_SSE 1
#endif

namespace
{
template<int kGroup, int kExtraBytes>
void TransformScalar(const void* srcPosition, const void* srcEnd, const void* srcExtra, const Matrix4x4f& matrix, void* dst,
                     int srcStride, const void* srcTangent)
{
    const float* m = matrix.m_Data;
    const char* position = static_cast<const char*>(srcPosition);
    const char* extra = static_cast<const char*>(srcExtra);
    const char* tangent = static_cast<const char*>(srcTangent);
    char* out = static_cast<char*>(dst);
    const char* end = static_cast<const char*>(srcEnd);

    // The stride must be positive, or the loop would not reach the end; an empty range writes
    // nothing.
    for (; position < end; position += srcStride)
    {
        float v[6];
        // Copying to a local array avoids any alignment demand on the source. Group 0 fills only
        // the first three floats and never reads the rest.
        std::memcpy(v, position, (kGroup >= 1 ? 6 : 3) * sizeof(float));
        float result[3];
        for (int r = 0; r < 3; ++r)
            result[r] = ((m[r] * v[0] + m[4 + r] * v[1]) + m[8 + r] * v[2]) + m[12 + r];
        std::memcpy(out, result, 12);
        out += 12;
        if (kGroup >= 1)
        {
            // The translation in m[12] to m[14] is left out because a normal is a direction.
            for (int r = 0; r < 3; ++r)
                result[r] = (m[r] * v[3] + m[4 + r] * v[4]) + m[8 + r] * v[5];
            std::memcpy(out, result, 12);
            out += 12;
        }
        if (kExtraBytes > 0)
        {
            std::memcpy(out, extra, kExtraBytes);
            out += kExtraBytes;
            // With a stride of 48 and 8 extra bytes, the source moves 48 while the output moves 8.
            extra += srcStride;
        }
        if (kGroup == 2)
        {
            float t[4];
            std::memcpy(t, tangent, sizeof(t));
            float transformed[4];
            for (int r = 0; r < 3; ++r)
                transformed[r] = (m[r] * t[0] + m[4 + r] * t[1]) + m[8 + r] * t[2];
            transformed[3] = t[3];
            std::memcpy(out, transformed, 16);
            out += 16;
            tangent += srcStride;
        }
    }
}

#if MIREL_MATH_SSE

// Writes exactly 12 bytes, two floats and then the third; a 16-byte store would run past the end
// of a packed position-only buffer at the last vertex.
inline void Store3(char* dst, __m128 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(dst), v);
    _mm_store_ss(reinterpret_cast<float*>(dst + 8), _mm_movehl_ps(v, v));
}

// The fourth lane is computed as well, but Store3 drops it. Regrouping these sums could change the
// rounding and break the match with the scalar kernel.
inline __m128 TransformDirection(__m128 c0, __m128 c1, __m128 c2, const float* v)
{
    __m128 r = _mm_mul_ps(c0, _mm_set1_ps(v[0]));
    r = _mm_add_ps(r, _mm_mul_ps(c1, _mm_set1_ps(v[1])));
    return _mm_add_ps(r, _mm_mul_ps(c2, _mm_set1_ps(v[2])));
}

template<int kGroup, int kExtraBytes>
void TransformSSE(const void* srcPosition, const void* srcEnd, const void* srcExtra, const Matrix4x4f& matrix, void* dst,
                  int srcStride, const void* srcTangent)
{
    const __m128 c0 = _mm_loadu_ps(matrix.m_Data), c1 = _mm_loadu_ps(matrix.m_Data + 4);
    const __m128 c2 = _mm_loadu_ps(matrix.m_Data + 8), c3 = _mm_loadu_ps(matrix.m_Data + 12);
    const char* position = static_cast<const char*>(srcPosition);
    const char* extra = static_cast<const char*>(srcExtra);
    const char* tangent = static_cast<const char*>(srcTangent);
    char* out = static_cast<char*>(dst);
    const char* end = static_cast<const char*>(srcEnd);

    for (; position < end; position += srcStride)
    {
        // Only a hint, so pointing past the end of the source near the last vertices does not
        // fault.
        _mm_prefetch(position + 512, _MM_HINT_T0);
        float v[6];
        std::memcpy(v, position, (kGroup >= 1 ? 6 : 3) * sizeof(float));
        Store3(out, _mm_add_ps(TransformDirection(c0, c1, c2, v), c3));
        out += 12;
        if (kGroup >= 1)
        {
            Store3(out, TransformDirection(c0, c1, c2, v + 3));
            out += 12;
        }
        if (kExtraBytes > 0)
        {
            std::memcpy(out, extra, kExtraBytes);
            out += kExtraBytes;
            extra += srcStride;
        }
        if (kGroup == 2)
        {
            float t[4];
            std::memcpy(t, tangent, sizeof(t));
            Store3(out, TransformDirection(c0, c1, c2, t));
            // Store3 leaves bytes 12 to 15 untouched, so w is filled in separately.
            std::memcpy(out + 12, &t[3], sizeof(float));
            out += 16;
            tangent += srcStride;
        }
    }
}

#define MIREL_TRANSFORM_KERNEL TransformSSE
#else
#define MIREL_TRANSFORM_KERNEL TransformScalar
#endif
} // namespace

// Entries must follow the index formula: group 1 with 8 extra bytes gives 1 * 6 + 8 / 4 = 8, the
// third entry of the second row.
#define MIREL_TRANSFORM_ROW(kernel, group) kernel<group, 0>, kernel<group, 4>, kernel<group, 8>, kernel<group, 12>, kernel<group, 16>, kernel<group, 20>

const TransformVerticesStridedFunc TransformVerticesStridedTable[kTransformVerticesStridedCount] = {
    MIREL_TRANSFORM_ROW(MIREL_TRANSFORM_KERNEL, 0),
    MIREL_TRANSFORM_ROW(MIREL_TRANSFORM_KERNEL, 1),
    MIREL_TRANSFORM_ROW(MIREL_TRANSFORM_KERNEL, 2),
};

const TransformVerticesStridedFunc TransformVerticesStridedScalarTable[kTransformVerticesStridedCount] = {
    MIREL_TRANSFORM_ROW(TransformScalar, 0),
    MIREL_TRANSFORM_ROW(TransformScalar, 1),
    MIREL_TRANSFORM_ROW(TransformScalar, 2),
};
