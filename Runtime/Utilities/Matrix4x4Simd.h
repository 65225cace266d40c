// The SSE building blocks of the 4x4 matrix kernels: a matrix as four column registers and the
// column-by-column product. Inline, so that the single product compiles into its callers; each
// operation is the scalar twin's, lane by lane, in the same order.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#define MIREL_MATH_SSE 1

namespace MatrixSimd
{
template<int kLane>
inline __m128 Broadcast(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(kLane, kLane, kLane, kLane));
}

struct Columns
{
    __m128 c0, c1, c2, c3;
};

inline Columns Load(const float* m)
{
    return {_mm_loadu_ps(m), _mm_loadu_ps(m + 4), _mm_loadu_ps(m + 8), _mm_loadu_ps(m + 12)};
}

inline void Store(const Columns& m, float* out)
{
    _mm_storeu_ps(out, m.c0);
    _mm_storeu_ps(out + 4, m.c1);
    _mm_storeu_ps(out + 8, m.c2);
    _mm_storeu_ps(out + 12, m.c3);
}

// One column of a·b: ((a0·b0 + a1·b1) + a2·b2) + a3·b3. The column of b comes in as one register and
// is broadcast by shuffles: broadcasting each element from memory costs a load and a shuffle per
// element and runs out of registers, which made the product slower than the compiler's own
// vectorisation of the scalar twin.
inline __m128 MultiplyColumn(const Columns& a, __m128 bColumn)
{
    __m128 result = _mm_mul_ps(a.c0, Broadcast<0>(bColumn));
    result = _mm_add_ps(result, _mm_mul_ps(a.c1, Broadcast<1>(bColumn)));
    result = _mm_add_ps(result, _mm_mul_ps(a.c2, Broadcast<2>(bColumn)));
    result = _mm_add_ps(result, _mm_mul_ps(a.c3, Broadcast<3>(bColumn)));
    return result;
}

inline Columns Multiply(const Columns& a, const Columns& b)
{
    return {MultiplyColumn(a, b.c0), MultiplyColumn(a, b.c1), MultiplyColumn(a, b.c2), MultiplyColumn(a, b.c3)};
}
} // namespace MatrixSimd
#endif
