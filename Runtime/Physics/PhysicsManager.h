// PhysicsManager: the global manager (slot 10) that carries the physics settings of "mainData",
// owns the event queues of the fixed step and writes simulated poses back to Transforms. The
// module's kit objects (SDK, main and parking scenes) live beside it, from start-up to shut-down.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Physics/Collision.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Ray.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Component;
class NxPhysicsSDK;
class NxScene;
class NxUserOutputStream;
class PhysicMaterial;
class Rigidbody;
struct RaycastHit;
struct RigidbodyInterpolationEntry;

// The module's kit objects; null when the SDK could not be created.
NxPhysicsSDK* GetPhysicsSDK();
// The primitive capsule's height, for the program's wiring (primitives are made above physics);
// does nothing to an object that is not a capsule collider.
void SetCapsuleHeightOfPrimitive(Object& capsule, float height);
NxScene* GetPhysicsScene();
NxScene* GetInactivePhysicsScene();
// Entries of the cloth-scene list (all null until a cloth component creates one).
dynamic_array<NxScene*>& GetClothScenes();
// 1 below two processors, else 4 per processor capped at 32.
int ClothSceneCountForProcessors(int processorCount);

// Start-up (the class's post-initialise callback) and shut-down (its clean-up callback).
void InitializePhysics();
// Start-up with the given kit version; a version the kit refuses leaves the module without SDK.
void InitializePhysicsWithVersion(uint32_t version);
void CleanupPhysics();
// Builds the main scene (and the parking scene the first time).
void CreatePhysicsScene();
// The kit's output stream of the module (errors, assertions, prints to the log).
NxUserOutputStream& GetPhysicsErrorStream();

// The pose an interpolated body shows between fixed steps. elapsed is the time since the last
// fixed step (seconds; negative before it). Interpolation (mode 1) blends from the previous to the
// current pose by elapsed / fixedDelta clamped to [0, 1]; extrapolation (mode 2) carries the
// current pose on by the velocities over elapsed. False for any other mode.
bool ComputeInterpolatedPose(int mode, const Vector3f& previousPosition, const Quaternionf& previousRotation,
                             const Vector3f& position, const Quaternionf& rotation, const Vector3f& velocity,
                             const Vector3f& angularVelocity, float elapsed, float fixedDelta, Vector3f& outPosition,
                             Quaternionf& outRotation);

class PhysicsManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager, 55, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kDepthListCount = 64, kLayerCount = 32 };

    PhysicsManager(MemoryLabel label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    // The player loop's hooks (PhysicsSimulation.cpp).
    void RestoreInterpolatedTransforms() override;
    void UpdateCloth() override;
    void Simulate(float fixedDeltaTime) override;
    void InterpolateTransforms() override;
    void RecreateScene() override;
    void SyncScene() override;

    // Ray queries on the main scene over the colliders whose layer bit is in layerMask (Raycast.cpp).
    // distance may be +infinity. Raycast fills the closest hit; the others only say whether any.
    bool Raycast(const Ray& ray, float distance, RaycastHit& hit, int layerMask) const;
    bool RaycastTest(const Ray& ray, float distance, int layerMask) const;
    bool RaycastAny(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask) override;

    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    void SetRaycastsHitTriggers(bool hit) { m_RaycastsHitTriggers = hit; }
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    void SetSolverIterationCount(int count);
    // The settings kept only in the SDK's parameters; without an SDK a set is dropped.
    float GetBounceThreshold() const;
    void SetBounceThreshold(float threshold);
    float GetSleepVelocity() const;
    void SetSleepVelocity(float velocity);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float velocity);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float velocity);
    float GetMinPenetrationForPenalty() const;
    void SetMinPenetrationForPenalty(float penetration);

    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    // Word i, bit j: layers i and j collide (only bits j >= i are applied).
    void SetLayerCollisionMatrixWord(int layer, uint32_t word);
    void ApplyLayerCollisionMatrix();

    PPtr<PhysicMaterial> GetDefaultMaterialReference() const { return m_DefaultMaterial; }
    void SetDefaultMaterial(PhysicMaterial* material);
    PhysicMaterial* GetCachedDefaultMaterial() const { return m_CachedDefaultMaterial; }
    void ApplyDefaultMaterial();

    // Write-back and interpolation silence the colliders' transform handling while they move
    // Transforms; Rigidbodies read the flag.
    void SetCollidersFollowTransform(bool follow);
    bool GetCollidersFollowTransform() const { return m_CollidersFollowTransform; }

    // Links a body's depth-list node into list min(depth, 63).
    void AddToDepthList(int depth, ListNode<Rigidbody>& node);
    List<ListNode<Rigidbody>>& GetDepthList(int depth) { return m_DepthLists[depth]; }
    List<RigidbodyInterpolationEntry>& GetInterpolationList() { return m_InterpolationList; }

    // Event queues, filled by the kit's reports during the fetch and emptied by the dispatch.
    dynamic_array<TriggerRecord>& GetTriggerQueue() { return m_TriggerQueue; }
    dynamic_array<Collision>& GetCollisionQueue() { return m_CollisionQueue; }
    dynamic_array<JointBreakRecord>& GetJointBreakQueue() { return m_JointBreakQueue; }
    // Clears every queued reference to a component that is going away, so that records kept
    // from a synchronising step never reach a destroyed object.
    void ForgetQueuedComponent(const Component* component);

    void InstallPhysicsReports();
    void RemovePhysicsReports();

    const std::vector<int>& GetColliderClasses() const { return m_ColliderClasses; }
    float GetClothFrameTime() const { return m_ClothFrameTime; }

private:
    void DispatchTriggers();
    void DispatchCollisions();
    void DispatchJointBreaks();
    void WriteBackBodyPoses();

    Vector3f m_Gravity;
    bool m_RaycastsHitTriggers;
    bool m_CollidersFollowTransform;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    int m_SolverIterationCount;                 // 1..100, given to every new body
    std::vector<uint32_t> m_LayerCollisionMatrix; // 32 words

    // Not serialized.
    PhysicMaterial* m_CachedDefaultMaterial;    // the resolved m_DefaultMaterial, may be null
    dynamic_array<TriggerRecord> m_TriggerQueue;
    dynamic_array<Collision> m_CollisionQueue;
    // Contact arrays of dispatched records, emptied and kept for the next step's records.
    dynamic_array<dynamic_array<ContactPoint>> m_SpareContactArrays;
    dynamic_array<JointBreakRecord> m_JointBreakQueue;
    std::vector<int> m_ColliderClasses;         // concrete classes derived from Collider
    List<RigidbodyInterpolationEntry> m_InterpolationList;
    List<ListNode<Rigidbody>> m_DepthLists[kDepthListCount];
    float m_ClothFrameTime;
    bool m_OwnsReports;                         // the scene's reports are bound to this manager
};

// The manager in slot 10, or null.
PhysicsManager* GetPhysicsManagerIfExists();
PhysicsManager& GetPhysicsManager();

template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity", kDebugPropertyMask);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", kDebugPropertyMask);

    // These five live in the SDK: a read applies each value at once; without an SDK it is dropped.
    float bounceThreshold = GetBounceThreshold();
    float sleepVelocity = GetSleepVelocity();
    float sleepAngularVelocity = GetSleepAngularVelocity();
    float maxAngularVelocity = GetMaxAngularVelocity();
    float minPenetration = GetMinPenetrationForPenalty();
    int solverIterationCount = m_SolverIterationCount;
    transfer.Transfer(bounceThreshold, "m_BounceThreshold");
    if (transfer.IsReading())
        SetBounceThreshold(bounceThreshold);
    transfer.Transfer(sleepVelocity, "m_SleepVelocity");
    if (transfer.IsReading())
        SetSleepVelocity(sleepVelocity);
    transfer.Transfer(sleepAngularVelocity, "m_SleepAngularVelocity");
    if (transfer.IsReading())
        SetSleepAngularVelocity(sleepAngularVelocity);
    transfer.Transfer(maxAngularVelocity, "m_MaxAngularVelocity");
    if (transfer.IsReading())
        SetMaxAngularVelocity(maxAngularVelocity);
    transfer.Transfer(minPenetration, "m_MinPenetrationForPenalty");
    if (transfer.IsReading())
        SetMinPenetrationForPenalty(minPenetration);
    transfer.Transfer(solverIterationCount, "m_SolverIterationCount");
    if (transfer.IsReading())
        SetSolverIterationCount(solverIterationCount);
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kHideInEditorMask);
    if (transfer.IsReading() && m_LayerCollisionMatrix.size() != size_t(kLayerCount))
    {
        // A matrix of another length would index past its end when applied: keep what it says
        // for the layers it has and let the rest collide with everything.
        ErrorString("PhysicsManager: the layer collision matrix must have 32 words; missing layers collide with all");
        m_LayerCollisionMatrix.resize(size_t(kLayerCount), 0xFFFFFFFFu);
    }
}
