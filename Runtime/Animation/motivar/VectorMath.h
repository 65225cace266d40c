// Four-lane single-precision math of the Motivar runtime (SSE2): quaternions in (x, y, z, w) lane
// order, the xform product and inverse product, and the reciprocals every evaluation uses.
// Reciprocals, square roots and normalisations are IEEE divisions and square roots, correctly
// rounded on every processor, so a pose comes out bit for bit the same wherever it is evaluated
// (the processors' estimate instructions differ between vendors and generations, and refining
// them does not make them agree). An input of exactly 0 gives 0 instead of infinity, so no data
// can make them NaN.
#pragma once

#include <emmintrin.h>

#include <cmath>

#include "Runtime/Animation/motivar/xform.h"

namespace motivar
{
namespace math
{
typedef __m128 v4;

inline v4 load(const float4& v) { return _mm_load_ps(&v.x); }
inline float4 store(v4 v)
{
    float4 out;
    _mm_store_ps(&out.x, v);
    return out;
}
inline v4 set(float x, float y, float z, float w) { return _mm_setr_ps(x, y, z, w); }
inline v4 splat(float f) { return _mm_set1_ps(f); }
inline v4 zero() { return _mm_setzero_ps(); }

template<int X, int Y, int Z, int W>
inline v4 swizzle(v4 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(W, Z, Y, X)); }

inline float lane0(v4 v) { return _mm_cvtss_f32(v); }
// Sum of the four lanes in every lane.
inline v4 sum4(v4 v)
{
    v4 s = _mm_add_ps(v, swizzle<1, 0, 3, 2>(v));
    return _mm_add_ps(s, swizzle<2, 3, 0, 1>(s));
}
inline v4 dot4(v4 a, v4 b) { return sum4(_mm_mul_ps(a, b)); }
inline v4 dot3(v4 a, v4 b)
{
    v4 m = _mm_and_ps(_mm_mul_ps(a, b), _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
    return sum4(m);
}
inline v4 cross3(v4 a, v4 b)
{
    v4 r = _mm_sub_ps(_mm_mul_ps(a, swizzle<1, 2, 0, 3>(b)), _mm_mul_ps(swizzle<1, 2, 0, 3>(a), b));
    return swizzle<1, 2, 0, 3>(r);
}

// Per lane: 1/x; 0 where x is 0.
inline v4 rcp(v4 x)
{
    const v4 r = _mm_div_ps(splat(1.0f), x);
    return _mm_andnot_ps(_mm_cmpeq_ps(x, zero()), r);
}
// Per lane: sqrt(x), for lengths from squared lengths.
inline v4 sqrt4(v4 x) { return _mm_sqrt_ps(x); }
// Per lane: 1/sqrt(x); 0 where x is 0.
inline v4 rsqrt(v4 x)
{
    const v4 r = _mm_div_ps(splat(1.0f), _mm_sqrt_ps(x));
    return _mm_andnot_ps(_mm_cmpeq_ps(x, zero()), r);
}
// v divided by the square root of the squared length d (every lane of d alike); 0 where d is 0.
// One division rather than a product with 1/sqrt(d): a vector whose squared length rounds to 1
// comes back unchanged, bit for bit.
inline v4 scaleToUnit(v4 v, v4 d)
{
    const v4 r = _mm_div_ps(v, _mm_sqrt_ps(d));
    return _mm_andnot_ps(_mm_cmpeq_ps(d, zero()), r);
}
// A quaternion (or any four-lane vector) scaled to unit length; a zero vector stays zero.
inline v4 normalize4(v4 q) { return scaleToUnit(q, dot4(q, q)); }
// The xyz part scaled to unit length (w lane kept scaled too); zero stays zero.
inline v4 normalize3(v4 v) { return scaleToUnit(v, dot3(v, v)); }

inline v4 quatConj(v4 q) { return _mm_mul_ps(q, set(-1.0f, -1.0f, -1.0f, 1.0f)); }
// a*b: vector part a.w b.xyz + b.w a.xyz + a.xyz x b.xyz, scalar a.w b.w - a.xyz . b.xyz, with
// the cross and dot products spread over lane shuffles.
inline v4 quatMul(v4 a, v4 b)
{
    const v4 flipW = set(1.0f, 1.0f, 1.0f, -1.0f);
    v4 r = _mm_mul_ps(swizzle<3, 3, 3, 3>(a), b);
    r = _mm_add_ps(r, _mm_mul_ps(_mm_mul_ps(swizzle<0, 1, 2, 0>(a), swizzle<3, 3, 3, 0>(b)), flipW));
    r = _mm_add_ps(r, _mm_mul_ps(_mm_mul_ps(swizzle<1, 2, 0, 1>(a), swizzle<2, 0, 1, 1>(b)), flipW));
    return _mm_sub_ps(r, _mm_mul_ps(swizzle<2, 0, 1, 2>(a), swizzle<1, 2, 0, 2>(b)));
}
// The rotation matrix of q applied to v (equal to q v q* for a unit q); the w lane is 0. The
// matrix is (2w^2 - 1) I + 2 q.xyz q.xyz^T + 2w [q.xyz]x, applied term by term.
inline v4 quatRotate(v4 q, v4 v)
{
    const v4 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const v4 qv = _mm_and_ps(q, xyz), vv = _mm_and_ps(v, xyz);
    const v4 w = swizzle<3, 3, 3, 3>(q);
    const v4 two = splat(2.0f);
    v4 r = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(two, _mm_mul_ps(w, w)), splat(1.0f)), vv);
    r = _mm_add_ps(r, _mm_mul_ps(_mm_mul_ps(two, dot3(qv, vv)), qv));
    return _mm_add_ps(r, _mm_mul_ps(_mm_mul_ps(two, w), cross3(qv, vv)));
}
// Per-lane power, as the geometric scale interpolation needs it.
inline v4 pow4(v4 base, float exponent)
{
    float4 b = store(base);
    return set(std::pow(b.x, exponent), std::pow(b.y, exponent), std::pow(b.z, exponent), std::pow(b.w, exponent));
}
inline v4 select(v4 mask, v4 ifTrue, v4 ifFalse) { return _mm_or_ps(_mm_and_ps(mask, ifTrue), _mm_andnot_ps(mask, ifFalse)); }
inline v4 abs4(v4 v) { return _mm_andnot_ps(splat(-0.0f), v); }

// Transforms held as three lanes, for chains of products without storing in between.
struct X4
{
    v4 t, q, s;
};
inline X4 load(const xform& x) { return X4{load(x.t), load(x.q), load(x.s)}; }
inline xform store(const X4& x)
{
    xform out;
    out.t = store(x.t);
    out.q = store(x.q);
    out.s = store(x.s);
    return out;
}
// Parent times child: scale, then rotate the child's translation.
inline X4 mul(const X4& p, const X4& l)
{
    return X4{_mm_add_ps(p.t, quatRotate(p.q, _mm_mul_ps(p.s, l.t))), normalize4(quatMul(p.q, l.q)), _mm_mul_ps(p.s, l.s)};
}
// inverse(p) * g: g relative to p. A zero scale lane of p has the reciprocal 0.
inline X4 invMul(const X4& p, const X4& g)
{
    v4 rs = rcp(p.s);
    v4 cq = quatConj(p.q);
    return X4{_mm_mul_ps(quatRotate(cq, _mm_sub_ps(g.t, p.t)), rs), normalize4(quatMul(cq, g.q)), _mm_mul_ps(g.s, rs)};
}
inline X4 identity() { return X4{zero(), set(0.0f, 0.0f, 0.0f, 1.0f), splat(1.0f)}; }

inline xform InverseMul(const xform& a, const xform& b) { return store(invMul(load(a), load(b))); }
inline float4 NormalizeQuat(const float4& q) { return store(normalize4(load(q))); }
} // namespace math

// The transform product: parent * child.
inline xform operator*(const xform& a, const xform& b) { return math::store(math::mul(math::load(a), math::load(b))); }
} // namespace motivar
