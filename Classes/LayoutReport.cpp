#include "Classes/LayoutReport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/IMGUI/GUILayoutReport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace
{
std::string g_Path;

std::string OneLine(const std::string& text)
{
    std::string line;
    for (char c : text)
    {
        if (c == '\n')
            line += "\\n";
        else if (c != '\r')
            line += c;
    }
    return line;
}

bool HasVisibleCharacters(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c != ' ' && c != '\n' && c != '\r' && c != '\t'; });
}

struct ShownCamera
{
    Camera* camera;
    Rectf viewport; // screen pixels, origin bottom left
    float screenWidth;
};

// The cameras drawing to the screen, the last drawn (the one in front) last.
std::vector<ShownCamera> ScreenCameras(int screenWidth)
{
    std::vector<Object*> found;
    Object::FindAllDerivedObjectPointers(Camera::GetClassIDStatic(), found);
    std::vector<ShownCamera> cameras;
    for (Object* object : found)
    {
        Camera* camera = static_cast<Camera*>(object);
        GameObject* owner = camera->GetGameObject();
        if (!camera->GetEnabled() || !owner || !owner->IsActive() || camera->GetTargetTexture())
            continue;
        cameras.push_back({camera, camera->GetScreenViewportRect(), float(screenWidth)});
    }
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const ShownCamera& a, const ShownCamera& b) { return a.camera->GetDepth() < b.camera->GetDepth(); });
    return cameras;
}

// The box's corners through the front-most camera that shows its layer and sees it, as a screen
// rectangle with the origin top left, and that camera's viewport the same way (what it draws is
// cut there); false when no camera shows any of it, or one that clears the whole screen stands in
// front of the one that would.
bool ProjectBox(const std::vector<ShownCamera>& cameras, int layer, const Vector3f& center, const Vector3f& extent,
                int screenHeight, Rectf& rect, Rectf* viewport = nullptr)
{
    for (auto it = cameras.rbegin(); it != cameras.rend(); ++it)
    {
        const Camera& camera = *it->camera;
        // A camera that clears its colour over the whole screen hides what those below it drew.
        const bool coversBelow = (camera.GetClearFlags() == 1 || camera.GetClearFlags() == 2) && it->viewport.x <= 0 &&
                                 it->viewport.y <= 0 && it->viewport.width >= it->screenWidth && it->viewport.height >= screenHeight;
        if ((camera.GetCullingMask() & (1u << layer)) == 0)
        {
            if (coversBelow)
                return false;
            continue;
        }
        float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
        bool inDepth = true;
        for (int corner = 0; corner < 8; ++corner)
        {
            const Vector3f p(center.x + ((corner & 1) ? extent.x : -extent.x), center.y + ((corner & 2) ? extent.y : -extent.y),
                             center.z + ((corner & 4) ? extent.z : -extent.z));
            bool projected = true;
            const Vector3f s = camera.WorldToScreenPoint(p, &projected);
            if (!projected || s.z < camera.GetNear() || s.z > camera.GetFar())
                inDepth = false;
            minX = std::min(minX, s.x);
            maxX = std::max(maxX, s.x);
            minY = std::min(minY, s.y);
            maxY = std::max(maxY, s.y);
        }
        const Rectf& view = it->viewport;
        if (!inDepth || maxX <= view.x || minX >= view.x + view.width || maxY <= view.y || minY >= view.y + view.height)
        {
            if (coversBelow)
                return false;
            continue;
        }
        rect = Rectf(minX, float(screenHeight) - maxY, maxX - minX, maxY - minY);
        if (viewport)
            *viewport = Rectf(view.x, float(screenHeight) - (view.y + view.height), view.width, view.height);
        return true;
    }
    return false;
}

// The `buttonId` of an enabled behaviour of the game object, when one carries it.
bool ButtonId(GameObject& owner, std::string& id)
{
    for (int i = 0; i < owner.GetComponentCount(); ++i)
    {
        if (owner.GetComponentClassIDAtIndex(i) != MonoBehaviour::GetClassIDStatic())
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(owner.GetComponentPtrAtIndex(i));
        MonoObject* instance = behaviour ? behaviour->GetInstance() : nullptr;
        if (!instance || !behaviour->GetEnabled())
            continue;
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), "buttonId");
        if (!field)
            continue;
        MonoObject* value = nullptr;
        mono_field_get_value(instance, field, &value);
        id = value ? ScriptingStringToCppString(reinterpret_cast<MonoString*>(value)) : std::string();
        return true;
    }
    return false;
}

bool HasShownRenderer(GameObject& owner)
{
    for (int i = 0; i < owner.GetComponentCount(); ++i)
    {
        Component* component = owner.GetComponentPtrAtIndex(i);
        if (component && component->IsDerivedFrom(Renderer::GetClassIDStatic()) && static_cast<Renderer*>(component)->GetEnabled())
            return true;
    }
    return false;
}

void AddSceneItems(int screenWidth, int screenHeight, std::vector<LayoutReportItem>& items)
{
    const std::vector<ShownCamera> cameras = ScreenCameras(screenWidth);
    // The drawn 3D buttons, by game object, so that their labels find them.
    std::map<const GameObject*, Rectf> buttons;
    std::vector<Object*> colliders;
    Object::FindAllDerivedObjectPointers(Collider::GetClassIDStatic(), colliders);
    for (Object* object : colliders)
    {
        Collider* collider = static_cast<Collider*>(object);
        GameObject* owner = collider->GetGameObject();
        std::string id;
        if (!owner || !owner->IsActive() || !collider->GetEnabled() || collider->GetIsTrigger() || !HasShownRenderer(*owner) ||
            !ButtonId(*owner, id))
            continue;
        Vector3f center, extent;
        collider->GetWorldBounds(center, extent);
        LayoutReportItem item;
        item.kind = LayoutReportItem::kControl;
        item.name = id;
        if (!ProjectBox(cameras, int(owner->GetLayer()), center, extent, screenHeight, item.rect))
            continue;
        buttons[owner] = item.rect;
        items.push_back(item);
    }

    static const int colorName = FastPropertyName::GetID("_Color");
    std::vector<Object*> texts;
    Object::FindAllDerivedObjectPointers(TextMesh::GetClassIDStatic(), texts);
    for (Object* object : texts)
    {
        TextMesh* text = static_cast<TextMesh*>(object);
        GameObject* owner = text->GetGameObject();
        Renderer* renderer = owner ? owner->QueryComponent<Renderer>() : nullptr;
        if (!owner || !owner->IsActive() || !renderer || !renderer->GetEnabled() || !HasVisibleCharacters(text->GetText()))
            continue;
        // The glyphs' own box through the object's pose (the renderer's bounds may not be
        // brought up to date before the next cull).
        Mesh* mesh = text->GetMesh();
        Transform* transform = owner->QueryComponent<Transform>();
        if (!mesh || !transform)
            continue;
        const AABB& local = mesh->GetBounds();
        const Matrix4x4f toWorld = transform->GetLocalToWorldMatrix();
        Vector3f low(1e30f, 1e30f, 1e30f), high(-1e30f, -1e30f, -1e30f);
        for (int corner = 0; corner < 8; ++corner)
        {
            const Vector3f& c = local.GetCenter();
            const Vector3f& e = local.GetExtent();
            const Vector3f p = toWorld.MultiplyPoint3(Vector3f(c.x + ((corner & 1) ? e.x : -e.x), c.y + ((corner & 2) ? e.y : -e.y),
                                                               c.z + ((corner & 4) ? e.z : -e.z)));
            low = Vector3f(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = Vector3f(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }
        LayoutReportItem item;
        item.kind = LayoutReportItem::kText;
        item.name = text->GetText();
        Rectf viewport;
        if (!ProjectBox(cameras, int(owner->GetLayer()), (low + high) * 0.5f, (high - low) * 0.5f, screenHeight, item.rect,
                        &viewport))
            continue;
        // A camera that draws into a part of the screen is a scrolling view (a list's column): a
        // row scrolled partly past its upper or lower edge shows only what lies inside, as a GUI
        // scroll view's clip does. A text wider than the view stays whole, so that it is seen to
        // run past it.
        const bool partView = viewport.x > 0.5f || viewport.y > 0.5f || viewport.width < float(screenWidth) - 0.5f ||
                              viewport.height < float(screenHeight) - 0.5f;
        if (partView)
        {
            const float top = std::max(item.rect.y, viewport.y);
            const float bottom = std::min(item.rect.y + item.rect.height, viewport.y + viewport.height);
            if (bottom <= top)
                continue;
            item.rect.y = top;
            item.rect.height = bottom - top;
        }
        // A label's box is the drawn button under its middle (the smallest, when they nest), else
        // the viewport of the camera that draws it (a list's camera draws only its column).
        item.box = viewport;
        const float middleX = item.rect.x + item.rect.width * 0.5f, middleY = item.rect.y + item.rect.height * 0.5f;
        float smallest = 1e30f;
        for (const auto& button : buttons)
        {
            const Rectf& b = button.second;
            if (b.Contains(middleX, middleY) && b.width * b.height < smallest)
            {
                smallest = b.width * b.height;
                item.box = b;
            }
        }
        Material* material = renderer->GetMaterialCount() > 0 ? renderer->GetMaterial(0) : nullptr;
        if (material && material->HasProperty(colorName))
        {
            item.color = material->GetColor(colorName);
            item.colorKnown = true;
        }
        items.push_back(item);
    }
}
} // namespace

void StartLayoutReport(const std::string& path)
{
    g_Path = path;
    if (path.empty())
        return;
    if (FILE* file = std::fopen(path.c_str(), "w"))
        std::fclose(file);
    else
        ErrorString("MIREL_LAYOUT_REPORT: cannot write '" + path + "'; no layout is reported");
    SetLayoutReportCollecting(true);
}

bool IsLayoutReportOn()
{
    return !g_Path.empty();
}

void StartLayoutCollecting()
{
    SetLayoutReportCollecting(true);
}

std::vector<LayoutReportItem> TakeLayoutFrame(int screenWidth, int screenHeight)
{
    // In the order they are drawn: the scene's, then the GUI's over them in their passes' order.
    std::vector<LayoutReportItem> items;
    AddSceneItems(screenWidth, screenHeight, items);
    const std::vector<LayoutReportItem>& gui = GetLayoutReportItems();
    items.insert(items.end(), gui.begin(), gui.end());
    ClearLayoutReportItems();
    return items;
}

void WriteLayoutReport(int tick, int playerFrame, int screenWidth, int screenHeight, const std::vector<LayoutReportItem>& items)
{
    if (g_Path.empty())
        return;
    FILE* file = std::fopen(g_Path.c_str(), "a");
    if (!file)
        return;
    std::fprintf(file, "frame %d %d %d %d\n", tick, playerFrame, screenWidth, screenHeight);
    for (const LayoutReportItem& item : items)
    {
        const Rectf& r = item.rect;
        if (item.kind == LayoutReportItem::kControl)
        {
            std::fprintf(file, "control %.1f %.1f %.1f %.1f %s\n", r.x, r.y, r.width, r.height, OneLine(item.name).c_str());
            continue;
        }
        const Rectf& b = item.box;
        std::fprintf(file, "text %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f ", r.x, r.y, r.width, r.height, b.x, b.y, b.width,
                     b.height);
        if (item.colorKnown)
            std::fprintf(file, "%.3f %.3f %.3f %.3f ", item.color.r, item.color.g, item.color.b, item.color.a);
        else
            std::fprintf(file, "- - - - ");
        std::fprintf(file, "%s\n", OneLine(item.name).c_str());
    }
    std::fclose(file);
}

void ForgetLayoutReportFrame()
{
    ClearLayoutReportItems();
}

bool FindLayoutControl(const std::vector<LayoutReportItem>& items, const std::string& name, Rectf& rect)
{
    size_t start = 0;
    while (start <= name.size())
    {
        const size_t bar = std::min(name.find('|', start), name.size());
        const std::string alternative = name.substr(start, bar - start);
        // The one drawn last when several bear the name: in front, it takes the press.
        for (auto item = items.rbegin(); item != items.rend(); ++item)
            if (item->kind == LayoutReportItem::kControl && !alternative.empty() && item->name == alternative)
            {
                rect = item->rect;
                return true;
            }
        start = bar + 1;
    }
    return false;
}

std::string LayoutControlNames(const std::vector<LayoutReportItem>& items)
{
    std::vector<std::string> names;
    for (const LayoutReportItem& item : items)
        if (item.kind == LayoutReportItem::kControl)
            names.push_back(OneLine(item.name));
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}
