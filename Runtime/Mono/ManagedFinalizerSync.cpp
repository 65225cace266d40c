#include "Runtime/Mono/ManagedFinalizerSync.h"

#include "Runtime/Mono/MonoIncludes.h"

#include <mono/metadata/profiler.h>

#include <atomic>
#include <thread>

namespace
{
std::atomic<uint64_t> g_RoundsBegun{0};
std::atomic<uint64_t> g_RoundsEnded{0};
std::atomic<uint64_t> g_ObjectsFinalized{0};
std::atomic<MonoImage*> g_CountedImage{nullptr};
bool g_Installed = false;

void FinalizingBegins(MonoProfiler*)
{
    g_RoundsBegun.fetch_add(1, std::memory_order_seq_cst);
}

void FinalizingEnded(MonoProfiler*)
{
    g_RoundsEnded.fetch_add(1, std::memory_order_seq_cst);
}

void ObjectFinalized(MonoProfiler*, MonoObject* object)
{
    MonoImage* counted = g_CountedImage.load(std::memory_order_relaxed);
    if (counted && object && mono_class_get_image(mono_object_get_class(object)) == counted)
        g_ObjectsFinalized.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

void InstallManagedFinalizerCounters()
{
    if (g_Installed)
        return;
    g_Installed = true;
    MonoProfilerHandle handle = mono_profiler_create(nullptr);
    mono_profiler_set_gc_finalizing_callback(handle, &FinalizingBegins);
    mono_profiler_set_gc_finalized_callback(handle, &FinalizingEnded);
    mono_profiler_set_gc_finalized_object_callback(handle, &ObjectFinalized);
}

void CountFinalizedObjectsOfImage(MonoImage* image)
{
    g_CountedImage.store(image, std::memory_order_relaxed);
}

uint64_t GetManagedObjectsFinalized()
{
    return g_ObjectsFinalized.load(std::memory_order_relaxed);
}

void WaitForManagedFinalizers()
{
    if (!g_Installed)
        return;
    // The collections run on this thread and fill the runtime's queue of due finalisers before
    // they return; the finaliser thread opens a round before it takes the first one and closes it
    // once the queue is empty. So nothing is due or running when the queue is empty and every
    // round that began has ended.
    for (;;)
    {
        const uint64_t begun = g_RoundsBegun.load(std::memory_order_seq_cst);
        if (!mono_gc_pending_finalizers() && g_RoundsEnded.load(std::memory_order_seq_cst) == begun &&
            g_RoundsBegun.load(std::memory_order_seq_cst) == begun)
            return;
        std::this_thread::yield();
    }
}
