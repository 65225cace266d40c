/*
 * Connects the flare manager at two levels: class set-up and clean-up switch the lights' flare
 * calls on and off, while a layer adds or removes the camera found beside it, if there is one.
 */
#include "Runtime/Camera/FlareLayer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareManager.h"

FlareLayer::FlareLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

void FlareLayer::PostInitializeClass()
{
    InstallFlareLightCalls();
}

void FlareLayer::CleanupClass()
{
    RemoveFlareLightCalls();
}

void FlareLayer::AddToManager()
{
    if (Camera* camera = QueryComponent<Camera>())
        GetFlareManager().AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    if (Camera* camera = QueryComponent<Camera>())
        GetFlareManager().RemoveCamera(*camera);
}
