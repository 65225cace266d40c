// LowerResBlitTexture: an engine texture that wraps the shell's lower-resolution render target (a
// GL texture the shell owns), so that the frame can be drawn onto the screen with the engine's
// blit. BlitLowerResTarget does that copy when a frame at a lower render size is presented.
#pragma once

#include "Runtime/Textures/Assets/Texture.h"

#include <cstdint>

class LowerResBlitTexture : public Texture
{
public:
    LowerResBlitTexture(MemoryLabel label, ObjectCreationMode mode);
    ~LowerResBlitTexture() override;

    // Points the wrapper at the shell's texture name and its size in pixels.
    void SetTarget(uint32_t textureName, int width, int height);

    int GetDimension() const override { return 2; }
    bool CopyImageTo(ImageReference&, int) override { return false; }
    int GetImageWidth() const override { return m_Width; }
    int GetImageHeight() const override { return m_Height; }
    bool HasMipMaps() const override { return false; }
    int GetMipLevelCount() const override { return 1; }
    void ApplySamplingSettings() override {}
    void ReloadToDevice() override {}

private:
    int m_Width = 0;
    int m_Height = 0;
};

// Draws the lower-resolution target (textureName, targetW x targetH) over the whole bound back
// buffer of systemW x systemH pixels with "Hidden/BlitCopy"; the viewport is restored afterwards.
void BlitLowerResTarget(uint32_t textureName, int targetW, int targetH, int systemW, int systemH);
