// One-frame renderers: objects drawn for a single frame (or one camera's render) without being
// scene components. Each carries its own scene node, since it never enters the renderer scene's
// arrays; culling tests it with its world box. The list owns them; cameras and the player loop
// clear it.
#pragma once

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/SceneNode.h"

#include <memory>
#include <vector>

class IntermediateRenderer : public BaseRenderer
{
public:
    // `worldMatrix` places `localBounds`; the node takes the layer.
    IntermediateRenderer(RendererKind kind, const Matrix4x4f& worldMatrix, const AABB& localBounds, int layer);

    void UpdateTransformInfo() override;
    int GetLayer() const override { return m_Node.layer; }
    const SceneNode& GetNode() const { return m_Node; }

private:
    SceneNode m_Node;
};

class IntermediateRenderers
{
public:
    IntermediateRenderers() = default;
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    // Takes ownership.
    void Add(std::unique_ptr<IntermediateRenderer> renderer) { m_Renderers.push_back(std::move(renderer)); }
    // Destroys the renderers from index `startIndex` on.
    void Clear(size_t startIndex = 0)
    {
        if (startIndex < m_Renderers.size())
            m_Renderers.erase(m_Renderers.begin() + long(startIndex), m_Renderers.end());
    }
    size_t GetRendererCount() const { return m_Renderers.size(); }
    IntermediateRenderer& GetRenderer(size_t index) const { return *m_Renderers[index]; }

private:
    std::vector<std::unique_ptr<IntermediateRenderer>> m_Renderers;
};

// The scene-wide one-frame renderers (the renderer scene's list), dropped by the player loop after
// the frame's cameras.
IntermediateRenderers& GetSceneIntermediateRenderers();
