/*
 * Keeps the flares of lights and draws them for the current camera. Lights reach the manager
 * through a table of function pointers and hold a handle, which is an index both into m_Entries
 * and into the brightness array of every registered camera, so these arrays must grow together.
 * RenderFlares first lets UpdateVisibility fade the brightness values, then takes each visible
 * entry through ResolveFlare, which parses and caches the description, and BuildFlareVertices,
 * which writes view-space quads into the dynamic vertex buffer.
 */
#include "Runtime/Camera/FlareManager.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightEffects.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include <algorithm>
#include <cmath>

namespace
{
// Position, colour and uv0 in the dynamic format.
const uint32_t kFlareChannels = (1u << 0) | (1u << 2) | (1u << 3);

// A built-in texture wins over a loaded one of the same name. Null for an empty name or when
// neither search finds one.
Texture* FindTextureByName(const std::string& name)
{
    if (name.empty())
        return nullptr;
    if (Object* builtin = GetBuiltinResourceManager().GetResource(Texture2D::GetClassIDStatic(), name))
        return dynamic_cast<Texture*>(builtin);
    std::vector<int> textures;
    Object::FindAllDerivedObjects(Texture::GetClassIDStatic(), &textures, true);
    for (int id : textures)
        if (Texture* texture = dynamic_cast<Texture*>(FindObjectInIDMap(id)))
            if (name == texture->GetName())
                return texture;
    return nullptr;
}

// The call table takes plain function pointers, so these functions forward to the process-wide
// manager.
int AddFlareOfLight()
{
    return GetFlareManager().AddFlare();
}

void UpdateFlareOfLight(int handle, Object* flare, const Vector3f& position, bool directional, float brightness,
                        const ColorRGBAf& color, uint32_t layerBit, uint32_t ignoredLayers)
{
    GetFlareManager().UpdateFlare(handle, flare, position, directional, brightness, color, layerBit, ignoredLayers);
}

void DeleteFlareOfLight(int handle)
{
    GetFlareManager().DeleteFlare(handle);
}
} // namespace

FlareManager& GetFlareManager()
{
    static FlareManager manager;
    return manager;
}

void InstallFlareLightCalls()
{
    // The table is read, changed and written back, so the calls in it that do not concern flares
    // are kept.
    LightEffectsCalls calls = GetLightEffectsCalls();
    calls.addFlare = &AddFlareOfLight;
    calls.updateFlare = &UpdateFlareOfLight;
    calls.deleteFlare = &DeleteFlareOfLight;
    SetLightEffectsCalls(calls);
}

void RemoveFlareLightCalls()
{
    LightEffectsCalls calls = GetLightEffectsCalls();
    calls.addFlare = nullptr;
    calls.updateFlare = nullptr;
    calls.deleteFlare = nullptr;
    SetLightEffectsCalls(calls);
}

int FlareManager::AddFlare()
{
    // The first free slot is reused before the array grows. Its brightness goes back to 0 for
    // every camera, so the new flare fades in instead of taking over the value left by the deleted
    // one.
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (!m_Entries[i].used)
        {
            m_Entries[i] = FlareEntry();
            m_Entries[i].used = true;
            for (auto& camera : m_CameraBrightness)
                camera.second[i] = 0.0f;
            return int(i);
        }
    FlareEntry entry;
    entry.used = true;
    m_Entries.push_back(entry);
    // Each camera's array gets a value for the new entry, which keeps a handle valid as an index
    // into it.
    for (auto& camera : m_CameraBrightness)
        camera.second.push_back(0.0f);
    return int(m_Entries.size() - 1);
}

void FlareManager::UpdateFlare(int handle, Object* flare, const Vector3f& position, bool directional, float brightness,
                               const ColorRGBAf& color, uint32_t layerBit, uint32_t ignoredLayers)
{
    if (handle < 0 || size_t(handle) >= m_Entries.size())
        return;
    FlareEntry& entry = m_Entries[size_t(handle)];
    // The description is kept by instance ID, not by pointer, and is looked up when the flare is
    // drawn; 0 stands for no flare.
    entry.flare = flare ? flare->GetInstanceID() : 0;
    entry.position = position;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.layerBit = layerBit;
    entry.ignoredLayers = ignoredLayers;
}

// The slot is marked free but stays in place: erasing it would shift the handles that other lights
// hold and the camera arrays that run parallel to the entries.
void FlareManager::DeleteFlare(int handle)
{
    if (handle >= 0 && size_t(handle) < m_Entries.size())
        m_Entries[size_t(handle)].used = false;
}

void FlareManager::AddCamera(Camera& camera)
{
    // Adding a camera that is already registered starts its brightness values again from 0.
    m_CameraBrightness[camera.GetInstanceID()] = std::vector<float>(m_Entries.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_CameraBrightness.erase(camera.GetInstanceID());
}

float FlareManager::GetBrightness(const Camera& camera, int handle) const
{
    auto it = m_CameraBrightness.find(camera.GetInstanceID());
    if (it == m_CameraBrightness.end() || handle < 0 || size_t(handle) >= it->second.size())
        return -1.0f;
    return it->second[size_t(handle)];
}

void FlareManager::UpdateVisibility(Camera& camera)
{
    auto it = m_CameraBrightness.find(camera.GetInstanceID());
    if (it == m_CameraBrightness.end())
        return;
    std::vector<float>& brightness = it->second;
    const TimeManager* time = GetTimeManagerPtrIfExists();
    // While the world plays, a flare fades in within a third of a second and out in twice that
    // time. A delta of 0.02 s gives steps of 0.06 and 0.03, so 17 updates in and 34 out. Otherwise
    // the steps are 3 and 1.5, and the brightness reaches its target in one update.
    const float step = IsWorldPlaying() && time ? 3.0f * time->GetDeltaTime() : 3.0f;
    const float fadeOutStep = step * 0.5f;
    GameManager* physics = dynamic_cast<GameManager*>(GetGameManagerSlot(kPhysicsManager));
    const Vector3f cameraPosition = camera.GetPosition();
    for (size_t i = 0; i < m_Entries.size() && i < brightness.size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        // A light on layer 3 has layerBit 8 and is passed over when ignoredLayers contains that
        // bit. Its brightness is then left as it is.
        if (!entry.used || (entry.layerBit & entry.ignoredLayers) != 0)
            continue;
        float target = 0.0f;
        bool inside = false;
        Vector3f direction;
        float length = 0.0f;
        if (entry.directional)
        {
            const Vector3f p = camera.WorldToViewportPoint(cameraPosition + entry.position);
            inside = p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f;
            // The ray runs against the light's direction, towards the source. As that source has
            // no position, a fixed length of 10000 is used.
            direction = -entry.position;
            length = 10000.0f;
        }
        else
        {
            const Vector3f p = camera.WorldToViewportPoint(entry.position);
            // A point behind the camera projects into the viewport too (mirrored through the eye):
            // only what lies in front may show its flare.
            inside = p.z > 0.0f && p.z < camera.GetFar() && p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f;
            direction = entry.position - cameraPosition;
            length = Magnitude(direction);
        }
        if (inside)
        {
            target = 1.0f;
            // Without a physics manager nothing can hide a flare. The length test keeps a light
            // that sits exactly at the camera from causing a division by zero.
            if (physics != nullptr && length > 0.0f)
            {
                const Vector3f unit = direction / Magnitude(direction);
                // The ray tests the layers that are not ignored, and one hit is enough to make the
                // flare fade out.
                if (physics->RaycastAny(cameraPosition, unit, length, int(~entry.ignoredLayers)))
                    target = 0.0f;
            }
        }
        // The clamps stop the value exactly at 1 or 0, so a finished fade stays still.
        // RenderFlares relies on an exact 0 to leave a hidden flare out.
        float& b = brightness[i];
        if (target > b)
            b = std::min(b + step, 1.0f);
        else if (target < b)
            b = std::max(b - fadeOutStep, 0.0f);
    }
}

Flare* FlareManager::ResolveFlare(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // A null found here means that the description was refused earlier, so it is neither parsed
    // nor logged again. The map owns the flares and callers borrow the pointer.
    auto it = m_Flares.find(instanceID);
    if (it != m_Flares.end())
        return it->second.get();
    std::unique_ptr<Flare> flare;
    if (TextAsset* description = dynamic_cast<TextAsset*>(FindObjectInIDMap(instanceID)))
    {
        flare.reset(new Flare());
        std::string error;
        if (!flare->Parse(description->GetScript(), error))
        {
            ErrorStringObject("FlareManager: the flare description '" + std::string(description->GetName()) +
                                  "' cannot be read, " + error,
                              instanceID);
            flare.reset();
        }
        else if (Texture* texture = FindTextureByName(flare->textureName))
            flare->texture = texture;
    }
    else
        return nullptr; // not loaded (yet): asked again next time
    return (m_Flares[instanceID] = std::move(flare)).get();
}

void FlareManager::SetFlareMaterial(Material* material)
{
    m_Material = material;
}

// A material set from outside is used first. When the built-in shader cannot be found nothing is
// stored, so the next call tries again.
Material* FlareManager::GetFlareMaterial()
{
    if (Material* material = m_Material)
        return material;
    Shader* shader = dynamic_cast<Shader*>(
        GetBuiltinResourceManager().GetResource(Shader::GetClassIDStatic(), "Internal-Flare.shader"));
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kHideAndDontSave);
    m_Material = material;
    return material;
}

// Takes the light's position in view space. The output must have room for four vertices per
// element, up to the kMaxElementQuads limit, as RenderFlares reserves it.
int FlareManager::BuildFlareVertices(Flare& flare, const Vector3f& p, float intensity, const FlareEntry& entry,
                                     float fogFactor, Vertex* out)
{
    // The half texel size is worked out once per flare and then kept; without a texture it becomes
    // 0, so images get no inset.
    if (flare.halfTexelX == -1.0f)
    {
        Texture* texture = flare.texture;
        flare.halfTexelX = texture ? texture->GetTexelSizeX() * 0.5f : 0.0f;
        flare.halfTexelY = texture ? texture->GetTexelSizeY() * 0.5f : 0.0f;
    }
    // Unit direction from the screen centre to the light, used by rotating elements. Near the
    // centre it stays at (1, 0), which avoids dividing by a length close to zero.
    float dx = 1.0f, dy = 0.0f;
    const float planar = p.x * p.x + p.y * p.y;
    if (planar > 1e-5f)
    {
        const float length = std::sqrt(planar);
        dx = p.x / length;
        dy = p.y / length;
    }
    // A fog factor of 0.25 leaves 75 percent of the intensity.
    if (flare.useFog)
        intensity *= 1.0f - fogFactor;
    const size_t count = std::min<size_t>(flare.elements.size(), kMaxElementQuads);
    for (size_t i = 0; i < count; ++i)
    {
        const FlareElement& element = flare.elements[i];
        float uMin, uMax, vMin, vMax;
        GetFlareImageRect(flare.textureLayout, element.imageIndex, flare.halfTexelX, flare.halfTexelY, uMin, uMax, vMin,
                          vMax);
        const float scale = element.zoom ? intensity * 0.01f : 0.01f;
        // Growing the quad with depth keeps its size on screen constant under perspective. Size 10
        // at z = -5 gives h = -0.5, and -0.25 for a zooming element at intensity 0.5.
        const float h = element.size * p.z * scale;
        float a = h, b = h;
        if (element.rotate)
        {
            // Puts one diagonal of the quad along the flare line. The factor 1.4, close to the
            // square root of 2, keeps the corners about as far from the centre as in the unrotated
            // quad.
            a = dy * h * 1.4f;
            b = dx * h * 1.4f;
        }
        // With the light at (2, 1), position 0.5 puts the element at (1, 0.5) and position 2 at
        // (-2, -1).
        const Vector3f c(p.x * (1.0f - element.position), p.y * (1.0f - element.position), p.z);
        ColorRGBAf color = element.color;
        // Intensity dims an element with its own colour in every case, but one tinted by the light
        // only when it has the fade flag.
        if (!element.useLightColor)
            color = color * intensity;
        else
        {
            color = ColorRGBAf(color.r * entry.color.r, color.g * entry.color.g, color.b * entry.color.b,
                               color.a * entry.color.a);
            if (element.fade)
                color = color * intensity;
        }
        // In front of the camera z, and with it h, is negative, so without rotation the first
        // corner is the upper right one. It takes uMax and 1 - vMin, since the layout counts v
        // from the top of the texture.
        const ColorRGBA32 c32(color);
        *out++ = Vertex{Vector3f(c.x - b, c.y - a, c.z), c32, uMax, 1.0f - vMin};
        *out++ = Vertex{Vector3f(c.x + a, c.y - b, c.z), c32, uMin, 1.0f - vMin};
        *out++ = Vertex{Vector3f(c.x + b, c.y + a, c.z), c32, uMin, 1.0f - vMax};
        *out++ = Vertex{Vector3f(c.x - a, c.y + b, c.z), c32, uMax, 1.0f - vMax};
    }
    return int(count * 4);
}

void FlareManager::RenderFlares()
{
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager ? renderManager->GetCurrentCamera() : nullptr;
    Material* material = GetFlareMaterial();
    Shader* shader = material ? material->GetShader() : nullptr;
    if (camera == nullptr || material == nullptr || shader == nullptr)
        return;
    // The fade advances here, before the brightness is read, so one call moves it by one step for
    // this camera.
    UpdateVisibility(*camera);
    auto brightnessIt = m_CameraBrightness.find(camera->GetInstanceID());
    if (brightnessIt == m_CameraBrightness.end())
        return;
    const std::vector<float>& brightness = brightnessIt->second;

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    // The vertices are built in view space already, so the view matrix must be identity while they
    // are drawn.
    device.SetViewMatrix(Matrix4x4f::identity.GetPtr());

    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    const float nearClip = camera->GetNear();
    const RenderSettings* settings = GetRenderSettings();
    static const int flareTextureID = FastPropertyName::GetID("_FlareTexture");
    Texture* previousTexture = nullptr;
    const ChannelAssigns* channels = nullptr;
    DynamicVBO& vbo = device.GetDynamicVBO();
    for (size_t i = 0; i < m_Entries.size() && i < brightness.size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        if (!entry.used || brightness[i] <= 0.0f)
            continue;
        Flare* flare = ResolveFlare(entry.flare);
        Texture* texture = flare ? static_cast<Texture*>(flare->texture) : nullptr;
        if (texture == nullptr)
            continue;
        // A directional light is placed twice the near distance away, so the near plane does not
        // cut it: near 0.3 gives 0.6. MultiplyVector3 leaves out the camera's translation, which a
        // direction must not take on.
        const Vector3f view = entry.directional ? worldToCamera.MultiplyVector3(-entry.position * (2.0f * nearClip))
                                                : worldToCamera.MultiplyPoint3(entry.position);
        // Consecutive flares with the same texture share the pass that was set for the first of
        // them, and its channels.
        if (texture != previousTexture)
        {
            if (Prismal::GlobalProperties)
            {
                Prismal::TextureDescription description;
                texture->Describe(description);
                Prismal::GlobalProperties->SetTexture(flareTextureID, &description);
            }
            channels = material->SetPassWithShader(0, shader, 0);
            previousTexture = texture;
        }
        if (channels == nullptr || flare->elements.empty())
            continue;
        // Uses the same limit as BuildFlareVertices, so the vertices written fit the reserved
        // chunk exactly.
        const uint32_t quads = uint32_t(std::min<size_t>(flare->elements.size(), kMaxElementQuads));
        void* memory = nullptr;
        if (!vbo.GetChunk(kFlareChannels, quads * 4, 0, DynamicVBO::kDrawQuads, &memory, nullptr))
            continue;
        // The vertices are written as whole structs, which works only if the stride of the format
        // equals the struct size. The chunk is already taken, so it is handed back empty before
        // moving on.
        if (GetDynamicVertexStride(kFlareChannels) != int(sizeof(Vertex)))
        {
            vbo.ReleaseChunk(0, 0);
            continue;
        }
        const float fog = settings && flare->useFog ? settings->CalcFogFactor(view.z) : 0.0f;
        // The flare strength of the render settings and this camera's fade multiply: 0.8 and 0.5
        // give an intensity of 0.4.
        const int vertices =
            BuildFlareVertices(*flare, view, entry.brightness * brightness[i], entry, fog, static_cast<Vertex*>(memory));
        vbo.ReleaseChunk(uint32_t(vertices), 0);
        vbo.DrawChunk(*channels);
    }
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}
