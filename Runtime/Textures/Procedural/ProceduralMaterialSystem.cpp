/*
 * Moves procedural materials through linking and rendering on one worker thread and uploads the
 * finished images on the main thread. A material without a kit handle goes on the link queue; once
 * linked, it gets a request on the pending list, which the worker renders and puts on the finished
 * list for Update to upload. Input values travel inside requests or go straight into the material.
 * Each stage has its own mutex, held briefly, and values are applied outside those stage locks.
 * The queue functions do not wake the worker; Update posts its semaphore while a stage holds work.
 */
#include "Runtime/Textures/Procedural/ProceduralMaterialSystem.h"

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PreloadLevelOperation.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Textures/Assets/TextureClasses.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace
{
ProceduralMaterialSystem* g_System = nullptr;

const int kLargestOutputSizeLog2 = 11; // 2048 pixels a side

// Set by a test between its runs of the worker; read by the worker and the unregistering thread.
std::atomic<ProceduralMaterialSystem::TestPointHook> g_TestPointHook{nullptr};
std::atomic<void*> g_TestPointUserData{nullptr};

void CallTestPoint(ProceduralMaterialSystem::TestPoint point, const ProceduralMaterial& material)
{
    // The hook is loaded once, so the pointer tested is the one called even if it is replaced
    // meanwhile.
    if (ProceduralMaterialSystem::TestPointHook hook = g_TestPointHook.load())
        hook(point, material, g_TestPointUserData.load());
}

void BeginLoadEpoch()
{
    if (ProceduralMaterialSystem* system = GetProceduralMaterialSystem())
        system->IncrementLoadEpoch();
}

void WaitForProceduralMaterials(LoadProgress* progress)
{
    if (ProceduralMaterialSystem* system = GetProceduralMaterialSystem())
        system->WaitForPending(progress);
}

// Each hook set here has a counterpart in RemoveEngineSteps; a new one must be added to both, or
// the engine keeps calling it after the system is gone.
void InstallEngineSteps()
{
    GetPlayerLoopSteps().proceduralMaterialUpdate = &ProceduralMaterialSystem::PlayerLoopStep;
    PreloadManager::SetMainThreadStep(&ProceduralMaterialSystem::LoadingMainThreadStep);
    SetProceduralLoadingCalls(ProceduralMaterialSystem::LoadingCalls());
    Texture::SetProceduralReloadFunction(&ProceduralMaterial::ReloadAll);
}

void RemoveEngineSteps()
{
    GetPlayerLoopSteps().proceduralMaterialUpdate = nullptr;
    // LoadingMainThreadStep also did the plain texture uploads, so that upload step takes its
    // place here instead of null.
    PreloadManager::SetMainThreadStep(&TextureClasses::UploadQueuedTextures);
    SetProceduralLoadingCalls(ProceduralLoadingCalls());
    Texture::SetProceduralReloadFunction(nullptr);
}

// The caller holds the list's mutex and keeps it while using the result: another thread may take
// and free the request once the lock is released.
template<class List>
ProceduralRequest* FindRequestOf(List& list, const ProceduralMaterial* material)
{
    for (ProceduralRequest* request : list)
        if (request->material == material)
            return request;
    return nullptr;
}

// Output side length from "$outputsize" (log2 of width and height) when the material has it,
// else from the material's own size setting (also log2).
void OutputSize(ProceduralMaterial& material, int& width, int& height)
{
    int logWidth = material.GetWidth(), logHeight = material.GetHeight();
    if (SubstanceInput* size = material.FindInput("$outputsize"))
    {
        logWidth = SubstanceFloatToInt(size->value.scalar[0]);
        logHeight = SubstanceFloatToInt(size->value.scalar[1]);
    }
    // Clamping comes before the shift, which would be undefined for a negative or too large count:
    // 9 gives 512, 13 gives 2048 and -1 gives 1.
    width = 1 << std::clamp(logWidth, 0, kLargestOutputSizeLog2);
    height = 1 << std::clamp(logHeight, 0, kLargestOutputSizeLog2);
}
} // namespace

ProceduralMaterialSystem* GetProceduralMaterialSystem()
{
    return g_System;
}

// Number of finished requests that one Update may upload. It is returned by reference so that
// callers can change it.
int& ProceduralMaterialSystem::IntegrationBudget()
{
    static int budget = 40;
    return budget;
}

void ProceduralMaterialSystem::SetTestPointHookForTesting(TestPointHook hook, void* userData)
{
    // A caller that sees the new hook sees its user data; one that loaded the old hook just
    // before may read the new (possibly null) user data, which hooks must accept.
    g_TestPointHook.store(nullptr);
    g_TestPointUserData.store(userData);
    g_TestPointHook.store(hook);
}

void ProceduralMaterialSystem::PlayerLoopStep()
{
    if (ProceduralMaterialSystem* system = GetProceduralMaterialSystem())
        system->Update(false);
}

void ProceduralMaterialSystem::LoadingMainThreadStep(bool flush)
{
    TextureClasses::UploadQueuedTextures(flush);
    ProceduralMaterialSystem* system = GetProceduralMaterialSystem();
    if (system && !system->IsCurrentEpochDone())
        system->Update(flush);
}

ProceduralLoadingCalls ProceduralMaterialSystem::LoadingCalls()
{
    ProceduralLoadingCalls loading;
    loading.beginLoadEpoch = &BeginLoadEpoch;
    loading.waitForPending = &WaitForProceduralMaterials;
    return loading;
}

ProceduralMaterialSystem* ProceduralMaterialSystem::CreateForTesting(bool startWorker)
{
    ProceduralMaterialSystem* system = Create(startWorker);
    if (system)
        InstallEngineSteps();
    return system;
}

void ProceduralMaterialSystem::DestroyForTesting()
{
    if (!g_System)
        return;
    // The hooks go first, so no engine step starts on a system that is being deleted.
    RemoveEngineSteps();
    Destroy();
}

ProceduralMaterialSystem* ProceduralMaterialSystem::Create(bool startWorker)
{
    if (g_System)
        return nullptr;
    ProceduralMaterialSystem* system = new ProceduralMaterialSystem();
    if (substanceContextInit(&system->m_KitContext) != kSubstanceOK)
        ErrorString("ProceduralMaterialSystem: the procedural kit context could not be created");
    // Published before the worker starts, so code running there already finds the system.
    g_System = system;
    if (startWorker)
    {
        system->m_HasWorker = true;
        system->m_Worker.SetName("MirelProcedural");
        system->m_Worker.SetPriority(Thread::kLowPriority);
        system->m_Worker.Run(&ProceduralMaterialSystem::WorkerEntry, system);
    }
    return system;
}

void ProceduralMaterialSystem::Destroy()
{
    if (!g_System)
        return;
    delete g_System;
    g_System = nullptr;
}

ProceduralMaterialSystem::ProceduralMaterialSystem() {}

ProceduralMaterialSystem::~ProceduralMaterialSystem()
{
    if (m_HasWorker)
    {
        // The flag is set before the post; the other way round the worker could wake, see no quit
        // and wait again forever. After the join the worker is gone, so the lists are cleared
        // without locks.
        m_QuitWorker.store(true);
        m_WakeSemaphore.Post();
        m_Worker.WaitForExit(true);
    }
    for (auto* list : {&m_InputUpdateList, &m_PendingList, &m_FinishedList})
    {
        for (ProceduralRequest* request : *list)
            FreeRequest(request);
        list->clear();
    }
    if (m_KitContext && substanceContextRelease(m_KitContext) != kSubstanceOK)
        ErrorString("ProceduralMaterialSystem: the procedural kit context still had rendering handles at exit");
}

// Frees the pixels still attached to the request, so a request can be dropped at any stage without
// a leak. A caller that finds it on a list must remove it there under the same lock.
void ProceduralMaterialSystem::FreeRequest(ProceduralRequest* request)
{
    for (auto& result : request->results)
        if (result.second.pixels)
            FreeMemory(result.second.pixels, kMemSubstance);
    delete request;
}

void* ProceduralMaterialSystem::WorkerEntry(void* self)
{
    static_cast<ProceduralMaterialSystem*>(self)->RunWorker();
    return nullptr;
}

// One post is enough for many items: the inner loop drains the work until none is left, and a
// surplus post costs one empty pass. The quit flag is read between items, so an item once started
// runs to its end.
void ProceduralMaterialSystem::RunWorker()
{
    while (!m_QuitWorker.load())
    {
        m_WakeSemaphore.Wait();
        while (!m_QuitWorker.load() && ProcessOneWorkItem())
        {
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Main thread

void ProceduralMaterialSystem::Update(bool flush)
{
    // Semaphore::Post logs "Failed to post to a semaphore (errno:%d)" itself; the frame goes on.
    if (!IsIdle())
        m_WakeSemaphore.Post();

    {
        Mutex::AutoLock lock(m_InputUpdateMutex);
        for (ProceduralRequest* request : m_InputUpdateList)
            FreeRequest(request);
        m_InputUpdateList.clear();
    }

    // No animation while something waits: each update would queue new work, and WaitForPending
    // might never see the epoch done.
    if (!m_Waiting && !flush)
    {
        TimeManager* time = GetTimeManagerPtrIfExists();
        const float now = time ? float(time->GetCurTime()) : 0.0f;
        Mutex::AutoLock lock(m_RegistryMutex);
        // A material's update may queue requests but never registers or unregisters one.
        for (ProceduralMaterial* material : m_AnimatedMaterials)
            material->UpdateAnimation(now);
    }

    // The lock covers only the removal from the list, so the worker can add results while textures
    // upload. A backlog of 100 requests takes three calls at the budget of 40.
    for (int i = 0; i < IntegrationBudget(); ++i)
    {
        ProceduralRequest* request = nullptr;
        {
            Mutex::AutoLock lock(m_FinishedMutex);
            if (m_FinishedList.empty())
                break;
            request = m_FinishedList.front();
            m_FinishedList.pop_front();
        }
        for (auto& result : request->results)
            result.first->UploadGeneratedImage(result.second);
        FreeRequest(request);
    }

    // A flush frees requests the worker has not started; one in progress still finishes and lands
    // on the finished list.
    if (flush)
    {
        Mutex::AutoLock lock(m_PendingMutex);
        for (ProceduralRequest* request : m_PendingList)
            FreeRequest(request);
        m_PendingList.clear();
    }
}

// On the main thread this runs Update itself, to keep the semaphore posted and the results
// uploaded. On another thread it only sleeps and polls, and so needs the main thread to go on
// updating.
int ProceduralMaterialSystem::WaitForPending(LoadProgress* progress)
{
    m_Waiting = true;
    size_t remaining = GetLinkQueueCount();
    if (progress)
        progress->total += float(remaining);
    const bool onMainThread = Thread::EqualsCurrentThread(MainThreadID);
    while (!IsCurrentEpochDone())
    {
        if (onMainThread)
            Update(false);
        if (progress)
        {
            const size_t now = GetLinkQueueCount();
            // Progress follows the link queue alone: a fall from 5 to 3 reports 2. Rendering and
            // uploads are waited for but not counted.
            progress->AddProgress(float(remaining) - float(now));
            remaining = now;
        }
        Thread::Sleep(0.001);
    }
    m_Waiting = false;
    return 0;
}

// Locks one stage at a time, so the answer may be stale when it returns. That is enough for
// Update, which asks again at its next call and posts then.
bool ProceduralMaterialSystem::IsIdle()
{
    {
        Mutex::AutoLock lock(m_LinkQueueMutex);
        if (!m_LinkQueue.empty())
            return false;
    }
    {
        Mutex::AutoLock lock(m_BeingLinkedMutex);
        if (!m_BeingLinked.empty())
            return false;
    }
    {
        Mutex::AutoLock lock(m_InputUpdateMutex);
        if (!m_InputUpdateList.empty())
            return false;
    }
    {
        Mutex::AutoLock lock(m_PendingMutex);
        if (!m_PendingList.empty())
            return false;
    }
    {
        Mutex::AutoLock lock(m_InProgressMutex);
        if (m_InProgress)
            return false;
    }
    Mutex::AutoLock lock(m_FinishedMutex);
    return m_FinishedList.empty();
}

bool ProceduralMaterialSystem::MaterialOfCurrentEpoch(const ProceduralMaterial* material) const
{
    return material && material->GetLoadEpoch() == m_LoadEpoch.load();
}

// The stages are looked at in the order work moves through them, and every move either adds to
// the later stage before it leaves the earlier or happens under a lock the look takes: work on its
// way between two stages is never missed.
bool ProceduralMaterialSystem::IsCurrentEpochDone()
{
    {
        Mutex::AutoLock lock(m_LinkQueueMutex);
        for (ProceduralMaterial* material : m_LinkQueue)
            if (MaterialOfCurrentEpoch(material))
                return false;
    }
    {
        // Taken off the link queue but not yet pending: still this epoch's work.
        Mutex::AutoLock lock(m_BeingLinkedMutex);
        for (ProceduralMaterial* material : m_BeingLinked)
            if (MaterialOfCurrentEpoch(material))
                return false;
    }
    // Input updates are checked before pending requests, the direction in which QueueRebuild moves
    // them; it holds both locks during the move.
    for (auto pair : {std::make_pair(&m_InputUpdateMutex, &m_InputUpdateList), std::make_pair(&m_PendingMutex, &m_PendingList)})
    {
        Mutex::AutoLock lock(*pair.first);
        for (ProceduralRequest* request : *pair.second)
            if (MaterialOfCurrentEpoch(request->material))
                return false;
    }
    {
        Mutex::AutoLock lock(m_InProgressMutex);
        if (m_InProgress && MaterialOfCurrentEpoch(m_InProgress->material))
            return false;
    }
    Mutex::AutoLock lock(m_FinishedMutex);
    for (ProceduralRequest* request : m_FinishedList)
        if (MaterialOfCurrentEpoch(request->material))
            return false;
    return true;
}

void ProceduralMaterialSystem::QueueInputValue(ProceduralMaterial& material, const std::string& name, const SubstanceValue& value)
{
    if (material.IsBroken())
        return;
    // Without a handle no render can be under way for the material, so the value is written
    // straight into it and sent to the kit after linking.
    if (!material.GetSubstanceHandle())
    {
        material.ApplyInputValue(name, value);
        return;
    }
    {
        Mutex::AutoLock lock(m_PendingMutex);
        if (ProceduralRequest* request = FindRequestOf(m_PendingList, &material))
        {
            // A later value for the same name replaces the earlier one: "$time" 1.0 and then 2.0
            // before the worker takes the request give one render with 2.0.
            request->inputValues[name] = value;
            return;
        }
    }
    {
        Mutex::AutoLock lock(m_InputUpdateMutex);
        if (ProceduralRequest* request = FindRequestOf(m_InputUpdateList, &material))
        {
            request->inputValues[name] = value;
            return;
        }
    }
    bool onLinkQueue;
    {
        Mutex::AutoLock lock(m_LinkQueueMutex);
        onLinkQueue = std::find(m_LinkQueue.begin(), m_LinkQueue.end(), &material) != m_LinkQueue.end();
    }
    // ApplyInputValue takes ProceduralInputsMutex, which comes before the system's locks, so the
    // search result is kept and the queue lock dropped first.
    if (onLinkQueue)
    {
        material.ApplyInputValue(name, value);
        return;
    }
    // The new request waits on the input list until QueueRebuild moves it to the pending list;
    // alone it starts no render.
    ProceduralRequest* request = new ProceduralRequest();
    request->material = &material;
    request->inputValues[name] = value;
    Mutex::AutoLock lock(m_InputUpdateMutex);
    m_InputUpdateList.push_back(request);
}

void ProceduralMaterialSystem::QueueRebuild(ProceduralMaterial& material)
{
    if (material.IsBroken())
        return;
    if (!material.GetSubstanceHandle())
    {
        if (IsWorldPlaying() && material.GetLoadingBehavior() == ProceduralMaterial::kGenerateAtLoad)
            material.SetFlag(ProceduralMaterial::kGenerateWhilePlaying);
        // Linking comes first; LinkQueuedMaterials calls this function again once the handle
        // exists, and only then is a request made.
        QueueLink(material);
        return;
    }
    {
        Mutex::AutoLock lock(m_PendingMutex);
        // One waiting request per material is enough, since it renders with the values present
        // when the worker takes it.
        if (!m_PendingList.empty() && FindRequestOf(m_PendingList, &material))
            return;
    }
    {
        Mutex::AutoLock lock(m_InputUpdateMutex);
        if (!m_InputUpdateList.empty())
            for (auto it = m_InputUpdateList.begin(); it != m_InputUpdateList.end(); ++it)
                if ((*it)->material == &material)
                {
                    {
                        Mutex::AutoLock pending(m_PendingMutex);
                        // Added to the pending list before it leaves the input list, so
                        // IsCurrentEpochDone cannot miss it. The lock order is input list, then
                        // pending list; nesting them the other way elsewhere could deadlock.
                        m_PendingList.push_back(*it);
                    }
                    m_InputUpdateList.erase(it);
                    return;
                }
    }
    ProceduralRequest* request = new ProceduralRequest();
    request->material = &material;
    Mutex::AutoLock lock(m_PendingMutex);
    m_PendingList.push_back(request);
}

void ProceduralMaterialSystem::QueueLink(ProceduralMaterial& material)
{
    if (material.IsBroken() || material.GetSubstanceHandle())
        return;
    ProceduralRequest* values = nullptr;
    {
        Mutex::AutoLock lock(m_InputUpdateMutex);
        for (auto it = m_InputUpdateList.begin(); it != m_InputUpdateList.end(); ++it)
            if ((*it)->material == &material)
            {
                // Only unhooked here and applied after the lock is dropped, because
                // ApplyInputValue takes ProceduralInputsMutex. From then on the values live in the
                // material and the request is no longer needed.
                values = *it;
                m_InputUpdateList.erase(it);
                break;
            }
    }
    if (values)
    {
        for (const auto& entry : values->inputValues)
            material.ApplyInputValue(entry.first, entry.second);
        FreeRequest(values);
    }
    Mutex::AutoLock lock(m_LinkQueueMutex);
    // The queue holds a material at most once, so one batch does not link it twice.
    if (std::find(m_LinkQueue.begin(), m_LinkQueue.end(), &material) == m_LinkQueue.end())
        m_LinkQueue.push_back(&material);
}

void ProceduralMaterialSystem::RegisterMaterial(ProceduralMaterial& material)
{
    Mutex::AutoLock lock(m_RegistryMutex);
    if (std::find(m_Materials.begin(), m_Materials.end(), &material) != m_Materials.end())
        return;
    m_Materials.push_back(&material);
    // kAnimated is read only at registration; setting the flag later does not bring the material
    // into the animated list.
    if (material.GetFlags() & ProceduralMaterial::kAnimated)
        m_AnimatedMaterials.push_back(&material);
}

// Clears the link queue, the pending list, the slot in progress and the finished list in that
// order, the one in which work moves, so nothing slips past the search. The caller must not hold
// ProceduralInputsMutex: the worker needs it to finish the batch or render waited for here, and
// neither side would move again.
void ProceduralMaterialSystem::UnregisterMaterial(ProceduralMaterial& material)
{
    {
        // Leaving the animated list first stops UpdateAnimation from queueing new requests during
        // the steps below.
        Mutex::AutoLock lock(m_RegistryMutex);
        m_AnimatedMaterials.erase(std::remove(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), &material),
                                  m_AnimatedMaterials.end());
    }
    {
        // A link batch that holds the material ends before the material leaves.
        Mutex::AutoLock registry(m_RegistryMutex);
        Mutex::AutoLock batch(m_LinkBatchMutex);
        Mutex::AutoLock queue(m_LinkQueueMutex);
        m_LinkQueue.erase(std::remove(m_LinkQueue.begin(), m_LinkQueue.end(), &material), m_LinkQueue.end());
    }
    {
        Mutex::AutoLock lock(m_PendingMutex);
        for (auto it = m_PendingList.begin(); it != m_PendingList.end();)
            if ((*it)->material == &material)
            {
                FreeRequest(*it);
                it = m_PendingList.erase(it);
            }
            else
                ++it;
    }
    for (;;)
    {
        {
            Mutex::AutoLock lock(m_InProgressMutex);
            // A different material with the same linked data counts as busy too, because the
            // destructor releases its share next and the handle may be rendering. The lock is
            // dropped before each sleep so that the worker can clear the slot.
            const ProceduralMaterial* busy = m_InProgress ? m_InProgress->material : nullptr;
            const bool sharesData = busy && (busy == &material ||
                                             (material.GetLinkedData() && busy->GetLinkedData() == material.GetLinkedData()));
            if (!sharesData)
                break;
        }
        CallTestPoint(kUnregisterWaitsForGeneration, material);
        Thread::Sleep(0.001);
    }
    {
        // Every finished request of the material goes, not only the first: the worker may have
        // finished two before the main thread integrated either, and a second one left behind
        // would upload into destroyed textures.
        Mutex::AutoLock lock(m_FinishedMutex);
        for (auto it = m_FinishedList.begin(); it != m_FinishedList.end();)
            if ((*it)->material == &material)
            {
                FreeRequest(*it);
                it = m_FinishedList.erase(it);
            }
            else
                ++it;
    }
    {
        Mutex::AutoLock lock(m_InputUpdateMutex);
        for (auto it = m_InputUpdateList.begin(); it != m_InputUpdateList.end();)
            if ((*it)->material == &material)
            {
                FreeRequest(*it);
                it = m_InputUpdateList.erase(it);
            }
            else
                ++it;
    }
    {
        Mutex::AutoLock lock(m_RegistryMutex);
        m_Materials.erase(std::remove(m_Materials.begin(), m_Materials.end(), &material), m_Materials.end());
    }
    Mutex::AutoLock lock(m_BeingLinkedMutex);
    m_BeingLinked.erase(std::remove(m_BeingLinked.begin(), m_BeingLinked.end(), &material), m_BeingLinked.end());
}

void ProceduralMaterialSystem::UnregisterTextureMaterial(ProceduralTexture& texture)
{
    // A request renders into the textures of its whole material, so the owner is withdrawn and not
    // just the one output.
    if (ProceduralMaterial* owner = texture.GetOwnerMaterial())
        UnregisterMaterial(*owner);
}

void ProceduralMaterialSystem::SetThreadPriority(int level)
{
    m_PriorityLevel.store(level);
    // Levels 2 and 3 mean normal priority, any other level low. The level itself is stored, so
    // that a priority scope can read it and put it back.
    const int priority = (level == 2 || level == 3) ? Thread::kNormalPriority : Thread::kLowPriority;
    m_Worker.SetPriority(priority);
}

size_t ProceduralMaterialSystem::GetInputUpdateCount()
{
    Mutex::AutoLock lock(m_InputUpdateMutex);
    return m_InputUpdateList.size();
}

size_t ProceduralMaterialSystem::GetPendingCount()
{
    Mutex::AutoLock lock(m_PendingMutex);
    return m_PendingList.size();
}

size_t ProceduralMaterialSystem::GetFinishedCount()
{
    Mutex::AutoLock lock(m_FinishedMutex);
    return m_FinishedList.size();
}

size_t ProceduralMaterialSystem::GetLinkQueueCount()
{
    Mutex::AutoLock lock(m_LinkQueueMutex);
    return m_LinkQueue.size();
}

bool ProceduralMaterialSystem::IsAnimated(const ProceduralMaterial& material)
{
    Mutex::AutoLock lock(m_RegistryMutex);
    return std::find(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), &material) != m_AnimatedMaterials.end();
}

bool ProceduralMaterialSystem::IsRegistered(const ProceduralMaterial& material)
{
    Mutex::AutoLock lock(m_RegistryMutex);
    return std::find(m_Materials.begin(), m_Materials.end(), &material) != m_Materials.end();
}

ProceduralThreadPriorityScope::ProceduralThreadPriorityScope(int level)
{
    ProceduralMaterialSystem* system = GetProceduralMaterialSystem();
    // The former level is kept in each scope, so nested scopes unwind to the level before the
    // outermost one.
    m_Saved = system ? system->GetThreadPriority() : 0;
    if (system)
        system->SetThreadPriority(level);
}

ProceduralThreadPriorityScope::~ProceduralThreadPriorityScope()
{
    if (ProceduralMaterialSystem* system = GetProceduralMaterialSystem())
        system->SetThreadPriority(m_Saved);
}

// ---------------------------------------------------------------------------------------------
// Worker

bool ProceduralMaterialSystem::ProcessOneWorkItem()
{
    // Linking goes first: the second call is made only when the link queue was empty. False sends
    // the worker back to its semaphore.
    return LinkQueuedMaterials() || GeneratePendingRequest();
}

bool ProceduralMaterialSystem::LinkQueuedMaterials()
{
    // Input values stay still while packages link; a material being unregistered waits for the
    // batch at the link batch lock.
    Mutex::AutoLock inputs(ProceduralInputsMutex());
    Mutex::AutoLock batchLock(m_LinkBatchMutex);
    std::vector<ProceduralMaterial*> batch;
    {
        // The batch leaves the queue and shows as being linked in one step: a check in between
        // would find the work nowhere.
        Mutex::AutoLock lock(m_BeingLinkedMutex);
        {
            Mutex::AutoLock queue(m_LinkQueueMutex);
            batch.swap(m_LinkQueue);
        }
        m_BeingLinked = batch;
    }
    if (batch.empty())
        return false;
    ProceduralMaterial::PackSubstance(batch);
    // A material whose link failed is left out. The requests are made before m_BeingLinked is
    // cleared, so the epoch check sees the work in at least one place.
    for (ProceduralMaterial* material : batch)
        if (!material->IsBroken() && material->GetSubstanceHandle())
            QueueRebuild(*material);
    Mutex::AutoLock lock(m_BeingLinkedMutex);
    m_BeingLinked.clear();
    return true;
}

bool ProceduralMaterialSystem::GeneratePendingRequest()
{
    ProceduralRequest* request = nullptr;
    {
        // Taken and marked in progress in one step, so that unregistering never sees the request
        // on neither the pending list nor the in-progress slot.
        Mutex::AutoLock progress(m_InProgressMutex);
        {
            Mutex::AutoLock pending(m_PendingMutex);
            if (m_PendingList.empty())
                return false;
            request = m_PendingList.front();
            m_PendingList.pop_front();
        }
        m_InProgress = request;
    }
    CallTestPoint(kGenerationStarting, *request->material);
    // Runs without the in-progress lock, so that UnregisterMaterial and the epoch check can look
    // at the slot during a long render.
    Generate(*request);
    Mutex::AutoLock progress(m_InProgressMutex);
    {
        Mutex::AutoLock finished(m_FinishedMutex);
        // Added to the finished list before the slot is cleared, both under the in-progress lock.
        // A request that rendered nothing comes here too, so that Update frees it.
        m_FinishedList.push_back(request);
    }
    m_InProgress = nullptr;
    return true;
}

void ProceduralMaterialSystem::Generate(ProceduralRequest& request)
{
    ProceduralMaterial& material = *request.material;
    // Held for the whole generation: the handle may be shared with other materials, whose own
    // values are sent before each of their renders, and no value may change meanwhile.
    Mutex::AutoLock inputs(ProceduralInputsMutex());
    for (const auto& entry : request.inputValues)
        material.ApplyInputValue(entry.first, entry.second);
    // Read only after the values are applied: a new "$outputsize" can release the linked data and
    // link again, and a pointer read earlier would then dangle.
    SubstanceLinkedData* linked = material.GetLinkedData();
    if (material.IsBroken() || !linked || !linked->handle)
        return;
    // Scalar values are sent whether changed or not, because another material sharing the handle
    // may have set its own since.
    for (SubstanceInput& input : material.GetInputs())
    {
        if (input.internalIndex == SubstanceInput::kIndexNotFound || input.type == SubstanceInput::kTypeTexture)
            continue;
        if (input.internalType == SubstanceInput::kInternalImage)
            continue;
        // The flags are cleared only on success, so a refused value stays marked.
        if (substanceHandleSetInput(linked->handle, input.internalIndex, input.value.scalar) == kSubstanceOK)
            input.flags &= ~uint32_t(SubstanceInput::kChanged | SubstanceInput::kMustSend);
    }
    material.SendImageInputs(linked->handle);
    int width, height;
    OutputSize(material, width, height);
    const int mipCount = CalculateMipMapCount3D(width, height, 1);
    for (ProceduralTexture* texture : material.GetResolvedTextures())
    {
        if (!texture)
            continue;
        const TextureFormat format = TextureFormat(texture->GetUploadFormat());
        // The kit renders 4-byte pixels, or PVRTC 4 bpp levels one by one (compressed levels cannot be
        // filtered down from the level above).
        const bool compressed = format == kTexFormatPVRTC_RGBA4;
        if (format != kTexFormatARGB32 && format != kTexFormatRGBA32 && !compressed)
            continue;
        const size_t bytes = CalculateMipMapOffset(width, height, format, mipCount + 1);
        // The option asks for null when memory runs out, so only this texture is skipped and the
        // loop goes on with the next.
        uint8_t* pixels = static_cast<uint8_t*>(
            AllocateMemory(bytes, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (!pixels)
        {
            ErrorStringObject("ProceduralMaterialSystem: no memory for a generated image", material.GetInstanceID());
            continue;
        }
        std::memset(pixels, 0, bytes);
        bool rendered = true;
        if (!compressed)
            rendered = substanceHandleRender(linked->handle, texture->GetLinkedUID(), width, height, pixels) == kSubstanceOK;
        // A 512 x 128 image has level 3 at 64 x 16 and level 8 at 2 x 1, where 128 >> 8 is 0 and
        // max restores 1. The first failing level ends the loop.
        for (int level = 0; compressed && rendered && level < mipCount; ++level)
            rendered = substanceHandleRender(linked->handle, texture->GetLinkedUID(), std::max(width >> level, 1),
                                             std::max(height >> level, 1),
                                             pixels + CalculateMipMapOffset(width, height, format, level)) == kSubstanceOK;
        if (!rendered)
        {
            ErrorStringObject("ProceduralMaterialSystem: the procedural kit could not render an output",
                              material.GetInstanceID());
            FreeMemory(pixels, kMemSubstance);
            continue;
        }
        // Uncompressed output has only its top level rendered by the kit; the smaller levels are
        // made from it here.
        if (!compressed)
            CreateMipMap(pixels, width, height, 1, format);
        ProceduralGeneratedImage image;
        image.pixels = pixels;
        image.width = uint16_t(width);
        image.height = uint16_t(height);
        image.mipCount = uint8_t(mipCount);
        ProceduralGeneratedImage& slot = request.results[texture];
        // If the same texture is listed twice, its earlier pixels would leak when the slot is
        // overwritten.
        if (slot.pixels)
            FreeMemory(slot.pixels, kMemSubstance);
        // From here the request owns the pixels, and FreeRequest releases them if they are still
        // attached.
        slot = image;
    }
}
