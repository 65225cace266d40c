// Quads drawn through materials on Mesa: the data-built default diffuse material, and a material
// whose shader cannot be compiled (magenta), compared with a golden picture.
#include "ShaderTestFixture.h"

#include "Runtime/GfxDevice/opengles20/RenderSurfaceGLES20.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Textures/Assets/BuiltinTextures.h"
#include "Runtime/Textures/Image.h"
#include "Tests/TestSupport/GoldenImage.h"

#include <cstdlib>
#include <filesystem>

namespace
{
// Fills a vertical strip of the target, starting at pixel column x. The corners span -1 to 1, so
// under the identity matrices set by the test the quad covers exactly the viewport.
void DrawMaterialQuad(GfxDevice& device, Material& material, int x, int width, int height)
{
    device.SetViewport(x, 0, width, height);
    material.SetPass(0);
    device.ImmediateBegin(2);
    device.ImmediateNormal(0, 0, 1);
    device.ImmediateColor(1, 1, 1, 1);
    device.ImmediateTexCoordAll(0.5f, 0.5f, 0.0f);
    // Clockwise: the front face of the device's convention (the diffuse pass culls back faces).
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& corner : corners)
        device.ImmediateVertex(corner[0], corner[1], 0);
    device.ImmediateEnd();
}
} // namespace

using MaterialGoldenTest = ShaderDeviceTest;

TEST_F(MaterialGoldenTest, DefaultDiffuseAndMagentaFallbackQuads)
{
    const char* buildDir = std::getenv("MIREL_BUILD_DIR");
    ASSERT_NE(nullptr, buildDir);
    const std::string resources = std::string(buildDir) + "/Data/mirel default resources";
    ASSERT_TRUE(std::filesystem::exists(resources)) << resources << " is written by `make data`";

    // The material's unassigned texture falls back to the engine's own built-in white texture.
    InitializeBuiltinTextures();
    ASSERT_NE(nullptr, GetWhiteTexture());

    // Declared outside the block because the material is drawn after the persistent manager that
    // loaded it is gone.
    Material* diffuse = nullptr;
    {
        PathNamePersistentManager persistent;
        // The remap is keyed in lower case while the lookup below asks with a capital L, so the
        // test relies on path matching that ignores case.
        persistent.SetPathRemap("library/mirel default resources", resources);
        const int id = persistent.GetInstanceIDFromPathAndLocalID("Library/mirel default resources", 10302);
        diffuse = PPtr<Material>(id).Get();
        ASSERT_NE(nullptr, diffuse);
        Adopt(diffuse);
        Adopt(diffuse->GetShader());
        ASSERT_TRUE(diffuse->GetShader()->IsSupported());
        EXPECT_STREQ("Diffuse", diffuse->GetShader()->GetName());
        diffuse->GetProperties();
    }
    // Three different channels, so that a swap would show. With ambient 0.5 and the doubling, red
    // is 0.5 x 0.5 x 2 = 0.5, or 128; green is 1, or 255; blue is 0.25, or 64.
    diffuse->SetColor(ID("_Color"), ColorRGBAf(0.5f, 1.0f, 0.25f, 1.0f));
    LogCapture capture;
    // The blend factor does not exist, so the shader counts as unsupported and the material has to
    // draw with the fallback.
    Material* broken = MakeMaterial(MakeShader("Shader \"Golden/Broken\" { SubShader { Pass { Blend Nowhere } } }"));
    EXPECT_FALSE(broken->GetShader()->IsSupported());

    const int side = 16;
    RenderSurfaceHandle color =
        m_Device->CreateRenderColorSurface(GfxDevice::CreateTextureID(), side, side, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(0, side, side, 1, kDepthFormat24, 0);
    m_Device->SetRenderTargets(1, &color, depth, 0, -1);
    m_Device->SetViewport(0, 0, side, side);
    const float black[4] = {0, 0, 0, 1};
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    const Matrix4x4f identity;
    m_Device->SetProjectionMatrix(identity.GetPtr());
    m_Device->SetViewMatrix(identity.GetPtr());
    m_Device->SetWorldMatrix(identity.GetPtr());
    const float ambient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    m_Device->SetAmbient(ambient);
    // Leaves ambient as the sole light, which makes the expected colour computable by hand.
    m_Device->DisableLights(0);

    // Columns 0 to 7 get the diffuse quad and 8 to 15 the broken one. The pixels probed below, x =
    // 4 and x = 12, lie well inside their halves.
    DrawMaterialQuad(*m_Device, *diffuse, 0, side / 2, side);
    DrawMaterialQuad(*m_Device, *broken, side / 2, side / 2, side);

    Image picture(side, side, kTexFormatRGBA32);
    // Reads from the bound target, so it has to come before the targets are unbound; unbinding in
    // turn comes before the surfaces are destroyed.
    ASSERT_TRUE(m_Device->ReadbackImage(picture, 0, 0, side, side, 0, 0));
    m_Device->SetRenderTargets(0, nullptr, nullptr, 0, -1);
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);

    // Four bytes per pixel and no row padding: at(12, 8) starts at byte (8 x 16 + 12) x 4 = 560.
    auto at = [&](int x, int y) { return picture.GetImageData() + (y * side + x) * 4; };
    // Vertex lit without lights: white texture x (material ambient x scene ambient) x 2.
    EXPECT_NEAR(at(4, 8)[0], 128, 2);
    EXPECT_NEAR(at(4, 8)[1], 255, 2);
    EXPECT_NEAR(at(4, 8)[2], 64, 2);
    // The magenta fallback.
    EXPECT_EQ(at(12, 8)[0], 255);
    EXPECT_EQ(at(12, 8)[1], 0);
    EXPECT_EQ(at(12, 8)[2], 255);
    ExpectMatchesGolden(picture, "Gfx/MaterialQuads16.png", 2);
}
