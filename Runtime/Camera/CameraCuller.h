// One camera's culling: the scene walk through the camera's parameters into its list of visible
// renderers, with OnWillRenderObject for those that ask for it.
#pragma once

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Utilities/dynamic_array.h"

class BaseRenderer;
class IntermediateRenderers;

class CameraCuller
{
public:
    CameraCuller();
    ~CameraCuller();
    CameraCuller(const CameraCuller&) = delete;
    CameraCuller& operator=(const CameraCuller&) = delete;

    // Empties the visible list of the last cull.
    void Flush();
    bool IsCulling() const { return m_Culling; }

private:
    friend void CullScene(CameraCuller&, CullingParameters&, dynamic_array<VisibleNode>&, const IntermediateRenderers*);
    static bool AddVisibleNode(void* userData, const struct SceneNode& node, const AABB& box);

    // What the scene walk found, in order: the records are written once the scripts have run, so
    // that each is built with its final transform in one pass.
    struct Found
    {
        BaseRenderer* renderer;
        float lodFade;
    };

    dynamic_array<VisibleNode>* m_VisibleNodes = nullptr; // the camera's, not owned
    dynamic_array<Found> m_Found;
    dynamic_array<BaseRenderer*> m_WillRenderList;
    bool m_Culling = false;
};

// Appends the camera's visible renderers to visible (the camera empties it before).
// `cameraRenderers`: the camera's own one-frame renderers, culled after the scene's; may be null.
void CullScene(CameraCuller& culler, CullingParameters& parameters, dynamic_array<VisibleNode>& visible,
               const IntermediateRenderers* cameraRenderers = nullptr);
// Drops every camera's culling results and the scene's visibility states; before a level replaces
// the current scene.
void FlushCullingState();
// Raises or lowers the count of culling and rendering in progress.
void SetInsideCameraRender(bool inside);
int GetInsideCameraRenderCount();
