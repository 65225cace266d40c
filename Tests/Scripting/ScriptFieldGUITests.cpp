// GUIStyle and RectOffset script fields: the fixed layout of their native records in the type
// tree and the stream, the references a style hands to the remap visitor, and arrays of both.
#include "Tests/Scripting/ScriptingTestHost.h"

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Owns one managed GUIFieldsProbe object for a test. The raw pointer in m_Object stays usable
// because the handle is pinned: the collector neither frees nor moves the object until the
// destructor gives the handle back.
class GUIProbe
{
public:
    GUIProbe()
    {
        MonoClass* klass = TestScriptClass("GUIFieldsProbe");
        m_Object = mono_object_new(mono_domain_get(), klass);
        // mono_object_new only allocates; this call runs the managed constructor that sets the
        // fields' initial values.
        mono_runtime_object_init(m_Object);
        m_Handle = mono_gchandle_new(m_Object, true);
    }
    ~GUIProbe() { mono_gchandle_free(m_Handle); }
    MonoObject* Get() const { return m_Object; }
    MonoClass* Class() const { return mono_object_get_class(m_Object); }
    // Reads a field of reference type by name and returns the object it holds, or null if it is
    // unset. The name must exist in the class, since the lookup result is used unchecked.
    MonoObject* Field(const char* name) const
    {
        MonoObject* value = nullptr;
        mono_field_get_value(m_Object, mono_class_get_field_from_name(Class(), name), &value);
        return value;
    }
    // Follows a managed wrapper to its native record through the pointer in m_Ptr. The caller
    // names the record type and nothing verifies it, so it must fit the wrapper. A null wrapper
    // gives null.
    template<class Record>
    static Record* Native(MonoObject* object)
    {
        if (!object)
            return nullptr;
        void* record = nullptr;
        mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), "m_Ptr"), &record);
        return static_cast<Record*>(record);
    }

private:
    MonoObject* m_Object;
    uint32_t m_Handle;
};

// Builds the type tree under a root node, so that field paths start at the script's own fields. It
// also has a side effect the tests rely on: null GUI fields of the probe get their objects during
// the pass.
TypeTree TreeOf(const GUIProbe& probe)
{
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, nullptr, 0);
    transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptFields(transfer, probe.Get(), probe.Class());
    transfer.EndTransfer();
    return tree;
}

// Serializes the probe's fields. The inner block finishes the transfer and ends the writer before
// the buffer is copied out.
std::vector<uint8_t> Write(const GUIProbe& probe)
{
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter writer(bytes);
        BinaryWriteTransfer transfer(writer, 0);
        TransferScriptFields(transfer, probe.Get(), probe.Class());
        transfer.CompleteWriting();
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Copies the four bytes instead of casting the pointer, so any offset works whatever its
// alignment. The caller must keep offset + 4 within the buffer.
int32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    int32_t word = 0;
    std::memcpy(&word, &bytes[offset], 4);
    return word;
}

// Notes each reference in visiting order and answers with the ID plus one, so a value that was
// written back can be told from one that was merely visited.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int instanceID, int metaFlags) override
    {
        seen.push_back(instanceID);
        flags.push_back(metaFlags);
        return instanceID + 1;
    }
    std::vector<int> seen;
    std::vector<int> flags;
};
} // namespace

TEST(ScriptFieldGUI, NullFieldsGetTheirObjectsAndTheTreeHoldsTheFixedLayout)
{
    GUIProbe probe;
    ASSERT_EQ(probe.Field("m_Offset"), nullptr);
    // This pass has to come between the null check and the two that follow, as it is what creates
    // the objects.
    const TypeTree tree = TreeOf(probe);
    ASSERT_NE(GUIProbe::Native<RectOffset>(probe.Field("m_Offset")), nullptr);
    ASSERT_NE(GUIProbe::Native<GUIStyle>(probe.Field("m_Style")), nullptr);

    const TypeTree* offset = FindTypeTreeNodeByPath(tree, "m_Offset");
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->m_Type, "RectOffset");
    // Four 4-byte integers, one for each side.
    EXPECT_EQ(offset->m_ByteSize, 16);
    const TypeTree* style = FindTypeTreeNodeByPath(tree, "m_Style");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->m_Type, "GUIStyle");
    std::vector<std::string> names;
    for (const auto& child : style->m_Children)
        names.push_back(child->m_Name);
    const std::vector<std::string> expected = {
        "m_Name", "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused",
        "m_Border", "m_Margin", "m_Padding", "m_Overflow", "m_Font", "m_FontSize", "m_FontStyle", "m_Alignment",
        "m_WordWrap", "m_RichText", "m_TextClipping", "m_ImagePosition", "m_ContentOffset", "m_FixedWidth",
        "m_FixedHeight", "m_StretchWidth", "m_StretchHeight"};
    EXPECT_EQ(names, expected);
    // These are the members after which the stream is padded to four bytes. In the stream test the
    // name "abc" takes 3 + 1 bytes and the two flags ending with m_RichText take 2 + 2.
    for (const char* aligned : {"m_Name", "m_RichText", "m_StretchHeight"})
        EXPECT_TRUE(FindTypeTreeNodeByPath(*style, aligned)->m_MetaFlag & 0x4000) << aligned;
    EXPECT_EQ(FindTypeTreeNodeByPath(*style, "m_Hover.m_Background")->m_Type, "PPtr<Texture2D>");
    EXPECT_EQ(FindTypeTreeNodeByPath(*style, "m_Font")->m_Type, "PPtr<Font>");
    EXPECT_EQ(FindTypeTreeNodeByPath(*style, "m_ContentOffset")->m_Type, "Vector2f");
    EXPECT_TRUE(FindTypeTreeNodeByPath(*style, "m_FontSize")->m_MetaFlag & 0x800) << "children carry the field's flag";
    // The probe's style array has no elements here, yet the tree must still describe what an
    // element looks like.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Styles.Array.data")->m_Type, "GUIStyle");
}

TEST(ScriptFieldGUI, TheStreamHoldsTheRecordsInTheirFixedOrderAndReadsBackIntoNewObjects)
{
    GUIProbe probe;
    TreeOf(probe); // makes the objects
    RectOffset* offset = GUIProbe::Native<RectOffset>(probe.Field("m_Offset"));
    GUIStyle* style = GUIProbe::Native<GUIStyle>(probe.Field("m_Style"));
    ASSERT_TRUE(offset && style);
    *offset = RectOffset{1, 2, 3, 4};
    // Three characters, so the name needs one padding byte and the padding becomes visible in the
    // stream.
    style->m_Name = "abc";
    style->m_WordWrap = true;
    style->m_RichText = false;
    // The last of the eight states, which would read back wrong if any state before it had another
    // size. The components are exact in binary floating point.
    style->m_States[7].m_TextColor = ColorRGBAf(0.5f, 0.25f, 1, 1);
    style->m_FixedHeight = 20;

    const std::vector<uint8_t> bytes = Write(probe);
    EXPECT_EQ(std::vector<int32_t>({WordAt(bytes, 0), WordAt(bytes, 4), WordAt(bytes, 8), WordAt(bytes, 12)}),
              (std::vector<int32_t>{1, 2, 3, 4}));
    // The style: length 3, "abc" and one padding byte, then 308 bytes of members.
    EXPECT_EQ(WordAt(bytes, 16), 3);
    EXPECT_EQ(std::memcmp(&bytes[20], "abc\0", 4), 0);
    // 16 bytes of offset, 4 of length and 4 of padded name. The flags lie 276 further on: 8 states
    // of 8 + 16 bytes make 192, 4 offsets 64, the font 8 and 3 integers 12. Flags with padding
    // take 4 and the remaining members 28, which gives 308.
    const size_t members = 24;
    // Word wrap on, rich text off, two padding bytes: after 8 states, 4 offsets, font and 3 ints.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(members + 276), bytes.begin() + long(members + 280)),
              (std::vector<uint8_t>{1, 0, 0, 0}));
    // Then two empty arrays and the int after them.
    ASSERT_EQ(bytes.size(), members + 308 + 4 + 4 + 4);
    // This integer is the last thing written. Finding its value in the final four bytes shows that
    // nothing ahead of it shifted.
    EXPECT_EQ(WordAt(bytes, bytes.size() - 4), 5);

    // A new probe whose GUI fields are still null, so the read itself has to make the objects it
    // fills.
    GUIProbe target;
    MemoryCacheReader reader(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(reader, 0, bytes.size(), 0);
    TransferScriptFields(transfer, target.Get(), target.Class());
    EXPECT_FALSE(transfer.HasFailed());
    GUIStyle* copy = GUIProbe::Native<GUIStyle>(target.Field("m_Style"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_Name, "abc");
    EXPECT_TRUE(copy->m_WordWrap);
    EXPECT_FALSE(copy->m_RichText);
    EXPECT_FLOAT_EQ(copy->m_States[7].m_TextColor.g, 0.25f);
    EXPECT_FLOAT_EQ(copy->m_FixedHeight, 20.0f);
    EXPECT_EQ(GUIProbe::Native<RectOffset>(target.Field("m_Offset"))->bottom, 4);
    // Writing the copy again covers the members that have no check of their own.
    EXPECT_EQ(Write(target), bytes);
}

TEST(ScriptFieldGUI, AStyleReportsItsEightBackgroundsThenItsFontToTheRemapVisitor)
{
    GUIProbe probe;
    // Called for its side effect: without it the style field would be null and have no record to
    // fill.
    TreeOf(probe);
    GUIStyle* style = GUIProbe::Native<GUIStyle>(probe.Field("m_Style"));
    ASSERT_NE(style, nullptr);
    // IDs two apart keep the functor's answers clear of the inputs: 100 becomes 101, which no
    // other background uses.
    for (int i = 0; i < 8; ++i)
        style->m_States[i].m_Background = 100 + 2 * i;
    style->m_Font = 300;
    RecordingFunctor functor;
    RemapPPtrTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    TransferScriptFields(transfer, probe.Get(), probe.Class());
    // The exact list also shows that nothing besides these nine references was reported.
    EXPECT_EQ(functor.seen, (std::vector<int>{100, 102, 104, 106, 108, 110, 112, 114, 300}));
    for (int flags : functor.flags)
        EXPECT_TRUE(flags & 0x800);
    EXPECT_EQ(style->m_States[0].m_Background, 101) << "written back";
    EXPECT_EQ(style->m_Font, 301);
}

TEST(ScriptFieldGUI, ArraysWriteNullElementsAsDefaultRecordsAndReadThemAsNewObjects)
{
    GUIProbe probe;
    MonoClass* rectOffset = mono_class_from_name(EngineImage(), "MirelEngine", "RectOffset");
    ASSERT_NE(rectOffset, nullptr);
    // A new array of references starts with null elements, and only index 0 is filled below, which
    // leaves index 1 as the null case.
    MonoArray* offsets = mono_array_new(mono_domain_get(), rectOffset, 2);
    MonoObject* first = mono_object_new(mono_domain_get(), rectOffset);
    mono_runtime_object_init(first);
    *GUIProbe::Native<RectOffset>(first) = RectOffset{5, 6, 7, 8};
    // Stored through the setref macro so that the collector learns of the reference; a plain write
    // into the array would bypass it.
    mono_array_setref(offsets, 0, first);
    mono_field_set_value(probe.Get(), mono_class_get_field_from_name(probe.Class(), "m_Offsets"), offsets);

    const std::vector<uint8_t> bytes = Write(probe);
    // The sum is 328. The element count stands there, the first record at 332 and the second at
    // 332 + 16 = 348. An empty name is just its length word, without padding.
    const size_t start = 16 + 4 + 308; // the offset field, then the style with an empty name
    EXPECT_EQ(WordAt(bytes, start), 2);
    EXPECT_EQ(WordAt(bytes, start + 4), 5);
    EXPECT_EQ(WordAt(bytes, start + 4 + 16), 0) << "a null element streams as zeros";

    GUIProbe target;
    MemoryCacheReader reader(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(reader, 0, bytes.size(), 0);
    TransferScriptFields(transfer, target.Get(), target.Class());
    MonoArray* read = reinterpret_cast<MonoArray*>(target.Field("m_Offsets"));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(mono_array_length(read), 2u);
    ASSERT_NE(mono_array_get(read, MonoObject*, 1), nullptr);
    EXPECT_EQ(GUIProbe::Native<RectOffset>(mono_array_get(read, MonoObject*, 0))->bottom, 8);
    // The null does not survive the round trip: it went out as a record of zeros and comes back as
    // an object holding zeros.
    EXPECT_EQ(GUIProbe::Native<RectOffset>(mono_array_get(read, MonoObject*, 1))->left, 0);
    // The bytes still match, because a null element and a zeroed record have the same form in the
    // stream.
    EXPECT_EQ(Write(target), bytes);
}
