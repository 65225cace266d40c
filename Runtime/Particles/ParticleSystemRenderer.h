// ParticleSystemRenderer: draws the particles of the particle system on its GameObject and of
// every descendant system without a renderer of its own. The particles are gathered into one
// buffer in world space (or drawn in place when the system has them all), coloured and sized by
// the render-time modules, optionally sorted, and written into the device's dynamic buffer as
// camera-facing, stretched, horizontal or vertical quads, or as copies of up to four meshes.
// Several billboard renderers sharing a material are drawn in one chunk and one draw call.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;
class ParticleSystem;
struct ParticleBuffer;
struct ParticleSystemRendererHooks;

enum ParticleSystemRenderMode : int32_t
{
    kParticleModeBillboard = 0,
    kParticleModeStretched = 1,
    kParticleModeHorizontal = 2,
    kParticleModeVertical = 3,
    kParticleModeMesh = 4
};

enum ParticleSystemSortMode : int32_t
{
    kParticleSortNone = 0,
    kParticleSortByDistance = 1, // farthest first
    kParticleSortYoungestFirst = 2,
    kParticleSortOldestFirst = 3
};

// Per-particle values of one draw, indexed like the gathered (or own) particles.
struct ParticleRenderData
{
    ColorRGBA32* colors = nullptr;
    float* sizes = nullptr;
    float* frames = nullptr; // in [0, 1) normally; null unless a texture sheet is involved
    int32_t capacity = 0;    // the particles room was made for

    ParticleRenderData() = default;
    ParticleRenderData(const ParticleRenderData&) = delete;
    ParticleRenderData& operator=(const ParticleRenderData&) = delete;
    ~ParticleRenderData() { Free(); }
    // Room for colours and sizes of count particles; frames stay null.
    void Allocate(int count);
    void AllocateFrames();
    void Free();
};

// The settings the drawing reads.
struct ParticleSystemRendererSettings
{
    int32_t renderMode = kParticleModeBillboard;
    int32_t sortMode = kParticleSortNone;
    float maxParticleSize = 0.5f;      // share of the view's width at the particle's depth
    float cameraVelocityScale = 0.0f;  // share of the camera's velocity taken off stretched particles
    float velocityScale = 0.0f;        // stretched tail length per unit of speed
    float lengthScale = 2.0f;          // stretched tail length per unit of size
    float normalBlend = 0.0f;          // 0 corner directions .. 1 facing the camera
};

// What a billboard chunk writes per quad corner.
struct ParticleBillboardVertex
{
    Vector3f position; // view space
    Vector3f normal;   // world space
    ColorRGBA32 color;
    Vector2f uv;
    float nextU, nextV; // the next texture-sheet frame's corner
    float blend;        // towards the next frame
    float unused;
};
static_assert(sizeof(ParticleBillboardVertex) == 52, "a billboard vertex is 52 bytes");
enum : uint32_t
{
    kParticleBillboardChannels = 0x2F, // position, normal, colour, uv0, tangent
    kParticleMeshBaseChannels = 0x0D,  // position, colour, uv0
    kParticleBillboardsPerChunk = 5333,
    kParticleMeshChunkVertices = 65536,
    kParticleMeshChunkIndices = 32000
};

// The three mesh-particle vertex layouts, by the normal-and-tangent mask 0, 2 and 0x22.
struct ParticleMeshVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
struct ParticleMeshVertexNormal
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
};
struct ParticleMeshVertexNormalTangent
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
    float tangent[4];
};
static_assert(sizeof(ParticleMeshVertex) == 24, "a mesh-particle vertex without normals is 24 bytes");
static_assert(sizeof(ParticleMeshVertexNormal) == 36, "a mesh-particle vertex with normals is 36 bytes");
static_assert(sizeof(ParticleMeshVertexNormalTangent) == 52, "a mesh-particle vertex with tangents is 52 bytes");

// Built once per billboard draw.
struct BillboardParams
{
    Matrix4x4f viewMatrix;
    Vector3f cameraVelocity; // view space
    const class ParticleSystemRenderer* renderer = nullptr;
    int32_t tilesX = 1, tilesY = 1;
    float maxSizeSlope = 0.0f, maxSizeOffset = 0.0f;
    float frameCount = 1.0f;
    float invTilesX = 1.0f, invTilesY = 1.0f;
    Vector3f axisU, axisV; // view space
    bool usesFrames = false;
    float cornerWeight = 1.0f;
    Vector3f facing;

    // farPlaneWidth: the camera viewport's world width at its far clip distance.
    void Build(const Matrix4x4f& view, const ParticleSystemRendererSettings& settings, const Vector3f& cameraVelocityWorld,
               bool orthographic, float farPlaneWidth, float farClip, int tilesX, int tilesY, bool usesFrames);
};

// One usable mesh slot of a mesh-particle draw.
struct MeshParticleSource
{
    template<class T>
    struct Strided
    {
        const uint8_t* data = nullptr;
        int32_t stride = 0; // 0: every vertex reads the same value
        const T& operator[](size_t i) const { return *reinterpret_cast<const T*>(data + i * size_t(stride)); }
    };
    int32_t vertexCount = 0;
    Strided<Vector3f> positions;
    Strided<Vector3f> normals;
    Strided<float[4]> tangents;
    Strided<ColorRGBA32> colors;
    Strided<Vector2f> uvs;
    const uint16_t* indices = nullptr;
    int32_t indexCount = 0;
};

// Sort items: index and key, two 32-bit integers.
struct ParticleSortItem
{
    int32_t index;
    int32_t key;
};
static_assert(sizeof(ParticleSortItem) == 8, "a sort item is an index and a key");
// Item storage on the stack while count × item size + 15 alignment bytes fit in 1999 bytes.
constexpr size_t kParticleSortStackBytes = 1999;
constexpr size_t kParticleSortStackItems = (kParticleSortStackBytes - 15) / sizeof(ParticleSortItem);
static_assert(kParticleSortStackItems == 248, "248 sort items fit the stack budget");

class ParticleSystemRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer, 199, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kMaxMeshes = 4 };

    ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    // A loaded renderer builds the index lists of its stored meshes.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // A single render-queue entry: waits for the particle jobs and draws its own chunks.
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void UpdateRenderer() override;
    void UpdateTransformInfo() override;

    ParticleSystemRendererSettings& GetSettings() { return m_Settings; }
    const ParticleSystemRendererSettings& GetSettings() const { return m_Settings; }
    void SetRenderMode(int mode);
    int GetRenderMode() const { return m_Settings.renderMode; }
    // An unknown sort mode is refused with an error and leaves the mode as it was.
    bool SetSortMode(int mode);

    // Stores the mesh of a slot (null empties it) and builds the slot's index list from its
    // triangles. A mesh whose triangles name a vertex past its vertex count leaves the slot
    // without a list (unusable) and logs one error naming the mesh.
    void SetMesh(int slot, Mesh* mesh);
    Mesh* GetMesh(int slot) const;
    const dynamic_array<uint16_t>& GetMeshIndices(int slot) const { return m_MeshIndices[slot]; }
    // Builds the usable sources in slot order, stopping at the first unusable slot; the count.
    // A slot whose mesh changed its vertex count since its list was built is rebuilt first.
    int GetMeshSources(MeshParticleSource sources[kMaxMeshes]);

    // The particles' bounds in this renderer's space (set by the particle system's finish).
    void SetParticleBounds(const AABB& bounds);

    // ---- sorting ----
    static void SortParticles(const Matrix4x4f& matrix, ParticleBuffer& buffer, int sortMode,
                              ParticleRenderData& renderData, bool withRenderData);
    static void ComputeSortKeys(ParticleSortItem* items, const Matrix4x4f& matrix, const ParticleBuffer& buffer,
                                int sortMode);
    static void ApplyPermutation(ParticleSortItem* items, ParticleRenderData& renderData, ParticleBuffer& buffer,
                                 bool withRenderData);

    // ---- geometry ----
    // 4 × count vertices for particles first .. first + count − 1 (modes 0 to 3; others write nothing).
    static void GenerateBillboards(const BillboardParams& params, const ParticleSystemRendererSettings& settings,
                                   const Matrix4x4f& A, const Matrix4x4f& inverseViewRotation,
                                   const ParticleBuffer& buffer, const ParticleRenderData& renderData,
                                   ParticleBillboardVertex* vertices, size_t first, size_t count, int renderMode);
    // The source particle i uses: the first j with r ≤ (j + 1) / n.
    static int ChooseMeshSource(uint32_t randomSeed, int sourceCount);
    static int MeshSourceForRandom(float r, int sourceCount);
    // Draws every particle as a mesh copy, chunk by chunk; the device's view is savedView.
    static void RenderMeshParticles(const MeshParticleSource* sources, int sourceCount, const ParticleBuffer& buffer,
                                    const ParticleRenderData& renderData, const Matrix4x4f& savedView,
                                    const Matrix4x4f& localMatrix, const ChannelAssigns& channels);

    // ---- drawing ----
    // Draws count particles of system (its rendered count as root). With vertices the billboards
    // are written there instead and nothing is drawn.
    static void RenderParticles(ParticleSystem& system, ParticleSystemRenderer& renderer, const ChannelAssigns& channels,
                                ParticleBillboardVertex* vertices, int count);
    // The batch renderer's draw of a run of particle renderers.
    static void RenderMultiple(const BatchInstanceData* entries, size_t entryCount, const ChannelAssigns& channels);
    static void RenderBatch(const BatchInstanceData* entries, size_t entryCount, int particleCount,
                            const ChannelAssigns& channels);
    // Mesh-mode renderers draw their meshes themselves and never join a particle batch.
    static bool MayBatch(const BaseRenderer& renderer);

    // What the particle system asks of the renderer on a GameObject; installed by the program.
    static ParticleSystemRendererHooks GetHooks();

private:
    ParticleSystem* GetParticleSystem() const;
    bool BuildMeshIndices(int slot);

    ParticleSystemRendererSettings m_Settings;
    PPtr<Mesh> m_Meshes[kMaxMeshes];
    dynamic_array<uint16_t> m_MeshIndices[kMaxMeshes];
    uint32_t m_MeshIndicesVertexCount[kMaxMeshes] = {0, 0, 0, 0}; // the vertex count each list was checked against
    AABB m_ParticleBounds;
};

template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    static const char* const kMeshNames[kMaxMeshes] = {"m_Mesh", "m_Mesh1", "m_Mesh2", "m_Mesh3"};
    Super::Transfer(transfer);
    transfer.Transfer(m_Settings.renderMode, "m_RenderMode");
    int32_t sortMode = m_Settings.sortMode;
    transfer.Transfer(sortMode, "m_SortMode");
    transfer.Transfer(m_Settings.maxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_Settings.cameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_Settings.velocityScale, "m_VelocityScale");
    transfer.Transfer(m_Settings.lengthScale, "m_LengthScale");
    transfer.Transfer(m_Settings.normalBlend, "m_NormalDirection");
    for (int i = 0; i < kMaxMeshes; ++i)
        transfer.Transfer(m_Meshes[i], kMeshNames[i]);
    // An unknown sort mode is refused with its error; the renderer keeps the one it had.
    if (transfer.IsReading())
        SetSortMode(sortMode);
}
