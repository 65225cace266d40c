#include "Runtime/Utilities/Matrix4x4.h"

#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Quaternion.h"

#include <cstring>
#include <utility>


const Matrix4x4f Matrix4x4f::identity(Matrix4x4f::kIdentity); // constant-initialised

Matrix4x4f::Matrix4x4f(const float data[16])
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    SetZero();
    m_Data[0] = m_Data[5] = m_Data[10] = m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& e : m_Data)
        e = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    SetZero();
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    SetPosition(t);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    SetIdentity();
    for (int j = 0; j < 3; ++j)
    {
        Get(0, j) = a[j];
        Get(1, j) = b[j];
        Get(2, j) = c[j];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndOrthoNormalBasis(const Vector3f& pos, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const Vector3f* columns[4] = {&x, &y, &z, &pos};
    for (int c = 0; c < 4; ++c)
    {
        Get(0, c) = columns[c]->x;
        Get(1, c) = columns[c]->y;
        Get(2, c) = columns[c]->z;
        Get(3, c) = c == 3 ? 1.0f : 0.0f;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::FromMatrix3x3(const Matrix3x3f& m)
{
    SetIdentity();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovyDegrees, float aspect, float zNear, float zFar)
{
    // Each step rounded to single precision, so that the projection is reproducible.
    float half = fovyDegrees * 0.5f;
    half = half / 360.0f;
    half = half * 2.0f;
    half = half * 3.1415927f;
    float cotangent = std::cos(half) / std::sin(half);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    m_Data[0] = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetZero();
    float depth = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / depth;
    Get(2, 3) = (2.0f * zNear) * zFar / depth;
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    Get(0, 0) = 2.0f / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    Get(2, 2) = -2.0f / (zFar - zNear);
    Get(0, 3) = -(left + right) / (right - left);
    Get(1, 3) = -(bottom + top) / (top - bottom);
    Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& pos, const Quaternionf& q)
{
    QuaternionToMatrix4x4(q, *this);
    SetPosition(pos);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& pos, const Quaternionf& q, const Vector3f& s)
{
    SetTR(pos, q);
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& pos, const Quaternionf& q)
{
    QuaternionToMatrix4x4(Conjugate(q), *this);
    Translate(-pos);
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    for (int r = 0; r < 4; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    for (int r = 0; r < 4; ++r)
        Get(r, 3) = ((Get(r, 0) * t.x + Get(r, 1) * t.y) + Get(r, 2) * t.z) + Get(r, 3);
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    TransposeMatrix4x4(m_Data, m_Data);
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& m)
{
    MultiplyMatrices4x4(m_Data, m.m_Data, m_Data);
    return *this;
}

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f result;
    MultiplyMatrices4x4(a.m_Data, b.m_Data, result.m_Data);
    return result;
}

double Matrix4x4f::GetDeterminant() const
{
    // Leibniz: sum over the 24 permutations p of sign(p)·m(0,p0)·m(1,p1)·m(2,p2)·m(3,p3), all in double.
    double result = 0.0;
    int p[4] = {0, 1, 2, 3};
    for (int i = 0; i < 24; ++i)
    {
        int inversions = 0;
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
                if (p[a] > p[b])
                    ++inversions;
        double product = (inversions & 1) ? -1.0 : 1.0;
        for (int row = 0; row < 4; ++row)
            product *= static_cast<double>(Get(row, p[row]));
        result += product;

        // Next permutation in lexicographic order.
        int k = 2;
        while (k >= 0 && p[k] > p[k + 1])
            --k;
        if (k < 0)
            break;
        int l = 3;
        while (p[l] < p[k])
            --l;
        std::swap(p[k], p[l]);
        for (int a = k + 1, b = 3; a < b; ++a, --b)
            std::swap(p[a], p[b]);
    }
    return result;
}

bool Matrix4x4f::InvertScalar(const Matrix4x4f& src, Matrix4x4f& dst)
{
    // Working rows: the matrix row, then the identity row. src is fully copied before dst is touched.
    float rows[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            rows[r][c] = src.Get(r, c);
            rows[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    float* r0 = rows[0];
    float* r1 = rows[1];
    float* r2 = rows[2];
    float* r3 = rows[3];

    auto fail = [&dst]() {
        dst.SetZero();
        return false;
    };
    // Eliminates column k from row using pivot row p over the columns j > k.
    auto eliminate = [](float* row, const float* p, int k) {
        float factor = row[k] / p[k];
        for (int j = k + 1; j < 8; ++j)
            row[j] -= factor * p[j];
    };

    // Pivot column 0: the largest value bubbles up from the bottom; among equal values the upper row wins.
    if (std::fabs(r3[0]) > std::fabs(r2[0])) std::swap(r3, r2);
    if (std::fabs(r2[0]) > std::fabs(r1[0])) std::swap(r2, r1);
    if (std::fabs(r1[0]) > std::fabs(r0[0])) std::swap(r1, r0);
    if (r0[0] == 0.0f)
        return fail();
    eliminate(r1, r0, 0);
    eliminate(r2, r0, 0);
    eliminate(r3, r0, 0);

    if (std::fabs(r3[1]) > std::fabs(r2[1])) std::swap(r3, r2);
    if (std::fabs(r2[1]) > std::fabs(r1[1])) std::swap(r2, r1);
    if (r1[1] == 0.0f)
        return fail();
    eliminate(r2, r1, 1);
    eliminate(r3, r1, 1);

    if (std::fabs(r3[2]) > std::fabs(r2[2])) std::swap(r3, r2);
    if (r2[2] == 0.0f)
        return fail();
    eliminate(r3, r2, 2);

    if (r3[3] == 0.0f)
        return fail();

    // Back substitution on the right halves, multiplying by reciprocals of the pivots.
    float s = 1.0f / r3[3];
    for (int j = 4; j < 8; ++j)
        r3[j] *= s;

    s = 1.0f / r2[2];
    for (int j = 4; j < 8; ++j)
        r2[j] = (r2[j] - r2[3] * r3[j]) * s;

    s = 1.0f / r1[1];
    for (int j = 4; j < 8; ++j)
        r1[j] = ((r1[j] - r1[3] * r3[j]) - r1[2] * r2[j]) * s;

    s = 1.0f / r0[0];
    for (int j = 4; j < 8; ++j)
        r0[j] = (((r0[j] - r0[3] * r3[j]) - r0[2] * r2[j]) - r0[1] * r1[j]) * s;

    const float* result[4] = {r0, r1, r2, r3};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            dst.Get(r, c) = result[r][c + 4];
    return true;
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& result) const
{
    float w = ((Get(3, 0) * p.x + Get(3, 1) * p.y) + Get(3, 2) * p.z) + Get(3, 3);
    if (std::fabs(w) > 1e-7f)
    {
        float invW = 1.0f / w;
        result = MultiplyPoint3(p) * invW;
        return true;
    }
    result = Vector3f::zero;
    return false;
}

bool InvertMatrix3x3PartScalar(const Matrix4x4f& src, Matrix4x4f& dst)
{
    const float m00 = src.Get(0, 0), m01 = src.Get(0, 1), m02 = src.Get(0, 2);
    const float m10 = src.Get(1, 0), m11 = src.Get(1, 1), m12 = src.Get(1, 2);
    const float m20 = src.Get(2, 0), m21 = src.Get(2, 1), m22 = src.Get(2, 2);
    // Read before dst is written, so that an in-place call still sees the original translation.
    const float t0 = src.Get(0, 3), t1 = src.Get(1, 3), t2 = src.Get(2, 3);

    // Summing positive and negative triple products apart keeps cancellation to one final addition.
    float positive = 0.0f, negative = 0.0f;
    auto accumulate = [&](float t) {
        if (t >= 0.0f)
            positive += t;
        else
            negative += t;
    };
    accumulate(m00 * m11 * m22);
    accumulate(m10 * m21 * m02);
    accumulate(m20 * m01 * m12);
    accumulate(-m20 * m11 * m02);
    accumulate(-m10 * m01 * m22);
    accumulate(-m00 * m21 * m12);
    float det = positive + negative;

    float detSquared = det * det;
    if (static_cast<double>(detSquared) < 1e-25)
    {
        dst.SetZero();
        return false;
    }

    float invDet = 1.0f / det;
    dst.Get(0, 0) = (m11 * m22 - m21 * m12) * invDet;
    dst.Get(0, 1) = -(m01 * m22 - m21 * m02) * invDet;
    dst.Get(0, 2) = (m01 * m12 - m11 * m02) * invDet;
    dst.Get(1, 0) = -(m10 * m22 - m20 * m12) * invDet;
    dst.Get(1, 1) = (m00 * m22 - m20 * m02) * invDet;
    dst.Get(1, 2) = -(m00 * m12 - m10 * m02) * invDet;
    dst.Get(2, 0) = (m10 * m21 - m20 * m11) * invDet;
    dst.Get(2, 1) = -(m00 * m21 - m20 * m01) * invDet;
    dst.Get(2, 2) = (m00 * m11 - m10 * m01) * invDet;

    for (int r = 0; r < 3; ++r)
        dst.Get(r, 3) = -(dst.Get(r, 0) * t0 + dst.Get(r, 1) * t1 + dst.Get(r, 2) * t2);
    dst.Get(3, 0) = dst.Get(3, 1) = dst.Get(3, 2) = 0.0f;
    dst.Get(3, 3) = 1.0f;
    return true;
}

int ClassifyMatrixScale(const Matrix4x4f& m, float& uniformScale, float epsilon)
{
    uniformScale = 1.0f;
    float lengths[3];
    for (int c = 0; c < 3; ++c)
        lengths[c] = Magnitude(Vector3f(m.Get(0, c), m.Get(1, c), m.Get(2, c)));
    float lo = std::fmin(lengths[0], std::fmin(lengths[1], lengths[2]));
    float hi = std::fmax(lengths[0], std::fmax(lengths[1], lengths[2]));

    const double eps = epsilon;
    if (static_cast<double>(lo) >= 1.0 - eps && static_cast<double>(hi) <= 1.0 + eps)
        return 0;
    if (lo == 0.0f)
        return 2;
    if (static_cast<double>(hi) / static_cast<double>(lo) < 1.0 + eps)
    {
        uniformScale = lo;
        return 1;
    }
    return 2;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) < epsilon))
            return false;
    return true;
}

// Scalar twins. The SSE versions below must perform exactly these operations lane by lane.

void CopyMatrix4x4Scalar(const float* src, float* dst)
{
    std::memmove(dst, src, 16 * sizeof(float));
}

void TransposeMatrix4x4Scalar(const float* src, float* dst)
{
    float t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[c + r * 4] = src[r + c * 4];
    std::memcpy(dst, t, sizeof(t));
}

void MultiplyMatrices4x4Scalar(const float* a, const float* b, float* out)
{
    float t[16];
    for (int j = 0; j < 4; ++j)
        for (int r = 0; r < 4; ++r)
            t[r + 4 * j] = ((a[r] * b[4 * j] + a[r + 4] * b[4 * j + 1]) + a[r + 8] * b[4 * j + 2]) + a[r + 12] * b[4 * j + 3];
    std::memcpy(out, t, sizeof(t));
}

void MultiplyMatrixArray4x4Scalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    for (int i = 0; i < count; ++i)
        MultiplyMatrices4x4Scalar(a[i].m_Data, b[i].m_Data, out[i].m_Data);
}

void MultiplyMatrixArrayWithBase4x4Scalar(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    for (int i = 0; i < count; ++i)
    {
        float t[16];
        MultiplyMatrices4x4Scalar(a[i].m_Data, b[i].m_Data, t);
        MultiplyMatrices4x4Scalar(base.m_Data, t, out[i].m_Data);
    }
}

#if MIREL_MATH_SSE

using MatrixSimd::Broadcast;
using MatrixSimd::Columns;
using MatrixSimd::Load;
using MatrixSimd::Multiply;
using MatrixSimd::Store;

void CopyMatrix4x4(const float* src, float* dst)
{
    Store(Load(src), dst);
}

void TransposeMatrix4x4(const float* src, float* dst)
{
    Columns m = Load(src);
    _MM_TRANSPOSE4_PS(m.c0, m.c1, m.c2, m.c3);
    Store(m, dst);
}

void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    for (int i = 0; i < count; ++i)
        MultiplyMatrices4x4(a[i].m_Data, b[i].m_Data, out[i].m_Data);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    const Columns base4 = Load(base.m_Data);
    for (int i = 0; i < count; ++i)
    {
        // t = a[i]·b[i] stays in registers; both are read before out[i], which may alias them, is written.
        const Columns t = Multiply(Load(a[i].m_Data), Load(b[i].m_Data));
        Store(Multiply(base4, t), out[i].m_Data);
    }
}

namespace
{
// One working row of the elimination: the matrix row in lo, the growing inverse row in hi.
struct InverseRow
{
    __m128 lo, hi;
};

// Swaps the rows when |lower[k]| > |upper[k]| (so among equal values the upper row stays, and a NaN never
// moves). Done with masks rather than a branch: on real matrices the pivot order is unpredictable, and
// mispredicted swaps cost more than the whole elimination.
template<int kColumn>
inline void PivotSwap(InverseRow& lower, InverseRow& upper)
{
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 larger = Broadcast<kColumn>(_mm_cmpgt_ps(_mm_and_ps(lower.lo, magnitude), _mm_and_ps(upper.lo, magnitude)));
    const __m128 lo = _mm_and_ps(_mm_xor_ps(lower.lo, upper.lo), larger);
    const __m128 hi = _mm_and_ps(_mm_xor_ps(lower.hi, upper.hi), larger);
    lower.lo = _mm_xor_ps(lower.lo, lo);
    upper.lo = _mm_xor_ps(upper.lo, lo);
    lower.hi = _mm_xor_ps(lower.hi, hi);
    upper.hi = _mm_xor_ps(upper.hi, hi);
}

// row -= factor·pivot over all eight columns, factor being row[k] / pivot[k] broadcast. The lanes up to
// k become junk that is never read again; every lane that is read gets exactly the scalar
// elimination's operations.
inline void Eliminate(InverseRow& row, const InverseRow& pivot, __m128 factor)
{
    row.lo = _mm_sub_ps(row.lo, _mm_mul_ps(factor, pivot.lo));
    row.hi = _mm_sub_ps(row.hi, _mm_mul_ps(factor, pivot.hi));
}
} // namespace

bool Matrix4x4f::Invert(const Matrix4x4f& src, Matrix4x4f& dst)
{
    Columns m = Load(src.m_Data);
    _MM_TRANSPOSE4_PS(m.c0, m.c1, m.c2, m.c3); // now the rows of src
    InverseRow r0 = {m.c0, _mm_setr_ps(1, 0, 0, 0)};
    InverseRow r1 = {m.c1, _mm_setr_ps(0, 1, 0, 0)};
    InverseRow r2 = {m.c2, _mm_setr_ps(0, 0, 1, 0)};
    InverseRow r3 = {m.c3, _mm_setr_ps(0, 0, 0, 1)};

    // A zero pivot is only checked once at the end: until then it merely produces infinities and NaNs in
    // a result that is thrown away, and the four pivots are not changed by later steps.
    // The factors of a column's rows come from one division: the rows' values in column k side by
    // side, each divided by the pivot, as the scalar twin divides them one by one.
    PivotSwap<0>(r3, r2);
    PivotSwap<0>(r2, r1);
    PivotSwap<0>(r1, r0);
    const __m128 factors0 = _mm_div_ps(_mm_movelh_ps(_mm_unpacklo_ps(r1.lo, r2.lo), r3.lo), Broadcast<0>(r0.lo));
    Eliminate(r1, r0, Broadcast<0>(factors0));
    Eliminate(r2, r0, Broadcast<1>(factors0));
    Eliminate(r3, r0, Broadcast<2>(factors0));

    PivotSwap<1>(r3, r2);
    PivotSwap<1>(r2, r1);
    const __m128 factors1 = _mm_div_ps(_mm_unpacklo_ps(r2.lo, r3.lo), Broadcast<1>(r1.lo)); // lanes 2 and 3
    Eliminate(r2, r1, Broadcast<2>(factors1));
    Eliminate(r3, r1, Broadcast<3>(factors1));

    PivotSwap<2>(r3, r2);
    Eliminate(r3, r2, Broadcast<2>(_mm_div_ps(r3.lo, r2.lo)));

    // The pivots (r0[0], r1[1], r2[2], r3[3]) in one register, and their reciprocals in one division.
    const __m128 pivots01 = _mm_shuffle_ps(r0.lo, r1.lo, _MM_SHUFFLE(1, 1, 0, 0));
    const __m128 pivots23 = _mm_shuffle_ps(r2.lo, r3.lo, _MM_SHUFFLE(3, 3, 2, 2));
    const __m128 pivots = _mm_shuffle_ps(pivots01, pivots23, _MM_SHUFFLE(2, 0, 2, 0));
    if (_mm_movemask_ps(_mm_cmpeq_ps(pivots, _mm_setzero_ps())) != 0)
    {
        dst.SetZero();
        return false;
    }
    const __m128 reciprocals = _mm_div_ps(_mm_set1_ps(1.0f), pivots);

    // Back substitution on the right halves, in the scalar twin's order.
    const __m128 h3 = _mm_mul_ps(r3.hi, Broadcast<3>(reciprocals));
    const __m128 h2 = _mm_mul_ps(_mm_sub_ps(r2.hi, _mm_mul_ps(Broadcast<3>(r2.lo), h3)), Broadcast<2>(reciprocals));
    __m128 h1 = _mm_sub_ps(r1.hi, _mm_mul_ps(Broadcast<3>(r1.lo), h3));
    h1 = _mm_mul_ps(_mm_sub_ps(h1, _mm_mul_ps(Broadcast<2>(r1.lo), h2)), Broadcast<1>(reciprocals));
    __m128 h0 = _mm_sub_ps(r0.hi, _mm_mul_ps(Broadcast<3>(r0.lo), h3));
    h0 = _mm_sub_ps(h0, _mm_mul_ps(Broadcast<2>(r0.lo), h2));
    h0 = _mm_mul_ps(_mm_sub_ps(h0, _mm_mul_ps(Broadcast<1>(r0.lo), h1)), Broadcast<0>(reciprocals));

    // Rows of the inverse back to column-major storage.
    Columns inverse = {h0, h1, h2, h3};
    _MM_TRANSPOSE4_PS(inverse.c0, inverse.c1, inverse.c2, inverse.c3);
    Store(inverse, dst.m_Data);
    return true;
}

namespace
{
template<int a, int b, int c, int d>
inline __m128 Swizzle(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(d, c, b, a));
}
} // namespace

// The scalar twin's operations lane by lane. With R0..R2 the rows of the upper 3x3, column j of the
// adjugate is a cross product of the other two rows, Ra.(y, x, x)·Rb.(z, z, y) - Rb.(y, x, x)·Ra.(z, z, y),
// whose products and differences are the twin's own; the twin's negated entries are negated after
// the difference (by the sign bit, so a zero keeps the twin's sign). The triple products of the
// determinant come three to a register and are summed in the twin's order, the positive and the
// negative sums side by side in two lanes.
bool InvertMatrix3x3Part(const Matrix4x4f& src, Matrix4x4f& dst)
{
    const __m128 c0 = _mm_loadu_ps(src.m_Data), c1 = _mm_loadu_ps(src.m_Data + 4);
    const __m128 c2 = _mm_loadu_ps(src.m_Data + 8), c3 = _mm_loadu_ps(src.m_Data + 12);

    // (m00·m11)·m22, (m10·m21)·m02, (m20·m01)·m12 and the three that the twin negates.
    const __m128 plus = _mm_mul_ps(_mm_mul_ps(c0, Swizzle<1, 2, 0, 3>(c1)), Swizzle<2, 0, 1, 3>(c2));
    const __m128 signs = _mm_castsi128_ps(_mm_set1_epi32(int(0x80000000u)));
    const __m128 minus = _mm_xor_ps(_mm_mul_ps(_mm_mul_ps(Swizzle<2, 1, 0, 3>(c0), Swizzle<1, 0, 2, 3>(c1)),
                                               Swizzle<0, 2, 1, 3>(c2)),
                                    signs);
    // Lanes (positive part, negative part): a product goes to the positive sum when it is >= 0.
    const __m128 zero = _mm_setzero_ps();
    const __m128 plusIsPositive = _mm_cmpge_ps(plus, zero), minusIsPositive = _mm_cmpge_ps(minus, zero);
    const __m128 plusSplit0 = _mm_unpacklo_ps(_mm_and_ps(plusIsPositive, plus), _mm_andnot_ps(plusIsPositive, plus));
    const __m128 plusSplit1 = _mm_unpackhi_ps(_mm_and_ps(plusIsPositive, plus), _mm_andnot_ps(plusIsPositive, plus));
    const __m128 minusSplit0 = _mm_unpacklo_ps(_mm_and_ps(minusIsPositive, minus), _mm_andnot_ps(minusIsPositive, minus));
    const __m128 minusSplit1 = _mm_unpackhi_ps(_mm_and_ps(minusIsPositive, minus), _mm_andnot_ps(minusIsPositive, minus));
    __m128 sums = _mm_add_ps(plusSplit0, _mm_movehl_ps(plusSplit0, plusSplit0));
    sums = _mm_add_ps(sums, plusSplit1);
    sums = _mm_add_ps(sums, minusSplit0);
    sums = _mm_add_ps(sums, _mm_movehl_ps(minusSplit0, minusSplit0));
    sums = _mm_add_ps(sums, minusSplit1);
    const __m128 det = _mm_add_ss(sums, Swizzle<1, 1, 1, 1>(sums));
    const float detValue = _mm_cvtss_f32(det);
    const float detSquared = detValue * detValue;
    if (static_cast<double>(detSquared) < 1e-25)
    {
        dst.SetZero();
        return false;
    }
    const __m128 invDet = _mm_set1_ps(1.0f / detValue);

    __m128 r0 = c0, r1 = c1, r2 = c2, r3 = c3;
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3); // the rows of src
    const __m128 l0 = Swizzle<1, 0, 0, 3>(r0), k0 = Swizzle<2, 2, 1, 3>(r0);
    const __m128 l1 = Swizzle<1, 0, 0, 3>(r1), k1 = Swizzle<2, 2, 1, 3>(r1);
    const __m128 l2 = Swizzle<1, 0, 0, 3>(r2), k2 = Swizzle<2, 2, 1, 3>(r2);
    const __m128 row3 = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 sign0 = _mm_castsi128_ps(_mm_setr_epi32(0, int(0x80000000u), 0, 0));
    const __m128 sign1 = _mm_castsi128_ps(_mm_setr_epi32(int(0x80000000u), 0, int(0x80000000u), 0));
    __m128 d0 = _mm_xor_ps(_mm_sub_ps(_mm_mul_ps(l1, k2), _mm_mul_ps(l2, k1)), sign0);
    __m128 d1 = _mm_xor_ps(_mm_sub_ps(_mm_mul_ps(l0, k2), _mm_mul_ps(l2, k0)), sign1);
    __m128 d2 = _mm_xor_ps(_mm_sub_ps(_mm_mul_ps(l0, k1), _mm_mul_ps(l1, k0)), sign0);
    d0 = _mm_and_ps(_mm_mul_ps(d0, invDet), row3);
    d1 = _mm_and_ps(_mm_mul_ps(d1, invDet), row3);
    d2 = _mm_and_ps(_mm_mul_ps(d2, invDet), row3);
    // -((dst(r,0)·t0 + dst(r,1)·t1) + dst(r,2)·t2), then row 3's 1.
    __m128 t = _mm_add_ps(_mm_mul_ps(d0, Broadcast<0>(c3)), _mm_mul_ps(d1, Broadcast<1>(c3)));
    t = _mm_xor_ps(_mm_add_ps(t, _mm_mul_ps(d2, Broadcast<2>(c3))), signs);
    t = _mm_or_ps(_mm_and_ps(t, row3), _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f));
    _mm_storeu_ps(dst.m_Data, d0);
    _mm_storeu_ps(dst.m_Data + 4, d1);
    _mm_storeu_ps(dst.m_Data + 8, d2);
    _mm_storeu_ps(dst.m_Data + 12, t);
    return true;
}

#else

bool Matrix4x4f::Invert(const Matrix4x4f& src, Matrix4x4f& dst)
{
    return InvertScalar(src, dst);
}

bool InvertMatrix3x3Part(const Matrix4x4f& src, Matrix4x4f& dst)
{
    return InvertMatrix3x3PartScalar(src, dst);
}

void CopyMatrix4x4(const float* src, float* dst) { CopyMatrix4x4Scalar(src, dst); }
void TransposeMatrix4x4(const float* src, float* dst) { TransposeMatrix4x4Scalar(src, dst); }
void MultiplyMatrices4x4(const float* a, const float* b, float* out) { MultiplyMatrices4x4Scalar(a, b, out); }
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    MultiplyMatrixArray4x4Scalar(a, b, out, count);
}
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    MultiplyMatrixArrayWithBase4x4Scalar(base, a, b, out, count);
}

#endif

void MultiplyMatrices3x4(const float* a, const float* b, float* out)
{
    auto A = [a](int r, int c) { return a[r + 4 * c]; };
    auto B = [b](int r, int c) { return b[r + 4 * c]; };
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            out[r + 4 * c] = A(r, 0) * B(0, c) + A(r, 1) * B(1, c) + A(r, 2) * B(2, c);
        out[r + 12] = A(r, 0) * B(0, 3) + A(r, 1) * B(1, 3) + A(r, 2) * B(2, 3) + A(r, 3);
    }
    out[3] = out[7] = out[11] = 0.0f;
    out[15] = 1.0f;
}

namespace
{
inline const Vector3f* Advance(const Vector3f* p, size_t bytes)
{
    return reinterpret_cast<const Vector3f*>(reinterpret_cast<const char*>(p) + bytes);
}
inline Vector3f* Advance(Vector3f* p, size_t bytes)
{
    return reinterpret_cast<Vector3f*>(reinterpret_cast<char*>(p) + bytes);
}
} // namespace

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    TransformPoints3x3(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void TransformPoints3x3Scalar(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count)
{
    const Matrix4x4f copy = m; // the matrix is read once, whatever out overwrites
    for (int i = 0; i < count; ++i)
    {
        const Vector3f p = *in; // read whole before writing: in and out may be the same array
        *out = copy.MultiplyVector3(p);
        in = Advance(in, inStride);
        out = Advance(out, outStride);
    }
}

void TransformPoints3x4Scalar(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count)
{
    const Matrix4x4f copy = m;
    for (int i = 0; i < count; ++i)
    {
        const Vector3f p = *in;
        *out = copy.MultiplyPoint3(p);
        in = Advance(in, inStride);
        out = Advance(out, outStride);
    }
}

#if MIREL_MATH_SSE

namespace
{
// ((c0·x + c1·y) + c2·z) (+ c3 when kAffine), lanes 0-2 written; the same operations as the scalar twin.
template<bool kAffine>
void TransformPointsSSE(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count)
{
    const __m128 c0 = _mm_loadu_ps(m.m_Data), c1 = _mm_loadu_ps(m.m_Data + 4);
    const __m128 c2 = _mm_loadu_ps(m.m_Data + 8), c3 = _mm_loadu_ps(m.m_Data + 12);
    for (int i = 0; i < count; ++i)
    {
        __m128 r = _mm_mul_ps(c0, _mm_set1_ps(in->x));
        r = _mm_add_ps(r, _mm_mul_ps(c1, _mm_set1_ps(in->y)));
        r = _mm_add_ps(r, _mm_mul_ps(c2, _mm_set1_ps(in->z)));
        if (kAffine)
            r = _mm_add_ps(r, c3);
        float* destination = &out->x;
        _mm_storel_pi(reinterpret_cast<__m64*>(destination), r);
        _mm_store_ss(destination + 2, _mm_movehl_ps(r, r));
        in = Advance(in, inStride);
        out = Advance(out, outStride);
    }
}
} // namespace

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count)
{
    TransformPointsSSE<false>(m, in, inStride, out, outStride, count);
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count)
{
    TransformPointsSSE<true>(m, in, inStride, out, outStride, count);
}

#else

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count)
{
    TransformPoints3x3Scalar(m, in, inStride, out, outStride, count);
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count)
{
    TransformPoints3x4Scalar(m, in, inStride, out, outStride, count);
}

#endif
