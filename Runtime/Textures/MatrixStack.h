// MatrixStack: a fixed-depth stack of 4x4 matrices; the immediate-mode drawing API keeps one each
// for the world, view and projection matrices to save and restore them around its drawing.
#pragma once

#include "Runtime/Utilities/Matrix4x4.h"

class MatrixStack
{
public:
    enum { kStackDepth = 16 };

    MatrixStack() { Reset(); }
    // Depth 1 with the identity on top.
    void Reset();
    // Saves `matrix` in the current top slot and opens a new one; refused when full.
    void Push(const Matrix4x4f& matrix);
    // Refused at depth 1.
    void Pop();
    const Matrix4x4f& GetMatrix() const { return m_Matrices[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kStackDepth];
    int m_Depth = 1; // slots in use, at least 1
};
