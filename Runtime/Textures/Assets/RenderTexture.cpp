/*
 * Manages textures that the GPU draws into. An object first holds only settings; Create turns them
 * into a colour and a depth surface, and Release destroys those but keeps the settings, so the
 * texture can be created again. The setters here refuse changes while surfaces exist, since both
 * the surfaces and the byte count in the frame statistics follow from the settings. SetActive and
 * GrabPixels create a texture on demand through EnsureCreated, and SetRenderTargets does the
 * actual binding and viewport. AwakeFromLoad enters the object in g_RenderTextures, which
 * ReleaseAll walks.
 */
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/GlobalServices.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
// Bytes per pixel of the render-texture formats, for size estimates.
const int kRenderTextureFormatBytes[RenderTexture::kFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8,
                                                                    8, 16, 8, 4, 4, 2, 1, 16, 8, 4};
// Indexed by depth format; 0 means no depth buffer.
const int kDepthFormatBytes[3] = {0, 2, 4};

// Every awakened render texture, for ReleaseAll.
List<ListNode<RenderTexture>> g_RenderTextures;
// Supplies x, y, width and height for the back buffer's viewport. While it is null, or when it
// returns false, SetRenderTargets leaves the viewport as it is.
BackBufferRectQuery g_BackBufferRectQuery = nullptr;


bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

// Formats sampled with point filtering unless the device can filter them.
bool NeedsPointFiltering(int format)
{
    switch (format)
    {
    case 1:
    case 2:
    case 3:
    case 13:
    case 15:
        // The device reports no filtering of these formats (nothing in the caps records it).
        return true;
    default:
        return false;
    }
}

// Whether the colour surface carries no texture because the texture is its depth buffer.
bool DepthIsTheTexture(int colorFormat)
{
    // Without the matching native support the result is false, and a depth format is then kept in
    // the colour surface like any other format.
    const GraphicsCaps& caps = GetGraphicsCaps();
    return (colorFormat == RenderTexture::kFormatShadowMap && caps.hasNativeShadowMap) ||
           (colorFormat == RenderTexture::kFormatDepth && caps.hasNativeDepthTexture);
}
} // namespace

DECLARE_ENGINE_HOOK(SetBackBufferRectQuery);
void SetBackBufferRectQuery(BackBufferRectQuery query)
{
    g_BackBufferRectQuery = query;
}

BackBufferRectQuery GetBackBufferRectQuery()
{
    return g_BackBufferRectQuery;
}

bool IsDepthRenderTextureFormat(int format)
{
    return format == RenderTexture::kFormatDepth || format == RenderTexture::kFormatShadowMap;
}

// Estimates colour plus depth bytes. For 256x256 with colour format 0 (4 bytes) and depth format 2
// (4 bytes) in 2D, that is 262144 + 262144 = 524288; with mipmaps the colour part becomes 349525.
// Negative sizes count as 0 and an unknown colour format as 4 bytes per pixel.
size_t EstimateRenderTextureSize(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                 int dimension, bool mipMapped)
{
    size_t colorBytes = colorFormat >= 0 && colorFormat < RenderTexture::kFormatCount
                            ? size_t(kRenderTextureFormatBytes[colorFormat]) : 4;
    if (DepthIsTheTexture(colorFormat))
        colorBytes = 0;
    size_t colorSize = colorBytes * size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    if (dimension == 4)
        colorSize *= 6;
    else if (dimension == 3)
        colorSize *= size_t(std::max(volumeDepth, 1));
    // A full mip chain adds 1/4 + 1/16 + ..., which approaches one third of the top level.
    if (mipMapped && GetGraphicsCaps().hasMipmappedRenderTextures)
        colorSize += colorSize / 3;
    // Depth is counted once even for cubes and volumes, as Create makes a depth surface of a
    // single layer.
    const size_t depthBytes = depthFormat >= 0 && depthFormat <= 2 ? size_t(kDepthFormatBytes[depthFormat]) : 0;
    return colorSize + size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * depthBytes;
}

RenderTexture::RenderTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode), m_RenderTexturesNode(this)
{
    // Reserved for the object's whole life, but handed to a surface only when Create decides on a
    // separate depth texture.
    m_DepthTexID = GfxDevice::CreateTextureID();
    m_TextureSettings.m_WrapMode = 1;
}

RenderTexture::~RenderTexture()
{
    // The surfaces go first because the depth surface may be using m_DepthTexID, which is freed
    // below. Leaving the list keeps ReleaseAll from visiting a destroyed object.
    Release();
    m_RenderTexturesNode.RemoveFromList();
    GfxDevice::FreeTextureID(m_DepthTexID);
    m_DepthTexID = 0;
}

size_t RenderTexture::GetRuntimeMemorySize() const
{
    return EstimateRenderTextureSize(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_DepthFormat, m_Dimension,
                                     m_MipMap);
}

bool RenderTexture::IsEnabled()
{
    return GetGraphicsCaps().hasRenderToTexture;
}

void RenderTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loaded values are brought into a usable range here, so a size of 0 or less becomes 1.
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    const bool depth = IsDepthRenderTextureFormat(m_ColorFormat);
    if (depth)
        m_MipMap = false;
    // The width wins for cube maps: 256x128 becomes 256x256.
    if (m_Dimension == 4)
        m_Height = m_Width;
    // Wrap mode 0 is not kept for non-power-of-two sizes; it is replaced by mode 1, the
    // constructor's default.
    if ((!IsPowerOfTwoSize(m_Width) || !IsPowerOfTwoSize(m_Height)) && m_TextureSettings.m_WrapMode == 0)
        m_TextureSettings.m_WrapMode = 1;
    if (depth)
        m_TextureSettings.m_WrapMode = 1;
    if (NeedsPointFiltering(m_ColorFormat))
        m_TextureSettings.m_FilterMode = 0;
    // Awakening can happen more than once, and the node must not be added a second time.
    if (!m_RenderTexturesNode.IsInList())
        g_RenderTextures.push_back(m_RenderTexturesNode);
    UpdateTexelSize();
}

void RenderTexture::ApplySamplingSettings()
{
    // Anisotropy is cleared before the settings are applied, so neither the texture nor a separate
    // depth texture gets it.
    if (IsDepthRenderTextureFormat(m_ColorFormat) || m_SeparateDepthTexture)
        m_TextureSettings.m_Aniso = 0;
    const int colorSpace = GetActiveTextureColorSpace();
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMaps(), colorSpace);
    // The depth texture shares the sampling settings but is applied as having no mipmaps, whatever
    // the colour texture has.
    if (m_SeparateDepthTexture)
        m_TextureSettings.Apply(m_DepthTexID, GetDimension(), false, colorSpace);
    NotifyMipBiasChanged();
}

// Refused while surfaces exist: they would keep the old size, and Release would subtract a
// different byte count from the one Create added. The value is not range-checked here; Create
// rejects anything below 1.
void RenderTexture::SetWidth(int width)
{
    if (IsCreated())
    {
        ErrorStringObject("Resizing of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_Width = width;
    UpdateTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (IsCreated())
    {
        ErrorStringObject("Resizing of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_Height = height;
    UpdateTexelSize();
}

void RenderTexture::SetDepthFormat(int format)
{
    if (IsCreated())
    {
        ErrorStringObject("Setting depth of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(int format)
{
    if (IsCreated())
    {
        ErrorStringObject("Changing format of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    // The default is resolved when it is set, so m_ColorFormat holds the device's concrete format,
    // or 0 if there is no device yet.
    if (format == kFormatDefault)
        format = IsGfxDeviceValid() ? GetGfxDevice().GetDefaultRTFormat() : 0;
    m_ColorFormat = format;
    if (IsDepthRenderTextureFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDimension(int dimension)
{
    if (dimension == m_Dimension)
        return;
    if (IsCreated())
    {
        ErrorStringObject("Setting dimension of already created render texture is not supported!", GetInstanceID());
        return;
    }
    m_Dimension = dimension;
}

void RenderTexture::SetSRGB(bool sRGB)
{
    if (IsCreated())
    {
        ErrorStringObject("Changing srgb mode of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    // The result depends on m_ColorFormat and is not worked out again when that changes, so set
    // the colour format first. The request is dropped outside linear colour space and for the
    // device's default HDR format.
    const int hdr = IsGfxDeviceValid() ? GetGfxDevice().GetDefaultHDRRTFormat() : kFormatHalf;
    m_SRGB = sRGB && IsLinearColorSpace() && m_ColorFormat != hdr;
}

void RenderTexture::UpdateTexelSize()
{
    SetUVScale(1.0f, 1.0f);
    NotifyUVScaleChanged();
    // A zero side leaves the old texel size in place, avoiding a division by zero. The values
    // written are positive for positive sizes, which undoes a sign set by
    // CorrectVerticalTexelSize.
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
}

void RenderTexture::CorrectVerticalTexelSize(bool shouldBePositive)
{
    // Only the sign changes, so repeated calls are harmless: height 512 gives 1/512 or -1/512.
    const float size = m_TexelSizeY < 0.0f ? -m_TexelSizeY : m_TexelSizeY;
    SetTexelSize(m_TexelSizeX, shouldBePositive ? size : -size);
}

bool RenderTexture::Create()
{
    if (!IsEnabled() || !IsGfxDeviceValid())
        return false;
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (IsCreated())
    {
        // Subtracted before the size can be halved below; otherwise the amount would differ from
        // what was added for the old surfaces.
        device.GetFrameStats().AddRenderTextureBytes(-int64_t(GetRuntimeMemorySize()));
        device.DestroyRenderSurface(m_ColorHandle);
        device.DestroyRenderSurface(m_DepthHandle);
    }
    if (m_Width < 1 || m_Height < 1)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", GetInstanceID());
        return false;
    }
    const bool cube = m_Dimension == 4;
    if (cube && (!IsPowerOfTwoSize(m_Width) || !IsPowerOfTwoSize(m_Height) || m_Width != m_Height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height",
                          GetInstanceID());
        return false;
    }
    if (!device.CheckRenderTextureSize(m_Width, m_Height))
    {
        // An oversized texture is shrunk only if both sides are powers of two; other sizes fail.
        if (!IsPowerOfTwoSize(m_Width) || !IsPowerOfTwoSize(m_Height))
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", GetInstanceID());
            return false;
        }
        // The loop below never takes a side under 4, so with a limit of 3 or less it would not
        // end.
        if (caps.maxRenderTextureSize <= 3)
        {
            ErrorStringObject("RenderTexture.Create failed: maxRenderTextureSize is too small", GetInstanceID());
            return false;
        }
        while (!device.CheckRenderTextureSize(m_Width, m_Height))
        {
            // Both sides are halved and the object keeps the reduced size. If the device accepts
            // up to 4096 a side, 8192x2048 becomes 4096x1024.
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        }
    }
    // The range tests must come first, as the format indexes the caps table.
    if (m_ColorFormat < 0 || m_ColorFormat >= kFormatCount || !caps.supportsRenderTextureFormat[m_ColorFormat])
    {
        ErrorStringObject("RenderTexture.Create failed: format unsupported.", GetInstanceID());
        return false;
    }
    const bool powerOfTwo = IsPowerOfTwoSize(m_Width) && IsPowerOfTwoSize(m_Height);
    if (!powerOfTwo && caps.npotRT == kNPOTNone)
    {
        ErrorStringObject("RenderTexture.Create failed: non-power-of-two sizes not supported.", GetInstanceID());
        return false;
    }
    if (cube && (!caps.hasRenderToCubemap || !caps.hasCubemaps || IsDepthRenderTextureFormat(m_ColorFormat)))
    {
        ErrorStringObject("RenderTexture.Create failed: cubemap not supported.", GetInstanceID());
        return false;
    }
    if (m_Dimension == 3 && (!caps.has3DTextures || !caps.hasRenderTo3D))
    {
        ErrorStringObject("RenderTexture.Create failed: volume texture not supported.", GetInstanceID());
        return false;
    }

    // By default m_TexID belongs to the colour surface and depth has no texture. If depth is the
    // texture, m_TexID moves to the depth surface, so sampling this object reads depth. Otherwise
    // a 2D target with a depth buffer can expose it through m_DepthTexID, provided the device has
    // stencil and native depth textures.
    TextureID colorTexture = m_TexID;
    TextureID depthTexture = 0;
    m_SeparateDepthTexture = false;
    if (DepthIsTheTexture(m_ColorFormat))
    {
        colorTexture = 0;
        depthTexture = m_TexID;
    }
    else if (m_Dimension == 2 && m_DepthFormat != 0 && caps.hasStencil && caps.hasNativeDepthTexture)
    {
        depthTexture = m_DepthTexID;
        m_SeparateDepthTexture = true;
    }
    uint32_t colorFlags = 0;
    // The mipmap flag is left out for non-power-of-two sizes or when the device lacks support,
    // even if m_MipMap is set.
    if (m_MipMap && powerOfTwo && caps.hasMipmappedRenderTextures)
        colorFlags |= kSurfaceCreateMipmap;
    if (m_SRGB)
        colorFlags |= kSurfaceCreateSRGB;
    m_ColorHandle = device.CreateRenderColorSurface(colorTexture, m_Width, m_Height, m_VolumeDepth, m_Dimension,
                                                    m_ColorFormat, colorFlags);
    uint32_t depthFlags = m_PoolDepthFlag ? 0x20 : 0;
    if (m_ColorFormat == kFormatShadowMap)
        depthFlags |= kSurfaceCreateShadowmap;
    m_DepthHandle = device.CreateRenderDepthSurface(depthTexture, m_Width, m_Height, 1, m_DepthFormat, depthFlags);
    if (!IsCreated())
    {
        ErrorStringObject("RenderTexture.Create failed", GetInstanceID());
        // Cleared so that ApplySamplingSettings does not touch m_DepthTexID when no surfaces were
        // made.
        m_SeparateDepthTexture = false;
        return false;
    }
    // Counted only after success and with the final size, so that Release can subtract the same
    // amount.
    device.GetFrameStats().AddRenderTextureBytes(int64_t(GetRuntimeMemorySize()));
    StoreColorSpace(m_SRGB ? 1 : 0);
    // Runs after m_SeparateDepthTexture is settled, because that flag decides whether the depth
    // texture gets the settings too.
    ApplySamplingSettings();
    UpdateTexelSize();
    return true;
}

void RenderTexture::Release()
{
    if (!IsGfxDeviceValid())
    {
        // With no device there is nothing to destroy the surfaces with, so the handles are just
        // dropped.
        m_ColorHandle = m_DepthHandle = nullptr;
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // The device must not go on pointing at a texture whose surfaces are about to be destroyed, so
    // it is detached first and the misuse is logged.
    if (device.GetActiveRenderTexture() == this)
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        device.SetActiveRenderTexture(nullptr);
    }
    if (IsCreated())
    {
        device.GetFrameStats().AddRenderTextureBytes(-int64_t(GetRuntimeMemorySize()));
        device.DestroyRenderSurface(m_ColorHandle);
        device.DestroyRenderSurface(m_DepthHandle);
    }
    m_SeparateDepthTexture = false;
}

void RenderTexture::DiscardContents()
{
    if (!IsGfxDeviceValid())
        return;
    // Checked separately because either surface may be absent.
    if (m_ColorHandle)
        GetGfxDevice().DiscardContents(m_ColorHandle);
    if (m_DepthHandle)
        GetGfxDevice().DiscardContents(m_DepthHandle);
}

// Gives back a texture that has surfaces, or null if the argument is null, render textures are
// unsupported or Create fails. Callers therefore need only one null test.
RenderTexture* RenderTexture::EnsureCreated(RenderTexture* texture)
{
    if (!texture || !IsEnabled())
        return nullptr;
    if (!texture->IsCreated() && !texture->Create())
        return nullptr;
    return texture;
}

void RenderTexture::SetActive(RenderTexture* texture, int face, int flags)
{
    texture = EnsureCreated(texture);
    if (texture)
    {
        RenderSurfaceHandle color = texture->m_ColorHandle;
        SetRenderTargets(1, &color, texture->m_DepthHandle, texture, texture->m_Width, texture->m_Height, face, flags);
    }
    else
    {
        // A null handle selects the back buffer, so a texture that could not be created also sends
        // drawing there.
        RenderSurfaceHandle color = nullptr;
        SetRenderTargets(1, &color, nullptr, nullptr, 0, 0, face, flags);
    }
}

RenderTexture* RenderTexture::GetActive()
{
    return IsGfxDeviceValid() ? GetGfxDevice().GetActiveRenderTexture() : nullptr;
}

void RenderTexture::ReleaseAll()
{
    // Unbinding first keeps Release from reporting an error for the texture that was active.
    // Objects stay in the list, since Release does not remove their nodes.
    SetActive(nullptr, -1, 0);
    for (ListNode<RenderTexture>& node : g_RenderTextures)
        node.GetData()->Release();
}

void RenderTexture::GrabPixels(RenderTexture* texture, int x, int y, int width, int height)
{
    texture = EnsureCreated(texture);
    if (!texture)
        return;
    // A negative origin is clipped and the size shrinks with it: x = -10 with width 100 becomes x
    // = 0 with width 90. The size is then limited to the texture's, and an empty rectangle ends
    // the call.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, texture->m_Width);
    height = std::min(height, texture->m_Height);
    if (width <= 0 || height <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    device.GrabIntoRenderTexture(texture->m_ColorHandle, texture->m_DepthHandle, x, y, width, height);
    device.GetFrameStats().AddRenderTextureGrab();
}

void RenderTexture::SetSRGBWriteForTarget(const RenderTexture* texture)
{
    if (!IsGfxDeviceValid())
        return;
    // A null texture means the back buffer, which gets sRGB writes whenever the colour space is
    // linear.
    GetGfxDevice().SetSRGBWrite(IsLinearColorSpace() && (texture == nullptr || texture->m_SRGB));
}

void RenderTexture::SetGlobalShaderProperty(const Texture* texture, const FastPropertyName& name)
{
    if (texture == nullptr || Prismal::GlobalProperties == nullptr)
        return;
    Prismal::TextureDescription description;
    texture->Describe(description);
    Prismal::GlobalProperties->SetTexture(name.index, &description);
}

// Binds the targets and returns true if the active texture was updated, false if there is no
// device or the surfaces were already bound. colors must hold at least one entry, because
// colors[0] is read whatever count says.
bool SetRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, RenderTexture* texture,
                      int width, int height, int face, int flags)
{
    if (!IsGfxDeviceValid())
        return false;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle none = nullptr;
    if (!RenderTexture::IsEnabled())
    {
        // Without render-texture support the call falls back to the back buffer; pointing at the
        // local handle keeps colors[0] readable.
        colors = &none;
        count = 1;
        depth = nullptr;
        texture = nullptr;
    }
    // Must be read before the device call replaces them, as they are compared afterwards.
    const RenderSurfaceHandle previousColor = device.GetActiveRenderColorSurface(0);
    const RenderSurfaceHandle previousDepth = device.GetActiveRenderDepthSurface();
    // The device takes the mip level in place of the combined flags word; this device has no
    // use for the flags beyond the face.
    device.SetRenderTargets(count, colors, depth, 0, face);
    // The device call has already been made, so a new face of the same surfaces still takes
    // effect; only the active texture and viewport updates are skipped. A null colour target never
    // stops here, so going to the back buffer always resets the active texture.
    if (colors[0] == previousColor && depth == previousDepth && colors[0] != nullptr)
        return false;
    device.SetActiveRenderTexture(texture);
    // Bit 0 of flags asks for the current viewport to be kept.
    if (!(flags & 1))
    {
        if (colors[0] != nullptr || depth != nullptr)
            device.SetViewport(0, 0, width, height);
        else
        {
            int rect[4];
            if (g_BackBufferRectQuery && g_BackBufferRectQuery(rect))
                device.SetViewport(rect[0], rect[1], rect[2], rect[3]);
        }
    }
    return true;
}
