// A rigid actor of a scene: static (no body) or dynamic with a body; holds shapes and wheels.
// Supports: pose get/set and kinematic moves, mass properties from shapes, damping, velocities,
// forces and torques with force modes, body flags (gravity, frozen axes, kinematic), sleeping and
// wake counters, contact-report group, user data.
#pragma once

#include "Platform/PhysicsKit/NxShape.h"
#include "Runtime/Utilities/dynamic_array.h"

class NxScene;
class NxWheelShape;

struct NxBodyDesc
{
    NxPose massLocalPose;
    Vector3f massSpaceInertia = Vector3f(0.0f, 0.0f, 0.0f);  // zero: computed from the shapes
    float mass = 0.0f;                                      // zero: computed from the shapes
    Vector3f linearVelocity;
    Vector3f angularVelocity;
    float wakeUpCounter = 0.4f;          // seconds the body stays awake before it may sleep
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    float maxAngularVelocity = -1.0f;    // negative: the scene's parameter 7
    float CCDMotionThreshold = 0.0f;
    uint32_t flags = 0;                  // NxBodyFlag bits
    float sleepLinearVelocity = -1.0f;   // negative: the scene's parameter; zero: never sleeps
    float sleepAngularVelocity = -1.0f;
    uint32_t solverIterationCount = 4;
    float sleepEnergyThreshold = -1.0f;  // stored
    float sleepDamping = 0.0f;           // stored
    float contactReportThreshold = 3.4028235e38f;

    bool isValid() const;
};

struct NxActorDesc
{
    NxPose globalPose;
    const NxBodyDesc* body = nullptr;   // null: a static actor
    dynamic_array<const NxShapeDesc*> shapes;
    float density = 0.0f;
    void* userData = nullptr;
    NxActorGroup group = 0;

    bool isValid() const;
};

class NxActor
{
public:
    ~NxActor(); // released through its owner (SDK, scene or actor)
    NxScene& getScene() const { return *m_Scene; }
    void* userData = nullptr;

    bool isDynamic() const { return m_Dynamic; }
    uint32_t getNbShapes() const { return uint32_t(m_Shapes.size()); }
    NxShape* const* getShapes() const { return m_Shapes.data(); }
    NxShape* createShape(const NxShapeDesc& desc);
    void releaseShape(NxShape& shape);

    // Poses of the actor frame. A non-finite pose is refused with a logged error.
    void setGlobalPose(const NxPose& pose);
    void setGlobalPosition(const Vector3f& position);
    void setGlobalOrientationQuat(const Quaternionf& rotation);
    NxPose getGlobalPose() const;
    Vector3f getGlobalPosition() const { return getGlobalPose().position; }
    Quaternionf getGlobalOrientationQuat() const { return getGlobalPose().rotation; }
    // Kinematic actors reach the target at the next step, pushing what is in the way.
    void moveGlobalPose(const NxPose& pose);
    void moveGlobalPosition(const Vector3f& position);
    void moveGlobalOrientationQuat(const Quaternionf& rotation);

    // Mass properties (dynamic actors).
    void setMass(float mass);
    float getMass() const { return m_Mass; }
    void setMassSpaceInertiaTensor(const Vector3f& inertia);
    Vector3f getMassSpaceInertiaTensor() const { return m_Inertia; }
    void setCMassOffsetLocalPosition(const Vector3f& position);
    Vector3f getCMassLocalPosition() const { return m_MassLocalPose.position; }
    Vector3f getCMassGlobalPosition() const;
    // Mass, centre and inertia from the solid shapes; density 0 with a total mass distributes the
    // mass by volume. Without solid shapes: the mass, centre at the origin, inertia (1, 1, 1).
    void updateMassFromShapes(float density, float totalMass);

    void setLinearDamping(float damping);
    float getLinearDamping() const { return m_LinearDamping; }
    void setAngularDamping(float damping);
    float getAngularDamping() const { return m_AngularDamping; }
    void setLinearVelocity(const Vector3f& velocity);
    Vector3f getLinearVelocity() const;
    void setAngularVelocity(const Vector3f& velocity);
    Vector3f getAngularVelocity() const;
    void setMaxAngularVelocity(float maximum) { m_MaxAngularVelocity = maximum; }
    float getMaxAngularVelocity() const { return m_MaxAngularVelocity; }
    Vector3f getPointVelocity(const Vector3f& worldPoint) const;

    void addForce(const Vector3f& force, NxForceMode mode = NX_FORCE, bool wakeup = true);
    void addLocalForce(const Vector3f& force, NxForceMode mode = NX_FORCE, bool wakeup = true);
    void addForceAtPos(const Vector3f& force, const Vector3f& worldPoint, NxForceMode mode = NX_FORCE, bool wakeup = true);
    void addForceAtLocalPos(const Vector3f& force, const Vector3f& localPoint, NxForceMode mode = NX_FORCE, bool wakeup = true);
    void addTorque(const Vector3f& torque, NxForceMode mode = NX_FORCE, bool wakeup = true);
    void addLocalTorque(const Vector3f& torque, NxForceMode mode = NX_FORCE, bool wakeup = true);

    void raiseBodyFlag(NxBodyFlag flag);
    void clearBodyFlag(NxBodyFlag flag);
    bool readBodyFlag(NxBodyFlag flag) const { return (m_BodyFlags & uint32_t(flag)) != 0; }
    uint32_t getBodyFlags() const { return m_BodyFlags; }

    void wakeUp(float wakeCounter = 0.4f);
    void putToSleep();
    bool isSleeping() const;
    void setSolverIterationCount(uint32_t count) { m_SolverIterations = count < 1 ? 1 : count; }
    uint32_t getSolverIterationCount() const { return m_SolverIterations; }
    void setSleepLinearVelocity(float threshold);
    void setSleepAngularVelocity(float threshold);
    void setCCDMotionThreshold(float threshold);

    void setGroup(NxActorGroup group) { m_Group = group; }
    NxActorGroup getGroup() const { return m_Group; }
    uint32_t getSerial() const { return m_Serial; }
    // Fills a body description with the current state (dynamic actors), so it can move scenes.
    bool saveBodyToDesc(NxBodyDesc& desc) const;

    struct Backend;
    Backend* getBackend() const { return m_Backend; }
    const dynamic_array<NxWheelShape*>& getWheels() const { return m_Wheels; }

private:
    friend class NxScene;
    friend class NxShape;
    NxActor(NxScene& scene, const NxActorDesc& desc, uint32_t serial);

    // After shapes, mass or flags changed. A change of the mass frame passes the actor pose taken
    // before it, since the pose is read back through the mass frame.
    void RebuildBody(const NxPose* keepPose = nullptr);
    void ApplyFlagsToBody();
    void SyncTriggers();         // moves trigger objects to the actor's pose
    void ApplyForceInternal(const Vector3f& force, const Vector3f* worldPoint, NxForceMode mode, bool torque);

    NxScene* m_Scene;
    bool m_Dynamic;
    NxActorGroup m_Group;
    uint32_t m_Serial;
    uint32_t m_BodyFlags = 0;
    float m_Mass = 0.0f;
    Vector3f m_Inertia;
    NxPose m_MassLocalPose;         // mass frame in the actor frame
    float m_LinearDamping = 0.0f;
    float m_AngularDamping = 0.0f;
    float m_MaxAngularVelocity = -1.0f;
    float m_SleepLinear = -1.0f;
    float m_SleepAngular = -1.0f;
    uint32_t m_SolverIterations = 4;
    bool m_HasKinematicTarget = false;
    NxPose m_KinematicTarget;
    NxPose m_StaticPose;            // pose of a static actor
    dynamic_array<NxShape*> m_Shapes;       // owned, in creation order
    dynamic_array<NxWheelShape*> m_Wheels;  // also in m_Shapes
    Backend* m_Backend = nullptr;           // owned: Bullet body or object and compound
};
