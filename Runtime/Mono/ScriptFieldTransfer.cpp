/*
 * Supplies the non-template part of storing script fields. It decides which managed fields are
 * stored and as what kind, reaches those fields in managed memory, creates missing objects and
 * arrays, and describes the stored layout as type tree nodes. Classification compares class
 * pointers with the set cached by GetScriptFieldClasses, so that set has to belong to the current
 * engine image. Arrays and lists are first brought into one ArrayField form, which lets the same
 * element helpers serve both. The end of the code instantiates the field walk for the four
 * transfer types.
 */
#include "Runtime/Mono/ScriptFieldTransferImpl.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <mutex>

namespace
{
// ECMA-335 field and type attributes that decide the selection.
const uint32_t kFieldAccessMask = 0x0007;
// Constants are static fields as well, so this bit also drops them.
const uint32_t kFieldStatic = 0x0010;
// Set for a C# readonly field.
const uint32_t kFieldInitOnly = 0x0020;
// Set by the NonSerialized attribute.
const uint32_t kFieldNotSerialized = 0x0080;
const uint32_t kTypeAbstract = 0x0080;
// Set by the Serializable attribute, which is a type flag and not a custom attribute record.
const uint32_t kTypeSerializable = 0x2000;

// Takes ownership of info and frees it even when attribute is null, so the caller must not use it
// again. A null info counts as having no attributes.
bool HasAttribute(MonoCustomAttrInfo* info, MonoClass* attribute)
{
    if (!info)
        return false;
    const bool has = attribute && mono_custom_attrs_has_attr(info, attribute);
    mono_custom_attrs_free(info);
    return has;
}

ScriptFieldDetail::Kind ClassifyEnum(MonoClass* klass)
{
    // Only enums based on byte or int have a stored form. One based on short or long becomes
    // kUnsupportedEnum, kept apart from kSkip so that it can be told from a field that is merely
    // left out.
    MonoType* base = mono_class_enum_basetype(klass);
    switch (base ? mono_type_get_type(base) : 0)
    {
    case MONO_TYPE_U1: return ScriptFieldDetail::kUInt8;
    case MONO_TYPE_I4: return ScriptFieldDetail::kInt;
    default: return ScriptFieldDetail::kUnsupportedEnum;
    }
}

ScriptFieldDetail::Kind ClassifyValueClass(MonoClass* klass, const ScriptFieldClasses& c, bool arrayElement)
{
    using namespace ScriptFieldDetail;
    if (mono_class_is_enum(klass))
        return ClassifyEnum(klass);
    // An engine class that was not found is null in the set and cannot match a real class here.
    if (klass == c.vector2) return kVector2;
    if (klass == c.vector3) return kVector3;
    if (klass == c.vector4) return kVector4;
    if (klass == c.rect) return kRect;
    if (klass == c.quaternion) return kQuaternion;
    if (klass == c.matrix4x4) return kMatrix;
    if (klass == c.color) return kColor;
    if (klass == c.color32) return kColor32;
    if (klass == c.layerMask) return kLayerMask;
    // Arrays of bounds are not among the element types.
    if (klass == c.bounds) return arrayElement ? kSkip : kBounds;
    // Any other struct is left out, even one marked Serializable.
    return kSkip;
}

bool IsDelegate(MonoClass* klass, const ScriptFieldClasses& c)
{
    // Delegates are classes too, and without this test a delegate field would be classified as a
    // nested class.
    return c.multicastDelegate && mono_class_is_subclass_of(klass, c.multicastDelegate, false);
}

// Arrays of curves and of gradients are no element kind.
bool IsEngineValueClassWithoutArrays(MonoClass* klass, const ScriptFieldClasses& c)
{
    // The null test matters because an engine class that was not found is null too, and two nulls
    // would compare equal.
    return klass && (klass == c.animationCurve || klass == c.gradient);
}

ScriptFieldDetail::Kind ClassifyGUIRecord(MonoClass* klass, const ScriptFieldClasses& c)
{
    // The same guard against two nulls matching applies to both records.
    if (klass && klass == c.rectOffset)
        return ScriptFieldDetail::kRectOffset;
    if (klass && klass == c.guiStyle)
        return ScriptFieldDetail::kGUIStyle;
    return ScriptFieldDetail::kSkip;
}
} // namespace

// Returns null until the manager has its engine image, so callers must check. The pointer itself
// stays valid, but the contents are replaced when the engine image changes, so class pointers
// copied out of it belong to one image only.
const ScriptFieldClasses* GetScriptFieldClasses()
{
    static std::mutex mutex;
    static ScriptFieldClasses classes;
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* engine = manager ? manager->GetImage(0) : nullptr;
    if (!engine)
        return nullptr;
    std::lock_guard<std::mutex> guard(mutex);
    // The lookups run once per engine image; a different image pointer makes every cached class
    // stale.
    if (classes.engineImage != engine)
    {
        auto find = [engine](const char* name) { return mono_class_from_name(engine, "MirelEngine", name); };
        // Filled as a separate object and then copied whole, so a class missing from the new image
        // ends up null and does not keep its old pointer.
        ScriptFieldClasses fresh;
        fresh.engineImage = engine;
        fresh.monoBehaviour = find("MonoBehaviour");
        fresh.scriptableObject = find("ScriptableObject");
        // This one lives in the core library, not in the engine image.
        fresh.multicastDelegate = mono_class_from_name(mono_get_corlib(), "System", "MulticastDelegate");
        fresh.serializeField = find("SerializeField");
        fresh.serializePrivateVariables = find("SerializePrivateVariables");
        fresh.vector2 = find("Vector2");
        fresh.vector3 = find("Vector3");
        fresh.vector4 = find("Vector4");
        fresh.rect = find("Rect");
        fresh.quaternion = find("Quaternion");
        fresh.matrix4x4 = find("Matrix4x4");
        fresh.bounds = find("Bounds");
        fresh.color = find("Color");
        fresh.color32 = find("Color32");
        fresh.layerMask = find("LayerMask");
        fresh.animationCurve = find("AnimationCurve");
        fresh.gradient = find("Gradient");
        fresh.rectOffset = find("RectOffset");
        fresh.guiStyle = find("GUIStyle");
        classes = fresh;
    }
    return &classes;
}

bool HasSerializePrivateVariablesAttribute(MonoClass* klass)
{
    const ScriptFieldClasses* classes = GetScriptFieldClasses();
    // While the engine classes cannot be resolved, the class counts as not having the attribute.
    if (!klass || !classes || !classes->serializePrivateVariables)
        return false;
    return HasAttribute(mono_custom_attrs_from_class(klass), classes->serializePrivateVariables);
}

bool FieldHasSerializeFieldAttribute(MonoClass* klass, MonoClassField* field, MonoClass* attribute)
{
    if (!klass || !field || !attribute)
        return false;
    return HasAttribute(mono_custom_attrs_from_field(klass, field), attribute);
}

MonoObject* GetOrCreateFieldObject(MonoClass* fieldClass, MonoClassField* field, MonoObject* holder)
{
    if (!holder)
        return nullptr;
    MonoObject* value = ScriptFieldDetail::GetReferenceField(holder, field);
    if (!value)
    {
        // May still be null, since an abstract class cannot be created; callers must handle null
        // even with a valid holder. A new object is stored in the field at once, so the holder
        // keeps it reachable.
        value = ScriptFieldDetail::NewScriptObject(fieldClass);
        ScriptFieldDetail::SetReferenceField(holder, field, value);
    }
    return value;
}

std::string MakePPtrTypeName(MonoClass* klass)
{
    // A class named Light gives "PPtr<$Light>", and a null class gives "PPtr<$>".
    return std::string("PPtr<$") + (klass ? mono_class_get_name(klass) : "") + ">";
}

namespace ScriptFieldDetail
{
// Size in bytes of one value whose length does not depend on its content; 0 marks the other kinds,
// such as strings and references. A vector of three floats is 3 * 4 = 12, bounds are two of those,
// 24, and a matrix is 16 * 4 = 64.
int FixedSize(Kind kind)
{
    switch (kind)
    {
    case kBool:
    case kUInt8: return 1;
    case kInt:
    case kFloat:
    case kColor32:
    case kLayerMask: return 4;
    case kDouble:
    case kVector2: return 8;
    case kVector3: return 12;
    case kVector4:
    case kRect:
    case kQuaternion:
    case kColor: return 16;
    case kBounds: return 24;
    case kMatrix: return 64;
    default: return 0;
    }
}

// Maps a field's type to its stored kind. klassOut is set for classes, arrays and generic
// instances and stays null for primitives, strings and value types. The walked class is passed in
// so that direct self-reference can be refused.
Kind ClassifyField(MonoType* type, MonoClass* walked, const ScriptFieldClasses& classes, MonoClass*& klassOut)
{
    klassOut = nullptr;
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_BOOLEAN: return kBool;
    case MONO_TYPE_U1: return kUInt8;
    case MONO_TYPE_I4: return kInt;
    case MONO_TYPE_R4: return kFloat;
    case MONO_TYPE_R8: return kDouble;
    case MONO_TYPE_STRING: return kString;
    case MONO_TYPE_VALUETYPE: return ClassifyValueClass(mono_class_from_mono_type(type), classes, false);
    case MONO_TYPE_CLASS:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        klassOut = klass;
        if (!klass || IsDelegate(klass, classes))
            return kSkip;
        // Must come before the nested class result: an engine object is stored as a reference to
        // it, not inline with its fields.
        if (ScriptingClassToClassID(klass) != -1)
            return kReference;
        if (klass == classes.animationCurve)
            return kAnimationCurve;
        if (klass == classes.gradient)
            return kGradient;
        // The test relies on kSkip being zero, so a class that is neither record falls through.
        if (const Kind record = ClassifyGUIRecord(klass, classes))
            return record;
        // A field of the walked class's own type would recurse without end.
        if (klass == walked)
            return kSkip;
        // Whether such a class may be stored inline is not decided here; QualifiesAsNestedClass
        // makes that test.
        return kNestedClass;
    }
    // Covers one-dimensional arrays such as int[]. A rectangular int[,] has another type code and
    // is skipped.
    case MONO_TYPE_SZARRAY:
        klassOut = mono_class_from_mono_type(type);
        return klassOut ? kArray : kSkip;
    // Every generic class instance is reported as a list at this point, a Dictionary included;
    // PrepareArrayField later turns away what is not the core library's List.
    case MONO_TYPE_GENERICINST:
        klassOut = mono_class_from_mono_type(type);
        return klassOut ? kList : kSkip;
    default: return kSkip;
    }
}

Kind ClassifyArrayElement(MonoClass* elementClass, const ScriptFieldClasses& classes)
{
    if (!elementClass)
        return kSkip;
    // Narrower than the field rules. A double is stored as a field but not as an element, and an
    // array or list inside an array, such as int[][], falls to the default and is skipped.
    switch (mono_type_get_type(mono_class_get_type(elementClass)))
    {
    case MONO_TYPE_U1: return kUInt8;
    case MONO_TYPE_BOOLEAN: return kBool;
    case MONO_TYPE_I4: return kInt;
    case MONO_TYPE_R4: return kFloat;
    case MONO_TYPE_STRING: return kString;
    case MONO_TYPE_VALUETYPE: return ClassifyValueClass(elementClass, classes, true);
    case MONO_TYPE_CLASS:
        if (IsDelegate(elementClass, classes) || IsEngineValueClassWithoutArrays(elementClass, classes))
            return kSkip;
        if (const Kind record = ClassifyGUIRecord(elementClass, classes))
            return record;
        if (ScriptingClassToClassID(elementClass) != -1)
            return kReference;
        // Unlike the field case, an element class has to pass the nested class test right here.
        return QualifiesAsNestedClass(elementClass) ? kNestedClass : kSkip;
    default: return kSkip;
    }
}

bool QualifiesAsNestedClass(MonoClass* klass)
{
    if (!klass || !(mono_class_get_flags(klass) & kTypeSerializable))
        return false;
    MonoImage* image = mono_class_get_image(klass);
    // Core library classes can carry the Serializable flag as well, so the flag alone would let
    // them in.
    if (image == mono_get_corlib())
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    // The class must come from an assembly the manager has registered; -1 means the image is
    // unknown to it.
    return manager && manager->GetAssemblyIndexForImage(image) != -1;
}

MonoObject* NewScriptObject(MonoClass* klass)
{
    // An abstract class has no instances of its own; its field stays null.
    if (!klass || (mono_class_get_flags(klass) & kTypeAbstract))
        return nullptr;
    // mono_object_new only allocates zeroed memory. The constructor call is what applies the field
    // initializers, so values absent from the stored data keep their script defaults.
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    ScriptingObjectCallDefaultConstructorLogged(object);
    return object;
}

MonoObject* ReferenceFromInstanceID(int instanceID, MonoClass* declared, ReferenceLoading loading)
{
    // ID 0 is the null reference.
    if (instanceID == 0)
        return nullptr;
    Object* object = FindObjectInIDMapLocked(instanceID); // the loading thread reads too
    // A reference to an object of a file that is not loaded yet (one read later from the same
    // file, say) loads it, as any reference does when it is followed.
    if (!object && loading != kLoadedObjectsOnly)
        if (PersistentManager* manager = GetPersistentManagerPtr())
            if (manager->IsObjectAvailable(instanceID))
                object = loading == kLoadOnDemandThreaded ? manager->ReadObjectThreadSafe(instanceID)
                                                          : manager->ReadObject(instanceID);
    MonoObject* wrapper = object ? GetScriptingWrapperForObject(object) : nullptr;
    // The stored ID may name an object of a class the field cannot hold, for example after the
    // field's type was changed. Such a reference reads as null, because storing it would put a
    // wrongly typed object in the field.
    if (wrapper && declared && !mono_object_isinst(wrapper, declared))
        return nullptr;
    return wrapper;
}

// Makes a managed object that carries the ID of an object without loading it. declared must not be
// null. On failure the result is null and failure holds the reason; on success failure is left
// untouched.
MonoObject* UnloadedReferenceWrapper(int instanceID, int classID, MonoClass* declared, std::string& failure)
{
    const int declaredID = ScriptingClassToClassID(declared);
    MonoClass* made = declared;
    // Without a known class ID the declared class is the one created.
    if (classID > 0)
    {
        // An object whose class does not derive from the declared one can never fit the field, so
        // no wrapper is made.
        if (declaredID < 0 || !Object::IsDerivedFromClassID(classID, declaredID))
        {
            failure = "the referenced object is a " + Object::ClassIDToString(classID) + ", not a " + mono_class_get_name(declared);
            return nullptr;
        }
        // A behaviour's script class is not known from its file; the field's class stands for it.
        if (MonoClass* own = ClassIDToScriptingClass(classID))
            if (own == declared || mono_class_is_subclass_of(own, declared, false))
                made = own;
    }
    // Tested on the class finally chosen: an abstract declared class is fine as long as the
    // object's own concrete class replaced it above.
    if (mono_class_get_flags(made) & kTypeAbstract)
    {
        failure = std::string("the referenced object's class is not known here (its file is not built in this build), and ") +
                  mono_class_get_name(declared) + " is abstract";
        return nullptr;
    }
    // Unlike NewScriptObject, this runs no constructor; the wrapper just receives its ID.
    MonoObject* wrapper = mono_object_new(mono_domain_get(), made);
    ScriptingObjectSetInstanceID(wrapper, instanceID);
    return wrapper;
}

void LogUnsupportedEnum(const char* fieldName)
{
    ErrorString(Format("Unsupported enum type: %s", fieldName));
}

void ApplyGUIStyleAfterRead(const ScriptFieldWalkState& state)
{
    MonoClass* guiStyle = state.classes->guiStyle;
    // Does nothing unless the walk has an actual GUIStyle instance, and looks the method up first
    // so that a class without a parameterless Apply is not invoked.
    if (!guiStyle || state.klass != guiStyle || !state.instance || !mono_class_get_method_from_name(guiStyle, "Apply", 0))
        return;
    ScriptingInvocationNoArgs apply("MirelEngine", "GUIStyle", "Apply");
    apply.object = state.instance;
    apply.InvokeIgnoringResult();
}

void* GetNativeRecord(MonoObject* object)
{
    if (!object)
        return nullptr;
    // The first instance field holds the record's address.
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(mono_object_get_class(object), &iterator))
        if (!(mono_field_get_flags(field) & kFieldStatic))
        {
            void* record = nullptr;
            // The runtime's field offset counts from the start of the object, header included, so
            // it is added to the object's own address.
            std::memcpy(&record, reinterpret_cast<char*>(object) + mono_field_get_offset(field), sizeof(record));
            return record;
        }
    return nullptr;
}

void* GetFieldNativeObject(MonoClass* fieldClass, MonoClassField* field, MonoObject* holder)
{
    // Creates the managed object when the field is null, so a null result means there is no
    // holder, the object could not be created or its record pointer is null.
    return GetNativeRecord(GetOrCreateFieldObject(fieldClass, field, holder));
}

MonoObject* GetReferenceField(MonoObject* holder, MonoClassField* field)
{
    MonoObject* value = nullptr;
    if (holder)
        mono_field_get_value(holder, field, &value);
    return value;
}

void SetReferenceField(MonoObject* holder, MonoClassField* field, MonoObject* value)
{
    // The runtime's store keeps the collector's write barrier.
    if (holder)
        mono_field_set_value(holder, field, value);
}

// Brings both shapes into one form. For an array, the field itself holds the elements. For a list,
// arrayField is the list's _items, arrayHolder is the list object and listSize points at its
// _size, so GetArray and SetArray work the same way on either. Returns false for a type that has
// no usable element class.
bool PrepareArrayField(Kind kind, MonoClass* fieldClass, MonoClassField* field, MonoObject* holder, ArrayField& out)
{
    out = ArrayField();
    if (kind == kArray)
    {
        out.arrayField = field;
        out.arrayHolder = holder;
        out.elementClass = mono_class_get_element_class(fieldClass);
        return out.elementClass != nullptr;
    }
    // Both name and image are compared, so a script's own generic class called List is not
    // mistaken for the real one.
    if (std::strcmp(mono_class_get_name(fieldClass), "List`1") != 0 || mono_class_get_image(fieldClass) != mono_get_corlib())
        return false;
    MonoClassField* items = mono_class_get_field_from_name(fieldClass, "_items");
    MonoClassField* size = mono_class_get_field_from_name(fieldClass, "_size");
    if (!items || !size)
        return false;
    // _items is declared as an array of the element type, so a List<int> leads to int[] and from
    // there to int.
    MonoClass* itemsClass = mono_class_from_mono_type(mono_field_get_type(items));
    out.elementClass = itemsClass ? mono_class_get_element_class(itemsClass) : nullptr;
    if (!out.elementClass)
        return false;
    out.arrayField = items;
    // Without a holder, as when only the layout is wanted, the classes are filled in and the
    // object pointers stay null.
    if (holder)
    {
        MonoObject* list = GetReferenceField(holder, field);
        // A list made here is not yet stored in the holder's field; out.list carries it to the
        // caller.
        if (!list)
            list = NewScriptObject(fieldClass);
        out.list = list;
        out.arrayHolder = list;
        // Points into the list object itself, so it is good only while that list stays alive and
        // in place.
        out.listSize = list ? reinterpret_cast<int32_t*>(FieldMemory(list, size)) : nullptr;
    }
    return true;
}

MonoArray* GetArray(const ArrayField& array)
{
    return reinterpret_cast<MonoArray*>(GetReferenceField(array.arrayHolder, array.arrayField));
}

void SetArray(const ArrayField& array, MonoArray* value)
{
    SetReferenceField(array.arrayHolder, array.arrayField, reinterpret_cast<MonoObject*>(value));
}

int ManagedCount(const ArrayField& array, MonoArray* managed)
{
    const int length = managed ? int(mono_array_length(managed)) : 0;
    if (!array.listSize)
        return length;
    // A list's backing array is usually longer than its content: length 8 with _size 3 counts 3.
    // The value is held between 0 and the length, so _size 5 over an array of 4 gives 4 and a
    // negative size gives 0.
    const int size = *array.listSize;
    return size < 0 ? 0 : size > length ? length : size;
}

MonoArray* NewArray(MonoClass* elementClass, int count)
{
    // A negative count gives null instead of being converted to a huge unsigned length.
    return count >= 0 ? mono_array_new(mono_domain_get(), elementClass, uintptr_t(count)) : nullptr;
}

char* ElementAddress(MonoArray* array, int index)
{
    // The element size comes from the array's class: pointer size for references, the full struct
    // size for value types. Neither array nor index is checked, so the array must not be null and
    // the index must lie within its length.
    const int size = mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
    return mono_array_addr_with_size(array, size, uintptr_t(index));
}

MonoObject* GetArrayReference(MonoArray* array, int index)
{
    if (!array)
        return nullptr;
    MonoObject* value;
    // Valid only for arrays of references; an array of structs holds the values themselves at this
    // address.
    std::memcpy(&value, ElementAddress(array, index), sizeof(value));
    return value;
}

void SetArrayReference(MonoArray* array, int index, MonoObject* value)
{
    if (array)
        mono_array_setref(array, uintptr_t(index), value);
}

std::string StringFromManaged(MonoObject* string)
{
    return ScriptingStringToStdString(reinterpret_cast<MonoString*>(string));
}

MonoObject* ManagedFromString(const std::string& text)
{
    return reinterpret_cast<MonoObject*>(CreateScriptingStringFromStdString(text));
}

bool IsFieldSelected(const ScriptFieldWalkState& state, MonoClassField* field)
{
    const uint32_t flags = mono_field_get_flags(field);
    // These exclusions come first and no attribute overrides them: a static, readonly or
    // NonSerialized field is left out even when it carries SerializeField.
    if (flags & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized))
        return false;
    const uint32_t access = flags & kFieldAccessMask;
    // Private is 1, internal 3 and protected internal 5, all odd, while protected is 4 and needs
    // its own test. Public is 6, which passes neither test and is therefore selected without an
    // attribute.
    const bool restricted = (access & 1) != 0 || (flags & 0xF) == 4;
    if (!restricted)
        return true;
    // A restricted field is stored when its whole class opted in or when the field itself carries
    // the attribute.
    return state.serializePrivate || FieldHasSerializeFieldAttribute(state.klass, field, state.classes->serializeField);
}

void TypeTreeLeaf(TypeTreeTransfer& transfer, const char* name, const char* typeName, int byteSize, int metaFlags)
{
    transfer.BeginTransfer(name, typeName, nullptr, metaFlags);
    // Has to happen before EndTransfer, while the new node is still the current one. No data
    // address is passed, because only the layout is being described.
    transfer.GetCurrent()->m_ByteSize = byteSize;
    transfer.EndTransfer();
}

namespace
{
// Builds a parent node with one float child per name, in the given order. metaFlags go to the
// parent and componentFlags to the children.
void FloatNode(TypeTreeTransfer& transfer, const char* name, const char* typeName, int metaFlags,
               std::initializer_list<const char*> components, int componentFlags = 0)
{
    transfer.BeginTransfer(name, typeName, nullptr, metaFlags);
    for (const char* component : components)
        TypeTreeLeaf(transfer, component, "float", 4, componentFlags);
    transfer.EndTransfer();
}
} // namespace

// Describes one fixed-size value. The children's sizes have to add up to what FixedSize gives for
// the kind, or the tree would no longer match the stored bytes.
void TypeTreeValue(TypeTreeTransfer& transfer, const char* name, Kind kind, int metaFlags)
{
    switch (kind)
    {
    // A bool is described as a one-byte integer, the same node as a byte.
    case kBool:
    case kUInt8: TypeTreeLeaf(transfer, name, "UInt8", 1, metaFlags); break;
    case kInt: TypeTreeLeaf(transfer, name, "int", 4, metaFlags); break;
    case kFloat: TypeTreeLeaf(transfer, name, "float", 4, metaFlags); break;
    case kDouble: TypeTreeLeaf(transfer, name, "double", 8, metaFlags); break;
    case kVector2: FloatNode(transfer, name, "Vector2f", metaFlags | kScriptVectorNodeFlag, {"x", "y"}); break;
    case kVector3: FloatNode(transfer, name, "Vector3f", metaFlags | kScriptVectorNodeFlag, {"x", "y", "z"}); break;
    case kVector4: FloatNode(transfer, name, "Vector4f", metaFlags | kScriptVectorNodeFlag, {"x", "y", "z", "w"}); break;
    case kQuaternion: FloatNode(transfer, name, "Quaternionf", metaFlags | kScriptVectorNodeFlag, {"x", "y", "z", "w"}); break;
    case kRect:
        transfer.BeginTransfer(name, "Rectf", nullptr, metaFlags);
        // The version belongs to the parent node, so it is set before the first child is added;
        // FloatNode has no place for it.
        transfer.SetVersion(2);
        for (const char* component : {"x", "y", "width", "height"})
            TypeTreeLeaf(transfer, component, "float", 4, 0);
        transfer.EndTransfer();
        break;
    case kMatrix:
        FloatNode(transfer, name, "Matrix4x4f", metaFlags,
                  {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"});
        break;
    // Stored as centre and extent, two vectors of 12 bytes each, which gives the 24 bytes of this
    // kind.
    case kBounds:
        transfer.BeginTransfer(name, "AABB", nullptr, metaFlags);
        FloatNode(transfer, "m_Center", "Vector3f", kScriptVectorNodeFlag, {"x", "y", "z"});
        FloatNode(transfer, "m_Extent", "Vector3f", kScriptVectorNodeFlag, {"x", "y", "z"});
        transfer.EndTransfer();
        break;
    case kColor: FloatNode(transfer, name, "ColorRGBA", metaFlags | kScriptVectorNodeFlag, {"r", "g", "b", "a"}, 1); break;
    case kColor32:
        transfer.BeginTransfer(name, "ColorRGBA", nullptr, metaFlags);
        // Shares the type name ColorRGBA with the float colour. The version and the single
        // four-byte child tell a reader which of the two it has.
        transfer.SetVersion(2);
        TypeTreeLeaf(transfer, "rgba", "UInt32", 4, 1);
        transfer.EndTransfer();
        break;
    case kLayerMask:
        transfer.BeginTransfer(name, "BitField", nullptr, metaFlags);
        transfer.SetVersion(2);
        TypeTreeLeaf(transfer, "m_Bits", "UInt32", 4, 0x400001);
        transfer.EndTransfer();
        break;
    // Kinds without a fixed size add no node here.
    default: break;
    }
}

void TypeTreeReference(TypeTreeTransfer& transfer, const char* name, MonoClass* klass, int metaFlags)
{
    // A reference is stored as two four-byte numbers, 8 bytes in all, whatever the size of a
    // managed pointer. The field's class appears only in the type name.
    transfer.BeginTransfer(name, MakePPtrTypeName(klass).c_str(), nullptr, metaFlags);
    TypeTreeLeaf(transfer, "m_FileID", "SInt32", 4, 1);
    TypeTreeLeaf(transfer, "m_PathID", "SInt32", 4, 1);
    transfer.EndTransfer();
}

void TypeTreeArrayElement(TypeTreeTransfer& transfer, Kind kind, MonoClass* elementClass)
{
    // Elements carry the node name "data". Nested classes and the GUI records are not handled here
    // and get no node from this function.
    if (IsFixedSize(kind))
        TypeTreeValue(transfer, "data", kind, 0);
    else if (kind == kString)
    {
        // Only gives TransferString something to refer to; its content does not matter for the
        // layout.
        std::string unused;
        transfer.TransferString(unused, "data", 0);
    }
    else if (kind == kReference)
        TypeTreeReference(transfer, "data", elementClass, 0);
}
} // namespace ScriptFieldDetail

// Emits both walk templates for one transfer type. Code that sees just their declarations links
// against these copies, so a further transfer type used that way needs its own line below.
#define MIREL_INSTANTIATE_SCRIPT_FIELDS(Visitor)                                                   \
    template void TransferScriptFields<Visitor>(Visitor&, MonoObject*, MonoClass*);                \
    template bool TransferScriptFieldsOfClass<Visitor>(ScriptFieldWalkState&, Visitor&);
MIREL_INSTANTIATE_SCRIPT_FIELDS(TypeTreeTransfer)
MIREL_INSTANTIATE_SCRIPT_FIELDS(BinaryReadTransfer)
MIREL_INSTANTIATE_SCRIPT_FIELDS(BinaryWriteTransfer)
MIREL_INSTANTIATE_SCRIPT_FIELDS(RemapPPtrTransfer)
#undef MIREL_INSTANTIATE_SCRIPT_FIELDS
