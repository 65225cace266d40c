/*
 * Appends one text line per player frame to an open trace file, built from live engine and managed
 * state. The open file handle doubles as the on/off switch: starting sets it, stopping clears it,
 * and the writer returns at once while it is null. For each line the writer gathers the
 * rigidbodies in a fixed order, folds their motion into one hash, then reads the remaining
 * counters. The state is only read, so tracing leaves the simulation's own values alone.
 */
#include "Classes/FrameTrace.h"

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/ExportGenerated/ScriptingRandom.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Mono/ManagedFinalizerSync.h"
#include "Runtime/Serialize/PreloadManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
FILE* g_Trace = nullptr;

// FNV-1a over the bit patterns of the values: two runs agree only when every bit does.
struct Hash
{
    uint64_t value = 1469598103934665603ull;
    void Add(const void* bytes, size_t size)
    {
        const unsigned char* p = static_cast<const unsigned char*>(bytes);
        for (size_t i = 0; i < size; ++i)
            value = (value ^ p[i]) * 1099511628211ull;
    }
    // Hashes the four raw bytes, so 0.0f and -0.0f give different results although they compare
    // equal.
    void Add(float v) { Add(&v, sizeof(v)); }
    void Add(const Vector3f& v)
    {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
};

// The hash depends on the order of its input, so objects are sorted by instance ID instead of
// being taken in the order the search returns them. The cast relies on the search returning only T
// and classes derived from it.
template<class T>
std::vector<T*> ObjectsInIDOrder()
{
    std::vector<Object*> found;
    Object::FindAllDerivedObjectPointers(T::GetClassIDStatic(), found);
    std::vector<T*> objects;
    objects.reserve(found.size());
    for (Object* object : found)
        if (object)
            objects.push_back(static_cast<T*>(object));
    std::sort(objects.begin(), objects.end(), [](T* a, T* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    return objects;
}

// The game's count of passengers on board: the length of its level progress's "onBoard" list, read
// from the fields without running managed code (a call could allocate and move the collector).
int PassengersAboard()
{
    MonoManager* manager = GetMonoManagerPtr();
    if (!manager)
        return -1;
    static MonoImage* cachedImage = nullptr;
    static MonoClassField *instanceField = nullptr, *onBoardField = nullptr;
    static MonoVTable* vtable = nullptr;
    MonoImage* image = nullptr;
    MonoClass* progress = nullptr;
    // Stops at the first image that has the class, leaving `image` on that one for the cache check
    // below.
    for (int i = 0; !progress && i < int(manager->GetAssemblyNames().size()); ++i)
        if ((image = manager->GetImage(i)) != nullptr)
            progress = mono_class_from_name(image, "", "LevelProgress");
    if (!progress)
        return -1;
    // Field handles and the vtable belong to one loaded image, so a different image pointer forces
    // a new lookup. A failed lookup is cached too, and gives -1 until the image changes.
    if (image != cachedImage)
    {
        cachedImage = image;
        instanceField = mono_class_get_field_from_name(progress, "instance");
        onBoardField = mono_class_get_field_from_name(progress, "onBoard");
        vtable = mono_class_vtable(mono_domain_get(), progress);
    }
    if (!instanceField || !onBoardField || !vtable)
        return -1;
    MonoObject* instance = nullptr;
    mono_field_static_get_value(vtable, instanceField, &instance);
    if (!instance)
        return -1;
    MonoObject* list = nullptr;
    mono_field_get_value(instance, onBoardField, &list);
    // An instance without a list counts as 0 aboard; -1 is kept for having no level progress to
    // read.
    if (!list)
        return 0;
    MonoClassField* size = mono_class_get_field_from_name(mono_object_get_class(list), "_size");
    int count = 0;
    if (size)
        mono_field_get_value(list, size, &count);
    return count;
}

// Minor and major collections together.
int ManagedCollections()
{
    const int major = mono_gc_max_generation();
    // With a highest generation of 0 both calls would read the same counter, so 5 collections
    // would show as 10.
    return major > 0 ? mono_gc_collection_count(0) + mono_gc_collection_count(major) : mono_gc_collection_count(0);
}
} // namespace

bool StartFrameTrace(const std::string& path)
{
    // Closes a trace that is still open, so a restart does not leak its handle.
    StopFrameTrace();
    g_Trace = std::fopen(path.c_str(), "w");
    return g_Trace != nullptr;
}

bool IsFrameTraceOn()
{
    return g_Trace != nullptr;
}

void WriteFrameTrace(int playerFrame)
{
    if (!g_Trace)
        return;
    Hash poses;
    const std::vector<Rigidbody*> bodies = ObjectsInIDOrder<Rigidbody>();
    for (Rigidbody* body : bodies)
    {
        poses.Add(body->GetPosition());
        const Quaternionf rotation = body->GetRotation();
        poses.Add(rotation.x);
        poses.Add(rotation.y);
        poses.Add(rotation.z);
        poses.Add(rotation.w);
        poses.Add(body->GetVelocity());
        poses.Add(body->GetAngularVelocity());
    }
    int sounds = 0;
    for (AudioSource* source : ObjectsInIDOrder<AudioSource>())
        sounds += source->IsPlaying() ? 1 : 0;
    std::fprintf(g_Trace, "frame %d bodies %d %016llx aboard %d async %llu sounds %d random %llu gc %d final %llu objects %d\n",
                 playerFrame, int(bodies.size()), (unsigned long long)poses.value, PassengersAboard(),
                 (unsigned long long)PreloadManager::GetCompletedOperationCount(), sounds,
                 (unsigned long long)GetScriptingRandom().GetDrawCount(), ManagedCollections(), (unsigned long long)GetManagedObjectsFinalized(), int(GetInstanceIDMapSize()));
    // Flushed every frame so that the lines so far reach the file even if the process dies in the
    // next one.
    std::fflush(g_Trace);
}

void StopFrameTrace()
{
    if (g_Trace)
        std::fclose(g_Trace);
    // Cleared so that a second stop does not close the file twice.
    g_Trace = nullptr;
}
