// The OpenGL ES 1.1 device on a real ES 1.1 context: creation, the state cache (through the call
// recorder) and the fixed-function state it hands to the GL.
#include "Tests/GfxDevice/GLCallRecorder.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Tests/GfxDevice/GLES1DeviceFixture.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace
{
const float kWhite[4] = {1, 1, 1, 1};
// Alpha is zero as well, so clearing with this colour leaves the target fully transparent.
const float kBlack[4] = {0, 0, 0, 0};

// Compares the three colour channels and ignores alpha. The tolerance absorbs the rounding between
// float colours and the eight-bit target.
void ExpectPixelNear(const std::array<uint8_t, 4>& pixel, int r, int g, int b, int tolerance)
{
    EXPECT_NEAR(pixel[0], r, tolerance);
    EXPECT_NEAR(pixel[1], g, tolerance);
    EXPECT_NEAR(pixel[2], b, tolerance);
}
} // namespace

TEST_F(GLES1DeviceTest, CreatesTheES11DeviceWithItsCapabilities)
{
    EXPECT_EQ(m_Device->GetRenderer(), kGfxRendererOpenGLES);
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_NE(caps.versionString.find("OpenGL ES-CM 1.1"), std::string::npos) << caps.versionString;
    EXPECT_EQ(caps.shaderCaps, 6);
    EXPECT_EQ(caps.maxLights, 8);
    // The number of texture units depends on the driver, so a range is checked. The upper limit of
    // 8 is the device's own, whatever the driver offers.
    EXPECT_GE(caps.maxTexUnits, 1);
    EXPECT_LE(caps.maxTexUnits, 8);
    EXPECT_TRUE(caps.hasRenderToTexture);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatETC_RGB4]);
    // Listed by the driver but refused at upload: the probe's trial upload catches it.
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatDXT1]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatDXT5]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatPVRTC_RGB4]);
    EXPECT_FALSE(caps.hasCubemaps);
    EXPECT_FALSE(m_Device->IsShaderActive());
}

// Every setter, given the same value a second time, reaches the GL not at all.
TEST_F(GLES1DeviceTest, RepeatedStateMakesNoGLCalls)
{
    // The descriptions and colours are kept outside the table, and the lambdas capture them by
    // reference, so both calls of a case see identical input.
    GfxBlendState alphaBlend;
    alphaBlend.srcBlend = kBlendSrcAlpha;
    alphaBlend.dstBlend = kBlendOneMinusSrcAlpha;
    alphaBlend.alphaTest = kFuncGreater;
    GfxDepthState depth;
    depth.depthFunc = kFuncLess;
    GfxRasterState raster;
    raster.cullMode = kCullFront;
    raster.depthBias = 1.0f;
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.start = 1.0f;
    fog.end = 10.0f;
    fog.color[1] = 0.5f;
    GfxVertexLight light;
    light.spotAngle = 40.0f;
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    const float diffuse[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};

    // Pairs a setter with the name shown when its case fails. Each lambda makes the complete call,
    // including the Create step, so a repeat also has to find the existing state object.
    struct Case
    {
        const char* name;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"blend", [&] { m_Device->SetBlendState(m_Device->CreateBlendState(alphaBlend), 0.5f); }},
        {"depth", [&] { m_Device->SetDepthState(m_Device->CreateDepthState(depth)); }},
        {"raster", [&] { m_Device->SetRasterState(m_Device->CreateRasterState(raster)); }},
        {"stencil", [&] { m_Device->SetStencilState(m_Device->CreateStencilState(stencil), 3); }},
        {"fog", [&] { m_Device->EnableFog(fog); }},
        {"material", [&] { m_Device->SetFFLighting(true, false, 0); m_Device->SetMaterial(ambient, diffuse, kWhite, kBlack, 0.5f); }},
        {"ambient", [&] { m_Device->SetAmbient(ambient); }},
        {"colour", [&] { m_Device->SetColor(color); }},
        {"lighting", [&] { m_Device->SetFFLighting(true, false, 2); }},
        {"normalization", [&] { m_Device->SetNormalizationBackface(2, true); }},
        {"texture", [&] { m_Device->SetTexture(0, 1, 1, 77, kTexDim2D, 0.0f); }},
        {"scissor off", [&] { m_Device->DisableScissor(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The first call brings the cache to the case's value, whatever earlier cases left behind,
        // and is not recorded. The second one, under the recorder, must then be silent.
        c.set();
        GLCallRecorder recorder;
        c.set();
        EXPECT_EQ(recorder.Count(), 0u) << recorder.Names();
    }
    // A changed value does reach the GL: the recorder sees the calls at all.
    GLCallRecorder recorder;
    // The reference is part of the GL state in ES 1.1, so moving it from 0.5 to 0.25 needs a call
    // even though the blend state object is the same one.
    m_Device->SetBlendState(m_Device->CreateBlendState(alphaBlend), 0.25f);
    EXPECT_TRUE(recorder.Has("glAlphaFunc", {GL_GREATER, 0.25}));
}

TEST_F(GLES1DeviceTest, InvalidateStateSendsStateAgain)
{
    GfxDepthState depth;
    const DeviceDepthState* state = m_Device->CreateDepthState(depth);
    m_Device->SetDepthState(state);
    // Without this the second SetDepthState would get the pointer already in force and be skipped.
    m_Device->InvalidateState();
    GLCallRecorder recorder;
    m_Device->SetDepthState(state);
    // The default description asks for less-or-equal. Seeing both the function and the enable
    // again shows that no part of the depth state was kept as known.
    EXPECT_TRUE(recorder.Has("glDepthFunc", {GL_LEQUAL}));
    EXPECT_TRUE(recorder.Has("glEnable", {GL_DEPTH_TEST}));
}

TEST_F(GLES1DeviceTest, EqualDescriptionsShareOneStateObject)
{
    GfxBlendState a, b;
    // A single differing field is enough to need an object of its own.
    b.dstBlend = kBlendOne;
    EXPECT_EQ(m_Device->CreateBlendState(a), m_Device->CreateBlendState(a));
    EXPECT_NE(m_Device->CreateBlendState(a), m_Device->CreateBlendState(b));
}

// Factors ES 1.1 lacks turn blending off with a warning naming the side at fault.
TEST_F(GLES1DeviceTest, UnsupportedBlendFactorsDisableBlending)
{
    // Each row has one factor that ES 1.1 does not accept on that side: a source colour as the
    // source, or a destination colour or alpha saturation as the destination. The other factor is
    // valid, so the warning has to name the right side.
    struct Case
    {
        int src, dst;
        const char* warning;
    };
    const Case cases[] = {
        {kBlendSrcColor, kBlendZero, "Check source factor"},
        {kBlendOneMinusSrcColor, kBlendOne, "Check source factor"},
        {kBlendOne, kBlendDstColor, "Check destination factor"},
        {kBlendSrcAlpha, kBlendSrcAlphaSaturate, "Check destination factor"},
    };
    GfxBlendState supported;
    supported.srcBlend = kBlendSrcAlpha;
    supported.dstBlend = kBlendOneMinusSrcAlpha;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.warning);
        // Blending is switched on again in each pass. Otherwise the disabled state left by the
        // previous row would satisfy the check below on its own.
        m_Device->SetBlendState(m_Device->CreateBlendState(supported), 0.0f);
        ASSERT_TRUE(GLES2().glIsEnabled(GL_BLEND));
        GfxBlendState state;
        state.srcBlend = c.src;
        state.dstBlend = c.dst;
        // The capture begins after the supported state was set, so the count of one belongs to the
        // faulty state.
        LogCapture log;
        m_Device->SetBlendState(m_Device->CreateBlendState(state), 0.0f);
        EXPECT_FALSE(GLES2().glIsEnabled(GL_BLEND));
        EXPECT_EQ(log.CountMatching(LogModeToSeverity(kLogModeWarning), c.warning), 1u);
    }
}

// "Never" keeps the depth test on so that nothing passes (as the ES 2.0 device does); "disabled"
// turns it off so that everything passes.
TEST_F(GLES1DeviceTest, DepthNeverDrawsNothingAndDisabledDrawsEverything)
{
    BindTarget(8);
    struct Case
    {
        int func;
        bool drawn;
    };
    // The depth is cleared to 0.0 and the quad lies at 0.5, which is farther away. So "less"
    // rejects it, while "always" and "disabled" let it through.
    const Case cases[] = {{kFuncNever, false}, {kFuncDisabled, true}, {kFuncAlways, true}, {kFuncLess, false}};
    const float red[4] = {1, 0, 0, 1};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.func);
        // Clearing in every pass removes the red left by the cases that draw, and resets the depth
        // they may have written.
        m_Device->Clear(kGfxClearAll, kBlack, 0.0f, 0);
        GfxDepthState depth;
        depth.depthFunc = c.func;
        m_Device->SetDepthState(m_Device->CreateDepthState(depth));
        m_Device->SetColor(red);
        DrawQuad(0.5f);
        const std::array<uint8_t, 4> pixel = ReadPixel(4, 4);
        EXPECT_EQ(pixel[0], c.drawn ? 255 : 0);
        // "Always" draws the same pixels as "disabled" but keeps the depth test enabled, so the
        // drawn result alone would not tell the two apart.
        EXPECT_EQ(GLES2().glIsEnabled(GL_DEPTH_TEST) != 0, c.func != kFuncDisabled);
    }
}

TEST_F(GLES1DeviceTest, AlphaTestCutsPixelsBelowTheReference)
{
    BindTarget(8);
    m_Device->Clear(kGfxClearAll, kBlack, 1.0f, 0);
    GfxBlendState state;
    state.alphaTest = kFuncGreater;
    m_Device->SetBlendState(m_Device->CreateBlendState(state), 0.5f);
    // 0.4 is not greater than the reference of 0.5, so the fragments are dropped and the cleared
    // colour stays.
    const float faint[4] = {0, 1, 0, 0.4f};
    m_Device->SetColor(faint);
    DrawQuad();
    EXPECT_EQ(ReadPixel(4, 4)[1], 0);
    const float strong[4] = {0, 1, 0, 0.6f};
    m_Device->SetColor(strong);
    DrawQuad();
    // Blending is off with the default factors, so a fragment that passes writes its full green.
    // The alpha of 0.6 decides whether it passes and does not scale the colour.
    EXPECT_EQ(ReadPixel(4, 4)[1], 255);
}

TEST_F(GLES1DeviceTest, SpotLightAnglesBecomeCutoffAndExponent)
{
    struct Case
    {
        float angle;
        double cutoff;
        double exponent; // < 0: not sent
    };
    // The angle spans the whole cone while GL wants the half angle, so 60 gives 30 and 90 gives
    // 45. A negative angle means no spot, which GL expresses as a cutoff of 180. The narrower cone
    // gets the higher exponent.
    const Case cases[] = {{60.0f, 30.0, 12.0}, {90.0f, 45.0, 9.0}, {-1.0f, 180.0, -1.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angle);
        GfxVertexLight light;
        light.spotAngle = c.angle;
        // In GL a fourth component of 1 makes the light positional, and a spot cone applies only
        // to positional lights.
        light.position[3] = 1.0f;
        GLCallRecorder recorder;
        m_Device->SetLight(1, light);
        EXPECT_TRUE(recorder.Has("glLightf", {GL_LIGHT1, GL_SPOT_CUTOFF, c.cutoff}));
        if (c.exponent >= 0.0)
        {
            EXPECT_TRUE(recorder.Has("glLightf", {GL_LIGHT1, GL_SPOT_EXPONENT, c.exponent}));
        }
        EXPECT_TRUE(GLES2().glIsEnabled(GL_LIGHT1));
    }
    // Light 1 goes out although the argument is 0, so the argument cannot be read as the one light
    // to switch off.
    m_Device->DisableLights(0);
    EXPECT_FALSE(GLES2().glIsEnabled(GL_LIGHT1));
}

TEST_F(GLES1DeviceTest, MaterialShininessIsClampedAndScaled)
{
    struct Case
    {
        float shininess;
        double sent;
    };
    // Shininess is clamped to the range 0 to 1 and then multiplied by 128, the largest value GL
    // accepts. So 0.5 becomes 64, 2.0 is cut to 1 and becomes 128, and -0.5 is raised to 0.
    const Case cases[] = {{0.5f, 64.0}, {2.0f, 128.0}, {-0.5f, 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shininess);
        GLCallRecorder recorder;
        m_Device->SetMaterial(kBlack, kWhite, kWhite, kBlack, c.shininess);
        EXPECT_TRUE(recorder.Has("glMaterialf", {GL_FRONT_AND_BACK, GL_SHININESS, c.sent}));
    }
}

TEST_F(GLES1DeviceTest, FrontFaceFollowsBothBackfaceFlags)
{
    struct Case
    {
        bool user, normalization;
        GLint front;
    };
    // The front face is counter-clockwise when exactly one flag is set, and two flags cancel out.
    // Each row changes one flag of the row before, so each setter must combine its new value with
    // the other flag as last remembered.
    const Case cases[] = {{false, false, GL_CW}, {true, false, GL_CCW}, {true, true, GL_CW}, {false, true, GL_CCW}};
    for (const Case& c : cases)
    {
        m_Device->SetUserBackfaceMode(c.user);
        m_Device->SetNormalizationBackface(0, c.normalization);
        GLint front = 0;
        GLES2().glGetIntegerv(GL_FRONT_FACE, &front);
        EXPECT_EQ(front, c.front) << c.user << c.normalization;
    }
}

TEST_F(GLES1DeviceTest, ImmediateQuadsFlushBeforeThe253rdVertex)
{
    BindTarget(8);
    m_Device->ImmediateBegin(2);
    // 252 vertices are 63 whole quads, so flushing at this point does not split a quad between two
    // batches.
    for (int i = 0; i < 252; ++i)
        m_Device->ImmediateVertex(0, 0, 0);
    EXPECT_EQ(m_Device->GetImmediateVertexCount(), 252u);
    GLCallRecorder recorder;
    // The full batch is drawn first and the new vertex stored afterwards, which is why the count
    // is 1 and not 0 or 253.
    m_Device->ImmediateVertex(0, 0, 0);
    EXPECT_EQ(recorder.Count("glDrawElements"), 1u);
    EXPECT_EQ(m_Device->GetImmediateVertexCount(), 1u);
    // Each quad is drawn as two triangles with six indices, so 63 quads give 378.
    EXPECT_TRUE(recorder.Has("glDrawElements", {GL_TRIANGLES, 63 * 6}));
    m_Device->ImmediateEnd();
    // The single vertex left over cannot form a quad, but the batch is emptied all the same and
    // nothing leaks into the next ImmediateBegin.
    EXPECT_EQ(m_Device->GetImmediateVertexCount(), 0u);
}

TEST_F(GLES1DeviceTest, ImmediateRefusesBadUnitsAndClampsColours)
{
    LogCapture log;
    // Units run from 0 to 7, so 8 is the first one refused.
    m_Device->ImmediateTexCoord(8, 1, 1);
    EXPECT_EQ(log.CountMatching(LogModeToSeverity(kLogModeError), "Invalid unit for texcoord"), 1u);

    BindTarget(8);
    m_Device->Clear(kGfxClearAll, kBlack, 1.0f, 0);
    m_Device->ImmediateBegin(2);
    // The components are limited to the range 0 to 1 before conversion: -1 becomes 0, 2 becomes
    // 255, and 0.5 falls between 127 and 128, which the tolerance of 1 allows for. The colour is
    // set once and applies to the vertices that follow.
    m_Device->ImmediateColor(-1.0f, 2.0f, 0.5f, 1.0f);
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& corner : corners)
        m_Device->ImmediateVertex(corner[0], corner[1], 0);
    m_Device->ImmediateEnd();
    ExpectPixelNear(ReadPixel(4, 4), 0, 255, 127, 1);
}

TEST_F(GLES1DeviceTest, TexGenUnitsEnterThePositionAndNormalMasks)
{
    // The modes are set before any texture is enabled. A mode alone must not enter the masks,
    // since a unit without a texture generates no coordinates.
    m_Device->SetTextureTransform(0, kTexDim2D, kTexGenEyeLinear, true, nullptr);
    m_Device->SetTextureTransform(1, kTexDim2D, kTexGenSphereMap, true, nullptr);
    EXPECT_FALSE(m_Device->IsPositionRequiredForTexGen(0)); // no texture enabled yet
    m_Device->SetTexture(0, 0, 0, 50, kTexDim2D, 0.0f);
    m_Device->SetTexture(0, 1, 1, 51, kTexDim2D, 0.0f);
    // Eye-linear generation works from the vertex position and sphere mapping from the normal, so
    // each unit asks for a different vertex input.
    EXPECT_TRUE(m_Device->IsPositionRequiredForTexGen(0));
    EXPECT_FALSE(m_Device->IsNormalRequiredForTexGen(0));
    EXPECT_TRUE(m_Device->IsNormalRequiredForTexGen(1));
    // The masks hold one bit per unit: unit 0 is bit value 1 in the position mask, and unit 1 is
    // bit value 2 in the normal mask.
    EXPECT_EQ(m_Device->GetState().positionTexGen, 1u);
    EXPECT_EQ(m_Device->GetState().normalTexGen, 2u);

    // Deleting the texture forgets it on every unit that held it.
    m_Device->DeleteTexture(50);
    EXPECT_FALSE(m_Device->IsPositionRequiredForTexGen(0));
    EXPECT_EQ(m_Device->GetState().textures[0].textureID, -1);
    EXPECT_EQ(m_Device->GetState().positionTexGen, 0u);
    // Texture 51 was not deleted, so unit 1 keeps its bit while unit 0 loses its own.
    EXPECT_EQ(m_Device->GetState().normalTexGen, 2u);
}

TEST_F(GLES1DeviceTest, MatricesReachModelViewAndProjection)
{
    Matrix4x4f view, world, projection;
    view.SetPosition(Vector3f(0, 0, -5));
    world.SetPosition(Vector3f(1, 2, 0));
    projection[0] = 0.5f;
    m_Device->SetViewMatrix(view.GetPtr());
    m_Device->SetWorldMatrix(world.GetPtr());
    m_Device->SetProjectionMatrix(projection.GetPtr());
    float worldView[16];
    m_Device->GetWorldViewMatrix(worldView);
    // Elements 12 to 14 hold the translation of a column-major matrix. Neither matrix rotates, so
    // the offsets add up: (1, 2, 0) and (0, 0, -5) give (1, 2, -5).
    EXPECT_FLOAT_EQ(worldView[12], 1.0f);
    EXPECT_FLOAT_EQ(worldView[13], 2.0f);
    EXPECT_FLOAT_EQ(worldView[14], -5.0f);
    float glProjection[16];
    GLES2().glGetFloatv(GL_PROJECTION_MATRIX, glProjection);
    EXPECT_FLOAT_EQ(glProjection[0], 0.5f);
    GLint mode = 0;
    GLES2().glGetIntegerv(GL_MATRIX_MODE, &mode);
    // GL has one current matrix mode, and loading the projection has to change it. The projection
    // is the last matrix set above, so this shows that the setter switches back to model-view
    // afterwards.
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(GLES1DeviceTest, RefusesWhatES11CannotDo)
{
    LogCapture log;
    // The smallest program that can be instantiated. Its apply method is empty because the test
    // needs a non-null pointer and no working shader.
    struct AnyProgram : GpuProgram
    {
        void ApplyGpuProgram(int) override {}
    } program;
    // One occupied slot is enough to count as a request for shaders, although the other two are
    // empty.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, &program, nullptr};
    m_Device->SetShaders(programs, nullptr);
    m_Device->UploadTextureCube(GfxDevice::CreateTextureID(), nullptr, 0, 4, kTexFormatRGBA32, 1, 0);
    m_Device->UploadTexture3D();
    const int error = LogModeToSeverity(kLogModeError);
    EXPECT_EQ(log.CountMatching(error, "Shaders are not supported by OpenGLES!"), 1u);
    EXPECT_EQ(log.CountMatching(error, "Cube textures are not supported by OpenGLES!"), 1u);
    EXPECT_EQ(log.CountMatching(error, "3D textures are not supported by OpenGLES!"), 1u);
    // Lighting modes 0 and 2 are used elsewhere in these tests, while 1 has no counterpart here
    // and is reported as a warning, not as an error like the three refusals above.
    m_Device->SetFFLighting(true, false, 1);
    EXPECT_EQ(log.CountMatching(LogModeToSeverity(kLogModeWarning), "Unsupported color material mode"), 1u);
}

// On a PowerVR GPU an alpha test "greater than almost nothing" is skipped altogether.
TEST_F(GLES1DeviceTest, PowerVRSkipsANearlyEmptyAlphaTest)
{
    // The name is changed before the device is built, so the new device sees it even if it reads
    // the string just once, during construction.
    GetGraphicsCaps().rendererString = "PowerVR SGX 543";
    GfxDeviceGLES* powerVR = MIREL_NEW(GfxDeviceGLES, kMemGfxDevice)();
    GfxBlendState state;
    state.alphaTest = kFuncGreater;
    struct Case
    {
        float reference;
        bool enabled;
    };
    // The limit is inclusive: a reference of 0.01 still skips the test, and 0.02 enables it.
    const Case cases[] = {{0.005f, false}, {0.01f, false}, {0.02f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reference);
        // The state object is the same in each pass and the reference alone changes, so the
        // decision to enable the test has to be made again for every reference.
        powerVR->SetBlendState(powerVR->CreateBlendState(state), c.reference);
        EXPECT_EQ(GLES2().glIsEnabled(GL_ALPHA_TEST) != 0, c.enabled);
    }
    MIREL_DELETE(powerVR, kMemGfxDevice);
    // The second device worked on the same GL context with a cache of its own, so what m_Device
    // remembers may no longer match the driver. Invalidating makes it send its state afresh.
    m_Device->InvalidateState();
}
