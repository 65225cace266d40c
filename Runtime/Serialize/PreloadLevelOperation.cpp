/*
 * Reads a level's files on the loading thread and later switches the scene on the main thread.
 * Perform reads the preload list, the assets file and then the scene objects, which it leaves in
 * the operation's awake queue; IntegrateMainThread hands that queue to one of three paths chosen
 * by the load mode. The built-in paths register the loaded instance IDs before they awaken
 * anything. Other subsystems join in through atomic function pointers and a mutex-guarded list of
 * clean-up steps. A null pointer skips its step, except for the single-load switch, which falls
 * back to a default.
 */
#include "Runtime/Serialize/PreloadLevelOperation.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include <algorithm>
#include <mutex>

#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/QualitySettings.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Serialize/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/LevelRenderingHook.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Compared through IsDerivedFromClassID, so every class derived from this one matches too.
const int kGlobalGameManagerClassID = 6;
const int kLevelGameManagerClassID = 3;
const int kLightmapSettingsClassID = 157;
const int kPhysicsManagerSlot = 10;
const int kPreloadDataLocalID = 1;
// Equal to the persistent manager's kDidLoadThreaded, the mode for objects integrated from a
// batch.
const AwakeFromLoadMode kAwakeAfterLoad = AwakeFromLoadMode(3);

// The level index goes unused: the path alone is enough to find the file to close.
void DefaultIntegrateLoadedLevel(int, const std::string& levelPath, LoadedObjectActivationQueue& queue)
{
    DestroyCurrentScene();
    IntegrateLevelObjects(levelPath, queue);
}

// Never null, because the setter swaps null for the default; IntegrateMainThread calls it without
// a check.
std::atomic<IntegrateLoadedLevelFunction*> gIntegrateLoadedLevel{&DefaultIntegrateLoadedLevel};
// Guarded: the list is filled at start-up and by the runtime's start, which may come from another thread.
std::mutex gCleanupAfterLevelLoadMutex;
std::vector<CleanupAfterLevelLoadFunction*> gCleanupAfterLevelLoad;
std::atomic<FlushTextCacheFunction*> gFlushTextCache{nullptr};
std::atomic<UploadQueuedTexturesFunction*> gUploadQueuedTextures{nullptr};
std::atomic<void (*)()> gBeginProceduralEpoch{nullptr};
std::atomic<void (*)(LoadProgress*)> gWaitForProceduralMaterials{nullptr};

void WaitForProceduralMaterials(LoadProgress* progress)
{
    // The pointer is loaded once into a local, so a reset to null on another thread cannot fall
    // between the test and the call.
    if (void (*wait)(LoadProgress*) = gWaitForProceduralMaterials.load())
        wait(progress);
}

// The awake queue's bucket from which an additive load takes the objects whose lightmap index may
// need to move.
const int kRendererBucket = 3;
const int kMonoScriptClassID = 115;
// Renderers with an index from 254 up use no lightmap.
const int kFirstNonLightmapIndex = 254;

const char* LightmapsModeName(int mode)
{
    static const char* const kNames[] = {"Single Lightmaps", "Dual Lightmaps", "Directional Lightmaps", "RNM"};
    // Modes 0 to 3 index the table; -1 or 4, for instance, gives "Unknown" instead of reading
    // outside it.
    return mode >= 0 && mode < 4 ? kNames[mode] : "Unknown";
}

// The additive level's lightmaps go after the current ones, so its lightmapped renderers move
// their indices up by the current count; the current lightmaps mode stays.
// Terrain scripts keep their own lightmap index; they hear of the shift as a message.
void ShiftTerrainLightmapIndices(const std::vector<int>& scriptObjects, int shift)
{
    ScriptingHost* host = GetScriptingHost();
    if (host == nullptr || scriptObjects.empty())
        return;
    // The built-in script object is the key: a behaviour gets the message only if its script is
    // this very object, by pointer.
    Object* terrain = GetBuiltinResourceManager().GetResource(kMonoScriptClassID, "Terrain");
    if (terrain == nullptr)
        return;
    for (int id : scriptObjects)
    {
        Object* behaviour = FindObjectInIDMap(id);
        // The IDs were collected before the objects awoke, so one of them may name an object that
        // no longer exists.
        if (behaviour == nullptr || host->GetBehaviourScript(behaviour) != static_cast<void*>(terrain))
            continue;
        MessageData data;
        data.SetInt(shift);
        SendMessageToObject(behaviour, kShiftLightmapIndex, data);
    }
}

void MergeLightmaps(LevelRenderingHook& rendering, Object& current, Object& loaded, const std::vector<int>& sceneObjects,
                    const std::vector<int>& scriptObjects)
{
    int currentMode = rendering.GetLightmapsMode(current);
    int loadedMode = rendering.GetLightmapsMode(loaded);
    if (currentMode != loadedMode)
        WarningString(Format("The loaded level has a different lightmaps mode than the current one. Current: %s. "
                             "Loaded: %s. Will use: %s.",
                             LightmapsModeName(currentMode), LightmapsModeName(loadedMode), LightmapsModeName(currentMode)));
    // Read before AppendLightmaps makes the current list longer. With 3 current lightmaps, a
    // loaded renderer at index 0 moves to 3 and one at 2 moves to 5, while 254 and 255 stay. A
    // count of 0 would change no index, so both passes are skipped.
    int shift = rendering.GetLightmapCount(current);
    if (shift != 0)
        for (int id : sceneObjects)
        {
            Object* object = FindObjectInIDMap(id);
            int index = 0;
            if (object && rendering.GetLightmapIndex(*object, index) && index < kFirstNonLightmapIndex)
                rendering.SetLightmapIndex(*object, index + shift);
        }
    if (shift != 0)
        ShiftTerrainLightmapIndices(scriptObjects, shift);
    rendering.AppendLightmaps(current, loaded);
}

// The last steps of every switch: delayed calls that wait for a load to complete, and the
// quality level applied again for the new scene.
void RunAfterLoadCallsAndApplyQuality()
{
    // Either manager may be absent, and its step is then left out.
    if (DelayedCallManager* calls = dynamic_pptr_cast<DelayedCallManager>(GetDelayedCallManagerIfExists()))
        calls->Update(DelayedCallManager::kAfterLoadingCompleted);
    if (QualitySettings* quality = dynamic_pptr_cast<QualitySettings>(GetQualitySettingsIfExists()))
        quality->ApplySettings(-1, false);
}

// Destroys the managers that sit in the slots at the time of the call and derive from the level
// manager class. It has to run before BindGameManagers, or it would find the newly loaded managers
// there and destroy them.
void DestroyLevelManagers()
{
    std::vector<int> ids;
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        Object* manager = GetGameManagerIfExists(slot);
        if (manager && manager->IsDerivedFrom(kLevelGameManagerClassID))
            ids.push_back(manager->GetInstanceID());
    }
    // IDs are looked up again because destroying one manager may take another with it, and a
    // pointer kept from the first loop would then dangle.
    for (int id : ids)
        if (Object* manager = FindObjectInIDMap(id))
            DestroyObjectHighLevel(manager, true);
}
} // namespace

DECLARE_ENGINE_HOOK(SetIntegrateLoadedLevelFunction);
void SetIntegrateLoadedLevelFunction(IntegrateLoadedLevelFunction* function)
{
    gIntegrateLoadedLevel.store(function ? function : &DefaultIntegrateLoadedLevel);
}

IntegrateLoadedLevelFunction* GetIntegrateLoadedLevelFunction()
{
    // The default is reported as null, so a caller can save this result and later pass it back to
    // the setter to restore the same state.
    IntegrateLoadedLevelFunction* function = gIntegrateLoadedLevel.load();
    return function == &DefaultIntegrateLoadedLevel ? nullptr : function;
}

DECLARE_ENGINE_HOOK(AddCleanupAfterLevelLoadFunction);
void AddCleanupAfterLevelLoadFunction(CleanupAfterLevelLoadFunction* function)
{
    std::lock_guard<std::mutex> lock(gCleanupAfterLevelLoadMutex);
    // Null is ignored here, which lets the clean-up loop call every entry unchecked. The linear
    // search keeps the entries in the order they were added.
    if (function && std::find(gCleanupAfterLevelLoad.begin(), gCleanupAfterLevelLoad.end(), function) ==
                        gCleanupAfterLevelLoad.end())
        gCleanupAfterLevelLoad.push_back(function);
}

void RemoveCleanupAfterLevelLoadFunction(CleanupAfterLevelLoadFunction* function)
{
    std::lock_guard<std::mutex> lock(gCleanupAfterLevelLoadMutex);
    // The remaining steps keep their order, and a function that was not added changes nothing.
    gCleanupAfterLevelLoad.erase(std::remove(gCleanupAfterLevelLoad.begin(), gCleanupAfterLevelLoad.end(), function),
                                 gCleanupAfterLevelLoad.end());
}

bool HasCleanupAfterLevelLoadFunction(CleanupAfterLevelLoadFunction* function)
{
    std::lock_guard<std::mutex> lock(gCleanupAfterLevelLoadMutex);
    return std::find(gCleanupAfterLevelLoad.begin(), gCleanupAfterLevelLoad.end(), function) != gCleanupAfterLevelLoad.end();
}

DECLARE_ENGINE_HOOK(SetFlushTextCacheFunction);
void SetFlushTextCacheFunction(FlushTextCacheFunction* function)
{
    gFlushTextCache.store(function);
}

FlushTextCacheFunction* GetFlushTextCacheFunction()
{
    return gFlushTextCache.load();
}

DECLARE_ENGINE_HOOK(SetUploadQueuedTexturesFunction);
void SetUploadQueuedTexturesFunction(UploadQueuedTexturesFunction* function)
{
    gUploadQueuedTextures.store(function);
}

UploadQueuedTexturesFunction* GetUploadQueuedTexturesFunction()
{
    return gUploadQueuedTextures.load();
}

DECLARE_ENGINE_HOOK(SetProceduralLoadingCalls);
void SetProceduralLoadingCalls(const ProceduralLoadingCalls& calls)
{
    // A default-constructed argument carries two nulls and so removes both calls.
    gBeginProceduralEpoch.store(calls.beginLoadEpoch);
    gWaitForProceduralMaterials.store(calls.waitForPending);
}

ProceduralLoadingCalls GetProceduralLoadingCalls()
{
    ProceduralLoadingCalls calls;
    calls.beginLoadEpoch = gBeginProceduralEpoch.load();
    calls.waitForPending = gWaitForProceduralMaterials.load();
    return calls;
}

PreloadLevelOperation* PreloadLevelOperation::CreatePreloadLevelOperation(const std::string& levelPath,
                                                                          const std::string& assetsPath,
                                                                          int levelIndex, LoadingMode mode,
                                                                          bool mustCompleteNextFrame)
{
    PreloadLevelOperation* operation =
        new PreloadLevelOperation(levelPath, assetsPath, levelIndex, mode, mustCompleteNextFrame);
    // The loading thread may start Perform as soon as the operation is queued, so it must be fully
    // constructed by now.
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

PreloadLevelOperation::PreloadLevelOperation(const std::string& levelPath, const std::string& assetsPath,
                                             int levelIndex, LoadingMode mode, bool mustCompleteNextFrame)
    : m_PreloadList(kMemDynamicArray)
    , m_LevelIndex(levelIndex)
    , m_LevelPath(levelPath)
    , m_AssetsPath(assetsPath)
    , m_LoadMode(mode)
    , m_MustCompleteNextFrame(mustCompleteNextFrame)
    , m_AwakeQueue(kMemDynamicArray)
{
}

// Without a level path the operation finishes here, SetDone included. With one it stops at 0.9 and
// leaves SetDone to IntegrateMainThread, which matches what HasIntegrateMainThread answers.
void PreloadLevelOperation::Perform()
{
    PathNamePersistentManager* manager = GetPersistentManager();
    if (!manager)
    {
        // Nothing can be read without a manager, but the operation still reports done so that its
        // waiters can go on.
        SetProgress(1.0f);
        SetDone();
        return;
    }
    if (void (*beginEpoch)() = gBeginProceduralEpoch.load())
        beginEpoch();

    // The assets file's preload list (its object at local ID 1) names assets to read first.
    if (!m_AssetsPath.empty())
    {
        int id = manager->GetInstanceIDFromPathAndLocalID(m_AssetsPath, kPreloadDataLocalID);
        // The list may already be in memory from an earlier load; it is read only when it is not.
        Object* object = FindObjectInIDMapLocked(id);
        if (!object)
            object = manager->ReadObjectThreaded(id);
        // The cast gives null when there is no object or it has another class, and the preload
        // list then stays empty.
        if (PreloadData* preload = dynamic_pptr_cast<PreloadData>(object))
            preload->GetAssetInstanceIDs(m_PreloadList);
    }

    std::vector<int> sceneLocalIDs;
    if (!m_LevelPath.empty())
    {
        // The file pointer is valid only while the mutex is held, so the objects are sorted out
        // inside the lock. A file that cannot be opened leaves the scene list empty.
        manager->Lock();
        if (SerializedFile* file = manager->GetSerializedFile(m_LevelPath))
        {
            std::vector<int> all;
            file->GetAllFileIDs(all);
            for (int local : all)
            {
                int classID = file->GetClassID(local);
                if (Object::IsDerivedFromClassID(classID, kGlobalGameManagerClassID))
                    continue;
                // An additive load keeps the current level managers and takes only lightmap
                // settings, to merge them. In that mode class 157 passes, another level manager is
                // dropped and an ordinary object passes; in the other modes all three pass.
                if (Object::IsDerivedFromClassID(classID, kLevelGameManagerClassID) && m_LoadMode == kLoadAdditiveLevel &&
                    classID != kLightmapSettingsClassID)
                    continue;
                sceneLocalIDs.push_back(local);
            }
        }
        manager->Unlock();
    }

    // With 40 listed assets and 200 scene objects the total is 240. Objects that only the full
    // read of the assets file finds are not counted in it.
    LoadProgress progress(GetProgressTarget(), 0.9f, float(m_PreloadList.size() + sceneLocalIDs.size()));
    manager->LoadObjectsThreaded(m_PreloadList.data(), int(m_PreloadList.size()), &progress);

    if (m_LevelPath.empty())
    {
        manager->AllowIntegrationAndWait();
        WaitForProceduralMaterials(&progress);
        SetProgress(1.0f);
        SetDone();
        return;
    }

    if (!m_AssetsPath.empty())
    {
        std::vector<int> assetLocalIDs, assetInstanceIDs;
        // The two vectors only receive results; nothing below reads them.
        manager->LoadFileCompletelyThreaded(m_AssetsPath, assetLocalIDs, assetInstanceIDs, -1, false, &progress);
    }
    // The assets have to be integrated before the scene is read. Records still waiting on the
    // integration list would otherwise move to the awake queue together with the scene objects.
    manager->AllowIntegrationAndWait();

    manager->Lock();
    std::vector<int> sceneInstanceIDs;
    // The count is the filtered list's own size, so an empty list asks for 0 objects. Passing -1
    // would read the whole file and bring back the managers skipped above.
    manager->LoadFileCompletelyThreaded(m_LevelPath, sceneLocalIDs, sceneInstanceIDs, int(sceneLocalIDs.size()), true,
                                        &progress);
    manager->MoveIntegrationListToAwakeQueue(m_AwakeQueue);
    manager->Unlock();
    WaitForProceduralMaterials(&progress);
    // Not done: the loading thread now waits for the main-thread step.
    SetProgress(0.9f);
}

void PreloadLevelOperation::IntegrateMainThread()
{
    // The level's textures reach the device before its objects awake and its first frame renders.
    if (UploadQueuedTexturesFunction* upload = gUploadQueuedTextures.load())
        upload();
    switch (m_LoadMode)
    {
    case kLoadLevel: gIntegrateLoadedLevel.load()(m_LevelIndex, m_LevelPath, m_AwakeQueue); break;
    case kLoadAdditiveLevel: IntegrateAdditiveLevel(m_LevelPath, m_AwakeQueue); break;
    // Takes no path, because IntegrateFirstScene closes the file under the fixed name "mainData".
    case kLoadMainData: IntegrateFirstScene(m_AwakeQueue); break;
    }
    // Reporting done comes last, since waiters may go on from then; by that time the switch is
    // complete and the queue is empty.
    m_PreloadList.clear();
    m_AwakeQueue.Clear();
    SetProgress(1.0f);
    SetDone();
}

void DestroyCurrentScene()
{
    // Comes before the first destruction, while the old scene's objects still exist.
    if (LevelRenderingHook* rendering = GetLevelRenderingHook())
        rendering->FlushCullingState();
    std::vector<int> ids;
    Object::FindAllDerivedObjects(GameObject::GetClassIDStatic(), &ids, true);
    std::vector<int> scene;
    for (int id : ids)
    {
        Object* object = FindObjectInIDMap(id);
        // Persistent objects and those flagged kDontSave survive the switch. IDs are kept instead
        // of pointers because destroying a root also removes its children, which come up later in
        // the list.
        if (object && !(object->GetHideFlags() & kDontSave) && !object->IsPersistent())
            scene.push_back(id);
    }
    // Roots first, so that whole hierarchies go at once; then whatever remains.
    for (int id : scene)
    {
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(FindObjectInIDMap(id));
        if (!gameObject)
            continue;
        Transform* transform = gameObject->QueryComponent<Transform>();
        // A game object without a Transform counts as a root. For a hierarchy A > B > C only A is
        // destroyed here, and the lookups of B and C then find nothing.
        if (!transform || !transform->GetParent())
            DestroyObjectHighLevel(gameObject, true);
    }
    for (int id : scene)
        if (Object* object = FindObjectInIDMap(id))
            DestroyObjectHighLevel(object, true);
    // The level managers go after the objects, so code that runs while an object is destroyed can
    // still reach them.
    DestroyLevelManagers();
    // The physics manager rebuilds its scene once the old scene's bodies are gone.
    if (GameManager* physics = dynamic_pptr_cast<GameManager>(GetGameManagerIfExists(kPhysicsManagerSlot)))
        physics->RecreateScene();
}

// Callers must already have registered the IDs, bound any managers and copied what they need from
// the queue, because awakening empties it.
void FinishLevelObjects(const std::string& path, LoadedObjectActivationQueue& queue)
{
    PathNamePersistentManager* manager = GetPersistentManager();
    // The objects have been read by now, so their file can close before they awake. A path that
    // has a memory stream stays open.
    if (manager && !manager->HasMemoryStream(path))
        manager->UnloadStream(path);
    queue.AwakeAllSortedByInstanceID(kAwakeAfterLoad);
}

void IntegrateLevelObjects(const std::string& levelPath, LoadedObjectActivationQueue& queue)
{
    // Registration comes first so that loaded objects can find each other by instance ID while
    // they awake. The managers are bound next, so the awakening objects meet the new ones.
    queue.RegisterAllInstanceIDs();
    BindGameManagers(queue);
    FinishLevelObjects(levelPath, queue);
    // Runs last, when the new scene is in place to hold on to the assets it shares with the old
    // one.
    CleanupAfterLevelLoad();
}

// Unlike a single load, this destroys no scene objects, binds no loaded managers and does not call
// CleanupAfterLevelLoad.
void IntegrateAdditiveLevel(const std::string& levelPath, LoadedObjectActivationQueue& queue)
{
    queue.RegisterAllInstanceIDs();
    // The level's lightmap settings are the only level manager an additive load reads; their
    // lightmaps join the current settings and the loaded settings go. Awakening empties the queue,
    // so what the merge needs of it is taken first.
    std::vector<int> loadedLightmapSettings;
    for (const LoadedObjectActivationQueue::Entry& entry : queue.GetBucket(0))
        if (entry.classID == kLightmapSettingsClassID)
            loadedLightmapSettings.push_back(entry.instanceID);
    std::vector<int> sceneObjects;
    std::vector<int> scriptObjects;
    // Gathered only when a merge is possible; otherwise both lists stay empty and the loops are
    // saved.
    if (!loadedLightmapSettings.empty() && GetLevelRenderingHook())
    {
        for (const LoadedObjectActivationQueue::Entry& entry : queue.GetBucket(kRendererBucket))
            sceneObjects.push_back(entry.instanceID);
        for (const LoadedObjectActivationQueue::Entry& entry :
             queue.GetBucket(LoadedObjectActivationQueue::kScriptBucket))
            scriptObjects.push_back(entry.instanceID);
    }
    FinishLevelObjects(levelPath, queue);

    Object* current = GetGameManagerIfExists(kLightmapSettings);
    for (size_t i = 0; i < loadedLightmapSettings.size(); ++i)
    {
        Object* loaded = FindObjectInIDMap(loadedLightmapSettings[i]);
        // If the loaded settings already occupy the slot they are the current ones, and merging
        // them with themselves or destroying them would be wrong.
        if (!loaded || loaded == current)
            continue;
        // The first one found is the level's; it is merged, and every loaded one goes.
        LevelRenderingHook* rendering = GetLevelRenderingHook();
        // With two loaded settings, only the one at index 0 can be merged, and only if it has
        // lightmaps. Both are destroyed afterwards, merged or not.
        if (i == 0 && rendering && current && rendering->GetLightmapCount(*loaded) > 0)
            MergeLightmaps(*rendering, *current, *loaded, sceneObjects, scriptObjects);
        DestroyObjectHighLevel(loaded, true);
    }
}

// Replaces only the level managers and leaves other existing objects alone. It does not call
// CleanupAfterLevelLoad, so no unused assets are unloaded and no registered steps run; the physics
// awake and the after-load calls are therefore made here.
void IntegrateFirstScene(LoadedObjectActivationQueue& queue)
{
    DestroyLevelManagers();
    queue.RegisterAllInstanceIDs();
    BindGameManagers(queue);
    FinishLevelObjects("mainData", queue);
    if (Object* physics = GetGameManagerIfExists(kPhysicsManagerSlot))
        physics->AwakeFromLoad(kDefaultAwakeFromLoad);
    RunAfterLoadCallsAndApplyQuality();
}

void CleanupAfterLevelLoad()
{
    // The previous scene is gone: free the assets only it used, counting what scripts still hold.
    UnloadUnusedAssets(true);
    if (FlushTextCacheFunction* flush = gFlushTextCache.load())
        flush();
    // A copy: a step may add or remove steps.
    std::vector<CleanupAfterLevelLoadFunction*> steps;
    {
        std::lock_guard<std::mutex> lock(gCleanupAfterLevelLoadMutex);
        steps = gCleanupAfterLevelLoad;
    }
    // The mutex is already released, so a step can change the list without deadlocking. Such a
    // change takes effect at the next clean-up, not in this pass.
    for (CleanupAfterLevelLoadFunction* step : steps)
        step();
    if (Object* physics = GetGameManagerIfExists(kPhysicsManagerSlot))
        physics->AwakeFromLoad(kDefaultAwakeFromLoad);
    // Last, so that the delayed calls run after the unloading and after every registered step.
    RunAfterLoadCallsAndApplyQuality();
}
