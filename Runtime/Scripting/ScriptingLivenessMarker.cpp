/*
 * Tells the unused-asset collection which engine objects managed code still refers to. Begin opens
 * one liveness walk limited to engine object wrappers, the mark methods hand it statics, script
 * instances and coroutine enumerators as roots, and End frees it. Results arrive in batches at a
 * static callback, which turns wrappers into instance IDs for the collector's mark function.
 */
#include "Runtime/Scripting/ScriptingLivenessMarker.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptingLiveness.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Serialize/GarbageCollectSharedAssets.h"

namespace
{
class ScriptingLivenessMarker : public ScriptReferenceMarker
{
public:
    bool Begin(size_t expectedObjectCount, MarkFunction mark, void* collector) override
    {
        MonoManager* manager = GetMonoManagerPtr();
        MonoClass* engineObject = manager ? manager->ClassIDToScriptingClass(0) : nullptr;
        if (!engineObject && manager && manager->GetImage(0))
            engineObject = mono_class_from_name(manager->GetImage(0), "MirelEngine", "Object");
        // Without this class the walk must not start: a null filter matches every object, and the
        // callback would then ask for instance IDs of objects that are not engine wrappers.
        if (!engineObject)
            return false;
        m_Mark = mark;
        m_Collector = collector;
        m_State = mirel_liveness_begin(engineObject, uint32_t(expectedObjectCount), &MarkLivenessResults, this);
        return true;
    }

    void MarkFromStatics() override { mirel_liveness_walk_statics(m_State); }

    void MarkFromBehaviour(Object& object) override
    {
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
        // The script asset is marked directly, even when the behaviour has no instance, because
        // the walk reports only wrappers reached from managed roots.
        m_Mark(behaviour.GetScriptPPtr().GetInstanceID(), m_Collector);
        if (MonoObject* instance = behaviour.GetInstance())
            mirel_liveness_walk_root(instance, m_State);
        // A suspended coroutine's locals live in its enumerator.
        for (Coroutine* coroutine = behaviour.GetFirstCoroutine(); coroutine; coroutine = coroutine->next)
            if (coroutine->enumerator)
                mirel_liveness_walk_root(coroutine->enumerator, m_State);
    }

    void End() override
    {
        mirel_liveness_end(m_State);
        // Cleared so that a later statics walk returns at once instead of using the freed state.
        m_State = nullptr;
    }

    // Only a scriptable object (a behaviour on no game object) is enabled while unloaded; scene
    // components of unloaded assets were never active.
    void CallDisableMethods(Object& object) override
    {
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
        if (behaviour.GetGameObjectInstanceID() != 0)
            return;
        if (ScriptingMethod* onDisable = behaviour.FindMethod("OnDisable"))
            behaviour.CallMethodInactive(onDisable);
    }

private:
    static void MarkLivenessResults(MonoObject** wrappers, int count, void* userData)
    {
        ScriptingLivenessMarker& marker = *static_cast<ScriptingLivenessMarker*>(userData);
        for (int i = 0; i < count; ++i)
            marker.m_Mark(GetInstanceIDFromScriptingWrapper(wrappers[i]), marker.m_Collector);
    }

    LivenessWalkState* m_State = nullptr;
    MarkFunction m_Mark = nullptr;
    void* m_Collector = nullptr;
};
} // namespace

ScriptReferenceMarker* GetScriptingLivenessMarker()
{
    // Built on the first call and owned by this function, so callers must not delete it.
    static ScriptingLivenessMarker marker;
    return &marker;
}
