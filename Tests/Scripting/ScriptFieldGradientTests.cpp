// Gradient script fields: the native gradient behind the field streams as its own record
// ("GradientNEW"), and a read brings stored key counts into range.
#include "Tests/Scripting/ScriptingTestHost.h"

#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Utilities/Gradient.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Holds one managed GradientFieldsProbe object for the length of a test. Each probe owns its own
// handle, frees it on destruction, and hands out the raw object only while it lives.
class GradientProbe
{
public:
    GradientProbe()
    {
        m_Object = mono_object_new(mono_domain_get(), TestScriptClass("GradientFieldsProbe"));
        mono_runtime_object_init(m_Object);
        // The handle is pinned (the true argument), so the collector neither frees nor moves the
        // object and the raw pointer in m_Object stays good between calls.
        m_Handle = mono_gchandle_new(m_Object, true);
    }
    ~GradientProbe() { mono_gchandle_free(m_Handle); }
    MonoObject* Get() const { return m_Object; }
    MonoClass* Class() const { return mono_object_get_class(m_Object); }
    // Gets to the native gradient in two steps: the managed reference in m_Ramp, then the pointer
    // in that object's m_Ptr. Null means the field has no gradient yet. The pointer is borrowed
    // from the managed object, and edits made through it show up in the next Write.
    Gradient* Ramp() const
    {
        MonoObject* value = nullptr;
        mono_field_get_value(m_Object, mono_class_get_field_from_name(Class(), "m_Ramp"), &value);
        if (!value)
            return nullptr;
        void* record = nullptr;
        mono_field_get_value(value, mono_class_get_field_from_name(mono_object_get_class(value), "m_Ptr"), &record);
        return static_cast<Gradient*>(record);
    }

private:
    MonoObject* m_Object;
    uint32_t m_Handle;
};

std::vector<uint8_t> Write(const GradientProbe& probe)
{
    dynamic_array<uint8_t> bytes;
    {
        // The inner scope ends the transfer and the writer before bytes is copied out.
        MemoryCacheWriter writer(bytes);
        BinaryWriteTransfer transfer(writer, 0);
        TransferScriptFields(transfer, probe.Get(), probe.Class());
        transfer.CompleteWriting();
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
} // namespace

TEST(ScriptFieldGradient, TheFieldIsDescribedAsTheGradientRecordAndArraysOfGradientsAreLeftOut)
{
    GradientProbe probe;
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, nullptr, 0);
    transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptFields(transfer, probe.Get(), probe.Class());
    transfer.EndTransfer();
    ASSERT_NE(probe.Ramp(), nullptr) << "a null field gets a new gradient";
    const TypeTree* ramp = FindTypeTreeNodeByPath(tree, "m_Ramp");
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->m_Type, "GradientNEW");
    // 66 is 8 colours of 4 bytes, 16 times of 2 bytes and 2 counts of 1 byte: 32 + 32 + 2.
    // Trailing padding is not part of the node's size, though the stream does carry it.
    EXPECT_EQ(ramp->m_ByteSize, 66);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Ramp.key3")->m_Type, "ColorRGBA");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Ramp.key3.rgba")->m_Type, "UInt32");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Ramp.atime7")->m_Type, "UInt16");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Ramp.m_NumAlphaKeys")->m_Type, "UInt8");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Ramps"), nullptr);
    // Finding m_After shows that the walk leaves out only the array and goes on with the fields
    // behind it.
    EXPECT_NE(FindTypeTreeNodeByPath(tree, "m_After"), nullptr);
}

TEST(ScriptFieldGradient, KeysStreamInTheirOrderAndReadBackIntoANewGradient)
{
    GradientProbe probe;
    Write(probe); // makes the gradient
    Gradient* ramp = probe.Ramp();
    ASSERT_NE(ramp, nullptr);
    ramp->m_Keys[0] = ColorRGBA32(10, 20, 30, 40);
    ramp->m_Keys[1] = ColorRGBA32(200, 210, 220, 230);
    ramp->m_ColorTimes[1] = 40000;
    ramp->m_AlphaTimes[1] = 50000;
    const std::vector<uint8_t> bytes = Write(probe);
    // 8 colours, 16 times, 2 counts, padded to 68; then the int after the gradient.
    ASSERT_EQ(bytes.size(), 68u + 4u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{10, 20, 30, 40}));
    uint16_t time = 0;
    // The colour times start at byte 32, behind the colours, so entry 1 lies at 34; the alpha
    // times follow from byte 48.
    std::memcpy(&time, &bytes[32 + 2], 2);
    EXPECT_EQ(time, 40000);
    EXPECT_EQ(bytes[64], 2) << "colour keys";
    int32_t after = 0;
    std::memcpy(&after, &bytes[68], 4);
    EXPECT_EQ(after, 7);

    GradientProbe target;
    MemoryCacheReader reader(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(reader, 0, bytes.size(), 0);
    TransferScriptFields(transfer, target.Get(), target.Class());
    EXPECT_FALSE(transfer.HasFailed());
    ASSERT_NE(target.Ramp(), nullptr);
    EXPECT_EQ(target.Ramp()->m_Keys[1].g, 210);
    EXPECT_EQ(target.Ramp()->m_AlphaTimes[1], 50000);
    // Comparing whole streams also covers the keys, times and counts not checked one by one above.
    EXPECT_EQ(Write(target), bytes);
}

TEST(ScriptFieldGradient, StoredKeyCountsOutOfRangeAreBroughtIntoRange)
{
    GradientProbe probe;
    std::vector<uint8_t> bytes = Write(probe);
    // The two counts are the last bytes of the record, at 64 and 65, right after the 64 bytes of
    // colours and times.
    bytes[64] = 200; // colour keys beyond the eight the record holds
    bytes[65] = 0;   // no alpha keys
    GradientProbe target;
    MemoryCacheReader reader(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(reader, 0, bytes.size(), 0);
    TransferScriptFields(transfer, target.Get(), target.Class());
    ASSERT_NE(target.Ramp(), nullptr);
    EXPECT_EQ(target.Ramp()->m_NumColorKeys, 8);
    // The low end is corrected too: a stored 0 comes back as 2, as 200 comes back as 8 above.
    EXPECT_EQ(target.Ramp()->m_NumAlphaKeys, 2);
}
