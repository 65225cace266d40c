#include "Classes/LowerResBlitTexture.h"

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/Assets/RenderTexture.h"

LowerResBlitTexture::LowerResBlitTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
}

LowerResBlitTexture::~LowerResBlitTexture()
{
    // The GL texture is the shell's: the wrapper never deletes it.
    m_TexID = 0;
}

void LowerResBlitTexture::SetTarget(uint32_t textureName, int width, int height)
{
    m_TexID = static_cast<TextureID>(textureName);
    m_Width = width;
    m_Height = height;
    SetTexelSize(width > 0 ? 1.0f / float(width) : 1.0f, height > 0 ? 1.0f / float(height) : 1.0f);
}

namespace
{
LowerResBlitTexture* GetBlitTexture()
{
    // Made once and kept for the program's life, as the target it wraps is re-made with each
    // surface rebuild.
    static LowerResBlitTexture* texture = nullptr;
    if (texture == nullptr)
    {
        texture = new LowerResBlitTexture(kMemTexture, kCreateObjectDefault);
        Object::AssignRuntimeInstanceID(texture);
        texture->SetHideFlags(kHideAndDontSave);
    }
    return texture;
}
} // namespace

void BlitLowerResTarget(uint32_t textureName, int targetW, int targetH, int systemW, int systemH)
{
    if (!IsGfxDeviceValid() || textureName == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    LowerResBlitTexture* texture = GetBlitTexture();
    texture->SetTarget(textureName, targetW, targetH);

    // The whole screen is the destination for the copy; the frame's own viewport comes back after.
    int savedViewport[4];
    device.GetViewport(savedViewport);
    RenderTexture::SetActive(nullptr);
    device.SetViewport(0, 0, systemW, systemH);
    const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device.Clear(kGfxClearColor, transparent, 1.0f, 0);
    // "Hidden/BlitCopy" tests no depth and writes none.
    ImageFilters::Blit(texture, nullptr);
    device.SetViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
}
