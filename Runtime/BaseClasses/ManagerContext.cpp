/*
 * Holds the single table that maps each manager slot to its current object and to the ID of the
 * class bound to it. The class IDs are filled by name in InitializeGameManagerTable, while the
 * object pointers are set and cleared separately, so a slot can have a class but no object. The
 * table does not own the managers; it only points at them.
 */
#include "Runtime/BaseClasses/ManagerContext.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Indexed by ManagerSlot, so the order must match that enum: entry 5, "MonoManager", belongs to
// kMonoManager. A new slot needs its name at the same position.
const char* const kManagerSlotClassNames[kManagerCount] = {
    "PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper", "MonoManager",
    "RenderManager", "TimeManager", "AnimationManager", "DelayedCallManager", "PhysicsManager",
    "BuildSettings", "QualitySettings", "ResourceManager", "NetworkManager", "MasterServerInterface",
    "NavMeshLayers", "SceneSettings", "RenderSettings", "HaloManager", "LightmapSettings", "NavMeshSettings",
};

ManagerContext gManagerContext = {};

bool IsValidSlot(int slot)
{
    return slot >= 0 && slot < kManagerCount;
}
} // namespace

const char* GetManagerSlotClassName(int slot)
{
    return IsValidSlot(slot) ? kManagerSlotClassNames[slot] : "";
}

// The names are looked up among the registered classes, so those must be registered first. The
// object pointers are left as they are.
void InitializeGameManagerTable()
{
    for (int slot = 0; slot < kManagerCount; ++slot)
        gManagerContext.m_ManagerClassIDs[slot] = -1;
    for (int slot = 0; slot < kManagerCount; ++slot)
        gManagerContext.m_ManagerClassIDs[slot] = Object::StringToClassID(kManagerSlotClassNames[slot]);
}

ManagerContext& GetGameManagerTable()
{
    return gManagerContext;
}

Object& GetGameManager(int slot)
{
    // For callers that know the slot is filled; where it may be empty, GetGameManagerIfExists
    // returns null instead.
    MIREL_ASSERT(IsValidSlot(slot) && gManagerContext.m_Managers[slot] != nullptr);
    return *gManagerContext.m_Managers[slot];
}

Object* GetGameManagerIfExists(int slot)
{
    return IsValidSlot(slot) ? gManagerContext.m_Managers[slot] : nullptr;
}

Object* GetGameManagerSlot(int slot)
{
    return GetGameManagerIfExists(slot);
}

void SetGameManager(int slot, Object* manager)
{
    if (!IsValidSlot(slot))
    {
        ErrorString("SetGameManager: slot out of range.");
        return;
    }
    // Null empties the slot. The object that was there before is not destroyed.
    gManagerContext.m_Managers[slot] = manager;
}

void ClearGameManagerSlotsPointingTo(const Object* manager)
{
    // The loop does not stop at the first match, because nothing prevents one object from being
    // set in several slots.
    for (int slot = 0; slot < kManagerCount; ++slot)
        if (gManagerContext.m_Managers[slot] == manager)
            gManagerContext.m_Managers[slot] = nullptr;
}

Object* GetPlayerSettingsIfExists() { return GetGameManagerIfExists(kPlayerSettings); }
Object* GetInputManagerIfExists() { return GetGameManagerIfExists(kInputManager); }
Object* GetAudioManagerIfExists() { return GetGameManagerIfExists(kAudioManager); }
Object* GetScriptingManagerIfExists() { return GetGameManagerIfExists(kMonoManager); }
Object* GetRenderManagerIfExists() { return GetGameManagerIfExists(kRenderManager); }
Object* GetTimeManagerIfExists() { return GetGameManagerIfExists(kTimeManager); }
Object* GetAnimationManagerIfExists() { return GetGameManagerIfExists(kAnimationManager); }
Object* GetDelayedCallManagerIfExists() { return GetGameManagerIfExists(kDelayedCallManager); }
Object* GetBuildSettingsIfExists() { return GetGameManagerIfExists(kBuildSettings); }
Object* GetQualitySettingsIfExists() { return GetGameManagerIfExists(kQualitySettings); }
