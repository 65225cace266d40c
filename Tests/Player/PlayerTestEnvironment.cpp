/*
 * Brings up the object model for the player tests and turns what happens inside it into text that
 * a test can compare. A gtest environment registers the test classes, starts the model and binds
 * the managers before the first test runs. From then on, messages to a recorder component pass
 * through static callbacks that append a line to one shared list, and the awakening of a link
 * component appends to another. Nothing here empties these lists, so a test clears the one it
 * reads before the step it checks.
 */
#include "Tests/Player/PlayerTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Serialize/TransferFunctionTable.h"
#include "Runtime/Utilities/Thread.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// The cast is unchecked; it holds because the callbacks below are registered under the recorder's
// own class ID.
PlayerMessageRecorder& Recorder(Object* receiver)
{
    return *static_cast<PlayerMessageRecorder*>(receiver);
}

void OnApplicationPause(Object* receiver, int, MessageData& data)
{
    PlayerMessages().push_back("pause " + std::to_string(int(data.GetBool())) + " " + Recorder(receiver).m_Label);
}

void OnApplicationQuit(Object* receiver, int, MessageData&)
{
    // Recorded before the cancellation, so a cancelled quit still leaves its line in the list.
    PlayerMessages().push_back("quit " + Recorder(receiver).m_Label);
    if (Recorder(receiver).m_CancelQuit)
        static_cast<InputManager*>(GetInputManagerIfExists())->CancelQuitApplication();
}

void OnLevelWasLoaded(Object* receiver, int, MessageData& data)
{
    PlayerMessages().push_back("level " + std::to_string(data.GetInt()) + " " + Recorder(receiver).m_Label);
}

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        LogCapture capture;
        ObjectModelHost host;
        // Both hooks must be set before StartObjectModel receives the host. The recorder takes the
        // form with callbacks because its PostInitializeClass connects the message handlers; it
        // has no fields to transfer and so is absent from the second hook.
        host.registerClasses = [] {
            MIREL_REGISTER_CLASS_CALLBACKS(PlayerMessageRecorder, &PlayerMessageRecorder::PostInitializeClass, nullptr,
                                           nullptr);
            MIREL_REGISTER_CLASS(PlayerTestAsset);
            MIREL_REGISTER_CLASS(PlayerLinkComponent);
        };
        host.registerTransfers = [] {
            RegisterObjectTransfer<PlayerTestAsset>();
            RegisterObjectTransfer<PlayerLinkComponent>();
        };
        StartObjectModel(host);
        // Every slot gets a fresh manager, as the first scene's binding does.
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
    }
};

// Runs during static initialisation, so linking this file is enough to install the environment.
// gtest takes ownership and deletes it.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new PlayerEnvironment);
} // namespace

std::vector<std::string>& PlayerMessages()
{
    static std::vector<std::string> messages;
    return messages;
}

std::vector<std::string>& LinkAwakenings()
{
    static std::vector<std::string> awakenings;
    return awakenings;
}

void PlayerLinkComponent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Component::AwakeFromLoad(mode);
    // Without a GameObject the line shows "-" as the name and 0 as the position. %g drops trailing
    // zeros, so 3.0 is written as "3" and 2.5 as "2.5".
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject ? gameObject->QueryComponent<Transform>() : nullptr;
    char x[32];
    std::snprintf(x, sizeof(x), "%g", transform ? transform->GetPosition().x : 0.0f);
    LinkAwakenings().push_back("awake " + std::to_string(int(mode)) + " " + (gameObject ? gameObject->GetName() : "-") +
                               " " + x);
}

void PlayerMessageRecorder::PostInitializeClass()
{
    // The last argument has to match what the handler reads: GetBool for pause, GetInt for a
    // loaded level, nothing for quit.
    RegisterMessageCallback(kClassID, kOnApplicationPause, &OnApplicationPause, kBoolMessageParameter);
    RegisterMessageCallback(kClassID, kOnApplicationQuit, &OnApplicationQuit, 0);
    RegisterMessageCallback(kClassID, kOnLevelWasLoaded, &OnLevelWasLoaded, kIntMessageParameter);
}

GameObject* NewRecordingGameObject(const char* name, PlayerMessageRecorder** recorder)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    Transform* transform = NewPlayerTestObject<Transform>();
    transform->Reset();
    gameObject->AddComponentInternal(transform);
    PlayerMessageRecorder* component = NewPlayerTestObject<PlayerMessageRecorder>();
    // The label is set before the component is attached and activated, so whatever it records
    // carries the right name.
    component->m_Label = name;
    gameObject->AddComponentInternal(component);
    gameObject->Activate();
    if (recorder)
        *recorder = component;
    return gameObject;
}
