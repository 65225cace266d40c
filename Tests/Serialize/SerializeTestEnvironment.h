// Starts the object model once per test program and registers the serializer's test classes.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/BaseClasses/TransferDefines.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// A nested record with an aligned byte inside.
struct TestNestedRecord
{
    float weight = 0.0f;
    uint8_t flag = 0;
    std::string label;
    static const char* GetTypeString() { return "TestNestedRecord"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(weight, "weight");
        transfer.Transfer(flag, "flag");
        transfer.Align();
        transfer.Transfer(label, "label");
    }
    bool operator==(const TestNestedRecord& o) const { return weight == o.weight && flag == o.flag && label == o.label; }
};

// One field of every kind the visitors stream.
class TestFieldKinds : public EditorExtension
{
    DECLARE_OBJECT_CLASS(TestFieldKinds, EditorExtension, 200, 0)
public:
    TestFieldKinds(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    bool m_Bool = false;
    uint8_t m_Byte = 0;
    int16_t m_Short = 0;
    int32_t m_Int = 0;
    uint32_t m_UInt = 0;
    float m_Float = 0.0f;
    double m_Double = 0.0;
    int64_t m_Long = 0;
    std::string m_Text;
    std::vector<int32_t> m_Ints;
    std::vector<std::string> m_Texts;
    dynamic_array<float> m_Floats;
    Vector3f m_Position;
    std::vector<TestNestedRecord> m_Records;
    std::set<int32_t> m_Set;
    PPtr<Object> m_Weak;
    std::vector<PPtr<Object>> m_Strong;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Bool, "m_Bool");
        transfer.Transfer(m_Byte, "m_Byte");
        transfer.Align();
        transfer.Transfer(m_Short, "m_Short");
        transfer.Align();
        transfer.Transfer(m_Int, "m_Int");
        transfer.Transfer(m_UInt, "m_UInt");
        transfer.Transfer(m_Float, "m_Float");
        transfer.Transfer(m_Double, "m_Double");
        transfer.Transfer(m_Long, "m_Long");
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_Ints, "m_Ints");
        transfer.Transfer(m_Texts, "m_Texts");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Records, "m_Records");
        transfer.Transfer(m_Set, "m_Set");
        transfer.Transfer(m_Weak, "m_Weak");
        transfer.Transfer(m_Strong, "m_Strong", kStrongPPtrMask);
    }
};

// A small object with one strong and one weak reference, for reference walks.
class TestLinkObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(TestLinkObject, EditorExtension, 201, 0)
public:
    TestLinkObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int32_t m_Value = 0;
    PPtr<Object> m_Strong;
    PPtr<Object> m_Weak;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Strong, "m_Strong", kStrongPPtrMask);
        transfer.Transfer(m_Weak, "m_Weak");
    }
};

// An asset with large blobs as a texture or mesh has them: in a serialized file its vertices go
// to the "res" image, its pixels to "resG" and its clip to the streamed "resS"; copied in memory
// everything is inline (the clip then stays empty).
class TestBlobObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(TestBlobObject, EditorExtension, 202, 0)
public:
    TestBlobObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int32_t m_Value = 0;
    dynamic_array<float> m_Vertices;
    std::vector<uint8_t> m_Pixels;
    std::vector<uint8_t> m_ClipBytes; // written to the streamed image
    StreamedResource m_Clip;          // where a read found them
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        const bool inFile = (transfer.GetFlags() & kReadWriteFromSerializedFile) != 0;
        if (inFile)
            transfer.SetActiveResourceImage(ResourceImageGroup::kDefault);
        transfer.Transfer(m_Vertices, "m_Vertices");
        if (inFile)
            transfer.SetActiveResourceImage(ResourceImageGroup::kGPUData);
        transfer.Transfer(m_Pixels, "m_Pixels");
        if constexpr (std::is_same<TransferFunction, BinaryWriteTransfer>::value)
        {
            if (inFile)
                transfer.WriteStreamedResource(m_ClipBytes.data(), m_ClipBytes.size());
        }
        else if constexpr (std::is_same<TransferFunction, BinaryReadTransfer>::value)
        {
            if (inFile)
            {
                transfer.SetActiveResourceImage(ResourceImageGroup::kStreamed);
                transfer.AssignStreamedResource(m_Clip);
            }
        }
    }
};

template<class T>
T* NewTestObject()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}
