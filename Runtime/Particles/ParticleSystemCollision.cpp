// The collision module: particles bounce off up to six planes given by scene objects, or off the
// physics world through the batch segment query. World collision either casts every particle's
// ray every step, or casts a budgeted rolling window and lets the other particles reuse the
// planes found near them through a cache keyed by cell and ray direction. Detection and response
// run on the system's job; the planes are taken on the main thread.
#include "Runtime/Particles/ParticleSystemModules.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Utilities/GlobalServices.h"
#include "Runtime/Utilities/IRaycast.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Quaternion.h"

namespace
{
// The largest finite float marks a record with no plane. The response loop compares for equality,
// so the value must be stored and copied unchanged.
const float kNoCollision = 3.4028235e38f;

// The plane found for one particle, in the frame the particles are simulated in: a point x on it
// satisfies Dot(normal, x) + distance = 0. exact tells that the ray covered just this step's path,
// so the response need not test again whether the hit lies within the step.
struct CollisionRecord
{
    Vector3f normal;
    float distance = kNoCollision;
    bool exact = false;
};

// A plane slot may refer to a game object or to one of its components; both lead to the object's
// Transform. Null and other kinds of object give nullptr, and PreparePlanes passes over the slot.
Transform* TransformOfReference(Object* object)
{
    if (!object)
        return nullptr;
    GameObject* gameObject = dynamic_cast<GameObject*>(object);
    if (!gameObject)
        if (Component* component = dynamic_cast<Component*>(object))
            gameObject = component->GetGameObject();
    return gameObject ? gameObject->QueryComponent<Transform>() : nullptr;
}
} // namespace

// ---- cache -------------------------------------------------------------------------------------

bool CollisionCache::Lookup(const Vector3f& start, const Vector3f& direction, float voxelSize, CollisionPlane& plane) const
{
    // A plane travels through the table as four raw 32-bit words, so CollisionPlane must stay
    // exactly 16 bytes and trivially copyable.
    uint32_t value[4];
    if (!m_Table.Get(start, direction, value, voxelSize))
        return false;
    std::memcpy(&plane, value, sizeof(plane));
    return true;
}

void CollisionCache::Store(const Vector3f& start, const Vector3f& direction, float voxelSize, const CollisionPlane& plane)
{
    uint32_t value[4];
    std::memcpy(value, &plane, sizeof(plane));
    m_Table.Set(start, direction, value, voxelSize);
}

// ---- planes ------------------------------------------------------------------------------------

void CollisionModule::PreparePlanes(const ParticleSystemSettings& settings, ParticleRuntimeState& state) const
{
    // Released first, so that the early return for no planes leaves a null list and a zero count.
    ClearPlanes(state);
    Transform* transforms[kMaxPlanes];
    int count = 0;
    for (int k = 0; k < kMaxPlanes; ++k)
        if (Transform* transform = TransformOfReference(planes[k].Get()))
            transforms[count++] = transform;
    if (count == 0)
        return;
    CollisionPlane* out =
        static_cast<CollisionPlane*>(MIREL_MALLOC_ALIGNED(kMemParticles, sizeof(CollisionPlane) * size_t(count), 16));
    for (int k = 0; k < count; ++k)
    {
        Vector3f position;
        Quaternionf rotation;
        transforms[k]->GetPositionAndRotation(position, rotation);
        Vector3f normal = RotateVectorByQuat(rotation, Vector3f(0.0f, 1.0f, 0.0f));
        if (settings.localSpace)
        {
            normal = state.worldToLocal.MultiplyVector3(normal);
            position = state.worldToLocal.MultiplyPoint3(position);
        }
        // Scale in worldToLocal can change the normal's length, so the plane equation is divided
        // by it. With normal (0, 2, 0) and position (0, 3, 0), d is -6 and length 2, which gives
        // (0, 1, 0) and -3, the plane at height 3. A zero length falls back to an up normal
        // instead of a division by zero.
        const float length = Magnitude(normal);
        const float d = -Dot(normal, position);
        out[k].normal = length > 0.0f ? normal / length : Vector3f(0.0f, 1.0f, 0.0f);
        out[k].distance = length > 0.0f ? d / length : d;
    }
    state.collisionScratch = out;
    state.collisionScratchCount = count;
}

// The pointer is nulled after the free, so a second call frees nothing.
void CollisionModule::ClearPlanes(ParticleRuntimeState& state)
{
    if (state.collisionScratch)
        MIREL_FREE(kMemParticles, state.collisionScratch);
    state.collisionScratch = nullptr;
    state.collisionScratchCount = 0;
}

// ---- detection and response --------------------------------------------------------------------

void CollisionModule::Update(ParticleSystem& system, ParticleBuffer& particles, size_t first, float dt)
{
    size_t count = particles.GetCount();
    // Besides saving work, this keeps the unsigned count - first below from wrapping.
    if (first >= count)
        return;
    ParticleRuntimeState& state = *system.state;
    const bool local = system.settings->localSpace;
    dynamic_array<CollisionRecord> records(count - first, kMemTempAlloc);
    const Vector3f* position = particles.position.data();
    const Vector3f* velocity = particles.velocity.data();
    const Vector3f* animated = particles.animatedVelocity.data();

    if (!CollidesWithWorld())
    {
        const CollisionPlane* planeList = static_cast<const CollisionPlane*>(state.collisionScratch);
        // The first plane in list order within particleRadius wins, not the nearest. Particles
        // behind a plane count too, because their signed distance is negative.
        for (size_t i = first; i < count; ++i)
            for (int k = 0; k < state.collisionScratchCount; ++k)
                if (Dot(planeList[k].normal, position[i]) + planeList[k].distance <= particleRadius)
                {
                    records[i - first].normal = planeList[k].normal;
                    records[i - first].distance = planeList[k].distance;
                    break;
                }
    }
    else if (IRaycast* raycast = GetRaycastInterface())
    {
        const bool useCache = quality > kQualityHigh;
        size_t windowStart = first, windowEnd = count;
        const int budgetBefore = state.raycastBudget;
        if (useCache)
        {
            const size_t start = size_t(std::max(state.collisionWindowStart, 0));
            // The window resumes where the last one ended and wraps to first once it passes the
            // end. With first 0, 1000 particles and a budget of 300 at each call, windows start at
            // 0, 300, 600 and 900; the next stored start, 1200, wraps to 0.
            windowStart = start >= count || int64_t(state.collisionWindowStart) < int64_t(first) ? first : start;
            windowEnd = std::min(count, windowStart + size_t(std::max(budgetBefore, 0)));
        }
        const float rayLength = std::max(voxelSize, 4.0f * voxelSize);
        // position already holds the end of the step, so the start is found by going back over the
        // velocity. Both ends go to world space because the raycast and the cached planes work
        // there.
        auto rayOf = [&](size_t i, Vector3f& start, Vector3f& direction) {
            start = position[i] - (velocity[i] + animated[i]) * dt;
            Vector3f end = position[i];
            if (local)
            {
                start = state.localToWorld.MultiplyPoint3(start);
                end = state.localToWorld.MultiplyPoint3(end);
            }
            direction = end - start;
        };
        dynamic_array<RaycastSegment> segments(kMemTempAlloc);
        segments.resize(windowEnd - windowStart);
        for (size_t i = windowStart; i < windowEnd; ++i)
        {
            RaycastSegment& segment = segments[i - windowStart];
            Vector3f direction;
            rayOf(i, segment.start, direction);
            segment.end = segment.start + direction;
            if (useCache)
            {
                // A longer ray finds the surface ahead, so its plane serves the cell's other particles.
                const float length = Magnitude(direction);
                // A particle at rest keeps its zero-length segment, as there is no direction to
                // lengthen.
                if (length > 0.0f)
                    segment.end = segment.start + direction * (rayLength / length);
            }
            // A lengthened ray may strike beyond this step, so its hits must pass the range test
            // in the response.
            records[i - first].exact = !useCache;
        }
        dynamic_array<RaycastSegmentHit> hits(kMemTempAlloc);
        if (!segments.empty())
            raycast->IntersectSegments(segments, hits, collidesWith, useCache);
        for (const RaycastSegmentHit& hit : hits)
        {
            // Hits are tied to particles by segmentIndex, not by their place in the list. A
            // segment without a hit leaves its record at kNoCollision.
            if (hit.segmentIndex < 0 || size_t(hit.segmentIndex) >= segments.size())
                continue;
            const size_t i = windowStart + size_t(hit.segmentIndex);
            Vector3f point = hit.point, normal = hit.normal;
            if (useCache)
            {
                const RaycastSegment& segment = segments[size_t(hit.segmentIndex)];
                CollisionPlane world;
                world.normal = normal;
                world.distance = -Dot(point, normal);
                Vector3f start, direction;
                // The key needs the step's own direction, as lookUp builds it; segment.end has
                // been lengthened by now.
                rayOf(i, start, direction);
                cache.Store(segment.start, direction, voxelSize, world);
            }
            if (local)
            {
                point = state.worldToLocal.MultiplyPoint3(point);
                normal = state.worldToLocal.MultiplyVector3(normal);
            }
            records[i - first].normal = normal;
            records[i - first].distance = -Dot(point, normal);
        }
        if (useCache)
        {
            // Particles outside the window cast nothing and take a plane stored under their cell
            // and direction; a miss leaves the record at kNoCollision. Running after the hits are
            // stored lets them use this step's planes too.
            auto lookUp = [&](size_t i) {
                Vector3f start, direction;
                rayOf(i, start, direction);
                CollisionPlane plane;
                if (!cache.Lookup(start, direction, voxelSize, plane))
                    return;
                if (local)
                {
                    // The plane through a point of it, taken into the system's frame.
                    const Vector3f onPlane = state.worldToLocal.MultiplyPoint3(plane.normal * -plane.distance);
                    plane.normal = state.worldToLocal.MultiplyVector3(plane.normal);
                    plane.distance = -Dot(onPlane, plane.normal);
                }
                records[i - first].normal = plane.normal;
                records[i - first].distance = plane.distance;
                records[i - first].exact = false;
            };
            for (size_t i = first; i < windowStart; ++i)
                lookUp(i);
            for (size_t i = windowEnd; i < count; ++i)
                lookUp(i);
        }
        state.raycastBudget = std::max(0, budgetBefore - int(segments.size()));
        // The start moves on by the whole budget and may pass count, which the wrap at the next
        // call handles.
        state.collisionWindowStart = int32_t(windowStart) + budgetBefore;
    }

    // A scales the whole reflected vector; B takes away part of its normal component, leaving that
    // component times bounce. With dampen 0, bounce 0.5, normal (0, 1, 0) and v = (2, -4, 0), the
    // mirror gives (2, 4, 0) and the result is (2, 2, 0).
    const float A = 1.0f - dampen, B = 1.0f - bounce;
    const bool world = CollidesWithWorld();
    for (size_t i = first; i < count;)
    {
        const CollisionRecord record = records[i - first];
        if (record.distance == kNoCollision)
        {
            ++i;
            continue;
        }
        const Vector3f n = record.normal;
        const Vector3f v = particles.velocity[i] + particles.animatedVelocity[i];
        const Vector3f p = particles.position[i];
        Vector3f contact;
        if (!world)
        {
            // s is the centre's signed distance from the plane, and the contact lies along v where
            // that distance equals particleRadius. With s -0.1, radius 0.2 and m -3 the factor is
            // -0.1, a tenth of a second back. An m of 0 has no such point.
            const float s = Dot(n, p) + record.distance;
            const float m = Dot(n, v);
            if (s > particleRadius || m == 0.0f)
            {
                ++i;
                continue;
            }
            contact = p + v * (-(s - particleRadius) / m);
        }
        else
        {
            const Vector3f step = v * dt;
            const float h = Dot(n, step);
            // A step parallel to the plane never meets it, also for an exact hit: t would be infinite.
            if (h == 0.0f || (!record.exact && h >= 0.0f))
            {
                ++i;
                continue;
            }
            // t is the fraction of the step at which the plane is met: from height 1 above a plane
            // through the origin, with h = -4, t is 1 / 4.
            const float t = -(record.distance + Dot(n, p - step)) / h;
            // An exact hit came from a ray over this very step, so it is not rejected when
            // rounding pushes t slightly outside 0 to 1.
            if (!record.exact && (t < 0.0f || t > 1.0f))
            {
                ++i;
                continue;
            }
            contact = (p - step) + step * t + n * 1e-5f;
        }
        const Vector3f r = p - contact;
        const Vector3f reflected = (r - n * (2.0f * Dot(r, n))) * A;
        particles.position[i] = contact + reflected - n * (B * Dot(n, reflected));
        const Vector3f v1 = (v - n * (2.0f * Dot(v, n))) * A;
        const Vector3f v2 = v1 - n * (B * Dot(n, v1));
        // The animated share is kept apart, so it is subtracted here and the two arrays add up to
        // v2 again.
        particles.velocity[i] = v2 - particles.animatedVelocity[i];
        // Runs before the lifetime loss and the kill, while index i still means the particle that
        // hit; its position and velocity are already those after the bounce.
        EmitCollisionSubEmitters(system, particles, i);
        // The loss is a share of the lifetime at birth: with a startLifetime of 5 and a
        // lifetimeLoss of 0.2, a collision costs 1 second.
        particles.lifetime[i] -= particles.startLifetime[i] * lifetimeLoss;
        if (particles.lifetime[i] < 0.0f || SqrMagnitude(v2) < minKillSpeed * minKillSpeed)
        {
            // The last particle takes this place with its record and is resolved next.
            system.KillParticle(particles, i, count);
            // count has dropped by now, so count - first is the record of the particle that was
            // last. If the last one itself was killed, there is nothing to move.
            if (i < count)
                records[i - first] = records[count - first];
            continue;
        }
        ++i;
    }
    particles.Resize(count);
}
