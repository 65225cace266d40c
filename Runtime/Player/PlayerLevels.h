// Level switching: level names and indices resolved to files, the objects kept across level
// changes, and the main-thread half of replacing the current level by a loaded one.
#pragma once

#include <string>
#include <vector>

class LoadedObjectActivationQueue;
class Object;

// Replacements of the loading subsystem's two steps of a level switch (tests observe the switch
// through them); null entries run DestroyCurrentScene and IntegrateLevelObjects.
struct PlayerLevelServices
{
    void (*destroyCurrentScene)() = nullptr;
    void (*integrateLevelData)(const std::string& levelPath, LoadedObjectActivationQueue& queue) = nullptr;
};
PlayerLevelServices& GetPlayerLevelServices();

bool HasStreamedLevel(const std::string& name);
bool GetLevelPathToLoad(const std::string& name, int index, std::string& levelPath, std::string& assetsPath,
                        int& levelIndex);
void DontDestroyOnLoad(Object* object);
// The main-thread switch of a single level load, which keeps the objects marked to survive; the
// level operation calls it once the program's wiring has installed it.
void IntegrateLoadedLevel(int levelIndex, const std::string& levelPath, LoadedObjectActivationQueue& queue);

int GetLoadedLevel();
std::string GetLoadedLevelName();
int GetLevelCount();
bool IsLoadingLevel();

// Empties the kept objects (freeing their storage) and sets the loaded level.
void ResetPlayerLevelState(int loadedLevel);
const std::vector<int>& GetKeptObjects();
