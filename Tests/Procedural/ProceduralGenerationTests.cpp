// The generation system's queues, driven step by step: linking, generation, integration with its
// budget, input values and rebuilds, load epochs, unregistering, and the steps it plugs into.
#include "Tests/Procedural/ProceduralTestSupport.h"

#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Textures/Assets/Texture.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Textures/PVRTCDecompressor.h"

#include <atomic>
#include <thread>

using namespace ProceduralFixture;

namespace
{
// Steps material work through its stages by hand and checks the queue counts and recorded uploads
// between them. A new material waits on the link queue, RunWorker links it and generates its
// image, and the image then sits on the finished queue until System().Update, a main-thread wait
// or the chained preload step integrates it. That order matters: before integration the device has
// seen nothing but the placeholder. A texture's first recorded upload is that placeholder, so one
// generated image means two uploads. Tests of blocking or racing calls start their own thread,
// which loops on ProcessOneWorkItem.
class ProceduralGenerationTest : public ProceduralTest
{
};

} // namespace

TEST_F(ProceduralGenerationTest, HelloWorldAGradientMaterialGeneratesAndUploads)
{
    ProceduralMaterial* material = MakeMaterial(MakePackage(), {{kGradientOutput}});
    ProceduralTexture* texture = material->GetResolvedTextures()[0];
    // Until the first image the texture shows one opaque blue pixel (ARGB bytes).
    ASSERT_EQ(UploadsOf(texture).size(), 1u);
    EXPECT_EQ(UploadsOf(texture)[0].bytes, (std::vector<uint8_t>{0xFF, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(texture->GetUploadState(), ProceduralTexture::kPlaceholder);
    // Nothing has run yet: the material stays on the link queue until a worker takes it, so the
    // placeholder cannot have been replaced.
    EXPECT_EQ(System().GetLinkQueueCount(), 1u);

    // Linking leads straight to a generation request, so a single RunWorker call serves both
    // stages and returns 2.
    EXPECT_EQ(RunWorker(), 2) << "one link batch, one generation";
    EXPECT_NE(material->GetSubstanceHandle(), nullptr);
    EXPECT_EQ(System().GetFinishedCount(), 1u);
    // The finished image is still held by the system here. This update uploads it, which takes the
    // texture from one upload to two.
    System().Update(false);
    const auto uploads = UploadsOf(texture);
    ASSERT_EQ(uploads.size(), 2u);
    const auto& image = uploads.back();
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.format, kTexFormatARGB32);
    // A full chain for 8 x 8 has the sides 8, 4, 2 and 1, hence four levels.
    EXPECT_EQ(image.mipCount, 4);
    EXPECT_EQ(texture->GetUploadState(), ProceduralTexture::kGeneratedImage);
    // ARGB32: A, R, G, B of red-to-blue, left to right.
    const std::vector<uint8_t> top = TopLevel(image);
    for (int x = 0; x < 8; ++x)
    {
        // Colours are taken at texel centres: x = 0 gives u = 0.0625, so red is Byte(0.9375) and
        // blue Byte(0.0625), and x = 7 gives the reverse. The index never passes 31, so the first
        // row alone is read.
        const float u = (x + 0.5f) / 8;
        EXPECT_EQ(top[size_t(x) * 4 + 0], 255);
        EXPECT_EQ(top[size_t(x) * 4 + 1], Byte(1 - u));
        EXPECT_EQ(top[size_t(x) * 4 + 3], Byte(u));
    }
    EXPECT_TRUE(System().IsIdle());
}

TEST_F(ProceduralGenerationTest, ACompressedFormatTextureLinksAndUploadsPVRTCLevelsOfItsImage)
{
    // Format 0 asks for the compressed upload format: every level rendered by the kit as PVRTC
    // 4 bpp, each decoding close to the gradient at that level's size.
    std::vector<SubstanceInput> inputs = FixtureInputs();
    // The size input holds powers of two, so 4 stands for 1 << 4 = 16 texels a side. It has to be
    // set before MakeMaterial, which takes the inputs.
    inputs[0].value.scalar[0] = inputs[0].value.scalar[1] = 4; // 16 x 16
    LogCapture log;
    ProceduralMaterial* material = MakeMaterial(MakePackage(), {{kGradientOutput, 0, 0, 0}}, 0, inputs);
    ProceduralTexture* texture = material->GetResolvedTextures()[0];
    ASSERT_EQ(texture->GetUploadFormat(), kTexFormatPVRTC_RGBA4);
    RunWorker();
    System().Update(false);
    EXPECT_FALSE(material->IsBroken());
    EXPECT_EQ(log.Count(), 0u);
    ASSERT_EQ(texture->GetUploadState(), ProceduralTexture::kGeneratedImage);
    const auto uploads = UploadsOf(texture);
    const RecordingGfxDevice::Upload& image = uploads.back();
    EXPECT_EQ(image.format, kTexFormatPVRTC_RGBA4);
    EXPECT_EQ(image.width, 16);
    // The sides 16, 8, 4, 2 and 1 make five levels.
    ASSERT_EQ(image.mipCount, 5);
    // Level 5 is one past the last, so its offset is the length of the whole chain. The assertion
    // comes before the loop because the loop reads the bytes by such offsets.
    ASSERT_GE(image.bytes.size(), CalculateMipMapOffset(16, 16, kTexFormatPVRTC_RGBA4, 5));

    for (int level = 0; level < image.mipCount; ++level)
    {
        SCOPED_TRACE(testing::Message() << "level " << level);
        const int side = 16 >> level;
        // The decoder writes four bytes a texel, so the buffer is sized from this level's side:
        // 1024 bytes at level 0 and 4 at level 4.
        std::vector<uint8_t> decoded(size_t(side) * size_t(side) * 4);
        ASSERT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGBA4, side, side,
                                    image.bytes.data() + CalculateMipMapOffset(16, 16, kTexFormatPVRTC_RGBA4, level),
                                    decoded.data()));
        // Red to blue, left to right, opaque (RGBA order once decoded); the format blends each
        // edge with the opposite one, so the gradient, which does not tile, is read inside.
        for (int y = 2; y < side - 2; ++y)
            for (int x = 2; x < side - 2; ++x)
            {
                // With two texels left out at each edge, level 0 compares 12 x 12 texels and level
                // 1 compares 4 x 4. From side 4 downwards the loops are empty, so those levels are
                // checked for decoding alone.
                const float u = (x + 0.5f) / float(side);
                const uint8_t* texel = &decoded[(size_t(y) * size_t(side) + size_t(x)) * 4];
                // PVRTC is lossy, so colours may differ by up to 20 steps of 255, while the opaque
                // alpha must come back exactly.
                EXPECT_NEAR(texel[0], Byte(1 - u), 20) << x << "," << y;
                EXPECT_NEAR(texel[2], Byte(u), 20) << x << "," << y;
                EXPECT_EQ(texel[3], 255);
            }
    }
}

TEST_F(ProceduralGenerationTest, OneUpdateIntegratesFortyFinishedRequestsAndTheNextTheRest)
{
    SubstanceArchive* package = MakePackage();
    std::vector<ProceduralMaterial*> materials;
    // Forty-five is five more than one update integrates, so the test sees a full batch and then a
    // partial one. Each material has one output, which makes uploads and requests count alike.
    for (int i = 0; i < 45; ++i)
        materials.push_back(MakeMaterial(package, {{kCheckerOutput}}));
    RunWorker();
    ASSERT_EQ(System().GetFinishedCount(), 45u);
    // The placeholders of all the textures are already recorded, so the uploads are counted from
    // this point on.
    const size_t before = Device().uploads.size();
    System().Update(false);
    EXPECT_EQ(Device().uploads.size() - before, 40u);
    EXPECT_EQ(System().GetFinishedCount(), 5u);
    System().Update(false);
    EXPECT_EQ(Device().uploads.size() - before, 45u);
    EXPECT_EQ(System().GetFinishedCount(), 0u);
    // Oldest first: the first material's texture went up in the first batch.
    EXPECT_EQ(UploadsOf(materials.front()->GetResolvedTextures()[0]).size(), 2u);
}

TEST_F(ProceduralGenerationTest, AValueWithoutARebuildIsDroppedAndWithOneReachesTheImage)
{
    // This first image is made with the fixture's two cells, the value that the dropped update
    // below must leave in place.
    ProceduralMaterial* material = MakeMaterial(MakePackage(), {{kCheckerOutput}});
    RunWorker();
    System().Update(false);
    ProceduralTexture* texture = material->GetResolvedTextures()[0];

    // The material is linked by now, so the value is put on the list of input updates and is not
    // written to the input yet.
    material->QueueFloatInput("cells", 4);
    EXPECT_EQ(System().GetInputUpdateCount(), 1u);
    System().Update(false);
    EXPECT_EQ(System().GetInputUpdateCount(), 0u) << "lost at the next update";
    // The rebuild comes after the update that dropped the value, so the request carries no new
    // input and renders two cells again.
    material->RebuildTextures();
    RunWorker();
    System().Update(false);
    // Byte 2 * 4 + 1 is the red of texel 2 in the top row. Two cells on eight texels are four
    // texels wide each, so texels 0 to 3 are white.
    std::vector<uint8_t> top = TopLevel(UploadsOf(texture).back());
    EXPECT_EQ(top[2 * 4 + 1], 255) << "still two cells: texel 2 is in the first, white one";
    EXPECT_FLOAT_EQ(material->FindInput("cells")->value.scalar[0], 2);

    // The later of two values in one request wins.
    material->QueueFloatInput("cells", 8);
    // Both values are queued before the one rebuild, so they travel in the same request and their
    // order decides the result.
    material->QueueFloatInput("cells", 4);
    material->RebuildTextures();
    EXPECT_EQ(System().GetPendingCount(), 1u);
    RunWorker();
    System().Update(false);
    top = TopLevel(UploadsOf(texture).back());
    EXPECT_FLOAT_EQ(material->FindInput("cells")->value.scalar[0], 4);
    // At four cells each is two texels wide: texel 0 is in cell 0, texel 2 in cell 1 and texel 4
    // in cell 2, which gives white, black, white. Had the 8 won, cells would be one texel wide and
    // texel 2 would be white, so texel 2 tells the two values apart.
    EXPECT_EQ(top[0 * 4 + 1], 255);
    EXPECT_EQ(top[2 * 4 + 1], 0) << "four cells on eight texels: texel 2 is in the second cell";
    EXPECT_EQ(top[4 * 4 + 1], 255);
}

TEST_F(ProceduralGenerationTest, AMaterialOnTheLinkQueueTakesValuesAtOnce)
{
    ProceduralMaterial* material = MakeMaterial(MakePackage(), {{kCheckerOutput}});
    // No worker has run, so the material is still waiting to be linked. In that state a value goes
    // straight into the input, with no rebuild needed and nothing left on the update list.
    ASSERT_EQ(System().GetLinkQueueCount(), 1u);
    material->QueueFloatInput("cells", 5);
    EXPECT_FLOAT_EQ(material->FindInput("cells")->value.scalar[0], 5);
    EXPECT_EQ(System().GetInputUpdateCount(), 0u);
    // A name that matches no input is ignored and leaves no update behind.
    material->QueueFloatInput("no such input", 1);
    EXPECT_EQ(System().GetInputUpdateCount(), 0u);
}

TEST_F(ProceduralGenerationTest, AWaitForPendingIgnoresRequestsOfEarlierEpochs)
{
    SubstanceArchive* package = MakePackage();
    ProceduralMaterial* older = MakeMaterial(package, {{kCheckerOutput}});
    // The material took the epoch in force when it was made, so its waiting link counts as work of
    // the current epoch.
    EXPECT_FALSE(System().IsCurrentEpochDone());
    // Raising the epoch leaves the older material queued but takes it out of what the check and
    // the wait look at.
    System().IncrementLoadEpoch();
    EXPECT_TRUE(System().IsCurrentEpochDone()) << older->GetLoadEpoch() << " is an earlier epoch";
    // A loading thread's wait returns at once although the older material is still queued.
    std::thread loading([&] {
        LoadProgress progress;
        System().WaitForPending(&progress);
    });
    // No worker serves the queue while this join blocks, so a wait that counted the older material
    // would never return and the test would hang.
    loading.join();
    EXPECT_EQ(System().GetLinkQueueCount(), 1u);

    ProceduralMaterial* current = MakeMaterial(package, {{kGradientOutput}});
    EXPECT_EQ(current->GetLoadEpoch(), older->GetLoadEpoch() + 1);
    EXPECT_FALSE(System().IsCurrentEpochDone());
    RunWorker();
    EXPECT_FALSE(System().IsCurrentEpochDone()) << "finished but not integrated";
    // A generated image still counts as unfinished work of the epoch. Called from the main thread,
    // the wait has to integrate it itself, as no other thread would; it also accepts a null
    // progress.
    System().WaitForPending(nullptr); // on the main thread it integrates itself
    EXPECT_TRUE(System().IsCurrentEpochDone());
    EXPECT_EQ(UploadsOf(current->GetResolvedTextures()[0]).size(), 2u);
}

TEST_F(ProceduralGenerationTest, AnimationFollowsTheTimeButNotWhileFlushing)
{
    ProceduralMaterial* material = MakeMaterial(MakePackage(), {{kNoiseOutput}}, ProceduralMaterial::kAnimated);
    EXPECT_TRUE(System().IsAnimated(*material));
    RunWorker();
    // The time of -5 is a marker: an animation step would overwrite it with the current time. It
    // is set after the worker has run, so the first generation cannot disturb it.
    material->SetLastAnimationTime(-5);
    System().Update(true);
    EXPECT_FLOAT_EQ(material->GetLastAnimationTime(), -5) << "no animation while flushing";
    // Without the flush the animation step runs, stores the new time and asks for another image,
    // which is the one pending request.
    System().Update(false);
    EXPECT_NE(material->GetLastAnimationTime(), -5);
    EXPECT_EQ(System().GetPendingCount(), 1u);
    System().Update(true);
    EXPECT_EQ(System().GetPendingCount(), 0u) << "a flush cancels pending requests";
}

TEST_F(ProceduralGenerationTest, DestroyingOneOutputTakesTheMaterialOutOfEveryQueue)
{
    SubstanceArchive* package = MakePackage();
    ProceduralMaterial* material = MakeMaterial(package, {{kCheckerOutput}, {kGradientOutput}});
    ProceduralMaterial* other = MakeMaterial(package, {{kGradientOutput}});
    RunWorker();
    ASSERT_EQ(System().GetFinishedCount(), 2u);
    // The material now has a finished image and a pending request, and the next line adds a queued
    // input value. One removal must therefore clear several queues.
    material->RebuildTextures(); // and one more pending behind the finished one
    material->QueueFloatInput("cells", 3);
    EXPECT_EQ(System().GetPendingCount(), 1u);
    // Losing one of its two textures is enough to unregister the whole material, while the other
    // material of the same package keeps its place.
    DestroySingleObject(material->GetResolvedTextures()[1]);
    EXPECT_FALSE(System().IsRegistered(*material));
    EXPECT_TRUE(System().IsRegistered(*other));
    EXPECT_EQ(System().GetPendingCount(), 0u);
    EXPECT_EQ(System().GetFinishedCount(), 1u) << "the other material's image stays";
    // Integration runs after the removal, so it must cope with a shortened queue and still upload
    // the remaining image.
    System().Update(false);
    EXPECT_EQ(UploadsOf(other->GetResolvedTextures()[0]).size(), 2u);
}

TEST_F(ProceduralGenerationTest, TwoFinishedRequestsOfOneMaterialBothLeaveWhenItGoes)
{
    ProceduralMaterial* material = MakeMaterial(MakePackage(), {{kCheckerOutput}});
    RunWorker();
    // There is no update between the two worker runs, so the finished queue holds two entries for
    // one material. A removal that stopped at the first match would leave one of them behind.
    material->RebuildTextures();
    RunWorker();
    ASSERT_EQ(System().GetFinishedCount(), 2u);
    DestroySingleObject(material);
    EXPECT_EQ(System().GetFinishedCount(), 0u);
    System().Update(false); // would upload into destroyed textures otherwise
}

TEST_F(ProceduralGenerationTest, TheSystemPlugsItsStepsInAndTakesThemOutAgain)
{
    EXPECT_NE(GetPlayerLoopSteps().proceduralMaterialUpdate, nullptr);
    // The pointer is kept so that it can be compared after the system has gone and again after it
    // has come back.
    PreloadManager::MainThreadStep* chained = PreloadManager::GetMainThreadStep();
    EXPECT_NE(chained, nullptr);
    ProceduralMaterialSystem::DestroyForTesting();
    EXPECT_EQ(GetProceduralMaterialSystem(), nullptr);
    EXPECT_EQ(GetPlayerLoopSteps().proceduralMaterialUpdate, nullptr);
    PreloadManager::MainThreadStep* upload = PreloadManager::GetMainThreadStep();
    EXPECT_NE(upload, chained) << "the texture upload step is back on its own";
    // With no system, a frame and a preloading step run their other work only.
    PlayerLoop();
    // The comparison above merely shows that this is no longer the chained step. It may still be
    // null, so it is tested before the call.
    if (upload)
        upload(false);
    // A new system installs the same function again, so the pointers are equal although the system
    // itself is another one.
    ProceduralMaterialSystem::CreateForTesting(false);
    EXPECT_EQ(PreloadManager::GetMainThreadStep(), chained);
}

TEST_F(ProceduralGenerationTest, TheChainedPreloadStepIntegratesWhileTheEpochHasWork)
{
    ProceduralMaterial* material = MakeMaterial(MakePackage(), {{kCheckerOutput}});
    RunWorker();
    // There is no call to System().Update here: the chained step alone must bring the finished
    // image to the device and close the epoch.
    PreloadManager::GetMainThreadStep()(false);
    EXPECT_EQ(UploadsOf(material->GetResolvedTextures()[0]).size(), 2u);
    EXPECT_TRUE(System().IsCurrentEpochDone());
}

// While another thread generates, the request is always somewhere the check sees, until the main
// thread has integrated it: a wait for the epoch never ends with the image not uploaded.
TEST_F(ProceduralGenerationTest, WorkMovingBetweenStagesOnTheWorkerIsNeverMissed)
{
    // The first image is made and integrated before the race starts. The material is then already
    // linked, so each round needs a single work item, the generation.
    ProceduralMaterial* material = MakeMaterial(MakePackage(), {{kCheckerOutput}});
    RunWorker();
    System().Update(false);
    ProceduralTexture* texture = material->GetResolvedTextures()[0];
    // Counts the checks that reported the epoch done while an image was still owed.
    // IsCurrentEpochDone adds 1 when true and 0 when false.
    int missed = 0;
    for (int round = 0; round < 100; ++round)
    {
        // The request exists before the worker starts, so from here until the update below the
        // epoch must report work at each moment.
        material->RebuildTextures();
        std::atomic<bool> generated{false};
        std::thread worker([&] {
            // ProcessOneWorkItem returns false when it finds nothing to do, so the worker keeps
            // trying until it has served this round's request.
            while (!System().ProcessOneWorkItem())
                std::this_thread::yield();
            generated.store(true);
        });
        // The main thread polls while the request goes from pending through generation to
        // finished. A gap between two stages would show up here as a missed check.
        while (!generated.load())
            missed += System().IsCurrentEpochDone();
        worker.join();
        // The worker has ended and the image is waiting on the finished queue, which must still
        // count as work.
        missed += System().IsCurrentEpochDone();
        System().Update(false);
        // These are assertions, not expectations, so a round that leaves work behind ends the test
        // before the next one starts on a wrong state.
        ASSERT_TRUE(System().IsCurrentEpochDone());
        ASSERT_TRUE(System().IsIdle());
    }
    EXPECT_EQ(missed, 0);
    // The placeholder, the first image and one image for each of the 100 rounds make 102.
    EXPECT_EQ(UploadsOf(texture).size(), 102u);
}

TEST_F(ProceduralGenerationTest, TheMasterTextureLimitRegeneratesProceduralMaterials)
{
    ProceduralMaterial* material = MakeMaterial(MakePackage(), {{kCheckerOutput}});
    RunWorker();
    System().Update(false);
    ProceduralTexture* texture = material->GetResolvedTextures()[0];
    // The worker must be running before the limit is changed. The call below blocks until the
    // image has been regenerated, so a RunWorker placed after it would never be reached.
    std::thread worker([&] {
        // The reload waits for the regeneration it asks for: a worker must serve it.
        while (!System().ProcessOneWorkItem())
            std::this_thread::yield();
    });
    Texture::SetMasterTextureLimit(1);
    worker.join();
    // The limit is shared by all textures, so it is put back. No worker is left to serve a reload,
    // and the count below shows that this call with false uploads nothing more.
    Texture::SetMasterTextureLimit(0, false);
    const auto uploads = UploadsOf(texture);
    // The three uploads are the placeholder, the first image and the one regenerated under the
    // limit of 1, which skips one level.
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads.back().levelsToSkip, 1);
    EXPECT_EQ(System().GetThreadPriority(), 0) << "the reload's priority scope ended";
}

TEST_F(ProceduralGenerationTest, AnImageInputRendersThePixelsOfItsTexture)
{
    typedef SubstancePackageWriter W;
    W writer;
    // As powers of two, 2 and 2 ask for an output of 4 x 4 texels, twice the picture's width.
    const float size[4] = {2, 2, 0, 0};
    writer.AddInput(kSizeInput, kSubstanceInteger2, "$outputsize", size);
    const int picture = writer.AddInput(104, kSubstanceImage, "picture", nullptr);
    writer.AddOutput(31, writer.AddImage(W::Value::FromInput(picture)));
    // A 2 x 1 picture: red on the left, blue on the right (RGBA bytes).
    Texture2D* texture = static_cast<Texture2D*>(ProduceObjectOfClass<Texture2D>(kMemTexture, kCreateObjectDefault));
    Object::AssignRuntimeInstanceID(texture);
    texture->Reset();
    Adopt(texture);
    ASSERT_TRUE(texture->InitTexture(2, 1, kTexFormatRGBA32, 0));
    // The channels of a texel all differ, so a swapped pair would be noticed, and the alpha of 128
    // on the right shows that alpha is carried through and not forced to opaque.
    const uint8_t pixels[8] = {200, 10, 20, 255, 30, 40, 250, 128};
    std::copy(pixels, pixels + 8, texture->GetRawImageData());

    std::vector<SubstanceInput> inputs(2);
    inputs[0].name = "$outputsize";
    inputs[0].internalType = kSubstanceInteger2;
    inputs[0].value.scalar[0] = inputs[0].value.scalar[1] = 2;
    inputs[1].name = "picture";
    inputs[1].internalType = SubstanceInput::kInternalImage;
    // The index is the input's place in the package: the writer added the size first, at 0, and
    // the picture second, at 1.
    inputs[1].internalIndex = 1;
    inputs[1].value.texture = PPtr<Texture2D>(texture);
    ProceduralMaterial* material = MakeMaterial(MakePackage(writer.Write()), {{31}}, 0, inputs);
    RunWorker();
    System().Update(false);
    const auto uploads = UploadsOf(material->GetResolvedTextures()[0]);
    ASSERT_EQ(uploads.size(), 2u);
    ASSERT_EQ(uploads.back().width, 4);
    // ARGB32, 4 x 4: columns 0 and 1 show the left texel, 2 and 3 the right one, in every row.
    const std::vector<uint8_t> top = TopLevel(uploads.back());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Two output columns fall on each picture texel: x = 0 and 1 read from byte 0, x = 2
            // and 3 from byte 4. The values are compared exactly, so there must be no blending at
            // the border.
            const uint8_t* expected = pixels + (x < 2 ? 0 : 4);
            const uint8_t* argb = top.data() + (size_t(y) * 4 + size_t(x)) * 4;
            // The picture is stored as R, G, B, A and the upload as A, R, G, B, so the expected
            // index 3 comes first and 0, 1 and 2 follow.
            EXPECT_EQ(argb[0], expected[3]) << x << "," << y;
            EXPECT_EQ(argb[1], expected[0]) << x << "," << y;
            EXPECT_EQ(argb[2], expected[1]) << x << "," << y;
            EXPECT_EQ(argb[3], expected[2]) << x << "," << y;
        }
}
