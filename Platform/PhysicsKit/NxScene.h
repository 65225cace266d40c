// A simulated world: actors, materials, joints, group filtering, reports and queries.
// Supports: gravity, exact variable steps, group collision flags 0-31, actor-group pair events,
// 16-bit materials, raycasts (any/closest, group mask, maximum distance), AABB overlap, and trigger,
// contact and joint-break reports delivered only inside fetchResults on the calling thread.
#pragma once

#include "Platform/PhysicsKit/NxActor.h"
#include "Platform/PhysicsKit/NxJoint.h"
#include "Platform/PhysicsKit/NxMaterial.h"
#include "Platform/PhysicsKit/NxUserReports.h"

class NxPhysicsSDK;

struct NxSceneDesc
{
    Vector3f gravity;
    float maxTimestep = 1.0f / 60.0f;
    uint32_t maxIter = 8;
};

class NxScene
{
public:
    ~NxScene(); // released through its owner (SDK, scene or actor)
    NxPhysicsSDK& getPhysicsSDK() const { return *m_SDK; }

    void setGravity(const Vector3f& gravity);
    Vector3f getGravity() const { return m_Gravity; }
    // The step is always exactly the simulated time; the iteration count sets the solver's.
    void setTiming(float maxTimestep, uint32_t maxIter, int method);

    void setGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2, bool enable);
    bool getGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2) const;
    // Bit j set when group g collides with group j.
    uint32_t getGroupCollisionMask(NxCollisionGroup group) const { return group < 32 ? m_GroupCollision[group] : 0; }
    void setActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2, uint32_t flags);
    uint32_t getActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2) const;

    // Material 0 exists from the start (the default); released indices are reused.
    NxMaterial* createMaterial(const NxMaterialDesc& desc);
    void releaseMaterial(NxMaterial& material);
    NxMaterial* getMaterialFromIndex(NxMaterialIndex index) const;
    uint32_t getNbMaterials() const;

    // Null (with a logged error) for an invalid description.
    NxActor* createActor(const NxActorDesc& desc);
    void releaseActor(NxActor& actor);
    uint32_t getNbActors() const { return uint32_t(m_Actors.size()); }
    NxActor* const* getActors() const { return m_Actors.data(); }
    uint32_t getNbStaticShapes() const;
    uint32_t getNbDynamicShapes() const;

    NxJoint* createJoint(const NxJointDesc& desc);
    void releaseJoint(NxJoint& joint);
    uint32_t getNbJoints() const { return uint32_t(m_Joints.size()); }
    NxJoint* const* getJoints() const { return m_Joints.data(); }

    void setUserTriggerReport(NxUserTriggerReport* report) { m_TriggerReport = report; }
    NxUserTriggerReport* getUserTriggerReport() const { return m_TriggerReport; }
    void setUserContactReport(NxUserContactReport* report) { m_ContactReport = report; }
    NxUserContactReport* getUserContactReport() const { return m_ContactReport; }
    void setUserNotify(NxUserNotify* notify) { m_Notify = notify; }
    NxUserNotify* getUserNotify() const { return m_Notify; }

    // Queries over the shapes of the given kind whose group bit is in groups (bit g = group g).
    bool raycastAnyShape(const NxRay& ray, NxShapesType types, uint32_t groups = 0xFFFFFFFF,
                         float maxDist = 3.4028235e38f) const;
    NxShape* raycastClosestShape(const NxRay& ray, NxShapesType types, NxRaycastHit& hit, uint32_t groups = 0xFFFFFFFF,
                                 float maxDist = 3.4028235e38f) const;
    // Writes up to maxShapes shapes whose world bounds overlap; returns the number written.
    uint32_t overlapAABBShapes(const NxBounds3& bounds, NxShapesType types, uint32_t maxShapes, NxShape** shapes,
                               uint32_t groups = 0xFFFFFFFF) const;

    // Advances by exactly elapsedTime (seconds; <= 0 only synchronises). Reports wait for fetchResults.
    void simulate(float elapsedTime);
    void flushStream() {}
    // Delivers the reports of the last step; always finished, since simulate runs to completion.
    bool fetchResults(NxSimulationStatus status = NX_RIGID_BODY_FINISHED, bool block = true);
    void flushCaches() {}

    // Used by the kit's own objects.
    struct Backend;
    Backend* getBackend() const { return m_Backend; }
    uint32_t nextShapeSerial() { return m_NextShapeSerial++; }
    float getLastTimeStep() const { return m_LastTimeStep; }
    void onShapeReleased(NxShape& shape);   // forgets report pairs naming the shape

private:
    friend class NxPhysicsSDK;
    NxScene(NxPhysicsSDK& sdk, const NxSceneDesc& desc);

    void StepWheels(float dt);
    void GatherReports(float dt);

    NxPhysicsSDK* m_SDK;
    Vector3f m_Gravity;
    uint32_t m_GroupCollision[32];       // bit j of word i: groups i and j collide
    uint32_t m_ActorGroupPairFlags[8][8];
    dynamic_array<NxMaterial*> m_Materials;  // index = material index; null where released
    dynamic_array<NxActor*> m_Actors;        // owned, creation order
    dynamic_array<NxJoint*> m_Joints;        // owned
    NxUserTriggerReport* m_TriggerReport = nullptr;
    NxUserContactReport* m_ContactReport = nullptr;
    NxUserNotify* m_Notify = nullptr;
    uint32_t m_NextActorSerial = 1;
    uint32_t m_NextShapeSerial = 1;
    float m_LastTimeStep = 1.0f / 60.0f;
    Backend* m_Backend = nullptr;  // owned: the Bullet world and the report state
};
