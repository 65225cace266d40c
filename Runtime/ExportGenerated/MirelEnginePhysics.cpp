// Native side of the managed physics API: ray casts, Rigidbody, the colliders, wheels, joints and
// the constant force, the components' physics shortcuts, and the managed Collision record that
// the collision messages hand to scripts. Managed records are read and written at the field
// offsets the runtime reports, never at offsets assumed here.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/ExportGenerated/ScriptingCollision.h"
#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Collision.h"
#include "Runtime/Physics/ConfigurableJoint.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Raycast.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"

#include <mono/metadata/object.h>

namespace
{
// ---------------------------------------------------------------------------------------------
// Managed record layouts, from the runtime.

// The offset of a field inside the value of a value type (the runtime counts the object header).
uint32_t ValueFieldOffset(MonoClass* klass, const char* name)
{
    // A null class takes the same path as a missing field, so callers have one failure value to
    // test, the largest uint32_t.
    MonoClassField* field = klass ? mono_class_get_field_from_name(klass, name) : nullptr;
    if (!field)
        return uint32_t(-1);
    const uint32_t offset = mono_field_get_offset(field);
    // The runtime counts offsets from the start of a boxed object, but a value on the stack or in
    // an array has no header. With a 16-byte header, a field reported at 28 lies at 12 inside the
    // value. For a reference type the header stays in the offset, because such a record is
    // addressed by its object pointer.
    return mono_class_is_valuetype(klass) ? offset - uint32_t(sizeof(MonoObject)) : offset;
}

// Caches where the fields of one managed record lie, so the lookup by name runs once per loaded
// class. An empty offsets vector means the layout is unusable, and code must test for that before
// indexing. An instance belongs to one list of names, since Resolve does not compare the list with
// that of an earlier call.
struct RecordLayout
{
    MonoClass* klass = nullptr;
    std::vector<uint32_t> offsets;  // in the order of the names given to Resolve
    int valueSize = 0;

    // True when every field exists; recomputed when the engine assembly was reloaded.
    bool Resolve(MonoClass* current, std::initializer_list<const char*> names)
    {
        // The class pointer is the cache key. A failed attempt leaves offsets empty, so it does
        // not count as cached and the next call tries again.
        if (current == klass && !offsets.empty())
            return true;
        // The old offsets are dropped before the null test, so a class that has gone away cannot
        // leave stale positions behind.
        klass = current;
        offsets.clear();
        if (!klass)
            return false;
        uint32_t alignment = 0;
        // The size of one bare value without a header, used as the array stride and buffer size in
        // CollisionToScripting. It stays 0 for a reference type, which must therefore not be used
        // as an inline array element.
        valueSize = mono_class_is_valuetype(klass) ? mono_class_value_size(klass, &alignment) : 0;
        for (const char* name : names)
        {
            const uint32_t offset = ValueFieldOffset(klass, name);
            if (offset == uint32_t(-1))
            {
                ErrorString(std::string("Physics bindings: the managed record ") + mono_class_get_name(klass) +
                            " has no field " + name);
                // The offsets found before the missing field are discarded, so a layout is either
                // complete or empty. A partial one would pass the empty() tests and then be
                // indexed past its end.
                offsets.clear();
                return false;
            }
            offsets.push_back(offset);
        }
        return true;
    }
};

// Gives null while there is no MonoManager. The pointer refers to data inside the manager, so
// callers here fetch it anew on each call instead of keeping it.
const CommonScriptingClasses* Common()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

// Copies the bytes of the value to the offset, so the record needs no native type. T must have
// exactly the size of the managed field, or neighbouring fields are overwritten. No collector
// barrier is taken, so a reference may be written this way only into memory off the managed heap,
// such as the element buffer in CollisionToScripting.
template<class T>
void Put(void* record, uint32_t offset, const T& value)
{
    std::memcpy(static_cast<char*>(record) + offset, &value, sizeof(T));
}

// A reference stored into a record that may live on the managed heap takes the collector's barrier.
void PutReference(void* record, uint32_t offset, MonoObject* value)
{
    // A plain store could hide the new reference from a generational collector, which might then
    // free or move the target without updating the field.
    mono_gc_wbarrier_generic_store(static_cast<char*>(record) + offset, value);
}

// These values index the offsets vector, so their order must match the names in RaycastHitLayout:
// kHitPoint is 0 and stands for m_Point, kHitCollider is 6 and stands for m_Collider. A field
// added to one list has to be added at the same place in the other.
enum { kHitPoint, kHitNormal, kHitFace, kHitDistance, kHitU, kHitV, kHitCollider };
// The layout is shared by all calls and checked against the current class each time, so a reloaded
// assembly is picked up at the next ray cast. The result of Resolve is dropped here; callers look
// at offsets.empty() instead.
RecordLayout& RaycastHitLayout()
{
    static RecordLayout layout;
    const CommonScriptingClasses* common = Common();
    layout.Resolve(common ? common->raycastHit : nullptr,
                   {"m_Point", "m_Normal", "m_FaceID", "m_Distance", "m_U", "m_V", "m_Collider"});
    return layout;
}

// Indexes for WheelHitLayout, under the same rule of matching order: kWheelPoint is 0 for m_Point
// and kWheelCollider is 7 for m_Collider.
enum { kWheelPoint, kWheelNormal, kWheelForward, kWheelSideways, kWheelForce, kWheelForwardSlip, kWheelSidewaysSlip,
       kWheelCollider };
// Same scheme as RaycastHitLayout, with a static layout of its own because the class and the names
// differ.
RecordLayout& WheelHitLayout()
{
    static RecordLayout layout;
    const CommonScriptingClasses* common = Common();
    layout.Resolve(common ? common->wheelHit : nullptr, {"m_Point", "m_Normal", "m_ForwardDir", "m_SidewaysDir", "m_Force",
                                                         "m_ForwardSlip", "m_SidewaysSlip", "m_Collider"});
    return layout;
}

// ---------------------------------------------------------------------------------------------
// Physics

bool NormalizedRay(const Vector3f* origin, const Vector3f* direction, Ray& ray)
{
    // Scripts may pass a direction of any length, while the ray is built with one of length 1: (0,
    // 0, 5) has length 5 and becomes (0, 0, 1). The distance a caller hands to the manager
    // therefore goes with a unit direction.
    const float length = Magnitude(*direction);
    // Written as a negated comparison so that a NaN length is rejected too, since every comparison
    // with NaN is false. A zero or nearly zero direction stops here before the division, and the
    // ray is left unassigned.
    if (!(length > 0.00001f))
        return false;
    ray = Ray(*origin, *direction / length);
    return true;
}

// Returns true only when something was hit, and only then fills the whole record. The steps run
// from the layout to the clearing of the collider, the manager and direction tests, the cast, and
// last the copy into the managed fields.
bool Physics_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, void* hitRecord,
                                            float distance, int layerMask)
{
    RecordLayout& layout = RaycastHitLayout();
    // Without a layout there is no known position to write to, so the record is not touched at
    // all, not even to clear the collider.
    if (layout.offsets.empty())
        return false;
    // Cleared first: a rejected or missed ray leaves a null collider and the rest as it was.
    PutReference(hitRecord, layout.offsets[kHitCollider], nullptr);
    Ray ray;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (!manager || !NormalizedRay(origin, direction, ray))
        return false;
    RaycastHit hit;
    // The native hit is read only after a successful cast. It is a separate local because the
    // managed record may be laid out differently from RaycastHit.
    if (!manager->Raycast(ray, distance, hit, layerMask))
        return false;
    Put(hitRecord, layout.offsets[kHitPoint], hit.point);
    Put(hitRecord, layout.offsets[kHitNormal], hit.normal);
    Put(hitRecord, layout.offsets[kHitFace], hit.faceID);
    Put(hitRecord, layout.offsets[kHitDistance], hit.distance);
    Put(hitRecord, layout.offsets[kHitU], hit.u);
    Put(hitRecord, layout.offsets[kHitV], hit.v);
    // The collider is a managed reference, so it takes the barrier, unlike the plain numbers
    // above; the record may be a field of an object on the managed heap.
    PutReference(hitRecord, layout.offsets[kHitCollider], ObjectToScriptingObject(hit.collider));
    return true;
}

// Answers only whether something is in the way, so it needs no record and no layout. The order of
// the tests matters: the manager must exist and the ray must have been set before RaycastTest is
// called.
bool Physics_INTERNAL_CALL_Internal_RaycastTest(const Vector3f* origin, const Vector3f* direction, float distance,
                                                int layerMask)
{
    Ray ray;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    return manager && NormalizedRay(origin, direction, ray) && manager->RaycastTest(ray, distance, layerMask);
}


// ---------------------------------------------------------------------------------------------
// Rigidbody

Rigidbody* Body(MonoObject* self) { return ScriptingObjectToObjectOfClassChecked<Rigidbody>(self); }

// The Rigidbody functions resolve the wrapper through Body on each call and use the result without
// a null test, relying on the checked conversion not to return for a missing object. Vectors and
// quaternions cross as addresses, in getters as the place to write the result, while floats, bools
// and ints cross by value.
void Rigidbody_INTERNAL_get_velocity(MonoObject* self, Vector3f* value) { *value = Body(self)->GetVelocity(); }
void Rigidbody_INTERNAL_set_velocity(MonoObject* self, const Vector3f* value) { Body(self)->SetVelocity(*value); }
void Rigidbody_INTERNAL_get_angularVelocity(MonoObject* self, Vector3f* value) { *value = Body(self)->GetAngularVelocity(); }
void Rigidbody_INTERNAL_set_angularVelocity(MonoObject* self, const Vector3f* value) { Body(self)->SetAngularVelocity(*value); }
float Rigidbody_get_drag(MonoObject* self) { return Body(self)->GetDrag(); }
void Rigidbody_set_drag(MonoObject* self, float value) { Body(self)->SetDrag(value); }
float Rigidbody_get_mass(MonoObject* self) { return Body(self)->GetMass(); }
void Rigidbody_set_mass(MonoObject* self, float value) { Body(self)->SetMass(value); }
bool Rigidbody_get_isKinematic(MonoObject* self) { return Body(self)->GetIsKinematic(); }
void Rigidbody_set_isKinematic(MonoObject* self, bool value) { Body(self)->SetIsKinematic(value); }
// The force mode goes on as the plain integer the script passed; no range check happens here, so
// its meaning and validity are left to Rigidbody. The same holds for the torque, position and
// explosion variants below.
void Rigidbody_INTERNAL_CALL_AddForce(MonoObject* self, const Vector3f* force, int mode) { Body(self)->AddForce(*force, mode); }
void Rigidbody_INTERNAL_CALL_AddTorque(MonoObject* self, const Vector3f* torque, int mode) { Body(self)->AddTorque(*torque, mode); }
void Rigidbody_INTERNAL_CALL_AddForceAtPosition(MonoObject* self, const Vector3f* force, const Vector3f* position, int mode)
{
    Body(self)->AddForceAtPosition(*force, *position, mode);
}
// Only the position crosses as an address. The argument order must stay as the managed declaration
// has it, because the cast in the table hides a mismatch, and swapping the floats would go
// unnoticed.
void Rigidbody_INTERNAL_CALL_AddExplosionForce(MonoObject* self, float force, const Vector3f* position, float radius,
                                               float upwardsModifier, int mode)
{
    Body(self)->AddExplosionForce(force, *position, radius, upwardsModifier, mode);
}
void Rigidbody_INTERNAL_get_centerOfMass(MonoObject* self, Vector3f* value) { *value = Body(self)->GetCenterOfMass(); }
void Rigidbody_INTERNAL_set_centerOfMass(MonoObject* self, const Vector3f* value) { Body(self)->SetCenterOfMass(*value); }
void Rigidbody_INTERNAL_get_position(MonoObject* self, Vector3f* value) { *value = Body(self)->GetPosition(); }
void Rigidbody_INTERNAL_get_rotation(MonoObject* self, Quaternionf* value) { *value = Body(self)->GetRotation(); }
void Rigidbody_INTERNAL_set_rotation(MonoObject* self, const Quaternionf* value) { Body(self)->SetRotation(*value); }
void Rigidbody_INTERNAL_CALL_MovePosition(MonoObject* self, const Vector3f* value) { Body(self)->MovePosition(*value); }
void Rigidbody_INTERNAL_CALL_MoveRotation(MonoObject* self, const Quaternionf* value) { Body(self)->MoveRotation(*value); }
void Rigidbody_INTERNAL_CALL_WakeUp(MonoObject* self) { Body(self)->WakeUp(); }
void Rigidbody_set_maxAngularVelocity(MonoObject* self, float value) { Body(self)->SetMaxAngularVelocity(value); }

// ---------------------------------------------------------------------------------------------
// Colliders

Collider* ColliderOf(MonoObject* self) { return ScriptingObjectToObjectOfClassChecked<Collider>(self); }

// The collider functions go through the base class, so one entry serves every collider type.
// Members found only on a box or a mesh use a conversion to that class instead.
void Collider_set_enabled(MonoObject* self, bool value) { ColliderOf(self)->SetEnabled(value); }
MonoObject* Collider_get_attachedRigidbody(MonoObject* self) { return ObjectToScriptingObject(ColliderOf(self)->GetRigidbody()); }
void Collider_set_isTrigger(MonoObject* self, bool value) { ColliderOf(self)->SetIsTrigger(value); }
// The managed bounds are treated as two adjacent vectors, and GetWorldBounds fills both. The
// address must therefore have room for two Vector3f, and the managed struct must keep its two
// vectors in the order in which GetWorldBounds writes them.
void Collider_INTERNAL_get_bounds(MonoObject* self, Vector3f* bounds)
{
    Collider* collider = ColliderOf(self);
    collider->GetWorldBounds(bounds[0], bounds[1]);
}

void BoxCollider_INTERNAL_get_size(MonoObject* self, Vector3f* value)
{
    *value = ScriptingObjectToObjectOfClassChecked<BoxCollider>(self)->GetSize();
}
void BoxCollider_INTERNAL_set_size(MonoObject* self, const Vector3f* value)
{
    ScriptingObjectToObjectOfClassChecked<BoxCollider>(self)->SetSize(*value);
}

// The mesh reference is resolved (loading the mesh on demand) only when a script reads it; a
// write stores the wrapper's instance ID as it is, 0 for null.
MonoObject* MeshCollider_get_sharedMesh(MonoObject* self)
{
    // Get() turns the stored reference into the mesh object, which is the point where a load may
    // happen.
    return ObjectToScriptingObject(ScriptingObjectToObjectOfClassChecked<MeshCollider>(self)->GetSharedMesh().Get());
}
void MeshCollider_set_sharedMesh(MonoObject* self, MonoObject* mesh)
{
    // Because only the ID is used, assigning a mesh does not need its native object to be in
    // memory. The collider itself is still resolved with the checked conversion.
    ScriptingObjectToObjectOfClassChecked<MeshCollider>(self)->SetSharedMesh(PPtr<Mesh>(GetInstanceIDFromScriptingWrapper(mesh)));
}

// ---------------------------------------------------------------------------------------------
// WheelCollider

WheelCollider* Wheel(MonoObject* self) { return ScriptingObjectToObjectOfClassChecked<WheelCollider>(self); }

float WheelCollider_get_radius(MonoObject* self) { return Wheel(self)->GetRadius(); }
void WheelCollider_set_radius(MonoObject* self, float value) { Wheel(self)->SetRadius(value); }
void WheelCollider_set_suspensionDistance(MonoObject* self, float value) { Wheel(self)->SetSuspensionDistance(value); }
// The spring is copied as one native struct, not field by field through a RecordLayout. The
// managed struct must therefore have the same fields, sizes and order as JointSpring; the friction
// curves below and the joint drives further down depend on the same match.
void WheelCollider_INTERNAL_get_suspensionSpring(MonoObject* self, JointSpring* value) { *value = Wheel(self)->GetSuspensionSpring(); }
void WheelCollider_INTERNAL_set_suspensionSpring(MonoObject* self, const JointSpring* value) { Wheel(self)->SetSuspensionSpring(*value); }
void WheelCollider_set_mass(MonoObject* self, float value) { Wheel(self)->SetMass(value); }
void WheelCollider_INTERNAL_get_forwardFriction(MonoObject* self, WheelFrictionCurve* value) { *value = Wheel(self)->GetForwardFriction(); }
void WheelCollider_INTERNAL_set_forwardFriction(MonoObject* self, const WheelFrictionCurve* value) { Wheel(self)->SetForwardFriction(*value); }
void WheelCollider_INTERNAL_get_sidewaysFriction(MonoObject* self, WheelFrictionCurve* value) { *value = Wheel(self)->GetSidewaysFriction(); }
void WheelCollider_INTERNAL_set_sidewaysFriction(MonoObject* self, const WheelFrictionCurve* value) { Wheel(self)->SetSidewaysFriction(*value); }
void WheelCollider_set_motorTorque(MonoObject* self, float value) { Wheel(self)->SetMotorTorque(value); }
void WheelCollider_set_brakeTorque(MonoObject* self, float value) { Wheel(self)->SetBrakeTorque(value); }
float WheelCollider_get_rpm(MonoObject* self) { return Wheel(self)->GetRpm(); }

// Reports the contact of the wheel with the ground. The wheel is resolved first, so an invalid
// wrapper is caught before the layout or the record matters.
bool WheelCollider_GetGroundHit(MonoObject* self, void* hitRecord)
{
    WheelCollider* wheel = Wheel(self);
    RecordLayout& layout = WheelHitLayout();
    WheelHit hit;
    // When the layout is unusable or the wheel has no ground contact, the function returns before
    // any write, so the record keeps what it held. Scripts should read it only after a true
    // result.
    if (layout.offsets.empty() || !wheel->GetGroundHit(hit))
        return false;
    Put(hitRecord, layout.offsets[kWheelPoint], hit.point);
    Put(hitRecord, layout.offsets[kWheelNormal], hit.normal);
    Put(hitRecord, layout.offsets[kWheelForward], hit.forwardDir);
    Put(hitRecord, layout.offsets[kWheelSideways], hit.sidewaysDir);
    Put(hitRecord, layout.offsets[kWheelForce], hit.force);
    Put(hitRecord, layout.offsets[kWheelForwardSlip], hit.forwardSlip);
    Put(hitRecord, layout.offsets[kWheelSidewaysSlip], hit.sidewaysSlip);
    // As in the ray cast, the reference goes through the barrier while the other fields are copied
    // as bytes.
    PutReference(hitRecord, layout.offsets[kWheelCollider], ObjectToScriptingObject(hit.collider));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Joints and constant force

Joint* JointOf(MonoObject* self) { return ScriptingObjectToObjectOfClassChecked<Joint>(self); }

void Joint_set_connectedBody(MonoObject* self, MonoObject* body)
{
    // Not resolved: a destroyed wrapper passes its old instance ID, null passes 0.
    JointOf(self)->SetConnectedBody(PPtr<Rigidbody>(GetInstanceIDFromScriptingWrapper(body)));
}
// Axis and anchor are set through the Joint base class, so they work for each joint type derived
// from it.
void Joint_INTERNAL_set_axis(MonoObject* self, const Vector3f* value) { JointOf(self)->SetAxis(*value); }
void Joint_INTERNAL_set_anchor(MonoObject* self, const Vector3f* value) { JointOf(self)->SetAnchor(*value); }

// The drive exists only on the configurable joint, so the conversion asks for that class and not
// for Joint. It is copied whole, like the wheel's spring.
void ConfigurableJoint_INTERNAL_get_angularXDrive(MonoObject* self, JointDrive* value)
{
    *value = ScriptingObjectToObjectOfClassChecked<ConfigurableJoint>(self)->GetAngularXDrive();
}
void ConfigurableJoint_INTERNAL_set_angularXDrive(MonoObject* self, const JointDrive* value)
{
    ScriptingObjectToObjectOfClassChecked<ConfigurableJoint>(self)->SetAngularXDrive(*value);
}

void ConstantForce_INTERNAL_set_force(MonoObject* self, const Vector3f* value)
{
    ScriptingObjectToObjectOfClassChecked<ConstantForce>(self)->SetForce(*value);
}

// ---------------------------------------------------------------------------------------------
// Shortcuts of Component and GameObject

template<class T>
MonoObject* FirstOnComponentsObject(MonoObject* self)
{
    // The script calls this on any component, so the lookup first moves to the game object that
    // owns it and then searches there.
    GameObject* gameObject = ScriptingComponentToGameObjectChecked(self);
    // The search takes derived classes as well: asking for Collider can find a BoxCollider or a
    // MeshCollider. The class ID comes from the template argument, so one body serves all four
    // shortcuts.
    return ObjectToScriptingObject(gameObject->QueryComponentDerivedFrom(T::GetClassIDStatic()));
}

// The counterpart of FirstOnComponentsObject for a wrapper that is the game object itself, so no
// step from component to owner is needed.
template<class T>
MonoObject* FirstOnGameObject(MonoObject* self)
{
    GameObject* gameObject = ScriptingObjectToObjectOfClassChecked<GameObject>(self);
    return ObjectToScriptingObject(gameObject->QueryComponentDerivedFrom(T::GetClassIDStatic()));
}

// ---------------------------------------------------------------------------------------------
// The collision record

enum { kCollisionVelocity, kCollisionRigidbody, kCollisionCollider, kCollisionContacts };
// Indexes into the contact layout of CollisionToScripting; they must keep the order of its names,
// from 0 for m_Point to 3 for m_OtherCollider. The enum above pairs with the collision names in
// the same way.
enum { kContactPoint, kContactNormal, kContactThis, kContactOther };
} // namespace

// Builds the managed collision from a native one: the contact array is filled first, then the
// record that refers to it. The untyped pointer must point to a Collision, as nothing here can
// verify that. The result is null when the input, the common classes, a layout or an allocation is
// missing, so callers must be ready for null.
MonoObject* CollisionToScripting(const void* engineRecord)
{
    // One static layout per class, since each caches a single class with its list of names. Both
    // are checked on each call and follow an assembly reload.
    static RecordLayout collisionLayout, contactLayout;
    const CommonScriptingClasses* common = Common();
    // The order of the tests matters: common is dereferenced only after it is known not to be
    // null, and the contact layout is resolved only once the collision layout is complete.
    if (!engineRecord || !common ||
        !collisionLayout.Resolve(common->collision, {"m_RelativeVelocity", "m_Rigidbody", "m_Collider", "m_Contacts"}) ||
        !contactLayout.Resolve(common->contactPoint, {"m_Point", "m_Normal", "m_ThisCollider", "m_OtherCollider"}))
        return nullptr;
    const Collision& collision = *static_cast<const Collision*>(engineRecord);
    MonoDomain* domain = mono_domain_get();

    // The receiver's view: the other party, its velocity relative to the receiver, normals away from it.
    const size_t count = collision.contacts.size();
    // The elements are values stored inline in the array, not references to separate objects. With
    // no contacts the script gets an empty array and not null, so it can loop without a test.
    MonoArray* contacts = mono_array_new(domain, common->contactPoint, count);
    if (!contacts)
        return nullptr;
    // One element is filled at a time; a contact point fits the buffer on the stack, so a message
    // costs no native allocation.
    alignas(16) char localElement[128] = {};
    // Stays empty, and so allocates nothing, unless the element is larger than 128 bytes. Two
    // vectors of three floats and two 8-byte references take 24 + 16 = 40 bytes, which fits the
    // local buffer.
    std::vector<char> largeElement;
    char* element = localElement;
    if (size_t(contactLayout.valueSize) > sizeof(localElement))
    {
        // Zero-filled like the local buffer, so a managed field that is not written below reaches
        // the script as zero and not as leftover memory.
        largeElement.assign(size_t(contactLayout.valueSize), 0);
        element = largeElement.data();
    }
    for (size_t i = 0; i < count; ++i)
    {
        // The wrappers are made before the element is filled: a collection they trigger may
        // move objects, and the local buffer is not a root the collector updates.
        MonoObject* own = ObjectToScriptingObject(collision.GetReceiverContactCollider(i));
        MonoObject* other = ObjectToScriptingObject(collision.GetOtherContactCollider(i));
        // The buffer is reused for each contact without being cleared. That works because all four
        // fields are overwritten on every pass, so nothing of the previous contact remains.
        Put(element, contactLayout.offsets[kContactPoint], collision.contacts[i].point);
        Put(element, contactLayout.offsets[kContactNormal], collision.GetReceiverNormal(i));
        // The plain Put is enough for these references because the buffer is not on the managed
        // heap; the barrier is taken when the whole element is copied into the array.
        Put(element, contactLayout.offsets[kContactThis], own);
        Put(element, contactLayout.offsets[kContactOther], other);
        // The element holds references, so a memcpy into the array would bypass the collector.
        // This call copies one value and records its references. The stride is the managed value
        // size, so contact 2 of a 40-byte type starts 80 bytes into the elements.
        mono_gc_wbarrier_value_copy(mono_array_addr_with_size(contacts, contactLayout.valueSize, i), element, 1,
                                    common->contactPoint);
    }

    // The record is a managed object addressed from its header, which suits the offsets of a
    // reference type, where ValueFieldOffset leaves the header counted.
    MonoObject* record = mono_object_new(domain, common->collision);
    if (!record)
        return nullptr;
    const Vector3f velocity = collision.GetReceiverRelativeVelocity();
    // The velocity is plain data and needs no barrier, although the record is on the managed heap.
    Put(record, collisionLayout.offsets[kCollisionVelocity], velocity);
    PutReference(record, collisionLayout.offsets[kCollisionRigidbody], ObjectToScriptingObject(collision.GetOtherBody()));
    PutReference(record, collisionLayout.offsets[kCollisionCollider], ObjectToScriptingObject(collision.GetOtherCollider()));
    // A managed array is itself an object and begins with the same header, so the cast only
    // changes the static type. Storing it last publishes an array whose elements are already
    // filled.
    PutReference(record, collisionLayout.offsets[kCollisionContacts], reinterpret_cast<MonoObject*>(contacts));
    return record;
}

// The typed way in for native callers. A reference always gives a non-null address, so a null
// result then comes from missing classes, layouts or memory.
MonoObject* CollisionRecordToScripting(const Collision& collision)
{
    return CollisionToScripting(&collision);
}

// Builds the managed name and the function name from the same two words: (Rigidbody, get_drag)
// gives "MirelEngine.Rigidbody::get_drag" and the address of Rigidbody_get_drag. A function must
// follow this naming to be listed, and a misspelled one fails to compile.
#define MIREL_PHYSICS_CALL(klass, name) {"MirelEngine." #klass "::" #name, reinterpret_cast<const void*>(&klass##_##name)}

// Adds the physics functions to the shared table. The cast to an untyped address removes the
// signature, so a parameter changed in a function above must be changed in the managed declaration
// too.
void AppendPhysicsBindings(std::vector<InternalCallEntry>& table)
{
    // The shortcuts at the end are written out by hand because they are template instances, whose
    // names do not follow the pattern the macro needs.
    const InternalCallEntry entries[] = {
        MIREL_PHYSICS_CALL(Physics, INTERNAL_CALL_Internal_Raycast),
        MIREL_PHYSICS_CALL(Physics, INTERNAL_CALL_Internal_RaycastTest),
        MIREL_PHYSICS_CALL(Rigidbody, INTERNAL_get_velocity),
        MIREL_PHYSICS_CALL(Rigidbody, INTERNAL_set_velocity),
        MIREL_PHYSICS_CALL(Rigidbody, INTERNAL_get_angularVelocity),
        MIREL_PHYSICS_CALL(Rigidbody, INTERNAL_set_angularVelocity),
        MIREL_PHYSICS_CALL(Rigidbody, get_drag),
        MIREL_PHYSICS_CALL(Rigidbody, set_drag),
        MIREL_PHYSICS_CALL(Rigidbody, get_mass),
        MIREL_PHYSICS_CALL(Rigidbody, set_mass),
        MIREL_PHYSICS_CALL(Rigidbody, get_isKinematic),
        MIREL_PHYSICS_CALL(Rigidbody, set_isKinematic),
        MIREL_PHYSICS_CALL(Rigidbody, INTERNAL_CALL_AddForce),
        MIREL_PHYSICS_CALL(Rigidbody, INTERNAL_CALL_AddTorque),
        MIREL_PHYSICS_CALL(Rigidbody, INTERNAL_CALL_AddForceAtPosition),
        MIREL_PHYSICS_CALL(Rigidbody, INTERNAL_CALL_AddExplosionForce),
        MIREL_PHYSICS_CALL(Rigidbody, INTERNAL_get_centerOfMass),
        MIREL_PHYSICS_CALL(Rigidbody, INTERNAL_set_centerOfMass),
        MIREL_PHYSICS_CALL(Rigidbody, INTERNAL_get_position),
        MIREL_PHYSICS_CALL(Rigidbody, INTERNAL_get_rotation),
        MIREL_PHYSICS_CALL(Rigidbody, INTERNAL_set_rotation),
        MIREL_PHYSICS_CALL(Rigidbody, INTERNAL_CALL_MovePosition),
        MIREL_PHYSICS_CALL(Rigidbody, INTERNAL_CALL_MoveRotation),
        MIREL_PHYSICS_CALL(Rigidbody, INTERNAL_CALL_WakeUp),
        MIREL_PHYSICS_CALL(Rigidbody, set_maxAngularVelocity),
        MIREL_PHYSICS_CALL(Collider, set_enabled),
        MIREL_PHYSICS_CALL(Collider, get_attachedRigidbody),
        MIREL_PHYSICS_CALL(Collider, set_isTrigger),
        MIREL_PHYSICS_CALL(Collider, INTERNAL_get_bounds),
        MIREL_PHYSICS_CALL(BoxCollider, INTERNAL_get_size),
        MIREL_PHYSICS_CALL(BoxCollider, INTERNAL_set_size),
        MIREL_PHYSICS_CALL(MeshCollider, get_sharedMesh),
        MIREL_PHYSICS_CALL(MeshCollider, set_sharedMesh),
        MIREL_PHYSICS_CALL(WheelCollider, get_radius),
        MIREL_PHYSICS_CALL(WheelCollider, set_radius),
        MIREL_PHYSICS_CALL(WheelCollider, set_suspensionDistance),
        MIREL_PHYSICS_CALL(WheelCollider, INTERNAL_get_suspensionSpring),
        MIREL_PHYSICS_CALL(WheelCollider, INTERNAL_set_suspensionSpring),
        MIREL_PHYSICS_CALL(WheelCollider, set_mass),
        MIREL_PHYSICS_CALL(WheelCollider, INTERNAL_get_forwardFriction),
        MIREL_PHYSICS_CALL(WheelCollider, INTERNAL_set_forwardFriction),
        MIREL_PHYSICS_CALL(WheelCollider, INTERNAL_get_sidewaysFriction),
        MIREL_PHYSICS_CALL(WheelCollider, INTERNAL_set_sidewaysFriction),
        MIREL_PHYSICS_CALL(WheelCollider, set_motorTorque),
        MIREL_PHYSICS_CALL(WheelCollider, set_brakeTorque),
        MIREL_PHYSICS_CALL(WheelCollider, GetGroundHit),
        MIREL_PHYSICS_CALL(WheelCollider, get_rpm),
        MIREL_PHYSICS_CALL(Joint, set_connectedBody),
        MIREL_PHYSICS_CALL(Joint, INTERNAL_set_axis),
        MIREL_PHYSICS_CALL(Joint, INTERNAL_set_anchor),
        MIREL_PHYSICS_CALL(ConfigurableJoint, INTERNAL_get_angularXDrive),
        MIREL_PHYSICS_CALL(ConfigurableJoint, INTERNAL_set_angularXDrive),
        MIREL_PHYSICS_CALL(ConstantForce, INTERNAL_set_force),
        {"MirelEngine.Component::get_rigidbody", reinterpret_cast<const void*>(&FirstOnComponentsObject<Rigidbody>)},
        {"MirelEngine.Component::get_collider", reinterpret_cast<const void*>(&FirstOnComponentsObject<Collider>)},
        {"MirelEngine.Component::get_constantForce", reinterpret_cast<const void*>(&FirstOnComponentsObject<ConstantForce>)},
        {"MirelEngine.Component::get_hingeJoint", reinterpret_cast<const void*>(&FirstOnComponentsObject<HingeJoint>)},
        {"MirelEngine.GameObject::get_rigidbody", reinterpret_cast<const void*>(&FirstOnGameObject<Rigidbody>)},
        {"MirelEngine.GameObject::get_collider", reinterpret_cast<const void*>(&FirstOnGameObject<Collider>)},
        {"MirelEngine.GameObject::get_constantForce", reinterpret_cast<const void*>(&FirstOnGameObject<ConstantForce>)},
        {"MirelEngine.GameObject::get_hingeJoint", reinterpret_cast<const void*>(&FirstOnGameObject<HingeJoint>)},
    };
    // Appends behind the entries already there, so the other binding groups can fill the same
    // table.
    table.insert(table.end(), std::begin(entries), std::end(entries));
}
