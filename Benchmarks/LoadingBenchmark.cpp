// LoadLevel: 20,000 objects (each an int, a name, 48 floats and two references) read from one
// generated serialized file through the persistent manager's batch load and registered, against
// a plain read of the file's bytes. Both report bytes per second of the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferFunctionTable.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Thread.h"

namespace
{
// Compares loading a generated level through the persistent manager with reading the same file's
// bytes. StartEngineAndWriteLevel starts the object model and writes the level once per process,
// for whichever benchmark runs first. The engine run then loads the objects, moves them to an
// activation queue, registers their ids and destroys them with the clock stopped, so each
// iteration begins without the last one's objects.
const int kObjectCount = 20000;

class BenchPayload : public EditorExtension
{
    DECLARE_OBJECT_CLASS(BenchPayload, EditorExtension, 202, 0)
public:
    BenchPayload(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int32_t m_Value = 0;
    std::string m_Label;
    std::vector<float> m_Samples;
    PPtr<Object> m_Next;
    PPtr<Object> m_Previous;
    // One template describes the fields for every transfer type, so the order and names used for
    // writing also hold for reading.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Label, "m_Label");
        transfer.Transfer(m_Samples, "m_Samples");
        transfer.Transfer(m_Next, "m_Next");
        transfer.Transfer(m_Previous, "m_Previous");
    }
};

std::string LevelPath()
{
    static const std::string path = (std::filesystem::temp_directory_path() / "mirel-bench-level").string();
    return path;
}

void StartEngineAndWriteLevel()
{
    // Both benchmarks call this, since a filter may run either one alone; the flag makes the
    // second call return at once.
    static bool started = false;
    if (started)
        return;
    started = true;
    ObjectModelHost host;
    // The class and its transfers are handed to StartObjectModel through the host, because Produce
    // and AddObject below need BenchPayload to be registered.
    host.registerClasses = [] { MIREL_REGISTER_CLASS(BenchPayload); };
    host.registerTransfers = [] { RegisterObjectTransfer<BenchPayload>(); };
    StartObjectModel(host);

    ReferenceTablePersistentManager table;
    SerializedFileWriter writer;
    for (int local = 1; local <= kObjectCount; ++local)
    {
        BenchPayload* object = static_cast<BenchPayload*>(
            Object::Produce(BenchPayload::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        object->m_Value = local;
        object->m_Label = "payload " + std::to_string(local);
        object->m_Samples.assign(48, float(local));
        // The references form a ring: next of 1 is 2 and next of 20,000 is 1, while previous of 1
        // is 20,000. The table ties made-up instance ids to local ids, so an object can refer to
        // one that does not exist at that moment. The ids run from 1,000,002 to 1,040,000 and from
        // 3,000,002 to 3,040,000 and never meet.
        table.Add(1000000 + 2 * local, 0, local % kObjectCount + 1);
        table.Add(3000000 + 2 * local, 0, local > 1 ? local - 1 : kObjectCount);
        object->m_Next.SetInstanceID(1000000 + 2 * local);
        object->m_Previous.SetInstanceID(3000000 + 2 * local);
        writer.AddObject(*object, local);
        // Destroyed as soon as it is added, so only one payload is alive at a time.
        DestroySingleObject(object);
    }
    writer.WriteToFile(LevelPath());
}

void LoadLevelMirel(benchmark::State& state)
{
    StartEngineAndWriteLevel();
    const size_t bytes = GetFileLength(LevelPath());
    for (auto _ : state)
    {
        // A new manager per iteration, so no load starts with a stream the previous one opened.
        PathNamePersistentManager manager;
        std::vector<int> locals, ids;
        manager.LoadFileCompletelyThreaded(LevelPath(), locals, ids, -1, true, nullptr);
        LoadedObjectActivationQueue queue;
        manager.MoveIntegrationListToAwakeQueue(queue);
        // Must come after the move into the queue and before the cleanup, which looks the objects
        // up by id.
        queue.RegisterAllInstanceIDs();
        benchmark::DoNotOptimize(ids.data());
        state.PauseTiming();
        for (int id : ids)
            DestroySingleObject(FindObjectInIDMap(id));
        manager.UnloadStream(LevelPath());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void LoadLevelRead(benchmark::State& state)
{
    StartEngineAndWriteLevel();
    const size_t bytes = GetFileLength(LevelPath());
    // Allocated once outside the loop, which leaves opening, reading and closing as the timed
    // work.
    std::vector<char> buffer(bytes);
    for (auto _ : state)
    {
        FILE* file = std::fopen(LevelPath().c_str(), "rb");
        size_t read = file ? std::fread(buffer.data(), 1, bytes, file) : 0;
        if (file)
            std::fclose(file);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
} // namespace

BENCHMARK(LoadLevelMirel)->Name("LoadLevel@mirel")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadLevelRead)->Name("LoadLevel@read")->Unit(benchmark::kMillisecond);
