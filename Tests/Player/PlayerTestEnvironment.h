// Starts the engine's object model once for the player tests, binds a manager into every slot,
// and registers two test classes: a component that records the player messages it receives and
// an asset holding strong references, for the survival walk of level changes.
#pragma once

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"

// Messages received by PlayerMessageRecorder components: "pause 1 name", "quit name", "level 3 name".
std::vector<std::string>& PlayerMessages();

class PlayerMessageRecorder : public Component
{
    DECLARE_OBJECT_CLASS(PlayerMessageRecorder, Component, 215, 0)
public:
    PlayerMessageRecorder(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void PostInitializeClass();
    std::string m_Label;
    // Cancels the quit from inside OnApplicationQuit, as Application.CancelQuit does.
    bool m_CancelQuit = false;
};

class PlayerTestAsset : public EditorExtension
{
    DECLARE_OBJECT_CLASS(PlayerTestAsset, EditorExtension, 216, 0)
public:
    PlayerTestAsset(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    PPtr<Object> m_First;
    PPtr<Object> m_Second;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_First, "m_First", kStrongPPtrMask);
        transfer.Transfer(m_Second, "m_Second", kStrongPPtrMask);
    }
};

// A component with one reference that cloning must redirect when it points into the copied set,
// and one that it must leave alone; its awakening records what it sees.
class PlayerLinkComponent : public Component
{
    DECLARE_OBJECT_CLASS(PlayerLinkComponent, Component, 217, 0)
public:
    PlayerLinkComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    PPtr<Object> m_Target;
    PPtr<Object> m_Outside;
    int32_t m_Value = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Target, "m_Target");
        transfer.Transfer(m_Outside, "m_Outside");
        transfer.Transfer(m_Value, "m_Value");
    }
};
// "awake <mode> <GameObject name> <world x>" per PlayerLinkComponent awakening.
std::vector<std::string>& LinkAwakenings();

template<class T>
T* NewPlayerTestObject()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

// An active GameObject with a Transform and a recorder labelled with the name.
GameObject* NewRecordingGameObject(const char* name, PlayerMessageRecorder** recorder = nullptr);
