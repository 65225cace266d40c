// The class registry: records by class ID and name, the per-class callbacks run in the phases of
// engine start and stop, and the derivation bit matrix.
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Orders the name keys by their characters. The default comparison of pointers would find a name
// only through the very pointer that was stored.
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// The phase callbacks of one class; its class ID is the index into ClassRegistry::callbacks. A
// null member means the class is skipped in that phase, which also covers the gaps between
// registered IDs.
struct ClassCallbacks
{
    ClassRegistrationCallback* initialize = nullptr;
    ClassRegistrationCallback* postInitialize = nullptr;
    ClassRegistrationCallback* initializeGraphics = nullptr;
    ClassRegistrationCallback* cleanup = nullptr;
};

struct ClassRegistry
{
    // Map nodes stay put, which the base pointers between records and the keys of names both rely
    // on.
    std::map<int, RTTI> records;
    std::map<const char*, int, CStringLess> names; // keys point into the records' names
    std::vector<ClassCallbacks> callbacks;
    // Fallback for IDs that have no initialise callback in the table above.
    std::map<int, ClassRegistrationCallback*> baseOnlyClasses;
    // Exclusive upper bound of the IDs; while it is 0, InitializeAllClasses derives it from the
    // records.
    int maximumClassID = 0;
    std::vector<bool> exists;     // one bit per ID below the maximum
    std::vector<bool> derivation; // bit (base + maximum * derived)
    // Guards loggedOutOfRangeIDs only.
    std::mutex rangeLogMutex;
    std::set<int> loggedOutOfRangeIDs;
};

ClassRegistry& Registry()
{
    // Built on the first call, so registration works no matter which code gets here first.
    static ClassRegistry registry;
    return registry;
}

// Class IDs come from data files, so a bad one is reported once and answered "not derived".
void ReportOutOfRangeClassID(int classID, int maximum)
{
    ClassRegistry& registry = Registry();
    {
        // The lock ends with this block, so the message is formatted and logged without holding
        // it. insert reports false in second for an ID that is already in the set.
        std::lock_guard<std::mutex> guard(registry.rangeLogMutex);
        if (!registry.loggedOutOfRangeIDs.insert(classID).second)
            return;
    }
    ErrorString(Format("IsDerivedFromClassID: class ID %d is outside the registered range [0, %d).", classID,
                       maximum));
}

// Walks the base chain; used before the matrix is built.
bool IsDerivedByRecords(int derivedClassID, int baseClassID)
{
    // The test starts at the class itself, so a class counts as derived from itself. An ID without
    // a record gives false.
    RTTI* rtti = Object::ClassIDToRTTI(derivedClassID);
    for (; rtti; rtti = rtti->base)
        if (rtti->classID == baseClassID)
            return true;
    return false;
}

template<class Phase>
void CallCallbacksInOrder(Phase phase)
{
    // A callback may register further classes, so the table is re-read after every call.
    for (size_t id = 0; id < Registry().callbacks.size(); ++id)
    {
        // The pointer is copied out before the call because a callback that registers a class can
        // reallocate the vector. Classes run in ascending ID order; one added under an ID already
        // passed is not visited in this pass.
        ClassRegistrationCallback* callback = phase(Registry().callbacks[id]);
        if (callback)
            callback();
    }
}
} // namespace

void Object::RegisterMaximumClassID(int count)
{
    Registry().maximumClassID = count;
}

int Object::GetMaximumClassID()
{
    return Registry().maximumClassID;
}

void Object::InitializeClass(int classID, int baseClassID, const char* name, int size,
                             ObjectFactoryFunction* factory, bool isAbstract)
{
    ClassRegistry& registry = Registry();
    // The first registration wins; a repeated call leaves the record as it is.
    if (registry.records.count(classID))
        return;
    RTTI& rtti = registry.records[classID];
    // The base needs its record by now, or the link stays null; EnsureClassRecord creates bases
    // first for this reason. A root class passes -1, which finds no record.
    rtti.base = ClassIDToRTTI(baseClassID);
    rtti.factory = factory;
    rtti.classID = classID;
    rtti.className = name;
    rtti.size = size;
    rtti.isAbstract = isAbstract;
    // The key points into the record's own copy of the name, so it does not depend on how long the
    // argument lives.
    registry.names[rtti.className.c_str()] = classID;
}

RTTI* Object::ClassIDToRTTI(int classID)
{
    ClassRegistry& registry = Registry();
    std::map<int, RTTI>::iterator found = registry.records.find(classID);
    return found == registry.records.end() ? nullptr : &found->second;
}

const std::string& Object::ClassIDToString(int classID)
{
    // Static, so that the returned reference stays valid after the call.
    static const std::string empty;
    RTTI* rtti = ClassIDToRTTI(classID);
    return rtti ? rtti->className : empty;
}

int Object::StringToClassID(const char* name)
{
    if (!name)
        return -1;
    ClassRegistry& registry = Registry();
    std::map<const char*, int, CStringLess>::iterator found = registry.names.find(name);
    return found == registry.names.end() ? -1 : found->second;
}

int Object::GetSuperClassID(int classID)
{
    RTTI* rtti = ClassIDToRTTI(classID);
    // 0 comes back for an unknown ID, for a class without a base and for a class whose base has ID
    // 0.
    return rtti && rtti->base ? rtti->base->classID : 0;
}

bool Object::IsDerivedFromClassID(int derivedClassID, int baseClassID)
{
    ClassRegistry& registry = Registry();
    const int maximum = registry.maximumClassID;
    // The matrix stays empty until the end of InitializeAllClasses, yet callbacks may ask before
    // that.
    if (registry.derivation.empty())
        return IsDerivedByRecords(derivedClassID, baseClassID);
    // Both IDs must be in range, or the index would land on another pair's bit: with maximum 100,
    // base 108 and derived 3 give 408, which is the bit of base 8 and derived 4.
    if (derivedClassID < 0 || derivedClassID >= maximum)
    {
        ReportOutOfRangeClassID(derivedClassID, maximum);
        return false;
    }
    if (baseClassID < 0 || baseClassID >= maximum)
    {
        ReportOutOfRangeClassID(baseClassID, maximum);
        return false;
    }
    // With maximum 100, asking whether 20 derives from 8 reads bit 8 + 100 * 20 = 2008.
    return registry.derivation[size_t(baseClassID) + size_t(maximum) * size_t(derivedClassID)];
}

bool Object::ClassIDExists(int classID)
{
    ClassRegistry& registry = Registry();
    // Before the exists set is built, the records answer.
    if (registry.exists.empty())
        return ClassIDToRTTI(classID) != nullptr;
    return classID >= 0 && size_t(classID) < registry.exists.size() && registry.exists[size_t(classID)];
}

// Appends to output without clearing it, in ascending ID order. The base class itself is included
// if it passes the abstract filter. Walking the records makes this usable before the matrix
// exists.
void Object::FindAllDerivedClasses(int baseClassID, std::vector<int>& output, bool onlyConcrete)
{
    for (const auto& entry : Registry().records)
    {
        if (onlyConcrete && entry.second.isAbstract)
            continue;
        if (IsDerivedByRecords(entry.first, baseClassID))
            output.push_back(entry.first);
    }
}

void RegisterClassCallbacks(int classID, ClassRegistrationCallback* initialize, ClassRegistrationCallback* postInitialize,
                            ClassRegistrationCallback* initializeGraphics, ClassRegistrationCallback* cleanup)
{
    ClassRegistry& registry = Registry();
    if (classID < 0)
    {
        ErrorString(Format("RegisterClassCallbacks: invalid class ID %d.", classID));
        return;
    }
    // The table only grows here: registering ID 114 first makes 115 entries, of which 0 to 113
    // stay null until their classes register.
    if (registry.callbacks.size() < size_t(classID) + 1)
        registry.callbacks.resize(size_t(classID) + 1);
    ClassCallbacks& entry = registry.callbacks[size_t(classID)];
    // One callback that is set is enough for the slot to count as taken.
    if (entry.initialize || entry.postInitialize || entry.initializeGraphics || entry.cleanup)
        DebugLogMessage(
            Format("ClassID: %d is already registered. ClassID's have to be unique", classID).c_str(), 0, "",
            __LINE__, kLogModeFatal, 0, 0);
    entry.initialize = initialize;
    entry.postInitialize = postInitialize;
    entry.initializeGraphics = initializeGraphics;
    entry.cleanup = cleanup;
}

void RegisterBaseOnlyClass(int classID, ClassRegistrationCallback* ensureRecord)
{
    Registry().baseOnlyClasses[classID] = ensureRecord;
}

void EnsureClassRegisteredByID(int classID)
{
    ClassRegistry& registry = Registry();
    if (Object::ClassIDToRTTI(classID))
        return;
    // The callback table takes precedence over baseOnlyClasses. An ID found in neither leaves the
    // registry unchanged, without a message.
    if (classID >= 0 && size_t(classID) < registry.callbacks.size() && registry.callbacks[size_t(classID)].initialize)
    {
        registry.callbacks[size_t(classID)].initialize();
        return;
    }
    std::map<int, ClassRegistrationCallback*>::iterator found = registry.baseOnlyClasses.find(classID);
    if (found != registry.baseOnlyClasses.end())
        found->second();
}

void InitializeAllClasses()
{
    // Runs before the first callback, mirroring CleanupAllClasses, which calls
    // CleanupInstanceIDMap after the last one.
    InitializeInstanceIDMap();
    CallCallbacksInOrder([](const ClassCallbacks& c) { return c.initialize; });

    ClassRegistry& registry = Registry();
    // Read after the callbacks, since they create the records. The map is ordered, so its last key
    // is the highest ID: a last key of 142 gives 143.
    int highest = registry.records.empty() ? 0 : registry.records.rbegin()->first + 1;
    if (registry.maximumClassID == 0)
        registry.maximumClassID = highest;
    // Can only hold for a maximum set in advance, as a derived one equals highest.
    if (registry.maximumClassID < highest)
        DebugLogMessage("Predefined maximum classID is too low. Please change RegisterMaximumClassID in "
                        "RegisterAllClasses.cpp to the highest possible classID used in a player + 1.",
                        0, "", __LINE__, kLogModeFatal, 0, 0);

    const size_t maximum = size_t(registry.maximumClassID);
    registry.exists.assign(maximum, false);
    std::vector<bool> derivation(maximum * maximum, false);
    for (size_t derived = 0; derived < maximum; ++derived)
    {
        RTTI* rtti = Object::ClassIDToRTTI(int(derived));
        if (!rtti)
            continue;
        registry.exists[derived] = true;
        // Sets the class's own bit, then one for each ancestor: a chain 20, 8, 2 sets three bits
        // in row 20. This matches IsDerivedByRecords, so answers do not change once the matrix
        // takes over.
        for (RTTI* base = rtti; base; base = base->base)
            if (base->classID >= 0 && size_t(base->classID) < maximum)
                derivation[size_t(base->classID) + maximum * derived] = true;
    }
    // Swapped in only when complete, because IsDerivedFromClassID takes a non-empty matrix as
    // ready for use.
    registry.derivation.swap(derivation);
}

void CallPostInitializeClassCallbacks()
{
    CallCallbacksInOrder([](const ClassCallbacks& c) { return c.postInitialize; });
}

void CallInitializeGraphicsClassCallbacks()
{
    CallCallbacksInOrder([](const ClassCallbacks& c) { return c.initializeGraphics; });
}

void CleanupAllClasses()
{
    CallCallbacksInOrder([](const ClassCallbacks& c) { return c.cleanup; });
    // The swap releases the vector's storage, which clear() need not do. Records, names and matrix
    // stay, so class queries still get answers afterwards.
    std::vector<ClassCallbacks>().swap(Registry().callbacks);
    CleanupInstanceIDMap();
}
