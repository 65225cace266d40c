// Matrix4x4f: the engine's column-major 4x4 matrix acting on column vectors (translation in column 3),
// with its builders, products, inverses and point transforms. The products, copy and transpose run on
// SSE; each has a scalar twin (suffix Scalar) that gives bit-identical results.
#pragma once

#include "Runtime/Utilities/Matrix4x4Simd.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/Vector4.h"

#include <cmath>
#include <cstddef>

class Matrix3x3f;
struct Quaternionf;

class Matrix4x4f
{
public:
    // Element (row r, column c) at index r + 4c.
    float m_Data[16];

    enum InitIdentity { kIdentity };

    Matrix4x4f() { SetIdentity(); }
    constexpr explicit Matrix4x4f(InitIdentity) : m_Data{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    explicit Matrix4x4f(const float data[16]);
    explicit Matrix4x4f(const Matrix3x3f& m) { FromMatrix3x3(m); }
    Matrix4x4f& operator=(const Matrix3x3f& m) { return FromMatrix3x3(m); }

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    void SetPosition(const Vector3f& p) { m_Data[12] = p.x; m_Data[13] = p.y; m_Data[14] = p.z; }
    Vector4f GetRow(int row) const { return Vector4f(Get(row, 0), Get(row, 1), Get(row, 2), Get(row, 3)); }
    Vector4f GetColumn(int column) const { return Vector4f(Get(0, column), Get(1, column), Get(2, column), Get(3, column)); }

    // Builders: each overwrites all sixteen elements.
    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetScale(const Vector3f& s);
    Matrix4x4f& SetTranslate(const Vector3f& t);
    // Rows 0-2 of the upper 3x3 are a, b and c.
    Matrix4x4f& SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    // Columns 0-2 are x, y and z, column 3 is (pos, 1).
    Matrix4x4f& SetPositionAndOrthoNormalBasis(const Vector3f& pos, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& FromMatrix3x3(const Matrix3x3f& m);
    Matrix4x4f& SetPerspective(float fovyDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Rotation q, then translation pos (T·R).
    Matrix4x4f& SetTR(const Vector3f& pos, const Quaternionf& q);
    // T·R·S.
    Matrix4x4f& SetTRS(const Vector3f& pos, const Quaternionf& q, const Vector3f& s);
    // The inverse of SetTR(pos, q).
    Matrix4x4f& SetTRInverse(const Vector3f& pos, const Quaternionf& q);

    // M = M·diag(s, 1).
    Matrix4x4f& Scale(const Vector3f& s);
    // M = M·T(t).
    Matrix4x4f& Translate(const Vector3f& t);
    Matrix4x4f& Transpose();
    // this = this·m.
    Matrix4x4f& operator*=(const Matrix4x4f& m);

    // The determinant by the Leibniz expansion in double precision.
    double GetDeterminant() const;

    // General inverse by Gauss-Jordan elimination with partial pivoting. On an exact zero pivot dst is
    // all zeros and false is returned. src and dst may be the same matrix.
    static bool Invert(const Matrix4x4f& src, Matrix4x4f& dst);
    // The scalar twin of the SSE Invert: same operations on every element that is read, same bits.
    static bool InvertScalar(const Matrix4x4f& src, Matrix4x4f& dst);
    bool Invert() { return Invert(*this, *this); }

    // Affine point M·(p, 1) and direction (upper 3x3)·v; row 3 is not read.
    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        return Vector3f(((m_Data[0] * p.x + m_Data[4] * p.y) + m_Data[8] * p.z) + m_Data[12],
                        ((m_Data[1] * p.x + m_Data[5] * p.y) + m_Data[9] * p.z) + m_Data[13],
                        ((m_Data[2] * p.x + m_Data[6] * p.y) + m_Data[10] * p.z) + m_Data[14]);
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f((m_Data[0] * v.x + m_Data[4] * v.y) + m_Data[8] * v.z,
                        (m_Data[1] * v.x + m_Data[5] * v.y) + m_Data[9] * v.z,
                        (m_Data[2] * v.x + m_Data[6] * v.y) + m_Data[10] * v.z);
    }
    Vector4f MultiplyVector4(const Vector4f& v) const
    {
        Vector4f r;
        for (int row = 0; row < 4; ++row)
            r[row] = ((Get(row, 0) * v.x + Get(row, 1) * v.y) + Get(row, 2) * v.z) + Get(row, 3) * v.w;
        return r;
    }
    // Projective point: M·(p, 1) divided by its w; a w within 1e-7 of zero gives (0, 0, 0) and false.
    bool PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& result) const;

    // Serialised row by row as "e00", "e01", ... "e33".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(Get(row, column), kNames[row * 4 + column]);
    }

    static const Matrix4x4f identity;
};

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b);

// Inverse of an affine matrix through the adjugate of its upper 3x3; a determinant whose square is below
// 1e-25 gives an all-zero dst and false. Row 3 of src is not read; dst may be src (src is read whole
// before dst is written).
bool InvertMatrix3x3Part(const Matrix4x4f& src, Matrix4x4f& dst);
// The scalar twin of the SSE InvertMatrix3x3Part: same operations, same bits.
bool InvertMatrix3x3PartScalar(const Matrix4x4f& src, Matrix4x4f& dst);

// 0 no scale, 1 uniform scale (factor in uniformScale), 2 non-uniform scale.
int ClassifyMatrixScale(const Matrix4x4f& m, float& uniformScale, float epsilon);

// True when every difference is below epsilon in absolute value.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon = 1e-5f);

// Free routines over float arrays laid out as Matrix4x4f.
void CopyMatrix4x4(const float* src, float* dst);
// dst may be src.
void TransposeMatrix4x4(const float* src, float* dst);
// out = a·b; out may be a or b. Column j of out is ((a.col0·b0j + a.col1·b1j) + a.col2·b2j) + a.col3·b3j.
// Inline on SSE: a call per product costs as much as the product itself.
#if MIREL_MATH_SSE
inline void MultiplyMatrices4x4(const float* a, const float* b, float* out)
{
    // Both operands are in registers before out is written, since out may alias either.
    const MatrixSimd::Columns a4 = MatrixSimd::Load(a), b4 = MatrixSimd::Load(b);
    MatrixSimd::Store(MatrixSimd::Multiply(a4, b4), out);
}
#else
void MultiplyMatrices4x4(const float* a, const float* b, float* out);
#endif
// Affine product reading rows 0-2 only; row 3 of out is (0, 0, 0, 1). out must be neither a nor b.
void MultiplyMatrices3x4(const float* a, const float* b, float* out);
// out[i] = a[i]·b[i], count at least 1.
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
// out[i] = base·(a[i]·b[i]), count at least 1: the skinning matrices from a base, the bones' matrices and
// the bind poses.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);

// Scalar twins of the SSE routines above: same arguments, same evaluation order, same bits.
void CopyMatrix4x4Scalar(const float* src, float* dst);
void TransposeMatrix4x4Scalar(const float* src, float* dst);
void MultiplyMatrices4x4Scalar(const float* a, const float* b, float* out);
void MultiplyMatrixArray4x4Scalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
void MultiplyMatrixArrayWithBase4x4Scalar(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);

// out[i] = (upper 3x3 of m)·in[i]; in and out may be the same array.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
// The same over strided arrays (strides in bytes).
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count);
// out[i] = M·(in[i], 1) as an affine point, strided; row 3 is not read.
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count);
// Scalar twins of the two strided point transforms (which run on SSE).
void TransformPoints3x3Scalar(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count);
void TransformPoints3x4Scalar(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count);
