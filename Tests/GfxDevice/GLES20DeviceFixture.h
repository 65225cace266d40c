// Test helper: a real OpenGL ES 2.0 device on a headless EGL pbuffer for each test; skips the test
// only when no EGL display can be created at all.
#pragma once

#include "Platform/EAGL/EaglContext.h"
#include "Platform/EAGL/GLESFunctions.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

class GLES20DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!EaglContext::IsDisplayAvailable())
            GTEST_SKIP() << "no EGL display can be created on this machine";
        InitializeGraphicsCaps();
        MainSurfaceSettings settings;
        settings.systemWidth = 64;
        settings.systemHeight = 64;
        SetMainSurfaceSettings(settings);
        ASSERT_TRUE(InitializeGfxDevice());
        m_Device = static_cast<GfxDeviceGLES20*>(&GetGfxDevice());
    }

    void TearDown() override
    {
        if (IsGfxDeviceValid())
            CleanupGfxDevice();
        m_Device = nullptr;
    }

    // RGBA8 of one pixel of the bound framebuffer.
    static std::array<uint8_t, 4> ReadPixel(int x, int y)
    {
        std::array<uint8_t, 4> pixel = {0, 0, 0, 0};
        GLES2().glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

    GfxDeviceGLES20* m_Device = nullptr;
};
