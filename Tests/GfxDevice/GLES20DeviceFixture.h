// Test helper: a real OpenGL ES 2.0 device on a headless EGL pbuffer for each test. Without any EGL
// display the test skips, or fails where a display is required (CI).
#pragma once

#include "Platform/EAGL/EaglContext.h"
#include "Platform/EAGL/GLESFunctions.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

#include "Tests/TestSupport/RequiredDisplay.h"
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

class GLES20DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!EaglContext::IsDisplayAvailable())
            MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no EGL display can be created on this machine");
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

    // Draws a quad over the viewport at depth z (clip space) in one colour, with a minimal program
    // made straight on the GL table (the device's GPU programs are not under test here).
    void DrawQuad(float z, const float color[4])
    {
        GLESFunctions& gl = GLES2();
        if (m_QuadProgram == 0)
        {
            const char* vs = "attribute vec2 p; uniform vec4 z; void main() { gl_Position = vec4(p, z.x, 1.0); }";
            const char* fs = "precision mediump float; uniform vec4 c; void main() { gl_FragColor = c; }";
            GLuint shaders[2] = {gl.glCreateShader(GL_VERTEX_SHADER), gl.glCreateShader(GL_FRAGMENT_SHADER)};
            gl.glShaderSource(shaders[0], 1, &vs, nullptr);
            gl.glShaderSource(shaders[1], 1, &fs, nullptr);
            m_QuadProgram = gl.glCreateProgram();
            for (GLuint shader : shaders)
            {
                gl.glCompileShader(shader);
                gl.glAttachShader(m_QuadProgram, shader);
                gl.glDeleteShader(shader);
            }
            gl.glBindAttribLocation(m_QuadProgram, 0, "p");
            gl.glLinkProgram(m_QuadProgram);
            GLint linked = 0;
            gl.glGetProgramiv(m_QuadProgram, GL_LINK_STATUS, &linked);
            ASSERT_EQ(linked, 1);
        }
        static const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        gl.glUseProgram(m_QuadProgram);
        gl.glUniform4f(gl.glGetUniformLocation(m_QuadProgram, "c"), color[0], color[1], color[2], color[3]);
        gl.glUniform4f(gl.glGetUniformLocation(m_QuadProgram, "z"), z, 0, 0, 0);
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl.glEnableVertexAttribArray(0);
        gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        gl.glDisableVertexAttribArray(0);
    }

    GfxDeviceGLES20* m_Device = nullptr;
    GLuint m_QuadProgram = 0; // deleted with the context
};
