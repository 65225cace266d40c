// A four-wheel truck for physics-kit tests, with the game's wheel values: radius 0.25, travel 0.2,
// spring 2, damper 0.01, wheel mass 3, friction curves (1, 20000, 2, 10000) with forward
// stiffness 0.15 and sideways 0.03 (front) and 0.015 (rear). The scene gives no body mass; 800 kg
// is a small truck's.
#pragma once

#include "Platform/PhysicsKit/NxPhysicsSDK.h"

// Builds a box body with four wheel shapes as one actor and gives tests handles to drive, brake
// and steer it. A test adjusts the setup values, passes them to MakeTruck with a scene and a
// position, and then works through the returned Truck. Wheel order is shared by the whole path:
// indices 0 and 1 are the front pair, which steers and takes the front sideways stiffness, and 2
// and 3 are the rear pair. The Truck holds plain pointers into the scene and releases nothing.
struct TruckSetup
{
    float bodyMass = 800.0f;
    Vector3f bodyHalfExtents = Vector3f(0.6f, 0.3f, 1.2f);
    float wheelRadius = 0.25f;
    float suspensionTravel = 0.2f;
    float spring = 2.0f;
    float damper = 0.01f;
    float wheelMass = 3.0f;
    float forwardStiffness = 0.15f;
    float frontSidewaysStiffness = 0.03f;
    float rearSidewaysStiffness = 0.015f;
    float mountY = -0.2f;      // wheel mounts below the body centre
    float mountX = 0.7f;
    float mountZ = 0.9f;
    NxCollisionGroup bodyGroup = 10;
    NxCollisionGroup wheelGroup = 9;
};

// Both pointers and wheels stay null when the actor could not be made, so check body before
// calling the methods, which use the wheels unchecked.
struct Truck
{
    NxActor* body = nullptr;
    NxWheelShape* wheels[4] = {};  // front left, front right, rear left, rear right

    void SetMotorTorque(float torque)
    {
        for (NxWheelShape* wheel : wheels)
            wheel->setMotorTorque(torque);
    }
    void SetBrakeTorque(float torque)
    {
        for (NxWheelShape* wheel : wheels)
            wheel->setBrakeTorque(torque);
    }
    void Steer(float radians)
    {
        wheels[0]->setSteerAngle(radians);
        wheels[1]->setSteerAngle(radians);
    }
};

inline NxTireFunctionDesc GameTireCurve(float stiffness)
{
    NxTireFunctionDesc curve;
    curve.extremumSlip = 1.0f;
    curve.extremumValue = 20000.0f;
    curve.asymptoteSlip = 2.0f;
    curve.asymptoteValue = 10000.0f;
    curve.stiffnessFactor = stiffness;
    return curve;
}

inline Truck MakeTruck(NxScene& scene, const TruckSetup& setup, const Vector3f& position)
{
    NxBoxShapeDesc box;
    box.dimensions = setup.bodyHalfExtents;
    box.group = setup.bodyGroup;
    // Declared outside the loop because the actor description keeps the address of each wheel
    // until createActor has run.
    NxWheelShapeDesc wheels[4];
    // The signs spread the mounts over the corners in wheel order: with the default setup, wheel 0
    // sits at (-0.7, -0.2, 0.9) and wheel 3 at (0.7, -0.2, -0.9).
    const float sx[4] = {-1, 1, -1, 1};
    const float sz[4] = {1, 1, -1, -1};
    NxBodyDesc body;
    body.mass = setup.bodyMass;
    NxActorDesc actor;
    actor.globalPose.position = position;
    actor.body = &body;
    actor.shapes.push_back(&box);
    for (int i = 0; i < 4; ++i)
    {
        NxWheelShapeDesc& w = wheels[i];
        w.group = setup.wheelGroup;
        w.materialIndex = 2;
        w.localPose.position = Vector3f(sx[i] * setup.mountX, setup.mountY, sz[i] * setup.mountZ);
        w.radius = setup.wheelRadius;
        w.suspensionTravel = setup.suspensionTravel;
        w.suspension.spring = setup.spring;
        w.suspension.damper = setup.damper;
        // The shape takes the inverse of the mass, so the setup's wheelMass must not be zero; the
        // default 3 gives about 0.333.
        w.inverseWheelMass = 1.0f / setup.wheelMass;
        w.wheelFlags = 6;
        w.longitudalTireForceFunction = GameTireCurve(setup.forwardStiffness);
        w.lateralTireForceFunction = GameTireCurve(i < 2 ? setup.frontSidewaysStiffness : setup.rearSidewaysStiffness);
        actor.shapes.push_back(&w);
    }
    Truck truck;
    truck.body = scene.createActor(actor);
    // The body box was pushed first, so shape 0 is the box and wheel i is shape 1 + i. Adding
    // another shape before the wheels would break this lookup and the cast.
    if (truck.body)
        for (int i = 0; i < 4; ++i)
            truck.wheels[i] = static_cast<NxWheelShape*>(truck.body->getShapes()[1 + i]);
    return truck;
}
