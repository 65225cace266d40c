// The slots a host that runs scripts fills, with the providers the program's wiring gives them:
// the object model's scripting host, the liveness marker of unused-asset collection and the
// managed collection after a level load. For test hosts and benchmarks that start the managed
// runtime without the shell; each slot gets back what it held when the scope ends.
#pragma once

#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/Mono/MonoBehaviourScriptingHost.h"
#include "Runtime/Scripting/ScriptingLivenessMarker.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Serialize/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/PreloadLevelOperation.h"
#include "Tests/TestSupport/ScopedSlot.h"

class ScopedManagedHostSlots
{
    // The collection joins the level load's clean-up steps for the scope, unless it was there.
    struct ScopedCollection
    {
        bool added = !HasCleanupAfterLevelLoadFunction(&CollectManagedHeapAfterLevelLoad);
        ScopedCollection() { AddCleanupAfterLevelLoadFunction(&CollectManagedHeapAfterLevelLoad); }
        ~ScopedCollection()
        {
            if (added)
                RemoveCleanupAfterLevelLoadFunction(&CollectManagedHeapAfterLevelLoad);
        }
        ScopedCollection(const ScopedCollection&) = delete;
        ScopedCollection& operator=(const ScopedCollection&) = delete;
    };

    ScopedSlot m_Host{&GetScriptingHost, &SetScriptingHost, GetMonoBehaviourScriptingHost()};
    ScopedSlot m_Marker{&GetScriptReferenceMarker, &SetScriptReferenceMarker, GetScriptingLivenessMarker()};
    ScopedCollection m_Collection;
};
