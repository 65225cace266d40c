/*
 * Brings up the class system in a fixed sequence, with two optional host callbacks placed where
 * their classes and transfers can join in.
 */
#include "Runtime/Registration/ObjectModelStartup.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Utilities/Thread.h"

void StartObjectModel(const ObjectModelHost& host)
{
    static bool started = false;
    if (started)
        return;
    // Set before the steps run, so a nested call from a host callback returns at once instead of
    // registering everything twice.
    started = true;
    Thread::InitializeMainThreadID();
    RegisterAllClasses();
    if (host.registerClasses)
        host.registerClasses();
    InitializeAllClasses();
    CreateMessageHandlers();
    InitializeGameManagerTable();
    CallPostInitializeClassCallbacks();
    CallInitializeGraphicsClassCallbacks();
    BuildMessageHandlerTables();
    if (host.registerTransfers)
        host.registerTransfers();
}
