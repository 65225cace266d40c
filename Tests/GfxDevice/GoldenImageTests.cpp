#include "GLES20DeviceFixture.h"

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PNGImage.h"
#include "Runtime/GfxDevice/opengles20/RenderSurfaceGLES20.h"
#include "Tests/TestSupport/GoldenImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using GLES20GoldenImages = GLES20DeviceTest;

// Four 8x8 quadrants of a 16x16 render texture, each drawn through the device's state objects:
// bottom left opaque red; bottom right green at alpha 0.5 blended over blue; top left a quad behind
// the cleared depth with "less" (hidden); top right the same quad with red and blue masked off.
TEST_F(GLES20GoldenImages, StateObjectsComposeTheExpectedPicture)
{
    const int side = 16;
    RenderSurfaceHandle color =
        m_Device->CreateRenderColorSurface(GfxDevice::CreateTextureID(), side, side, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(0, side, side, 1, kDepthFormat24, 0);
    m_Device->SetRenderTargets(1, &color, depth, 0, -1);
    m_Device->SetViewport(0, 0, side, side);
    const float blue[4] = {0, 0, 1, 1};
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, blue, 0.5f, 0);

    GfxRasterState noCull;
    noCull.cullMode = kCullOff;
    m_Device->SetRasterState(m_Device->CreateRasterState(noCull));
    GfxDepthState always, less;
    always.depthFunc = kFuncAlways;
    always.depthWrite = 0;
    less.depthFunc = kFuncLess;
    GfxBlendState opaque, alphaBlend, greenOnly;
    alphaBlend.srcBlend = alphaBlend.srcBlendAlpha = kBlendSrcAlpha;
    alphaBlend.dstBlend = alphaBlend.dstBlendAlpha = kBlendOneMinusSrcAlpha;
    greenOnly.renderTargetWriteMask = kColorWriteG | kColorWriteA;

    const float red[4] = {1, 0, 0, 1}, halfGreen[4] = {0, 1, 0, 0.5f}, white[4] = {1, 1, 1, 1};
    m_Device->SetDepthState(m_Device->CreateDepthState(always));
    m_Device->SetBlendState(m_Device->CreateBlendState(opaque), 0.0f);
    m_Device->SetViewport(0, 0, 8, 8);
    DrawQuad(0.0f, red);
    m_Device->SetBlendState(m_Device->CreateBlendState(alphaBlend), 0.0f);
    m_Device->SetViewport(8, 0, 8, 8);
    DrawQuad(0.0f, halfGreen);
    m_Device->SetBlendState(m_Device->CreateBlendState(opaque), 0.0f);
    m_Device->SetDepthState(m_Device->CreateDepthState(less));
    m_Device->SetViewport(0, 8, 8, 8);
    DrawQuad(0.9f, white); // depth 0.95 in window space, behind the cleared 0.5
    m_Device->SetDepthState(m_Device->CreateDepthState(always));
    m_Device->SetBlendState(m_Device->CreateBlendState(greenOnly), 0.0f);
    m_Device->SetViewport(8, 8, 8, 8);
    DrawQuad(0.0f, white);

    Image picture(side, side, kTexFormatRGBA32);
    ASSERT_TRUE(m_Device->ReadbackImage(picture, 0, 0, side, side, 0, 0));
    m_Device->SetRenderTargets(0, nullptr, nullptr, 0, -1);
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);

    // The values the picture stands for, checked before the file so a wrong golden file cannot be written.
    auto at = [&](int x, int y) { return picture.GetImageData() + (y * side + x) * 4; };
    EXPECT_EQ(at(2, 2)[0], 255);              // opaque red
    EXPECT_NEAR(at(12, 2)[1], 128, 1);        // half green over blue
    EXPECT_NEAR(at(12, 2)[2], 128, 1);
    EXPECT_EQ(at(2, 12)[2], 255);             // hidden quad: the clear colour
    EXPECT_EQ(at(12, 12)[0], 0);              // masked red
    EXPECT_EQ(at(12, 12)[1], 255);            // written green
    EXPECT_EQ(at(12, 12)[2], 255);            // kept blue

    // Tolerance: 2 levels per channel (blending rounds differently between rasterisers).
    ExpectMatchesGolden(picture, "Gfx/StateObjects16.png", 2);
}
