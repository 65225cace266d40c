// Level switching: level names and indices resolved to files, the objects kept across level
// changes, and the main-thread half of replacing the current level by a loaded one.
#pragma once

#include <string>
#include <vector>

class Object;

// Steps of the loading subsystem that a level switch runs; null entries are skipped, except
// destroyCurrentScene, which falls back to destroying every scene game object that carries
// neither the don't-save flag nor the persistent bit.
struct PlayerLevelServices
{
    void (*destroyCurrentScene)() = nullptr;
    void (*integrateLevelData)(const std::string& levelName, void* loadedData) = nullptr;
};
PlayerLevelServices& GetPlayerLevelServices();

bool HasStreamedLevel(const std::string& name);
bool GetLevelPathToLoad(const std::string& name, int index, std::string& levelPath, std::string& assetsPath,
                        int& levelIndex);
void DontDestroyOnLoad(Object* object);
void IntegrateLoadedLevel(int levelIndex, const std::string& levelName, void* loadedData);

int GetLoadedLevel();
std::string GetLoadedLevelName();
int GetLevelCount();
bool IsLoadingLevel();

// Empties the kept objects (freeing their storage) and sets the loaded level.
void ResetPlayerLevelState(int loadedLevel);
const std::vector<int>& GetKeptObjects();
