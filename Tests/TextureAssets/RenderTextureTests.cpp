/*
 * Tests render textures from creation to release, and the pool that lends them out for temporary
 * use. Creation is driven by the capabilities each test sets on the device, and results are read
 * from surface handles, frame statistics and captured errors. Two fixtures extend the common one:
 * the first swaps in a global property sheet of its own, the second owns a pool that it empties
 * before the base teardown. The active render texture, the global sheet and the device's counters
 * are shared state, so tests restore them or compare against a value taken beforehand.
 */
#include "Tests/TextureAssets/TextureTestFixture.h"

#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Textures/Assets/TemporaryRenderTexturePool.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

TEST_F(TextureTest, RenderTextureCreateChecksSizesAgainstTheDevice)
{
    struct Case
    {
        const char* name;
        int npotRT;
        int maxSize;
        int width, height;
        int dimension;
        bool created;
        int createdWidth, createdHeight;
        const char* message;
    };
    // An oversized power of two is halved until it fits: 4096 goes to 2048 and then to the limit
    // of 1024. A size such as 4096x3000 is refused instead, and so is any halving on a device
    // whose limit is just 2.
    const Case cases[] = {
        {"NPOT without support", kNPOTNone, 4096, 300, 200, 2, false, 0, 0,
         "RenderTexture.Create failed: non-power-of-two sizes not supported."},
        {"power of two without NPOT support", kNPOTNone, 4096, 256, 256, 2, true, 256, 256, nullptr},
        {"oversized power of two is halved", kNPOTFull, 1024, 4096, 4096, 2, true, 1024, 1024, nullptr},
        {"oversized NPOT is refused", kNPOTFull, 1024, 4096, 3000, 2, false, 0, 0,
         "RenderTexture.Create failed: requested size is too large."},
        {"tiny device", kNPOTFull, 2, 8, 8, 2, false, 0, 0,
         "RenderTexture.Create failed: maxRenderTextureSize is too small"},
        {"non-square cube", kNPOTFull, 4096, 128, 64, 4, false, 0, 0,
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {"volume", kNPOTFull, 4096, 16, 16, 3, false, 0, 0, "RenderTexture.Create failed: volume texture not supported."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The capabilities must be set before Create, which checks the requested size against
        // them.
        Caps().npotRT = c.npotRT;
        Caps().maxRenderTextureSize = c.maxSize;
        RenderTexture* texture = Make<RenderTexture>();
        texture->SetWidth(c.width);
        texture->SetHeight(c.height);
        texture->SetDimension(c.dimension);
        LogCapture log;
        EXPECT_EQ(texture->Create(), c.created);
        if (c.created)
        {
            EXPECT_TRUE(log.NothingLogged());
            EXPECT_EQ(texture->GetWidth(), c.createdWidth);
            EXPECT_EQ(texture->GetHeight(), c.createdHeight);
            EXPECT_TRUE(texture->IsCreated());
        }
        else
        {
            EXPECT_TRUE(log.ExactlyOneError(c.message));
            EXPECT_FALSE(texture->IsCreated());
            // This comes after the log has been checked, because it asks for creation again and
            // could add another error to the capture.
            EXPECT_EQ(RenderTexture::EnsureCreated(texture), nullptr);
        }
    }
}

TEST_F(TextureTest, RenderTextureSurfacesTexturesAndMemoryCounter)
{
    RenderTexture* texture = Make<RenderTexture>();
    texture->SetWidth(64);
    texture->SetHeight(32);
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    // The counter belongs to the device and not to this texture, so the test works with the
    // difference from here on.
    const int64_t before = Device().GetFrameStats().GetRenderTextureBytes();
    ASSERT_TRUE(texture->Create());
    // Colour in the texture, depth in the separate depth texture (packed depth-stencil + depth textures).
    EXPECT_EQ(texture->GetColorSurfaceHandle()->textureID, uint32_t(texture->GetTextureID()));
    EXPECT_EQ(texture->GetDepthSurfaceHandle()->textureID, uint32_t(texture->GetDepthTextureID()));
    EXPECT_TRUE(texture->HasSeparateDepthTexture());
    // Colour and depth each take 64 * 32 * 4 = 8192 bytes, so creating the texture adds 16384.
    EXPECT_EQ(Device().GetFrameStats().GetRenderTextureBytes() - before, 64 * 32 * 4 + 64 * 32 * 4);
    EXPECT_FLOAT_EQ(texture->GetTexelSizeX(), 1.0f / 64);

    LogCapture log;
    // A created texture keeps its size: the setter logs and leaves 64 in place, so the width still
    // describes the existing surfaces.
    texture->SetWidth(128);
    EXPECT_TRUE(log.ExactlyOneError("Resizing of render texture that is loaded not supported!"));
    EXPECT_EQ(texture->GetWidth(), 64);

    RenderTexture::SetActive(texture);
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    // Making the texture active also sets the device's viewport to its width.
    EXPECT_EQ(Device().viewport[2], 64);
    // The resize error is cleared so that the release error can be counted alone.
    log.Clear();
    texture->Release();
    EXPECT_TRUE(log.ExactlyOneError("Releasing render texture that is set to be RenderTexture.active!"));
    // Releasing an active texture logs an error but still goes through: the active texture becomes
    // none, the byte counter returns to its start and no surface is left on the device.
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(Device().GetFrameStats().GetRenderTextureBytes(), before);
    EXPECT_EQ(Device().liveSurfaces, 0);
}

TEST_F(TextureTest, DepthRenderTextureIsItsOwnDepthBufferClampedAndNotMipMapped)
{
    RenderTexture* texture = Make<RenderTexture>();
    texture->SetColorFormat(RenderTexture::kFormatDepth);
    // Mip maps and wrap mode 0 are asked for on purpose; AwakeFromLoad overrides both for the
    // depth format.
    texture->SetMipMap(true);
    texture->GetSettings().m_WrapMode = 0;
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_FALSE(texture->HasMipMaps());
    EXPECT_EQ(texture->GetWrapMode(), 1);
    EXPECT_EQ(texture->GetFilterMode(), 0);
    ASSERT_TRUE(texture->Create());
    // With the depth format the texture itself holds the depth, so the colour surface has no
    // texture behind it and reports ID 0.
    EXPECT_EQ(texture->GetColorSurfaceHandle()->textureID, 0u);
    EXPECT_EQ(texture->GetDepthSurfaceHandle()->textureID, uint32_t(texture->GetTextureID()));
    // The estimate counts a single surface of 4 bytes per pixel, 262144 bytes, with nothing added
    // for a second one.
    EXPECT_EQ(EstimateRenderTextureSize(256, 256, 1, RenderTexture::kFormatDepth, 2, 2, false), 256u * 256 * 4);
}

TEST_F(TextureTest, GrabPixelsClipsTheRectangle)
{
    RenderTexture* texture = Make<RenderTexture>();
    texture->SetWidth(32);
    texture->SetHeight(32);
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    const int grabs = Device().GetFrameStats().GetRenderTextureGrabs();
    // The rectangle runs from x = -8 to 92 and is cut at the edges. Something remains, so the
    // device sees one grab and the statistics count one.
    RenderTexture::GrabPixels(texture, -8, 0, 100, 16);
    EXPECT_EQ(Device().grabs, 1);
    EXPECT_EQ(Device().GetFrameStats().GetRenderTextureGrabs(), grabs + 1);
    // This one ends at x = -50, so neither the device nor the counter may see a second grab.
    RenderTexture::GrabPixels(texture, -100, 0, 50, 16); // nothing left
    EXPECT_EQ(Device().grabs, 1);
}

// A global property sheet installed for the duration of the test, the one before put back after.
class GlobalShaderPropertyTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        m_Previous = Prismal::GlobalProperties;
        // The fixture holds this sheet until TearDown releases it, which lets tests set the global
        // pointer to null without losing the sheet.
        m_Global = MIREL_NEW(Prismal::PropertySheet, kMemShader)();
        Prismal::GlobalProperties = m_Global;
    }
    void TearDown() override
    {
        // The previous sheet goes back before the test's own is released, so the global pointer
        // does not refer to a released sheet in between.
        Prismal::GlobalProperties = m_Previous;
        m_Global->Release();
        TextureTest::TearDown();
    }
    RenderTexture* MakeCreated(int width, int height)
    {
        RenderTexture* texture = Make<RenderTexture>();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->AwakeFromLoad(kDefaultAwakeFromLoad);
        // EXPECT is used since ASSERT needs a function returning void; after a failure the texture
        // is still returned.
        EXPECT_TRUE(texture->Create());
        return texture;
    }
    Prismal::PropertySheet* m_Global = nullptr;
    Prismal::PropertySheet* m_Previous = nullptr;
};

TEST_F(GlobalShaderPropertyTest, SetsTheNamedGlobalTexturePropertyThatAnySheetFallsBackTo)
{
    const FastPropertyName name("_TestGlobalRT");
    RenderTexture* first = MakeCreated(64, 32);
    RenderTexture::SetGlobalShaderProperty(first, name);

    // The property is looked up in the sheet directly, by the index of its name, to show where the
    // setter stored it.
    Prismal::TexEnvData* data = m_Global->FindTexEnvData(name.index);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->texEnv->textureID, unsigned(first->GetTextureID()));
    EXPECT_EQ(data->texEnv->textureInstanceID, first->GetInstanceID());
    EXPECT_EQ(data->texEnv->dimension, 2);
    // The texel size is stored as 1/width, 1/height, width, height; the sides of 64 and 32 differ
    // so that a swap would show.
    EXPECT_FLOAT_EQ(data->texelSize[0], 1.0f / 64);
    EXPECT_FLOAT_EQ(data->texelSize[1], 1.0f / 32);
    EXPECT_FLOAT_EQ(data->texelSize[2], 64.0f);
    EXPECT_FLOAT_EQ(data->texelSize[3], 32.0f);
    // Other properties stay unset.
    EXPECT_EQ(m_Global->FindTexEnvData(FastPropertyName("_TestOtherRT").index), nullptr);

    // A material's own sheet without the property finds it in the global sheet.
    Prismal::PropertySheet* local = MIREL_NEW(Prismal::PropertySheet, kMemShader)();
    // Starting at -1 makes sure that the later check sees a value the lookup wrote.
    int source = -1;
    Prismal::TexEnv* found = local->GetTexEnv(name.index, 2, &source);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(source, Prismal::kSourceGlobal);
    EXPECT_EQ(found->textureID, unsigned(first->GetTextureID()));
    local->Release();

    // A second texture replaces the first; no texture leaves the property as it was.
    RenderTexture* second = MakeCreated(16, 16);
    RenderTexture::SetGlobalShaderProperty(second, name);
    EXPECT_EQ(m_Global->FindTexEnvData(name.index)->texEnv->textureID, unsigned(second->GetTextureID()));
    // The texel size must change together with the texture ID, or shaders would sample the 16x16
    // texture with the steps of the 64x32 one.
    EXPECT_FLOAT_EQ(m_Global->FindTexEnvData(name.index)->texelSize[2], 16.0f);
    RenderTexture::SetGlobalShaderProperty(nullptr, name);
    EXPECT_EQ(m_Global->FindTexEnvData(name.index)->texEnv->textureID, unsigned(second->GetTextureID()));

    // Before the global sheet exists nothing happens.
    Prismal::GlobalProperties = nullptr;
    // The first texture is passed while the second is stored, so a write that reached the sheet
    // after all would be seen.
    RenderTexture::SetGlobalShaderProperty(first, name);
    Prismal::GlobalProperties = m_Global;
    EXPECT_EQ(m_Global->FindTexEnvData(name.index)->texEnv->textureID, unsigned(second->GetTextureID()));
}

class TemporaryPoolTest : public TextureTest
{
protected:
    TemporaryRenderTexturePool m_Pool;
    void TearDown() override
    {
        // The pool lets go of its textures before the base fixture tears down what they were made
        // with.
        m_Pool.Cleanup();
        TextureTest::TearDown();
    }
};

TEST_F(TemporaryPoolTest, ReturnedTextureIsReusedThenDestroyedAfterFifteenIdleFrames)
{
    // Each collection advances the frame counter by one. Starting at 10 shows that idle time is
    // counted from the return of a texture and not from zero.
    for (int i = 0; i < 10; ++i)
        m_Pool.GarbageCollect();
    ASSERT_EQ(m_Pool.GetFrameCounter(), 10);
    RenderTexture* texture = m_Pool.GetTemporary(128, 128, 2, 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "TempBuffer 1");
    // The ID is kept because the pointer must not be used once the pool has destroyed the texture;
    // the lookup by ID shows whether it still exists.
    const int id = texture->GetInstanceID();
    m_Pool.ReleaseTemporary(texture);

    // A matching request takes it back; a different depth format makes another.
    RenderTexture* again = m_Pool.GetTemporary(128, 128, 2, 0);
    EXPECT_EQ(again, texture);
    // The only difference is the third argument, 1 instead of 2, and the idle texture is already
    // taken, so a new one has to be made.
    RenderTexture* other = m_Pool.GetTemporary(128, 128, 1, 0);
    EXPECT_NE(other, texture);
    m_Pool.ReleaseTemporary(other);
    m_Pool.ReleaseTemporary(again);

    // Both textures were returned in frame 10. At frame 25 they have been idle for exactly 15
    // frames, which is not yet too long.
    while (m_Pool.GetFrameCounter() < 25)
        m_Pool.GarbageCollect();
    EXPECT_NE(FindObjectInIDMap(id), nullptr);
    m_Pool.GarbageCollect(); // reaches 26: more than 15 frames since 10
    EXPECT_EQ(FindObjectInIDMap(id), nullptr);
    // The second texture has the same return frame and goes in the same collection, leaving the
    // free list empty.
    EXPECT_EQ(m_Pool.GetFreeCount(), 0u);
}

TEST_F(TemporaryPoolTest, RefusesImpossibleRequestsAndForeignReturns)
{
    // Cube faces must be square, so a 128x64 cube request gives no texture.
    EXPECT_EQ(m_Pool.GetTemporary(128, 64, 0, 0, TemporaryRenderTexturePool::kRequestCube), nullptr);
    EXPECT_EQ(m_Pool.GetTemporary(-1, 64, 0, 0), nullptr); // no current camera
    RenderTexture* cube = m_Pool.GetTemporary(64, 64, 0, 0, TemporaryRenderTexturePool::kRequestCube);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetDimension(), 4);
    m_Pool.ReleaseTemporary(cube);

    // A texture made outside the pool must be refused on return; otherwise the pool would lend out
    // and destroy an object it does not own.
    RenderTexture* direct = Make<RenderTexture>();
    LogCapture log;
    m_Pool.ReleaseTemporary(direct);
    EXPECT_TRUE(log.ExactlyOneError("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    // Returning null is accepted silently: the error count stays at the one from the foreign
    // texture.
    m_Pool.ReleaseTemporary(nullptr);
    EXPECT_EQ(log.Count(), 1u);
}
