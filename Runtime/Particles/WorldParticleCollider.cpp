#include "Runtime/Particles/WorldParticleCollider.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Raycast.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Ray.h"

namespace
{
// One hit of a pass: the instance IDs of the two GameObjects that are told of it.
struct CollisionReport
{
    int systemObject;
    int hitObject;
};

// The reports of the pass being run. Main thread only; its capacity is kept between frames.
dynamic_array<CollisionReport>& PendingReports()
{
    static dynamic_array<CollisionReport> reports(kMemParticles);
    return reports;
}

// Tells the receiving GameObject's components of a collision with the other GameObject. Either
// may have been destroyed by an earlier handler: then nothing is sent.
void SendCollision(int receiverID, int otherID)
{
    GameObject* receiver = dynamic_cast<GameObject*>(FindObjectInIDMap(receiverID));
    GameObject* other = dynamic_cast<GameObject*>(FindObjectInIDMap(otherID));
    if (receiver == nullptr || other == nullptr)
        return;
    MessageData data;
    data.SetPointer(other, kGameObjectMessageParameter);
    receiver->SendMessageAny(kOnParticleCollision, data);
}

Vector3f Reflect(const Vector3f& v, const Vector3f& n)
{
    return v - n * (2.0f * Dot(v, n));
}
} // namespace

WorldParticleCollider::WorldParticleCollider(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), minKillSpeed(0.0f), bounceFactor(0.5f), energyLossOnHit(0.0f), layerMask(0xFFFFFFFFu),
      sendCollisionMessage(false)
{
}

void WorldParticleCollider::Reset()
{
    Super::Reset();
    minKillSpeed = 0.0f;
    bounceFactor = 0.5f;
    energyLossOnHit = 0.0f;
    layerMask = 0xFFFFFFFFu;
    sendCollisionMessage = false;
}

void WorldParticleCollider::CollideParticles(ParticleArray& particles, ParticleUpdateInfo& info, float deltaTime)
{
    PhysicsManager* physics = GetPhysicsManagerIfExists();
    if (physics == nullptr)
        return;
    const float minKillSquared = minKillSpeed * minKillSpeed;

    // Local-space particles are cast in world space: through the emitter's position and rotation
    // (no scale), and taken back after a hit.
    const bool local = !info.useWorldSpace;
    Vector3f origin(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = Quaternionf::identity();
    if (local)
    {
        if (Transform* transform = QueryComponent<Transform>())
            transform->GetPositionAndRotation(origin, rotation);
    }
    const Quaternionf inverseRotation = Inverse(rotation);

    dynamic_array<CollisionReport>& reports = PendingReports();
    const size_t firstReport = reports.size();
    GameObject* self = GetGameObject();
    const int selfID = self != nullptr ? self->GetInstanceID() : 0;

    size_t i = 0;
    while (i < particles.size())
    {
        Particle& p = particles[i];
        Vector3f delta = p.velocity * deltaTime;
        const float distance = Magnitude(delta);
        if (distance < 1e-5f)
        {
            ++i;
            continue;
        }
        Vector3f position = p.position;
        Vector3f velocity = p.velocity;
        if (local)
        {
            position = origin + RotateVectorByQuat(rotation, position);
            delta = RotateVectorByQuat(rotation, delta);
            velocity = RotateVectorByQuat(rotation, velocity);
        }
        // From where the particle was a frame ago to half its size past where it is now.
        const Ray ray(position - delta, delta / distance);
        RaycastHit hit;
        if (!physics->Raycast(ray, distance + p.size * 0.5f, hit, int(layerMask)))
        {
            ++i;
            continue;
        }

        velocity = Reflect(velocity * bounceFactor, hit.normal);
        position = hit.point + hit.normal * (p.size * 0.51f);
        if (local)
        {
            p.velocity = RotateVectorByQuat(inverseRotation, velocity);
            p.position = RotateVectorByQuat(inverseRotation, position - origin);
        }
        else
        {
            p.velocity = velocity;
            p.position = position;
        }

        if (sendCollisionMessage && hit.collider != nullptr)
        {
            GameObject* hitObject = hit.collider->GetGameObject();
            if (hitObject != nullptr && selfID != 0)
                reports.push_back(CollisionReport{selfID, hitObject->GetInstanceID()});
        }

        p.energy -= energyLossOnHit;
        if (p.energy <= 0.0f || SqrMagnitude(p.velocity) < minKillSquared)
        {
            // The last particle takes the slot, which is looked at again.
            p = particles.back();
            particles.pop_back();
            continue;
        }
        info.bounds.Encapsulate(p.position);
        ++i;
    }

    // Each hit: first the particle system's GameObject hears of the object hit, then the object
    // hit of the particle system. A handler may run another pass (an emitter of its own): only
    // the reports of this pass are sent and taken off here.
    const size_t lastReport = reports.size();
    for (size_t r = firstReport; r < lastReport; ++r)
    {
        const CollisionReport report = reports[r];
        SendCollision(report.systemObject, report.hitObject);
        SendCollision(report.hitObject, report.systemObject);
    }
    reports.resize(firstReport);
}
