// One-frame renderers: objects drawn for a single camera render without being scene components
// (the script API's mesh drawing). The list owns them; cameras and the player loop clear it.
#pragma once

#include "Runtime/Camera/BaseRenderer.h"

#include <memory>
#include <vector>

class IntermediateRenderers
{
public:
    IntermediateRenderers() = default;
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    // Takes ownership.
    void Add(std::unique_ptr<BaseRenderer> renderer) { m_Renderers.push_back(std::move(renderer)); }
    // Destroys the renderers from index `startIndex` on.
    void Clear(size_t startIndex = 0)
    {
        if (startIndex < m_Renderers.size())
            m_Renderers.erase(m_Renderers.begin() + long(startIndex), m_Renderers.end());
    }
    size_t GetRendererCount() const { return m_Renderers.size(); }
    BaseRenderer& GetRenderer(size_t index) const { return *m_Renderers[index]; }

private:
    std::vector<std::unique_ptr<BaseRenderer>> m_Renderers;
};

// The scene-wide one-frame renderers, dropped by the player loop after the frame's cameras.
IntermediateRenderers& GetSceneIntermediateRenderers();
