// A joint between two actors (or an actor and the world): revolute (hinge) or six-axis.
// Supports: local frames, limits, motor, spring and drives, break force/torque with break
// notification, states unbound/simulating/broken, save and load of descriptions.
#pragma once

#include "Platform/PhysicsKit/NxTypes.h"

class NxActor;
class NxScene;

enum NxJointType { NX_JOINT_REVOLUTE = 1, NX_JOINT_D6 = 9 };
enum NxJointState { NX_JS_UNBOUND = 0, NX_JS_SIMULATING = 1, NX_JS_BROKEN = 2 };
enum NxJointFlag { NX_JF_COLLISION_ENABLED = 2 };
enum NxRevoluteJointFlag { NX_RJF_LIMIT_ENABLED = 1, NX_RJF_MOTOR_ENABLED = 2, NX_RJF_SPRING_ENABLED = 4 };
enum NxD6JointMotion { NX_D6JOINT_MOTION_LOCKED = 0, NX_D6JOINT_MOTION_LIMITED = 1, NX_D6JOINT_MOTION_FREE = 2 };
enum NxD6JointDriveType { NX_D6JOINT_DRIVE_POSITION = 1, NX_D6JOINT_DRIVE_VELOCITY = 2 };
enum NxD6JointFlag { NX_D6JOINT_SLERP_DRIVE = 1 };

struct NxJointLimitDesc { float value = 0.0f; float restitution = 0.0f; float hardness = 1.0f; };
struct NxJointLimitPairDesc { NxJointLimitDesc low; NxJointLimitDesc high; };
struct NxMotorDesc { float velTarget = 0.0f; float maxForce = 0.0f; int freeSpin = 0; };
struct NxJointSpringDesc { float spring = 0.0f; float damper = 0.0f; float targetValue = 0.0f; };
struct NxJointLimitSoftDesc { float value = 0.0f; float restitution = 0.0f; float spring = 0.0f; float damping = 0.0f; };
struct NxJointLimitSoftPairDesc { NxJointLimitSoftDesc low; NxJointLimitSoftDesc high; };
struct NxJointDriveDesc { int driveType = 0; float spring = 0.0f; float damping = 0.0f; float forceLimit = 3.4028235e38f; };

struct NxJointDesc
{
    NxJointType type;
    NxActor* actor[2] = {nullptr, nullptr};  // null: the world
    Vector3f localNormal[2] = {Vector3f(0, 1, 0), Vector3f(0, 1, 0)};
    Vector3f localAxis[2] = {Vector3f(1, 0, 0), Vector3f(1, 0, 0)};
    Vector3f localAnchor[2];
    float maxForce = 3.4028235e38f;   // break force, newtons
    float maxTorque = 3.4028235e38f;  // break torque, newton metres
    void* userData = nullptr;
    uint32_t jointFlags = 0;

    virtual ~NxJointDesc() {}
    virtual bool isValid() const;

protected:
    explicit NxJointDesc(NxJointType jointType) : type(jointType) {}
};

struct NxRevoluteJointDesc : NxJointDesc
{
    NxJointLimitPairDesc limit;  // radians
    NxMotorDesc motor;           // radians per second
    NxJointSpringDesc spring;
    float projectionDistance = 1.0f;
    float projectionAngle = 0.0872f;
    int projectionMode = 0;
    uint32_t flags = 0;
    NxRevoluteJointDesc() : NxJointDesc(NX_JOINT_REVOLUTE) {}
    bool isValid() const override;
};

struct NxD6JointDesc : NxJointDesc
{
    int xMotion = NX_D6JOINT_MOTION_FREE, yMotion = NX_D6JOINT_MOTION_FREE, zMotion = NX_D6JOINT_MOTION_FREE;
    int swing1Motion = NX_D6JOINT_MOTION_FREE, swing2Motion = NX_D6JOINT_MOTION_FREE, twistMotion = NX_D6JOINT_MOTION_FREE;
    NxJointLimitSoftDesc linearLimit, swing1Limit, swing2Limit;
    NxJointLimitSoftPairDesc twistLimit;
    NxJointDriveDesc xDrive, yDrive, zDrive, swingDrive, twistDrive, slerpDrive;
    Vector3f drivePosition;
    Quaternionf driveOrientation;
    Vector3f driveLinearVelocity;
    Vector3f driveAngularVelocity;
    int projectionMode = 0;
    float projectionDistance = 0.1f;
    float projectionAngle = 0.0872f;
    uint32_t flags = 0;
    NxD6JointDesc() : NxJointDesc(NX_JOINT_D6) {}
    bool isValid() const override;
};

class NxJoint
{
public:
    ~NxJoint(); // released through its owner (SDK, scene or actor)
    NxJointType getType() const { return m_Type; }
    NxJointState getState() const { return m_State; }
    NxScene& getScene() const { return *m_Scene; }
    void* userData = nullptr;

    void getActors(NxActor** actor0, NxActor** actor1) const;
    void setBreakable(float maxForce, float maxTorque);

    // The description must match the joint's type; a mismatch or invalid description is refused.
    bool loadFromDesc(const NxJointDesc& desc);
    bool saveToDesc(NxRevoluteJointDesc& desc) const;
    bool saveToDesc(NxD6JointDesc& desc) const;

    // Revolute: current angle (radians) and angular speed about the axis.
    float getAngle() const;
    float getVelocity() const;

    struct Backend;
    Backend* getBackend() const { return m_Backend; }

private:
    friend class NxScene;
    NxJoint(NxScene& scene, const NxJointDesc& desc);
    void Build();       // (re)creates the Bullet constraint from the stored description
    void Destroy();     // removes it from the world

    NxScene* m_Scene;
    NxJointType m_Type;
    NxJointState m_State = NX_JS_UNBOUND;
    NxRevoluteJointDesc m_Revolute;
    NxD6JointDesc m_D6;
    Backend* m_Backend = nullptr;  // owned
};
