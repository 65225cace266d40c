// Read and write throughput of the serialized-file format over 20,000 generated objects (about
// 4 MB), each a mix of scalars, a string, a float array and a reference; the memcpy of the same
// bytes shows what the hardware allows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferFunctionTable.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Utilities/Vector3.h"

namespace
{
// Also the range of file identifiers: object i is stored as i + 1, so they run from 1 to 20,000.
const int kObjectCount = 20000;

class BenchRecord : public EditorExtension
{
    // The number 216 is also what Fixture passes to Object::Produce, so the two must change
    // together.
    DECLARE_OBJECT_CLASS(BenchRecord, EditorExtension, 216, 0)
public:
    BenchRecord(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int32_t m_Id = 0;
    uint8_t m_Flags = 0;
    float m_Mass = 0.0f;
    Vector3f m_Position;
    std::string m_Name;
    std::vector<float> m_Samples;
    PPtr<Object> m_Link;
    // The order of these calls is the order of the fields in the file. Reading and writing share
    // this one template, so a field added here enters both.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Id, "m_Id");
        transfer.Transfer(m_Flags, "m_Flags");
        // m_Id and m_Flags take 4 + 1 = 5 bytes, so without this the float after them would start
        // at an odd offset.
        transfer.Align();
        transfer.Transfer(m_Mass, "m_Mass");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Samples, "m_Samples");
        transfer.Transfer(m_Link, "m_Link");
    }
};

struct Fixture
{
    std::vector<BenchRecord*> objects;
    dynamic_array<uint8_t> file;
    ReferenceTablePersistentManager* references = nullptr;

    // The order matters: the class and its transfer functions are handed to StartObjectModel
    // before the first Produce, and the file is written only once every object is filled in and
    // linked.
    Fixture()
    {
        ObjectModelHost host;
        host.registerClasses = [] { MIREL_REGISTER_CLASS(BenchRecord); };
        host.registerTransfers = [] { RegisterObjectTransfer<BenchRecord>(); };
        StartObjectModel(host);
        references = new ReferenceTablePersistentManager();
        for (int i = 0; i < kObjectCount; ++i)
        {
            BenchRecord* object = static_cast<BenchRecord*>(Object::Produce(216, 0, kMemBaseObject, kCreateObjectDefault));
            object->m_Id = i;
            object->m_Mass = float(i) * 0.5f;
            object->m_Position = Vector3f(float(i), 1.0f, 2.0f);
            object->m_Name = "Object number " + std::to_string(i);
            // 40 floats are 160 bytes, so the samples make up 3.2 MB of the file and weigh most in
            // the throughput.
            object->m_Samples.assign(40, float(i));
            objects.push_back(object);
            // Pairs the instance ID with the same i + 1 under which Write stores the object.
            references->Add(object->GetInstanceID(), 0, i + 1);
        }
        // A second loop, because a link needs the instance ID of an object that is created later.
        // The modulo closes the ring: object 19,999 links to object 0.
        for (int i = 0; i < kObjectCount; ++i)
            objects[size_t(i)]->m_Link = PPtr<Object>(objects[size_t((i + 1) % kObjectCount)]->GetInstanceID());
        Write(file);
    }

    void Write(dynamic_array<uint8_t>& out) const
    {
        SerializedFileWriter writer;
        for (int i = 0; i < kObjectCount; ++i)
            writer.AddObject(*objects[size_t(i)], i + 1);
        writer.Finish(out);
    }
};

// Built on the first call and shared by the three benchmarks, each of which calls this before its
// timed loop, so the setup is not measured.
Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void ReadSerializedFileMirel(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        // A new SerializedFile in each iteration makes opening the file part of the measured time.
        // The objects already exist and are handed to ReadObject.
        SerializedFile file;
        file.InitializeMemory(fixture.file.data(), fixture.file.size(), 0);
        for (int i = 0; i < kObjectCount; ++i)
            file.ReadObject(i + 1, 0, kCreateObjectDefault, true, fixture.objects[size_t(i)]);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.file.size()));
}

void ReadSerializedFileMemcpy(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    // Allocated and zero-filled before the loop, so the copy is not charged for the first touch of
    // its pages.
    std::vector<uint8_t> destination(fixture.file.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), fixture.file.data(), fixture.file.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.file.size()));
}

void WriteSerializedFileMirel(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    dynamic_array<uint8_t> out;
    for (auto _ : state)
    {
        fixture.Write(out);
        benchmark::DoNotOptimize(out.data());
    }
    // Counted with the size of the fixture's file, which Write made from the same objects, so that
    // reads and writes are on one scale.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.file.size()));
}
} // namespace

BENCHMARK(ReadSerializedFileMirel)->Name("ReadSerializedFile@mirel")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSerializedFileMemcpy)->Name("ReadSerializedFile@memcpy")->Unit(benchmark::kMillisecond);
BENCHMARK(WriteSerializedFileMirel)->Name("WriteSerializedFile@mirel")->Unit(benchmark::kMillisecond);
