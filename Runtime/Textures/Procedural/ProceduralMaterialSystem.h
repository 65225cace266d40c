// ProceduralMaterialSystem: turns the requests of procedural materials into texture images. The
// main thread and the loading thread queue requests; a worker thread links packages and renders
// them through the kit; the main thread, once a frame, wakes the worker, feeds "$time" to animated
// materials and uploads finished images. A level load is one load epoch, and loading waits until
// every request of its epoch is served. The shipped program creates it at start-up.
#pragma once

#include "Runtime/Serialize/PreloadLevelOperation.h"
#include "Runtime/Textures/Procedural/SubstanceInput.h"
#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/Semaphore.h"
#include "Runtime/Utilities/Thread.h"

#include <atomic>
#include <list>
#include <map>
#include <string>
#include <vector>

class ProceduralMaterial;
class ProceduralTexture;
struct LoadProgress;
struct SubstanceContext;

// A finished image: pixel data in the texture's upload format (allocated by the worker under the
// procedural label, freed by the main thread after upload); mip count 0 means the full chain.
struct ProceduralGeneratedImage
{
    uint8_t* pixels = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t mipCount = 0;
};

// One material's request: values to apply before generating, and the worker's results.
struct ProceduralRequest
{
    ProceduralMaterial* material = nullptr;
    std::map<std::string, SubstanceValue> inputValues; // a later value for a name replaces the earlier
    std::map<ProceduralTexture*, ProceduralGeneratedImage> results;
};

class ProceduralMaterialSystem
{
public:
    // Creates the kit context and, with startWorker, the worker thread. Null when a system exists
    // already. The program's wiring plugs the steps below into the engine.
    static ProceduralMaterialSystem* Create(bool startWorker = true);
    static void Destroy();
    // Test hosts, which have no wiring: Create, then the steps below plugged in directly.
    static ProceduralMaterialSystem* CreateForTesting(bool startWorker = true);
    static void DestroyForTesting();

    // The engine's calls into the system; each does nothing while there is none.
    // The player loop's first step of every frame.
    static void PlayerLoopStep();
    // The preloading step on the main thread: the texture upload queue, then the integration
    // while the current load has requests left.
    static void LoadingMainThreadStep(bool flush);
    // The level load's epoch start and wait, on the loading thread.
    static ProceduralLoadingCalls LoadingCalls();

    // The main thread's step (Algorithms of the generation system): flush cancels pending requests.
    void Update(bool flush);
    // Blocks until no request of the current epoch remains; runs Update when on the main thread.
    int WaitForPending(LoadProgress* progress);
    bool IsIdle();
    bool IsCurrentEpochDone();

    void QueueInputValue(ProceduralMaterial& material, const std::string& name, const SubstanceValue& value);
    void QueueRebuild(ProceduralMaterial& material);
    void QueueLink(ProceduralMaterial& material);
    void RegisterMaterial(ProceduralMaterial& material);
    void UnregisterMaterial(ProceduralMaterial& material);
    void UnregisterTextureMaterial(ProceduralTexture& texture);

    void SetThreadPriority(int level);
    int GetThreadPriority() const { return m_PriorityLevel.load(); }
    int GetLoadEpoch() const { return m_LoadEpoch.load(); }
    // The loading thread's level load, before it loads anything.
    void IncrementLoadEpoch() { m_LoadEpoch.fetch_add(1); }
    SubstanceContext* GetKitContext() const { return m_KitContext; }

    // The worker's unit of work: links the whole link queue, or else generates one pending
    // request. False when there was nothing to do. The worker thread runs it after each wake-up;
    // a system made without a worker lets its host run it.
    bool ProcessOneWorkItem();

    // Queue sizes, for hosts that watch the system.
    size_t GetInputUpdateCount();
    size_t GetPendingCount();
    size_t GetFinishedCount();
    size_t GetLinkQueueCount();
    bool IsAnimated(const ProceduralMaterial& material);
    bool IsRegistered(const ProceduralMaterial& material);

    // Most finished requests one Update integrates.
    static int& IntegrationBudget();

    // Test hosts only: a hook called where the worker starts generating a request (on the worker
    // thread, the request already in progress) and, on the unregistering thread, each time
    // unregistering a material finds a generation of its data in progress. A test can hold the
    // worker at the first point and release it from the second, so the race it checks happens
    // every run. Null (the default) calls nothing; a hook may be called with null user data
    // while it is being replaced.
    enum TestPoint
    {
        kGenerationStarting,
        kUnregisterWaitsForGeneration,
    };
    typedef void (*TestPointHook)(TestPoint point, const ProceduralMaterial& material, void* userData);
    static void SetTestPointHookForTesting(TestPointHook hook, void* userData);

private:
    ProceduralMaterialSystem();
    ~ProceduralMaterialSystem();
    static void* WorkerEntry(void* self);
    void RunWorker();
    bool LinkQueuedMaterials();
    bool GeneratePendingRequest();
    void Generate(ProceduralRequest& request);
    bool MaterialOfCurrentEpoch(const ProceduralMaterial* material) const;
    static void FreeRequest(ProceduralRequest* request);

    SubstanceContext* m_KitContext = nullptr;
    std::atomic<int> m_LoadEpoch{0}; // changed by the loading thread, read by all
    Mutex m_InputUpdateMutex;
    std::list<ProceduralRequest*> m_InputUpdateList; // owned
    Mutex m_PendingMutex;
    std::list<ProceduralRequest*> m_PendingList; // owned
    Mutex m_FinishedMutex;
    std::list<ProceduralRequest*> m_FinishedList; // owned
    Mutex m_LinkQueueMutex;
    std::vector<ProceduralMaterial*> m_LinkQueue;
    Mutex m_InProgressMutex;
    ProceduralRequest* m_InProgress = nullptr; // the worker's, or null
    Mutex m_BeingLinkedMutex;
    std::vector<ProceduralMaterial*> m_BeingLinked; // the batch the worker is linking
    Mutex m_LinkBatchMutex;
    Mutex m_RegistryMutex;
    std::vector<ProceduralMaterial*> m_Materials;
    std::vector<ProceduralMaterial*> m_AnimatedMaterials;
    std::atomic<int> m_PriorityLevel{0};
    std::atomic<bool> m_Waiting{false}; // set by the waiting thread, read by Update
    Semaphore m_WakeSemaphore;
    Thread m_Worker;
    std::atomic<bool> m_QuitWorker{false};
    bool m_HasWorker = false;
};

// The system, or null when there is none.
ProceduralMaterialSystem* GetProceduralMaterialSystem();

// Sets a priority level for its scope and restores the one before.
class ProceduralThreadPriorityScope
{
public:
    explicit ProceduralThreadPriorityScope(int level);
    ~ProceduralThreadPriorityScope();

private:
    int m_Saved;
};
