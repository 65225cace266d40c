// The script-field walker: the serialized data of a script instance (MonoBehaviour, scriptable
// object) is its class's selected fields, found through the runtime's reflection on every
// transfer and walked in declaration order, base classes first. One walk, instantiated per visitor,
// so the type tree, the written stream and the read stream always describe the same values.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"

#include <string>

// The managed classes the walker compares against, looked up once per loaded engine assembly.
struct ScriptFieldClasses
{
    MonoImage* engineImage = nullptr;
    MonoClass* monoBehaviour = nullptr;
    MonoClass* scriptableObject = nullptr;
    MonoClass* multicastDelegate = nullptr;
    MonoClass* serializeField = nullptr;
    MonoClass* serializePrivateVariables = nullptr;
    MonoClass* vector2 = nullptr;
    MonoClass* vector3 = nullptr;
    MonoClass* vector4 = nullptr;
    MonoClass* rect = nullptr;
    MonoClass* quaternion = nullptr;
    MonoClass* matrix4x4 = nullptr;
    MonoClass* bounds = nullptr;
    MonoClass* color = nullptr;
    MonoClass* color32 = nullptr;
    MonoClass* layerMask = nullptr;
    // Engine value classes that point at a native record; null while the managed API lacks them.
    MonoClass* animationCurve = nullptr;
    MonoClass* gradient = nullptr;
    MonoClass* rectOffset = nullptr;
    MonoClass* guiStyle = nullptr;
};

// Null when no engine assembly is loaded (then no script field is transferred).
const ScriptFieldClasses* GetScriptFieldClasses();

// One class being walked. The instance is null only while the type tree describes the element
// class of an array of nested classes.
struct ScriptFieldWalkState
{
    MonoObject* instance = nullptr;
    MonoClass* klass = nullptr;
    bool serializePrivate = false;
    const ScriptFieldClasses* classes = nullptr;
    int depth = 0; // 0 for the script's own class and its bases; +1 per nested class level
};

enum
{
    kScriptFieldMetaFlag = 0x800,
    kScriptBoolMetaFlag = 0x100,
    kScriptVectorNodeFlag = 0x200000,
    // Nested classes are walked down to this depth; deeper ones end their holder's walk.
    kScriptFieldMaxNestingDepth = 7,
    // An array of nested classes may hold no bytes per element, so its stored count has no bound
    // from the data; counts above this and above the bytes left are refused as corrupt.
    kScriptClassArrayCountLimit = 1 << 16,
};

// Walks the instance's fields as the class sees them (the class and its bases up to, not
// including, MonoBehaviour or ScriptableObject).
template<class TransferFunction>
void TransferScriptFields(TransferFunction& transfer, MonoObject* instance, MonoClass* klass);

// The walk of one class with its bases; false when it ended early at the nesting depth limit.
template<class TransferFunction>
bool TransferScriptFieldsOfClass(ScriptFieldWalkState& state, TransferFunction& transfer);

bool HasSerializePrivateVariablesAttribute(MonoClass* klass);
bool FieldHasSerializeFieldAttribute(MonoClass* klass, MonoClassField* field, MonoClass* attribute);
// The field's value; a null one is replaced by a new object of the field class (default
// constructor run, an exception logged) and stored. Null when there is no holder.
MonoObject* GetOrCreateFieldObject(MonoClass* fieldClass, MonoClassField* field, MonoObject* holder);
// "PPtr<$" + the class name without namespace + ">"; any length of name fits.
std::string MakePPtrTypeName(MonoClass* klass);
