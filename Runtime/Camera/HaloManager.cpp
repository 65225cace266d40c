/*
 * Keeps a list of halo records and draws them, once per call of the render callback, as one
 * triangle strip in the device's dynamic vertex buffer. Lights reach the list through three
 * function pointers that PostInitializeClass installs; each looks the manager up again, so a call
 * without a manager does nothing. AwakeFromLoad registers the object as a camera renderable, and
 * the destructor undoes that. When drawing, the CPU moves each halo into camera space, culls and
 * fades it, and packs the survivors at the front of the chunk before the draw.
 */
#include "Runtime/Camera/HaloManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightEffects.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include <algorithm>

namespace
{
// Position, colour and uv0 in the dynamic format.
const uint32_t kHaloChannels = (1u << 0) | (1u << 2) | (1u << 3);
const int kHaloQueue = 3000;

int AddHaloOfLight()
{
    // A light that gets 0 back holds a handle that matches no record, because AddHalo numbers from
    // 1.
    HaloManager* manager = GetHaloManagerPtr();
    return manager ? manager->AddHalo() : 0;
}

void UpdateHaloOfLight(int handle, const Vector3f& position, ColorRGBA32 color, float size, uint32_t layerMask)
{
    if (HaloManager* manager = GetHaloManagerPtr())
        manager->UpdateHalo(handle, position, color, size, layerMask);
}

void DeleteHaloOfLight(int handle)
{
    if (HaloManager* manager = GetHaloManagerPtr())
        manager->DeleteHalo(handle);
}
} // namespace

HaloManager::HaloManager(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
}

HaloManager::~HaloManager()
{
    // The render manager keeps a plain pointer to this object, so it must be told before the
    // object goes; it may itself be gone already, hence the test.
    if (m_Registered)
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->RemoveCameraRenderable(this);
}

void HaloManager::PostInitializeClass()
{
    // Reads the whole table, changes the three halo entries and writes it back, so anything else
    // stored in it stays as it was.
    LightEffectsCalls calls = GetLightEffectsCalls();
    calls.addHalo = &AddHaloOfLight;
    calls.updateHalo = &UpdateHaloOfLight;
    calls.deleteHalo = &DeleteHaloOfLight;
    SetLightEffectsCalls(calls);
}

void HaloManager::CleanupClass()
{
    // Clears the same three entries, so that lights no longer hold pointers to the functions
    // above.
    LightEffectsCalls calls = GetLightEffectsCalls();
    calls.addHalo = nullptr;
    calls.updateHalo = nullptr;
    calls.deleteHalo = nullptr;
    SetLightEffectsCalls(calls);
}

void HaloManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Awake can run more than once; the flag keeps the object from being added twice. It is raised
    // only after a registration, so without a render manager a later awake tries again.
    if (m_Registered)
        return;
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        manager->AddCameraRenderable(this, kHaloQueue);
        m_Registered = true;
    }
}

int HaloManager::AddHalo()
{
    Halo halo;
    // Records are appended and erasing keeps their order, so handles ascend through the list and
    // the last is the highest: with 1, 2 and 5 present, the next is 6.
    halo.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(halo);
    return halo.handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size, uint32_t layerMask)
{
    // Linear search; an unknown handle, 0 included, falls through and changes nothing.
    for (Halo& halo : m_Halos)
        if (halo.handle == handle)
        {
            halo.position = position;
            halo.color = color;
            halo.size = size;
            halo.layerMask = layerMask;
            return;
        }
}

void HaloManager::DeleteHalo(int handle)
{
    // Later records move down without changing order, which AddHalo relies on when it reads the
    // last handle. An unknown handle erases nothing.
    m_Halos.erase(std::remove_if(m_Halos.begin(), m_Halos.end(), [handle](const Halo& h) { return h.handle == handle; }),
                  m_Halos.end());
}

void HaloManager::SetHaloMaterial(Material* material)
{
    // Passing null brings back the built-in material at the next GetHaloMaterial.
    m_Material = material;
}

Material* HaloManager::GetHaloMaterial()
{
    if (Material* material = m_Material)
        return material;
    Shader* shader = dynamic_cast<Shader*>(
        GetBuiltinResourceManager().GetResource(Shader::GetClassIDStatic(), "Internal-Halo.shader"));
    // The failure is not remembered, so each later call looks for the shader again.
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kHideAndDontSave);
    m_Material = material;
    return material;
}

bool HaloManager::BuildHaloVertices(const Halo& halo, const Matrix4x4f& worldToCamera, uint32_t cullingMask,
                                    Vertex* out)
{
    // In camera space the view runs along negative z: a halo of size 2 at z = -1 is culled below,
    // while one at z = -2 just passes. Nothing is written to out before the cull.
    const Vector3f v = worldToCamera.MultiplyPoint3(halo.position);
    const float s = halo.size;
    // Behind the camera, or nearer than its own size: the glow would fill the view.
    if (v.z > -s || (halo.layerMask & cullingMask) == 0)
        return false;
    ColorRGBA32 color = halo.color;
    if (v.z > -2.0f * s)
    {
        // Fades in between one and two sizes in front of the camera.
        float x = 255.0f * (-v.z / s - 1.0f) + 0.5f;
        // With this step the cast rounds down for negative values too, instead of toward zero.
        if (x < 0.0f)
            x -= 0.99999994f;
        // k runs from 1 at one size away to 256 at two sizes, where the scaling changes nothing.
        // For size 2 at z = -3, x is 128 and k is 129, so a channel of 200 becomes 200 * 129 / 256
        // = 100.
        const int k = int(x) + 1;
        color.r = uint8_t(color.r * k / 256);
        color.g = uint8_t(color.g * k / 256);
        color.b = uint8_t(color.b * k / 256);
        color.a = uint8_t(color.a * k / 256);
    }
    // The centre sits a third of the size nearer to the camera than the rim, which makes the fan a
    // shallow cone.
    const Vector3f centre(v.x, v.y, v.z + 0.333f * s);
    auto put = [&out, color](const Vector3f& p, float u, float w) { *out++ = Vertex{p, color, u, w}; };
    // Going back to the centre before each rim point lets a strip act as a fan: every second
    // triangle has the centre twice and covers nothing.
    auto rim = [&](float dx, float dy, float u, float w) {
        put(centre, 0.5f, 0.5f);
        put(Vector3f(v.x + dx, v.y + dy, v.z), u, w);
    };
    // Both ends carry the centre twice, so that consecutive halos join with degenerate triangles.
    put(centre, 0.5f, 0.5f);
    put(centre, 0.5f, 0.5f);
    put(Vector3f(v.x - s, v.y, v.z), 0.0f, 0.5f);
    rim(-s, -s, 0.0f, 0.0f);
    rim(0.0f, -s, 0.5f, 0.0f);
    rim(s, -s, 1.0f, 0.0f);
    rim(s, 0.0f, 1.0f, 0.5f);
    rim(s, s, 1.0f, 1.0f);
    rim(0.0f, s, 0.5f, 1.0f);
    rim(-s, s, 0.0f, 1.0f);
    // Closes the fan at the left point where it began. The total is 2 + 1 + 8 * 2 + 2 = 21
    // vertices, which must stay equal to kVerticesPerHalo.
    rim(-s, 0.0f, 0.0f, 0.5f);
    put(centre, 0.5f, 0.5f);
    put(centre, 0.5f, 0.5f);
    return true;
}

void HaloManager::RenderRenderable(bool replacementGiven)
{
    if (m_Halos.empty() || replacementGiven)
        return;
    Material* material = GetHaloMaterial();
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager ? renderManager->GetCurrentCamera() : nullptr;
    if (material == nullptr || camera == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    // The cap bounds the chunk at 3120 * 21 = 65520 vertices.
    const size_t count = std::min<size_t>(m_Halos.size(), kMaxHalos);
    void* memory = nullptr;
    if (!vbo.GetChunk(kHaloChannels, uint32_t(count * kVerticesPerHalo), 0, DynamicVBO::kDrawTriangleStrip, &memory,
                      nullptr))
        return;
    // The vertices are written through a Vertex pointer, so the device's layout must have the same
    // size. The chunk is already taken here and is released empty before leaving.
    if (GetDynamicVertexStride(kHaloChannels) != int(sizeof(Vertex)))
    {
        vbo.ReleaseChunk(0, 0);
        return;
    }
    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    const uint32_t cullingMask = camera->GetCullingMask();
    Vertex* vertices = static_cast<Vertex*>(memory);
    uint32_t emitted = 0;
    // A culled halo does not advance emitted, so the next visible one uses its slot and the strip
    // has no gaps. With three halos and the second culled, 42 vertices are kept.
    for (size_t i = 0; i < count; ++i)
        if (BuildHaloVertices(m_Halos[i], worldToCamera, cullingMask, vertices + emitted * kVerticesPerHalo))
            ++emitted;
    vbo.ReleaseChunk(emitted * kVerticesPerHalo, 0);

    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    // The vertices are already in camera space, so the camera's view must not be applied again.
    // Both matrices are put back afterwards for whatever draws next.
    device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
    if (const ChannelAssigns* channels = material->SetPassWithShader(0, material->GetShader(), 0))
        vbo.DrawChunk(*channels);
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

HaloManager* GetHaloManagerPtr()
{
    // Null when the slot is empty or holds an object of another type.
    return dynamic_cast<HaloManager*>(GetGameManagerSlot(kHaloManager));
}
