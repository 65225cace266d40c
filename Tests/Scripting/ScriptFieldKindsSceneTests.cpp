// The ScriptFieldKinds test scene as the data builder wrote it: every script field kind a
// description can give (plain values, engine value types, enums, nested classes at every depth
// the walker allows, arrays and lists of them, curves, gradients, styles and offsets, references
// into the scene and into another built file) is read back by the engine and compared, field by
// field, with the description; then written and read again.
#include "Tests/Scripting/ScriptingTestHost.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptFieldTransferImpl.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using nlohmann::json;

namespace
{
// Used to open the file, to label its objects in ReferenceNames and to rewrite the description in
// Canonical. The last two must agree, or references into the shared file no longer compare equal.
const char* const kSharedFile = "shared.assets";

// Which description reference each loaded object's instance ID stands for.
std::map<int, json>& ReferenceNames()
{
    // One map for the whole process, because the describing functions are free functions and
    // static members with no context argument. The test fills it before the first comparison and
    // empties it at its end.
    static std::map<int, json> names;
    return names;
}

// Instance ID 0 becomes JSON null, which is how a description gives an empty reference. An ID that
// was never registered becomes a text with its number, so the comparison fails with a readable
// message instead of throwing here.
json ReferenceFor(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    auto found = ReferenceNames().find(instanceID);
    return found != ReferenceNames().end() ? found->second : json("unknown instance " + std::to_string(instanceID));
}

// Gives an engine value in the form a description gives it, member by member under the names the
// value's own transfer uses. It stands where the engine's record members expect a reader of
// described values, so the same member lists describe curves, gradients and styles.
class DescribingTransfer
{
public:
    json out = json::object();

    bool IsReading() const { return false; }
    // Claims to be writing, so a value's transfer that branches on direction takes its writing
    // side and has its members read out rather than replaced.
    bool IsWriting() const { return true; }
    int GetFlags() const { return 0; }
    // Versions and padding have no counterpart in a description, so this call and Align do
    // nothing.
    void SetVersion(int) {}
    void Align() {}

    template<class T>
    void Transfer(T& value, const char* name, int = 0)
    {
        Scope()[name] = Describe(value);
    }
    // Record members are always named; elements never reach here.
    template<class T>
    void TransferElement(T&) {}
    // Opens a nested object: members transferred from now on land under this name until the
    // matching EndDescribedObject. Calls must pair up, since Scope follows whatever names are
    // still open.
    bool BeginDescribedObject(const char* name)
    {
        Scope()[name] = json::object();
        m_Open.push_back(name);
        return true;
    }
    void EndDescribedObject() { m_Open.pop_back(); }
    // A member that cannot be transferred ends the test with an exception, so no half-filled
    // description is ever compared.
    [[noreturn]] void FailField(const char* name, const std::string& reason)
    {
        throw std::runtime_error(std::string(name) + ": " + reason);
    }

    // Picks the JSON form at compile time. Plain values and strings go in as they are, references
    // through ReferenceFor, containers element by element. Whatever is left must have a Transfer
    // method of its own and is visited by a fresh DescribingTransfer, so its member names start
    // from an empty object and not inside the caller's open scopes.
    template<class T>
    static json Describe(T& value)
    {
        if constexpr (std::is_same<T, bool>::value)
            return value;
        else if constexpr (std::is_arithmetic<T>::value)
            return value;
        else if constexpr (std::is_same<T, std::string>::value)
            return value;
        else if constexpr (IsPPtr<T>::value)
            return ReferenceFor(value.GetInstanceID());
        else if constexpr (ContainerTraits<T>::kIsContainer)
        {
            json array = json::array();
            for (auto& element : value)
                array.push_back(Describe(element));
            return array;
        }
        else
        {
            DescribingTransfer nested;
            value.Transfer(nested);
            return nested.out;
        }
    }

private:
    // Finds the innermost open object by following the open names down from out on each call. With
    // "a" and "b" open, in that order, the result is out["a"]["b"]; with nothing open it is out
    // itself.
    json& Scope()
    {
        json* scope = &out;
        for (const std::string& name : m_Open)
            scope = &(*scope)[name];
        return *scope;
    }
    std::vector<std::string> m_Open;
};

// Reads a managed struct as its engine counterpart by copying sizeof(Value) bytes. This holds only
// while both sides lay out the same members in the same order. Describe takes a non-const
// reference, so it works on the copy and the managed memory stays as it was.
template<class Value>
json DescribeMemory(const char* memory)
{
    Value value;
    std::memcpy(static_cast<void*>(&value), memory, sizeof(Value));
    return DescribingTransfer::Describe(value);
}

// For managed objects that only wrap a native record. Without a record the result is a plain text,
// which can never match the object a description gives and so turns up in the failure message.
template<class Record>
json DescribeRecord(MonoObject* object)
{
    Record* record = static_cast<Record*>(ScriptFieldDetail::GetNativeRecord(object));
    if (!record)
        return "no native record";
    DescribingTransfer transfer;
    ScriptFieldDetail::TransferRecordMembers(transfer, *record);
    return transfer.out;
}

json DescribeValue(MonoType* type, const char* memory, const json& expected);

// The members of a managed object that the description names.
json DescribeObjectFields(MonoObject* object, const json& expected)
{
    if (!object)
        return nullptr;
    json out = json::object();
    MonoClass* klass = mono_object_get_class(object);
    for (const auto& member : expected.items())
    {
        MonoClassField* field = nullptr;
        // The search starts at the object's own class and climbs, so fields declared in a base
        // class are found and the most derived declaration of a name wins.
        for (MonoClass* walked = klass; walked && !field; walked = mono_class_get_parent(walked))
            field = mono_class_get_field_from_name(walked, member.key().c_str());
        // The field offset of a managed object counts from the start of the object, header
        // included, so adding it to the object pointer gives the field's storage.
        if (!field)
            out[member.key()] = "no such managed field";
        else
            out[member.key()] = DescribeValue(mono_field_get_type(field), reinterpret_cast<const char*>(object) +
                                                                             mono_field_get_offset(field), member.value());
    }
    return out;
}

// The count comes separately because a list's item array can be longer than the list. A null array
// gives an empty JSON array. Elements past the end of the description are described against JSON
// null, and the differing lengths then make Matches fail.
json DescribeArray(MonoClass* elementClass, MonoArray* array, int count, const json& expected)
{
    json out = json::array();
    // The step between elements is the size of a reference for classes and the size of the value
    // for structs, which is also the form of storage DescribeValue expects.
    const int size = mono_class_array_element_size(elementClass);
    for (int i = 0; array && i < count; ++i)
        out.push_back(DescribeValue(mono_class_get_type(elementClass), mono_array_addr_with_size(array, size, size_t(i)),
                                    expected.is_array() && size_t(i) < expected.size() ? expected[size_t(i)] : json()));
    return out;
}

// The value at memory (the field's or element's storage: the value itself, or the reference for
// objects), in the form its description gives.
json DescribeValue(MonoType* type, const char* memory, const json& expected)
{
    const ScriptFieldClasses& classes = *GetScriptFieldClasses();
    MonoClass* klass = mono_class_from_mono_type(type);
    MonoObject* object = nullptr;
    std::memcpy(&object, memory, sizeof(object));
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_BOOLEAN: return *memory != 0;
    case MONO_TYPE_U1: return *reinterpret_cast<const uint8_t*>(memory);
    case MONO_TYPE_I4: return *reinterpret_cast<const int32_t*>(memory);
    case MONO_TYPE_R4: return *reinterpret_cast<const float*>(memory);
    case MONO_TYPE_R8: return *reinterpret_cast<const double*>(memory);
    case MONO_TYPE_STRING:
        return object ? json(ScriptingStringToStdString(reinterpret_cast<MonoString*>(object))) : json("null string");
    case MONO_TYPE_VALUETYPE:
        // An enum is described as the number it stores: the same memory is read again as the
        // underlying type, so an enum over byte takes the MONO_TYPE_U1 case.
        if (mono_class_is_enum(klass))
            return DescribeValue(mono_class_enum_basetype(klass), memory, expected);
        if (klass == classes.vector2) return DescribeMemory<Vector2f>(memory);
        if (klass == classes.vector3) return DescribeMemory<Vector3f>(memory);
        if (klass == classes.vector4) return DescribeMemory<Vector4f>(memory);
        if (klass == classes.rect) return DescribeMemory<Rectf>(memory);
        if (klass == classes.quaternion) return DescribeMemory<Quaternionf>(memory);
        if (klass == classes.matrix4x4) return DescribeMemory<Matrix4x4f>(memory);
        if (klass == classes.bounds) return DescribeMemory<AABB>(memory);
        if (klass == classes.color) return DescribeMemory<ColorRGBAf>(memory);
        if (klass == classes.color32) return DescribeMemory<ColorRGBA32>(memory);
        if (klass == classes.layerMask) return DescribeMemory<ScriptFieldDetail::ScriptBitField>(memory);
        return "a struct that is no field kind";
    case MONO_TYPE_CLASS:
        // Order matters here. Classes with an engine class ID are references and are described by
        // the object they point to. Next come the four classes backed by a native record. Only
        // what remains is a nested script class, whose fields are read in place.
        if (ScriptingClassToClassID(klass) != -1)
            return ReferenceFor(GetInstanceIDFromScriptingWrapper(object));
        if (klass == classes.animationCurve) return DescribeRecord<AnimationCurve>(object);
        if (klass == classes.gradient) return DescribeRecord<Gradient>(object);
        if (klass == classes.guiStyle) return DescribeRecord<GUIStyle>(object);
        if (klass == classes.rectOffset) return DescribeRecord<RectOffset>(object);
        return DescribeObjectFields(object, expected);
    case MONO_TYPE_SZARRAY:
    {
        // A null array is given length 0 and so described as an empty one, unlike a null list or
        // string, which get a text of their own.
        MonoArray* array = reinterpret_cast<MonoArray*>(object);
        return DescribeArray(mono_class_get_element_class(klass), array, array ? int(mono_array_length(array)) : 0, expected);
    }
    case MONO_TYPE_GENERICINST:
    {
        if (!object)
            return "null list";
        // The list is read through its private fields: _items is the backing array, _size the
        // number of elements in use. Passing _size rather than the array length keeps spare
        // capacity out of the result.
        MonoClassField* items = mono_class_get_field_from_name(klass, "_items");
        MonoClassField* size = mono_class_get_field_from_name(klass, "_size");
        MonoArray* array = nullptr;
        int32_t count = 0;
        mono_field_get_value(object, items, &array);
        mono_field_get_value(object, size, &count);
        if (!array)
            return "list without items";
        return DescribeArray(mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(array))), array,
                             count, expected);
    }
    default: return "a type that is no field kind";
    }
}

// Every member the description gives is in the actual value with the same value; floats agree
// to their precision (the description's decimals are rounded to 32 bits on the way in).
bool Matches(const json& expected, const json& actual, const std::string& path, std::string& why)
{
    if (expected.is_object())
    {
        if (!actual.is_object())
        {
            why = path + ": expected an object, got " + actual.dump();
            return false;
        }
        // contains has to be asked first, because indexing a const json object with an absent key
        // is undefined.
        for (const auto& member : expected.items())
            if (!actual.contains(member.key()) || !Matches(member.value(), actual[member.key()], path + "." + member.key(), why))
            {
                // A mismatch further down has already filled why, so an empty text here can only
                // mean that the key itself is absent.
                if (why.empty())
                    why = path + "." + member.key() + ": missing";
                return false;
            }
        return true;
    }
    if (expected.is_array())
    {
        if (!actual.is_array() || actual.size() != expected.size())
        {
            why = path + ": expected " + expected.dump() + ", got " + actual.dump();
            return false;
        }
        for (size_t i = 0; i < expected.size(); ++i)
            if (!Matches(expected[i], actual[i], path + "[" + std::to_string(i) + "]", why))
                return false;
        return true;
    }
    bool same = expected == actual;
    if (!same && expected.is_number() && actual.is_number())
    {
        const double want = expected.get<double>(), got = actual.get<double>();
        // The tolerance is relative above 1 and absolute below it. A described 0.1 comes back from
        // 32 bits as about 0.1000000015, which is within 1e-6; for 1000 the allowed difference
        // grows to 0.001.
        same = std::fabs(want - got) <= 1e-6 * std::max(1.0, std::fabs(want));
    }
    // Lets a described true agree with any nonzero integer and false with 0, for values that are
    // read back as numbers.
    if (!same && expected.is_boolean() && actual.is_number_integer())
        same = expected.get<bool>() == (actual.get<int>() != 0);
    if (!same)
        why = path + ": expected " + expected.dump() + ", got " + actual.dump();
    return same;
}

// The path starts at MIREL_SOURCE_DIR, or at the current directory when that is not set. A file
// that cannot be opened leaves nothing to parse, and the JSON library then throws.
json Description(const char* file)
{
    const char* source = std::getenv("MIREL_SOURCE_DIR");
    std::ifstream input(std::string(source ? source : ".") + "/Tests/Fixtures/Scenes/ScriptFieldKinds/" + file);
    json description;
    input >> description;
    return description;
}

// Returns a reference into the scene passed in, so a caller with a temporary scene must copy the
// result within the same statement.
const json& BehaviourFields(const json& scene)
{
    for (const json& object : scene["objects"])
        if (object["name"] == "Kinds Behaviour")
            return object["fields"];
    throw std::runtime_error("no behaviour in the description");
}

MonoObject* FieldObject(MonoObject* instance, const char* name)
{
    MonoObject* value = nullptr;
    mono_field_get_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), name), &value);
    return value;
}

// A reference of the description in the one form the read-back gives: into the shared file by
// its path and by name.
json Canonical(const json& value)
{
    if (value.is_array())
    {
        json out = json::array();
        for (const json& element : value)
            out.push_back(Canonical(element));
        return out;
    }
    if (!value.is_object())
        return value;
    if (value.contains("file") && value.size() == 2)
    {
        static const std::map<int, const char*> kSharedNames = {{7, "Shared Target"}, {9, "Shared Material"}};
        json out = {{"file", kSharedFile}};
        out["ref"] = value.contains("pathID") ? json(kSharedNames.at(value["pathID"].get<int>())) : value["ref"];
        return out;
    }
    json out = json::object();
    for (const auto& member : value.items())
        out[member.key()] = Canonical(member.value());
    return out;
}

// Every script field of the description, compared with the instance's value.
void ExpectEveryFieldAsDescribed(MonoObject* instance, const json& fields, const char* what)
{
    int compared = 0;
    for (const auto& member : fields.items())
    {
        // These three belong to the behaviour itself and not to its script, so the managed
        // instance is not searched for them.
        if (member.key() == "m_GameObject" || member.key() == "m_Enabled" || member.key() == "m_Script")
            continue;
        // Each field is described on its own through a description of one member, so a failure
        // names one field and the others are still compared.
        const json actual = DescribeObjectFields(instance, json{{member.key(), member.value()}})[member.key()];
        std::string why;
        EXPECT_TRUE(Matches(Canonical(member.value()), actual, member.key(), why)) << what << ": " << why;
        ++compared;
    }
    // Guards against a loop that passes because the description lost fields or came up empty.
    EXPECT_GE(compared, 39) << "the fixture gives a field of every kind";
}
} // namespace

TEST(ScriptFieldKindsScene, EveryFieldKindReadsBackAsDescribedAndSurvivesAWriteAndRead)
{
    const std::string folder = TestDataFolder() + "/ScriptFieldKinds/";
    SerializedFile scene, shared;
    ASSERT_TRUE(scene.InitializeRead(folder + "level0", SerializedFile::kFileCacheBlockSize, 4, 0)) << "build the test data first";
    ASSERT_TRUE(shared.InitializeRead(folder + kSharedFile, SerializedFile::kFileCacheBlockSize, 4, 0));
    // The scene's own objects (file 0) and the shared file's (its external file 1).
    ReferenceTablePersistentManager references;
    // Gives each file its own range of instance IDs: scene object 3 becomes 70006, shared object 7
    // becomes 71014. The ranges used here do not overlap, so an ID also tells which file it came
    // from.
    auto sceneID = [](int localID) { return 70000 + 2 * localID; };
    auto sharedID = [](int localID) { return 71000 + 2 * localID; };
    // The IDs must be registered before any object is read, since references stored as file and
    // local ID are turned into instance IDs during the reads.
    for (int localID = 2; localID <= 6; ++localID)
        references.Add(sceneID(localID), 0, localID);
    for (int localID : {7, 9})
        references.Add(sharedID(localID), 1, localID);
    // Lists only the objects that fields may point to. A field that resolved to any other object
    // would be described as an unknown instance and fail.
    ReferenceNames() = {{sceneID(3), {{"ref", "Local Target"}}},
                        {sceneID(4), {{"ref", "Active Target"}}},
                        {sharedID(7), {{"file", kSharedFile}, {"ref", "Shared Target"}}},
                        {sharedID(9), {{"file", kSharedFile}, {"ref", "Shared Material"}}}};

    // Capturing starts before the first read and is checked after the round trip, so a message
    // from any load, write or read in between fails the test.
    LogCapture log;
    // The order of insertion is relied on below: entries 0 and 1 are the shared objects 7 and 9,
    // and entries 2, 3 and 4 are the scene objects 2, 3 and 4.
    std::vector<Object*> loaded;
    for (int localID : {7, 9})
        loaded.push_back(shared.ReadObject(localID, sharedID(localID), kCreateObjectDefault, true));
    MonoScript* script = dynamic_pptr_cast<MonoScript>(scene.ReadObject(5, sceneID(5), kCreateObjectDefault, true));
    ASSERT_NE(script, nullptr);
    // The script has to be awake and know its class before object 6 is read, because the behaviour
    // builds its managed instance from that class.
    script->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_NE(script->GetClass(), nullptr) << script->GetScriptFullClassName();
    for (int localID : {2, 3, 4})
        loaded.push_back(scene.ReadObject(localID, sceneID(localID), kCreateObjectDefault, true));
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(scene.ReadObject(6, sceneID(6), kCreateObjectDefault, true));
    ASSERT_NE(behaviour, nullptr);
    ASSERT_NE(behaviour->GetInstance(), nullptr);

    // Copied by value: the description is a temporary that is gone once this statement ends.
    const json fields = BehaviourFields(Description("kinds.json"));
    ExpectEveryFieldAsDescribed(behaviour->GetInstance(), fields, "as built");

    // Values worked out here rather than read back: the curve evaluates through its keys and
    // loops after the last one; the nested chain stops at the depth limit.
    AnimationCurve* curve = static_cast<AnimationCurve*>(ScriptFieldDetail::GetNativeRecord(FieldObject(behaviour->GetInstance(), "curve")));
    ASSERT_NE(curve, nullptr);
    // All three samples come down to time 0.5. One loop of 1.25 takes 1.75 back to 0.5, and
    // mirroring at the first key takes -0.5 to 0.5, so each must give 1.
    EXPECT_FLOAT_EQ(curve->Evaluate(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(curve->Evaluate(1.25f + 0.5f), 1.0f) << "looped after the last key";
    EXPECT_FLOAT_EQ(curve->Evaluate(-0.5f), 1.0f) << "ping-pong before the first key mirrors it";
    EXPECT_EQ(curve->GetPreInfinity(), kWrapModePingPong);
    EXPECT_EQ(curve->GetPostInfinity(), kWrapModeLoop);

    // Written by the engine and read into a fresh behaviour: the same values, then the same bytes.
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*behaviour, bytes, 0);
    MonoBehaviour* copy =
        dynamic_pptr_cast<MonoBehaviour>(Object::Produce(MonoBehaviour::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(copy, nullptr);
    // Produce only constructs the object; Reset gives it its default state before the stored data
    // is read over it.
    copy->Reset();
    ASSERT_TRUE(ReadObjectFromVector(*copy, bytes, 0));
    ASSERT_NE(copy->GetInstance(), nullptr);
    ExpectEveryFieldAsDescribed(copy->GetInstance(), fields, "written and read again");
    dynamic_array<uint8_t> again;
    WriteObjectToVector(*copy, again, 0);
    // Equal bytes cover what the comparison with the description cannot see, such as fields the
    // description does not name.
    EXPECT_TRUE(again.size() == bytes.size() && std::memcmp(again.data(), bytes.data(), bytes.size()) == 0);
    EXPECT_TRUE(log.NothingLogged());

    // A flat GameObject left without m_IsActive keeps the class's constructed state: inactive.
    GameObject* localTarget = dynamic_pptr_cast<GameObject>(loaded[3]);
    GameObject* activeTarget = dynamic_pptr_cast<GameObject>(loaded[4]);
    ASSERT_TRUE(localTarget && activeTarget);
    EXPECT_FALSE(localTarget->IsSelfActive());
    EXPECT_TRUE(activeTarget->IsSelfActive());

    // The GameObject's component list is emptied first, so the behaviour and the GameObject can be
    // destroyed separately without the list still naming a destroyed component.
    dynamic_pptr_cast<GameObject>(loaded[2])->GetComponentContainerInternal().clear();
    DestroySingleObject(copy);
    DestroySingleObject(behaviour);
    for (Object* object : loaded)
        DestroySingleObject(object);
    DestroySingleObject(script);
    // The map outlives the test, so names tied to destroyed objects are dropped here.
    ReferenceNames().clear();
}
