// Native side of MirelEngine.Transform: world and local pose, matrices, the hierarchy and the
// point and direction conversions. Value types cross by address and are read or written in place.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <string>

// The calls below read and write the script's own variables through these types. If Vector3f grew
// to 16 bytes, a getter would write 4 bytes past the end of a managed Vector3.
static_assert(sizeof(Vector3f) == 12, "managed Vector3 is three floats");
static_assert(sizeof(Quaternionf) == 16, "managed Quaternion is four floats");
// This proves the size alone; the order of the sixteen elements must also agree with the managed
// struct, and nothing here checks that.
static_assert(sizeof(Matrix4x4f) == 64, "managed Matrix4x4 is sixteen floats");

namespace
{
// The calls below dereference the result without a null test, so they depend on the checked
// conversion not handing back null for a missing or destroyed object.
Transform* Self(MonoObject* self)
{
    return ScriptingObjectToObjectOfClassChecked<Transform>(self);
}

// In these accessors value is the address of the caller's variable: getters fill it and setters
// read it during the call, so no managed object is made for the result.
void Transform_INTERNAL_get_position(MonoObject* self, Vector3f* value) { *value = Self(self)->GetPosition(); }
void Transform_INTERNAL_set_position(MonoObject* self, const Vector3f* value) { Self(self)->SetPosition(*value); }
void Transform_INTERNAL_get_localPosition(MonoObject* self, Vector3f* value) { *value = Self(self)->GetLocalPosition(); }
void Transform_INTERNAL_set_localPosition(MonoObject* self, const Vector3f* value) { Self(self)->SetLocalPosition(*value); }
void Transform_INTERNAL_get_localEulerAngles(MonoObject* self, Vector3f* value) { *value = Self(self)->GetLocalEulerAngles(); }
void Transform_INTERNAL_set_localEulerAngles(MonoObject* self, const Vector3f* value) { Self(self)->SetLocalEulerAngles(*value); }
void Transform_INTERNAL_get_rotation(MonoObject* self, Quaternionf* value) { *value = Self(self)->GetRotation(); }
void Transform_INTERNAL_set_rotation(MonoObject* self, const Quaternionf* value) { Self(self)->SetRotation(*value); }
void Transform_INTERNAL_get_localRotation(MonoObject* self, Quaternionf* value) { *value = Self(self)->GetLocalRotation(); }
void Transform_INTERNAL_set_localRotation(MonoObject* self, const Quaternionf* value) { Self(self)->SetLocalRotation(*value); }
void Transform_INTERNAL_get_localScale(MonoObject* self, Vector3f* value) { *value = Self(self)->GetLocalScale(); }
void Transform_INTERNAL_set_localScale(MonoObject* self, const Vector3f* value) { Self(self)->SetLocalScale(*value); }
// The lossy scale and the two matrices have getters only; a script changes them through the local
// pose, the world pose or the parent.
void Transform_INTERNAL_get_lossyScale(MonoObject* self, Vector3f* value) { *value = Self(self)->GetLossyScale(); }
void Transform_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value) { *value = Self(self)->GetWorldToLocalMatrix(); }
void Transform_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value) { *value = Self(self)->GetLocalToWorldMatrix(); }

MonoObject* Transform_get_parent(MonoObject* self)
{
    return ObjectToScriptingObject(Self(self)->GetParent());
}

// A null or destroyed parent makes the Transform a root; a refusal of the engine is not reported
// to the script (the engine logs the cases that deserve it).
void Transform_set_parent(MonoObject* self, MonoObject* value)
{
    Transform* transform = Self(self);
    // The plain conversion is used here, not the checked one behind Self, because null is a legal
    // value for the parent.
    transform->SetParent(ScriptingObjectToObjectOfClass<Transform>(value), Transform::kWorldPositionStays);
}

// Turns the Transform to face a world point. It first tries a rotation that respects worldUp, then
// one from the direction alone, and leaves the rotation untouched when the target is practically
// at its own position.
void Transform_INTERNAL_CALL_LookAt(MonoObject* self, const Vector3f* worldPosition, const Vector3f* worldUp)
{
    Transform* transform = Self(self);
    // Not normalised: from (1, 0, 0) to a target at (1, 0, 5) it is (0, 0, 5), so its length is
    // the distance to the target.
    const Vector3f direction = *worldPosition - transform->GetPosition();
    Quaternionf rotation = Quaternionf::identity();
    if (!LookRotationToQuaternion(direction, *worldUp, rotation))
    {
        // Up parallel to the direction: still face the target, turning z onto the direction.
        const float length = Magnitude(direction);
        // A direction too short to give a heading also arrives here, and dividing by its length
        // would be meaningless. The negated comparison catches NaN as well, which length <= 1e-5f
        // would let through.
        if (!(length > 1e-5f))
            return;
        Matrix3x3f matrix;
        // Division by the length gives the unit vector the from-to rotation works with. With
        // direction (0, 5, 0) and up (0, 1, 0), the length is 5 and z is turned onto (0, 1, 0).
        // worldUp has no say in the roll on this path.
        matrix.SetFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), direction / length);
        MatrixToQuaternion(matrix, rotation);
    }
    // Set as a world rotation, to match the direction, which was measured between world positions.
    transform->SetRotation(rotation);
}

void Transform_INTERNAL_CALL_TransformDirection(MonoObject* self, const Vector3f* direction, Vector3f* result)
{
    *result = Self(self)->TransformDirection(*direction);
}

void Transform_INTERNAL_CALL_InverseTransformDirection(MonoObject* self, const Vector3f* direction, Vector3f* result)
{
    *result = Self(self)->InverseTransformDirection(*direction);
}

void Transform_INTERNAL_CALL_TransformPoint(MonoObject* self, const Vector3f* position, Vector3f* result)
{
    *result = Self(self)->TransformPoint(*position);
}

void Transform_INTERNAL_CALL_InverseTransformPoint(MonoObject* self, const Vector3f* position, Vector3f* result)
{
    *result = Self(self)->InverseTransformPoint(*position);
}

MonoObject* Transform_get_root(MonoObject* self)
{
    return ObjectToScriptingObject(Self(self)->GetRoot());
}

// Bound under two managed names, get_childCount and GetChildCount, so a change here affects both.
int Transform_get_childCount(MonoObject* self)
{
    return Self(self)->GetChildrenCount();
}

// SetParent refuses while a hierarchy is (de)activated or a child is being destroyed; such a
// child stays and the walk moves past it, so the loop always ends.
void Transform_DetachChildren(MonoObject* self)
{
    Transform* transform = Self(self);
    int index = 0;
    // The count is read afresh each time because a detached child leaves the list and the next one
    // moves into its index. With children A, B, C where B refuses: A goes at index 0, B stays and
    // index becomes 1, C goes at index 1, and the loop ends with one child left.
    while (index < transform->GetChildrenCount())
    {
        Transform* child = transform->GetChild(index);
        // The index moves only past a child that stayed; advancing after a successful detach would
        // skip the child that has just moved up. A null entry is stepped over too.
        if (!child || !child->SetParent(nullptr, Transform::kWorldPositionStays))
            ++index;
    }
}

MonoObject* Transform_Find(MonoObject* self, MonoString* name)
{
    Transform* transform = Self(self);
    // Kept in a local so that the pointer from c_str() stays valid throughout Find. As a C string,
    // the text is cut at an embedded zero character.
    const std::string path = ScriptingStringToCppString(name);
    return ObjectToScriptingObject(transform->Find(path.c_str()));
}

bool Transform_IsChildOf(MonoObject* self, MonoObject* parent)
{
    Transform* transform = Self(self);
    // The parent goes through the checked conversion, unlike the value in set_parent, where null
    // has a meaning of its own.
    return transform->IsChildOf(ScriptingObjectToObjectOfClassChecked<Transform>(parent));
}

bool Transform_get_hasChanged(MonoObject* self)
{
    return Self(self)->GetHasChanged();
}

void Transform_set_hasChanged(MonoObject* self, bool value)
{
    Self(self)->SetHasChanged(value);
}

void Transform_INTERNAL_CALL_RotateAround(MonoObject* self, const Vector3f* axis, float angle)
{
    // Axis and angle are passed on as they come, with no normalising or unit conversion here; the
    // same holds for RotateAroundLocal.
    Self(self)->RotateAround(*axis, angle);
}

void Transform_INTERNAL_CALL_RotateAroundLocal(MonoObject* self, const Vector3f* axis, float angle)
{
    Self(self)->RotateAroundLocal(*axis, angle);
}

MonoObject* Transform_GetChild(MonoObject* self, int index)
{
    Transform* transform = Self(self);
    // With three children, 0 to 2 are valid, while -1 and 3 raise. There is no else, so the code
    // relies on the raise leaving the function before GetChild sees the bad index.
    if (index < 0 || index >= transform->GetChildrenCount())
        RaiseMirelException("Transform child out of bounds");
    return ObjectToScriptingObject(transform->GetChild(index));
}
}

// Builds the managed name and the function from one word: get_root gives
// "MirelEngine.Transform::get_root" and Transform_get_root, so the two must keep matching.
#define MIREL_TRANSFORM_CALL(name) {"MirelEngine.Transform::" #name, reinterpret_cast<const void*>(&Transform_##name)}

void AppendTransformBindings(std::vector<InternalCallEntry>& table)
{
    // GetChildCount is written out in full because its function has a different name, which the
    // macro could not form.
    const InternalCallEntry calls[] = {
        MIREL_TRANSFORM_CALL(INTERNAL_get_position),
        MIREL_TRANSFORM_CALL(INTERNAL_set_position),
        MIREL_TRANSFORM_CALL(INTERNAL_get_localPosition),
        MIREL_TRANSFORM_CALL(INTERNAL_set_localPosition),
        MIREL_TRANSFORM_CALL(INTERNAL_get_localEulerAngles),
        MIREL_TRANSFORM_CALL(INTERNAL_set_localEulerAngles),
        MIREL_TRANSFORM_CALL(INTERNAL_get_rotation),
        MIREL_TRANSFORM_CALL(INTERNAL_set_rotation),
        MIREL_TRANSFORM_CALL(INTERNAL_get_localRotation),
        MIREL_TRANSFORM_CALL(INTERNAL_set_localRotation),
        MIREL_TRANSFORM_CALL(INTERNAL_get_localScale),
        MIREL_TRANSFORM_CALL(INTERNAL_set_localScale),
        MIREL_TRANSFORM_CALL(INTERNAL_get_lossyScale),
        MIREL_TRANSFORM_CALL(INTERNAL_get_worldToLocalMatrix),
        MIREL_TRANSFORM_CALL(INTERNAL_get_localToWorldMatrix),
        MIREL_TRANSFORM_CALL(get_parent),
        MIREL_TRANSFORM_CALL(set_parent),
        MIREL_TRANSFORM_CALL(INTERNAL_CALL_LookAt),
        MIREL_TRANSFORM_CALL(INTERNAL_CALL_TransformDirection),
        MIREL_TRANSFORM_CALL(INTERNAL_CALL_InverseTransformDirection),
        MIREL_TRANSFORM_CALL(INTERNAL_CALL_TransformPoint),
        MIREL_TRANSFORM_CALL(INTERNAL_CALL_InverseTransformPoint),
        MIREL_TRANSFORM_CALL(get_root),
        MIREL_TRANSFORM_CALL(get_childCount),
        {"MirelEngine.Transform::GetChildCount", reinterpret_cast<const void*>(&Transform_get_childCount)},
        MIREL_TRANSFORM_CALL(DetachChildren),
        MIREL_TRANSFORM_CALL(Find),
        MIREL_TRANSFORM_CALL(IsChildOf),
        MIREL_TRANSFORM_CALL(get_hasChanged),
        MIREL_TRANSFORM_CALL(set_hasChanged),
        MIREL_TRANSFORM_CALL(INTERNAL_CALL_RotateAround),
        MIREL_TRANSFORM_CALL(INTERNAL_CALL_RotateAroundLocal),
        MIREL_TRANSFORM_CALL(GetChild),
    };
    // The entries are copied to the end of the table, so the local array may go away and earlier
    // bindings stay in place.
    table.insert(table.end(), std::begin(calls), std::end(calls));
}

#undef MIREL_TRANSFORM_CALL
