// Test helper: a real OpenGL ES 1.1 device on a headless EGL pbuffer for each test, with an 8x8
// render target and a textured-quad helper. Without any EGL display the test skips, or fails where a
// display is required (CI).
#pragma once

#include "Platform/EAGL/EaglContext.h"
#include "Platform/EAGL/GLESFunctions.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/MemoryManager.h"

#include <GLES/gl.h>
#include <GLES/glext.h>
#include "Tests/TestSupport/RequiredDisplay.h"
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

class GLES1DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!EaglContext::IsDisplayAvailable())
            MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no EGL display can be created on this machine");
        InitializeGraphicsCaps();
        MainSurfaceSettings settings;
        settings.api = 1;
        settings.systemWidth = 64;
        settings.systemHeight = 64;
        SetMainSurfaceSettings(settings);
        ASSERT_TRUE(InitializeGfxDevice());
        m_Device = dynamic_cast<GfxDeviceGLES*>(&GetGfxDevice());
        ASSERT_NE(m_Device, nullptr);
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            m_Device->SetRenderTargets(0, nullptr, nullptr, 0, 0);
            for (RenderSurfaceHandle& surface : m_Surfaces)
                m_Device->DestroyRenderSurface(surface);
        }
        if (IsGfxDeviceValid())
            CleanupGfxDevice();
        m_Device = nullptr;
        SetMainSurfaceSettings(MainSurfaceSettings());
    }

    // Binds a fresh size x size RGBA render texture (with a 16-bit depth buffer when asked).
    void BindTarget(int size, bool withDepth = true)
    {
        RenderSurfaceHandle color =
            m_Device->CreateRenderColorSurface(GfxDevice::CreateTextureID(), size, size, 1, kTexDim2D, 0, 0);
        ASSERT_NE(color, nullptr);
        RenderSurfaceHandle depth =
            withDepth ? m_Device->CreateRenderDepthSurface(0, size, size, 1, kDepthFormat16, 0) : nullptr;
        m_Surfaces.push_back(color);
        if (depth != nullptr)
            m_Surfaces.push_back(depth);
        m_Device->SetRenderTargets(1, &color, depth, 0, 0);
        m_Device->SetViewport(0, 0, size, size);
        // Creating the surface bound its texture on unit 0: draw untextured unless a test binds one.
        m_Device->DisableTextureUnits(0);
    }

    static std::array<uint8_t, 4> ReadPixel(int x, int y)
    {
        std::array<uint8_t, 4> pixel = {0, 0, 0, 0};
        GLES2().glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

    static std::vector<uint8_t> ReadPixels(int width, int height)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        GLES2().glPixelStorei(GL_PACK_ALIGNMENT, 1);
        GLES2().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // A quad over the whole viewport through the device's immediate mode (texture coordinates
    // 0-1 on unit 0), in the winding the device treats as front-facing.
    void DrawQuad(float z = 0.0f, float nz = 1.0f)
    {
        m_Device->ImmediateBegin(2);
        m_Device->ImmediateNormal(0, 0, nz);
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& corner : corners)
        {
            m_Device->ImmediateTexCoord(0, corner[0] * 0.5f + 0.5f, corner[1] * 0.5f + 0.5f);
            m_Device->ImmediateVertex(corner[0], corner[1], z);
        }
        m_Device->ImmediateEnd();
    }

    GfxDeviceGLES* m_Device = nullptr;
    std::vector<RenderSurfaceHandle> m_Surfaces;
};
