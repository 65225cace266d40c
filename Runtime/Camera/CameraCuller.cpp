/*
 * Culling runs in two passes: the scene walk hands each node it finds to AddVisibleNode, which
 * notes the renderer and its LOD fade, and CullScene builds the visible records after the
 * OnWillRenderObject callbacks have run. The culler keeps a pointer to the caller's list, so a
 * later Flush can empty it. A global registry lets FlushCullingState reach every live culler, and
 * a shared counter lets both flushes report that culling or rendering is still in progress.
 */
#include "Runtime/Camera/CameraCuller.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <vector>

#if defined(__GNUC__)
#define MIREL_PREFETCH(address) __builtin_prefetch(address)
#else
#define MIREL_PREFETCH(address) ((void)0)
#endif

namespace
{
// A count and not a flag, because culls nest: a callback that culls a second camera raises it from
// 1 to 2, and the inner exit leaves 1.
int g_InsideCameraRender = 0;
// Every live culler, in creation order.
std::vector<CameraCuller*>& Cullers()
{
    static std::vector<CameraCuller*> cullers;
    return cullers;
}

const char* const kFlushWhileRendering =
    "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of a Render call?";

struct InsideCameraRender
{
    InsideCameraRender() { SetInsideCameraRender(true); }
    ~InsideCameraRender() { SetInsideCameraRender(false); }
};
} // namespace

CameraCuller::CameraCuller()
{
    Cullers().push_back(this);
}

CameraCuller::~CameraCuller()
{
    Flush();
    std::vector<CameraCuller*>& cullers = Cullers();
    cullers.erase(std::remove(cullers.begin(), cullers.end(), this), cullers.end());
}

void CameraCuller::Flush()
{
    // Null until the first cull, so a culler that never ran has nothing to empty.
    if (m_VisibleNodes == nullptr)
        return;
    // Reported only when results would be lost; the lists are emptied either way.
    if (g_InsideCameraRender != 0 && (!m_VisibleNodes->empty() || !m_Found.empty()))
        ErrorString(kFlushWhileRendering);
    m_VisibleNodes->clear();
    m_Found.clear();
}

bool CameraCuller::AddVisibleNode(void* userData, const SceneNode& node, const AABB&)
{
    CameraCuller& culler = *static_cast<CameraCuller*>(userData);
    if (!node.disableWillRenderCallback && node.needsWillRenderCallback)
        culler.m_WillRenderList.push_back(node.renderer);
    // The record itself is written once the scripts have run (CullScene).
    const LODGroupManager* lods = node.lodIndexMask != 0 ? GetLODGroupManagerPtr() : nullptr;
    const float lodFade = lods != nullptr ? lods->GetLODFade(node.lodGroup, node.lodIndexMask) : 0.999f;
    culler.m_Found.push_back(Found{node.renderer, lodFade});
    return true;
}

void CullScene(CameraCuller& culler, CullingParameters& parameters, dynamic_array<VisibleNode>& visible,
               const IntermediateRenderers* cameraRenderers)
{
    // Declared before the recursion check so that the early return lowers the count too.
    InsideCameraRender inside;
    if (culler.m_Culling)
    {
        ErrorString("Recursive culling with the same camera is not possible");
        return;
    }
    // Stays set through the callbacks, so a nested cull with this culler returns before it can
    // clear the lists in use here.
    culler.m_Culling = true;
    culler.m_VisibleNodes = &visible;
    culler.m_Found.clear();
    culler.m_WillRenderList.clear();

    RendererScene& scene = GetRendererScene();
    // A zero mask skips the camera's own renderers as well as the scene's.
    if (parameters.cullingMask != 0)
        scene.Cull(parameters, &CameraCuller::AddVisibleNode, &culler, cameraRenderers);

    scene.LockAddRemove(true);
    for (size_t i = 0; i < culler.m_WillRenderList.size(); ++i)
        culler.m_WillRenderList[i]->SendWillRenderObject();
    scene.LockAddRemove(false);

    // After the scripts: what they moved in OnWillRenderObject is drawn where they put it.
    visible.reserve(visible.size() + culler.m_Found.size());
    // Read after the callbacks, since a Flush made from one of them empties m_Found.
    const size_t foundCount = culler.m_Found.size();
    const CameraCuller::Found* found = culler.m_Found.data();
    for (size_t i = 0; i < foundCount; ++i)
    {
        // The renderers lie apart in memory; the next ones are fetched while this one is copied.
        if (i + 8 < foundCount)
        {
            const char* ahead = reinterpret_cast<const char*>(&found[i + 8].renderer->GetTransformInfo());
            MIREL_PREFETCH(found[i + 8].renderer); // its dirty flags
            MIREL_PREFETCH(ahead);
            MIREL_PREFETCH(ahead + 64);
            // The record may straddle one more cache line, which its last byte reaches. With 20
            // found, i = 0 fetches entry 8 and i = 11 entry 19; later steps fetch nothing.
            MIREL_PREFETCH(ahead + sizeof(TransformInfo) - 1);
        }
        BaseRenderer& renderer = *found[i].renderer;
        if (renderer.IsTransformDirty() || renderer.IsBoundsDirty())
            renderer.UpdateTransformInfoIfDirty();
        visible.emplace_back(renderer.GetTransformInfo(), &renderer, found[i].lodFade);
    }
    culler.m_Found.clear();
    culler.m_Culling = false;
}

void FlushCullingState()
{
    if (g_InsideCameraRender != 0)
        ErrorString(kFlushWhileRendering);
    for (CameraCuller* culler : Cullers())
        culler->Flush();
    if (RendererScene* scene = GetRendererScenePtr())
    {
        scene->NotifyInvisible();
        scene->ClearVisibilityStates();
    }
}

void SetInsideCameraRender(bool inside)
{
    // Calls must come in pairs, or later flushes misjudge whether rendering is in progress.
    g_InsideCameraRender += inside ? 1 : -1;
}

int GetInsideCameraRenderCount()
{
    return g_InsideCameraRender;
}
