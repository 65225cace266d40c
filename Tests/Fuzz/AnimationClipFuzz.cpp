// Opens the input as a serialized file, reads every AnimationClip in it and uses each as the
// engine would: its range, every curve evaluated across and beyond its keys, its runtime clip
// constant, and a write of the clip back out.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Thread.h"
#include "Tests/Fuzz/FuzzSupport.h"

namespace
{
void IgnoreLogEntry(const char*, const char*, int) {}

void StartObjectModel()
{
    Thread::InitializeMainThreadID();
    RegisterAllClasses();
    InitializeAllClasses();
    CreateMessageHandlers();
    InitializeGameManagerTable();
    CallPostInitializeClassCallbacks();
    BuildMessageHandlerTables();
    SetLogEntryHandler(&IgnoreLogEntry, true);
    QuietFuzzConsole();
}

template<class Records>
void SampleAll(Records& records, float start, float stop)
{
    for (auto& record : records)
        for (int i = 0; i <= 16; ++i)
            (void)record.curve.EvaluateClamp(start - 1.0f + (stop - start + 2.0f) * float(i) / 16.0f);
}

void Exercise(AnimationClip& clip)
{
    const std::pair<float, float> range = clip.GetRange();
    const float start = std::isfinite(range.first) ? range.first : 0.0f;
    const float stop = std::isfinite(range.second) ? range.second : 1.0f;
    for (FloatCurve& record : clip.GetFloatCurves())
        for (int i = 0; i <= 16; ++i)
        {
            const float t = start - 1.0f + (stop - start + 2.0f) * float(i) / 16.0f;
            (void)record.curve.Evaluate(t);
            (void)record.curve.EvaluateWithoutCache(t * 3.0f);
        }
    SampleAll(clip.GetRotationCurves(), start, stop);
    SampleAll(clip.GetPositionCurves(), start, stop);
    SampleAll(clip.GetScaleCurves(), start, stop);
    if (const motivar::ClipMuscleConstant* constant = clip.GetValidMuscleClip())
    {
        const motivar::Clip& data = *constant->m_Clip;
        volatile float sum = 0.0f;
        for (uint32_t i = 0; i < data.m_DenseClip.m_SampleArraySize; ++i)
            sum = sum + data.m_DenseClip.m_SampleArray[i];
        for (uint32_t i = 0; i < data.m_StreamedClip.dataSize; ++i)
            sum = sum + float(data.m_StreamedClip.data[i]);
    }
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cacher(bytes);
    BinaryWriteTransfer transfer(cacher, 0);
    clip.Transfer(transfer);
    transfer.CompleteWriting();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = (StartObjectModel(), true);
    (void)started;

    SerializedFile file;
    if (!file.InitializeMemory(data, size, 0, "fuzz input"))
        return 0;
    FuzzInputAccepted();
    std::vector<int> localIDs;
    file.GetAllFileIDs(localIDs);
    ReferenceTablePersistentManager references;
    int instanceID = 2;
    for (int localID : localIDs)
    {
        Object* object = file.ReadObject(localID, instanceID, kCreateObjectDefault, true);
        instanceID += 2;
        if (!object)
            continue;
        if (AnimationClip* clip = dynamic_pptr_cast<AnimationClip>(object))
            Exercise(*clip);
        DestroySingleObject(object);
    }
    return 0;
}
