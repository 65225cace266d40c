// RenderManager: the global manager (slot 6) that owns the set of cameras and renders them once
// per frame, off-screen cameras first, then on-screen ones by ascending depth. It keeps the window
// rectangle, the pixel viewport of the camera being set up, the current camera, the objects drawn
// inside render queues without being renderers, and the scripts asking for OnRenderObject.
#pragma once

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Rect.h"

#include <list>
#include <map>
#include <vector>

class Camera;
class MonoBehaviour;

// Something drawn inside the render queue of its key (the halo manager, at 3000).
class Renderable
{
public:
    virtual ~Renderable() {}
    virtual void RenderRenderable(bool replacementGiven) = 0;
};

class RenderManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(RenderManager, GlobalGameManager, 30, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::list<int> CameraContainer; // instance IDs, resolved on every use
    typedef std::multimap<int, Renderable*> Renderables;

    RenderManager(MemoryLabel label, ObjectCreationMode mode);
    // Unlinks (does not destroy) every render-object behaviour.
    ~RenderManager() override;

    // Empties the scene's intermediate renderers at the class's clean-up.
    static void CleanupClass();

    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    void RenderOffscreenCameras();
    void RenderCameras();

    void SetWindowRect(const Rectf& rect);
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    const RectInt& GetCurrentViewPort() const { return m_CurrentViewPort; }
    void SetCurrentViewPort(const RectInt& viewport) { m_CurrentViewPort = viewport; }
    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);

    void AddCameraRenderable(Renderable* renderable, int queueIndex);
    void RemoveCameraRenderable(Renderable* renderable);
    const Renderables& GetRenderables() const { return m_Renderables; }

    void AddOnRenderObject(ListNode<MonoBehaviour>& node) { m_OnRenderObjectCallbacks.push_back(node); }
    void InvokeOnRenderObjectCallbacks();

    const CameraContainer& GetOnscreenCameras() const { return m_Cameras; }
    const CameraContainer& GetOffscreenCameras() const { return m_OffScreenCameras; }
    // On-screen cameras followed by off-screen ones, each in list order; gone ones left out.
    void GetAllCameras(std::vector<Camera*>& cameras) const;
    bool IsInsideRendering() const { return m_InsideRenderOrCull; }

private:
    void ApplyDelayedCameraChanges();
    // Culls and renders the list's enabled cameras in order (a copy: the list may change meanwhile).
    void RenderCameraList(const CameraContainer& list);
    static void RemoveFromContainer(CameraContainer& container, int instanceID);

    CameraContainer m_Cameras;          // on-screen, ascending depth
    CameraContainer m_OffScreenCameras; // cameras with a target texture
    CameraContainer m_CamerasToAdd;
    CameraContainer m_CamerasToRemove;
    bool m_InsideRenderOrCull;
    Rectf m_WindowRect;
    RectInt m_CurrentViewPort;
    Renderables m_Renderables;
    List<ListNode<MonoBehaviour>> m_OnRenderObjectCallbacks;
    int m_CurrentCameraID; // 0 = none
};

RenderManager& GetRenderManager();
RenderManager* GetRenderManagerPtr();

// What the render manager answers for the libraries below it: the player loop's camera steps,
// the texture pool's and render textures' queries, the behaviours' OnRenderObject list and the
// wait at shut-down. The program's wiring puts each into its slot; each does nothing (or answers
// false) while no render manager exists.
namespace RenderManagerCalls
{
// Off-screen cameras, then on-screen ones; a host without a graphics device draws nothing.
void RenderOffscreenCameras();
void RenderCameras();
void ClearIntermediateRenderers();
// Pool requests of size -1 take the pixel size of the camera being rendered.
bool CurrentCameraPixelSize(float& width, float& height);
// The back buffer's viewport when render targets fall back to it: the camera being set up.
bool BackBufferRect(int rect[4]);
void AddRenderObjectBehaviour(ListNode<MonoBehaviour>& node);
// Shut-down waits for the GPU before objects (and their device resources) go.
void FinishRendering();
} // namespace RenderManagerCalls

template<class TransferFunction>
void RenderManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
