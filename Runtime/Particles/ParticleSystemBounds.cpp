// Bounds of a particle system: the box of its particles (with the tails of stretched billboards),
// or, when the system allows it, a box derived from its settings alone so that it does not change
// from frame to frame; both get a margin for the particles' size.
#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Quaternion.h"

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

void Extend(Vector3f& min, Vector3f& max, const Vector3f& p)
{
    min = Min(min, p);
    max = Max(max, p);
}
} // namespace

bool ParticleSystem::UseProceduralBounds() const
{
    ParticleSystemRendererInfo renderer;
    if (FindRenderer(renderer) && renderer.renderMode == 1)
        return false;
    return state->proceduralBoundsAllowed && !state->isSubEmitterChild;
}

void ParticleSystem::UpdateBounds(const ParticleBuffer& buffer)
{
    ParticleRuntimeState& s = *state;
    const size_t count = buffer.GetCount();
    if (count == 0)
    {
        s.boundsMin = s.boundsMax = Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    Vector3f min(kInfinity, kInfinity, kInfinity);
    Vector3f max(-kInfinity, -kInfinity, -kInfinity);
    if (!UseProceduralBounds())
    {
        for (size_t i = 0; i < count; ++i)
            Extend(min, max, buffer.position[i]);
        ParticleSystemRendererInfo renderer;
        if (FindRenderer(renderer) && renderer.renderMode == 1)
            for (size_t i = 0; i < count; ++i)
            {
                const Vector3f v = buffer.velocity[i] + buffer.animatedVelocity[i];
                const float speedSquared = SqrMagnitude(v);
                if (speedSquared > 0.00001f)
                {
                    const float tail = renderer.velocityScale + renderer.lengthScale * buffer.size[i] / std::sqrt(speedSquared);
                    Extend(min, max, buffer.position[i] - v * tail);
                }
            }
    }
    else
    {
        // In the system's own space: the farthest a particle can fly along its start direction
        // in its longest life, and the fall under gravity over that life.
        const float life = initialModule.startLifetime.FindMinMax().second;
        const std::pair<float, float> speed = initialModule.startSpeed.FindMinMax();
        const float dMin = speed.first * life, dMax = speed.second * life;
        min = max = Vector3f(0.0f, 0.0f, 0.0f);
        Extend(min, max, Vector3f(0.0f, 0.0f, 1.0f) * dMin);
        Extend(min, max, Vector3f(0.0f, 0.0f, 1.0f) * dMax);
        if (shapeModule.IsEnabled())
            shapeModule.GetBounds(min, max, s.scale, dMin, dMax);
        const Vector3f u = initialModule.GetGravity(*settings, s) * (life * life * 0.5f);
        max += Max(u, Vector3f(0.0f, 0.0f, 0.0f));
        min += Min(u, Vector3f(0.0f, 0.0f, 0.0f));
        if (IsModuleEnabled(velocityOverLifetime))
        {
            Vector3f lo, hi;
            velocityOverLifetime->GetBounds(lo, hi, *settings, s.localToWorld, life);
            min += lo;
            max += hi;
        }
        if (IsModuleEnabled(forceOverLifetime))
        {
            Vector3f lo, hi;
            forceOverLifetime->GetBounds(lo, hi, *settings, s.localToWorld, life);
            min += lo;
            max += hi;
        }
    }
    // 0.71, a little over √½: half the diagonal of a particle's square.
    float margin = 0.71f * initialModule.startSize.FindMinMax().second;
    margin = std::max(margin, s.minBoundsMargin);
    const Vector3f m(margin, margin, margin);
    s.boundsMin = min - m;
    s.boundsMax = max + m;
}

void ParticleSystem::GetRendererBounds(MinMaxAABB& box, bool isRoot) const
{
    GetRendererBoundsInSpaceOf(GetTransformIfExists(), box, isRoot);
}

namespace
{
// The box turned by a rigid matrix: the centre moved, the extent rotated with the matrix's absolute
// entries, so the result holds every point of the box.
AABB TransformBoxRigid(const AABB& box, const Matrix4x4f& m)
{
    const Vector3f c = m.MultiplyPoint3(box.m_Center);
    Vector3f e;
    for (int row = 0; row < 3; ++row)
        e[row] = std::fabs(m.Get(row, 0)) * box.m_Extent.x + std::fabs(m.Get(row, 1)) * box.m_Extent.y +
                 std::fabs(m.Get(row, 2)) * box.m_Extent.z;
    return AABB(c, e);
}
} // namespace

// The root renderer's box is in its Transform's position and rotation (no scale). A child without a
// renderer of its own is drawn by the root, so its box is turned into that space too: a child
// simulating in world space by the inverse of the renderer's position and rotation, a child in
// local space by its own position and rotation first, as its particles are moved into world space
// when they are gathered for drawing. A local-space system placed exactly where the renderer is
// keeps its box as it is.
void ParticleSystem::GetRendererBoundsInSpaceOf(const Transform* rendererTransform, MinMaxAABB& box, bool isRoot) const
{
    ParticleSystemRendererInfo renderer;
    if (!isRoot && FindRenderer(renderer))
        return; // that child draws, and bounds, itself
    const ParticleRuntimeState& s = *state;
    AABB own((s.boundsMin + s.boundsMax) * 0.5f, (s.boundsMax - s.boundsMin) * 0.5f);
    if (rendererTransform)
    {
        Vector3f rendererPosition;
        Quaternionf rendererRotation;
        rendererTransform->GetPositionAndRotation(rendererPosition, rendererRotation);
        Matrix4x4f toRenderer;
        toRenderer.SetTRInverse(rendererPosition, rendererRotation);
        if (!settings->localSpace)
            own = TransformBoxRigid(own, toRenderer);
        else if (const Transform* transform = GetTransformIfExists(); transform && transform != rendererTransform)
        {
            Vector3f position;
            Quaternionf rotation;
            transform->GetPositionAndRotation(position, rotation);
            if (!(position == rendererPosition && rotation == rendererRotation))
            {
                Matrix4x4f toWorld;
                toWorld.SetTR(position, rotation);
                own = TransformBoxRigid(own, toRenderer * toWorld);
            }
        }
    }
    if (isRoot)
    {
        box.m_Min = own.GetMin();
        box.m_Max = own.GetMax();
    }
    else
    {
        box.m_Min = Min(box.m_Min, own.GetMin());
        box.m_Max = Max(box.m_Max, own.GetMax());
    }
    Transform* transform = GetTransformIfExists();
    if (!transform)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChild(i);
        GameObject* gameObject = child ? child->GetGameObject() : nullptr;
        if (ParticleSystem* system = gameObject ? gameObject->QueryComponent<ParticleSystem>() : nullptr)
            system->GetRendererBoundsInSpaceOf(rendererTransform, box, false);
    }
}
