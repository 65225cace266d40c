// Behaviour: the base of every component that can be switched on and off and that takes part in
// the per-frame phases. It keeps the component registered with its behaviour managers exactly
// while it is enabled and its GameObject is active in the hierarchy.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/Component.h"

class Behaviour : public Component
{
    DECLARE_OBJECT_CLASS(Behaviour, Component, 8, 1)
    DECLARE_OBJECT_SERIALIZE()
public:
    Behaviour(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode), m_Enabled(1), addedToManagers(0) {}
    // Unlinks nothing: concrete classes remove their nodes when they are destroyed.
    ~Behaviour() override {}

    // Registration callbacks: the post-initialise one creates the four managers, clean-up destroys them.
    static void PostInitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation mode) override;

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void SetEnabled(bool enabled);
    // Supplied by each concrete class: link or unlink its list nodes with the managers it wants.
    virtual void AddToManager() {}
    virtual void RemoveFromManager() {}

    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return addedToManagers != 0; }

    // The single place that decides membership, given whether the GameObject is active.
    void UpdateEnabledState(bool gameObjectActive);

protected:
    uint8_t m_Enabled; // serialized ("UInt8")

private:
    // Not serialized: AddToManager ran more recently than RemoveFromManager.
    uint8_t addedToManagers;
};

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask | kEditorDisplaysCheckBoxMask);
    transfer.Align();
}
