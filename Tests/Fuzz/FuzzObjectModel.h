// What the fuzz targets of serialized objects share: the object model started once with a silent
// log, and every object of an input read as a serialized file, handed over and destroyed again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Thread.h"
#include "Tests/Fuzz/FuzzSupport.h"

inline void StartFuzzObjectModel()
{
    static const bool started = [] {
        Thread::InitializeMainThreadID();
        RegisterAllClasses();
        InitializeAllClasses();
        CreateMessageHandlers();
        InitializeGameManagerTable();
        CallPostInitializeClassCallbacks();
        BuildMessageHandlerTables();
        SetLogEntryHandler([](const char*, const char*, int) {}, true);
        QuietFuzzConsole();
        return true;
    }();
    (void)started;
}

// Reads every object of the input (when it opens as a serialized file) and calls visit(object)
// on each before destroying it; references between them resolve to nothing.
template<class Visit>
void ReadEveryFuzzObject(const uint8_t* data, size_t size, Visit visit)
{
    SerializedFile file;
    if (!file.InitializeMemory(data, size, 0, "fuzz input"))
        return;
    FuzzInputAccepted();
    std::vector<int> localIDs;
    file.GetAllFileIDs(localIDs);
    ReferenceTablePersistentManager references;
    int instanceID = 2;
    for (int localID : localIDs)
    {
        Object* object = file.ReadObject(localID, instanceID, kCreateObjectDefault, true);
        instanceID += 2;
        if (!object)
            continue;
        visit(*object);
        DestroySingleObject(object);
    }
}
