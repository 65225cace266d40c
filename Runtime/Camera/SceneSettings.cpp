#include "Runtime/Camera/SceneSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RendererScene.h"

SceneSettings::SceneSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode), m_QueryMode(1)
{
}

void SceneSettings::PostInitializeClass()
{
    CreateRendererScene();
}

void SceneSettings::CleanupClass()
{
    DestroyRendererScene();
}

void SceneSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Without an occlusion kit nothing is bound: the next camera culls by planes whatever the data.
}

SceneSettings* GetSceneSettings()
{
    return dynamic_cast<SceneSettings*>(GetGameManagerSlot(kSceneSettings));
}
