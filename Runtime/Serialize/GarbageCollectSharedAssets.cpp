/*
 * Unloads engine objects that can't be reached from a set of roots. UnloadUnusedAssets runs the
 * phases in a fixed order: tabulate the live objects and seed the stack with roots, map instance
 * IDs to table indexes, mark until the stack is empty, then delete what stayed unmarked.
 * References travel as instance IDs and end in MarkInstanceID, whether they come from a manager
 * slot, an object's transfer or the script marker. The table must keep its order once the mapping
 * exists, because the stack and both maps hold indexes into it.
 */
#include "Runtime/Serialize/GarbageCollectSharedAssets.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctionTable.h"
#include "Runtime/Utilities/LogAssert.h"

#include <chrono>
#include <unordered_map>
#include <vector>

namespace
{
// Null until a host installs one; behaviours are then followed through their transfer and no
// disable methods are called.
ScriptReferenceMarker* s_Marker = nullptr;

enum
{
    kGameObjectClassID = 1,
    kComponentClassID = 2,
    kTransformClassID = 4,
    kMonoBehaviourClassID = 114,
    kAssetBundleClassID = 142,
    kDontSaveHideFlag = 4,
    // Positive IDs below this are mapped through a plain array.
    kDirectMappingLimit = 64000,
};

// Marked but never visited: they hold no reference that matters for unloading.
bool IsLeafClass(int classID)
{
    switch (classID)
    {
    case 27: case 28: case 43: case 78: case 84: case 89: case 94: case 115: case 117: case 142: case 147: case 149: case 150:
        return true;
    default:
        return false;
    }
}

double Milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Declared ahead because the visitor stores a reference to it; the visitor's method is defined
// after the full class, where MarkInstanceID is known.
class GarbageCollector;

// Marks every reference an object's reference transfer reports and leaves it unchanged.
class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(GarbageCollector& collector) : m_Collector(collector) {}
    int GenerateInstanceID(int instanceID, int metaFlags) override;

private:
    GarbageCollector& m_Collector;
};

class GarbageCollector
{
public:
    struct Entry
    {
        Object* object;
        int classID;
        bool persistent;
        bool marked;
    };

    explicit GarbageCollector(bool includeScriptReferences) : m_IncludeScripts(includeScriptReferences) {}

    void FindLiveObjects()
    {
        std::vector<Object*> objects;
        Object::FindAllDerivedObjectPointers(Object::GetClassIDStatic(), objects);
        m_Table.reserve(objects.size());
        for (Object* object : objects)
            if (object)
                m_Table.push_back(Entry{object, object->GetClassIDVirtual(), object->IsPersistent(), false});
        // The index advances only when an entry is kept. If entry 1 of 5 is dropped, entry 4 moves
        // into its place, the size becomes 4 and index 1 is examined again. Indexes already on the
        // stack are below the current one, so these moves don't disturb them.
        for (size_t i = 0; i < m_Table.size();)
        {
            Entry& entry = m_Table[i];
            const bool dontSave = (entry.object->GetHideFlags() & kDontSaveHideFlag) != 0;
            bool root;
            // A persistent object is kept alive only by being reached, unless it is an asset
            // bundle or carries the don't-save flag. Among the others, components are roots, but a
            // MonoBehaviour with game object ID 0 has to be reached like an asset.
            if (entry.persistent)
                root = entry.classID == kAssetBundleClassID || dontSave;
            else if (entry.classID == kGameObjectClassID || entry.classID == kTransformClassID)
            {
                // Scene objects made at run time are never unloaded here; their components are
                // roots of their own.
                entry = m_Table.back();
                m_Table.pop_back();
                continue;
            }
            else if (entry.classID == kMonoBehaviourClassID)
                root = static_cast<Component*>(entry.object)->GetGameObjectInstanceID() != 0 || dontSave;
            else
                root = entry.object->IsDerivedFrom(kComponentClassID) || entry.classID == kAssetBundleClassID || dontSave;
            if (root)
            {
                // Marking happens at the push, not at the visit, so an entry enters the stack at
                // most once and reference cycles end.
                entry.marked = true;
                if (!IsLeafClass(entry.classID))
                    m_Stack.push_back(int(i));
            }
            ++i;
        }
    }

    // Maps only unmarked entries, so a later reference to a root finds nothing and returns at
    // once. It has to follow FindLiveObjects, whose removals change table indexes.
    void CreateObjectMapping()
    {
        int largest = 0;
        for (const Entry& entry : m_Table)
            if (!entry.marked && entry.object->GetInstanceID() > largest)
                largest = entry.object->GetInstanceID();
        // If the largest unmarked ID is 500, the array gets 501 slots and ID 500 uses the last
        // one, while ID -12 goes to the hash map. From 64000 upwards every ID is hashed, which
        // bounds the array's size.
        m_UseDirect = largest < kDirectMappingLimit;
        if (m_UseDirect)
            m_Direct.assign(size_t(largest) + 1, -1);
        for (size_t i = 0; i < m_Table.size(); ++i)
        {
            if (m_Table[i].marked)
                continue;
            const int id = m_Table[i].object->GetInstanceID();
            if (m_UseDirect && id > 0)
                m_Direct[size_t(id)] = int(i);
            else
                m_Hashed[id] = int(i);
        }
    }

    // Marks the entry with this ID and queues it for a visit unless it is a leaf. IDs outside the
    // mapping, such as those of unloaded objects, roots or dropped scene objects, are ignored, so
    // callers may pass any ID.
    void MarkInstanceID(int instanceID)
    {
        if (instanceID == 0)
            return;
        int index = -1;
        if (m_UseDirect && instanceID > 0)
            index = size_t(instanceID) < m_Direct.size() ? m_Direct[size_t(instanceID)] : -1;
        else
        {
            auto found = m_Hashed.find(instanceID);
            index = found == m_Hashed.end() ? -1 : found->second;
        }
        if (index < 0 || m_Table[size_t(index)].marked)
            return;
        m_Table[size_t(index)].marked = true;
        if (!IsLeafClass(m_Table[size_t(index)].classID))
            m_Stack.push_back(index);
    }

    void MarkObject(Object* object)
    {
        if (object)
            MarkInstanceID(object->GetInstanceID());
    }

    void MarkObjects()
    {
        // Managers are marked before the stack is drained, so whatever they refer to is followed
        // in the same loop.
        for (int slot = 0; slot < kManagerCount; ++slot)
            MarkObject(GetGameManagerSlot(slot));
        // Begin is called only when scripts were asked for and a marker exists. If it returns
        // false, End must not be called and behaviours use the transfer path.
        m_WalkScripts = m_IncludeScripts && s_Marker &&
                        s_Marker->Begin(m_Table.size(), &GarbageCollector::MarkFromScripts, this);
        if (m_WalkScripts)
            s_Marker->MarkFromStatics();
        GenericSlowGarbageCollector functor(*this);
        // An explicit stack replaces recursion, so a long chain of references can't exhaust the
        // call stack. A visit may push further entries, including ones found by the script marker.
        while (!m_Stack.empty())
        {
            const Entry entry = m_Table[size_t(m_Stack.back())];
            m_Stack.pop_back();
            VisitReferences(entry, functor);
        }
        if (m_WalkScripts)
            s_Marker->End();
    }

    // The number of objects unloaded.
    int DeleteObjects()
    {
        // Only IDs are carried past the disable calls, since the object pointers in the table may
        // dangle after them.
        std::vector<int> unmarked;
        std::vector<int> behaviours;
        for (const Entry& entry : m_Table)
            if (!entry.marked)
            {
                unmarked.push_back(entry.object->GetInstanceID());
                if (entry.classID == kMonoBehaviourClassID)
                    behaviours.push_back(entry.object->GetInstanceID());
            }
        // A scriptable object's script hears OnDisable before it goes; it may destroy objects
        // itself, so every ID is looked up again.
        if (s_Marker)
            for (int id : behaviours)
                if (Object* behaviour = FindObjectInIDMap(id))
                    s_Marker->CallDisableMethods(*behaviour);
        // Unloading is not destroying: a file object keeps its instance ID and its place in its
        // file, so the next reference or resource lookup reads it again.
        int deleted = 0;
        LockObjectCreation();
        for (int id : unmarked)
            if (Object* object = FindObjectInIDMap(id))
            {
                // Has to precede the deletion, because both calls use the pointer.
                UnregisterInstanceID(object);
                DeleteObjectNoUnregister(object);
                ++deleted;
            }
        UnlockObjectCreation();
        return deleted;
    }

private:
    // Adapts the marker's plain function pointer to a member call; the untyped argument is the
    // collector that MarkObjects passed to Begin.
    static void MarkFromScripts(int instanceID, void* collector)
    {
        static_cast<GarbageCollector*>(collector)->MarkInstanceID(instanceID);
    }

    // A game object's components are read directly; every other class reports its references
    // through its transfer, which never resolves (and so never loads) a reference.
    void VisitReferences(const Entry& entry, GenericSlowGarbageCollector& functor)
    {
        Object* object = entry.object;
        switch (entry.classID)
        {
        case kGameObjectClassID:
            for (const auto& component : static_cast<GameObject*>(object)->GetComponentContainerInternal())
                MarkInstanceID(component.component.GetInstanceID());
            return;
        case kMonoBehaviourClassID:
            if (m_WalkScripts)
            {
                // By ID: marking never resolves (and so never loads) a reference.
                MarkInstanceID(static_cast<Component*>(object)->GetGameObjectInstanceID());
                s_Marker->MarkFromBehaviour(*object);
                return;
            }
            break;
        default:
            break;
        }
        // Classes that serialize nothing (some managers) hold no references worth following.
        if (!FindObjectTransferFunctions(entry.classID))
            return;
        RemapPPtrTransfer transfer(0, false);
        // Each reference the transfer reports now reaches MarkInstanceID through the functor,
        // which returns the ID unchanged.
        transfer.SetGenerateIDFunctor(&functor);
        TransferObjectRemap(*object, transfer);
    }

    std::vector<Entry> m_Table;
    // Table indexes of marked entries whose references are still to be visited.
    std::vector<int> m_Stack;
    // Indexed by positive instance ID; holds a table index, or -1 where no unmarked entry has that
    // ID.
    std::vector<int> m_Direct;
    // Holds the IDs that aren't positive, and all mapped IDs when the direct array is off.
    std::unordered_map<int, int> m_Hashed;
    bool m_UseDirect = true;
    bool m_IncludeScripts;
    // Set in MarkObjects before the first visit, because VisitReferences chooses the path for
    // behaviours by it.
    bool m_WalkScripts = false;
};

int GenericSlowGarbageCollector::GenerateInstanceID(int instanceID, int)
{
    m_Collector.MarkInstanceID(instanceID);
    return instanceID;
}
} // namespace

DECLARE_ENGINE_HOOK(SetScriptReferenceMarker);
void SetScriptReferenceMarker(ScriptReferenceMarker* marker)
{
    s_Marker = marker;
}

ScriptReferenceMarker* GetScriptReferenceMarker()
{
    return s_Marker;
}

void UnloadUnusedAssets(bool includeScriptReferences)
{
    typedef std::chrono::steady_clock Clock;
    // Serves twice: to detect objects loaded during marking, and as the base of the printed count.
    const size_t objectsBefore = GetInstanceIDMapSize();
    const Clock::time_point start = Clock::now();
    GarbageCollector collector(includeScriptReferences);

    collector.FindLiveObjects();
    const Clock::time_point found = Clock::now();
    collector.CreateObjectMapping();
    const Clock::time_point mapped = Clock::now();
    collector.MarkObjects();
    const Clock::time_point marked = Clock::now();

    // Marking must never load anything: a reference that loads an object while the table is
    // walked can deadlock or crash. The collection goes on with the table it has.
    if (GetInstanceIDMapSize() != objectsBefore)
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");

    collector.DeleteObjects();
    const Clock::time_point deleted = Clock::now();
    // Runs after the deletion, when the unused objects are gone; the cast gives null for a missing
    // manager or one of another type, and the step is skipped.
    if (PathNamePersistentManager* manager = dynamic_cast<PathNamePersistentManager*>(GetPersistentManagerPtr()))
        manager->UnloadUnusedStreams();
    const Clock::time_point end = Clock::now();

    const size_t objectsNow = GetInstanceIDMapSize();
    // The count is the change in the ID map's size, not the result of DeleteObjects. Going from
    // 100 objects to 103 prints 0, where the unsigned subtraction would wrap around.
    PrintfConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                  int(objectsBefore > objectsNow ? objectsBefore - objectsNow : 0), int(objectsNow));
    PrintfConsole("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
                  Milliseconds(end - start), Milliseconds(found - start), Milliseconds(mapped - found),
                  Milliseconds(marked - mapped), Milliseconds(deleted - marked));
}
