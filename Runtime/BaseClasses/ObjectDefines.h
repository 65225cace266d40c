// Small enums and types shared by every engine object: creation and awake modes, hide flags,
// the deactivation modes and the factory and callback signatures of the class registry.
#pragma once

#include <cstdint>

#include "Runtime/Utilities/MemoryLabels.h"

class Object;

// How Object::Produce registers a new object: 0 on the main thread (inserted into the
// instance-ID map at once), 1 on the loading thread (the loader registers it when integrating).
enum ObjectCreationMode
{
    kCreateObjectDefault = 0,
    kCreateObjectFromNonMainThread = 1,
};

// Modes passed to AwakeFromLoad by the object model.
enum AwakeFromLoadMode
{
    kDefaultAwakeFromLoad = 0,
    kInstantiateOrCreateFromCodeAwakeFromLoad = 4,
    kActivateAwakeFromLoad = 8,
};

// Modes passed to Component::Deactivate: 0 by scripts, 2 for a component destroyed on an active
// GameObject, 3 for a GameObject that is being destroyed.
enum DeactivateOperation
{
    kDefaultDeactivate = 0,
    kDeprecatedDeactivateToggleForLevelLoad = 1,
    kDeactivateToggleForComponent = 2,
    kDeactivateDestroy = 3,
};

// The four hide-flag bits of the flags word.
enum HideFlags
{
    kHideFlagsNone = 0,
    kHideInHierarchy = 1,
    kHideInspector = 2,
    kDontSave = 4,
    kNotEditable = 8,
    kHideAndDontSave = 13,
};

// Event codes sent to object-event listeners.
enum ObjectEventCode
{
    kObjectEventRendererChanged0 = 0,
    kObjectEventRendererChanged1 = 1,
    kObjectEventWillDestroy = 2,
};

typedef Object* ObjectFactoryFunction(MemoryLabel label, ObjectCreationMode mode);
typedef void ClassRegistrationCallback();
typedef void ObjectEventCallback(void* userData, Object* sender, int eventCode);

// The managed wrapper of an engine object; opaque to the object model.
struct ScriptingObject;
typedef ScriptingObject* ScriptingObjectPtr;
typedef uint32_t ScriptingGCHandle;

// Forward declarations of the serializer's four visitors.
class BinaryWriteTransfer;
class BinaryReadTransfer;
class RemapPPtrTransfer;
class TypeTreeTransfer;
