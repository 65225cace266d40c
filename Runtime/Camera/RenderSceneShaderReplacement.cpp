/*
 * Draws the visible objects at once with one replacement shader, from the view of the render
 * manager's current camera, bypassing the render queues. Each material slot becomes an entry with
 * a chosen subshader, the entries are sorted, and then the passes of each are drawn. Without a
 * current camera or a compiled shader nothing is drawn.
 */
#include "Runtime/Camera/RenderSceneShaderReplacement.h"

#include "External/prismal/Library/ShaderTags.h"
#include "External/prismal/Runtime/IntShader.h"
#include "External/prismal/Runtime/SubShader.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SetupObjectMatrix.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"

#include <algorithm>

namespace
{
struct ReplacementEntry
{
    float viewDepth;   // view-space z of the box centre: larger is nearer
    int subShaderIndex;
    Material* material;
    // Points into the caller's visible array, which must stay unchanged until the last draw.
    const VisibleNode* node;
    Shader* shader;
    int materialSlot;
};
} // namespace

void RenderSceneShaderReplacement(const dynamic_array<VisibleNode>& visible, Shader* shader, const std::string& tag)
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager ? manager->GetCurrentCamera() : nullptr;
    if (!camera || !shader)
        return;
    Prismal::IntShader* replacement = shader->GetCompiledShader();
    if (!replacement)
        return;
    const bool tagGiven = !tag.empty();
    const int tagID = Prismal::GetShaderTagID(tag.c_str());
    const Matrix4x4f& v = camera->GetWorldToCameraMatrix();

    dynamic_array<ReplacementEntry> entries(kMemTempAlloc);
    entries.reserve(visible.size());
    for (const VisibleNode& node : visible)
    {
        const Vector3f c = node.worldAABB.GetCenter();
        // Only the third row of the column-major view matrix is needed. The camera looks down
        // negative z, so a centre at -2 is nearer than one at -10.
        const float z = v[2] * c.x + v[6] * c.y + v[10] * c.z + v[14];
        BaseRenderer& renderer = *node.renderer;
        for (int slot = 0; slot < renderer.GetMaterialCount(); ++slot)
        {
            Material* material = dynamic_pptr_cast<Material>(ResolveInstanceID(renderer.GetMaterialPPtr(slot)));
            if (!material)
                material = Material::GetDefault();
            if (!material)
                continue;
            // Without a tag, each slot uses the first subshader.
            int index = 0;
            if (tagGiven)
            {
                Shader* own = material->GetShader();
                Prismal::IntShader* compiled = own ? own->GetCompiledShader() : nullptr;
                // The tag value comes from the material's own shader; a slot whose shader is
                // missing or lacks the tag is left out.
                const int value = compiled ? compiled->GetTag(tagID, true) : -1;
                if (value < 0)
                    continue;
                // The replacement subshader must carry the same tag value, otherwise the slot is
                // not drawn.
                index = shader->GetSubShaderWithTagValue(tagID, value);
                if (index == -1)
                    continue;
            }
            entries.push_back(ReplacementEntry{z, index, material, &node, shader, slot});
        }
    }
    // Grouping by subshader outranks depth: (1, -2), (0, -10), (0, -5) become (0, -5), (0, -10),
    // (1, -2). Equal entries have no guaranteed order, since std::sort is not stable.
    std::sort(entries.begin(), entries.end(), [](const ReplacementEntry& a, const ReplacementEntry& b) {
        if (a.subShaderIndex != b.subShaderIndex)
            return a.subShaderIndex < b.subShaderIndex;
        return a.viewDepth > b.viewDepth; // front to back
    });

    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(v.GetPtr());
    for (const ReplacementEntry& entry : entries)
    {
        // Guards the untagged index 0 against a shader with no subshaders.
        if (entry.subShaderIndex < 0 || entry.subShaderIndex >= replacement->GetSubShaderCount())
            continue;
        device.SetInverseScale(1.0f);
        BaseRenderer& renderer = *entry.node->renderer;
        renderer.ApplyCustomProperties(*entry.material, entry.shader, entry.subShaderIndex);
        const int passCount = int(replacement->GetSubShader(entry.subShaderIndex).passes.size());
        // Passes run in index order with no light mode filter; one that yields no channels is
        // skipped without ending the entry.
        for (int pass = 0; pass < passCount; ++pass)
        {
            const ChannelAssigns* channels = entry.material->SetPassWithShader(pass, entry.shader, entry.subShaderIndex);
            if (!channels)
                continue;
            SetupObjectMatrix(entry.node->worldMatrix, entry.node->transformType);
            // The slot is translated to the renderer's subset index here, as the two may differ.
            renderer.Render(renderer.GetSubsetIndex(entry.materialSlot), *channels);
        }
    }
}
