// GUILayer: the component that makes its camera draw the screen-space GUI elements after the scene
// and answers which element lies under a screen point. All layers share one element registry:
// elements queue their joins and leaves, and the next layer render applies them.
#pragma once

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Utilities/Vector2.h"

#include <cstddef>

class GUIElement;

class GUILayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUILayer, Behaviour, 92, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    GUILayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Create and free the element registry.
    static void PostInitializeClass();
    static void CleanupClass();

    // Draws the registered elements whose layer the camera's culling mask holds, by depth (local
    // z) ascending; equal depths in instance-ID order, so the larger ID is drawn on top.
    static void RenderGUILayer(GUILayer& layer);
    // The camera's render hook: `layer` is the camera's enabled GUILayer.
    static void RenderLayerOfCamera(Behaviour& layer);
    // The element drawn on top under the screen point (pixels), or null. Layer 2 is never hit.
    static GUIElement* HitTest(GUILayer& layer, const Vector2f& screenPoint);

    // An element became enabled and active (join) or stopped being so (leave).
    static void QueueElementChange(int instanceID, bool join);
    // Registry size and queued changes (diagnostics and tests); 0 without a registry.
    static size_t GetRegisteredElementCount();
    static size_t GetPendingChangeCount();
};

template<class TransferFunction>
void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
