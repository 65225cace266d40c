// Starts the object model once per test program, as engine initialisation does: the registration
// list plus the test classes below, the class phases, the message indices, the manager table and
// the frozen message tables. Every suite of the program shares it; none starts the engine again.
#pragma once

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/TestSupport/LogCapture.h"

// Events recorded by the test components, in call order ("awake 8 name", "deactivate 2 name", ...).
std::vector<std::string>& TestEvents();

// A component that records its life-cycle calls and the messages it handles.
class TestRecordingComponent : public Component
{
    DECLARE_OBJECT_CLASS(TestRecordingComponent, Component, 210, 0)
public:
    TestRecordingComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void PostInitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation mode) override;
    void WillDestroyComponent() override;
    uint32_t GetSupportedMessages() override { return m_SupportedMessageMask; }
    void SupportedMessagesDidChange(int mask) override { m_ToldMask = mask; }

    // Label used in the event log.
    std::string m_Label;
    uint32_t m_SupportedMessageMask = 0;
    int m_ToldMask = -1;
    // Runs inside Deactivate and WillDestroyComponent when set.
    void (*m_OnDeactivate)(TestRecordingComponent&) = nullptr;
    void (*m_OnWillDestroy)(TestRecordingComponent&) = nullptr;
    // Runs inside the "OnBecameVisible" handler when set.
    void (*m_OnBecameVisible)(TestRecordingComponent&) = nullptr;
    float m_LastFloat = 0.0f;
    int m_LastInt = 0;
};

// Inherits the recording component's handlers and overrides one ("OnLayersChanged").
class TestDerivedComponent : public TestRecordingComponent
{
    DECLARE_OBJECT_CLASS(TestDerivedComponent, TestRecordingComponent, 211, 0)
public:
    TestDerivedComponent(MemoryLabel label, ObjectCreationMode mode) : TestRecordingComponent(label, mode) {}
    static void PostInitializeClass();
};

// Registers "OnTransformChanged" with the bool kind, which must be refused.
class TestKindMismatchComponent : public Component
{
    DECLARE_OBJECT_CLASS(TestKindMismatchComponent, Component, 212, 0)
public:
    TestKindMismatchComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void PostInitializeClass();
    std::string m_Label;
};

// Receives messages through a catch-all handler with a predicate, as script components do.
class TestCatchAllComponent : public Component
{
    DECLARE_OBJECT_CLASS(TestCatchAllComponent, Component, 213, 0)
public:
    TestCatchAllComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void PostInitializeClass();
    bool m_Willing = true;
    std::vector<std::string> m_Received;
    std::string m_Label;
};

// Entries logged while the environment started (the kind-mismatch refusal among them).
const std::vector<LogCapture::Entry>& StartupLogEntries();

// Bucket count of the instance-ID map right after the class phases created it.
size_t InitialInstanceIDMapBucketCount();

// A fresh GameObject produced with a runtime ID, named; destroy with DestroyObjectHighLevel.
GameObject* NewGameObject(const char* name);
// A fresh component of the class attached without checks; the label names it in TestEvents().
template<class T>
T* AttachComponent(GameObject& gameObject, const char* label = "")
{
    T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    component->m_Label = label;
    gameObject.AddComponentInternal(component);
    return component;
}
