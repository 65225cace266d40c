// The generation system with its worker thread running, beside a loading thread that waits for
// its epoch and a main thread that keeps setting values, rebuilding and destroying materials.
#include "Tests/Procedural/ProceduralTestSupport.h"

#include "Runtime/Serialize/LoadProgress.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace ProceduralFixture;

namespace
{
class ProceduralWorkerTest : public ProceduralTest
{
protected:
    bool StartWorker() const override { return true; }

    // Runs main-thread frames until the condition holds or ten seconds pass.
    template<class Condition>
    bool RunFramesUntil(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            System().Update(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        System().Update(false);
        return true;
    }
};
} // namespace

TEST_F(ProceduralWorkerTest, TheWorkerServesALoadWhileTheMainThreadKeepsChangingInputs)
{
    SubstanceArchive* package = MakePackage();
    std::vector<ProceduralMaterial*> materials;
    for (int i = 0; i < 8; ++i)
        materials.push_back(MakeMaterial(package, {{kCheckerOutput}, {kNoiseOutput}}, ProceduralMaterial::kAnimated));

    std::atomic<bool> loaded{false};
    std::thread loading([&] {
        LoadProgress progress;
        System().WaitForPending(&progress);
        loaded.store(true);
    });
    for (int frame = 0; frame < 20; ++frame)
    {
        for (ProceduralMaterial* material : materials)
        {
            material->QueueFloatInput("cells", float(1 + frame % 4));
            material->RebuildTextures();
        }
        System().Update(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(RunFramesUntil([&] { return loaded.load(); })) << "the loading thread's wait ends";
    loading.join();

    // Half go while the worker is busy with all of them.
    for (ProceduralMaterial* material : materials)
        material->RebuildTextures();
    for (size_t i = 0; i < materials.size() / 2; ++i)
        DestroySingleObject(materials[i]);
    ASSERT_TRUE(RunFramesUntil([&] { return System().IsIdle(); }));
    for (size_t i = materials.size() / 2; i < materials.size(); ++i)
        for (ProceduralTexture* texture : materials[i]->GetResolvedTextures())
        {
            EXPECT_EQ(texture->GetUploadState(), ProceduralTexture::kGeneratedImage);
            EXPECT_EQ(texture->GetImageWidth(), 8);
        }
}

namespace
{
// Holds the worker at the start of one material's generation until unregistering that material
// reports that it waits for that generation, so that the destruction falls inside the generation
// in every run. The waits are bounded only so that a broken system fails instead of hanging.
struct GenerationGate
{
    std::mutex mutex;
    std::condition_variable changed;
    const ProceduralMaterial* held = nullptr;
    bool started = false;           // the worker reached the held material's generation
    bool released = false;          // unregistering found it in progress and let it go on
    bool releasedWhileHeld = false; // ... while the worker was still held at its start
    bool workerTimedOut = false;    // no unregistering ever waited for the held generation

    static void Hook(ProceduralMaterialSystem::TestPoint point, const ProceduralMaterial& material, void* self)
    {
        if (!self)
            return;
        GenerationGate& gate = *static_cast<GenerationGate*>(self);
        std::unique_lock<std::mutex> lock(gate.mutex);
        if (&material != gate.held)
            return;
        if (point == ProceduralMaterialSystem::kGenerationStarting && !gate.started)
        {
            gate.started = true;
            gate.changed.notify_all();
            gate.workerTimedOut = !gate.changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate.released; });
        }
        else if (point == ProceduralMaterialSystem::kUnregisterWaitsForGeneration && !gate.released)
        {
            gate.releasedWhileHeld = gate.started;
            gate.released = true;
            gate.changed.notify_all();
        }
    }
};
} // namespace

TEST_F(ProceduralWorkerTest, DestroyingAMaterialWaitsForItsGenerationToEnd)
{
    SubstanceArchive* package = MakePackage();
    ProceduralMaterial* material = MakeMaterial(package, {{kNoiseOutput}});
    ASSERT_TRUE(RunFramesUntil([&] { return material->GetSubstanceHandle() != nullptr && System().IsIdle(); }));

    GenerationGate gate;
    gate.held = material;
    ProceduralMaterialSystem::SetTestPointHookForTesting(&GenerationGate::Hook, &gate);
    material->RebuildTextures();
    System().Update(false);
    bool started;
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        started = gate.changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate.started; });
    }
    if (!started)
        ProceduralMaterialSystem::SetTestPointHookForTesting(nullptr, nullptr);
    ASSERT_TRUE(started) << "the worker starts the material's generation";
    // The worker is held inside the generation: the destruction must wait for it, and releases it.
    ProceduralMaterial* other = MakeMaterial(package, {{kCheckerOutput}});
    DestroySingleObject(material);
    ProceduralMaterialSystem::SetTestPointHookForTesting(nullptr, nullptr);
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        EXPECT_TRUE(gate.releasedWhileHeld) << "unregistering waited for the generation in progress";
        EXPECT_FALSE(gate.workerTimedOut) << "the destruction returned without waiting for the generation";
        // A system that did not wait still holds its worker here: let it go before the gate does.
        gate.released = true;
        gate.changed.notify_all();
    }

    ASSERT_TRUE(RunFramesUntil([&] { return System().IsIdle(); }));
    EXPECT_EQ(other->GetResolvedTextures()[0]->GetUploadState(), ProceduralTexture::kGeneratedImage);
    EXPECT_EQ(System().GetFinishedCount(), 0u) << "nothing of the destroyed material is left to upload";
}
