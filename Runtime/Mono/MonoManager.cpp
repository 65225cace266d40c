/*
 * Starts the embedded managed runtime, loads the script assemblies into it and answers lookups of
 * managed classes, methods and vtables. InitializeMonoFromMain has to succeed first, because
 * ReloadAssembly loads nothing while s_RootDomain is null. A MonoManager then loads its assemblies
 * when it awakes, keeps their images in the order of m_AssemblyNames, and builds from image 0, the
 * engine assembly, the tables that map class IDs to managed classes and back. One manager also
 * publishes its vtable table in file-level pointers, so wrappers can be made without going through
 * the manager. CleanupMono shuts the runtime down and runs the releases that finalisers left
 * behind.
 */
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/HookDeclarations.h"
#include "Runtime/Mono/ScriptLogLocation.h"
#include "Runtime/Mono/ManagedFinalizerSync.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/FrameTimeSetting.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MainThreadReleaseQueue.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// When set, this wins over the game-manager slot in GetMonoManagerPtr, and it also decides whose
// class tables get published.
MonoManager* s_MonoManager = nullptr;
// Doubles as the sign that the runtime is running: ReloadAssembly and CleanupMono both test it for
// null.
MonoDomain* s_RootDomain = nullptr;
// Folders without trailing slashes, compared as whole strings by IsPlatformAssemblyCallback; null
// before start-up and after CleanupMono.
std::vector<std::string>* s_PlatformAssemblyFolders = nullptr;
// Called once the root domain exists, so it has to be set before InitializeMonoFromMain; setting
// it later has no effect on a runtime already started.
void (*s_RegisterInternalCalls)() = nullptr;
void (*s_StopLoadingThreadForReload)() = nullptr;
// The class vtables' data, published for InstantiateScriptingWrapperForClassID.
MonoVTable* const* s_ClassVTables = nullptr;
// Changes together with s_ClassVTables; it is the upper bound for class IDs used as indexes into
// that table.
size_t s_ClassVTableCount = 0;

const char* kEngineNamespace = "MirelEngine";

// Gives an empty string when the directory can't be read or doesn't fit the buffer; callers have
// to cope with that.
std::string CurrentDirectory()
{
    char buffer[4096];
    return getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : std::string();
}

// Puts exactly one slash between the parts if the folder has at most one at its end and the name
// doesn't start with one: "Managed" and "Managed/" both give "Managed/A.dll" for "A.dll". An empty
// part adds no slash.
std::string AppendPathName(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (name.empty())
        return folder;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// "Managed/<name>" resolves against the engine's current directory, which the player sets to the
// data folder; hosts that set none (tools, test hosts) resolve against their working folder.
std::string AbsoluteAssemblyPath(const std::string& relative)
{
    const std::string path = MakeAbsolutePath(relative);
    // If the first step still leaves a relative path, the working folder goes in front:
    // "Managed/A.dll" in "/game/Data" becomes "/game/Data/Managed/A.dll". If the working folder is
    // unknown too, the path stays relative.
    return !path.empty() && path[0] == '/' ? path : AppendPathName(CurrentDirectory(), path);
}

// "/lib/mono/a.dll" gives "/lib/mono". A path without a slash has no folder and gives an empty
// string.
std::string DeleteLastPathNameComponent(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string StripTrailingSlash(std::string path)
{
    // The size test keeps the root folder "/" from becoming an empty string.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

mono_bool PlatformAssemblyCallback(const char* path)
{
    return IsPlatformAssemblyCallback(path) ? 1 : 0;
}
}

MonoManager* GetMonoManagerPtr()
{
    // The manager set by SetMonoManager is taken without a look at the slot, so lookups work
    // before the game managers are loaded.
    if (s_MonoManager)
        return s_MonoManager;
    return dynamic_pptr_cast<MonoManager>(GetGameManagerIfExists(kMonoManager));
}

// For callers that need a manager to exist; code that may run without one uses GetMonoManagerPtr
// and tests for null.
MonoManager& GetMonoManager()
{
    MonoManager* manager = GetMonoManagerPtr();
    MIREL_ASSERT(manager != nullptr);
    return *manager;
}

void SetMonoManager(MonoManager* manager)
{
    s_MonoManager = manager;
}

MonoDomain* GetScriptingRootDomain()
{
    return s_RootDomain;
}

DECLARE_ENGINE_HOOK(SetRegisterInternalCallsCallback);
void SetRegisterInternalCallsCallback(void (*callback)())
{
    s_RegisterInternalCalls = callback;
}

void (*GetRegisterInternalCallsCallback())()
{
    return s_RegisterInternalCalls;
}

DECLARE_ENGINE_HOOK(SetStopLoadingThreadForReloadCallback);
void SetStopLoadingThreadForReloadCallback(void (*callback)())
{
    s_StopLoadingThreadForReload = callback;
}

void (*GetStopLoadingThreadForReloadCallback())()
{
    return s_StopLoadingThreadForReload;
}

bool InitializeMonoFromMain(const std::vector<std::string>& assemblyPaths, const std::string& configPath)
{
    // The runtime's hybrid thread suspension checks every native thread's state transitions; under
    // load its start-up trips its own check ("Cannot transition thread ... from STATE_BLOCKING") and
    // aborts the process now and then. The engine never runs managed code in GC-safe regions, so
    // signal-based (preemptive) suspension is what it needs. An explicit setting in the
    // environment still wins.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 0);
    // The concurrent major collector finishes its marking on worker threads, at an allocation that
    // depends on how fast they ran; a reproducible run collects on this thread alone.
    if (GetFixedFrameTime() > 0.0)
        setenv("MONO_GC_PARAMS", "major=marksweep", 0);
    // A repeated start begins with a fresh list instead of adding to the old one.
    delete s_PlatformAssemblyFolders;
    s_PlatformAssemblyFolders = new std::vector<std::string>();
    // The runtime takes its search path as one string with colons between the folders: "/a" and
    // "/b" become "/a:/b".
    std::string joined;
    for (size_t i = 0; i < assemblyPaths.size(); ++i)
    {
        PrintfConsole("Mono path[%d] = '%s'\n", int(i), assemblyPaths[i].c_str());
        if (i)
            joined += ":";
        joined += assemblyPaths[i];
    }
    PrintfConsole("Mono config path = '%s'\n", configPath.c_str());
    // The first folder also serves as the runtime's own assembly directory, so the order of
    // assemblyPaths matters. The directories have to be set before the configuration is parsed and
    // the domain is created, since both steps use them.
    mono_set_dirs(assemblyPaths.empty() ? nullptr : assemblyPaths[0].c_str(), configPath.c_str());
    mono_set_assemblies_path(joined.c_str());
    // Stored without the trailing slash because IsPlatformAssemblyCallback compares against a
    // folder cut off before its last slash; "/lib/mono/" would not match "/lib/mono".
    for (const std::string& path : assemblyPaths)
        s_PlatformAssemblyFolders->push_back(StripTrailingSlash(path));
    mono_config_parse(nullptr);
    mono_set_defaults(0, mono_parse_default_optimizations(nullptr));
    // File and line information in script stack traces.
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);

    // Only the 4.x profile exists in this runtime, so the root domain asks for it.
    s_RootDomain = mono_jit_init_version("Mirel Root Domain", "v4.0.30319");
    // On failure the internal calls stay unregistered and s_RootDomain stays null, so a later
    // ReloadAssembly returns 2 without touching the runtime.
    if (!s_RootDomain)
        return false;
    mono_thread_set_main(mono_thread_current());
    InstallManagedFinalizerCounters();
    // Internal calls have to be known before managed code that uses them runs; script assemblies
    // come later, through ReloadAssembly.
    if (s_RegisterInternalCalls)
        s_RegisterInternalCalls();
    return true;
}

void CleanupMono()
{
    // Comes first so that messages logged during the shutdown no longer pass through the callback
    // while the runtime is going away.
    SetLogPreprocessCallback(nullptr);
    mono_runtime_set_shutting_down();
    if (s_RootDomain)
        mono_jit_cleanup(s_RootDomain);
    // From here on ReloadAssembly treats the runtime as not running, and a second CleanupMono
    // skips the runtime's cleanup.
    s_RootDomain = nullptr;
    // What the finalisers queued, up to the last ones the runtime ran while it shut down.
    RunQueuedMainThreadReleases();
    // Freed after the runtime's cleanup, since the platform-assembly callback reads this list; the
    // callback also accepts a null list.
    delete s_PlatformAssemblyFolders;
    s_PlatformAssemblyFolders = nullptr;
}

bool IsPlatformAssemblyCallback(const char* path)
{
    // A null path is treated as an empty one, because std::string can't be built from null.
    std::string file = path ? path : "";
    ConvertBackslashesToSlashes(file);
    const std::string folder = DeleteLastPathNameComponent(file);
    // The folder has to match exactly: with "/lib/mono" in the list, "/lib/mono/a.dll" is a
    // platform assembly but "/lib/mono/sub/a.dll" is not. Without a list nothing is.
    const bool found = s_PlatformAssemblyFolders &&
                       std::find(s_PlatformAssemblyFolders->begin(), s_PlatformAssemblyFolders->end(), folder) !=
                           s_PlatformAssemblyFolders->end();
    PrintfConsole(found ? "Platform assembly: %s (this message is harmless)\n"
                        : "Non platform assembly: %s (this message is harmless)\n",
                  file.c_str());
    return found;
}

// The type registry looks classes up through this manager, and the method registry holds pointers
// to the factory and the type registry. Both are declared before m_MethodRegistry in the class, so
// they are built before it and destroyed after it; keep that order.
MonoManager::MonoManager(MemoryLabel label, ObjectCreationMode mode)
    : ScriptingManager(label, mode), m_TypeRegistry(this), m_MethodRegistry(&m_MethodFactory, &m_TypeRegistry)
{
    m_CommonClasses = CommonScriptingClasses();
}

MonoManager::MonoManager() : MonoManager(kMemBaseObject, kCreateObjectDefault)
{
}

MonoManager::~MonoManager()
{
    // Withdraws the published vtable pointer before the vector behind it is freed, so
    // InstantiateScriptingWrapperForClassID doesn't read freed memory.
    ClearClassTables();
    SetLogPreprocessCallback(nullptr);
    m_MethodRegistry.InvalidateCache();
    // Another manager may have been set in the meantime; its registration has to survive this
    // destructor.
    if (s_MonoManager == this)
        s_MonoManager = nullptr;
}

void MonoManager::InstallRuntimeHooks()
{
    // The platform-assembly callback feeds the runtime's core security checks. This runtime has
    // no switch for the security mode or the socket-security setting, so those steps are absent.
    mono_security_set_core_clr_platform_callback(&PlatformAssemblyCallback);
}

void MonoManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The result is not passed on: a manager whose assemblies failed to load still awakes, and its
    // lookups in them return null.
    ReloadAssembly(GetAvailableAssemblyMask());
}

uint32_t MonoManager::GetAvailableAssemblyMask() const
{
    // Bit 0, the engine assembly, is set without looking for the file, so a missing one shows up
    // as a failed load. The loop starts at index 2 and leaves bit 1 clear. With files present for
    // indexes 2 and 3 the mask is 1 + 4 + 8 = 13.
    uint32_t mask = 1;
    for (size_t i = 2; i < m_AssemblyNames.size() && i < 32; ++i)
        if (IsFileCreated(AppendPathName("Managed", m_AssemblyNames[i])))
            mask |= 1u << i;
    return mask;
}

// The order of steps matters: script instances and wrappers are let go, then cached classes are
// dropped, then assemblies are loaded, and the class tables and common classes are built last
// because they are looked up in the new engine image.
int MonoManager::ReloadAssembly(uint32_t mask)
{
    // Hosts without scripts (tools, tests of other subsystems) load the manager from data files
    // without ever starting the runtime: there is nothing to load into.
    if (!s_RootDomain)
    {
        PrintfConsole("MonoManager: the managed runtime is not running; no script assemblies are loaded\n");
        return 2;
    }
    PrintfConsole("Begin MonoManager ReloadAssembly\n");
    if (s_StopLoadingThreadForReload)
        s_StopLoadingThreadForReload();
    const auto start = std::chrono::steady_clock::now();

    if (std::any_of(m_Images.begin(), m_Images.end(), [](MonoImage* image) { return image != nullptr; }))
        ErrorString("Reload Assembly may not be called multiple times in the player");

    // Script instances and wrappers of the previous load must not point into classes that are
    // about to go.
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(MonoBehaviour::kClassID, objects);
    // Sorting by instance ID makes the release order repeatable, whatever order the search
    // returned.
    std::sort(objects.begin(), objects.end(),
              [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    for (Object* object : objects)
        if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(object))
            behaviour->ReleaseScriptInstance();
    objects.clear();
    // The second sweep starts at class ID 0 instead of MonoBehaviour, because engine objects of
    // other classes can hold managed wrappers too.
    Object::FindAllDerivedObjectPointers(0, objects);
    for (Object* object : objects)
        if (object->GetCachedScriptingObject())
            object->SetCachedScriptingObject(nullptr);

    // Emptied before loading, so that a failed load leaves null pointers here and not classes of
    // the previous load.
    m_CommonClasses = CommonScriptingClasses();
    m_MethodRegistry.InvalidateCache();
    m_TypeRegistry.InvalidateCache();
    InstallRuntimeHooks();

    LoadAssemblies(mask);

    bool failed = false;
    for (size_t i = 0; i < m_AssemblyNames.size() && i < 32; ++i)
    {
        // A selected assembly whose image is still null has failed. With mask 5, index 1 is
        // skipped as not selected, while a null image at index 2 is logged and makes the result 1.
        // The limit of 32 keeps the shift within the width of the mask.
        if (!(mask & (1u << i)) || (i < m_Images.size() && m_Images[i]))
            continue;
        DebugLogMessage(("Loading script assembly \"" + AppendPathName("Managed", m_AssemblyNames[i]) + "\" failed!").c_str(),
                        0, "", __LINE__, kLogModeError, 0, GetInstanceID());
        failed = true;
    }

    // Full collection, placed after the old instances and wrappers were let go so that their
    // managed objects can be reclaimed now.
    mono_gc_collect(mono_gc_max_generation());

    if (m_Images.empty() || !m_Images[0])
    {
        // Without the engine assembly the other images are of no use, so they are dropped as well;
        // GetImage then returns null for every index and no half-loaded state is left.
        std::fill(m_Images.begin(), m_Images.end(), nullptr);
        ClearClassTables();
        m_CommonClasses = CommonScriptingClasses();
        return 2;
    }

    RebuildClassTables();
    InitializeCommonClassesAndStackTrace();
    // Script log entries name the script's file and line from here on.
    InstallScriptLogLocation();
    if (Object::FindAllDerivedObjects(MonoBehaviour::kClassID, nullptr, false) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0");
    if (Object::FindAllDerivedObjects(MonoScript::kClassID, nullptr, false) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoScript), NULL) != 0");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PrintfConsole("- Completed reload, in %6.3f seconds\n", seconds);
    return failed ? 1 : 0;
}

// Keeps m_Images parallel to m_AssemblyNames. Every assembly that is not selected or fails to load
// leaves a null entry, or none at all past the end of the vector, and ReloadAssembly reads
// failures from that.
void MonoManager::LoadAssemblies(uint32_t mask)
{
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (i >= 32 || !(mask & (1u << i)))
        {
            if (i < m_Images.size())
                m_Images[i] = nullptr;
            continue;
        }
        if (m_Images.size() < i + 1)
            m_Images.resize(i + 1, nullptr);
        // Cleared up front, so each early continue below leaves the slot marked as not loaded.
        m_Images[i] = nullptr;

        const std::string relative = AppendPathName("Managed", m_AssemblyNames[i]);
        const std::string absolute = AbsoluteAssemblyPath(relative);
        std::string bytes;
        if (!ReadStringFromFile(&bytes, absolute))
            continue;
        MonoImageOpenStatus status = MONO_IMAGE_OK;
        // The third argument, 1, asks the runtime to copy the data, which is why the local buffer
        // may go out of scope after this pass of the loop.
        MonoImage* image = mono_image_open_from_data_with_name(&bytes[0], uint32_t(bytes.size()), 1, &status,
                                                               0, absolute.c_str());
        if (!image || status != MONO_IMAGE_OK)
        {
            PrintfConsole("Failed loading assembly %s\n", relative.c_str());
            continue;
        }
        PrintfConsole("Loading %s into Mirel Child Domain\n", absolute.c_str());
        MonoAssembly* assembly = mono_assembly_load_from_full(image, absolute.c_str(), &status, 0);
        if (!assembly)
        {
            PrintfConsole("Failed loading assembly '%s'\n", relative.c_str());
            continue;
        }
        // Taken from the assembly, since the runtime may answer with an assembly it already holds,
        // whose image isn't the one opened above.
        m_Images[i] = mono_assembly_get_image(assembly);
        // Symbols beside the assembly give script stack traces their files and lines; the
        // runtime reads them from memory that must stay alive with the image.
        std::string symbols;
        // The symbol file's name is the full assembly name plus the suffix, as in "A.dll.mdb". A
        // missing or empty one is no error.
        if (ReadStringFromFile(&symbols, absolute + ".mdb") && !symbols.empty())
        {
            // The runtime keeps a pointer into this string. Adding to the end of a deque doesn't
            // move its existing elements, whereas a vector could move them and break pointers to
            // short strings stored in place. The pointer is taken after the move for the same
            // reason.
            m_SymbolData.push_back(std::move(symbols));
            mono_debug_open_image_from_memory(m_Images[i], reinterpret_cast<const mono_byte*>(m_SymbolData.back().data()),
                                              int(m_SymbolData.back().size()));
        }
    }
}

void MonoManager::ClearClassTables()
{
    // Only the tables this manager published are withdrawn.
    if (s_ClassVTables == m_ClassVTables.data())
    {
        // Happens before the vectors are emptied, so the published pointer and count don't outlive
        // the entries they describe.
        s_ClassVTables = nullptr;
        s_ClassVTableCount = 0;
    }
    m_ClassIDToClass.clear();
    m_ClassVTables.clear();
    m_ClassIDMap.clear();
}

// Matches by name alone, then uses baseClass to reject a managed class that merely shares the
// engine class's name. A class counts as a subclass of itself here, so the base class passes its
// own test.
MonoClass* MonoManager::FindEngineScriptingClassForClassID(int classID, MonoClass* baseClass) const
{
    MonoImage* engine = GetImage(0);
    const std::string& name = Object::ClassIDToString(classID);
    if (!engine || name.empty())
        return nullptr;
    MonoClass* klass = mono_class_from_name(engine, kEngineNamespace, name.c_str());
    if (!klass || (baseClass && !mono_class_is_subclass_of(klass, baseClass, 0)))
        return nullptr;
    return klass;
}

void MonoManager::RebuildClassTables()
{
    ClearClassTables();
    MonoImage* engine = GetImage(0);
    if (!engine)
        return;
    std::vector<int> classIDs;
    Object::FindAllDerivedClasses(0, classIDs, false);
    std::sort(classIDs.begin(), classIDs.end());
    int maximum = 0;
    // The tables are indexed directly by class ID, so they need one entry more than the highest
    // ID: if that is 116, the size is 117. Unused IDs in between stay null.
    for (int classID : classIDs)
        maximum = std::max(maximum, classID + 1);
    if (maximum == 0)
        maximum = 1;
    m_ClassIDToClass.assign(size_t(maximum), nullptr);
    m_ClassVTables.assign(size_t(maximum), nullptr);
    MonoClass* engineObject = mono_class_from_name(engine, kEngineNamespace, "Object");
    CountFinalizedObjectsOfImage(engine);
    for (int classID : classIDs)
    {
        // A class without a managed class of its own is seen through its nearest ancestor's.
        MonoClass* klass = nullptr;
        // Walks up the engine's class hierarchy until a name is found in the engine assembly. If
        // none is found before the ID drops to 0, the entry stays null and no wrapper can be made
        // for that class.
        for (int current = classID; current > 0 && !klass; current = Object::GetSuperClassID(current))
            klass = FindEngineScriptingClassForClassID(current, engineObject);
        m_ClassIDToClass[size_t(classID)] = klass;
        if (klass)
            m_ClassVTables[size_t(classID)] = mono_class_vtable(mono_domain_get(), klass);
        // The reverse map takes a class's own match and no inherited one; otherwise several class
        // IDs would compete for one ancestor's managed class.
        if (MonoClass* own = FindEngineScriptingClassForClassID(classID, engineObject))
        {
            // Inserting at the lower bound keeps the map sorted by class pointer, which the binary
            // search in ClassIDForScriptingClass relies on. If two IDs find the same managed
            // class, the higher one stays, because the IDs are visited in ascending order.
            auto position = std::lower_bound(m_ClassIDMap.begin(), m_ClassIDMap.end(), own,
                                             [](const std::pair<MonoClass*, int>& entry, MonoClass* key) {
                                                 return entry.first < key;
                                             });
            if (position != m_ClassIDMap.end() && position->first == own)
                position->second = classID;
            else
                m_ClassIDMap.insert(position, std::make_pair(own, classID));
        }
    }
    // Only the manager of the game-manager slot publishes its tables.
    if (!s_MonoManager || s_MonoManager == this)
    {
        // This points straight into the vector, so m_ClassVTables must not be resized while
        // published; a rebuild withdraws it first through ClearClassTables.
        s_ClassVTables = m_ClassVTables.data();
        s_ClassVTableCount = m_ClassVTables.size();
    }
}

// Looks for the exact class and doesn't try its base classes, so a script class derived from an
// engine class gives -1.
int MonoManager::ClassIDForScriptingClass(MonoClass* klass) const
{
    auto position = std::lower_bound(m_ClassIDMap.begin(), m_ClassIDMap.end(), klass,
                                     [](const std::pair<MonoClass*, int>& entry, MonoClass* key) { return entry.first < key; });
    return position != m_ClassIDMap.end() && position->first == klass ? position->second : -1;
}

MonoObject* MonoManager::InstantiateClass(MonoClass* klass) const
{
    return klass ? mono_object_new(mono_domain_get(), klass) : nullptr;
}

// Needs the images in place, since each lookup goes through them. Required names that are missing
// are reported and left null, so users of these fields still have to test for null.
void MonoManager::InitializeCommonClassesAndStackTrace()
{
    CommonScriptingClasses& common = m_CommonClasses;
    common.engineObject = GetEngineClass("Object");
    common.component = GetEngineClass("Component");
    common.behaviour = GetEngineClass("Behaviour");
    common.monoBehaviour = GetEngineClass("MonoBehaviour");
    common.scriptableObject = GetEngineClass("ScriptableObject");
    common.yieldInstruction = GetEngineClass("YieldInstruction");
    common.waitForSeconds = GetEngineClass("WaitForSeconds");
    common.waitForFixedUpdate = GetEngineClass("WaitForFixedUpdate");
    common.waitForEndOfFrame = GetEngineClass("WaitForEndOfFrame");
    common.asyncOperation = GetEngineClass("AsyncOperation");
    common.www = GetEngineClass("WWW");
    common.coroutine = GetEngineClass("Coroutine");
    // IEnumerator belongs to the core library, not to the engine assembly, so it is looked up
    // there directly.
    common.enumerator = mono_class_from_name(mono_get_corlib(), "System.Collections", "IEnumerator");
    common.enumeratorMoveNext = common.enumerator ? mono_class_get_method_from_name(common.enumerator, "MoveNext", 0) : nullptr;
    common.enumeratorGetCurrent =
        common.enumerator ? mono_class_get_method_from_name(common.enumerator, "get_Current", 0) : nullptr;
    if (!common.enumeratorMoveNext)
        ErrorString("Unable to find method MoveNext in IEnumerator");
    common.mirelException = GetEngineClass("MirelException");
    common.invokeMember = GetEngineMethod("SetupCoroutine", "InvokeMember");
    common.invokeStatic = GetEngineMethod("SetupCoroutine", "InvokeStatic");
    common.getRequiredComponents = GetEngineMethod("AttributeHelperEngine", "GetRequiredComponents");
    common.checkIsEditorScript = GetEngineMethod("AttributeHelperEngine", "CheckIsEditorScript");
    common.extractStackTrace = GetEngineMethod("StackTraceUtility", "ExtractStackTrace");
    common.extractStringFromExceptionInternal = GetEngineMethod("StackTraceUtility", "ExtractStringFromExceptionInternal");
    common.postprocessStacktrace = GetEngineMethod("StackTraceUtility", "PostprocessStacktrace");
    common.setProjectFolder = GetEngineMethod("StackTraceUtility", "SetProjectFolder");
    common.doSendMouseEvents = GetEngineMethod("SendMouseEvents", "DoSendMouseEvents");
    common.beginGUI = GetEngineMethod("GUIUtility", "BeginGUI");
    common.endGUI = GetEngineMethod("GUIUtility", "EndGUI");
    common.endGUIFromException = GetEngineMethod("GUIUtility", "EndGUIFromException");
    common.makeMasterEventCurrent = GetEngineMethod("Event", "Internal_MakeMasterEventCurrent");
    common.callWindowDelegate = GetEngineMethod("GUI", "CallWindowDelegate");
    // Optional from here on: an engine assembly without these classes is accepted, and the fields
    // stay null without an error.
    common.collision = GetEngineClass("Collision", true);
    common.contactPoint = GetEngineClass("ContactPoint", true);
    common.raycastHit = GetEngineClass("RaycastHit", true);
    common.wheelHit = GetEngineClass("WheelHit", true);
    common.imageEffectOpaque = GetEngineClass("ImageEffectOpaque", true);
    common.imageEffectTransformsToLDR = GetEngineClass("ImageEffectTransformsToLDR", true);
    InitializeScriptingObjectFieldOffsets(common.engineObject);

    if (common.setProjectFolder)
    {
        // The managed side gets the folder with a slash at its end, "/game/" for "/game". An
        // unknown folder is passed as an empty string, not as "/", which would mean the root.
        std::string folder = CurrentDirectory();
        if (!folder.empty())
            folder += "/";
        void* arguments[] = {CreateScriptingString(folder.c_str())};
        MonoObject* exception = nullptr;
        InvokeScriptingMethod(common.setProjectFolder, arguments, &exception);
    }
}

// The core library is asked first, then the images in index order, and the first match wins. A
// class in the engine assembly therefore hides one of the same name and namespace in a later
// script assembly.
MonoClass* MonoManager::FindClassInAssemblies(const char* className, const char* nameSpace)
{
    if (MonoClass* klass = mono_class_from_name(mono_get_corlib(), nameSpace, className))
        return klass;
    for (MonoImage* image : m_Images)
        if (image)
            if (MonoClass* klass = mono_class_from_name(image, nameSpace, className))
                return klass;
    return nullptr;
}

// Searches image 0 alone, unlike GetEngineMethod, whose class may come from any loaded assembly.
MonoClass* MonoManager::GetEngineClass(const char* className, bool optional)
{
    MonoImage* engine = GetImage(0);
    MonoClass* klass = engine ? mono_class_from_name(engine, kEngineNamespace, className) : nullptr;
    if (!klass && !optional)
        ErrorString(Format("Mono Class %s couldn't be found! This might lead to random crashes later on!", className));
    return klass;
}

MonoMethod* MonoManager::GetEngineMethod(const char* className, const char* methodName)
{
    MonoClass* klass = FindClassInAssemblies(className, kEngineNamespace);
    // A parameter count of -1 accepts any signature, so for an overloaded name this doesn't choose
    // between the overloads.
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (!method)
        ErrorString(Format("Mono Class %s and method %s couldn't be found! This might lead to random crashes later on!",
                           className, methodName));
    return method;
}

MonoClass* MonoManager::GetScriptingClass(const char* className, const char* nameSpace, const char* assemblyName)
{
    // The name has to be spelled as in m_AssemblyNames. A listed assembly that isn't loaded gives
    // null, without trying the fallback below.
    const int index = GetAssemblyIndex(assemblyName ? assemblyName : "");
    MonoImage* image = nullptr;
    if (index == -1)
    {
        // Other names are looked up among the assemblies the runtime already has, for example
        // "mscorlib"; this doesn't load anything. The name object is ours to free once the lookup
        // is done.
        MonoAssemblyName* name = mono_assembly_name_new(assemblyName ? assemblyName : "");
        MonoAssembly* assembly = name ? mono_assembly_loaded(name) : nullptr;
        if (name)
            mono_assembly_name_free(name);
        image = assembly ? mono_assembly_get_image(assembly) : nullptr;
    }
    else
    {
        image = GetImage(index);
    }
    return image ? mono_class_from_name(image, nameSpace, className) : nullptr;
}

int MonoManager::GetAssemblyIndex(const std::string& assemblyName) const
{
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
        if (m_AssemblyNames[i] == assemblyName)
            return int(i);
    return -1;
}

int MonoManager::GetAssemblyIndexForImage(MonoImage* image) const
{
    // The null test matters because slots of assemblies that aren't loaded are null too, and a
    // null image would otherwise match the first of them.
    for (size_t i = 0; i < m_Images.size(); ++i)
        if (image && m_Images[i] == image)
            return int(i);
    return -1;
}

MonoImage* MonoManager::GetImage(int index) const
{
    // The range check also covers the -1 that GetAssemblyIndex returns for an unknown name.
    return index >= 0 && size_t(index) < m_Images.size() ? m_Images[size_t(index)] : nullptr;
}

MonoClass* MonoManager::ClassIDToScriptingClass(int classID) const
{
    return classID >= 0 && size_t(classID) < m_ClassIDToClass.size() ? m_ClassIDToClass[size_t(classID)] : nullptr;
}

MonoVTable* MonoManager::ClassIDToVTable(int classID) const
{
    return classID >= 0 && size_t(classID) < m_ClassVTables.size() ? m_ClassVTables[size_t(classID)] : nullptr;
}

MonoClass* GetEngineScriptingClass(const char* className, bool optional)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetEngineClass(className, optional) : nullptr;
}

MonoMethod* FindEngineClassMethod(const char* className, const char* methodName)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (!manager)
        return nullptr;
    // Tried in this order, and the first namespace that has the class decides: if the method is
    // missing there, the result is null even when a later namespace has a class of the same name
    // with that method.
    static const char* const kNamespaces[] = {"MirelEngine", "MirelEditor", "MirelEditorInternal"};
    for (const char* nameSpace : kNamespaces)
        if (MonoClass* klass = manager->FindClassInAssemblies(className, nameSpace))
            return mono_class_get_method_from_name(klass, methodName, -1);
    return nullptr;
}

MonoObject* InstantiateScriptingWrapperForClassID(int classID)
{
    // Before the first successful load, and after the tables are withdrawn, the pointer is null
    // and no wrapper is made. With a count of 117 the valid IDs are 0 to 116, and an ID without a
    // managed class gives null as well.
    if (!s_ClassVTables || classID < 0 || size_t(classID) >= s_ClassVTableCount || !s_ClassVTables[classID])
        return nullptr;
    return mono_object_new_alloc_specific(s_ClassVTables[classID]);
}

void SendMouseEventsToScripts(int mouseUsed, int skipRenderTextureCameras)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* method = manager ? manager->GetCommonClasses().doSendMouseEvents : nullptr;
    // Without a manager or the managed method the step is skipped silently;
    // InitializeCommonClassesAndStackTrace has already reported a missing method.
    if (!method)
        return;
    // Integers are passed to the runtime by address, so the array points at the parameters, which
    // live until the call returns. Managed objects, such as the string given to SetProjectFolder,
    // are passed as the object pointer itself.
    void* arguments[] = {&mouseUsed, &skipRenderTextureCameras};
    MonoObject* exception = nullptr;
    InvokeScriptingMethod(method, arguments, &exception);
    if (exception)
        LogScriptingException(exception, 0, std::string());
}
