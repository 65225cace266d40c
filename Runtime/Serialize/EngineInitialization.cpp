/*
 * Brings the engine up in two stages, fills the manager slots, and tears everything down again.
 * InitializeEngine sets up classes, messages and the slot table, and must come before
 * InitializeEngineGraphics, which adds the scheduler, shaders and built-in resources. Managers
 * then enter their slots from a file, from the live objects or newly created, each checked against
 * the class its slot demands. Subsystems join in through optional function pointers in gSteps.
 * CleanupEngine destroys the objects while their classes still exist, then releases the rest.
 */
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include <algorithm>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Serialize/TransferFunctionTable.h"
#include "Runtime/Utilities/JobScheduler.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Class used to find all live managers, whichever slot they belong to.
const int kGameManagerClassID = 9;
// Class a stored object must derive from to be loaded into a global slot by
// PlayerLoadGlobalManagers.
const int kGlobalGameManagerClassID = 6;
// Slots 0 to 16 are loaded from the global managers' file, where slot n has local ID n + 1. Higher
// slots are not read there and may stay empty without an error.
const int kLastGlobalSlot = 16;
const AwakeFromLoadMode kAwakeAfterLoad = AwakeFromLoadMode(3);

EngineInitializationSteps gSteps;
bool gGraphicsInitialized = false;

// A step that was never set counts as done, so the engine starts without that subsystem. A step
// returning false is logged with its phase and name.
bool RunStep(bool (*step)(), const char* phase, const char* name)
{
    if (!step || step())
        return true;
    ErrorString(Format("%s: %s failed", phase, name));
    return false;
}

// Gives the class a slot demands, or -1 for a slot that is not in use, which callers must test
// before creating or looking up a manager.
int SlotClassID(int slot)
{
    return GetGameManagerTable().m_ManagerClassIDs[slot];
}

// IDs rather than pointers where objects are destroyed: one destruction may take others along.
std::vector<int> LiveIDsDerivedFrom(int classID)
{
    std::vector<int> ids;
    Object::FindAllDerivedObjects(classID, &ids, true);
    return ids;
}

// IDs whose object is no longer in the map are left out, so the result has no null pointers. The
// pointers hold only as long as nothing is destroyed, unlike the IDs above.
std::vector<Object*> LiveObjectsDerivedFrom(int classID)
{
    std::vector<int> ids;
    Object::FindAllDerivedObjects(classID, &ids, true);
    std::vector<Object*> objects;
    for (int id : ids)
        if (Object* object = FindObjectInIDMap(id))
            objects.push_back(object);
    return objects;
}

// Makes a manager with default values for a slot that has no stored one. Reset comes before
// AwakeFromLoad so that the object wakes with its defaults in place. The result is null when the
// class cannot be produced, and callers pass that on to the slot.
Object* CreateManager(int classID)
{
    Object* manager = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (!manager)
        return nullptr;
    manager->Reset();
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    manager->SetName(Object::ClassIDToString(classID).c_str());
    return manager;
}

// Null objects and negative class IDs give false, so a failed load and an unused slot are refused
// by the same test.
bool DerivesFrom(const Object* object, int classID)
{
    return object && classID >= 0 && Object::IsDerivedFromClassID(object->GetClassIDVirtual(), classID);
}

// Removes the ID first, so that later lookups by ID give null instead of a dangling pointer, then
// deletes without touching the map again.
void DeleteWithoutChecks(Object* object)
{
    UnregisterInstanceID(object);
    DeleteObjectNoUnregister(object);
}
} // namespace

// Replaces the whole set: a step left null in the argument is switched off even if it was set
// before.
void SetEngineInitializationSteps(const EngineInitializationSteps& steps)
{
    gSteps = steps;
}

// The start-up and clean-up steps of subsystems not linked here.
DECLARE_ENGINE_HOOK(EngineInitializationSteps.createTemporaryRenderTexturePool);
DECLARE_ENGINE_HOOK(EngineInitializationSteps.createScreenManager);
DECLARE_ENGINE_HOOK(EngineInitializationSteps.initGUIManager);
DECLARE_ENGINE_HOOK(EngineInitializationSteps.initializeShaderGlobals);
DECLARE_ENGINE_HOOK(EngineInitializationSteps.createDefaultShader);
DECLARE_ENGINE_HOOK(EngineInitializationSteps.finishRendering);
DECLARE_ENGINE_HOOK(EngineInitializationSteps.unloadDefaultShader);
DECLARE_ENGINE_HOOK(EngineInitializationSteps.destroyTemporaryRenderTexturePool);
DECLARE_ENGINE_HOOK(EngineInitializationSteps.cleanupGUIManager);
DECLARE_ENGINE_HOOK(EngineInitializationSteps.releaseCursorRecord);
DECLARE_ENGINE_HOOK(EngineInitializationSteps.releaseScreenManager);

// Returns the live set by reference, so a single step can be changed without replacing the others.
EngineInitializationSteps& GetEngineInitializationSteps()
{
    return gSteps;
}

// The order matters: classes are registered before they are initialized, and the handlers and the
// slot table exist before the optional steps run. A failing step ends the start at once; later
// steps and the post-initialize callbacks do not run, and nothing already made is undone here.
bool InitializeEngine()
{
    Thread::InitializeMainThreadID();
    RegisterAllClasses();
    InitializeAllClasses();
    // The class initialization returns no result, so the existence of the instance ID map serves
    // as its sign of success.
    if (!IsInstanceIDMapCreated())
    {
        ErrorString("InitializeEngine: InitializeAllClasses failed");
        return false;
    }
    CreateMessageHandlers();
    InitializeGameManagerTable();
    if (!RunStep(gSteps.createTemporaryRenderTexturePool, "InitializeEngine", "CreateTemporaryRenderTexturePool") ||
        !RunStep(gSteps.createScreenManager, "InitializeEngine", "CreateScreenManager") ||
        !RunStep(gSteps.initGUIManager, "InitializeEngine", "InitGUIManager"))
        return false;
    CallPostInitializeClassCallbacks();
    return true;
}

// Does nothing after a successful run. The flag is set on the last line, so a call after a failure
// repeats all the steps, including those that had succeeded.
bool InitializeEngineGraphics()
{
    if (gGraphicsInitialized)
        return true;
    PrintfConsole("Initialize engine version: %s\n", kMirelVersionString);
    // A start that failed later in this step is retried; the scheduler it made is kept.
    if (!GetJobScheduler())
        CreateJobScheduler();
    if (!GetJobScheduler())
    {
        ErrorString("InitializeEngineGraphics: CreateJobScheduler failed");
        return false;
    }
    if (!RunStep(gSteps.initializeShaderGlobals, "InitializeEngineGraphics", "InitializeShaderGlobals"))
        return false;
    CallInitializeGraphicsClassCallbacks();
    BuildMessageHandlerTables();
    // The table is filled before the default shader step, so that step can look up built-in
    // shaders.
    GetBuiltinResourceManager().RegisterBuiltinResources();
    if (!RunStep(gSteps.createDefaultShader, "InitializeEngineGraphics", "CreateDefaultShader"))
        return false;
    gGraphicsInitialized = true;
    return true;
}

bool IsEngineGraphicsInitialized()
{
    return gGraphicsInitialized;
}

// Loads five chosen managers ahead of the full load and returns an empty string on success. The
// first failure ends it with a message, and slots filled before that keep their managers. Without
// a persistent manager the first slot already fails.
std::string PreloadGlobalManagers(const std::string& path)
{
    static const int kPreloadSlots[] = {kPlayerSettings, kInputManager, kBuildSettings, kRenderManager,
                                        kQualitySettings};
    PathNamePersistentManager* persistent = GetPersistentManager();
    for (int slot : kPreloadSlots)
    {
        Object* manager = nullptr;
        if (persistent)
            manager = ResolveInstanceID(persistent->GetInstanceIDFromPathAndLocalID(path, slot + 1));
        // A wrong class from the file never enters the slot: typed getters rely on it.
        if (!DerivesFrom(manager, SlotClassID(slot)))
            return Format("Could not preload global game manager #%i", slot);
        SetGameManager(slot, manager);
    }
    return std::string();
}

// Fills slots 0 to 16 from the file, creating defaults where it has no global manager, then checks
// the whole set. The result is empty on success and otherwise an error text; slots set before an
// error are not rolled back.
std::string PlayerLoadGlobalManagers(const std::string& path)
{
    PathNamePersistentManager* persistent = GetPersistentManager();
    if (!persistent)
        return "PlayerLoadGlobalManagers: no persistent manager\n";
    for (int slot = 0; slot <= kLastGlobalSlot; ++slot)
    {
        int slotClass = SlotClassID(slot);
        if (slotClass == -1)
        {
            SetGameManager(slot, nullptr);
            continue;
        }
        int stored = persistent->GetClassIDFromPathAndLocalID(path, slot + 1);
        // For slot 3 this looks at local ID 4. No object there, or one that is not a global
        // manager, leads to a default manager. A global manager of the wrong class for the slot is
        // an error and is not replaced by a default.
        if (stored != -1 && Object::IsDerivedFromClassID(stored, kGlobalGameManagerClassID))
        {
            Object* manager = ResolveInstanceID(persistent->GetInstanceIDFromPathAndLocalID(path, slot + 1));
            if (!DerivesFrom(manager, slotClass))
                return Format("Could not load global game manager #%i\n", slot);
            SetGameManager(slot, manager);
        }
        else
            SetGameManager(slot, CreateManager(slotClass));
    }
    std::string text = VerifyAndBindGlobalManagers();
    if (!text.empty())
        return Format("PlayerLoadGlobalManagers: %s\n", text.c_str());
    // Reached only when each global slot has exactly one manager.
    persistent->ReserveInstanceIDRanges();
    return std::string();
}

// Rebuilds all slots from the live managers. A manager fits a slot if its class is the slot's
// class or derives from it, and the slot is filled only when exactly one fits. Missing or surplus
// managers are reported for slots up to 16; higher slots are just left null. The complaints are
// joined in slot order into one string, empty when all is well.
std::string VerifyAndBindGlobalManagers()
{
    std::vector<Object*> managers = LiveObjectsDerivedFrom(kGameManagerClassID);
    std::string text;
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        SetGameManager(slot, nullptr);
        int slotClass = SlotClassID(slot);
        if (slotClass == -1)
            continue;
        std::vector<Object*> matching;
        for (Object* manager : managers)
            if (DerivesFrom(manager, slotClass))
                matching.push_back(manager);
        if (matching.size() == 1)
            SetGameManager(slot, matching[0]);
        else if (slot <= kLastGlobalSlot)
            text += (matching.empty() ? " Missing " : " Too many instances of ") + Object::ClassIDToString(slotClass);
    }
    return text;
}

void BindGameManagers(LoadedObjectActivationQueue& queue)
{
    // The loaded managers in bucket 0 are woken before any is put in a slot, and the bucket is
    // emptied so they are not woken from it again.
    queue.AwakeBucket(0, kAwakeAfterLoad);
    queue.ClearBucket(0);

    std::map<int, std::vector<Object*>> byClass;
    for (Object* manager : LiveObjectsDerivedFrom(kGameManagerClassID))
        byClass[manager->GetClassIDVirtual()].push_back(manager);
    // Sorting by address makes the choice among duplicates independent of the order in which the
    // search found them: the lowest address wins.
    for (std::pair<const int, std::vector<Object*>>& group : byClass)
        std::sort(group.second.begin(), group.second.end());

    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        SetGameManager(slot, nullptr);
        int slotClass = SlotClassID(slot);
        if (slotClass == -1)
            continue;
        // The class must match exactly here, whereas VerifyAndBindGlobalManagers also accepts
        // derived classes. A missing manager is created for any slot in use, global ones included.
        std::map<int, std::vector<Object*>>::iterator group = byClass.find(slotClass);
        if (group == byClass.end() || group->second.empty())
        {
            SetGameManager(slot, CreateManager(slotClass));
            continue;
        }
        if (group->second.size() > 1)
            ErrorString("Multiple managers are loaded of type: " + Object::ClassIDToString(slotClass));
        SetGameManager(slot, group->second[0]);
    }
}

// Destroys objects in order of dependence: game objects, then other objects, then managers, then
// whatever remains. Each loop takes a list of IDs and looks every object up again, since an
// earlier destruction may have removed it. The first two stages make two passes, so objects
// flagged kDontSave outlive the ordinary ones.
void DestroyAllObjects()
{
    const int kGameObjectClassID = GameObject::GetClassIDStatic();
    for (int pass = 0; pass < 2; ++pass)
    {
        // First the game objects that are neither kept on purpose nor from files, then the kept ones.
        for (int id : LiveIDsDerivedFrom(kGameObjectClassID))
        {
            // Game objects that came from files are skipped in both passes; the unchecked deletion
            // further down takes them.
            Object* object = FindObjectInIDMap(id);
            if (!object || object->IsPersistent())
                continue;
            if (pass == 0 && (object->GetHideFlags() & kDontSave))
                continue;
            DestroyObjectHighLevel(object, true);
        }
    }

    // The persistent manager takes its own lock and then the object lock when it reads; the
    // managers are forgotten by it before the object lock is held, so that order holds here too.
    if (PathNamePersistentManager* persistent = GetPersistentManager())
    {
        for (int slot = kManagerCount - 1; slot >= 0; --slot)
            if (Object* manager = GetGameManagerIfExists(slot))
                persistent->MakeObjectUnpersistent(manager->GetInstanceID(), 0);
    }

    LockObjectCreation();
    for (int pass = 0; pass < 2; ++pass)
    {
        // Class ID 0 selects objects of all classes. Managers are passed over, so a destructor
        // running here still finds its manager in the slot.
        for (int id : LiveIDsDerivedFrom(0))
        {
            Object* object = FindObjectInIDMap(id);
            if (!object || Object::IsDerivedFromClassID(object->GetClassIDVirtual(), kGameManagerClassID))
                continue;
            if (pass == 0 && (object->GetHideFlags() & kDontSave))
                continue;
            DeleteWithoutChecks(object);
        }
    }
    for (int slot = kManagerCount - 1; slot >= 0; --slot)
    {
        Object* manager = GetGameManagerIfExists(slot);
        if (!manager)
            continue;
        // The slot is emptied before the deletion, so code run by the destructor cannot fetch the
        // dying manager from it.
        SetGameManager(slot, nullptr);
        DeleteWithoutChecks(manager);
    }
    // Takes managers that held no slot, such as the duplicates BindGameManagers passed over, and
    // objects created during the deletions above.
    for (int id : LiveIDsDerivedFrom(0))
        if (Object* object = FindObjectInIDMap(id))
            DeleteWithoutChecks(object);
    UnlockObjectCreation();
}

// Rendering is finished before the objects it may use are destroyed, and the classes are cleaned
// up after their last instances. The job scheduler outlives both. Steps that were never set are
// skipped, and their set is kept for another start.
void CleanupEngine()
{
    if (gSteps.finishRendering)
        gSteps.finishRendering();
    DestroyAllObjects();
    DestroyMessageIdentifierList();
    CleanupAllClasses();
    if (gSteps.unloadDefaultShader)
        gSteps.unloadDefaultShader();
    if (gSteps.destroyTemporaryRenderTexturePool)
        gSteps.destroyTemporaryRenderTexturePool();
    if (gSteps.cleanupGUIManager)
        gSteps.cleanupGUIManager();
    DestroyJobScheduler();
    if (gSteps.releaseCursorRecord)
        gSteps.releaseCursorRecord();
    if (gSteps.releaseScreenManager)
        gSteps.releaseScreenManager();
    // The table's instance IDs belong to the finished session, so it is emptied; the cleared flag
    // lets InitializeEngineGraphics do its full work again.
    GetBuiltinResourceManager().Clear();
    gGraphicsInitialized = false;
}
