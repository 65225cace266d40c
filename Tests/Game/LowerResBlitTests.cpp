// A frame rendered at a lower size reaches the screen through the shell's blit: the render
// target, half green and half red, covers the whole system buffer scaled up, through the engine's
// "Hidden/BlitCopy" shader on a real headless device.
#include "Classes/LowerResBlitTexture.h"
#include "Platform/EAGL/EaglContext.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image.h"
#include "Tests/Game/BlitCopyShaderSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/RequiredDisplay.h"
#include "Tests/TestSupport/TextureClassSlots.h"

#include <gtest/gtest.h>

namespace
{
const uint8_t* Pixel(const Image& image, int x, int y)
{
    return image.GetImageData() + y * image.GetRowBytes() + x * 4;
}
} // namespace

TEST(LowerResBlit, ALowerRenderSizeCoversTheWholeScreenScaled)
{
    if (!EaglContext::IsDisplayAvailable())
        MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no EGL display can be created on this machine");
    // The blit's material finds its texture through the texture classes, as in the program.
    ScopedTextureClassSlots textures;
    InitializeGraphicsCaps();
    MainSurfaceSettings settings;
    settings.systemWidth = 16;
    settings.systemHeight = 12;
    settings.renderWidth = 4;
    settings.renderHeight = 3;
    SetMainSurfaceSettings(settings);
    ASSERT_TRUE(InitializeGfxDevice());
    const MirelRenderingSurface& surface = *GetMainRenderingSurface();
    ASSERT_NE(0u, surface.targetColorRT) << "a lower render size has a target texture";

    Shader* shader = InstallBlitCopyShader();
    ASSERT_NE(nullptr, shader);

    // The frame: the left half green, the right half red.
    GfxDevice& device = GetGfxDevice();
    BindFrameFramebuffer(surface);
    device.SetViewport(0, 0, 4, 3);
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    device.Clear(kGfxClearColor, red, 1.0f, 0);
    device.SetScissorRect(0, 0, 2, 3);
    device.Clear(kGfxClearColor, green, 1.0f, 0);
    device.DisableScissor();

    LogCapture log;
    BindSystemFramebuffer(surface);
    BlitLowerResTarget(surface.targetColorRT, 4, 3, 16, 12);
    EXPECT_EQ(0u, log.Count());

    Image image;
    image.ReformatImage(16, 12, kTexFormatRGBA32);
    BindSystemFramebuffer(surface);
    ASSERT_TRUE(device.ReadbackImage(image, 0, 0, 16, 12, 0, 0));
    for (int y = 0; y < 12; ++y)
        for (int x : {0, 3, 12, 15})
        {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const uint8_t* p = Pixel(image, x, y);
            const bool left = x < 8;
            EXPECT_EQ(left ? 0 : 255, p[0]);
            EXPECT_EQ(left ? 255 : 0, p[1]);
            EXPECT_EQ(255, p[3]) << "nothing of the screen is left uncovered";
        }

    DestroySingleObject(shader);
    CleanupGfxDevice();
}
