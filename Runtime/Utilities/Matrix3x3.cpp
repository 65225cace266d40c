#include "Runtime/Utilities/Matrix3x3.h"

#include "Runtime/Utilities/Matrix4x4.h"

#include <utility>

Matrix3x3f& Matrix3x3f::FromMatrix4x4(const Matrix4x4f& m)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    SetZero();
    m_Data[0] = m_Data[4] = m_Data[8] = 1.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& e : m_Data)
        e = 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& s)
{
    SetZero();
    m_Data[0] = s.x;
    m_Data[4] = s.y;
    m_Data[8] = s.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& m)
{
    // Row by row: the three old elements of a row are read before any of them is written.
    for (int row = 0; row < 3; ++row)
    {
        float v0 = Get(row, 0), v1 = Get(row, 1), v2 = Get(row, 2);
        for (int column = 0; column < 3; ++column)
            Get(row, column) = v0 * m.Get(0, column) + v1 * m.Get(1, column) + v2 * m.Get(2, column);
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(m_Data[1], m_Data[3]);
    std::swap(m_Data[2], m_Data[6]);
    std::swap(m_Data[5], m_Data[7]);
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f wide(*this);
    bool success = Matrix4x4f::Invert(wide, wide);
    // Copied back whatever the result: a failed inverse leaves zeros, which callers can recognise.
    FromMatrix4x4(wide);
    return success;
}

bool Matrix3x3f::InvertTranspose()
{
    bool success = Invert();
    Transpose();
    return success;
}
