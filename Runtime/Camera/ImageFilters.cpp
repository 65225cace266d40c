/*
 * Runs a camera's image filters over the rendered scene and provides the textured-quad copy they
 * can use. For each render, CheckSupport takes two pooled targets, DoRender may run the opaque
 * list, and a last DoRender with afterOpaque false runs the post list and gives the targets back.
 * Inside a list, filters alternate between the scene texture and a spare until the last one writes
 * the real destination. A file-wide record of the running filter lets the blit recognise that
 * destination and bind it with the source's depth buffer.
 */
#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Textures/Assets/TemporaryRenderTexturePool.h"
#include "Runtime/Utilities/GlobalServices.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
// Valid only while a filter callback runs: what SetBlitTarget compares a destination with.
struct RunningFilterState
{
    // Raised just around a callback, so the closing Blit of DoRender binds its target in the plain
    // way.
    bool insideFilter = false;
    RenderTexture* source = nullptr;
    // Set once per run to where the last filter writes; source, by contrast, changes with each
    // filter.
    RenderTexture* destination = nullptr;
};
RunningFilterState g_Running;

int MainTexID()
{
    static const int id = FastPropertyName::GetID("_MainTex");
    return id;
}

bool CanUseImageFilters()
{
    // Both CheckSupport and DoRender ask this, so when it fails no targets are taken and no filter
    // runs.
    return GetGraphicsCaps().npotRT != kNPOTNone && RenderTexture::IsEnabled();
}

// The position of the component on its GameObject; -1 when it has none.
int GetComponentIndex(Component* component)
{
    if (component == nullptr)
        return -1;
    GameObject* gameObject = component->GetGameObject();
    return gameObject != nullptr ? gameObject->GetComponentIndex(component) : -1;
}

void SetBlitTarget(RenderTexture* destination)
{
    const RunningFilterState& running = g_Running;
    // Colour and depth are bound together, so this path needs equal sizes. A spare texture between
    // two filters, or the null back buffer, takes the plain path below.
    if (running.insideFilter && destination != nullptr && destination == running.destination &&
        running.source != nullptr && destination->GetWidth() == running.source->GetWidth() &&
        destination->GetHeight() == running.source->GetHeight())
    {
        // The camera's output keeps the depth buffer of the filter source, so that what is drawn
        // after the filters still depth-tests against the scene.
        if (!destination->IsCreated())
            destination->Create();
        // The surfaces must exist before their handles are read, for the source's depth as for the
        // destination's colour above.
        RenderTexture* source = RenderTexture::EnsureCreated(running.source);
        RenderSurfaceHandle color = destination->GetColorSurfaceHandle();
        ::SetRenderTargets(1, &color, source != nullptr ? source->GetDepthSurfaceHandle() : nullptr, destination,
                           destination->GetWidth(), destination->GetHeight(), -1, 0);
    }
    else
        RenderTexture::SetActive(destination);
    RenderTexture::SetSRGBWriteForTarget(destination);
}

void DrawBlitQuad(bool flip)
{
    GfxDevice& device = GetGfxDevice();
    // The corners go bottom left, top left, top right, bottom right; flip swaps v between bottom
    // and top, so the picture is turned over without changing the winding.
    const float bottom = flip ? 1.0f : 0.0f;
    const float top = flip ? 0.0f : 1.0f;
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    device.ImmediateTexCoordAll(0.0f, bottom, 0.0f);
    device.ImmediateVertex(0.0f, 0.0f, 0.1f);
    device.ImmediateTexCoordAll(0.0f, top, 0.0f);
    device.ImmediateVertex(0.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(1.0f, top, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(1.0f, bottom, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, 0.1f);
    device.ImmediateEnd();
}

void ReleaseToPool(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
        pool->ReleaseTemporary(texture);
}
} // namespace

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    // Searches from the back for the last filter whose component is not after the new one, and
    // inserts behind it. With positions 0, 2, 2, 5, a new 2 lands between the second 2 and the 5;
    // if no such filter exists, it goes to the front.
    std::vector<ImageFilter>& list = filter.afterOpaque ? m_OpaqueFilters : m_PostFilters;
    const int index = GetComponentIndex(filter.component);
    auto position = list.begin();
    for (auto it = list.end(); it != list.begin();)
    {
        --it;
        if (GetComponentIndex(it->component) <= index)
        {
            position = it + 1;
            break;
        }
    }
    list.insert(position, filter);
}

void ImageFilters::RemoveImageFilter(Component* component, ImageFilterCallback callback)
{
    // Both component and callback must match, so another callback of the same component stays.
    // Both lists are searched, since the caller does not say which one holds the filter.
    auto matches = [component, callback](const ImageFilter& f) {
        return f.component == component && f.callback == callback;
    };
    m_OpaqueFilters.erase(std::remove_if(m_OpaqueFilters.begin(), m_OpaqueFilters.end(), matches),
                          m_OpaqueFilters.end());
    m_PostFilters.erase(std::remove_if(m_PostFilters.begin(), m_PostFilters.end(), matches), m_PostFilters.end());
}

// Overwrites both target pointers without returning what they held, so the end pass of DoRender
// must come between two calls.
void ImageFilters::CheckSupport(bool force, bool hdr)
{
    // Without filters the targets are taken only when the caller forces it.
    if (m_OpaqueFilters.empty() && m_PostFilters.empty() && !force)
        return;
    if (!CanUseImageFilters())
    {
        // Static, so the message appears once however many cameras and frames come here.
        static bool reported = false;
        if (!reported)
            ErrorString("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        reported = true;
        return;
    }
    const int colorSpace = GetActiveColorSpace() == 1 ? 1 : 0;
    // The scene is drawn into this one, so it gets a depth buffer; the second only receives filter
    // output.
    m_FirstTarget = CreateIntermediateTarget(true, hdr, colorSpace);
    bool secondHDR = hdr;
    // One converting opaque filter is enough to make the second target LDR, because it holds the
    // output of the whole opaque list.
    for (const ImageFilter& filter : m_OpaqueFilters)
        if (filter.transformsToLDR)
            secondHDR = false;
    m_SecondTarget = CreateIntermediateTarget(false, secondHDR, colorSpace);
}

// The result belongs to the pool and must go back through ReleaseToPool. It is null when there is
// no pool or the pool yields nothing.
RenderTexture* ImageFilters::CreateIntermediateTarget(bool depth, bool hdr, int colorSpace)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    const int format = hdr ? device.GetDefaultHDRRTFormat() : device.GetDefaultRTFormat();
    // Pool colour-space modes: 1 never sRGB, 2 sRGB.
    const int colorSpaceMode = colorSpace == 1 && !hdr ? 2 : 1;
    RenderTexture* target = pool->GetTemporary(-1, -1, depth ? 2 : 0, format, 0, colorSpaceMode);
    if (target != nullptr)
        target->CorrectVerticalTexelSize(true);
    return target;
}

void ImageFilters::SwitchToLDRTarget(RenderTexture*& target, int colorSpace)
{
    if (target == nullptr)
        return;
    // Taken before the old texture is returned, so the pool cannot hand the same one back.
    RenderTexture* replacement = CreateIntermediateTarget(false, false, colorSpace);
    ReleaseToPool(target);
    // Target still holds the old pointer here, which tells whether a member must follow the
    // switch. Being a reference, it then changes in the caller as well.
    if (m_FirstTarget == target)
        m_FirstTarget = replacement;
    else if (m_SecondTarget == target)
        m_SecondTarget = replacement;
    target = replacement;
}

void ImageFilters::ReleaseTarget(RenderTexture*& target)
{
    ReleaseToPool(target);
    // A member that names the released texture is cleared too; otherwise the end pass would give
    // it back a second time.
    if (m_FirstTarget == target)
        m_FirstTarget = nullptr;
    if (m_SecondTarget == target)
        m_SecondTarget = nullptr;
    target = nullptr;
}

RenderTexture* ImageFilters::GetSceneTarget(bool opaqueIntermediate, bool renderDirect) const
{
    // Comes down to: opaque filters exist, and either opaqueIntermediate is set or there are post
    // filters and renderDirect is off. DoRender uses the same choice for the output of the opaque
    // list, and the two must stay in step, or the post filters would read the wrong texture.
    if (!m_OpaqueFilters.empty() && (!m_PostFilters.empty() || opaqueIntermediate) &&
        (opaqueIntermediate || !renderDirect))
        return m_SecondTarget;
    return m_FirstTarget;
}

void ImageFilters::DoRender(RenderTexture* finalTarget, bool opaqueIntermediate, bool afterOpaque, bool renderDirect,
                            bool hdr)
{
    if (!CanUseImageFilters())
        return;
    const int colorSpace = GetActiveColorSpace() == 1 ? 1 : 0;
    // Stands as the result when the list is empty and nothing is copied.
    m_FinalTarget = GetGfxDevice().GetActiveRenderTexture();

    const std::vector<ImageFilter>& filters = afterOpaque ? m_OpaqueFilters : m_PostFilters;
    RenderTexture* source = nullptr;
    RenderTexture* lastDestination = finalTarget;
    if (afterOpaque)
    {
        source = m_FirstTarget;
        // More work follows on the picture, so the opaque list ends in the second target instead
        // of finalTarget.
        if ((!m_PostFilters.empty() && !renderDirect) || opaqueIntermediate)
            lastDestination = m_SecondTarget;
    }
    else
        source = GetSceneTarget(opaqueIntermediate, renderDirect);

    g_Running.source = source;
    g_Running.destination = lastDestination;

    // The list ping-pongs between the source and one spare texture, taken when a second filter
    // needs somewhere to write. Every spare taken here is remembered: after three or more filters
    // the pair has moved on from the first spare, which must still go back to the pool.
    bool hdrNow = hdr;
    RenderTexture* spare = nullptr;
    std::vector<RenderTexture*> taken;
    auto forget = [&taken](RenderTexture* texture) {
        taken.erase(std::remove(taken.begin(), taken.end(), texture), taken.end());
    };
    const size_t count = filters.size();
    // With three filters and no LDR switch: the first goes from the scene texture to a new spare,
    // the second from the spare back into the scene texture, and the third from there to
    // lastDestination. A single filter needs no spare.
    for (size_t i = 0; i < count; ++i)
    {
        const ImageFilter filter = filters[i];
        RenderTexture* destination = lastDestination;
        if (i + 1 < count)
        {
            // From here on the picture is LDR, so an HDR spare is exchanged before the filter
            // writes to it. With no spare yet, the switch does nothing and the creation below
            // makes an LDR one, because hdrNow is already false.
            if (filter.transformsToLDR && hdrNow)
            {
                RenderTexture* old = spare;
                SwitchToLDRTarget(spare, colorSpace);
                if (old != nullptr)
                    forget(old);
                // A replacement for one of the two members is returned with them in the end pass,
                // so it is not listed here.
                if (spare != nullptr && spare != m_FirstTarget && spare != m_SecondTarget)
                    taken.push_back(spare);
                hdrNow = false;
            }
            if (spare == nullptr)
            {
                spare = CreateIntermediateTarget(false, hdrNow, colorSpace);
                if (spare != nullptr)
                    taken.push_back(spare);
            }
            destination = spare;
        }

        g_Running.source = source;
        g_Running.insideFilter = true;
        if (filter.callback != nullptr)
            filter.callback(filter.component, source, destination);
        g_Running.insideFilter = false;

        // The HDR input has been read for the last time. Releasing it leaves spare null, so a
        // later filter that needs one takes a new LDR texture instead of writing into an HDR one.
        // If the converting filter is the last and none came before it, hdrNow is still true and
        // the source stays.
        if (hdr && filter.transformsToLDR && !hdrNow && source != nullptr)
        {
            forget(source);
            ReleaseTarget(source);
        }
        if (source != nullptr)
            source->CorrectVerticalTexelSize(true);
        // The roles swap: what was just written becomes the next input, and the old input becomes
        // the next place to write.
        RenderTexture* previous = source;
        source = destination;
        spare = previous;
    }

    // There is no post filter to move the scene out of the intermediate target, so a plain copy
    // does it. The loop did not run, and source is still the scene target.
    if (!afterOpaque && opaqueIntermediate && m_PostFilters.empty())
    {
        Blit(source, finalTarget);
        m_FinalTarget = finalTarget;
    }
    else if (count != 0)
        m_FinalTarget = finalTarget;

    // The two members are left out because the end pass returns them, and finalTarget because it
    // belongs to the caller.
    for (RenderTexture* texture : taken)
        if (texture != m_FirstTarget && texture != m_SecondTarget && texture != finalTarget)
            ReleaseToPool(texture);

    // After the opaque list both targets stay taken, since the rest of the scene and the post
    // filters still need them.
    if (!afterOpaque)
    {
        // The second target goes back to the pool just below, so it must not remain as the
        // reported result.
        if (m_FinalTarget == m_SecondTarget)
            m_FinalTarget = nullptr;
        ReleaseToPool(m_FirstTarget);
        m_FirstTarget = nullptr;
        ReleaseToPool(m_SecondTarget);
        m_SecondTarget = nullptr;
    }
    // Drops the pointers, which may name textures that have just gone back to the pool.
    g_Running = RunningFilterState();
    GetGfxDevice().SetSRGBWrite(false);
}

Material* ImageFilters::GetBlitMaterial()
{
    // Kept by reference, not pointer: whoever destroys every object (shutdown, tests) leaves no
    // dangling material behind, and a shader that loads later is still found.
    static PPtr<Material> material;
    // Limits the message, not the search: the shader is looked up again on each call until it is
    // found.
    static bool reported = false;
    if (Material* existing = material.Get())
        return existing;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/BlitCopy") : nullptr;
    if (shader == nullptr)
    {
        if (!reported)
            ErrorString("ImageFilters::Blit: the shader \"Hidden/BlitCopy\" was not found");
        reported = true;
        return nullptr;
    }
    Material* created = Material::CreateMaterial(shader, kHideAndDontSave);
    material = PPtr<Material>(created != nullptr ? created->GetInstanceID() : 0);
    return created;
}

void ImageFilters::Blit(Texture* source, RenderTexture* destination)
{
    Material* material = GetBlitMaterial();
    // Without the material the destination is not even activated.
    if (material == nullptr)
        return;
    BlitWithMaterial(source, destination, material, -1, true);
}

void ImageFilters::BlitWithMaterial(Texture* source, RenderTexture* destination, Material* material, int pass,
                                    bool setTarget)
{
    // Comes before the material test, so a call with a null material still activates the
    // destination.
    if (setTarget)
        SetBlitTarget(destination);
    if (material == nullptr)
        return;
    bool flip = false;
    if (source != nullptr)
    {
        // A material without this property is drawn as it is, with the source serving just for the
        // flip test.
        if (material->HasProperty(MainTexID()))
            material->SetTexture(MainTexID(), source->GetInstanceID());
        // A negative vertical texel size marks a picture stored upside down, and the quad then
        // runs v from 1 at the bottom to 0 at the top.
        flip = source->GetTexelSizeY() < 0.0f;
    }

    DeviceMatricesState savedMatrices;
    LoadOrthoMatrix(-1.0f, 100.0f, false);
    const int passCount = material->GetPassCount();
    if (pass == -1)
    {
        // All passes draw over the same destination in order, so a later pass can build on an
        // earlier one.
        for (int i = 0; i < passCount; ++i)
        {
            material->SetPass(i);
            DrawBlitQuad(flip);
        }
    }
    else if (pass >= 0 && pass < passCount)
    {
        material->SetPass(pass);
        DrawBlitQuad(flip);
    }
    else
        ErrorString("Invalid pass number for Graphics.Blit");
}
