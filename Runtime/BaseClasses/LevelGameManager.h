// LevelGameManager: base of the managers that belong to the current level (slots 17-21); they are
// replaced when a level loads. Its name is its class name and it serializes nothing.
#pragma once

#include "Runtime/BaseClasses/GameManager.h"

class LevelGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(LevelGameManager, GameManager, 3, 1)
    DECLARE_OBJECT_SERIALIZE()
public:
    LevelGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
    const char* GetName() const override { return Object::ClassIDToString(GetClassID()).c_str(); }
};

template<class TransferFunction>
void LevelGameManager::Transfer(TransferFunction&)
{
}
