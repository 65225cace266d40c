/*
 * Checks the depth limit of the matrix stack and what Pop brings back, using translations whose x
 * value tells the matrices apart.
 */
#include "Runtime/Textures/MatrixStack.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
Matrix4x4f Translation(float x)
{
    Matrix4x4f m = Matrix4x4f::identity;
    // Element 12 is the x translation in a column-major matrix.
    m.m_Data[12] = x;
    return m;
}
} // namespace

TEST(MatrixStack, FifteenPushesFitAndTheSixteenthIsRefused)
{
    MatrixStack stack;
    LogCapture log;
    for (int i = 0; i < 15; ++i)
        stack.Push(Translation(float(i)));
    EXPECT_TRUE(log.NothingLogged());
    // The bottom matrix counts too, so fifteen pushes give a depth of 16.
    EXPECT_EQ(stack.GetDepth(), 16);
    stack.Push(Translation(99));
    EXPECT_TRUE(log.ExactlyOneError("Matrix stack full depth reached"));
    EXPECT_EQ(stack.GetDepth(), 16);
}

TEST(MatrixStack, PopRestoresPushedMatricesAndRefusesTheLast)
{
    MatrixStack stack;
    stack.Push(Translation(1));
    stack.Push(Translation(2));
    stack.Pop();
    // Pop returns to the matrix given to the matching Push: after pushing 1 and 2, the first Pop
    // shows 2 and the second 1.
    EXPECT_FLOAT_EQ(stack.GetMatrix().m_Data[12], 2);
    stack.Pop();
    EXPECT_FLOAT_EQ(stack.GetMatrix().m_Data[12], 1);
    EXPECT_EQ(stack.GetDepth(), 1);

    stack.Reset();
    LogCapture log;
    stack.Pop();
    EXPECT_TRUE(log.ExactlyOneError("Matrix stack empty"));
    // The refused Pop leaves the identity from Reset in place.
    EXPECT_EQ(stack.GetMatrix().m_Data[12], 0);
    EXPECT_EQ(stack.GetMatrix().m_Data[0], 1);
}
