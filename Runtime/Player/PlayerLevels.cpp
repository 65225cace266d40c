/*
 * Resolves a level name or index to data files, and swaps the running level for a loaded one while
 * sparing chosen objects. DontDestroyOnLoad records instance IDs in gKeptObjects, and
 * IntegrateLoadedLevel later turns them into temporary kDontSave flags around the destruction of
 * the old scene. gLoadedLevel changes in the middle of that switch and feeds the index and name
 * queries. Both are file-level state without locking.
 */
#include "Runtime/Player/PlayerLevels.h"

#include <set>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/Rand.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PreloadLevelOperation.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
int gLoadedLevel = -1;
// Holds instance IDs rather than pointers, so an entry may outlive its object; such entries are
// dropped at the next level switch.
std::vector<int> gKeptObjects;

bool CarriesDontSave(const Object& object)
{
    return (object.GetHideFlags() & kDontSave) != 0;
}

} // namespace

PlayerLevelServices& GetPlayerLevelServices()
{
    static PlayerLevelServices services;
    return services;
}

bool HasStreamedLevel(const std::string& name)
{
    PathNamePersistentManager* persistent = GetPersistentManager();
    return persistent && persistent->InsertPathName("BuildPlayer-" + name, false) != -1;
}

// With index -1 a streamed level wins over the build settings, and levelIndex then stays -1 on
// success. An explicit index skips the streamed check, and the name serves the error text alone.
// For index 3 with an existing data file, the assets path becomes "sharedassets3.assets". On
// failure both paths are empty and levelIndex is -1.
bool GetLevelPathToLoad(const std::string& name, int index, std::string& levelPath, std::string& assetsPath,
                        int& levelIndex)
{
    levelPath.clear();
    assetsPath.clear();
    levelIndex = -1;
    if (index == -1 && HasStreamedLevel(name))
    {
        levelPath = "BuildPlayer-" + name;
        assetsPath = "BuildPlayer-" + name + ".sharedAssets";
        return true;
    }
    BuildSettings* build = GetBuildSettingsPtrIfExists();
    if (index == -1)
        index = build ? build->GetLevelIndexByName(name) : -1;
    std::string path = build ? build->GetLevelDataFile(index) : std::string();
    if (!path.empty() && IsFileCreated(MakeAbsolutePath(path)))
    {
        levelPath = path;
        levelIndex = index;
        assetsPath = Format("sharedassets%d.assets", index);
        return true;
    }
    ErrorString(Format("Level '%s' (%d) couldn't be loaded because it has not been added to the build settings.\n"
                       "To add a level to the build settings use the menu File->Build Settings...",
                       name.c_str(), index));
    return false;
}

void DontDestroyOnLoad(Object* object)
{
    // Duplicates are stored as they come, and the survivor set in IntegrateLoadedLevel absorbs
    // them. A null object is recorded as ID 0.
    gKeptObjects.push_back(object ? object->GetInstanceID() : 0);
}

void IntegrateLoadedLevel(int levelIndex, const std::string& levelPath, LoadedObjectActivationQueue& queue)
{
    PlayerLevelServices& services = GetPlayerLevelServices();
    // A keyboard request of the scene that goes ends with it: it reads done.
    if (GetPlayerServices().hideTouchKeyboard)
        GetPlayerServices().hideTouchKeyboard();

    std::set<int> survivors;
    for (size_t i = 0; i < gKeptObjects.size();)
    {
        Object* object = PPtr<Object>::Resolve(gKeptObjects[i]);
        if (!object)
        {
            // The last entry fills the gap and i stays put, so the moved entry is examined next:
            // {5, 7, 9} with 5 gone becomes {9, 7}.
            gKeptObjects[i] = gKeptObjects.back();
            gKeptObjects.pop_back();
            continue;
        }
        CollectPPtrs(*object, survivors);
        ++i;
    }
    // Only the flags set here are cleared again: an object that was don't-save stays so.
    std::vector<Object*> marked;
    for (int id : survivors)
    {
        Object* object = FindObjectInIDMap(id);
        if (object && !CarriesDontSave(*object))
        {
            object->SetHideFlags(object->GetHideFlags() | kDontSave);
            marked.push_back(object);
        }
    }
    // IDs are carried across the destruction because a pointer in marked could dangle afterwards;
    // each is looked up again before its flag is cleared.
    std::vector<int> markedIDs;
    for (Object* object : marked)
        markedIDs.push_back(object->GetInstanceID());

    if (services.destroyCurrentScene)
        services.destroyCurrentScene();
    else
        DestroyCurrentScene();

    for (int id : markedIDs)
        if (Object* object = FindObjectInIDMap(id))
            object->SetHideFlags(object->GetHideFlags() & ~kDontSave);

    // Set before integration, so code run while the new objects come in already reads the new
    // index.
    gLoadedLevel = levelIndex;
    if (services.integrateLevelData)
        services.integrateLevelData(levelPath, queue);
    else
        IntegrateLevelObjects(levelPath, queue);

    MessageData data;
    data.SetInt(levelIndex);
    // Sent after integration, so that active objects of the new level can receive it as well as
    // the survivors.
    SendMessageToEveryActiveGameObject(kOnLevelWasLoaded, data);

    ReseedEngineRandomGenerators();
    if (TimeManager* time = static_cast<TimeManager*>(GetTimeManagerIfExists()))
        time->DidFinishLoadingLevel();
}

int GetLoadedLevel()
{
    return gLoadedLevel;
}

std::string GetLoadedLevelName()
{
    BuildSettings* build = GetBuildSettingsPtrIfExists();
    if (!build)
        return std::string();
    return DeletePathNameExtension(GetLastPathNameComponent(build->GetLevelName(gLoadedLevel)));
}

int GetLevelCount()
{
    BuildSettings* build = GetBuildSettingsPtrIfExists();
    return build ? build->GetLevelCount() : 0;
}

bool IsLoadingLevel()
{
    PreloadManager* preload = GetPreloadManagerPtr();
    return preload && preload->IsLoadingOrQueued();
}

void ResetPlayerLevelState(int loadedLevel)
{
    // Swapping with an empty temporary releases the allocation, whereas clear() would keep the
    // capacity.
    std::vector<int>().swap(gKeptObjects);
    gLoadedLevel = loadedLevel;
}

const std::vector<int>& GetKeptObjects()
{
    return gKeptObjects;
}
