/*
 * Maps a class ID to the four functions that stream such an object, and runs one of them on a
 * given object. Registration fills a map under a mutex and publishes the entry's address in an
 * array, so lookups of small IDs take no lock. Each TransferObject call looks up the object's
 * virtual class ID, logs an error when nothing is registered, and otherwise hands object and
 * visitor to the stored function. A class therefore has to be registered before its first object
 * is streamed.
 */
#include "Runtime/Serialize/TransferFunctionTable.h"

#include <atomic>
#include <map>
#include <mutex>

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// A function-local static is built on first use, so a registration made during static
// initialisation of another source file still finds a live mutex; Table() relies on the same.
std::mutex& TableMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<int, ObjectTransferFunctions>& Table()
{
    static std::map<int, ObjectTransferFunctions> table;
    return table;
}

// Every object read looks its class up: class IDs below this find their (never moving) map entry
// without the lock.
const int kDirectClassIDs = 4096;
std::atomic<const ObjectTransferFunctions*> gDirect[kDirectClassIDs];

const ObjectTransferFunctions* FunctionsOrLog(Object& object, const char* function)
{
    const ObjectTransferFunctions* functions = FindObjectTransferFunctions(object.GetClassIDVirtual());
    if (!functions)
        ErrorStringObject(Format("%s: class '%s' (%d) has no registered transfer function", function,
                                 Object::ClassIDToString(object.GetClassIDVirtual()).c_str(), object.GetClassIDVirtual()),
                          object.GetInstanceID());
    return functions;
}
} // namespace

// A second registration of the same ID overwrites the entry in place, so pointers handed out
// earlier stay valid and show the new functions.
void RegisterObjectTransferFunctions(int classID, const ObjectTransferFunctions& functions)
{
    std::lock_guard<std::mutex> guard(TableMutex());
    ObjectTransferFunctions& entry = Table()[classID];
    entry = functions;
    // The entry is filled before the release store; a reader whose acquire load sees the pointer
    // thus also sees the functions.
    if (classID >= 0 && classID < kDirectClassIDs)
        gDirect[classID].store(&entry, std::memory_order_release);
}

const ObjectTransferFunctions* FindObjectTransferFunctions(int classID)
{
    // ID 4095 is answered from the array, where null means unregistered; 4096 and negative IDs
    // take the lock and search the map.
    if (classID >= 0 && classID < kDirectClassIDs)
        return gDirect[classID].load(std::memory_order_acquire);
    std::lock_guard<std::mutex> guard(TableMutex());
    auto found = Table().find(classID);
    return found == Table().end() ? nullptr : &found->second;
}

bool TransferObjectWrite(Object& object, BinaryWriteTransfer& transfer)
{
    const ObjectTransferFunctions* functions = FunctionsOrLog(object, "TransferObjectWrite");
    if (functions)
        functions->write(object, transfer);
    // True means only that a function was found and run; stream errors have to be asked of the
    // visitor. The pointer is called without a null test, so a registration must set all four.
    return functions != nullptr;
}

bool TransferObjectRead(Object& object, BinaryReadTransfer& transfer)
{
    const ObjectTransferFunctions* functions = FunctionsOrLog(object, "TransferObjectRead");
    if (functions)
        functions->read(object, transfer);
    return functions != nullptr;
}

bool TransferObjectRemap(Object& object, RemapPPtrTransfer& transfer)
{
    const ObjectTransferFunctions* functions = FunctionsOrLog(object, "TransferObjectRemap");
    if (functions)
        functions->remap(object, transfer);
    return functions != nullptr;
}

bool TransferObjectTypeTree(Object& object, TypeTreeTransfer& transfer)
{
    const ObjectTransferFunctions* functions = FunctionsOrLog(object, "TransferObjectTypeTree");
    if (functions)
        functions->typeTree(object, transfer);
    return functions != nullptr;
}
