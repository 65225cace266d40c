// The generation system with its worker thread running, beside a loading thread that waits for
// its epoch and a main thread that keeps setting values, rebuilding and destroying materials.
#include "Tests/Procedural/ProceduralTestSupport.h"

#include "Runtime/Serialize/LoadProgress.h"

#include <atomic>
#include <chrono>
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

TEST_F(ProceduralWorkerTest, DestroyingAMaterialWaitsForItsGenerationToEnd)
{
    SubstanceArchive* package = MakePackage();
    ProceduralMaterial* material = MakeMaterial(package, {{kNoiseOutput}});
    material->FindInput("$outputsize")->value.scalar[0] = 10; // a larger image keeps the worker busy
    material->FindInput("$outputsize")->value.scalar[1] = 10;
    ASSERT_TRUE(RunFramesUntil([&] { return material->GetSubstanceHandle() != nullptr; }));
    for (int i = 0; i < 5; ++i)
    {
        material->RebuildTextures();
        System().Update(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (i == 2)
        {
            ProceduralMaterial* other = MakeMaterial(package, {{kCheckerOutput}});
            DestroySingleObject(material);
            material = other;
        }
    }
    ASSERT_TRUE(RunFramesUntil([&] { return System().IsIdle(); }));
    EXPECT_EQ(material->GetResolvedTextures()[0]->GetUploadState(), ProceduralTexture::kGeneratedImage);
}
