// Opens the input as a serialized file and reads every object of its table, as loading would.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctionTable.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Thread.h"

namespace
{
void IgnoreLogEntry(const char*, const char*, int) {}

void StartObjectModel()
{
    Thread::InitializeMainThreadID();
    RegisterAllClasses();
    InitializeAllClasses();
    CreateMessageHandlers();
    InitializeGameManagerTable();
    CallPostInitializeClassCallbacks();
    BuildMessageHandlerTables();
    SetLogEntryHandler(&IgnoreLogEntry, true);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = (StartObjectModel(), true);
    (void)started;

    SerializedFile file;
    if (!file.InitializeMemory(data, size, 0, "fuzz input"))
        return 0;
    std::vector<int> localIDs;
    file.GetAllFileIDs(localIDs);
    // Every reference resolves to nothing: the objects read here never point at each other.
    ReferenceTablePersistentManager references;
    int instanceID = 2;
    for (int localID : localIDs)
    {
        Object* object = file.ReadObject(localID, instanceID, kCreateObjectDefault, true);
        instanceID += 2;
        if (!object)
            continue;
        if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
            gameObject->GetComponentContainerInternal().clear();
        DestroySingleObject(object);
    }
    return 0;
}
