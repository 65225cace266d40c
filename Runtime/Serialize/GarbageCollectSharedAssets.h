// Unused-asset collection: a stop-the-game mark and sweep over the engine's loaded objects that
// unloads every asset nothing can reach any more (from the scene, the managers, hide-flag roots
// and, when asked, the scripts' managed references). Runs on the main thread after a level load.
#pragma once

#include <cstddef>

class Object;

// The scripting host's part of the collection: which engine objects managed code still holds.
// The serializer knows no managed runtime; the host installs its marker at start-up.
class ScriptReferenceMarker
{
public:
    typedef void (*MarkFunction)(int instanceID, void* collector);
    virtual ~ScriptReferenceMarker() {}
    // Starts a walk that passes each engine object it reaches to mark; false when scripts cannot
    // be walked (no runtime), and then no other call follows.
    virtual bool Begin(size_t expectedObjectCount, MarkFunction mark, void* collector) = 0;
    // The static fields of the script classes.
    virtual void MarkFromStatics() = 0;
    // A MonoBehaviour's script, its instance and the enumerators of its running coroutines.
    virtual void MarkFromBehaviour(Object& behaviour) = 0;
    virtual void End() = 0;
    // OnDisable of a script about to be unloaded.
    virtual void CallDisableMethods(Object& behaviour) = 0;
};

void SetScriptReferenceMarker(ScriptReferenceMarker* marker);
ScriptReferenceMarker* GetScriptReferenceMarker();

// Unloads the unreachable objects and closes the serialized files no longer needed; prints the
// count and the phase times to the console.
void UnloadUnusedAssets(bool includeScriptReferences);
