// The script-field walker over real managed objects of the test scripts: which fields take part
// and in which order, their type-tree nodes and stream bytes, reads that rebuild managed values,
// references through the remap visitor, nested classes with the depth limit, arrays and lists.
#include "Tests/Scripting/ScriptingTestHost.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// A managed object held by a pinned handle for the length of a test.
class Probe
{
public:
    // A class name that is not found leaves the object null and the handle 0. Tests that want to
    // stop cleanly check Get() first, because Class() and the field accessors need an object.
    explicit Probe(const char* className)
    {
        MonoClass* klass = TestScriptClass(className);
        m_Object = klass ? mono_object_new(mono_domain_get(), klass) : nullptr;
        if (m_Object)
            mono_runtime_object_init(m_Object);
        m_Handle = m_Object ? mono_gchandle_new(m_Object, true) : 0;
    }
    ~Probe()
    {
        if (m_Handle)
            mono_gchandle_free(m_Handle);
    }
    MonoObject* Get() const { return m_Object; }
    MonoClass* Class() const { return mono_object_get_class(m_Object); }

    // Climbs from the object's class to its bases, so inherited fields can be reached as well. An
    // unknown name is recorded as a test failure and returns null.
    MonoClassField* Field(const char* name) const
    {
        for (MonoClass* klass = Class(); klass; klass = mono_class_get_parent(klass))
            if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
                return field;
        ADD_FAILURE() << "no field " << name;
        return nullptr;
    }
    // Mono copies as many bytes as the field holds, so T must have the field's own width: a
    // managed bool is read as uint8_t, a reference as MonoObject*.
    template<class T>
    T Value(const char* name) const
    {
        T value{};
        mono_field_get_value(m_Object, Field(name), &value);
        return value;
    }
    // For value types only: Mono expects the address of the value here, whereas SetReference below
    // passes the object pointer itself.
    template<class T>
    void SetValue(const char* name, T value)
    {
        mono_field_set_value(m_Object, Field(name), &value);
    }
    MonoObject* Reference(const char* name) const { return Value<MonoObject*>(name); }
    void SetReference(const char* name, MonoObject* value) { mono_field_set_value(m_Object, Field(name), value); }
    // A null reference is given as "<null>", so tests can tell it from an empty string.
    std::string String(const char* name) const
    {
        MonoObject* value = Reference(name);
        return value ? ScriptingStringToStdString(reinterpret_cast<MonoString*>(value)) : std::string("<null>");
    }

private:
    MonoObject* m_Object = nullptr;
    uint32_t m_Handle = 0;
};

// Root node "Base" is opened by hand, so the script fields become its direct children. The walk is
// not free of side effects: null fields of nested classes and lists hold new objects afterwards.
TypeTree TreeOf(const Probe& probe)
{
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, nullptr, 0);
    transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptFields(transfer, probe.Get(), probe.Class());
    transfer.EndTransfer();
    return tree;
}

std::vector<std::string> ChildNames(const TypeTree& node)
{
    std::vector<std::string> names;
    for (const auto& child : node.m_Children)
        names.push_back(child->m_Name);
    return names;
}

std::vector<uint8_t> Write(const Probe& probe)
{
    dynamic_array<uint8_t> bytes;
    {
        // The transfer and writer are gone before bytes is copied, and CompleteWriting has to
        // succeed within their lifetime.
        MemoryCacheWriter writer(bytes);
        BinaryWriteTransfer transfer(writer, 0);
        TransferScriptFields(transfer, probe.Get(), probe.Class());
        EXPECT_TRUE(transfer.CompleteWriting());
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Reads the bytes into the probe; the number of bytes consumed.
size_t Read(Probe& probe, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader reader(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(reader, 0, bytes.size(), 0);
    TransferScriptFields(transfer, probe.Get(), probe.Class());
    EXPECT_FALSE(transfer.HasFailed());
    return transfer.End();
}

// Views the stream as 32-bit words, so word i lies at byte 4 * i. Bytes after the last whole word
// are dropped.
std::vector<int32_t> Words(const std::vector<uint8_t>& bytes)
{
    std::vector<int32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// Records every reference the remap visitor reports and replaces it through a table.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    // Records each call before looking for a replacement, so seen also lists null references and
    // IDs that stay the same. An ID with no entry in replacements is returned unchanged.
    int GenerateInstanceID(int instanceID, int metaFlags) override
    {
        seen.push_back(instanceID);
        flags.push_back(metaFlags);
        auto found = replacements.find(instanceID);
        return found == replacements.end() ? instanceID : found->second;
    }
    std::vector<int> seen;
    std::vector<int> flags;
    std::map<int, int> replacements;
};

// With writeBack off the functor is only told about the references; with it on, its answers are
// stored in the managed fields.
void Remap(Probe& probe, RecordingFunctor& functor, bool writeBack)
{
    RemapPPtrTransfer transfer(0, writeBack);
    transfer.SetGenerateIDFunctor(&functor);
    TransferScriptFields(transfer, probe.Get(), probe.Class());
}

// The object is produced and then Reset before it gets a name. The caller owns it and must destroy
// it.
GameObject* NewGameObject(const char* name)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    return gameObject;
}
} // namespace

TEST(ScriptFieldSelection, AccessModifiersAndAttributesDecideWhichFieldsAreSerialized)
{
    struct Case
    {
        const char* className;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"FieldSelectionProbe", {"m_Public", "m_Marked"}},
        {"PrivateFieldsProbe", {"m_Public", "m_Private", "m_Protected", "m_Internal"}},
        // The base's attribute lets its own private fields in, not the derived class's.
        {"DerivedFromPrivateFieldsProbe", {"m_Public", "m_Private", "m_Protected", "m_Internal", "m_DerivedPublic"}},
        // Base class fields first; nothing of MonoBehaviour or above.
        {"OrderDerivedProbe", {"m_BaseFirst", "m_BaseSecond", "m_DerivedFirst"}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.className);
        Probe probe(test.className);
        ASSERT_NE(probe.Get(), nullptr);
        EXPECT_EQ(ChildNames(TreeOf(probe)), test.fields);
        // The stream carries exactly those ints, in that order.
        EXPECT_EQ(Write(probe).size(), 4 * test.fields.size());
    }
}

TEST(ScriptFieldLayout, EveryKindHasItsEngineTypeNodeAndUnsupportedKindsAreAbsent)
{
    Probe probe("FieldKindsProbe");
    const TypeTree tree = TreeOf(probe);
    struct Node
    {
        const char* name;
        const char* type;
        // The value -1 marks a type without a fixed size, here the strings. The other sizes are
        // sums of their members, such as 24 for the six floats of the bounds.
        int byteSize;
        uint32_t metaFlags; // without the alignment bits
        int version;
    };
    const Node expected[] = {
        {"m_Bool", "UInt8", 1, 0x900, 1},
        {"m_Int", "int", 4, 0x800, 1},
        {"m_Byte", "UInt8", 1, 0x800, 1},
        {"m_Float", "float", 4, 0x800, 1},
        {"m_Double", "double", 8, 0x800, 1},
        {"m_String", "string", -1, 0x800, 1},
        {"m_NullString", "string", -1, 0x800, 1},
        {"m_ByteEnum", "UInt8", 1, 0x800, 1},
        {"m_IntEnum", "int", 4, 0x800, 1},
        {"m_Vector2", "Vector2f", 8, 0x200800, 1},
        {"m_Vector3", "Vector3f", 12, 0x200800, 1},
        {"m_Vector4", "Vector4f", 16, 0x200800, 1},
        {"m_Quaternion", "Quaternionf", 16, 0x200800, 1},
        {"m_Rect", "Rectf", 16, 0x800, 2},
        {"m_Matrix", "Matrix4x4f", 64, 0x800, 1},
        {"m_Bounds", "AABB", 24, 0x800, 1},
        {"m_Color", "ColorRGBA", 16, 0x200800, 1},
        {"m_Color32", "ColorRGBA", 4, 0x800, 2},
        {"m_LayerMask", "BitField", 4, 0x800, 2},
        {"m_Last", "int", 4, 0x800, 1},
    };
    // Checked with ASSERT because the loop uses the same index for both lists and would run past
    // expected if the tree had more nodes.
    ASSERT_EQ(tree.m_Children.size(), sizeof(expected) / sizeof(expected[0])) << TypeTreeToString(tree);
    for (size_t i = 0; i < tree.m_Children.size(); ++i)
    {
        const TypeTree& node = *tree.m_Children[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(node.m_Name, expected[i].name);
        EXPECT_EQ(node.m_Type, expected[i].type);
        EXPECT_EQ(node.m_ByteSize, expected[i].byteSize);
        // Alignment flags are masked out here to keep the table simple and are tested by
        // themselves after the loop.
        EXPECT_EQ(node.m_MetaFlag & ~uint32_t(0xC000), expected[i].metaFlags);
        EXPECT_EQ(node.m_Version, expected[i].version);
    }
    // One-byte fields are followed by alignment; the children inherit the script-field flag.
    EXPECT_TRUE(tree.m_Children[0]->m_MetaFlag & 0x4000);
    EXPECT_TRUE(tree.m_Children[2]->m_MetaFlag & 0x4000);
    const TypeTree* colorAlpha = FindTypeTreeNodeByPath(tree, "m_Color.a");
    ASSERT_NE(colorAlpha, nullptr);
    EXPECT_EQ(colorAlpha->m_MetaFlag & 0xFFFF, 0x801u);
    const TypeTree* bits = FindTypeTreeNodeByPath(tree, "m_LayerMask.m_Bits");
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits->m_Type, "UInt32");
    EXPECT_EQ(bits->m_MetaFlag & 0x400801, 0x400801u);
    EXPECT_NE(FindTypeTreeNodeByPath(tree, "m_Bounds.m_Extent.z"), nullptr);
    EXPECT_NE(FindTypeTreeNodeByPath(tree, "m_Matrix.e32"), nullptr);
}

TEST(ScriptFieldLayout, TheStreamPadsOneByteFieldsAndWritesTheMatrixRowByRow)
{
    Probe probe("FieldKindsProbe");
    const std::vector<uint8_t> bytes = Write(probe);
    // bool: one byte then padding; int; byte, padding; float; double.
    const uint8_t head[] = {1, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0};
    ASSERT_GE(bytes.size(), sizeof(head));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + sizeof(head)), std::vector<uint8_t>(head, head + sizeof(head)));
    float floatValue;
    double doubleValue;
    std::memcpy(&floatValue, &bytes[12], 4);
    std::memcpy(&doubleValue, &bytes[16], 8);
    EXPECT_FLOAT_EQ(floatValue, 1.5f);
    EXPECT_DOUBLE_EQ(doubleValue, 2.25);
    // "hé" is three UTF-8 bytes and one padding byte; the null string is written empty.
    const std::vector<int32_t> words = Words(bytes);
    // Word 6 is the string's byte length, its text lies in bytes 28 to 30, and byte 31 pads. Word
    // 8 is the length of the null string, so the byte enum falls in word 9 and the int enum in
    // word 10.
    EXPECT_EQ(words[6], 3);
    EXPECT_EQ(bytes[28], 'h');
    EXPECT_EQ(bytes[29], 0xC3);
    EXPECT_EQ(words[8], 0);
    // Byte enum with padding, int enum.
    EXPECT_EQ(bytes[36], 200);
    EXPECT_EQ(words[10], -7);
    // Then 2 + 3 + 4 + 4 + 4 floats of the vectors, quaternion and rect: the matrix starts at word 28.
    float matrix[16];
    // The vectors begin at word 11, and their 2 + 3 + 4 + 4 + 4 words lead to 28.
    std::memcpy(matrix, &bytes[28 * 4], sizeof(matrix));
    // The test matrix is numbered from 1 to 16 down its columns, while the stream goes along the
    // rows. Its first row is therefore 1, 5, 9, 13; a plain copy in column order would give 1, 2,
    // 3, 4 and fail.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(matrix[r * 4 + c], float(r + 4 * c + 1)) << r << "," << c;
    // Bounds 6, colour 4, Color32 1, LayerMask 1, then the last int.
    EXPECT_EQ(words.size(), size_t(28 + 16 + 6 + 4 + 1 + 1 + 1));
    // The four colour bytes 1, 2, 3, 4 read as one little-endian word. It is word 54, with the
    // mask at 55 and the last int at 56, which makes 57 words.
    EXPECT_EQ(uint32_t(words[28 + 16 + 6 + 4]), 0x04030201u);
    EXPECT_EQ(words[28 + 16 + 6 + 4 + 1], 0x30);
    EXPECT_EQ(words.back(), 99);
}

TEST(ScriptFieldLayout, ReadingRebuildsEveryValueAndAnEmptyStringIsNeverNull)
{
    Probe source("FieldKindsProbe");
    // Both probes are moved away from their constructed values, the source here and the target
    // below, so matching values can only have come through the stream.
    source.SetValue<int>("m_Int", 123456);
    source.SetValue<float>("m_Float", -0.125f);
    const std::vector<uint8_t> bytes = Write(source);

    Probe target("FieldKindsProbe");
    target.SetValue<int>("m_Int", 0);
    target.SetValue<uint8_t>("m_Bool", 0);
    target.SetReference("m_String", nullptr);
    target.SetValue<int>("m_Last", 0);
    EXPECT_EQ(Read(target, bytes), bytes.size());
    EXPECT_EQ(target.Value<int>("m_Int"), 123456);
    EXPECT_FLOAT_EQ(target.Value<float>("m_Float"), -0.125f);
    EXPECT_EQ(target.Value<uint8_t>("m_Bool"), 1);
    EXPECT_EQ(target.String("m_String"), "h\xC3\xA9");
    // The stream holds just a length, so null and empty look the same in it, and a read always
    // makes a string.
    EXPECT_EQ(target.String("m_NullString"), "");
    EXPECT_EQ(target.Value<int>("m_Last"), 99);
    // Everything else (vectors, matrix, colours, mask) comes back byte for byte.
    EXPECT_EQ(Write(target), bytes);
}

TEST(ScriptFieldLayout, AnEnumOfAnotherUnderlyingTypeIsLoggedAndSkippedByEveryVisitor)
{
    Probe probe("UnsupportedEnumProbe");
    LogCapture log;
    EXPECT_EQ(ChildNames(TreeOf(probe)), (std::vector<std::string>{"m_Before", "m_After"}));
    EXPECT_EQ(Words(Write(probe)), (std::vector<int32_t>{1, 2}));
    RecordingFunctor functor;
    Remap(probe, functor, false);
    // The tree, the write and the remap each walk the fields once and log once, which makes three
    // messages.
    ASSERT_EQ(log.Count(), 3u);
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(entry.message, "Unsupported enum type: m_Short");

    Probe shorts("ShortEnumArrayProbe");
    LogCapture arrayLog;
    EXPECT_EQ(ChildNames(TreeOf(shorts)), (std::vector<std::string>{"m_After"}));
    // One message for the whole array field, not one for each element.
    ASSERT_EQ(arrayLog.Count(), 1u);
    EXPECT_EQ(arrayLog.Entries()[0].message, "Unsupported enum type: m_Shorts");
}

TEST(ScriptFieldNesting, ANullSerializableFieldGetsADefaultObjectEvenFromTheTypeTree)
{
    Probe probe("NestedHolderProbe");
    MonoClass* nested = TestScriptClass("NestedProbe");
    // The count is static and other probes in the process may have raised it, so the test compares
    // the difference and not an absolute number.
    const int constructedBefore = ReadStaticInt(nested, "s_Constructed");
    ASSERT_EQ(probe.Reference("m_Nested"), nullptr);
    const TypeTree tree = TreeOf(probe);
    // Not Serializable, core library and own-type fields are absent.
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"m_Nested", "m_After"}));
    EXPECT_EQ(tree.m_Children[0]->m_Type, "NestedProbe");
    EXPECT_EQ(ChildNames(*tree.m_Children[0]), (std::vector<std::string>{"m_Value", "m_Text"}));
    ASSERT_NE(probe.Reference("m_Nested"), nullptr);
    // Describing the fields ran the nested class's constructor exactly once, to fill the null
    // field. The type tree needs that object to walk into.
    EXPECT_EQ(ReadStaticInt(nested, "s_Constructed"), constructedBefore + 1);
    EXPECT_EQ(probe.Reference("m_NotSerializable"), nullptr);

    // The stream holds the nested fields in place, without any header.
    const std::vector<uint8_t> bytes = Write(probe);
    const std::vector<int32_t> words = Words(bytes);
    // One word for the value, one for the text length, two for the six letters and two bytes of
    // padding, and one for m_After: five words.
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[0], 41);
    EXPECT_EQ(words[1], 6); // "nested"
    EXPECT_EQ(words[4], 5);
}

TEST(ScriptFieldNesting, TheWalkStopsInsideTheEighthNestedClassAtItsFirstNestedField)
{
    Probe probe("DepthProbe");
    const TypeTree tree = TreeOf(probe);
    const TypeTree* n8 = FindTypeTreeNodeByPath(tree, "m_Next.m_Next.m_Next.m_Next.m_Next.m_Next.m_Next.m_Next");
    ASSERT_NE(n8, nullptr) << TypeTreeToString(tree);
    EXPECT_EQ(n8->m_Type, "DepthN8");
    // DepthN8 ends at its own nested field, so even its plain fields behind that one are missing.
    // The cut is local to this class: the seven levels above still give their m_After.
    EXPECT_EQ(ChildNames(*n8), (std::vector<std::string>{"m_Before"}));
    const TypeTree* n7 = n8->m_Father;
    EXPECT_EQ(ChildNames(*n7), (std::vector<std::string>{"m_Next", "m_After"}));
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"m_Next", "m_After"}));
    // The stream: 81, then the "after" ints of N7 up to the script's own.
    EXPECT_EQ(Words(Write(probe)), (std::vector<int32_t>{81, 7, 6, 5, 4, 3, 2, 1, 0}));

    // An array of nested classes held at depth 8 is absent; the later fields stay.
    Probe arrays("ArrayDepthProbe");
    const TypeTree arrayTree = TreeOf(arrays);
    const TypeTree* holder = FindTypeTreeNodeByPath(arrayTree, "m_Next.m_Next.m_Next.m_Next.m_Next.m_Next.m_Next.m_Next");
    ASSERT_NE(holder, nullptr);
    // Unlike a single nested field at this depth, an array of them is just left out, so m_After is
    // still described.
    EXPECT_EQ(ChildNames(*holder), (std::vector<std::string>{"m_Before", "m_After"}));
}

TEST(ScriptFieldReferences, ReferencesStreamAsInstanceIDsAndGoThroughTheRemapFunctor)
{
    GameObject* first = NewGameObject("first");
    GameObject* second = NewGameObject("second");
    Probe probe("ReferenceProbe");
    // Only this reference is set. The others stay null, so the stream and the remap can be checked
    // for both cases at once.
    probe.SetReference("m_GameObject", GetScriptingWrapperForObject(first));

    const TypeTree tree = TreeOf(probe);
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"m_GameObject", "m_Object", "m_Script", "m_GameObjects", "m_ObjectList"}));
    EXPECT_EQ(tree.m_Children[0]->m_Type, "PPtr<$GameObject>");
    EXPECT_EQ(tree.m_Children[1]->m_Type, "PPtr<$Object>");
    EXPECT_EQ(tree.m_Children[2]->m_Type, "PPtr<$ReferenceProbe>");
    EXPECT_EQ(ChildNames(*tree.m_Children[0]), (std::vector<std::string>{"m_FileID", "m_PathID"}));
    const TypeTree* element = FindTypeTreeNodeByPath(tree, "m_GameObjects.Array.data");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_Type, "PPtr<$GameObject>");

    // Null writes 0; the wrapper writes its instance ID (no file: the ID itself).
    const std::vector<int32_t> words = Words(Write(probe));
    // Three references of two words each, file ID and path ID, plus the counts of the empty array
    // and the empty list, make eight words. Word 2 therefore starts m_Object.
    ASSERT_EQ(words.size(), 8u);
    EXPECT_EQ(words[0], first->GetInstanceID());
    EXPECT_EQ(words[2], 0);

    // The remap visitor reports it with the script-field flag and stores the replacement.
    RecordingFunctor functor;
    functor.replacements[first->GetInstanceID()] = second->GetInstanceID();
    Remap(probe, functor, false);
    // One report for each of the three single fields, null ones included. The empty array and list
    // have no elements to report.
    EXPECT_EQ(functor.seen, (std::vector<int>{first->GetInstanceID(), 0, 0}));
    for (int flags : functor.flags)
        EXPECT_TRUE(flags & 0x800);
    // The first pass ran without write-back, so the field still points to the first object even
    // though the functor returned a replacement.
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(probe.Reference("m_GameObject")), first->GetInstanceID());
    Remap(probe, functor, true);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(probe.Reference("m_GameObject")), second->GetInstanceID());

    // Reading resolves IDs to wrappers; a wrapper of the wrong class is not stored: the
    // GameObject fits the Object field but not the ReferenceProbe one.
    const int id = second->GetInstanceID();
    // Three references to the same GameObject, then an array of one element that points to the
    // other object, then an empty list: ten words in all.
    const std::vector<int32_t> stored = {id, 0, id, 0, id, 0, 1, first->GetInstanceID(), 0, 0};
    std::vector<uint8_t> input(stored.size() * 4);
    std::memcpy(input.data(), stored.data(), input.size());
    Probe target("ReferenceProbe");
    // A refused reference still takes up its two words, so the fields after m_Script are read from
    // the right place.
    EXPECT_EQ(Read(target, input), input.size());
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(target.Reference("m_GameObject")), second->GetInstanceID());
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(target.Reference("m_Object")), id);
    EXPECT_EQ(target.Reference("m_Script"), nullptr);
    MonoArray* gameObjects = reinterpret_cast<MonoArray*>(target.Reference("m_GameObjects"));
    ASSERT_NE(gameObjects, nullptr);
    ASSERT_EQ(mono_array_length(gameObjects), 1u);
    EXPECT_EQ(mono_array_get(gameObjects, MonoObject*, 0), GetScriptingWrapperForObject(first));
    DestroyObjectHighLevel(first);
    DestroyObjectHighLevel(second);
}

TEST(ScriptFieldArrays, ArraysStreamTheirCountThenTheElementsAndSkipUnsupportedElements)
{
    Probe probe("ArrayProbe");
    const TypeTree tree = TreeOf(probe);
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"m_Ints", "m_Bytes", "m_Bools", "m_NullInts", "m_List", "m_NullList",
                                                          "m_Strings", "m_Vectors", "m_Enums", "m_StringList", "m_Last"}));
    const TypeTree* ints = tree.m_Children[0].get();
    EXPECT_EQ(ints->m_Type, "vector");
    // The node under the field is the array itself, and its two children describe the count and
    // one element. This is why the paths below go through "Array.data".
    EXPECT_EQ(ChildNames(*ints->m_Children[0]), (std::vector<std::string>{"size", "data"}));
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Ints.Array.data")->m_Type, "int");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Bytes.Array.data")->m_Type, "UInt8");
    EXPECT_TRUE(FindTypeTreeNodeByPath(tree, "m_Bytes.Array")->m_MetaFlag & 0x4000);
    // The flags of a bool array's node include the same 0x900 that a single bool has in the layout
    // test.
    EXPECT_EQ(tree.m_Children[2]->m_MetaFlag & 0x900, 0x900u);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Vectors.Array.data")->m_Type, "Vector3f");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Strings.Array.data")->m_Type, "string");
    // A null list holds an empty list after the description alone.
    EXPECT_NE(probe.Reference("m_NullList"), nullptr);

    const std::vector<uint8_t> bytes = Write(probe);
    const std::vector<int32_t> words = Words(bytes);
    // Word positions used from here on: m_Ints takes 0 to 3, m_Bytes 4 to 6, m_Bools 7 and 8,
    // m_NullInts 9, m_List 10 to 13, m_NullList 14, and m_Strings starts at 15.
    EXPECT_EQ(std::vector<int32_t>(words.begin(), words.begin() + 4), (std::vector<int32_t>{3, 1, 2, 3}));
    EXPECT_EQ(words[4], 5); // five bytes and three of padding
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 20, bytes.begin() + 28), (std::vector<uint8_t>{1, 2, 3, 4, 5, 0, 0, 0}));
    EXPECT_EQ(words[7], 2); // bools
    EXPECT_EQ(words[9], 0); // null array
    // The list of capacity 8 writes its size, then the null list writes 0.
    EXPECT_EQ(std::vector<int32_t>(words.begin() + 10, words.begin() + 15), (std::vector<int32_t>{3, 4, 5, 6, 0}));
    // Strings: "a", the null element as "", "ccc".
    EXPECT_EQ(std::vector<int32_t>(words.begin() + 15, words.begin() + 17), (std::vector<int32_t>{3, 1}));
    // The text "a" fills word 17 together with its padding, so the second string's length is word
    // 18 and the third's is word 19.
    EXPECT_EQ(words[18], 0);
    EXPECT_EQ(words[19], 3);
    EXPECT_EQ(words.back(), 77);

    Probe target("ArrayProbe");
    MonoObject* intsBefore = target.Reference("m_Ints");
    EXPECT_EQ(Read(target, bytes), bytes.size());
    EXPECT_NE(target.Reference("m_Ints"), intsBefore); // plain arrays are always new
    MonoArray* nullInts = reinterpret_cast<MonoArray*>(target.Reference("m_NullInts"));
    ASSERT_NE(nullInts, nullptr);
    EXPECT_EQ(mono_array_length(nullInts), 0u);
    MonoObject* list = target.Reference("m_List");
    ASSERT_NE(list, nullptr);
    MonoClassField* items = mono_class_get_field_from_name(mono_object_get_class(list), "_items");
    MonoClassField* size = mono_class_get_field_from_name(mono_object_get_class(list), "_size");
    MonoArray* itemArray = nullptr;
    int listSize = 0;
    mono_field_get_value(list, items, &itemArray);
    mono_field_get_value(list, size, &listSize);
    EXPECT_EQ(listSize, 3);
    ASSERT_NE(itemArray, nullptr);
    // The new item array has exactly the stored length, not the capacity of 8 the list was built
    // with.
    EXPECT_EQ(mono_array_length(itemArray), 3u);
    MonoArray* strings = reinterpret_cast<MonoArray*>(target.Reference("m_Strings"));
    ASSERT_EQ(mono_array_length(strings), 3u);
    EXPECT_EQ(ScriptingStringToStdString(mono_array_get(strings, MonoString*, 1)), "");
    // The null array, list and string have come back as empty ones, yet the bytes agree because
    // both forms are written as 0.
    EXPECT_EQ(Write(target), bytes);
}

TEST(ScriptFieldArrays, NestedClassArraysReuseTheirElementsWhileTheSizeRuleAllows)
{
    Probe probe("ClassArrayProbe");
    const TypeTree tree = TreeOf(probe);
    const TypeTree* data = FindTypeTreeNodeByPath(tree, "m_Array.Array.data");
    ASSERT_NE(data, nullptr) << TypeTreeToString(tree);
    // An array of a nested class names the element's class on the field node itself, where the int
    // array above has "vector"; the element node is called "Generic Mono".
    EXPECT_EQ(tree.m_Children[0]->m_Type, "NestedProbe");
    EXPECT_EQ(data->m_Type, "Generic Mono");
    EXPECT_EQ(ChildNames(*data), (std::vector<std::string>{"m_Value", "m_Text"}));

    // A stream of n elements, each (int, empty string).
    auto stream = [](int arrayCount, int listCount) {
        std::vector<int32_t> words = {arrayCount};
        for (int i = 0; i < arrayCount; ++i)
            words.insert(words.end(), {100 + i, 0});
        words.push_back(listCount);
        for (int i = 0; i < listCount; ++i)
            words.insert(words.end(), {200 + i, 0});
        std::vector<uint8_t> bytes(words.size() * 4);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        return bytes;
    };
    // Returns the list's backing array and stores its _size in the second argument, so a test can
    // tell the capacity from the number of elements in use.
    auto listItems = [&](Probe& holder, int& size) {
        MonoObject* list = holder.Reference("m_List");
        MonoArray* array = nullptr;
        mono_field_get_value(list, mono_class_get_field_from_name(mono_object_get_class(list), "_items"), &array);
        mono_field_get_value(list, mono_class_get_field_from_name(mono_object_get_class(list), "_size"), &size);
        return array;
    };

    Probe target("ClassArrayProbe");
    Read(target, stream(2, 10));
    MonoObject* array = target.Reference("m_Array");
    ASSERT_NE(array, nullptr);
    // Kept to show later that the element object itself is reused, and not just the array around
    // it.
    MonoObject* firstElement = mono_array_get(reinterpret_cast<MonoArray*>(array), MonoObject*, 0);
    int size = 0;
    MonoArray* items = listItems(target, size);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(mono_array_length(items), 10u);
    EXPECT_EQ(size, 10);
    // Shrink the list's size to 6: reading 8 keeps the items (6 < 8 <= 10).
    mono_field_set_value(target.Reference("m_List"),
                         mono_class_get_field_from_name(mono_object_get_class(target.Reference("m_List")), "_size"), &(size = 6));
    Read(target, stream(2, 8));
    EXPECT_EQ(target.Reference("m_Array"), array); // same length: array and elements kept
    EXPECT_EQ(mono_array_get(reinterpret_cast<MonoArray*>(array), MonoObject*, 0), firstElement);
    // The list keeps its item array of ten and only its size changes to 8, which leaves two slots
    // unused.
    EXPECT_EQ(listItems(target, size), items);
    EXPECT_EQ(size, 8);
    // Reading 4 when the list holds 8 makes a new item array of 4; 12 a new one of 12.
    Read(target, stream(3, 4));
    // The length went from 2 to 3. A plain array cannot grow, so a new one has to take its place.
    EXPECT_NE(target.Reference("m_Array"), array);
    MonoArray* four = listItems(target, size);
    EXPECT_NE(four, items);
    EXPECT_EQ(mono_array_length(four), 4u);
    Read(target, stream(3, 12));
    // The item array of four has no room for twelve, so it is replaced by one of exactly the
    // stored count.
    EXPECT_EQ(mono_array_length(listItems(target, size)), 12u);
    EXPECT_EQ(size, 12);
    // The values arrived in the elements.
    MonoObject* last = mono_array_get(listItems(target, size), MonoObject*, 11);
    int value = 0;
    mono_field_get_value(last, mono_class_get_field_from_name(mono_object_get_class(last), "m_Value"), &value);
    // Element 11 of the list carries 200 + 11.
    EXPECT_EQ(value, 211);
}

TEST(ScriptFieldArrays, ACorruptCountIsRefusedBeforeAnyArrayIsMade)
{
    Probe target("ArrayProbe");
    // A count of 2^30 ints would need 4 GiB, while the whole input is 12 bytes long.
    const std::vector<int32_t> words = {1 << 30, 1, 2};
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    LogCapture log;
    MemoryCacheReader reader(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(reader, 0, bytes.size(), 0);
    // Runs the transfer directly, because the Read helper expects success.
    TransferScriptFields(transfer, target.Get(), target.Class());
    EXPECT_TRUE(transfer.HasFailed());
    EXPECT_GE(log.Count(), 1u);
    MonoArray* ints = reinterpret_cast<MonoArray*>(target.Reference("m_Ints"));
    ASSERT_NE(ints, nullptr);
    // After the refusal the field holds an empty array: neither null nor the three ints the probe
    // was built with.
    EXPECT_EQ(mono_array_length(ints), 0u);
}

TEST(ScriptFieldArrays, AClassArrayCountBeyondWhatTheDataCanHoldIsRefused)
{
    // Elements of a nested class could take no bytes, so the count is bounded by a limit of its own.
    Probe target("ClassArrayProbe");
    // The count is 16,777,216 in an input of eight bytes.
    const std::vector<int32_t> words = {1 << 24, 0};
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    LogCapture log;
    MemoryCacheReader reader(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(reader, 0, bytes.size(), 0);
    TransferScriptFields(transfer, target.Get(), target.Class());
    EXPECT_TRUE(transfer.HasFailed());
    // Exactly one message: the refusal is logged once, and the list behind the array adds nothing.
    EXPECT_EQ(log.Count(), 1u);
    MonoArray* array = reinterpret_cast<MonoArray*>(target.Reference("m_Array"));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(mono_array_length(array), 0u);
}

namespace
{
// A file whose objects load on demand, counting the plain and the threaded reads.
class OnDemandFiles : public ReferenceTablePersistentManager
{
public:
    // Both read methods load the same way and differ only in the counter they raise, so a test can
    // tell which of them the visitor chose.
    Object* ReadObject(int instanceID) override
    {
        ++reads;
        return Load(instanceID);
    }
    Object* ReadObjectThreadSafe(int instanceID) override
    {
        ++threadedReads;
        return Load(instanceID);
    }
    Object* Load(int instanceID)
    {
        // The object is produced under the requested instance ID, so a later lookup by that ID
        // finds it and its wrapper reports the same number.
        GameObject* loaded =
            static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), instanceID, kMemBaseObject, kCreateObjectDefault));
        loaded->Reset();
        return loaded;
    }
    int reads = 0;
    int threadedReads = 0;
};
} // namespace

TEST(ScriptFieldReferences, AReferenceToAnObjectNotLoadedYetLoadsItThroughTheFilesReadOfTheVisitor)
{
    struct Case
    {
        const char* label;
        int options;
        int instanceID;
        int reads;
        int threadedReads;
    };
    // The two cases differ in the threaded flag. Each expects exactly one load, through one read
    // method, and none through the other.
    const Case cases[] = {
        {"main thread", 0, 50002, 1, 0},
        {"loading thread", kThreadedSerializationFlag, 50004, 0, 1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        // Made anew for each case, so both counters start at 0.
        OnDemandFiles files;
        files.Add(test.instanceID, 1, 7);
        // Only the first reference is set; the other two and both counts are 0. A single load is
        // therefore the right number.
        const std::vector<int32_t> words = {test.instanceID, 0, 0, 0, 0, 0, 0, 0};
        std::vector<uint8_t> bytes(words.size() * 4);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        Probe target("ReferenceProbe");
        MemoryCacheReader reader(bytes.data(), bytes.size());
        BinaryReadTransfer transfer(reader, 0, bytes.size(), test.options);
        TransferScriptFields(transfer, target.Get(), target.Class());
        EXPECT_EQ(files.reads, test.reads);
        EXPECT_EQ(files.threadedReads, test.threadedReads);
        EXPECT_EQ(GetInstanceIDFromScriptingWrapper(target.Reference("m_GameObject")), test.instanceID);
        // The loaded object belongs to no one else here, so it is looked up by its ID and
        // destroyed before the next case starts.
        if (Object* loaded = FindObjectInIDMap(test.instanceID))
            DestroySingleObject(loaded);
    }
}
