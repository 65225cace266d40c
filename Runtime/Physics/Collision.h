// The records of the fixed step's events: a trigger pair, a collision of two actors with its
// contact points, and a broken joint. They live from the kit's fetch to the dispatch of the same
// step (or, after a synchronising step, to the next one).
#pragma once

#include <cstdint>

#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider;
class Rigidbody;

struct TriggerRecord
{
    uint32_t status;          // 1 enter, 2 leave, anything else stay
    Collider* trigger;        // null once destroyed
    Collider* other;
};

// One contact point of a shape pair: the Colliders of the two shapes (null for a deleted shape).
struct ContactPoint
{
    Collider* colliders[2];
    Vector3f point;
    Vector3f normal;          // the patch normal as the kit reports it
};

// The argument of the collision messages. It is stored once per actor pair; receiverSide says
// from which side the message currently being sent reads it.
struct Collision
{
    enum { kStartTouch = 2, kEndTouch = 4, kTouch = 8 };

    uint32_t events = 0;
    bool receiverSide = false;    // 0: sent to actor 0's side, 1: to actor 1's
    Rigidbody* bodies[2] = {nullptr, nullptr};   // null for a static actor
    Collider* colliders[2] = {nullptr, nullptr}; // the Collider of each actor's first shape
    Vector3f normalForce;
    Vector3f frictionForce;
    Vector3f relativeVelocity;    // actor 0's velocity minus actor 1's
    dynamic_array<ContactPoint> contacts;

    // The record as the receiver sees it: the other actor's body and collider, the velocity of
    // the receiver relative to the other side, and normals pointing away from the other side.
    int OtherSide() const { return receiverSide ? 0 : 1; }
    Rigidbody* GetOtherBody() const { return bodies[OtherSide()]; }
    Collider* GetOtherCollider() const { return colliders[OtherSide()]; }
    Vector3f GetReceiverRelativeVelocity() const
    {
        return receiverSide ? relativeVelocity : relativeVelocity * -1.0f;
    }
    Vector3f GetReceiverNormal(size_t contact) const
    {
        const Vector3f& normal = contacts[contact].normal;
        return receiverSide ? normal * -1.0f : normal;
    }
    Collider* GetReceiverContactCollider(size_t contact) const { return contacts[contact].colliders[receiverSide ? 1 : 0]; }
    Collider* GetOtherContactCollider(size_t contact) const { return contacts[contact].colliders[receiverSide ? 0 : 1]; }
};

struct JointBreakRecord
{
    float breakForce;         // the kit's breaking impulse
    int jointInstanceID;      // the joint component
};
