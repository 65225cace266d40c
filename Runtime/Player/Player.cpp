/*
 * Runs the player's life cycle from start-up to exit. The expected order is PlayerPreInitialize,
 * the engine without graphics, the graphics step, the first scene, then PlayerCleanup and
 * PlayerStaticCleanup. Progress and settings live in file-level globals, which the functions share
 * without locking. Calls into higher subsystems go through the optional entries of PlayerServices,
 * each tested for null before use, so the player also runs when some are not installed.
 */
#include "Runtime/Player/Player.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include <cstdio>
#include <cstdlib>

#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Player/PlayerLevels.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PreloadLevelOperation.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/JobScheduler.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Runtime/Utilities/StartupRegistry.h"
#include "Runtime/Utilities/Thread.h"

namespace
{
// Set by PlayerPreInitialize and cleared by PlayerStaticCleanup, so repeating either call does
// nothing.
bool gPreInitialized = false;
std::string gDataFolder;
int gPauseState = kPlayerRunning;
// Stays -1 until SetTargetFrameRate is called.
int gTargetFrameRate = -1;
// The manager this player created; PlayerCleanup deletes it.
PathNamePersistentManager* gPersistentManager = nullptr;

InputManager* Input()
{
    return static_cast<InputManager*>(GetInputManagerIfExists());
}

void StaticCleanupAtExit()
{
    PlayerStaticCleanup();
}

void SendToEveryActiveGameObject(const MessageIdentifier& message, MessageData data)
{
    SendMessageToEveryActiveGameObject(message, data);
}

// The preload error gives only the slot's number; the person who wrote the scene needs the
// manager's class and where it belongs. A scene's description gets the settings managers from the
// shared settings piece.
void PrintMissingSettingsManager(const std::string& preloadError)
{
    int slot = -1;
    // Other preload errors do not match the pattern and end here without output. The range check
    // keeps a parsed number from reaching the slot lookup when it names no manager.
    if (std::sscanf(preloadError.c_str(), "Could not preload global game manager #%d", &slot) != 1 || slot < 0 ||
        slot >= kManagerCount)
        return;
    const char* className = GetManagerSlotClassName(slot);
    PathNamePersistentManager* persistent = GetPersistentManager();
    // Local IDs start at 1 while slots start at 0, so slot 5 is looked up as local ID 6. A missing
    // persistent manager gives -1, the same as an absent object.
    const int stored = persistent ? persistent->GetClassIDFromPathAndLocalID("mainData", slot + 1) : -1;
    const std::string file = "\"" + AppendPathName(gDataFolder, "mainData") + "\"";
    const std::string where = std::string(className) + " (game-manager slot " + std::to_string(slot) + ", local ID " +
                              std::to_string(slot + 1) + ")";
    const std::string problem = stored == -1 ? file + " holds no " + where
                                             : file + " holds a " + Object::ClassIDToString(stored) +
                                                   " where the " + where + " belongs";
    PrintfConsole("PlayerInitEngineNoGraphics: %s; a scene's description gets the settings managers with "
                  "\"include\": \"GameSettings.include.json\".\n",
                  problem.c_str());
}
} // namespace

// What the player asks of the subsystems above it.
DECLARE_ENGINE_HOOK(PlayerServices.audioSetPause);
DECLARE_ENGINE_HOOK(PlayerServices.screenSystemPause);
DECLARE_ENGINE_HOOK(PlayerServices.screenReleaseCursor);
DECLARE_ENGINE_HOOK(PlayerServices.startHardwareStatisticsReport);
DECLARE_ENGINE_HOOK(PlayerServices.cleanupManagedRuntime);
DECLARE_ENGINE_HOOK(PlayerServices.resetInputQueues);
DECLARE_ENGINE_HOOK(PlayerServices.setDisplayLinkFrameRate);
DECLARE_ENGINE_HOOK(PlayerServices.hideTouchKeyboard);
DECLARE_ENGINE_HOOK(PlayerServices.queueFirstSceneLoad);

PlayerServices& GetPlayerServices()
{
    static PlayerServices services;
    return services;
}

const std::string& GetPlayerDataFolder()
{
    return gDataFolder;
}

// The main thread's ID and the memory manager's thread state are set up before the static
// initializers run, so those can rely on both. Exit handlers run in reverse order of registration,
// so the cleanup registered last here comes before the destructors of statics that were already
// constructed.
void PlayerPreInitialize()
{
    if (gPreInitialized)
        return;
    Thread::InitializeMainThreadID();
    gPreInitialized = true;
    GetMemoryManager().ThreadInitialize();
    CallStaticInitializers();
    std::atexit(&StaticCleanupAtExit);
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder)
{
    // Tested before anything is created, so this failure leaves no persistent manager and no
    // changed folder behind.
    if (!IsFileCreated(AppendPathName(dataFolder, "mainData")))
    {
        // Which folder was searched is named by PlayerCheckDataFolder, before the runtime starts.
        PrintfConsole("No mainData file was found, quitting player!\n");
        return false;
    }
    gPersistentManager = new PathNamePersistentManager(PathNamePersistentManager::kDefaultCacheBlockCount);
    gDataFolder = dataFolder;
    // Relative names ("mainData", "level0", ...) resolve against the data folder.
    SetCurrentDirectory(dataFolder);
    // This one name is redirected to the application folder; without the remap it would be looked
    // for in the data folder like the other relative names.
    gPersistentManager->SetPathRemap("library/mirel default resources",
                                     AppendPathName(applicationFolder, "Data/mirel default resources"));
    if (!InitializeEngine())
    {
        PrintfConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    std::string error = PreloadGlobalManagers("mainData");
    if (!error.empty())
    {
        PrintfConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        PrintMissingSettingsManager(error);
        return false;
    }
    return true;
}

// Returns an empty string when the folder is usable, otherwise one sentence for the user. With
// both files absent it ends: holds no "mainData" and no "Managed/MirelEngine.dll".
std::string PlayerCheckDataFolder(const std::string& dataFolder)
{
    if (!IsDirectoryCreated(dataFolder))
        return "The data folder '" + dataFolder + "' does not exist.";
    static const char* const kRequired[] = {"mainData", "Managed/MirelEngine.dll"};
    std::string missing;
    for (const char* name : kRequired)
        if (!IsFileCreated(AppendPathName(dataFolder, name)))
            missing += std::string(missing.empty() ? "" : " and no ") + "\"" + name + "\"";
    return missing.empty() ? std::string() : "The data folder '" + dataFolder + "' holds no " + missing + ".";
}

// Second half of the start-up. PlayerInitEngineNoGraphics has preloaded managers from mainData by
// now; the global managers are loaded from the same file here, once graphics is up.
bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        PrintfConsole("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    if (GetPlayerServices().startHardwareStatisticsReport)
        GetPlayerServices().startHardwareStatisticsReport();
    std::string error = PlayerLoadGlobalManagers("mainData");
    if (!error.empty())
    {
        PrintfConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Blocks until the scene is loaded, on either path. The level state is reset and the managers are
// bound before the load is queued, and the clock is reset last, so the time spent loading is not
// carried into the first frame.
void PlayerLoadFirstScene()
{
    ResetPlayerLevelState(0);
    // No level is loaded yet: binding creates the level managers.
    LoadedObjectActivationQueue empty;
    BindGameManagers(empty);
    PlayerServices& services = GetPlayerServices();
    if (services.queueFirstSceneLoad)
    {
        services.queueFirstSceneLoad();
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    }
    else
    {
        PreloadLevelOperation* operation = PreloadLevelOperation::CreatePreloadLevelOperation(
            "mainData", "sharedassets0.assets", 0, PreloadLevelOperation::kLoadMainData, true);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        // Gives up this function's reference, which has to wait until the operation has completed.
        if (operation)
            operation->Release();
    }
    if (TimeManager* time = static_cast<TimeManager*>(GetTimeManagerIfExists()))
        time->ResetTime();
}

int GetPlayerPause()
{
    return gPauseState;
}

// Moves between running, paused by the caller and paused by the system. A system pause outranks a
// caller's: asking for a caller pause during one changes nothing. A caller pause stops audio and
// informs the time manager but sends no message to GameObjects, while the other two states do.
void SetPlayerPause(int state)
{
    if (state == gPauseState || (gPauseState == kPlayerPausedBySystem && state == kPlayerPausedByCaller))
        return;
    // Without build settings the request is dropped and the old state stays.
    if (!GetBuildSettingsPtrIfExists())
        return;
    PlayerServices& services = GetPlayerServices();
    if (services.audioSetPause)
        services.audioSetPause(state != kPlayerRunning);
    if (TimeManager* time = static_cast<TimeManager*>(GetTimeManagerIfExists()))
        time->DidPause();
    if (state == kPlayerPausedByCaller)
    {
        gPauseState = state;
        return;
    }
    if (state == kPlayerPausedBySystem && services.screenSystemPause)
        services.screenSystemPause();
    // Stored before the message goes out, so a handler that asks GetPlayerPause gets the new
    // state. The message carries true for a system pause and false for running.
    gPauseState = state;
    MessageData data;
    data.SetBool(state == kPlayerPausedBySystem);
    SendToEveryActiveGameObject(kOnApplicationPause, data);
}

// Returns false only when the quit was refused. Without player settings there is nothing to ask or
// tell, and it returns true at once.
bool PlayerQuit(bool force)
{
    if (!GetPlayerSettingsIfExists())
        return true;
    if (InputManager* input = Input())
        input->QuitApplication();
    SendToEveryActiveGameObject(kOnApplicationQuit, MessageData());
    // Asked after the quit message, so a handler can still turn the quit down. Force skips only
    // this refusal; the message is sent in both cases.
    InputManager* input = Input();
    if (!force && input && !input->ShouldQuit())
        return false;
    for (int slot : {int(kNetworkManager), int(kMasterServerInterface)})
        if (GameManager* manager = static_cast<GameManager*>(GetGameManagerIfExists(slot)))
            manager->NetworkOnApplicationQuit();
    if (GetPlayerServices().screenReleaseCursor)
        GetPlayerServices().screenReleaseCursor();
    // Reached only once the quit is certain, so a refused quit leaves loading, networking and the
    // cursor as they were.
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->Stop();
    return true;
}

bool PlayerCleanup(bool cleanupEngine, bool force)
{
    // Set before the quit handlers run: a pause requested from one of them is then ignored,
    // because SetPlayerPause lets a system pause stand.
    gPauseState = kPlayerPausedBySystem;
    if (!PlayerQuit(force))
    {
        // A refused quit marks the player as running and returns before anything is torn down, so
        // the caller can go on.
        gPauseState = kPlayerRunning;
        return false;
    }
    // The preload manager goes before the engine, and the persistent manager further down goes
    // after it. With cleanupEngine false the engine and the managed runtime stay up, but both
    // managers are still removed.
    DestroyPreloadManager();
    PlayerPrefs::Sync();
    if (cleanupEngine)
    {
        // A screenshot still being written finishes before the engine goes.
        WaitForScreenshotThread();
        CleanupEngine();
        if (GetPlayerServices().cleanupManagedRuntime)
            GetPlayerServices().cleanupManagedRuntime();
    }
    if (GetPlayerServices().resetInputQueues)
        GetPlayerServices().resetInputQueues();
    if (gPersistentManager)
    {
        delete gPersistentManager;
        // Cleared so that a second cleanup does not delete it again.
        gPersistentManager = nullptr;
    }
    return true;
}

// Runs from the exit handler or from an earlier direct call, whichever comes first; the flag turns
// the later one into a no-op.
void PlayerStaticCleanup()
{
    if (!gPreInitialized)
        return;
    gPreInitialized = false;
    // A start-up that failed after the graphics step exits with the workers still running: they
    // must be gone before the allocators they use are torn down.
    DestroyJobScheduler();
    CallStaticCleanups();
    gDataFolder.clear();
    // Asks for the string's buffer to be released here, ahead of the memory manager's own cleanup,
    // instead of at the string's destructor.
    gDataFolder.shrink_to_fit();
    ClearCurrentDirectory();
    // The deferred frees are released while this thread's allocator state still exists;
    // ThreadCleanup ends it.
    GetMemoryManager().ReleaseDeferredFreeList();
    GetMemoryManager().ThreadCleanup();
}

int GetTargetFrameRate()
{
    return gTargetFrameRate;
}

// The rate is stored unchecked and passed on unchanged. It is kept even when no display link entry
// is installed, so GetTargetFrameRate still reports it.
void SetTargetFrameRate(int rate)
{
    gTargetFrameRate = rate;
    if (GetPlayerServices().setDisplayLinkFrameRate)
        GetPlayerServices().setDisplayLinkFrameRate(rate);
}

// False as long as no player settings exist.
bool GetRunInBackground()
{
    PlayerSettings* settings = GetPlayerSettingsPtrIfExists();
    return settings && settings->runInBackground;
}

void SetRunInBackground(bool runInBackground)
{
    PlayerSettings* settings = GetPlayerSettingsPtrIfExists();
    if (!settings || settings->runInBackground == runInBackground)
        return;
    settings->runInBackground = runInBackground;
    // Turning the setting on also resumes a paused player, whoever paused it; turning it off
    // leaves the pause state alone.
    if (runInBackground)
        SetPlayerPause(kPlayerRunning);
}
