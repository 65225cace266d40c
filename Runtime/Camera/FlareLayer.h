// FlareLayer: a camera shows lens flares while its GameObject has an enabled FlareLayer; the layer
// registers the camera with the flare manager, which keeps a brightness per flare for it.
#pragma once

#include "Runtime/BaseClasses/Behaviour.h"

class FlareLayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(FlareLayer, Behaviour, 124, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    FlareLayer(MemoryLabel label, ObjectCreationMode mode);

    // Installs the flare calls of lights and removes them again.
    static void PostInitializeClass();
    static void CleanupClass();

    void AddToManager() override;
    void RemoveFromManager() override;
};

template<class TransferFunction>
void FlareLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
