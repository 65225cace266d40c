// The game-manager slot table: 22 fixed slots, each bound by class name to the manager class that
// fills it, through which the rest of the engine reaches the engine-wide services.
#pragma once

class Object;
class GameManager;

enum ManagerSlot
{
    kPlayerSettings = 0,
    kInputManager,
    kTagManager,
    kAudioManager,
    kScriptMapper,
    kMonoManager,
    kRenderManager,
    kTimeManager,
    kAnimationManager,
    kDelayedCallManager,
    kPhysicsManager,
    kBuildSettings,
    kQualitySettings,
    kResourceManager,
    kNetworkManager,
    kMasterServerInterface,
    kNavMeshLayers,
    kSceneSettings,
    kRenderSettings,
    kHaloManager,
    kLightmapSettings,
    kNavMeshSettings,
    kManagerCount,
    kFirstLevelManager = kSceneSettings,
};

struct ManagerContext
{
    Object* m_Managers[kManagerCount];
    int m_ManagerClassIDs[kManagerCount]; // -1 when no registered class has the slot's name
};

// The class name that binds each slot.
const char* GetManagerSlotClassName(int slot);

void InitializeGameManagerTable();
ManagerContext& GetGameManagerTable();

Object& GetGameManager(int slot);
Object* GetGameManagerIfExists(int slot);
Object* GetGameManagerSlot(int slot);
void SetGameManager(int slot, Object* manager);
// Clears every slot that points at the object (the GameManager destructor calls it).
void ClearGameManagerSlotsPointingTo(const Object* manager);

// Typed getters return the slot's object; the class types belong to their own subsystems.
Object* GetPlayerSettingsIfExists();
Object* GetInputManagerIfExists();
Object* GetAudioManagerIfExists();
Object* GetScriptingManagerIfExists();
Object* GetRenderManagerIfExists();
Object* GetTimeManagerIfExists();
Object* GetAnimationManagerIfExists();
Object* GetDelayedCallManagerIfExists();
Object* GetBuildSettingsIfExists();
Object* GetQualitySettingsIfExists();

// The world always plays in this player.
inline bool IsWorldPlaying()
{
    return true;
}
