// The script-field walker's templates, included only where it is instantiated: the scripting
// host for the four engine visitors, the data builder for its JSON reader.
#pragma once

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Utilities/Gradient.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/Vector4.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace ScriptFieldDetail
{
// How one field or array element is transferred. The fixed-size kinds (bool to LayerMask) are
// stored in the field's memory exactly as they stream, except the matrix (see StreamValue).
enum Kind
{
    kSkip,
    kBool,
    kUInt8,
    kInt,
    kFloat,
    kDouble,
    kVector2,
    kVector3,
    kVector4,
    kRect,
    kQuaternion,
    kMatrix,
    kBounds,
    kColor,
    kColor32,
    kLayerMask,
    kString,
    kReference,
    kNestedClass,
    kArray,
    kList,
    kUnsupportedEnum,
    kRectOffset,
    kGUIStyle,
    kGradient,
    kAnimationCurve,
};

inline bool IsFixedSize(Kind kind) { return kind >= kBool && kind <= kLayerMask; }
// Stream bytes of a fixed-size kind (the same as its managed size).
int FixedSize(Kind kind);

// A field of the walked class; klassOut receives the field's class for references, nested
// classes, arrays and lists.
Kind ClassifyField(MonoType* type, MonoClass* walked, const ScriptFieldClasses& classes, MonoClass*& klassOut);
// An element class of an array or list field.
Kind ClassifyArrayElement(MonoClass* elementClass, const ScriptFieldClasses& classes);
// Serializable, not of the core library, and of a loaded script assembly.
bool QualifiesAsNestedClass(MonoClass* klass);
// A new object of the class with its default constructor run (an exception is logged).
MonoObject* NewScriptObject(MonoClass* klass);
// How a stored reference finds its object: already loaded only (descriptions), or loaded on
// demand from its file, by the threaded read on the loading thread.
enum ReferenceLoading
{
    kLoadedObjectsOnly,
    kLoadOnDemand,
    kLoadOnDemandThreaded,
};
// The wrapper of the object with the ID, or null for 0, for no object, and for an object that is
// not of the declared class (a field must never hold a value of another type).
MonoObject* ReferenceFromInstanceID(int instanceID, MonoClass* declared, ReferenceLoading loading = kLoadedObjectsOnly);
// The loading a read or writing-back remap visitor asks for through its options.
template<class T>
ReferenceLoading LoadingOf(T& transfer)
{
    return (transfer.GetFlags() & kThreadedSerializationFlag) ? kLoadOnDemandThreaded : kLoadOnDemand;
}
// A wrapper standing for an object of another file that is not loaded (while a description is
// built): of the object's own managed class when it is known (classID > 0) and fits the declared
// class, else of the declared class, carrying the instance ID only. Null with the reason set when
// the object's class does not fit the field or no wrapper class can be made.
MonoObject* UnloadedReferenceWrapper(int instanceID, int classID, MonoClass* declared, std::string& failure);
void LogUnsupportedEnum(const char* fieldName);
// Invokes GUIStyle.Apply on the instance when the walked class is GUIStyle itself.
void ApplyGUIStyleAfterRead(const ScriptFieldWalkState& state);

// The native record a managed RectOffset or GUIStyle points to (its first field), or null.
void* GetNativeRecord(MonoObject* object);
// GetOrCreateFieldObject, then the native record of the field's object; null without a holder.
void* GetFieldNativeObject(MonoClass* fieldClass, MonoClassField* field, MonoObject* holder);

MonoObject* GetReferenceField(MonoObject* holder, MonoClassField* field);
void SetReferenceField(MonoObject* holder, MonoClassField* field, MonoObject* value);
inline char* FieldMemory(MonoObject* holder, MonoClassField* field)
{
    return holder ? reinterpret_cast<char*>(holder) + mono_field_get_offset(field) : nullptr;
}

// An array field resolved: for a list, the list object and its item array and size fields.
struct ArrayField
{
    MonoClassField* arrayField = nullptr;
    MonoObject* arrayHolder = nullptr;
    MonoClass* elementClass = nullptr;
    int32_t* listSize = nullptr; // null for a plain array
    MonoObject* list = nullptr;  // the list object, stored back into the field after the transfer
};
// False for a generic instance other than the core library's List`1 (the field is skipped).
bool PrepareArrayField(Kind kind, MonoClass* fieldClass, MonoClassField* field, MonoObject* holder, ArrayField& out);
MonoArray* GetArray(const ArrayField& array);
void SetArray(const ArrayField& array, MonoArray* value);
// The count taken from the managed side: the list size, else the array length; never more than
// the array holds.
int ManagedCount(const ArrayField& array, MonoArray* managed);
MonoArray* NewArray(MonoClass* elementClass, int count);
char* ElementAddress(MonoArray* array, int index);
MonoObject* GetArrayReference(MonoArray* array, int index);
void SetArrayReference(MonoArray* array, int index, MonoObject* value);
std::string StringFromManaged(MonoObject* string);
MonoObject* ManagedFromString(const std::string& text);

template<class T> constexpr bool kIsTypeTree = std::is_same<T, TypeTreeTransfer>::value;
template<class T> constexpr bool kIsRead = std::is_same<T, BinaryReadTransfer>::value;
template<class T> constexpr bool kIsWrite = std::is_same<T, BinaryWriteTransfer>::value;
template<class T> constexpr bool kIsRemap = std::is_same<T, RemapPPtrTransfer>::value;
// Any other visitor is a reader of described values (the data builder's JSON reader): it fills
// engine values by field name and opens named scopes for nested objects and arrays.
template<class T> constexpr bool kIsValueReader = !kIsTypeTree<T> && !kIsRead<T> && !kIsWrite<T> && !kIsRemap<T>;

// ---- type tree ----

void TypeTreeLeaf(TypeTreeTransfer& transfer, const char* name, const char* typeName, int byteSize, int metaFlags);
// The node of a fixed-size kind, with the names, versions and flags of the engine's own types.
void TypeTreeValue(TypeTreeTransfer& transfer, const char* name, Kind kind, int metaFlags);
void TypeTreeReference(TypeTreeTransfer& transfer, const char* name, MonoClass* klass, int metaFlags);

// ---- streams ----

// The stream holds a matrix row by row while the managed memory is column-major (element
// (r, c) at float index r + 4c); every other fixed-size kind streams its memory as it is.
template<class T>
void StreamValue(T& transfer, Kind kind, char* memory)
{
    const int size = FixedSize(kind);
    if constexpr (kIsRead<T>)
    {
        if (kind == kMatrix)
        {
            float rows[16];
            transfer.ReadDirect(rows, sizeof(rows));
            float* columns = reinterpret_cast<float*>(memory);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    std::memcpy(&columns[r + 4 * c], &rows[r * 4 + c], sizeof(float));
        }
        else if (kind == kBool)
        {
            uint8_t byte = 0;
            transfer.ReadDirect(&byte, 1);
            *memory = byte != 0;
        }
        else
            transfer.ReadDirect(memory, size_t(size));
    }
    else if constexpr (kIsWrite<T>)
    {
        if (kind == kMatrix)
        {
            float rows[16];
            const float* columns = reinterpret_cast<const float*>(memory);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    std::memcpy(&rows[r * 4 + c], &columns[r + 4 * c], sizeof(float));
            transfer.WriteDirect(rows, sizeof(rows));
        }
        else
            transfer.WriteDirect(memory, size_t(size));
    }
}

// ---- described values (data builder) ----

// A layer mask as the engine describes it.
struct ScriptBitField
{
    uint32_t m_Bits = 0;
    static const char* GetTypeString() { return "BitField"; }
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(m_Bits, "m_Bits"); }
};

static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16, "vector layouts");
static_assert(sizeof(Quaternionf) == 16 && sizeof(Rectf) == 16 && sizeof(Matrix4x4f) == 64, "math layouts");
static_assert(sizeof(AABB) == 24 && sizeof(ColorRGBAf) == 16 && sizeof(ColorRGBA32) == 4, "bounds and colours");

// The managed value is copied into the engine type of the same layout, described, and copied back.
template<class Value, class T>
void ReadDescribedInto(T& transfer, const char* name, char* memory)
{
    Value value;
    std::memcpy(static_cast<void*>(&value), memory, sizeof(Value));
    if (name)
        transfer.Transfer(value, name);
    else
        transfer.TransferElement(value);
    std::memcpy(memory, static_cast<const void*>(&value), sizeof(Value));
}

// One value of a fixed-size kind read from a description into the field memory; a null name
// reads the current array element.
template<class T>
void ReadDescribedValue(T& transfer, const char* name, Kind kind, char* memory)
{
    switch (kind)
    {
    case kBool:
    {
        bool value = *memory != 0;
        if (name)
            transfer.Transfer(value, name);
        else
            transfer.TransferElement(value);
        *memory = value ? 1 : 0;
        break;
    }
    case kUInt8: ReadDescribedInto<uint8_t>(transfer, name, memory); break;
    case kInt: ReadDescribedInto<int32_t>(transfer, name, memory); break;
    case kFloat: ReadDescribedInto<float>(transfer, name, memory); break;
    case kDouble: ReadDescribedInto<double>(transfer, name, memory); break;
    case kVector2: ReadDescribedInto<Vector2f>(transfer, name, memory); break;
    case kVector3: ReadDescribedInto<Vector3f>(transfer, name, memory); break;
    case kVector4: ReadDescribedInto<Vector4f>(transfer, name, memory); break;
    case kRect: ReadDescribedInto<Rectf>(transfer, name, memory); break;
    case kQuaternion: ReadDescribedInto<Quaternionf>(transfer, name, memory); break;
    // Both the managed matrix and the engine's are column-major, named by row and column.
    case kMatrix: ReadDescribedInto<Matrix4x4f>(transfer, name, memory); break;
    case kBounds: ReadDescribedInto<AABB>(transfer, name, memory); break;
    case kColor: ReadDescribedInto<ColorRGBAf>(transfer, name, memory); break;
    case kColor32: ReadDescribedInto<ColorRGBA32>(transfer, name, memory); break;
    case kLayerMask: ReadDescribedInto<ScriptBitField>(transfer, name, memory); break;
    default: break;
    }
}

// The wrapper a described reference gives a field: a loaded object of this description, or one of
// another file; null with the reason set when it names neither or an object of another class.
template<class T>
MonoObject* DescribedReference(T& transfer, int instanceID, MonoClass* declared, std::string& failure)
{
    if (instanceID == 0)
        return nullptr;
    if (MonoObject* loaded = ReferenceFromInstanceID(instanceID, declared))
        return loaded;
    const int classID = transfer.UnloadedReferenceClassID(instanceID);
    if (classID == 0)
    {
        failure = "the referenced object is missing from this description or is not a " + std::string(mono_class_get_name(declared));
        return nullptr;
    }
    return UnloadedReferenceWrapper(instanceID, classID, declared, failure);
}

template<class T>
void TransferFixedField(T& transfer, const char* name, Kind kind, char* memory, int metaFlags)
{
    const bool oneByte = kind == kBool || kind == kUInt8;
    if constexpr (kIsTypeTree<T>)
    {
        TypeTreeValue(transfer, name, kind, metaFlags);
        if (oneByte)
            transfer.Align();
    }
    else if constexpr (kIsRead<T> || kIsWrite<T>)
    {
        StreamValue(transfer, kind, memory);
        if (oneByte)
            transfer.Align();
    }
    else if constexpr (kIsValueReader<T>)
    {
        if (memory)
            ReadDescribedValue(transfer, name, kind, memory);
    }
}

template<class T>
void TransferStringField(T& transfer, const char* name, MonoObject* holder, MonoClassField* field, int metaFlags)
{
    if constexpr (kIsTypeTree<T>)
    {
        std::string unused;
        transfer.TransferString(unused, name, metaFlags);
    }
    else if constexpr (kIsWrite<T>)
    {
        transfer.TransferString(StringFromManaged(GetReferenceField(holder, field)));
    }
    else if constexpr (kIsRead<T>)
    {
        std::string text;
        transfer.TransferString(text);
        SetReferenceField(holder, field, ManagedFromString(text));
    }
    else if constexpr (kIsValueReader<T>)
    {
        std::string text = StringFromManaged(GetReferenceField(holder, field));
        transfer.Transfer(text, name);
        SetReferenceField(holder, field, ManagedFromString(text));
    }
}

template<class T>
void TransferReferenceField(T& transfer, const char* name, MonoClass* klass, MonoObject* holder, MonoClassField* field,
                            int metaFlags)
{
    if constexpr (kIsTypeTree<T>)
    {
        TypeTreeReference(transfer, name, klass, metaFlags);
    }
    else if constexpr (kIsWrite<T>)
    {
        transfer.TransferPPtrInstanceID(GetInstanceIDFromScriptingWrapper(GetReferenceField(holder, field)));
    }
    else if constexpr (kIsRead<T>)
    {
        const int instanceID = transfer.TransferPPtrInstanceID();
        SetReferenceField(holder, field, ReferenceFromInstanceID(instanceID, klass, LoadingOf(transfer)));
    }
    else if constexpr (kIsRemap<T>)
    {
        const int instanceID = GetInstanceIDFromScriptingWrapper(GetReferenceField(holder, field));
        const int remapped = transfer.RemapInstanceID(instanceID, kScriptFieldMetaFlag);
        if (transfer.IsReadingPPtr())
            SetReferenceField(holder, field, ReferenceFromInstanceID(remapped, klass, LoadingOf(transfer)));
    }
    else if constexpr (kIsValueReader<T>)
    {
        PPtr<Object> reference;
        reference.SetInstanceID(GetInstanceIDFromScriptingWrapper(GetReferenceField(holder, field)));
        const int before = reference.GetInstanceID();
        transfer.Transfer(reference, name);
        if (reference.GetInstanceID() != before)
        {
            std::string failure;
            MonoObject* wrapper = DescribedReference(transfer, reference.GetInstanceID(), klass, failure);
            if (!failure.empty())
                transfer.FailField(name, failure);
            SetReferenceField(holder, field, wrapper);
        }
    }
}


// ---- GUIStyle and RectOffset records ----

template<class T>
void GUIInt(T& transfer, const char* name, int32_t& value, const char* typeName = "int")
{
    if constexpr (kIsTypeTree<T>)
        TypeTreeLeaf(transfer, name, typeName, 4, 0);
    else if constexpr (kIsRead<T>)
        transfer.ReadDirect(&value, 4);
    else if constexpr (kIsWrite<T>)
        transfer.WriteDirect(&value, 4);
    else if constexpr (kIsValueReader<T>)
        transfer.Transfer(value, name);
}

template<class T>
void GUIFloat(T& transfer, const char* name, float& value)
{
    if constexpr (kIsTypeTree<T>)
        TypeTreeLeaf(transfer, name, "float", 4, 0);
    else if constexpr (kIsRead<T>)
        transfer.ReadDirect(&value, 4);
    else if constexpr (kIsWrite<T>)
        transfer.WriteDirect(&value, 4);
    else if constexpr (kIsValueReader<T>)
        transfer.Transfer(value, name);
}

template<class T>
void GUIBool(T& transfer, const char* name, bool& value)
{
    if constexpr (kIsTypeTree<T>)
        TypeTreeLeaf(transfer, name, "bool", 1, 0);
    else if constexpr (kIsRead<T>)
    {
        uint8_t byte = 0;
        transfer.ReadDirect(&byte, 1);
        value = byte != 0;
    }
    else if constexpr (kIsWrite<T>)
    {
        uint8_t byte = value ? 1 : 0;
        transfer.WriteDirect(&byte, 1);
    }
    else if constexpr (kIsValueReader<T>)
        transfer.Transfer(value, name);
}

// A reference member held as an instance ID.
template<class T>
void GUIReference(T& transfer, const char* name, const char* typeName, int32_t& instanceID)
{
    if constexpr (kIsTypeTree<T>)
    {
        transfer.BeginTransfer(name, typeName, nullptr, 0);
        TypeTreeLeaf(transfer, "m_FileID", "SInt32", 4, 1);
        TypeTreeLeaf(transfer, "m_PathID", "SInt32", 4, 1);
        transfer.EndTransfer();
    }
    else if constexpr (kIsRead<T>)
        instanceID = transfer.TransferPPtrInstanceID();
    else if constexpr (kIsWrite<T>)
        transfer.TransferPPtrInstanceID(instanceID);
    else if constexpr (kIsRemap<T>)
    {
        const int remapped = transfer.RemapInstanceID(instanceID, 0);
        if (transfer.IsReadingPPtr())
            instanceID = remapped;
    }
    else if constexpr (kIsValueReader<T>)
    {
        PPtr<Object> reference;
        reference.SetInstanceID(instanceID);
        transfer.Transfer(reference, name);
        instanceID = reference.GetInstanceID();
    }
}

template<class T>
void GUIValue(T& transfer, const char* name, Kind kind, void* memory)
{
    if constexpr (kIsTypeTree<T>)
        TypeTreeValue(transfer, name, kind, 0);
    else if constexpr (kIsRead<T> || kIsWrite<T>)
        StreamValue(transfer, kind, static_cast<char*>(memory));
    else if constexpr (kIsValueReader<T>)
        ReadDescribedValue(transfer, name, kind, static_cast<char*>(memory));
}

// A named node around members: a type-tree node, a described object, or nothing in a stream.
template<class T, class Body>
void GUINode(T& transfer, const char* name, const char* typeName, int metaFlags, Body body)
{
    if constexpr (kIsTypeTree<T>)
    {
        transfer.BeginTransfer(name, typeName, nullptr, metaFlags);
        body();
        transfer.EndTransfer();
    }
    else if constexpr (kIsValueReader<T>)
    {
        if (transfer.BeginDescribedObject(name))
        {
            body();
            transfer.EndDescribedObject();
        }
    }
    else
        body();
}

// The four 32-bit values in the order left, right, top, bottom.
template<class T>
void TransferRecordMembers(T& transfer, RectOffset& offset)
{
    GUIInt(transfer, "m_Left", offset.left);
    GUIInt(transfer, "m_Right", offset.right);
    GUIInt(transfer, "m_Top", offset.top);
    GUIInt(transfer, "m_Bottom", offset.bottom);
}

// The 26 members of a style in their fixed order; after the name a style always streams 308
// bytes. The remap visitor sees the eight backgrounds, then the font.
template<class T>
void TransferRecordMembers(T& transfer, GUIStyle& style)
{
    if constexpr (kIsTypeTree<T>)
    {
        transfer.TransferString(style.m_Name, "m_Name", 0);
        transfer.Align();
    }
    else if constexpr (kIsRead<T> || kIsWrite<T>)
        transfer.TransferString(style.m_Name);
    else if constexpr (kIsValueReader<T>)
        transfer.Transfer(style.m_Name, "m_Name");
    for (int i = 0; i < 8; ++i)
    {
        GUIStyleState& state = style.m_States[i];
        GUINode(transfer, GUIStyleStateName(i), "GUIStyleState", 0, [&] {
            GUIReference(transfer, "m_Background", "PPtr<Texture2D>", state.m_Background);
            GUIValue(transfer, "m_TextColor", kColor, &state.m_TextColor);
        });
    }
    GUINode(transfer, "m_Border", "RectOffset", 0, [&] { TransferRecordMembers(transfer, style.m_Border); });
    GUINode(transfer, "m_Margin", "RectOffset", 0, [&] { TransferRecordMembers(transfer, style.m_Margin); });
    GUINode(transfer, "m_Padding", "RectOffset", 0, [&] { TransferRecordMembers(transfer, style.m_Padding); });
    GUINode(transfer, "m_Overflow", "RectOffset", 0, [&] { TransferRecordMembers(transfer, style.m_Overflow); });
    GUIReference(transfer, "m_Font", "PPtr<Font>", style.m_Font);
    GUIInt(transfer, "m_FontSize", style.m_FontSize);
    GUIInt(transfer, "m_FontStyle", style.m_FontStyle);
    GUIInt(transfer, "m_Alignment", style.m_Alignment);
    GUIBool(transfer, "m_WordWrap", style.m_WordWrap);
    GUIBool(transfer, "m_RichText", style.m_RichText);
    transfer.Align();
    GUIInt(transfer, "m_TextClipping", style.m_TextClipping);
    GUIInt(transfer, "m_ImagePosition", style.m_ImagePosition);
    GUIValue(transfer, "m_ContentOffset", kVector2, &style.m_ContentOffset);
    GUIFloat(transfer, "m_FixedWidth", style.m_FixedWidth);
    GUIFloat(transfer, "m_FixedHeight", style.m_FixedHeight);
    GUIBool(transfer, "m_StretchWidth", style.m_StretchWidth);
    GUIBool(transfer, "m_StretchHeight", style.m_StretchHeight);
    transfer.Align();
}

template<class T, class V>
void GUIScalar(T& transfer, const char* name, const char* typeName, V& value)
{
    if constexpr (kIsTypeTree<T>)
        TypeTreeLeaf(transfer, name, typeName, int(sizeof(V)), 0);
    else if constexpr (kIsRead<T>)
        transfer.ReadDirect(&value, sizeof(V));
    else if constexpr (kIsWrite<T>)
        transfer.WriteDirect(&value, sizeof(V));
    else if constexpr (kIsValueReader<T>)
        transfer.Transfer(value, name);
}

// The gradient's own layout: eight packed colours, eight colour-key and eight alpha-key times,
// the two key counts, aligned. Counts read from a file are brought into 2..8.
template<class T>
void TransferRecordMembers(T& transfer, Gradient& gradient)
{
    static const char* const kKeyNames[Gradient::kMaxKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[Gradient::kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                                    "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[Gradient::kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                                    "atime4", "atime5", "atime6", "atime7"};
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        GUINode(transfer, kKeyNames[i], "ColorRGBA", 0, [&] {
            uint32_t rgba = gradient.m_Keys[i].GetUInt32();
            GUIScalar(transfer, "rgba", "UInt32", rgba);
            gradient.m_Keys[i].SetUInt32(rgba);
        });
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        GUIScalar(transfer, kColorTimeNames[i], "UInt16", gradient.m_ColorTimes[i]);
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        GUIScalar(transfer, kAlphaTimeNames[i], "UInt16", gradient.m_AlphaTimes[i]);
    GUIScalar(transfer, "m_NumColorKeys", "UInt8", gradient.m_NumColorKeys);
    GUIScalar(transfer, "m_NumAlphaKeys", "UInt8", gradient.m_NumAlphaKeys);
    transfer.Align();
    if constexpr (kIsRead<T> || kIsValueReader<T>)
        gradient.ValidateKeyCounts();
}

// The curve's own layout: the keys (time, value and the two slopes), then the stored wrap codes
// before the first and after the last key. A description must give keys in time order and wrap
// codes the engine knows; a stream read brings stored codes into range itself.
template<class T>
void TransferRecordMembers(T& transfer, AnimationCurve& curve)
{
    if constexpr (kIsRemap<T>)
        return;
    else
    {
        curve.Transfer(transfer);
        if constexpr (kIsValueReader<T>)
        {
            const int wraps[2] = {curve.GetPreInfinityInternal(), curve.GetPostInfinityInternal()};
            const char* const wrapNames[2] = {"m_PreInfinity", "m_PostInfinity"};
            for (int i = 0; i < 2; ++i)
                if (wraps[i] != AnimationCurve::kInternalPingPong && wraps[i] != AnimationCurve::kInternalRepeat &&
                    wraps[i] != AnimationCurve::kInternalClamp)
                    transfer.FailField(wrapNames[i], "a wrap code is 0 (ping-pong), 1 (loop) or 2 (clamp), got " +
                                                         std::to_string(wraps[i]));
            for (int i = 1; i < curve.GetKeyCount(); ++i)
                if (!(curve.GetKey(i).time >= curve.GetKey(i - 1).time))
                    transfer.FailField("m_Curve", "key " + std::to_string(i) + " lies before key " + std::to_string(i - 1) +
                                                      ": keys are given in time order");
        }
        if constexpr (kIsRead<T> || kIsValueReader<T>)
            curve.InvalidateCache();
    }
}

template<class Record> constexpr const char* RecordTypeName();
template<> constexpr const char* RecordTypeName<RectOffset>() { return "RectOffset"; }
template<> constexpr const char* RecordTypeName<GUIStyle>() { return "GUIStyle"; }
template<> constexpr const char* RecordTypeName<Gradient>() { return "GradientNEW"; }
template<> constexpr const char* RecordTypeName<AnimationCurve>() { return "AnimationCurve"; }

// A single RectOffset or GUIStyle field: the members of the native record behind the field's
// object (made when the field is null). A RectOffset holds no reference for the remap visitor.
template<class T, class Record>
void TransferRecordField(T& transfer, const char* name, MonoClass* klass, MonoClassField* field, MonoObject* holder)
{
    Record* native = static_cast<Record*>(GetFieldNativeObject(klass, field, holder));
    Record fallback; // keeps the stream in step when there is no record
    Record& record = native ? *native : fallback;
    if constexpr (kIsRemap<T>)
    {
        if constexpr (std::is_same<Record, GUIStyle>::value)
        {
            transfer.PushMetaFlag(kScriptFieldMetaFlag);
            TransferRecordMembers(transfer, record);
            transfer.PopMetaFlag();
        }
    }
    else
        GUINode(transfer, name, RecordTypeName<Record>(), kScriptFieldMetaFlag, [&] { TransferRecordMembers(transfer, record); });
}

// Arrays of RectOffset or GUIStyle: elements without header; a read or described element gets a
// new object whose native record receives the values.
template<class T, class Record>
void TransferRecordArray(T& transfer, const char* name, const ArrayField& array)
{
    if constexpr (kIsTypeTree<T>)
    {
        transfer.BeginTransfer(name, "vector", nullptr, kScriptFieldMetaFlag);
        transfer.BeginArrayTransfer("Array", "Array", nullptr, 0);
        Record element;
        GUINode(transfer, "data", RecordTypeName<Record>(), 0, [&] { TransferRecordMembers(transfer, element); });
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (kIsWrite<T>)
    {
        MonoArray* managed = GetArray(array);
        int32_t count = ManagedCount(array, managed);
        transfer.WriteDirect(&count, sizeof(count));
        for (int i = 0; i < count; ++i)
        {
            Record* native = static_cast<Record*>(GetNativeRecord(GetArrayReference(managed, i)));
            Record empty; // a null element is written as a default record
            TransferRecordMembers(transfer, native ? *native : empty);
        }
    }
    else if constexpr (kIsRemap<T>)
    {
        if constexpr (std::is_same<Record, GUIStyle>::value)
        {
            MonoArray* managed = GetArray(array);
            const int count = ManagedCount(array, managed);
            transfer.PushMetaFlag(kScriptFieldMetaFlag);
            for (int i = 0; i < count; ++i)
                if (Record* native = static_cast<Record*>(GetNativeRecord(GetArrayReference(managed, i))))
                    TransferRecordMembers(transfer, *native);
            transfer.PopMetaFlag();
        }
    }
    else
    {
        int32_t count;
        if constexpr (kIsRead<T>)
            count = transfer.ReadCount(std::is_same<Record, GUIStyle>::value ? 4 + 308 : 16);
        else
        {
            count = transfer.BeginDescribedArray(name);
            if (count < 0)
                return;
        }
        MonoArray* managed = NewArray(array.elementClass, count);
        for (int i = 0; managed && i < count; ++i)
        {
            MonoObject* item = NewScriptObject(array.elementClass);
            SetArrayReference(managed, i, item);
            Record* native = static_cast<Record*>(GetNativeRecord(item));
            Record unused;
            Record& record = native ? *native : unused;
            if constexpr (kIsRead<T>)
                TransferRecordMembers(transfer, record);
            else
            {
                transfer.BeginDescribedElement(i);
                transfer.BeginDescribedObjectElement();
                TransferRecordMembers(transfer, record);
                transfer.EndDescribedObjectElement();
                transfer.EndDescribedElement();
            }
        }
        if constexpr (kIsValueReader<T>)
            transfer.EndDescribedArray();
        SetArray(array, managed);
        if (array.listSize)
            *array.listSize = managed ? count : 0;
    }
}

// ---- arrays and lists ----

void TypeTreeArrayElement(TypeTreeTransfer& transfer, Kind kind, MonoClass* elementClass);

// Arrays of engine values, strings and references (not of nested classes).
template<class T>
void TransferValueArray(T& transfer, const char* name, Kind kind, const ArrayField& array, int metaFlags)
{
    const bool oneByte = kind == kBool || kind == kUInt8;
    if constexpr (kIsTypeTree<T>)
    {
        transfer.BeginTransfer(name, "vector", nullptr, metaFlags | (kind == kBool ? kScriptBoolMetaFlag : 0));
        transfer.BeginArrayTransfer("Array", "Array", nullptr, 0);
        TypeTreeArrayElement(transfer, kind, array.elementClass);
        transfer.EndArrayTransfer();
        if (oneByte)
            transfer.Align();
        transfer.EndTransfer();
    }
    else if constexpr (kIsWrite<T>)
    {
        MonoArray* managed = GetArray(array);
        int32_t count = ManagedCount(array, managed);
        transfer.WriteDirect(&count, sizeof(count));
        for (int i = 0; i < count; ++i)
        {
            if (IsFixedSize(kind))
                StreamValue(transfer, kind, ElementAddress(managed, i));
            else if (kind == kString)
                transfer.TransferString(StringFromManaged(GetArrayReference(managed, i)));
            else
                transfer.TransferPPtrInstanceID(GetInstanceIDFromScriptingWrapper(GetArrayReference(managed, i)));
        }
        if (oneByte)
            transfer.Align();
    }
    else if constexpr (kIsRead<T>)
    {
        size_t minimum = IsFixedSize(kind) ? size_t(FixedSize(kind)) : kind == kString ? 4 : 8;
        int32_t count = transfer.ReadCount(minimum);
        MonoArray* managed = NewArray(array.elementClass, count);
        if (!managed)
            count = 0;
        for (int i = 0; i < count; ++i)
        {
            if (IsFixedSize(kind))
                StreamValue(transfer, kind, ElementAddress(managed, i));
            else if (kind == kString)
            {
                std::string text;
                transfer.TransferString(text);
                SetArrayReference(managed, i, ManagedFromString(text));
            }
            else
                SetArrayReference(managed, i,
                                  ReferenceFromInstanceID(transfer.TransferPPtrInstanceID(), array.elementClass, LoadingOf(transfer)));
        }
        if (oneByte)
            transfer.Align();
        SetArray(array, managed);
        if (array.listSize)
            *array.listSize = count;
    }
    else if constexpr (kIsRemap<T>)
    {
        if (kind != kReference)
            return;
        MonoArray* managed = GetArray(array);
        const int count = ManagedCount(array, managed);
        std::vector<int> ids(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            ids[size_t(i)] = GetInstanceIDFromScriptingWrapper(GetArrayReference(managed, i));
        transfer.PushMetaFlag(kScriptFieldMetaFlag);
        for (int& id : ids)
            id = transfer.RemapInstanceID(id, 0);
        transfer.PopMetaFlag();
        if (!transfer.IsReadingPPtr())
            return;
        MonoArray* written = NewArray(array.elementClass, count);
        if (!written)
            return;
        for (int i = 0; i < count; ++i)
            SetArrayReference(written, i, ReferenceFromInstanceID(ids[size_t(i)], array.elementClass, LoadingOf(transfer)));
        SetArray(array, written);
        if (array.listSize)
            *array.listSize = count;
    }
    else if constexpr (kIsValueReader<T>)
    {
        int count = transfer.BeginDescribedArray(name);
        if (count < 0)
            return;
        MonoArray* managed = NewArray(array.elementClass, count);
        for (int i = 0; managed && i < count; ++i)
        {
            transfer.BeginDescribedElement(i);
            if (IsFixedSize(kind))
                ReadDescribedValue(transfer, nullptr, kind, ElementAddress(managed, i));
            else if (kind == kString)
            {
                std::string text;
                transfer.TransferElement(text);
                SetArrayReference(managed, i, ManagedFromString(text));
            }
            else
            {
                PPtr<Object> reference;
                transfer.TransferElement(reference);
                std::string failure;
                MonoObject* wrapper = DescribedReference(transfer, reference.GetInstanceID(), array.elementClass, failure);
                if (!failure.empty())
                    transfer.FailElement(failure);
                SetArrayReference(managed, i, wrapper);
            }
            transfer.EndDescribedElement();
        }
        transfer.EndDescribedArray();
        SetArray(array, managed);
        if (array.listSize)
            *array.listSize = managed ? count : 0;
    }
}

template<class T>
void TransferClassArray(T& transfer, const char* name, const ScriptFieldWalkState& holderState, const ArrayField& array)
{
    ScriptFieldWalkState element;
    element.klass = array.elementClass;
    element.serializePrivate = HasSerializePrivateVariablesAttribute(array.elementClass);
    element.classes = holderState.classes;
    element.depth = holderState.depth + 1;

    if constexpr (kIsTypeTree<T>)
    {
        transfer.BeginTransfer(name, mono_class_get_name(array.elementClass), nullptr, kScriptFieldMetaFlag);
        transfer.BeginArrayTransfer("Array", "Array", nullptr, 0);
        transfer.BeginTransfer("data", "Generic Mono", nullptr, 0);
        TransferScriptFieldsOfClass(element, transfer);
        transfer.EndTransfer();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
        return;
    }
    else
    {
        MonoArray* managed = GetArray(array);
        int32_t count = 0;
        if constexpr (kIsRead<T>)
        {
            count = transfer.ReadCount(0);
            if (count > kScriptClassArrayCountLimit && size_t(count) > transfer.GetCache().BytesLeft())
            {
                transfer.GetCache().FailCorrupt("script class array count larger than the data can hold");
                count = 0;
            }
            const int length = managed ? int(mono_array_length(managed)) : 0;
            const bool replace = array.listSize ? (!managed || length < count || *array.listSize > count)
                                                : (!managed || length != count);
            if (replace)
            {
                managed = NewArray(array.elementClass, count);
                SetArray(array, managed);
            }
            if (array.listSize)
                *array.listSize = managed ? count : 0;
            if (!managed)
                count = 0;
        }
        else if constexpr (kIsValueReader<T>)
        {
            count = transfer.BeginDescribedArray(name);
            if (count < 0)
                return;
            const int length = managed ? int(mono_array_length(managed)) : 0;
            if (!managed || length != count)
            {
                managed = NewArray(array.elementClass, count);
                SetArray(array, managed);
            }
            if (array.listSize)
                *array.listSize = managed ? count : 0;
            if (!managed)
                count = 0;
        }
        else
        {
            count = ManagedCount(array, managed);
            if constexpr (kIsWrite<T>)
                transfer.WriteDirect(&count, sizeof(count));
            else
                transfer.PushMetaFlag(kScriptFieldMetaFlag);
        }

        for (int i = 0; i < count; ++i)
        {
            MonoObject* item = GetArrayReference(managed, i);
            if (!item)
            {
                item = NewScriptObject(array.elementClass);
                SetArrayReference(managed, i, item);
            }
            element.instance = item;
            if constexpr (kIsValueReader<T>)
            {
                transfer.BeginDescribedElement(i);
                transfer.BeginDescribedObjectElement();
                TransferScriptFieldsOfClass(element, transfer);
                transfer.EndDescribedObjectElement();
                transfer.EndDescribedElement();
            }
            else
                TransferScriptFieldsOfClass(element, transfer);
        }

        if constexpr (kIsRemap<T>)
            transfer.PopMetaFlag();
        if constexpr (kIsValueReader<T>)
            transfer.EndDescribedArray();
    }
}

template<class TransferFunction>
void TransferArrayField(TransferFunction& transfer, const char* name, Kind fieldKind, MonoClass* fieldClass,
                        MonoClassField* field, const ScriptFieldWalkState& state)
{
    ArrayField array;
    if (!PrepareArrayField(fieldKind, fieldClass, field, state.instance, array))
        return;
    const Kind element = ClassifyArrayElement(array.elementClass, *state.classes);
    if (element == kUnsupportedEnum)
    {
        LogUnsupportedEnum(name);
        return;
    }
    if (element == kSkip)
        return;
    if (element == kRectOffset)
        TransferRecordArray<TransferFunction, RectOffset>(transfer, name, array);
    else if (element == kGUIStyle)
        TransferRecordArray<TransferFunction, GUIStyle>(transfer, name, array);
    else if (element == kNestedClass)
    {
        // The depth of the holder decides; a class that does not qualify was already refused.
        if (state.depth > kScriptFieldMaxNestingDepth)
            return;
        TransferClassArray(transfer, name, state, array);
    }
    else
        TransferValueArray(transfer, name, element, array, kScriptFieldMetaFlag);
    // A list created for a null field is kept, in every visitor.
    if (array.list && state.instance)
        SetReferenceField(state.instance, field, array.list);
}

// ---- the class walk ----

template<class T>
void TransferNestedClassField(T& transfer, const char* name, MonoClass* klass, MonoClassField* field,
                              const ScriptFieldWalkState& state)
{
    ScriptFieldWalkState nested;
    nested.instance = GetOrCreateFieldObject(klass, field, state.instance);
    nested.klass = klass;
    nested.serializePrivate = HasSerializePrivateVariablesAttribute(klass);
    nested.classes = state.classes;
    nested.depth = state.depth + 1;
    if constexpr (kIsTypeTree<T>)
    {
        transfer.BeginTransfer(name, mono_class_get_name(klass), nullptr, kScriptFieldMetaFlag);
        TransferScriptFieldsOfClass(nested, transfer);
        transfer.EndTransfer();
    }
    else if constexpr (kIsValueReader<T>)
    {
        if (transfer.BeginDescribedObject(name))
        {
            TransferScriptFieldsOfClass(nested, transfer);
            transfer.EndDescribedObject();
        }
    }
    else
        TransferScriptFieldsOfClass(nested, transfer);
}

// Static, init-only and NotSerialized fields never take part; non-public ones only with
// SerializeField or on a class marked SerializePrivateVariables.
bool IsFieldSelected(const ScriptFieldWalkState& state, MonoClassField* field);
} // namespace ScriptFieldDetail

template<class TransferFunction>
bool TransferScriptFieldsOfClass(ScriptFieldWalkState& state, TransferFunction& transfer)
{
    using namespace ScriptFieldDetail;
    const ScriptFieldClasses& classes = *state.classes;

    MonoClass* parent = mono_class_get_parent(state.klass);
    if (parent && parent != classes.monoBehaviour && parent != classes.scriptableObject)
    {
        ScriptFieldWalkState base = state;
        base.klass = parent;
        base.serializePrivate = HasSerializePrivateVariablesAttribute(parent);
        // The base's early end stops only the base's own walk.
        TransferScriptFieldsOfClass(base, transfer);
    }

    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(state.klass, &iterator))
    {
        if (!IsFieldSelected(state, field))
            continue;
        const char* name = mono_field_get_name(field);
        MonoClass* fieldClass = nullptr;
        const Kind kind = ClassifyField(mono_field_get_type(field), state.klass, classes, fieldClass);
        switch (kind)
        {
        case kSkip:
            break;
        case kUnsupportedEnum:
            LogUnsupportedEnum(name);
            break;
        case kString:
            TransferStringField(transfer, name, state.instance, field, kScriptFieldMetaFlag);
            break;
        case kReference:
            TransferReferenceField(transfer, name, fieldClass, state.instance, field, kScriptFieldMetaFlag);
            break;
        case kNestedClass:
            if (state.depth > kScriptFieldMaxNestingDepth)
                return false;
            if (QualifiesAsNestedClass(fieldClass))
                TransferNestedClassField(transfer, name, fieldClass, field, state);
            break;
        case kArray:
        case kList:
            TransferArrayField(transfer, name, kind, fieldClass, field, state);
            break;
        case kRectOffset:
            TransferRecordField<TransferFunction, RectOffset>(transfer, name, fieldClass, field, state.instance);
            break;
        case kGUIStyle:
            TransferRecordField<TransferFunction, GUIStyle>(transfer, name, fieldClass, field, state.instance);
            break;
        case kGradient:
            TransferRecordField<TransferFunction, Gradient>(transfer, name, fieldClass, field, state.instance);
            break;
        case kAnimationCurve:
            TransferRecordField<TransferFunction, AnimationCurve>(transfer, name, fieldClass, field, state.instance);
            break;
        default:
            TransferFixedField(transfer, name, kind, FieldMemory(state.instance, field),
                               kScriptFieldMetaFlag | (kind == kBool ? kScriptBoolMetaFlag : 0));
            break;
        }
    }

    if constexpr (kIsRead<TransferFunction>)
        ApplyGUIStyleAfterRead(state);
    else if constexpr (kIsRemap<TransferFunction>)
    {
        if (transfer.IsReadingPPtr())
            ApplyGUIStyleAfterRead(state);
    }
    return true;
}

template<class TransferFunction>
void TransferScriptFields(TransferFunction& transfer, MonoObject* instance, MonoClass* klass)
{
    const ScriptFieldClasses* classes = GetScriptFieldClasses();
    if (!classes || !klass)
        return;
    ScriptFieldWalkState state;
    state.instance = instance;
    state.klass = klass;
    state.serializePrivate = HasSerializePrivateVariablesAttribute(klass);
    state.classes = classes;
    state.depth = 0;
    TransferScriptFieldsOfClass(state, transfer);
}
