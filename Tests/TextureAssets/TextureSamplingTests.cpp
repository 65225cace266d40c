/*
 * Checks how sampling settings and process-wide limits turn into what the device receives.
 * Anisotropy mode, anisotropy limits and the master texture limit are static state of Texture, so
 * a change made here outlives the texture it was tried on; the fixture's SetUp puts the mode and
 * the master limit back before each test. The recording device keeps a list of applied parameters
 * and of uploads, and the tests compare its length or its last entry before and after a call.
 * Later tests reach the same state through the quality settings, the screenshot services and the
 * device-reset slot.
 */
#include "Tests/TextureAssets/TextureTestFixture.h"

#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/BaseClasses/QualitySettingsServices.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Textures/Assets/TextureClasses.h"
#include "Runtime/Utilities/GlobalServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Tests/TestSupport/ScopedSlot.h"

// Filter 0 or mode 0 gives 1. Mode 1 clamps the texture's own value to 1..16, so 40 becomes 16 and
// 0 becomes 1. Mode 2 also raises low values to 9, so 2 becomes 9, yet a value of 0 still gives 1.
TEST_F(TextureTest, EffectiveAnisotropyFollowsModeAndFilter)
{
    struct Case
    {
        int mode;
        int filter;
        int aniso;
        int expected;
    };
    const Case cases[] = {
        {1, 1, 4, 4},  {1, 1, 40, 16}, {1, 0, 8, 1}, {1, 1, 0, 1},
        {2, 1, 2, 9},  {2, 1, 40, 16}, {2, 0, 8, 1}, {2, 2, 0, 1},
        {0, 1, 8, 1},  {0, 2, 16, 1},
    };
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " filter " << c.filter << " aniso " << c.aniso);
        Texture::SetAnisoLimit(c.mode);
        texture->GetSettings().m_FilterMode = c.filter;
        texture->GetSettings().m_Aniso = c.aniso;
        // Writing the settings fields directly tells the device nothing; this call sends them.
        texture->ApplySamplingSettings();
        ASSERT_NE(Device().LastParamsOf(texture->GetTextureID()), nullptr);
        EXPECT_EQ(Device().LastParamsOf(texture->GetTextureID())->aniso, c.expected);
    }
}

TEST_F(TextureTest, SameAnisoModeAgainReappliesNothing)
{
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
    // SetUp left mode 1 in force, so this first call is a real change and the count is taken after
    // it.
    Texture::SetAnisoLimit(2);
    const size_t applied = Device().params.size();
    Texture::SetAnisoLimit(2);
    EXPECT_EQ(Device().params.size(), applied);
    Texture::SetAnisoLimit(0);
    EXPECT_GT(Device().params.size(), applied);
}

// Out-of-range limits are logged, one error for each bound, and then stored as given instead of
// being clamped.
TEST_F(TextureTest, GlobalAnisoLimitsReportOutOfRangeValuesButKeepThem)
{
    LogCapture log;
    Texture::SetGlobalAnisoLimits(0, 17);
    // Starting at -1 shows that the getter wrote both values, since the expected minimum is 0.
    int minimum = -1, maximum = -1;
    Texture::GetGlobalAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 17);
    EXPECT_EQ(log.CountMatching(kLogTypeError, "gUserMinAniso < 1"), 1u);
    EXPECT_EQ(log.CountMatching(kLogTypeError, "gUserMaxAniso > 16"), 1u);
    // Passes true because mode 1 is already set, and repeating a mode without it reapplies
    // nothing. This replaces the 0 and 17 stored above, which are static and would reach later
    // tests.
    Texture::SetAnisoLimit(1, true);
}

// Filter is held to 0..2 and wrap to 0..1, from both ends: 5 becomes 2 and -4 becomes 0.
// Anisotropy passes through unchanged.
TEST_F(TextureTest, CheckConsistencyClampsFilterAndWrap)
{
    struct Case
    {
        int filter, wrap;
        int expectedFilter, expectedWrap;
    };
    const Case cases[] = {{5, 3, 2, 1}, {-1, -4, 0, 0}, {1, 0, 1, 0}};
    for (const Case& c : cases)
    {
        GLTextureSettings settings;
        settings.m_FilterMode = c.filter;
        settings.m_WrapMode = c.wrap;
        settings.m_Aniso = 7;
        settings.CheckConsistency();
        EXPECT_EQ(settings.m_FilterMode, c.expectedFilter);
        EXPECT_EQ(settings.m_WrapMode, c.expectedWrap);
        EXPECT_EQ(settings.m_Aniso, 7);
    }
}

TEST_F(TextureTest, SettersReapplyOnlyOnChangeAndColorSpaceNeedsLinear)
{
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
    const size_t before = Device().params.size();
    texture->SetWrapMode(texture->GetWrapMode());
    EXPECT_EQ(Device().params.size(), before);
    texture->SetWrapMode(1);
    // Exactly one more entry: a changed wrap mode is applied once, at once.
    EXPECT_EQ(Device().params.size(), before + 1);
    EXPECT_EQ(Device().params.back().wrap, 1);

    // The texture keeps its colour space 1 from here on; only the active space changes below, and
    // the texture's effective value is 1 only while the active one is 1 too.
    texture->SetColorSpace(1);
    const int saved = GetActiveColorSpace();
    SetActiveColorSpace(0);
    EXPECT_EQ(texture->GetActiveTextureColorSpace(), 0);
    SetActiveColorSpace(1);
    EXPECT_EQ(texture->GetActiveTextureColorSpace(), 1);
    texture->Apply(false, false);
    EXPECT_EQ(Device().LastUploadOf(texture->GetTextureID())->colorSpace, 1);
    // The active colour space is global, so the value found at the start is put back.
    SetActiveColorSpace(saved);
}

// The restricted level accepts such sizes only without mip maps, while the full level accepts them
// with mip maps as well.
TEST_F(TextureTest, NPOTSupportDependsOnMipMaps)
{
    struct Case
    {
        int npot;
        bool mipMapped, expected;
    };
    const Case cases[] = {{kNPOTNone, false, false}, {kNPOTRestricted, false, true}, {kNPOTRestricted, true, false},
                          {kNPOTFull, true, true}};
    for (const Case& c : cases)
    {
        Caps().npot = c.npot;
        EXPECT_EQ(IsNPOTSupported(c.mipMapped), c.expected) << c.npot << " " << c.mipMapped;
    }
}

TEST_F(TextureTest, QualityLevelsAndSuperSizedScreenshotsReachTheTextureLimits)
{
    GetQualitySettingsServices().SetAnisoLimit(2);
    EXPECT_EQ(Texture::GetAnisoMode(), 2);
    int minimum = 0, maximum = 0;
    Texture::GetGlobalAnisoLimits(minimum, maximum);
    // Mode 2 set through the quality services raises the minimum to 9, the same floor the
    // anisotropy table above shows.
    EXPECT_EQ(minimum, 9);
    GetQualitySettingsServices().SetMasterTextureLimit(1, false);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 1);
    // Returns the static limit to 0, the value SetUp gives it.
    Texture::SetMasterTextureLimit(0, false);

    ScreenshotServices& screenshots = GetScreenshotServices();
    // The function is reached through a slot that can be empty, so it is checked before the call.
    ASSERT_NE(screenshots.beginSuperSize, nullptr);
    screenshots.beginSuperSize(4);
    Texture::GetGlobalAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 16);
    EXPECT_EQ(maximum, 16);
    screenshots.endSuperSize();
    Texture::GetGlobalAnisoLimits(minimum, maximum);
    // Ending the super-sized shot brings back the limits of the current mode 2, minimum 9, not
    // those of the default mode 1.
    EXPECT_EQ(minimum, 9);
    EXPECT_EQ(maximum, 16);
}

// Apply with a true second argument gives up the readable pixels, so after a reset there is
// nothing left to upload. The readable texture goes from one upload to two; the other stays at one
// and is named in a warning.
TEST_F(TextureTest, DeviceResetUploadsReadableTexturesAgainAndNamesTheLostOnes)
{
    Texture2D* kept = Make<Texture2D>();
    ASSERT_TRUE(kept->InitTexture(4, 4, kTexFormatRGBA32, 0));
    kept->Apply(false, false);
    Texture2D* lost = Make<Texture2D>();
    lost->SetName("Scribble");
    ASSERT_TRUE(lost->InitTexture(4, 4, kTexFormatRGBA32, 0));
    lost->Apply(false, true);
    LogCapture log;
    // The texture classes' part of the device-reset slot the program's wiring fills.
    ScopedSlot reload(&GetReloadTexturesFunction, &SetReloadTexturesFunction, &TextureClasses::ReloadAfterDeviceReset);
    ReloadTexturesAfterDeviceReset();
    EXPECT_EQ(Device().UploadCount(kept->GetTextureID()), 2);
    EXPECT_EQ(Device().UploadCount(lost->GetTextureID()), 1);
    EXPECT_EQ(log.CountMatching(kLogTypeWarning, "Texture 'Scribble' was made unreadable by a script"), 1u);
}
