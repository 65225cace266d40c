// Memory labels: the small integers that say what a block of memory is for. The memory manager
// routes each label to one allocator; label 87 + n is the temporary twin of long-lived label n.
#pragma once

#include <cstdint>

// The long-lived labels 0..85, in their fixed order.
#define MIREL_MEMORY_LABELS(X)                                                                     \
    X(Default) X(Permanent) X(NewDelete) X(MallocFree) X(Thread) X(PVS) X(Manager)                 \
    X(DynamicGeometry) X(VertexData) X(ImmediateGeometry) X(Geometry) X(BatchedGeometry)           \
    X(Particles) X(Texture) X(Shader) X(TextureCache) X(GfxDevice) X(GfxThread) X(Animation)       \
    X(Audio) X(AudioData) X(AudioProcessing) X(FMOD) X(Font) X(Physics) X(Serialization) X(IO)     \
    X(IO2) X(ThreadStack) X(TextAsset) X(GarbageCollector) X(GLib) X(GLibImage) X(Mono)           \
    X(MonoCode) X(BaseObject) X(Resource) X(Renderer) X(Transform) X(File) X(TempOverflow)         \
    X(Network) X(WebCam) X(Profiler) X(MemoryProfiler) X(MemoryProfilerString) X(Skinning)         \
    X(Terrain) X(Shadow) X(STL) X(String) X(StaticString) X(DynamicArray) X(UTF16String)           \
    X(Utility) X(Curl) X(PoolAlloc) X(Navigation) X(AssetServerCache) X(TypeTree)                  \
    X(ScriptManager) X(Substance) X(EditorGui) X(EditorUtility) X(VersionControl) X(UndoBuffer)    \
    X(AssetDatabase) X(PreviewImage) X(FBXImporter) X(WiiDefault1) X(WiiDefault2) X(WiiRVLAux1)    \
    X(WiiRVLAux2) X(WiiRenderTexture) X(WiiStrapReminder) X(WiiHBM) X(WiiMovie) X(WiiInput)        \
    X(WiiNand) X(WiiVI) X(WiiSkinning) X(WiiPThreads) X(PS3VideoMemory) X(PS3RingBuffers)          \
    X(PS3RSXBuffers) X(PS3DelayedRelease)

enum MemoryLabel : int32_t
{
#define MIREL_LABEL_ENUM(name) kMem##name,
    MIREL_MEMORY_LABELS(MIREL_LABEL_ENUM)
#undef MIREL_LABEL_ENUM
    kMemLabelSeparator, // 86: no allocator of its own; temporary labels follow
#define MIREL_LABEL_TEMP_ENUM(name) kMem##name##Temp,
    MIREL_MEMORY_LABELS(MIREL_LABEL_TEMP_ENUM)
#undef MIREL_LABEL_TEMP_ENUM
    kMemLabelCount, // 173: labels at or above it have no allocator

    kMemTempAlloc = kMemDefaultTemp,
    kMemFirstTempLabel = kMemLabelSeparator,
};

static_assert(kMemNewDelete == 2 && kMemBaseObject == 35 && kMemString == 50 && kMemStaticString == 51 &&
                  kMemDynamicArray == 52 && kMemTypeTree == 59 && kMemPS3DelayedRelease == 85,
              "long-lived label numbers are fixed");
static_assert(kMemLabelSeparator == 86 && kMemDefaultTemp == 87 && kMemPS3DelayedReleaseTemp == 172 &&
                  kMemLabelCount == 173,
              "temporary label numbers are fixed");

// The label's name as the out-of-memory report prints it; "Custom" for numbers outside 0..172.
const char* GetMemoryLabelName(int label);

// True for the separator and the temporary twins (86..172), which the thread's stack allocator serves.
inline bool IsTempMemoryLabel(int label)
{
    return label >= kMemFirstTempLabel && label < kMemLabelCount;
}
