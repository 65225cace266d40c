// The render manager: camera lists by depth with changes deferred while cameras render, the two
// camera passes of the frame, renderables, OnRenderObject callbacks and the player-loop steps.
#include "Runtime/Camera/RenderManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Textures/Assets/TemporaryRenderTexturePool.h"

#include <algorithm>

namespace
{
Camera* ResolveCamera(int instanceID)
{
    return dynamic_pptr_cast<Camera>(ResolveInstanceID(instanceID));
}
} // namespace

namespace RenderManagerCalls
{
bool CurrentCameraPixelSize(float& width, float& height)
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager ? manager->GetCurrentCamera() : nullptr;
    if (!camera)
        return false;
    const Rectf rect = camera->GetScreenViewportRect(true);
    width = rect.width;
    height = rect.height;
    return true;
}

bool BackBufferRect(int rect[4])
{
    RenderManager* manager = GetRenderManagerPtr();
    if (!manager)
        return false;
    const RectInt& viewport = manager->GetCurrentViewPort();
    rect[0] = viewport.x;
    rect[1] = viewport.y;
    rect[2] = viewport.width;
    rect[3] = viewport.height;
    return true;
}

void RenderOffscreenCameras()
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager != nullptr && IsGfxDeviceValid())
        manager->RenderOffscreenCameras();
}

void RenderCameras()
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager != nullptr && IsGfxDeviceValid())
        manager->RenderCameras();
}

void AddRenderObjectBehaviour(ListNode<MonoBehaviour>& node)
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddOnRenderObject(node);
}

void FinishRendering()
{
    if (IsGfxDeviceValid())
        GetGfxDevice().FinishRendering();
}

void ClearIntermediateRenderers()
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ClearIntermediateRenderers();
}
} // namespace RenderManagerCalls

RenderManager::RenderManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_InsideRenderOrCull(false), m_WindowRect(0.0f, 0.0f, 128.0f, 128.0f),
      m_CurrentCameraID(0)
{
    m_CurrentViewPort.x = m_CurrentViewPort.y = 0;
    m_CurrentViewPort.width = m_CurrentViewPort.height = 128;
}

RenderManager::~RenderManager()
{
    // The behaviours stay alive; they are only no longer listed.
    while (!m_OnRenderObjectCallbacks.empty())
        m_OnRenderObjectCallbacks.begin()->RemoveFromList();
}

void RenderManager::CleanupClass()
{
    RenderManagerCalls::ClearIntermediateRenderers();
}

void RenderManager::RemoveFromContainer(CameraContainer& container, int instanceID)
{
    container.remove(instanceID);
}

void RenderManager::AddCamera(Camera& camera)
{
    const int id = camera.GetInstanceID();
    if (m_InsideRenderOrCull)
    {
        RemoveFromContainer(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    RemoveFromContainer(m_CamerasToAdd, id);
    RemoveFromContainer(m_CamerasToRemove, id);
    RemoveFromContainer(m_Cameras, id);
    RemoveFromContainer(m_OffScreenCameras, id);

    CameraContainer& target = camera.GetTargetTexture() != nullptr ? m_OffScreenCameras : m_Cameras;
    // In front of the first camera of strictly greater depth: equal depths keep their order of adding.
    for (CameraContainer::iterator i = target.begin(); i != target.end(); ++i)
    {
        Camera* other = ResolveCamera(*i);
        if (other && other->GetDepth() > camera.GetDepth())
        {
            target.insert(i, id);
            return;
        }
    }
    target.push_back(id);
}

void RenderManager::RemoveCamera(Camera& camera)
{
    const int id = camera.GetInstanceID();
    RemoveFromContainer(m_CamerasToAdd, id);
    RemoveFromContainer(m_CamerasToRemove, id);
    if (m_InsideRenderOrCull)
        m_CamerasToRemove.push_back(id);
    else
    {
        RemoveFromContainer(m_Cameras, id);
        RemoveFromContainer(m_OffScreenCameras, id);
    }
    // The removed camera stays current while it is still rendering this pass, so that code it runs
    // keeps a valid current camera; otherwise the first on-screen camera takes over.
    if (m_CurrentCameraID == id && !camera.IsRendering())
    {
        m_CurrentCameraID = 0;
        for (int other : m_Cameras)
            if (ResolveCamera(other))
            {
                m_CurrentCameraID = other;
                break;
            }
    }
}

void RenderManager::ApplyDelayedCameraChanges()
{
    CameraContainer toRemove;
    toRemove.swap(m_CamerasToRemove);
    for (int id : toRemove)
        if (Camera* camera = ResolveCamera(id))
            RemoveCamera(*camera);
    CameraContainer toAdd;
    toAdd.swap(m_CamerasToAdd);
    for (int id : toAdd)
        if (Camera* camera = ResolveCamera(id))
            AddCamera(*camera);
}

Camera* RenderManager::GetCurrentCamera() const
{
    return m_CurrentCameraID != 0 ? ResolveCamera(m_CurrentCameraID) : nullptr;
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCameraID = camera ? camera->GetInstanceID() : 0;
}

void RenderManager::RenderCameraList(const CameraContainer& list)
{
    // Each camera is bracketed by the scene's begin and end, the off-screen ones too: removals that
    // culling callbacks defer are applied at the end, so no destroyed renderer is reached later in
    // the frame.
    RendererScene* scene = GetRendererScenePtr();
    const CameraContainer cameras = list;
    for (int id : cameras)
    {
        Camera* camera = ResolveCamera(id);
        if (scene)
            scene->BeginCameraRender();
        SetCurrentCamera(camera);
        if (camera && camera->GetEnabled())
        {
            Camera::Cull(*camera);
            // A script may disable the camera in OnPreCull.
            if (camera->GetEnabled())
                Camera::Render(*camera, kRenderFlagSetRenderTarget, nullptr, std::string());
        }
        if (scene)
            scene->EndCameraRender();
    }
}

void RenderManager::RenderOffscreenCameras()
{
    m_InsideRenderOrCull = true;
    const RectInt savedViewport = m_CurrentViewPort;
    RenderCameraList(m_OffScreenCameras);
    m_CurrentViewPort = savedViewport;
    m_InsideRenderOrCull = false;
    ApplyDelayedCameraChanges();
}

void RenderManager::RenderCameras()
{
    m_InsideRenderOrCull = true;
    RenderCameraList(m_Cameras);
    m_InsideRenderOrCull = false;
    ApplyDelayedCameraChanges();
}

void RenderManager::SetWindowRect(const Rectf& rect)
{
    m_WindowRect = rect;
    for (int id : m_Cameras)
        if (Camera* camera = ResolveCamera(id))
            if (camera->IsImplicitAspect())
                camera->ResetAspect();
}

void RenderManager::AddCameraRenderable(Renderable* renderable, int queueIndex)
{
    // A multimap inserts after the existing equal keys.
    m_Renderables.insert(std::make_pair(queueIndex, renderable));
}

void RenderManager::RemoveCameraRenderable(Renderable* renderable)
{
    for (Renderables::iterator i = m_Renderables.begin(); i != m_Renderables.end();)
        if (i->second == renderable)
            i = m_Renderables.erase(i);
        else
            ++i;
}

void RenderManager::InvokeOnRenderObjectCallbacks()
{
    if (m_OnRenderObjectCallbacks.empty())
        return;
    // Each behaviour is moved back before it is called, so one that unregisters itself or another
    // during its callback simply drops out of both lists.
    List<ListNode<MonoBehaviour>> pending;
    while (!m_OnRenderObjectCallbacks.empty())
    {
        ListNode<MonoBehaviour>& node = *m_OnRenderObjectCallbacks.begin();
        node.RemoveFromList();
        pending.push_back(node);
    }
    while (!pending.empty())
    {
        ListNode<MonoBehaviour>& node = *pending.begin();
        node.RemoveFromList();
        m_OnRenderObjectCallbacks.push_back(node);
        node.GetData()->RenderObject();
    }
}

void RenderManager::GetAllCameras(std::vector<Camera*>& cameras) const
{
    for (int id : m_Cameras)
        if (Camera* camera = ResolveCamera(id))
            cameras.push_back(camera);
    for (int id : m_OffScreenCameras)
        if (Camera* camera = ResolveCamera(id))
            cameras.push_back(camera);
}

RenderManager* GetRenderManagerPtr()
{
    return dynamic_pptr_cast<RenderManager>(GetRenderManagerIfExists());
}

RenderManager& GetRenderManager()
{
    return *GetRenderManagerPtr();
}
