// The shell's state invalidation for plug-ins that draw with OpenGL themselves, on a real
// OpenGL ES 2.0 device: GL changed behind the device is set again afterwards, and the matrices
// survive it.
#include "Classes/ShellSettings.h"
#include "Tests/GfxDevice/GLES20DeviceFixture.h"

namespace
{
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

void ExpectMatrixEq(const Matrix4x4f& expected, const Matrix4x4f& actual, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected.GetPtr()[i], actual.GetPtr()[i]) << what << " element " << i;
}
} // namespace

using ShellGraphicsState = GLES20DeviceTest;

TEST_F(ShellGraphicsState, InvalidationForgetsCachedStateButKeepsTheThreeMatrices)
{
    GfxBlendState alphaBlend;
    alphaBlend.srcBlend = kBlendSrcAlpha;
    alphaBlend.dstBlend = kBlendOneMinusSrcAlpha;
    const DeviceBlendState* blend = m_Device->CreateBlendState(alphaBlend);
    m_Device->SetBlendState(blend, 0.0f);
    ASSERT_TRUE(GLES2().glIsEnabled(GL_BLEND));

    // The view goes first: setting it resets the world matrix.
    const Matrix4x4f view = Translation(0, 0, -5), world = Translation(1, 2, 3), projection = Translation(0.5f, 0, 0);
    m_Device->SetViewMatrix(view.GetPtr());
    m_Device->SetWorldMatrix(world.GetPtr());
    m_Device->SetProjectionMatrix(projection.GetPtr());

    // A plug-in turns blending off behind the device's back.
    GLES2().glDisable(GL_BLEND);
    InvalidateGfxStateKeepMatrices();

    ExpectMatrixEq(view, m_Device->GetViewMatrix(), "view");
    ExpectMatrixEq(world, m_Device->GetWorldMatrix(), "world");
    ExpectMatrixEq(projection, m_Device->GetProjectionMatrix(), "projection");
    // The same blend state reaches GL again, because the cache no longer claims it is set.
    m_Device->SetBlendState(blend, 0.0f);
    EXPECT_TRUE(GLES2().glIsEnabled(GL_BLEND));
}
