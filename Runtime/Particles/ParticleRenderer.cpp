/*
 * Turns the particle array of the emitter on the same GameObject into camera-space quads, and
 * keeps the renderer's bounds and scene registration in step with that array. UpdateRenderer looks
 * at the array and marks the bounds dirty, UpdateTransformInfo then rebuilds the boxes from the
 * emitter's update info, and Render builds and draws four vertices per particle. The particles
 * stay the emitter's property, yet depth sorting reorders them in place, so each frame starts from
 * the last frame's order. Texture animation reads a table of cells that BuildUVFrames must have
 * filled from the tile counts beforehand. The sort buffers are function-local statics shared by
 * all renderers.
 */
#include "Runtime/Particles/ParticleRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Particles/ParticleEmitter.h"
#include "Runtime/Utilities/Quaternion.h"

namespace
{
// Half the diagonal of a unit square: a quad of size s turned any way stays within 0.70710677 s
// of its centre.
const float kHalfDiagonal = 0.70710677f;

// Mode 2's depths, grown to the largest particle count seen and never shrunk. Main thread only.
dynamic_array<float>& SortDepths()
{
    static dynamic_array<float> depths(kMemParticles);
    return depths;
}

// Scratch of the stable sort: the order as indices and a copy of the particles.
struct SortScratch
{
    // After the sort, order[i] is the old index of the particle that belongs at place i.
    dynamic_array<uint32_t> order{kMemParticles};
    dynamic_array<Particle> particles{kMemParticles};
    dynamic_array<float> depths{kMemParticles};
};
SortScratch& GetSortScratch()
{
    static SortScratch scratch;
    return scratch;
}

// Sorts by depth ascending, keeping the order of equal depths. A depth that is not a number (a
// particle gone astray) goes last, so that the comparison stays a strict weak order.
void StableSortByDepth(ParticleArray& particles, float* depths)
{
    const size_t count = particles.size();
    SortScratch& scratch = GetSortScratch();
    scratch.order.resize(count);
    for (size_t i = 0; i < count; ++i)
        scratch.order[i] = uint32_t(i);
    // Any comparison with NaN is false, so a NaN on the left never comes first, and one on the
    // right loses to any number. Two NaNs count as equal. Depths 2, NaN, 1 give the order 2, 0, 1.
    std::stable_sort(scratch.order.begin(), scratch.order.end(), [depths](uint32_t a, uint32_t b) {
        const float da = depths[a], db = depths[b];
        if (std::isnan(db))
            return !std::isnan(da);
        return da < db;
    });
    // Both arrays are gathered from copies because writing in place would destroy values still
    // needed: with order 2, 0, 1 the first write overwrites particle 0, which place 1 reads next.
    scratch.particles.assign(particles.begin(), particles.end());
    // The length comes from the particle count, as the depth buffer may be longer and hold stale
    // values past it.
    scratch.depths.assign(depths, depths + count);
    for (size_t i = 0; i < count; ++i)
    {
        particles[i] = scratch.particles[scratch.order[i]];
        depths[i] = scratch.depths[scratch.order[i]];
    }
}

Vector3f CameraForward(Camera& camera)
{
    Transform* transform = camera.QueryComponent<Transform>();
    return transform != nullptr ? RotateVectorByQuat(transform->GetRotation(), Vector3f(0.0f, 0.0f, 1.0f))
                                : Vector3f(0.0f, 0.0f, 1.0f);
}

// Frame of a particle's texture animation: its spent share of life over the whole sequence.
uint32_t AnimationFrame(const Particle& p, float totalFrames, uint32_t frameCount)
{
    // InitParticleEnergy gives a newborn more energy than startEnergy, so the ratio can begin
    // above 1; the clamp holds such a particle on frame 0.
    float alive = p.energy / p.startEnergy;
    // Not a number (no start energy) counts as no life left, as a negative ratio does.
    if (!(alive > 0.0f))
        alive = 0.0f;
    else if (alive > 1.0f)
        alive = 1.0f;
    // frameCount must not be 0, which Render checks before calling. With 8 frames and 2 cycles
    // totalFrames is 16: a particle at three quarters of its life gives 12 % 8 = 4. With no life
    // left the result is 16 % 8 = 0, so the modulo also keeps the index inside the table.
    return TruncateToUnsigned((1.0f - alive) * totalFrames) % frameCount;
}
} // namespace

ParticleRenderer::ParticleRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererParticle, label, mode), m_StretchParticles(kBillboard), m_LengthScale(2.0f),
      m_VelocityScale(0.0f), m_MaxParticleSize(0.25f), m_CameraVelocityScale(0.0f), m_UVFrameCount(0),
      m_UVFrames(kMemParticles)
{
    // Out of the renderer scene until the emitter has particles.
    m_HasContent = false;
}

ParticleRenderer::~ParticleRenderer() = default;

// Restores the settings but leaves the built frame table alone; that follows at the next
// BuildUVFrames.
void ParticleRenderer::Reset()
{
    Super::Reset();
    m_StretchParticles = kBillboard;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_UVAnimation = ParticleUVAnimation();
    m_CameraVelocityScale = 0.0f;
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a comparison so that NaN becomes 0 along with negative values.
    m_MaxParticleSize = m_MaxParticleSize > 0.0f ? m_MaxParticleSize : 0.0f;
    // Tile counts are divisors in BuildUVFrames, hence at least 1.
    m_UVAnimation.xTile = std::max<int32_t>(1, m_UVAnimation.xTile);
    m_UVAnimation.yTile = std::max<int32_t>(1, m_UVAnimation.yTile);
    m_UVAnimation.cycles = m_UVAnimation.cycles > 0.0f ? m_UVAnimation.cycles : 0.0f;
}

void ParticleRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The table is derived from the tile counts, so it is rebuilt once they have been loaded.
    BuildUVFrames();
}

// Stores the values as given. BuildUVFrames raises tile counts below 1 and brings the table in
// line with them.
void ParticleRenderer::SetUVAnimation(int xTile, int yTile, float cycles)
{
    m_UVAnimation.xTile = xTile;
    m_UVAnimation.yTile = yTile;
    m_UVAnimation.cycles = cycles;
}

void ParticleRenderer::BuildUVFrames()
{
    ParticleUVAnimation& uv = m_UVAnimation;
    if (uv.xTile <= 0)
        uv.xTile = 1;
    if (uv.yTile <= 0)
        uv.yTile = 1;
    // A grid too large for a frame count in 32 bits has no useful frames either.
    const int64_t frames = int64_t(uv.xTile) * int64_t(uv.yTile);
    // A count of 0 tells Render to use the whole texture, which is also right for a 1 by 1 grid.
    // The product was taken in 64 bits, so two large tile counts cannot overflow before this test.
    m_UVFrameCount = frames == 1 || frames > int64_t(kMaxParticleCount) * 64 ? 0 : int32_t(frames);
    m_UVFrames.resize(size_t(m_UVFrameCount));
    const float width = 1.0f / float(uv.xTile), height = 1.0f / float(uv.yTile);
    for (int32_t i = 0; i < m_UVFrameCount; ++i)
    {
        // Frame 0 is the top-left cell; frames run left to right, then top to bottom.
        const int32_t column = i % uv.xTile, row = i / uv.xTile;
        UVFrameRect& frame = m_UVFrames[size_t(i)];
        frame.x = float(column) / float(uv.xTile);
        // Texture v grows upwards while rows count downwards, so row 0 gets the highest y. In a
        // grid of 4 by 2, frame 5 is column 1, row 1: x = 0.25 and y = 0.5 - 0.5 = 0.
        frame.y = (1.0f - height) - float(row) / float(uv.yTile);
        frame.width = width;
        frame.height = height;
    }
}

// Looked up on each call and not cached, so callers must handle null: the GameObject or the
// emitter may be absent.
ParticleEmitter* ParticleRenderer::GetEmitter() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr
               ? static_cast<ParticleEmitter*>(gameObject->QueryComponentDerivedFrom(ParticleEmitter::GetClassIDStatic()))
               : nullptr;
}

void ParticleRenderer::UpdateRenderer()
{
    if (ParticleEmitter* emitter = GetEmitter())
    {
        const bool hasParticles = !emitter->GetParticles().empty();
        // Registration follows the particles: an emitter that has run empty takes the renderer out
        // of the scene, and the first new particle brings it back.
        UpdateSceneRegistration(hasParticles);
        if (hasParticles)
            BoundsChanged();
    }
    else
        SetInUpdateList(false);
    Super::UpdateRenderer();
}

void ParticleRenderer::AddStretchedTailsToBounds(const ParticleEmitter& emitter, MinMaxAABB& box) const
{
    for (const Particle& p : emitter.GetParticles())
    {
        const float speedSquared = SqrMagnitude(p.velocity);
        // The negated test also skips a NaN speed, and keeps the division below away from 0.
        if (!(speedSquared > 1e-5f))
            continue;
        // In seconds, so that the tail measures speed * m_VelocityScale + m_LengthScale * size. At
        // speed 4, size 1 and scales 0.5 and 2, the time is 0.5 + 2 / 4 = 1 and the tail is 4
        // units long.
        const float tailTime = m_VelocityScale + m_LengthScale * p.size / std::sqrt(speedSquared);
        box.Encapsulate(p.position - p.velocity * tailTime);
    }
}

void ParticleRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_TransformInfo;
    Transform* transform = QueryComponent<Transform>();
    if (m_TransformDirty)
        UpdateWorldMatrix(transform);
    if (!m_BoundsDirty)
        return;
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr)
    {
        info.worldAABB = AABB();
        info.localAABB = AABB();
        return;
    }
    const ParticleUpdateInfo& update = emitter->GetUpdateInfo();
    MinMaxAABB box = update.bounds;
    if (m_StretchParticles == kStretchedBackward)
        AddStretchedTailsToBounds(*emitter, box);
    // No particle has grown the box yet: it stands at the particles' origin.
    if (!box.IsValid())
        box = MinMaxAABB(Vector3f::zero, Vector3f::zero);
    // The box so far encloses points, not quads; the margin adds the quads' reach. A largest size
    // of 2 widens it by about 1.414 on each side.
    const float margin = kHalfDiagonal * update.maxParticleSize;
    const Vector3f grow(margin, margin, margin);
    box.m_Min -= grow;
    box.m_Max += grow;

    // Scale is left out both ways: particles are sized in their own units.
    Vector3f position(0.0f, 0.0f, 0.0f);
    // Without a Transform the pose stays at the origin unrotated, and the local and world boxes
    // coincide.
    Quaternionf rotation = Quaternionf::identity();
    if (transform != nullptr)
        transform->GetPositionAndRotation(position, rotation);
    if (update.useWorldSpace)
    {
        // The box is already in the space the particles are simulated in; only the other one is
        // derived, through the Transform's pose.
        info.worldAABB = AABB(box);
        InverseTransformAABB(info.worldAABB, position, rotation, info.localAABB);
    }
    else
    {
        info.localAABB = AABB(box);
        TransformAABB(info.localAABB, position, rotation, info.worldAABB);
    }
}

// Reorders particles and depths together, so depths[i] belongs to particles[i] at each step, and
// returns the number of adjacent swaps made. The stable sort's moves are not counted.
size_t ParticleRenderer::SortByDepth(ParticleArray& particles, float* depths)
{
    const size_t count = particles.size();
    if (count < 2)
        return 0;
    // Gnome sort: the order persists in the emitter's array, so a coherent frame costs about one
    // pass. Unsorted input would cost a swap per inversion (about 1.3e8 for 16250 reversed
    // particles); past the budget a stable sort finishes. The adjacent swaps never pass equal
    // depths, so the stable sort of the partly sorted array gives the gnome sort's order.
    const size_t budget = SortSwapBudget(count);
    size_t swaps = 0;
    size_t i = 0;
    while (i + 1 < count)
    {
        // Everything up to i is in order. After a swap the smaller depth may also belong before
        // its left neighbour, hence the step back. Depths 3, 1, 2 become 1, 3, 2, then 1, 2, 3, in
        // two swaps. At the front there is no neighbour to check, so i goes straight to 1.
        if (depths[i] > depths[i + 1])
        {
            if (swaps == budget)
            {
                StableSortByDepth(particles, depths);
                return swaps;
            }
            ++swaps;
            std::swap(particles[i], particles[i + 1]);
            std::swap(depths[i], depths[i + 1]);
            if (i > 0)
                --i;
            else
                i = 1;
        }
        else
            ++i;
    }
    return swaps;
}

void ParticleRenderer::Render(int, const ChannelAssigns& channels)
{
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr || emitter->GetParticles().empty())
        return;
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    // Not const: the sorted mode rearranges the emitter's own array, so a particle's index does
    // not survive a draw.
    ParticleArray& particles = emitter->GetParticles();
    const size_t count = particles.size();
    const ParticleUpdateInfo& update = emitter->GetUpdateInfo();
    // A local copy, because modes that share their corner code are merged below while the setting
    // must stay.
    int mode = m_StretchParticles;

    // The plane axes of the lying and upright quads.
    Vector3f right(0.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 0.0f);
    if (mode == kHorizontalBillboard)
    {
        right = Vector3f(1.0f, 0.0f, 0.0f);
        up = Vector3f(0.0f, 0.0f, 1.0f);
    }
    else if (mode == kVerticalBillboard)
    {
        const Vector3f f = CameraForward(*camera);
        // This is cross(world up, f), the camera's right flattened to the ground: looking along +z
        // gives +x. Looking straight up or down leaves no length, and a zero axis then collapses
        // the upright quads, which would be edge-on anyway.
        const Vector3f across(f.z, 0.0f, -f.x);
        const float length = Magnitude(across);
        right = length > 1e-5f ? across / length : Vector3f(0.0f, 0.0f, 0.0f);
        up = Vector3f(0.0f, 1.0f, 0.0f);
    }

    GfxDevice& device = GetGfxDevice();
    Matrix4x4f toCamera = device.GetViewMatrix();
    Vector3f cameraVelocity = camera->GetVelocity();
    if (!update.useWorldSpace)
    {
        if (Transform* transform = QueryComponent<Transform>())
        {
            // Particles simulated in local space pass through the Transform first. Its scale is
            // left out, as it is for the bounds.
            toCamera = toCamera * transform->GetLocalToWorldMatrixNoScale();
            // The stretched modes subtract this from particle velocities, so both must be in the
            // same space.
            cameraVelocity = transform->InverseTransformDirection(cameraVelocity);
        }
    }

    // Largest size at camera-space depth z (negative in front): a share of the viewport's width
    // at that depth.
    const float farWidth = camera->CalculateFarPlaneWorldSpaceLength();
    // The limit is depth * k1 + k0. In perspective, a far width of 1000 at far distance 500 with a
    // share of 0.25 gives k1 = -0.5, so at z = -10, where the view is 20 wide, the limit is 5. An
    // orthographic view is equally wide at any depth, so only k0 is set.
    float k1 = 0.0f, k0 = 0.0f;
    if (camera->GetOrthographic())
        k0 = farWidth * m_MaxParticleSize;
    else
        k1 = -(farWidth * m_MaxParticleSize) / camera->GetFar();

    if (mode == kSortedBillboard)
    {
        dynamic_array<float>& depths = SortDepths();
        if (depths.size() < count)
            depths.resize(count);
        const Matrix4x4f& m = toCamera;
        for (size_t i = 0; i < count; ++i)
        {
            const Vector3f& p = particles[i].position;
            // Only the z row counts, and its translation is left out: it would shift all depths
            // equally and not alter their order.
            depths[i] = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z;
        }
        // Camera z is negative in front, so ascending order puts the farthest particle first, as
        // back-to-front blending needs: -10 is drawn before -2.
        SortByDepth(particles, depths.data());
    }
    // From here on a sorted billboard differs from a plain one only by the order already made, and
    // an upright quad from a lying one only by its axes.
    if (mode == kSortedBillboard)
        mode = kBillboard;
    else if (mode == kVerticalBillboard)
        mode = kHorizontalBillboard;

    // Cut to whole frames: 8 frames over 1.5 cycles are 12, over 0.3 cycles 2.
    const float totalFrames = float(int(float(m_UVFrameCount) * m_UVAnimation.cycles));
    const uint32_t frameCount = uint32_t(m_UVFrameCount);

    DynamicVBO& vbo = device.GetDynamicVBO();
    const uint32_t vertexCount = uint32_t(count) * 4;
    void* memory = nullptr;
    // Nothing on the device has been changed yet, so a failed request can simply return.
    if (!vbo.GetChunk(kParticleVertexChannels, vertexCount, 0, DynamicVBO::kDrawQuads, &memory, nullptr))
        return;
    ParticleVertex* out = static_cast<ParticleVertex*>(memory);
    const Vector3f normal(0.0f, 0.0f, 1.0f);

    for (size_t index = 0; index < count; ++index)
    {
        const Particle& p = particles[index];
        const Vector3f c = toCamera.MultiplyPoint3(p.position);
        // Each mode fills these in the order of uv below: for an unrotated quad top left, top
        // right, bottom right, bottom left. Changing one order without the other twists the
        // texture.
        Vector3f corners[4];
        auto halfSize = [&](float depth) { return std::min(p.size, depth * k1 + k0) * 0.5f; };

        if (mode == kBillboard)
        {
            const float h = halfSize(c.z);
            if (p.rotation == 0.0f)
            {
                corners[0] = c + Vector3f(-h, h, 0.0f);
                corners[1] = c + Vector3f(h, h, 0.0f);
                corners[2] = c + Vector3f(h, -h, 0.0f);
                corners[3] = c + Vector3f(-h, -h, 0.0f);
            }
            else
            {
                // A clockwise turn in radians of the corners above: at a quarter turn the top-left
                // corner lands at the top right. With cs = 1 and sn = 0 it reduces to the
                // unrotated case.
                const float cs = std::cos(p.rotation), sn = std::sin(p.rotation);
                corners[0] = c + Vector3f(-cs + sn, sn + cs, 0.0f) * h;
                corners[1] = c + Vector3f(cs + sn, cs - sn, 0.0f) * h;
                corners[2] = c + Vector3f(cs - sn, -sn - cs, 0.0f) * h;
                corners[3] = c + Vector3f(-cs - sn, sn - cs, 0.0f) * h;
            }
        }
        else if (mode == kHorizontalBillboard)
        {
            const Vector3f& pos = p.position;
            if (p.rotation == 0.0f)
            {
                // The depth is taken half a diagonal beyond the centre, which loosens the
                // perspective limit a little: size 2 at z = -10 is measured at about -11.41.
                const float h = halfSize(c.z - kHalfDiagonal * p.size);
                const Vector3f hr = right * h, hu = up * h;
                // Lying and upright quads are not parallel to the screen, so each corner is
                // transformed by itself; a billboard needs only its centre transformed.
                corners[0] = toCamera.MultiplyPoint3(pos - hr + hu);
                corners[1] = toCamera.MultiplyPoint3(pos + hr + hu);
                corners[2] = toCamera.MultiplyPoint3(pos + hr - hu);
                corners[3] = toCamera.MultiplyPoint3(pos - hr - hu);
            }
            else
            {
                const float h = halfSize(c.z);
                const float cs = std::cos(p.rotation), sn = std::sin(p.rotation);
                corners[0] = toCamera.MultiplyPoint3(pos + (right * (-cs + sn) + up * (sn + cs)) * h);
                corners[1] = toCamera.MultiplyPoint3(pos + (right * (cs + sn) + up * (cs - sn)) * h);
                corners[2] = toCamera.MultiplyPoint3(pos + (right * (cs - sn) + up * (-sn - cs)) * h);
                corners[3] = toCamera.MultiplyPoint3(pos + (right * (-cs - sn) + up * (sn - cs)) * h);
            }
        }
        else if (mode == kStretchedBackward || mode == kStretchedForward)
        {
            const Vector3f v = p.velocity - cameraVelocity * m_CameraVelocityScale;
            const float speedSquared = SqrMagnitude(v);
            // A particle almost at rest relative to v gets 0: both ends then coincide and the quad
            // has no area.
            const float k = speedSquared > 1e-5f ? m_VelocityScale + m_LengthScale * p.size / std::sqrt(speedSquared) : 0.0f;
            Vector3f end;
            float nx = 0.0f, ny = 0.0f;
            if (mode == kStretchedBackward)
            {
                end = toCamera.MultiplyPoint3(p.position - v * k);
                // Across the tail as seen from the eye: the x and y of cross(C, C - T).
                const Vector3f across = Cross(c, c - end);
                // Zero when the tail lies along the line of sight. The normal then stays 0 and the
                // quad has no width, instead of being divided by 0.
                const float lengthSquared = across.x * across.x + across.y * across.y;
                if (lengthSquared != 0.0f)
                {
                    const float length = std::sqrt(lengthSquared);
                    nx = across.x / length;
                    ny = across.y / length;
                }
            }
            else
            {
                end = toCamera.MultiplyPoint3(p.position + v * k);
                float dx = end.x - c.x, dy = end.y - c.y;
                // Motion straight towards or away from the eye has no direction on screen; a
                // horizontal one is assumed, which makes the width vertical.
                if (dx * dx + dy * dy < 1e-5f)
                {
                    dx = 1.0f;
                    dy = 0.0f;
                }
                const float length = std::sqrt(dx * dx + dy * dy);
                // The screen direction turned by a quarter: for (3, 4) the unit normal is (-0.8,
                // 0.6).
                nx = -dy / length;
                ny = dx / length;
            }
            // One half-width, limited at the far end's depth, serves both ends, so the quad does
            // not taper in camera space.
            const float h = halfSize(end.z);
            // Corners 0 and 3 sit at the particle, 1 and 2 at the stretched end, so u runs from 0
            // at the particle to 1 at that end.
            corners[0] = Vector3f(c.x + nx * h, c.y + ny * h, c.z);
            corners[1] = Vector3f(end.x + nx * h, end.y + ny * h, end.z);
            corners[2] = Vector3f(end.x - nx * h, end.y - ny * h, end.z);
            corners[3] = Vector3f(c.x - nx * h, c.y - ny * h, c.z);
        }
        else
        {
            // An unknown mode draws nothing visible, but still fills its four vertices so that the
            // chunk holds no stale data.
            for (Vector3f& corner : corners)
                corner = Vector3f(0.0f, 0.0f, 0.0f);
        }

        Vector2f uv[4];
        if (frameCount == 0)
        {
            uv[0] = Vector2f(0.0f, 1.0f);
            uv[1] = Vector2f(1.0f, 1.0f);
            uv[2] = Vector2f(1.0f, 0.0f);
            uv[3] = Vector2f(0.0f, 0.0f);
        }
        else
        {
            const UVFrameRect& r = m_UVFrames[AnimationFrame(p, totalFrames, frameCount)];
            uv[0] = Vector2f(r.x, r.y + r.height);
            uv[1] = Vector2f(r.x + r.width, r.y + r.height);
            uv[2] = Vector2f(r.x + r.width, r.y);
            uv[3] = Vector2f(r.x, r.y);
        }
        for (int corner = 0; corner < 4; ++corner)
        {
            ParticleVertex& vertex = out[index * 4 + size_t(corner)];
            vertex.position = corners[corner];
            vertex.normal = normal;
            vertex.color = p.color;
            vertex.uv = uv[corner];
        }
    }
    // Must match the number requested: each particle has written four vertices, collapsed quads
    // included.
    vbo.ReleaseChunk(vertexCount, 0);

    // The quads are in camera space already: drawn with the identity view (and so world) matrix.
    const Matrix4x4f savedView = device.GetViewMatrix();
    device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
    if (const CustomPropertyBlock* properties = GetCustomProperties())
        device.SetMaterialProperties(*properties);
    vbo.DrawChunk(channels);
    // Put back so that whatever is drawn next does not inherit the identity view.
    device.SetViewMatrix(savedView.GetPtr());
}
