// A wind source as the particle system's external forces read it: a Transform giving its place
// and its z axis, a mode, a radius and a strength varied over time. A source is listed in the
// global wind list (GetStaticIntrusiveList) while it exists; no component of the engine makes one
// yet, so whoever builds a source (tests) lists it.
#pragma once

#include <cstdint>

#include "Runtime/Utilities/GlobalServices.h"
#include "Runtime/Utilities/LinkedList.h"

class Transform;

class WindZone
{
public:
    enum Mode { kDirectional = 0, kSpherical = 1 };

    explicit WindZone(Transform* transform) : m_Transform(transform), m_Node(this) { GetStaticIntrusiveList().push_back(m_Node); }
    ~WindZone() { m_Node.RemoveFromList(); }
    WindZone(const WindZone&) = delete;
    WindZone& operator=(const WindZone&) = delete;

    Transform* GetTransform() const { return m_Transform; }

    int32_t mode = kDirectional;
    float radius = 20.0f;
    float strength = 1.0f;              // the main strength
    float turbulence = 1.0f;            // variation amount
    float pulseFrequency = 0.5f;        // variation frequency

private:
    Transform* m_Transform;
    ListNode<WindZone> m_Node;
};
