// The table of every internal call the engine binds: each binding unit adds its calls by their
// full managed names; the table registers them with the runtime once and checks, after the engine
// assembly is loaded, that every internal call it declares has a native side.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"

#include <string>
#include <vector>

struct InternalCallEntry
{
    const char* name; // "MirelEngine.Time::get_deltaTime"
    const void* function;
};

// Every binding of the engine, in registration order (built on first use, never changes after).
const std::vector<InternalCallEntry>& GetInternalCallTable();
bool IsInternalCallRegistered(const char* name);

// mono_add_internal_call for every entry of the table; the scripting host calls it once, right
// after the root domain exists.
void RegisterInternalCalls();
// Plugs RegisterInternalCalls into the scripting host's start-up hook.
void InstallInternalCallRegistration();

// The full names of the methods of the image marked as internal calls that no entry binds, in
// metadata order. Extra names (bound by the host itself) count as bound.
std::vector<std::string> FindUnboundInternalCalls(MonoImage* image, const std::vector<std::string>& boundElsewhere = {});
// Logs one error per unbound internal call of the image, naming it; false when there was any.
// Hosts run it right after loading the engine assembly and refuse to start on false.
bool VerifyInternalCallsBound(MonoImage* image, const std::vector<std::string>& boundElsewhere = {});

// The binding units' tables, appended to GetInternalCallTable in this order.
void AppendTimeBindings(std::vector<InternalCallEntry>& table);
void AppendInputBindings(std::vector<InternalCallEntry>& table);
void AppendRandomBindings(std::vector<InternalCallEntry>& table);
void AppendDebugBindings(std::vector<InternalCallEntry>& table);
void AppendQuaternionBindings(std::vector<InternalCallEntry>& table);
void AppendApplicationBindings(std::vector<InternalCallEntry>& table);
void AppendPlayerPrefsBindings(std::vector<InternalCallEntry>& table);
void AppendAsyncOperationBindings(std::vector<InternalCallEntry>& table);
void AppendSystemInfoBindings(std::vector<InternalCallEntry>& table);
void AppendLayerMaskBindings(std::vector<InternalCallEntry>& table);
void AppendResourcesBindings(std::vector<InternalCallEntry>& table);
void AppendMirelLogWriterBindings(std::vector<InternalCallEntry>& table);
void AppendScriptableObjectBindings(std::vector<InternalCallEntry>& table);
void AppendObjectBindings(std::vector<InternalCallEntry>& table);
void AppendComponentBindings(std::vector<InternalCallEntry>& table);
void AppendGameObjectBindings(std::vector<InternalCallEntry>& table);
void AppendTransformBindings(std::vector<InternalCallEntry>& table);
void AppendBehaviourBindings(std::vector<InternalCallEntry>& table);
void AppendMonoBehaviourBindings(std::vector<InternalCallEntry>& table);
void AppendTextAssetBindings(std::vector<InternalCallEntry>& table);
void AppendWWWBindings(std::vector<InternalCallEntry>& table);
void AppendGUIStyleBindings(std::vector<InternalCallEntry>& table);
void AppendEventBindings(std::vector<InternalCallEntry>& table);
void AppendGUIBindings(std::vector<InternalCallEntry>& table);
void AppendKeyboardBindings(std::vector<InternalCallEntry>& table);
// Also installs the builder of the collision messages' managed argument.
void AppendPhysicsBindings(std::vector<InternalCallEntry>& table);
void AppendAnimationBindings(std::vector<InternalCallEntry>& table);
void AppendAudioBindings(std::vector<InternalCallEntry>& table);
void AppendMeshBindings(std::vector<InternalCallEntry>& table);
void AppendMaterialBindings(std::vector<InternalCallEntry>& table);
void AppendRendererBindings(std::vector<InternalCallEntry>& table);
void AppendGradientBindings(std::vector<InternalCallEntry>& table);
void AppendFontBindings(std::vector<InternalCallEntry>& table);
void AppendCameraBindings(std::vector<InternalCallEntry>& table);
