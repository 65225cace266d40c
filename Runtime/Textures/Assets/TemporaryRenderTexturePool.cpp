/*
 * Lends render textures on request and keeps returned ones for reuse. An instance ID sits in the
 * taken set while lent and in the free list, stamped with its frame, once returned; GetTemporary
 * moves a matching ID back or creates a texture, and GarbageCollect ages the free list. Because
 * the pool holds IDs instead of pointers, it looks the object up again before touching it and
 * copes with one destroyed elsewhere.
 */
#include "Runtime/Textures/Assets/TemporaryRenderTexturePool.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Utilities/GlobalServices.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
TemporaryRenderTexturePool* g_Pool = nullptr;
CurrentCameraPixelSizeQuery g_CameraPixelSizeQuery = nullptr;

RenderTexture* FindRenderTexture(int instanceID)
{
    return dynamic_pptr_cast<RenderTexture>(FindObjectInIDMap(instanceID));
}
} // namespace

DECLARE_ENGINE_HOOK(SetCurrentCameraPixelSizeQuery);
void SetCurrentCameraPixelSizeQuery(CurrentCameraPixelSizeQuery query)
{
    g_CameraPixelSizeQuery = query;
}

CurrentCameraPixelSizeQuery GetCurrentCameraPixelSizeQuery()
{
    return g_CameraPixelSizeQuery;
}

RenderTexture* TemporaryRenderTexturePool::GetTemporary(int width, int height, int depthFormat, int colorFormat,
                                                        int flags, int colorSpaceMode)
{
    // Default formats are resolved to real ones first, because pooled textures are compared by
    // their stored format.
    const bool haveDevice = IsGfxDeviceValid();
    const int hdrFormat = haveDevice ? GetGfxDevice().GetDefaultHDRRTFormat() : RenderTexture::kFormatHalf;
    if (colorFormat == RenderTexture::kFormatDefault)
        colorFormat = haveDevice ? GetGfxDevice().GetDefaultRTFormat() : 0;
    else if (colorFormat == RenderTexture::kFormatDefaultHDR)
        colorFormat = hdrFormat;
    bool sRGB = colorSpaceMode == 2 || (colorSpaceMode == 0 && GetActiveColorSpace() == 1);
    // The HDR format drops sRGB even when mode 2 asked for it.
    if (colorFormat == hdrFormat)
        sRGB = false;

    const bool cube = (flags & kRequestCube) != 0;
    if (width < 1 || height < 1)
    {
        if (cube)
            return nullptr;
        float cameraWidth = 0, cameraHeight = 0;
        const bool haveCamera = g_CameraPixelSizeQuery && g_CameraPixelSizeQuery(cameraWidth, cameraHeight);
        if ((width == -1 || height == -1) && !haveCamera)
            return nullptr;
        // Adding 0.5 before the cast rounds to the nearest pixel: 639.6 becomes 640.
        if (width == -1)
            width = int(cameraWidth + 0.5f);
        if (height == -1)
            height = int(cameraHeight + 0.5f);
    }
    const int dimension = cube ? 4 : 2;
    if (cube && (!IsPowerOfTwoSize(width) || width != height))
        return nullptr;
    const bool poolDepth = (flags & kRequestPoolDepth) != 0;

    // Takes the longest-idle entry that matches in every compared property; a larger texture is
    // not substituted. Entries whose object is gone are skipped here and dropped later by
    // GarbageCollect.
    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        RenderTexture* texture = FindRenderTexture(it->second);
        if (!texture)
            continue;
        if (texture->GetDepthFormat() != depthFormat || texture->GetColorFormat() != colorFormat ||
            texture->GetDimension() != dimension || texture->GetSRGB() != sRGB ||
            texture->GetPoolDepthFlag() != poolDepth || texture->GetWidth() != width || texture->GetHeight() != height)
            continue;
        // The insert reads the ID through the iterator, so it must come before the erase that
        // invalidates it.
        m_Taken.insert(it->second);
        m_Free.erase(it);
        // Clears the filter, anisotropy and bias of the previous borrower; Reset selects repeat,
        // so wrap is then set to clamp.
        texture->GetSettings().Reset();
        texture->GetSettings().m_WrapMode = 1;
        const bool discard = (flags & kRequestDiscard) != 0;
        texture->SetDiscardOnReuse(discard);
        if (discard)
            texture->DiscardContents();
        return texture;
    }

    ++m_NameCounter;
    RenderTexture* texture =
        static_cast<RenderTexture*>(ProduceObjectOfClass<RenderTexture>(kMemTexture, kCreateObjectDefault));
    if (!texture)
        return nullptr;
    Object::AssignRuntimeInstanceID(texture);
    texture->Reset();
    texture->SetHideFlags(4);
    texture->SetName(Format("TempBuffer %d", m_NameCounter).c_str());
    // Size and formats are set while the texture has no surfaces, since their setters refuse
    // changes afterwards.
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetDimension(dimension);
    texture->SetSRGB(sRGB);
    texture->SetPoolDepthFlag(poolDepth);
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    m_Taken.insert(texture->GetInstanceID());
    return texture;
}

void TemporaryRenderTexturePool::ReleaseTemporary(RenderTexture* texture)
{
    if (!texture)
        return;
    // A second release of the same texture finds no ID here; without this check it would be listed
    // free twice and could be lent to two borrowers.
    auto it = m_Taken.find(texture->GetInstanceID());
    if (it == m_Taken.end())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer",
                          texture->GetInstanceID());
        return;
    }
    m_Taken.erase(it);
    m_Free.push_back(FreeEntry(m_Frame, texture->GetInstanceID()));
}

void TemporaryRenderTexturePool::GarbageCollect()
{
    ++m_Frame;
    for (auto it = m_Free.begin(); it != m_Free.end();)
    {
        // A texture returned in frame 10 stays through frame 25 and goes in frame 26. The second
        // test catches a stamp ahead of the counter, whose negative age would never exceed the
        // limit.
        if (m_Frame - it->first > kMaxIdleFrames || m_Frame < it->first)
        {
            if (RenderTexture* texture = FindRenderTexture(it->second))
                DestroySingleObject(texture);
            it = m_Free.erase(it);
        }
        else
            ++it;
    }
}

void TemporaryRenderTexturePool::Cleanup()
{
    // Textures still lent are destroyed too, so borrowers must not use their pointers afterwards.
    for (int instanceID : m_Taken)
        if (RenderTexture* texture = FindRenderTexture(instanceID))
            DestroySingleObject(texture);
    for (const FreeEntry& entry : m_Free)
        if (RenderTexture* texture = FindRenderTexture(entry.second))
            DestroySingleObject(texture);
    m_Taken.clear();
    m_Free.clear();
}

void CreateTemporaryRenderTexturePool()
{
    if (!g_Pool)
        g_Pool = new TemporaryRenderTexturePool();
}

void DestroyTemporaryRenderTexturePool()
{
    delete g_Pool;
    // Null lets a later create call build a new pool.
    g_Pool = nullptr;
}

TemporaryRenderTexturePool* GetTemporaryRenderTexturePool()
{
    return g_Pool;
}
