// Starts the object model with the whole class list once per test program, binds a manager into
// every slot (the physics manager among them, over a live SDK), and offers a fixture that builds
// small scenes in code and steps them, and a component that records the physics messages it gets.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Physics/Collision.h"
#include "Runtime/Physics/PhysicsManager.h"

// "<receiver> <message> <argument>", in arrival order; the argument is the other collider's
// GameObject name for triggers, the other side's for collisions.
std::vector<std::string>& PhysicsMessages();

class PhysicsMessageRecorder : public Component
{
    DECLARE_OBJECT_CLASS(PhysicsMessageRecorder, Component, 218, 0)
public:
    PhysicsMessageRecorder(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void PostInitializeClass();
    // Bit 1: handles "OnCollisionStay"; bit 2: "OnCollisionEnter"/"OnCollisionExit".
    uint32_t GetSupportedMessages() override { return m_SupportedMessageMask; }

    uint32_t m_SupportedMessageMask = 2;
    // The collision record as the receiver saw it, copied at the last collision message.
    Vector3f m_LastRelativeVelocity;
    Vector3f m_LastFirstNormal;
    Vector3f m_LastFirstPoint;
    std::string m_LastOtherCollider;
    // Runs inside every message when set.
    void (*m_OnMessage)(PhysicsMessageRecorder&) = nullptr;
};

class PhysicsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    PhysicsManager& Manager();
    // A root (or child) GameObject with a Transform at the position.
    GameObject* NewObject(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f),
                          GameObject* parent = nullptr);
    template<class T>
    T* Add(GameObject& gameObject);
    // A static ground box whose top face is y = 0.
    GameObject* Ground();
    void Step(int count = 1, float dt = 0.02f);

    std::vector<int> m_Created;   // instance IDs of the root objects to destroy
};

Transform& TransformOf(GameObject& gameObject);
Component* AddComponentOfClass(GameObject& gameObject, int classID);

template<class T>
T* PhysicsTest::Add(GameObject& gameObject)
{
    return static_cast<T*>(AddComponentOfClass(gameObject, T::GetClassIDStatic()));
}
