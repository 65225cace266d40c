/*
 * Checks the string and number helpers behind the capability record, then the record itself: its
 * defaults, its content after a real context was probed, and one flag that depends on the device
 * profile. The helper tests pass plain values and need no context. The probe tests rely on the
 * fixture's running device and read the record through GetGraphicsCaps. The last test changes the
 * process's device profile, so it starts and cleans up a device for each case and puts the old
 * profile back at the end.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "GLES20DeviceFixture.h"
#include "Platform/Shell/DeviceProfile.h"
#include "Platform/Shell/ShellServices.h"
#include "Tests/TestSupport/HeadlessGfxDevice.h"
#include "Tests/TestSupport/RequiredDisplay.h"

#include <gtest/gtest.h>

TEST(MatchGLExtension, MatchesWholeTokensOnly)
{
    // The longer token stands first on purpose. Searching for GL_OES_texture_npot matches 19
    // characters at offset 0, but the next one is an underscore, so the search has to go on to the
    // whole token at offset 27.
    const char* extensions = "GL_OES_texture_npot_suffix GL_OES_texture_npot GL_EXT_last";
    struct Case
    {
        const char* extensions;
        const char* name;
        bool expected;
    } cases[] = {
        {extensions, "GL_OES_texture_npot", true},   // second token, after a prefix match
        {extensions, "GL_EXT_last", true},           // ends the string
        {extensions, "GL_OES_texture", false},       // only a prefix of a token
        {extensions, "texture_npot", false},         // inside a token
        {extensions, "GL_OES_texture_npot GL_EXT_last", false}, // contains a space
        {extensions, "", false},
        {extensions, nullptr, false},
        {nullptr, "GL_EXT_last", false},
        {"GL_A", "GL_A", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(MatchGLExtension(c.extensions, c.name), c.expected);
    }
}

// In "OpenGL ES 3.2 Mesa 22.3.6" the tokens OpenGL, ES and 3.2 are dropped and the rest is kept
// with its inner space. The tokens are checked as well as counted: "OpenGL ES v2.0 driver" has
// text after three tokens and still gives n/a.
TEST(GLVersionString, DriverVersionIsTheTextAfterThreeTokens)
{
    struct Case
    {
        const char* version;
        const char* driver;
    } cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", "Mesa 22.3.6"},
        {"OpenGL ES-CM 1.1 Mesa 22.3.6", "Mesa 22.3.6"},
        {"OpenGL ES 2.0", "n/a"},               // only three tokens
        {"OpenGL ES 2.0 ", "n/a"},              // nothing after the separator
        {"WebGL ES 2.0 driver", "n/a"},
        {"OpenGL GLES 2.0 driver", "n/a"},
        {"OpenGL ES v2.0 driver", "n/a"},
        {"", "n/a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(ExtractDriverVersion(c.version), c.driver);
    }
    EXPECT_EQ(ExtractDriverVersion(nullptr), "n/a");
}

TEST(GLVersionString, VersionNumberOfThreeCountsAsAtLeastTwo)
{
    int major = 0, minor = 0;
    ASSERT_TRUE(ParseGLESVersionNumber("OpenGL ES 3.2 Mesa 22.3.6", major, minor));
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 2);
    // The same variables are used again, so this parse has to overwrite the 3 and 2 left by the
    // one before.
    ASSERT_TRUE(ParseGLESVersionNumber("OpenGL ES-CM 1.1 Mesa 22.3.6", major, minor));
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 1);
    EXPECT_FALSE(ParseGLESVersionNumber("OpenGL ES", major, minor));
    EXPECT_FALSE(ParseGLESVersionNumber(nullptr, major, minor));
}

TEST(GraphicsCaps, VideoMemoryIsAQuarterOfPhysicalRoundedUpToAPowerOfTwo)
{
    // A quarter of 512 is 128, already a power of two, and stays. 700 gives 175 and goes up to
    // 256; 24476 gives 6119 and goes up to 8192.
    EXPECT_FLOAT_EQ(EstimateVideoMemoryMB(512), 128.0f);
    EXPECT_FLOAT_EQ(EstimateVideoMemoryMB(700), 256.0f);
    EXPECT_FLOAT_EQ(EstimateVideoMemoryMB(24 * 1024 - 100), 8192.0f);
}

TEST(GraphicsCaps, DefaultsAreConservative)
{
    // No device is started here, so the values below are the ones the record holds before a
    // context has been probed.
    InitializeGraphicsCaps();
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.shaderCaps, 5);
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxRenderTextureSize, 128);
    EXPECT_FLOAT_EQ(caps.videoMemoryMB, 16.0f);
    // Formats 0 to 13 start as supported and the later ones do not. The full range is walked, so a
    // format switched on by mistake is named by its number.
    for (int i = 0; i < kTextureFormatCount; ++i)
        EXPECT_EQ(caps.supportsTextureFormat[i], i <= 13) << "texture format " << i;
    // Only 7 and 9 may be on before the probe; the rest have to be earned from the context.
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
        EXPECT_EQ(caps.supportsRenderTextureFormat[i], i == 7 || i == 9) << "render texture format " << i;
}

using GraphicsCapsProbe = GLES20DeviceTest;

TEST_F(GraphicsCapsProbe, MesaES2ContextFillsTheRecord)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_NE(caps.versionString.find("OpenGL ES"), std::string::npos);
    EXPECT_EQ(caps.fullVersionString, caps.versionString);
    // Only the first five characters are compared, because the version number after them differs
    // between machines.
    EXPECT_EQ(caps.driverVersionString.compare(0, 5, "Mesa "), 0) << caps.driverVersionString;
    EXPECT_EQ(caps.shaderCaps, 30);
    EXPECT_EQ(caps.maxLights, 4);
    EXPECT_GE(caps.maxTexUnits, 1);
    EXPECT_LE(caps.maxTexUnits, 8);
    EXPECT_EQ(caps.maxTexUnits, caps.maxTexCoords);
    // The driver decides the limits, so they are checked by bounds. The default here is 256, so a
    // record that was never filled fails.
    EXPECT_GE(caps.maxTextureSize, 2048);
    // Strictly greater than the default of 128, which shows that the probe replaced it.
    EXPECT_GT(caps.maxRenderTextureSize, 128);
    EXPECT_TRUE(caps.hasRenderToTexture);
    EXPECT_EQ(caps.npot, kNPOTFull);
    EXPECT_TRUE(caps.hasStencil);
    EXPECT_TRUE(caps.hasTwoSidedStencil);
    EXPECT_TRUE(caps.has24BitDepth);
    EXPECT_TRUE(caps.hasVertexArrayObject);
    EXPECT_TRUE(caps.hasDiscardFramebuffer);
    // Mesa: S3TC and ETC1 natively; no PVRTC or ATC.
    EXPECT_TRUE(caps.supportsTextureFormat[10]);
    EXPECT_TRUE(caps.supportsTextureFormat[12]);
    EXPECT_TRUE(caps.supportsTextureFormat[34]);
    EXPECT_FALSE(caps.supportsTextureFormat[30]);
    EXPECT_FALSE(caps.supportsTextureFormat[35]);
    EXPECT_FALSE(caps.supportsTextureFormat[5]);
    // Render-texture formats: 8-bit always, the three 16-bit ones by test render.
    EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[4]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[5]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[6]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[1]); // depth textures
    EXPECT_FALSE(caps.hasQCOMAlphaTest);
    EXPECT_FALSE(caps.hasMultiSample);
    EXPECT_GE(caps.maxAttributes, 16);
    EXPECT_GE(caps.maxVaryings, 8);
    // Four times the default of 16, so an untouched default cannot pass.
    EXPECT_GE(caps.videoMemoryMB, 64.0f);
}

TEST_F(GraphicsCapsProbe, ExtensionQueriesReadTheContextString)
{
    EXPECT_TRUE(IsGLExtensionSupported("GL_OES_get_program_binary"));
    EXPECT_FALSE(IsGLExtensionSupported("GL_IMG_texture_compression_pvrtc"));
    // Begins several tokens of the context string but is not a token itself.
    EXPECT_FALSE(IsGLExtensionSupported("GL_OES"));
}

// The device-generation workaround is set from the shell's device facts: the model's generation
// and the system version of the process's profile.
TEST(GraphicsCapsDeviceWorkaround, FollowsTheProfilesGenerationAndSystemVersion)
{
    if (!EaglContext::IsDisplayAvailable())
        MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no EGL display can be created on this machine");
    // Kept because SetDeviceProfileForTests replaces the profile for the whole process; it is put
    // back after the loop.
    const DeviceProfile original = GetDeviceProfile();
    // Both conditions have to hold for the flag. An iPad2,1 on 4.2.1 has generation 10 but too old
    // a system, while an iPad2,5 on 4.3.3 is in the version range but has generation 15.
    const struct
    {
        const char* model;
        const char* systemVersion;
        int generation;
        bool workaround;
    } cases[] = {
        {"iPad2,1", "4.3.3", 10, true},  // generation 10 on a system from 4.3 up to 5.0
        {"iPad2,4", "4.3", 10, true},
        {"iPad2,1", "5.0", 10, false},   // the range ends before 5.0
        {"iPad2,1", "4.2.1", 10, false},
        {"iPad2,5", "4.3.3", 15, false}, // another generation
        {"iPad3,4", "4.3.3", 16, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.model) + " " + c.systemVersion);
        // Starting from the real profile leaves everything but the model and the system version as
        // it was.
        DeviceProfile profile = original;
        profile.machineModel = c.model;
        profile.systemVersion = c.systemVersion;
        SetDeviceProfileForTests(profile);
        EXPECT_EQ(DeviceGenerationFromModel(), c.generation);
        // The profile has to be set before this call, because the record is filled while the
        // device starts.
        ASSERT_TRUE(StartHeadlessGfxDevice(16, 16));
        EXPECT_EQ(GetGraphicsCaps().hasDeviceGenerationWorkaround, c.workaround);
        // Without this the next case would not begin with a fresh device and a newly filled
        // record.
        CleanupGfxDevice();
    }
    SetDeviceProfileForTests(original);
    // The form without an argument reads the current profile, so agreement with the saved model
    // shows that the profile was restored.
    EXPECT_EQ(DeviceGenerationFromModel(), DeviceGenerationFromModel(original.machineModel));
}
