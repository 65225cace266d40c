// GlobalGameManager: base of the managers loaded once from "mainData" that live until shutdown.
// Its name is its class name and it serializes nothing.
#pragma once

#include "Runtime/BaseClasses/GameManager.h"

class GlobalGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager, 6, 1)
    DECLARE_OBJECT_SERIALIZE()
public:
    GlobalGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
    const char* GetName() const override { return Object::ClassIDToString(GetClassID()).c_str(); }
};

template<class TransferFunction>
void GlobalGameManager::Transfer(TransferFunction&)
{
}
