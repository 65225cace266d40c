/*
 * Saves and restores matrices by moving a depth over fixed slots; a refused call logs and changes
 * nothing.
 */
#include "Runtime/Textures/MatrixStack.h"

#include "Runtime/Utilities/LogAssert.h"

void MatrixStack::Reset()
{
    m_Depth = 1;
    m_Matrices[0] = Matrix4x4f::identity;
}

void MatrixStack::Push(const Matrix4x4f& matrix)
{
    // After Reset, fifteen pushes reach depth 16 and the sixteenth is refused.
    if (m_Depth >= kStackDepth)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    m_Matrices[m_Depth - 1] = matrix;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth <= 1)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    // The matrix saved by the matching Push is on top again.
    --m_Depth;
}
