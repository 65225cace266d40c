// Loading one level: the shared-assets and scene files are read on the loading thread, the assets
// integrated within the frame budget, then the scene is switched in one main-thread step (single,
// additive or the first scene), followed by the clean-up after a load.
#pragma once

#include <string>

#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/Serialize/PreloadManagerOperation.h"
#include "Runtime/Utilities/dynamic_array.h"

class PreloadLevelOperation : public PreloadManagerOperation
{
public:
    enum LoadingMode { kLoadLevel = 0, kLoadAdditiveLevel = 1, kLoadMainData = 2 };

    // Creates the operation and queues it on the loading thread; the caller owns the returned
    // reference.
    static PreloadLevelOperation* CreatePreloadLevelOperation(const std::string& levelPath,
                                                              const std::string& assetsPath, int levelIndex,
                                                              LoadingMode mode, bool mustCompleteNextFrame);

    bool GetAllowActivation() override { return m_AllowActivation.load(); }
    void SetAllowActivation(bool allow) override { m_AllowActivation.store(allow); }
    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return !m_LevelPath.empty(); }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    int GetLevelIndex() const { return m_LevelIndex; }
    const std::string& GetLevelPath() const { return m_LevelPath; }

private:
    PreloadLevelOperation(const std::string& levelPath, const std::string& assetsPath, int levelIndex,
                          LoadingMode mode, bool mustCompleteNextFrame);

    std::atomic<bool> m_AllowActivation{true};
    dynamic_array<int> m_PreloadList;
    int m_LevelIndex;
    std::string m_LevelPath;
    std::string m_AssetsPath;
    LoadingMode m_LoadMode;
    bool m_MustCompleteNextFrame;
    LoadedObjectActivationQueue m_AwakeQueue;
};

// The single-load switch of the player loop (which keeps objects marked to survive): installed by
// the program's wiring; without one a single load destroys the current scene and integrates the
// new. Null restores that default, and the getter answers null while the default stands.
typedef void IntegrateLoadedLevelFunction(int levelIndex, const std::string& levelPath,
                                          LoadedObjectActivationQueue& queue);
void SetIntegrateLoadedLevelFunction(IntegrateLoadedLevelFunction* function);
IntegrateLoadedLevelFunction* GetIntegrateLoadedLevelFunction();

// Steps after every load that belong to other subsystems (the managed heap's collection, the
// particles' update): each subsystem adds its own, and they run in the order they were added.
// Adding one twice keeps one entry. Main thread.
typedef void CleanupAfterLevelLoadFunction();
void AddCleanupAfterLevelLoadFunction(CleanupAfterLevelLoadFunction* function);
void RemoveCleanupAfterLevelLoadFunction(CleanupAfterLevelLoadFunction* function);
bool HasCleanupAfterLevelLoadFunction(CleanupAfterLevelLoadFunction* function);

// Empties the text layout cache once a level that replaced the scene has freed its unused assets
// (its records hold meshes and fonts of the old scene); installed by the text module.
typedef void FlushTextCacheFunction();
void SetFlushTextCacheFunction(FlushTextCacheFunction* function);
FlushTextCacheFunction* GetFlushTextCacheFunction();

// Uploads the textures the loading thread queued, so that a level switches in with its textures
// on the device; installed by the textures, null when none is installed.
typedef void UploadQueuedTexturesFunction();
void SetUploadQueuedTexturesFunction(UploadQueuedTexturesFunction* function);
UploadQueuedTexturesFunction* GetUploadQueuedTexturesFunction();

// The procedural materials' part of a level load, on the loading thread: a new load epoch before
// anything loads, and the wait for the epoch's generation before the load reports 0.9 or
// completion. Installed only while a procedural generation system exists.
struct LoadProgress;
struct ProceduralLoadingCalls
{
    void (*beginLoadEpoch)() = nullptr;
    void (*waitForPending)(LoadProgress* progress) = nullptr;
};
void SetProceduralLoadingCalls(const ProceduralLoadingCalls& calls);
ProceduralLoadingCalls GetProceduralLoadingCalls();

void DestroyCurrentScene();
void IntegrateLevelObjects(const std::string& levelPath, LoadedObjectActivationQueue& queue);
void IntegrateAdditiveLevel(const std::string& levelPath, LoadedObjectActivationQueue& queue);
void IntegrateFirstScene(LoadedObjectActivationQueue& queue);
void FinishLevelObjects(const std::string& path, LoadedObjectActivationQueue& queue);
void CleanupAfterLevelLoad();
