// What the OpenGL ES 1.1 and 2.0 devices share: the answers both give to the slots they ignore,
// the state-object maps keyed by raw description bytes, the cached viewport and scissor, the
// current state-object pointers, screenshots, and the packing of immediate-mode colours.
#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstring>
#include <map>

class GfxDeviceGLESBase : public GfxDevice
{
public:
    void SetInvertProjectionMatrix(bool) override {}
    bool GetInvertProjectionMatrix() const override { return false; }
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetDeviceRenderFlag(bool) override {}
    bool GetDeviceRenderFlag() const override { return false; }
    void SetRenderSurfaceFlags(RenderSurfaceHandle, uint32_t, uint32_t) override {}

    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;

    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int* values) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorState == 1; }
    void GetScissorRect(int values[4]) const override;

    bool IsValidState() override { return true; }
    void BeginFrame() override { m_InsideFrame = true; }
    void EndFrame() override { m_InsideFrame = false; }
    bool IsReadyToRender() const override { return true; }
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override;

    // An immediate-mode colour component as a byte: 0 below 0 (and for NaN), 255 above 1, else
    // value x 255 truncated.
    static uint8_t PackColorComponent(float value)
    {
        if (!(value >= 0.0f))
            return 0;
        if (value > 1.0f)
            return 255;
        return static_cast<uint8_t>(value * 255.0f);
    }

protected:
    struct ByteLess
    {
        template <class T>
        bool operator()(const T& a, const T& b) const
        {
            return std::memcmp(&a, &b, sizeof(T)) < 0;
        }
    };

    // The scissor test's cached enable state becomes unknown (after a state reset).
    void ForgetScissorState() { m_ScissorState = -1; }
    // Forgets which state objects were applied last, so the next Set calls reach the GL.
    void ForgetCurrentStateObjects()
    {
        m_CurrBlendState = nullptr;
        m_CurrDepthState = nullptr;
        m_CurrStencilState = nullptr;
        m_CurrRasterState = nullptr;
        m_CurrStencilRef = -1;
    }
    // Every live buffer drops its GL objects while the context still exists (device teardown).
    void ReleaseBuffersBeforeShutdown();

    std::map<GfxDepthState, DeviceDepthState, ByteLess> m_CachedDepthStates;
    std::map<GfxStencilState, DeviceStencilState, ByteLess> m_CachedStencilStates;
    std::map<GfxRasterState, DeviceRasterState, ByteLess> m_CachedRasterStates;
    const DeviceBlendState* m_CurrBlendState = nullptr;
    const DeviceDepthState* m_CurrDepthState = nullptr;
    const DeviceStencilState* m_CurrStencilState = nullptr;
    const DeviceRasterState* m_CurrRasterState = nullptr;
    float m_CurrBlendAlphaRef = 0.0f;
    int m_CurrStencilRef = -1;
    int m_Viewport[4] = {0, 0, 0, 0};
    int m_ScissorRect[4] = {0, 0, 0, 0};
    int m_ScissorState = -1; // -1 unknown, 0 off, 1 on
};
