#include "Runtime/IMGUI/GUILayer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace
{
// Set and map nodes come from the engine's per-node-type pools, whose blocks are sized from the
// node type itself, so a node never outgrows its block on a 64-bit build.
typedef std::set<int, std::less<int>, memory_pool_allocator<int>> ElementSet;
typedef std::map<int, bool, std::less<int>, memory_pool_allocator<std::pair<const int, bool>>> ChangeMap;

struct ElementRegistry
{
    ElementSet elements; // instance IDs, ascending
    // Per instance ID, the last queued change that differs from `elements` (true: join). Joins and
    // leaves of different elements commute, and only an element's last change counts, so this
    // holds at most one entry per element: without a GUILayer camera it stays bounded.
    ChangeMap pending;
};

std::unique_ptr<ElementRegistry> g_Registry;

void ApplyPendingChanges(ElementRegistry& registry)
{
    for (const auto& change : registry.pending)
    {
        if (change.second)
            registry.elements.insert(change.first);
        else
            registry.elements.erase(change.first);
    }
    registry.pending.clear();
}

float DepthOf(GUIElement& element)
{
    Transform* transform = element.QueryComponent<Transform>();
    return transform ? transform->GetLocalPosition().z : 0.0f;
}

bool LayerInMask(GUIElement& element, uint32_t mask)
{
    GameObject* gameObject = element.GetGameObject();
    if (!gameObject)
        return false;
    const uint32_t layer = gameObject->GetLayer();
    return layer < 32 && (mask & (1u << layer)) != 0;
}

Camera* CameraOf(GUILayer& layer)
{
    GameObject* gameObject = layer.GetGameObject();
    return gameObject ? static_cast<Camera*>(gameObject->QueryComponentExactClassID(Camera::GetClassIDStatic()))
                      : nullptr;
}
} // namespace

void GUILayer::PostInitializeClass()
{
    g_Registry = std::make_unique<ElementRegistry>();
}

void GUILayer::CleanupClass()
{
    g_Registry.reset();
}

void GUILayer::QueueElementChange(int instanceID, bool join)
{
    if (!g_Registry)
        return;
    ElementRegistry& registry = *g_Registry;
    const bool registered = registry.elements.count(instanceID) != 0;
    if (registered == join)
        registry.pending.erase(instanceID);
    else
        registry.pending[instanceID] = join;
}

size_t GUILayer::GetRegisteredElementCount()
{
    return g_Registry ? g_Registry->elements.size() : 0;
}

size_t GUILayer::GetPendingChangeCount()
{
    return g_Registry ? g_Registry->pending.size() : 0;
}

void GUILayer::RenderLayerOfCamera(Behaviour& layer)
{
    if (GUILayer* guiLayer = dynamic_cast<GUILayer*>(&layer))
        RenderGUILayer(*guiLayer);
}

void GUILayer::RenderGUILayer(GUILayer& layer)
{
    if (!g_Registry)
        return;
    ElementRegistry& registry = *g_Registry;
    ApplyPendingChanges(registry);
    if (registry.elements.empty())
        return;

    struct Entry
    {
        GUIElement* element;
        float depth;
    };
    std::vector<Entry> list;
    list.reserve(registry.elements.size());
    for (int instanceID : registry.elements)
        if (GUIElement* element = PPtr<GUIElement>(instanceID).Get())
            list.push_back(Entry{element, DepthOf(*element)});
    // Stable, so that equal depths stay in instance-ID order: the same order hit testing uses.
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.depth < b.depth; });

    Camera* camera = CameraOf(layer);
    if (!camera)
        return;
    const uint32_t mask = camera->GetCullingMask();
    const Rectf cameraRect = camera->GetScreenViewportRect();
    // Images next to each other in the drawing order that share their texture and properties go
    // into one draw, and so do texts of one material: triangles of a draw are blended in order, so
    // the pixels are the same as drawing each alone. A shader of several passes draws each image
    // alone, pass after pass.
    Shader* imageShader = GetGUITextureShader();
    const bool batchImages = imageShader && imageShader->GetPassCount() == 1;
    // Kept between frames so that a frame allocates nothing; layers render one after another.
    // At most one of the two runs holds elements at a time.
    static std::vector<GUITexture*> run;
    static std::vector<GUIText::SharedDraw> textRun;
    run.clear();
    textRun.clear();
    uint32_t textRunVertices = 0;
    const auto flush = [&cameraRect, &textRunVertices]() {
        if (!run.empty())
            GUITexture::DrawPrepared(run.data(), run.size(), cameraRect);
        run.clear();
        if (!textRun.empty())
            GUIText::DrawShared(textRun.data(), textRun.size(), cameraRect);
        textRun.clear();
        textRunVertices = 0;
    };
    for (const Entry& entry : list)
    {
        if (!LayerInMask(*entry.element, mask))
            continue;
        if (GUIText* text = dynamic_cast<GUIText*>(entry.element))
        {
            GUIText::SharedDraw shared;
            const GUIText::SharedDrawKind kind = text->PrepareSharedDraw(cameraRect, shared);
            if (kind == GUIText::kDrawsNothing)
                continue;
            if (kind == GUIText::kDrawsAlone)
            {
                flush();
                text->DrawElement(cameraRect);
                continue;
            }
            const uint32_t vertices = GUIText::GetSharedVertexCount(shared);
            if (!run.empty() || (!textRun.empty() && (!GUIText::DrawsLike(textRun.front(), shared) ||
                                                      textRunVertices + vertices > uint32_t(GUIText::kMaxSharedVertices))))
                flush();
            textRun.push_back(shared);
            textRunVertices += vertices;
            continue;
        }
        GUITexture* image = batchImages ? dynamic_cast<GUITexture*>(entry.element) : nullptr;
        if (!image)
        {
            flush();
            entry.element->DrawElement(cameraRect);
            continue;
        }
        if (!image->PrepareDraw())
            continue; // draws nothing, as DrawElement would
        if (!textRun.empty() ||
            (!run.empty() && (!run.front()->DrawsLike(*image) || run.size() >= size_t(GUITexture::kMaxQuadsPerDraw))))
            flush();
        run.push_back(image);
    }
    flush();
}

GUIElement* GUILayer::HitTest(GUILayer& layer, const Vector2f& screenPoint)
{
    Camera* camera = CameraOf(layer);
    if (!camera || !g_Registry)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(screenPoint.x, screenPoint.y, 0.0f));
    if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f))
        return nullptr;
    // The elements draw in the camera's pixel rectangle, so the point is taken into it as well.
    const Rectf cameraRect = camera->GetScreenViewportRect();
    const Vector2f point(viewport.x * cameraRect.width, viewport.y * cameraRect.height);
    const uint32_t mask = camera->GetCullingMask() & ~(1u << 2);

    GUIElement* best = nullptr;
    float bestDepth = -std::numeric_limits<float>::infinity();
    for (int instanceID : g_Registry->elements)
    {
        GUIElement* element = PPtr<GUIElement>(instanceID).Get();
        if (!element || !LayerInMask(*element, mask) || !element->ContainsPoint(point, cameraRect))
            continue;
        // Ascending IDs with >=: of equal depths the larger ID wins, the one drawn on top.
        const float depth = DepthOf(*element);
        if (depth >= bestDepth)
        {
            best = element;
            bestDepth = depth;
        }
    }
    return best;
}
