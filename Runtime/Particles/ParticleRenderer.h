// ParticleRenderer: draws the legacy particles of the emitter on its GameObject, one quad per
// particle built in camera space into the device's dynamic buffer each time it is drawn: facing
// the camera (optionally sorted back to front), stretched along the velocity, or lying in a fixed
// horizontal or upright plane, with texture frames stepped over each particle's life. Its bounds
// follow the emitter's particle box, and it is in the renderer scene only while there are particles.
#pragma once

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Particles/ParticleStruct.h"
#include "Runtime/Utilities/Vector2.h"

class Camera;
class ParticleEmitter;

// Values of m_StretchParticles; any other value draws degenerate quads (nothing visible).
enum ParticleRenderMode
{
    kBillboard = 0,
    kStretchedForward = 1,
    kSortedBillboard = 2,
    kStretchedBackward = 3,
    kHorizontalBillboard = 4,
    kVerticalBillboard = 5
};

// One texture rectangle of the animation grid, in texture coordinates.
struct UVFrameRect
{
    float x, y, width, height;
};

// What is written per quad corner: the dynamic format of position, normal, colour and uv0.
struct ParticleVertex
{
    Vector3f position; // camera space
    Vector3f normal;   // always (0, 0, 1)
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(ParticleVertex) == 36, "the dynamic vertex of position, normal, colour and uv0");
enum : uint32_t { kParticleVertexChannels = 0xF };

// The serialized grid of animation frames.
struct ParticleUVAnimation
{
    int32_t xTile = 1;   // columns
    int32_t yTile = 1;   // rows
    float cycles = 1.0f; // plays of the whole sequence over a particle's life

    static const char* GetTypeString() { return "UVAnimation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(xTile, "x Tile", kDebugPropertyMask);
        transfer.Transfer(yTile, "y Tile", kDebugPropertyMask);
        transfer.Transfer(cycles, "cycles", kDebugPropertyMask);
    }
};

class ParticleRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer, 26, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    ParticleRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleRenderer() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The emitter's notification of every frame: the renderer refreshes its registration before
    // the next draw.
    void MarkParticlesChanged() { SetInUpdateList(true); }
    // The per-frame registration step: in the scene exactly while the emitter has particles.
    void UpdateRenderer() override;
    // The transform-and-bounds update: the box comes from the emitter, not from the quads.
    void UpdateTransformInfo() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    void BuildUVFrames();
    // Grows box by each moving particle's tail (the camera's movement is not considered).
    void AddStretchedTailsToBounds(const ParticleEmitter& emitter, MinMaxAABB& box) const;

    int GetRenderMode() const { return m_StretchParticles; }
    void SetRenderMode(int mode) { m_StretchParticles = mode; BoundsChanged(); }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float value) { m_LengthScale = value; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float value) { m_VelocityScale = value; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float value) { m_CameraVelocityScale = value; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float value) { m_MaxParticleSize = value; }
    // The grid takes effect at the next BuildUVFrames (as after loading).
    void SetUVAnimation(int xTile, int yTile, float cycles);
    const ParticleUVAnimation& GetUVAnimation() const { return m_UVAnimation; }
    int GetUVFrameCount() const { return m_UVFrameCount; }
    const UVFrameRect* GetUVFrames() const { return m_UVFrames.empty() ? nullptr : m_UVFrames.data(); }

    // Mode 2's back-to-front order: particles and their depths swapped together, farthest (most
    // negative) first, the order of equal depths kept. Coherent input costs about one pass; an
    // input with many inversions is finished by a stable sort, which gives the same order.
    // Returns the adjacent swaps made before any hand-over (at most SortSwapBudget).
    static size_t SortByDepth(ParticleArray& particles, float* depths);
    // Swaps of the plain adjacent sort before it hands over to the stable sort.
    static size_t SortSwapBudget(size_t count) { return 8 * count + 64; }

private:
    ParticleEmitter* GetEmitter() const;

    int32_t m_StretchParticles;   // a ParticleRenderMode
    float m_LengthScale;          // stretched modes: tail length per unit of size
    float m_VelocityScale;        // stretched modes: tail length per unit of speed (seconds)
    float m_MaxParticleSize;      // largest on-screen size, fraction of the viewport width
    ParticleUVAnimation m_UVAnimation;
    float m_CameraVelocityScale;  // stretched modes: share of the camera's velocity taken off

    // Not serialized.
    int32_t m_UVFrameCount;       // xTile × yTile, or 0 for a single frame
    dynamic_array<UVFrameRect> m_UVFrames; // m_UVFrameCount rectangles; empty without animation
};

template<class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles", kDebugPropertyMask);
    transfer.Transfer(m_LengthScale, "m_LengthScale", kDebugPropertyMask);
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_UVAnimation, "UV Animation");
}
