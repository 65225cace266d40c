// Native side of MirelEngine.Application: quitting, level loading and the level list of the build
// settings, platform facts, the application folders, screenshots, frame rate, the loading-thread
// priority, version numbers, URLs and web-page calls, the log callback and user authorization.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Platform/Shell/ShellServices.h"
#include "Runtime/Scripting/ScriptingAsyncOperation.h"
#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLevels.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Player/UserAuthorizationManager.h"
#include "Runtime/Serialize/PreloadLevelOperation.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Serialize/SerializedFileFormat.h"

#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlatformFolders.h"
#include "Runtime/Utilities/Word.h"

#include <cstdlib>

namespace
{
// The cast is unchecked, so it relies on the registered input manager really being an
// InputManager. The result is null while no manager exists, and both callers test for that.
InputManager* Input()
{
    return static_cast<InputManager*>(GetInputManagerIfExists());
}

// Without build settings the count is 0, so the range checks below reject every index instead of
// failing.
int LevelCount()
{
    BuildSettings* settings = GetBuildSettingsPtrIfExists();
    return settings ? settings->GetLevelCount() : 0;
}

void Application_Quit()
{
    // The request goes to the input manager, the same object that Application_CancelQuit talks to.
    // With no manager the call has no effect, and the script is not told.
    if (InputManager* input = Input())
        input->QuitApplication();
}

void Application_CancelQuit()
{
    if (InputManager* input = Input())
        input->CancelQuitApplication();
}

int Application_get_levelCount()
{
    return LevelCount();
}

int Application_get_loadedLevel()
{
    return GetLoadedLevel();
}

MonoString* Application_get_loadedLevelName()
{
    return CreateScriptingStringFromStdString(GetLoadedLevelName());
}

bool Application_get_isLoadingLevel()
{
    return IsLoadingLevel();
}

bool Application_get_isPlaying()
{
    return IsWorldPlaying();
}

// Every LoadLevel form: a name (null: by index) or an index (-1: by name). A level missing from
// the build is logged by GetLevelPathToLoad and answered with null.
MonoObject* Application_LoadLevelAsync(MonoString* levelName, int index, bool additive, bool mustCompleteNextFrame)
{
    // GetLevelPathToLoad fills these two strings and levelIndex. They are meaningful only after it
    // has returned true.
    std::string levelPath, assetsPath;
    int levelIndex = -1;
    // The test comes before any operation is created, so a failed lookup leaves nothing queued. A
    // script must therefore check for null before it uses the returned operation.
    if (!GetLevelPathToLoad(ScriptingStringToCppString(levelName), index, levelPath, assetsPath, levelIndex))
        return nullptr;
    // The operation gets the resolved paths and index, not the script's raw arguments, so loading
    // by name and loading by index are the same from here on. The additive flag selects
    // kLoadAdditiveLevel, otherwise kLoadLevel is used.
    PreloadLevelOperation* operation = PreloadLevelOperation::CreatePreloadLevelOperation(
        levelPath, assetsPath, levelIndex, additive ? PreloadLevelOperation::kLoadAdditiveLevel : PreloadLevelOperation::kLoadLevel,
        mustCompleteNextFrame);
    // The native operation is wrapped in a managed object, which is what the script holds to
    // follow the load.
    return CreateScriptingAsyncOperation(operation);
}

// Queued for the shell, which captures at its next present; names that would leave the Documents
// folder are refused there.
void Application_CaptureScreenshot(MonoString* fileName, int superSize)
{
    RequestScreenshot(ScriptingStringToCppString(fileName), superSize);
}

bool Application_get_runInBackground()
{
    return GetRunInBackground();
}

void Application_set_runInBackground(bool runInBackground)
{
    SetRunInBackground(runInBackground);
}

// The object as an optional argument: null or destroyed does nothing.
void Application_DontDestroyOnLoad(MonoObject* object)
{
    if (Object* target = ScriptingObjectToObjectOfClass<Object>(object))
        DontDestroyOnLoad(target);
}

MonoString* Application_get_mirelVersion()
{
    // This is the engine's own constant, unlike Application_GetBuildMirelVersion, which reads the
    // version from the build settings.
    return CreateScriptingString(kMirelVersionString);
}

// Only logged: a script's text never reaches a command or an outside program.
void Application_OpenURL(MonoString* url)
{
    OpenURL(ScriptingStringToCppString(url));
}

int Application_get_targetFrameRate()
{
    return GetTargetFrameRate();
}

void Application_set_targetFrameRate(int rate)
{
    // The rate is passed on unchanged. No range is enforced here, so negative values and zero
    // reach SetTargetFrameRate as the script gave them.
    SetTargetFrameRate(rate);
}

int Application_get_systemLanguage()
{
    return GetSystemLanguage();
}

int Application_get_internetReachability()
{
    return GetInternetReachability();
}

int Application_get_backgroundLoadingPriority()
{
    // GetPreloadManager is used without a null test, unlike the settings getters in this code, so
    // the preload manager has to exist before scripts read or set the priority.
    return GetPreloadManager().GetThreadPriority();
}

void Application_set_backgroundLoadingPriority(int priority)
{
    GetPreloadManager().SetThreadPriority(priority);
}

MonoObject* Application_RequestUserAuthorization(int modes)
{
    // The request, the query, the reply and the requested modes all go through the one
    // authorization manager. The script receives an async operation for its request, while the
    // reply arrives separately through Application_ReplyToUserAuthorizationRequest.
    return CreateScriptingAsyncOperation(GetUserAuthorizationManager().RequestUserAuthorization(modes));
}

bool Application_HasUserAuthorization(int modes)
{
    return GetUserAuthorizationManager().HasUserAuthorization(modes);
}

void Application_ReplyToUserAuthorizationRequest(bool reply, bool remember)
{
    GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(reply, remember);
}

int Application_GetUserAuthorizationRequestMode_Internal()
{
    return GetUserAuthorizationManager().GetRequestedModes();
}

// The name is not looked up, so the answer is 1 for every string, including one that matches no
// level. The variant by index does check its argument.
float Application_GetStreamProgressForLevelByName(MonoString*)
{
    return 1.0f;
}

float Application_GetStreamProgressForLevel(int level)
{
    // Progress is all or nothing: a level in the build counts as fully there. With three levels,
    // indices 0 to 2 give 1.0, while -1 and 3 give 0.0.
    return level >= 0 && level < LevelCount() ? 1.0f : 0.0f;
}

int Application_get_streamedBytes()
{
    return 0;
}

bool Application_CanStreamedLevelBeLoaded(int level)
{
    // This is the same range test as in Application_GetStreamProgressForLevel, so a level can be
    // loaded exactly when its progress is 1.0. Keep the two in step.
    return level >= 0 && level < LevelCount();
}

// No streamed level files exist on this platform, so only the build's own level list counts.
bool Application_CanStreamedLevelBeLoadedByName(MonoString* levelName)
{
    BuildSettings* settings = GetBuildSettingsPtrIfExists();
    // The null test must come first, since the lookup runs on the settings object. An index of -1
    // means that no level has this name, and missing build settings give the same answer, false.
    return settings && settings->GetLevelIndexByName(ScriptingStringToCppString(levelName)) != -1;
}

bool Application_get_isEditor()
{
    return false;
}

bool Application_get_isWebPlayer()
{
    return false;
}

// The device profile's player: 8 on the handheld, 2 on the desktop.
int Application_get_platform()
{
    return GetApplicationPlatformCode();
}

MonoString* Application_get_dataPath()
{
    // The data folder is returned as it is. Unlike the persistent and cache folders below, it is
    // not created when missing.
    return CreateScriptingStringFromStdString(GetDataFolder());
}

MonoString* Application_get_streamingAssetsPath()
{
    return CreateScriptingStringFromStdString(GetRawFolder());
}

// The folder, created with its parents when missing; "" when it is unknown or cannot be made.
MonoString* ExistingFolderString(const std::string& folder)
{
    // The empty test runs first, so CreateDirectoryRecursive is not called with an empty path.
    // Both failures give the same empty string, so a script cannot tell an unknown folder from one
    // that could not be created.
    if (folder.empty() || !CreateDirectoryRecursive(folder))
        return CreateScriptingString("");
    return CreateScriptingStringFromStdString(folder);
}

MonoString* Application_get_persistentDataPath()
{
    // Reading this property can change the disk, because ExistingFolderString creates the folder
    // on demand. A script can write into a non-empty result without first making the directory.
    return ExistingFolderString(GetDocumentsDirectory());
}

MonoString* Application_get_temporaryCachePath()
{
    return ExistingFolderString(GetCachesDirectory());
}

MonoString* Application_get_srcValue()
{
    PlayerSettings* settings = static_cast<PlayerSettings*>(GetPlayerSettingsIfExists());
    // Missing player settings give an empty string rather than null, so the managed property still
    // returns a string object. Application_get_absoluteURL follows the same pattern.
    return CreateScriptingStringFromStdString(settings ? settings->GetSrcValue() : std::string());
}

MonoString* Application_get_absoluteURL()
{
    PlayerSettings* settings = static_cast<PlayerSettings*>(GetPlayerSettingsIfExists());
    return CreateScriptingStringFromStdString(settings ? settings->GetAbsoluteURL() : std::string());
}

// Web-page calls have no page to run in: the text is only logged.
void Application_Internal_ExternalCall(MonoString* script)
{
    // The joined text is kept in a local variable so that the pointer from c_str stays valid for
    // the whole log call.
    const std::string text = "External Call: " + ScriptingStringToCppString(script);
    DebugLogMessage(text.c_str(), 0, "", 353, 4);
}

int Application_GetBuildMirelVersion()
{
    BuildSettings* settings = GetBuildSettingsPtrIfExists();
    // With no build settings the result is 0, which callers have to read as an unknown version.
    return settings ? settings->GetPackedBuildVersion() : 0;
}

int Application_GetNumericMirelVersion(MonoString* version)
{
    // The explicit cast brings the parsed value to the int that the managed signature expects.
    return int(ParseVersionString(ScriptingStringToCppString(version)));
}

bool Application_get_webSecurityEnabled()
{
    return false;
}

MonoString* Application_get_webSecurityHostUrl()
{
    return CreateScriptingString("");
}

// Modes 0 and 2 end the process, and mode 1 logs an entry under its own type flags. Any other mode
// falls through and does nothing.
void Application_CommitSuicide(int mode)
{
    if (mode == 0)
    {
        // The line has to be printed before the abort, because std::abort does not return and runs
        // no destructors or exit handlers.
        PrintfConsole("Committing suicide -- Intentionally Dereferencing NULL pointer\n");
        std::abort();
    }
    else if (mode == 1)
        DebugLogMessage("Intentionally caused fatal error", 0, "", 440, 0x8011);
    else if (mode == 2)
        std::abort();
}

// Every log entry, handed to Application.CallLogCallback. A managed exception there cannot be
// logged (the log does not re-enter itself on one thread), so it goes to the console instead
// of vanishing.
void LogCallbackToScripting(const char* message, const char* stackTrace, int logType)
{
    // Entries from threads that are not attached to the runtime cannot reach scripts.
    if (!GetMonoManagerPtr() || !mono_domain_get())
        return;
    // The method is looked up again for each entry, so no pointer to it is cached here. If the
    // class or method cannot be found, the entry is not passed to scripts.
    MonoMethod* callback = FindEngineClassMethod("Application", "CallLogCallback");
    if (!callback)
        return;
    // Null text becomes an empty string, so the managed callback gets real string objects for both
    // arguments.
    MonoString* text = CreateScriptingString(message ? message : "");
    MonoString* trace = CreateScriptingString(stackTrace ? stackTrace : "");
    // mono_runtime_invoke takes reference arguments as the object pointers themselves but value
    // types by address. That is why the strings are passed directly and the log type as a pointer;
    // mixing the two up would make the callback read garbage.
    void* arguments[] = {text, trace, &logType};
    MonoObject* exception = nullptr;
    // The null target means that the callback must be a static method. Passing the exception slot
    // makes the runtime hand a managed exception back here instead of treating it as unhandled.
    mono_runtime_invoke(callback, nullptr, arguments, &exception);
    if (exception)
    {
        // Read the message field directly: running managed code (ToString) from inside the
        // log could fail in its turn.
        MonoString* exceptionMessage = nullptr;
        // The field is looked up on the base exception class, which declares it, so this works for
        // derived exception types too. If the field is not found, the message pointer simply stays
        // null.
        if (MonoClassField* field = mono_class_get_field_from_name(mono_get_exception_class(), "_message"))
            mono_field_get_value(exception, field, &exceptionMessage);
        // The class name comes from the thrown object itself, so the console shows the derived
        // type. The temporary string behind c_str lives until the whole print call has finished.
        PrintfConsole("Exception in the script log callback: %s: %s\n", mono_class_get_name(mono_object_get_class(exception)),
                      ScriptingStringToStdString(exceptionMessage).c_str());
    }
}

void Application_SetLogCallbackDefined(bool defined, bool threaded)
{
    // One handler slot is set or cleared: passing false installs null, which stops entries from
    // being handed to scripts. The threaded flag is passed on in both cases.
    SetLogEntryHandler(defined ? &LogCallbackToScripting : nullptr, threaded);
}
}

// The functions above have internal linkage, so this table is how the rest of the engine reaches
// them. A new binding needs both its function and a row here.
void AppendApplicationBindings(std::vector<InternalCallEntry>& table)
{
    // Each row pairs a managed method's full name with a function address. The casts erase the
    // signatures, so the compiler cannot notice a mismatch: a changed parameter or return type
    // must be changed in the managed declaration as well, and a renamed method needs its string
    // updated.
    const InternalCallEntry entries[] = {
        {"MirelEngine.Application::Quit", reinterpret_cast<const void*>(&Application_Quit)},
        {"MirelEngine.Application::CancelQuit", reinterpret_cast<const void*>(&Application_CancelQuit)},
        {"MirelEngine.Application::get_levelCount", reinterpret_cast<const void*>(&Application_get_levelCount)},
        {"MirelEngine.Application::GetStreamProgressForLevelByName",
         reinterpret_cast<const void*>(&Application_GetStreamProgressForLevelByName)},
        {"MirelEngine.Application::GetStreamProgressForLevel", reinterpret_cast<const void*>(&Application_GetStreamProgressForLevel)},
        {"MirelEngine.Application::get_streamedBytes", reinterpret_cast<const void*>(&Application_get_streamedBytes)},
        {"MirelEngine.Application::CanStreamedLevelBeLoaded", reinterpret_cast<const void*>(&Application_CanStreamedLevelBeLoaded)},
        {"MirelEngine.Application::CanStreamedLevelBeLoadedByName",
         reinterpret_cast<const void*>(&Application_CanStreamedLevelBeLoadedByName)},
        {"MirelEngine.Application::get_isEditor", reinterpret_cast<const void*>(&Application_get_isEditor)},
        {"MirelEngine.Application::get_isWebPlayer", reinterpret_cast<const void*>(&Application_get_isWebPlayer)},
        {"MirelEngine.Application::get_platform", reinterpret_cast<const void*>(&Application_get_platform)},
        {"MirelEngine.Application::get_dataPath", reinterpret_cast<const void*>(&Application_get_dataPath)},
        {"MirelEngine.Application::get_streamingAssetsPath", reinterpret_cast<const void*>(&Application_get_streamingAssetsPath)},
        {"MirelEngine.Application::get_persistentDataPath", reinterpret_cast<const void*>(&Application_get_persistentDataPath)},
        {"MirelEngine.Application::get_temporaryCachePath", reinterpret_cast<const void*>(&Application_get_temporaryCachePath)},
        {"MirelEngine.Application::get_srcValue", reinterpret_cast<const void*>(&Application_get_srcValue)},
        {"MirelEngine.Application::get_absoluteURL", reinterpret_cast<const void*>(&Application_get_absoluteURL)},
        {"MirelEngine.Application::Internal_ExternalCall", reinterpret_cast<const void*>(&Application_Internal_ExternalCall)},
        {"MirelEngine.Application::GetBuildMirelVersion", reinterpret_cast<const void*>(&Application_GetBuildMirelVersion)},
        {"MirelEngine.Application::GetNumericMirelVersion", reinterpret_cast<const void*>(&Application_GetNumericMirelVersion)},
        {"MirelEngine.Application::get_webSecurityEnabled", reinterpret_cast<const void*>(&Application_get_webSecurityEnabled)},
        {"MirelEngine.Application::get_webSecurityHostUrl", reinterpret_cast<const void*>(&Application_get_webSecurityHostUrl)},
        {"MirelEngine.Application::CommitSuicide", reinterpret_cast<const void*>(&Application_CommitSuicide)},
        {"MirelEngine.Application::SetLogCallbackDefined", reinterpret_cast<const void*>(&Application_SetLogCallbackDefined)},
        {"MirelEngine.Application::get_loadedLevel", reinterpret_cast<const void*>(&Application_get_loadedLevel)},
        {"MirelEngine.Application::get_loadedLevelName", reinterpret_cast<const void*>(&Application_get_loadedLevelName)},
        {"MirelEngine.Application::get_isLoadingLevel", reinterpret_cast<const void*>(&Application_get_isLoadingLevel)},
        {"MirelEngine.Application::get_isPlaying", reinterpret_cast<const void*>(&Application_get_isPlaying)},
        {"MirelEngine.Application::LoadLevelAsync", reinterpret_cast<const void*>(&Application_LoadLevelAsync)},
        {"MirelEngine.Application::CaptureScreenshot", reinterpret_cast<const void*>(&Application_CaptureScreenshot)},
        {"MirelEngine.Application::get_runInBackground", reinterpret_cast<const void*>(&Application_get_runInBackground)},
        {"MirelEngine.Application::set_runInBackground", reinterpret_cast<const void*>(&Application_set_runInBackground)},
        {"MirelEngine.Application::DontDestroyOnLoad", reinterpret_cast<const void*>(&Application_DontDestroyOnLoad)},
        {"MirelEngine.Application::get_mirelVersion", reinterpret_cast<const void*>(&Application_get_mirelVersion)},
        {"MirelEngine.Application::OpenURL", reinterpret_cast<const void*>(&Application_OpenURL)},
        {"MirelEngine.Application::get_targetFrameRate", reinterpret_cast<const void*>(&Application_get_targetFrameRate)},
        {"MirelEngine.Application::set_targetFrameRate", reinterpret_cast<const void*>(&Application_set_targetFrameRate)},
        {"MirelEngine.Application::get_systemLanguage", reinterpret_cast<const void*>(&Application_get_systemLanguage)},
        {"MirelEngine.Application::get_internetReachability",
         reinterpret_cast<const void*>(&Application_get_internetReachability)},
        {"MirelEngine.Application::get_backgroundLoadingPriority",
         reinterpret_cast<const void*>(&Application_get_backgroundLoadingPriority)},
        {"MirelEngine.Application::set_backgroundLoadingPriority",
         reinterpret_cast<const void*>(&Application_set_backgroundLoadingPriority)},
        {"MirelEngine.Application::RequestUserAuthorization",
         reinterpret_cast<const void*>(&Application_RequestUserAuthorization)},
        {"MirelEngine.Application::HasUserAuthorization", reinterpret_cast<const void*>(&Application_HasUserAuthorization)},
        {"MirelEngine.Application::ReplyToUserAuthorizationRequest",
         reinterpret_cast<const void*>(&Application_ReplyToUserAuthorizationRequest)},
        {"MirelEngine.Application::GetUserAuthorizationRequestMode_Internal",
         reinterpret_cast<const void*>(&Application_GetUserAuthorizationRequestMode_Internal)},
    };
    // The rows are appended, so entries that other binding groups have already added stay in
    // place. The local array may go away afterwards because the vector holds copies, and the
    // literals and functions they refer to last for the whole program.
    table.insert(table.end(), std::begin(entries), std::end(entries));
}
