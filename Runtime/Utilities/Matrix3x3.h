// Matrix3x3f: a column-major 3x3 matrix acting on column vectors; rotations, normal matrices and the
// rotation part of transforms.
#pragma once

#include "Runtime/Utilities/Vector3.h"

#include <cmath>

class Matrix4x4f;

class Matrix3x3f
{
public:
    // Element (row r, column c) at index r + 3c.
    float m_Data[9];

    Matrix3x3f() { SetIdentity(); }
    explicit Matrix3x3f(const Matrix4x4f& m) { FromMatrix4x4(m); }
    Matrix3x3f& operator=(const Matrix4x4f& m) { FromMatrix4x4(m); return *this; }

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetColumn(int column) const { return Vector3f(Get(0, column), Get(1, column), Get(2, column)); }
    void SetColumn(int column, const Vector3f& v) { Get(0, column) = v.x; Get(1, column) = v.y; Get(2, column) = v.z; }

    // Copies the upper-left 3x3 of m.
    Matrix3x3f& FromMatrix4x4(const Matrix4x4f& m);
    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& SetScale(const Vector3f& s);
    // R with R·from = to for unit vectors from and to (see FromToRotation in Quaternion.h).
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    // this = this·m.
    Matrix3x3f& operator*=(const Matrix3x3f& m);
    Matrix3x3f& Transpose();

    // Inverts in place through the 4x4 inverse; a singular matrix becomes all zeros and false is returned.
    bool Invert();
    // Invert, then transpose whatever the result (the normal matrix of this one); returns Invert's result.
    bool InvertTranspose();

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }

    // Serialised row by row as "e00" .. "e22", like Matrix4x4f.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(Get(0, 0), "e00"); transfer.Transfer(Get(0, 1), "e01"); transfer.Transfer(Get(0, 2), "e02");
        transfer.Transfer(Get(1, 0), "e10"); transfer.Transfer(Get(1, 1), "e11"); transfer.Transfer(Get(1, 2), "e12");
        transfer.Transfer(Get(2, 0), "e20"); transfer.Transfer(Get(2, 1), "e21"); transfer.Transfer(Get(2, 2), "e22");
    }
};

inline Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f result = a;
    result *= b;
    return result;
}

inline bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float epsilon = 1e-5f)
{
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) < epsilon))
            return false;
    return true;
}
