/*
 * Checks that the ES 2.0 device sends a state change to the driver only when its cached copy
 * differs, and that the cache is dropped when GL state may have moved underneath it. Descriptions
 * are turned into shared state objects by the Create calls, and the Set calls compare those
 * objects and their GL values with what was sent last. Most tests set a state once to bring the
 * cache to a known point, then start a GLCallRecorder and look at the calls that follow. Others
 * read the state back from GL or draw a quad and read a pixel. Clearing, deleting a texture and
 * destroying a render surface are the events that must make later calls go through again.
 */
#include "GLCallRecorder.h"
#include "GLES20DeviceFixture.h"

#include "Runtime/GfxDevice/opengles20/RenderSurfaceGLES20.h"

#include <gtest/gtest.h>

#include <cmath>

using GLES20StateCache = GLES20DeviceTest;

namespace
{
// Colour and alpha get the same factors, so a separate blend call carries the pair twice. The
// remaining fields keep their defaults, which lets a test vary one of them.
GfxBlendState AlphaBlend()
{
    GfxBlendState state;
    state.srcBlend = state.srcBlendAlpha = kBlendSrcAlpha;
    state.dstBlend = state.dstBlendAlpha = kBlendOneMinusSrcAlpha;
    return state;
}
} // namespace

TEST_F(GLES20StateCache, EqualDescriptionsGiveTheSameStateObject)
{
    GfxBlendState a = AlphaBlend();
    GfxBlendState b = AlphaBlend();
    // Lookup goes by content: a and b are separate variables, yet one pointer comes back. This is
    // what allows a later Set call to recognise a repeat by comparing pointers.
    EXPECT_EQ(m_Device->CreateBlendState(a), m_Device->CreateBlendState(b));
    b.alphaToMask = 1; // unused by this device, but part of the key
    EXPECT_NE(m_Device->CreateBlendState(a), m_Device->CreateBlendState(b));

    GfxRasterState zero, negativeZero;
    zero.depthBias = 0.0f;
    negativeZero.depthBias = -0.0f;
    // The two biases are equal as floats, so different objects mean that the key is compared by
    // its bits.
    EXPECT_NE(m_Device->CreateRasterState(zero), m_Device->CreateRasterState(negativeZero));

    GfxDepthState depth;
    depth.depthFunc = kFuncLess;
    // The record carries the translated GL constant next to the source description, so setting the
    // state needs no further translation of the function.
    const DeviceDepthState* record = m_Device->CreateDepthState(depth);
    EXPECT_EQ(record->glFunc, GL_LESS);
    // Earlier pointers stay valid while more states are added.
    for (int i = 0; i < 100; ++i)
    {
        GfxRasterState raster;
        // Each bias gives its own key. Bias 0 repeats the description of zero above, while 1 to 99
        // are new, so the cache has to grow during the loop.
        raster.depthBias = static_cast<float>(i);
        m_Device->CreateRasterState(raster);
    }
    EXPECT_EQ(m_Device->CreateDepthState(depth), record);
    EXPECT_EQ(record->sourceState.depthFunc, kFuncLess);
}

TEST_F(GLES20StateCache, RepeatedBlendStateMakesNoCallsAndANewReferenceOnlyTouchesAlphaTest)
{
    const DeviceBlendState* blend = m_Device->CreateBlendState(AlphaBlend());
    GLCallRecorder recorder;
    m_Device->SetBlendState(blend, 0.5f);
    // The recorder starts after the state object was created, so what it counts comes from setting
    // the state.
    EXPECT_EQ(recorder.Count("glBlendFuncSeparate"), 1u);
    EXPECT_TRUE(recorder.Has("glBlendFuncSeparate", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_TRUE(recorder.Has("glEnable", {GL_BLEND}));
    recorder.Clear();
    m_Device->SetBlendState(blend, 0.5f);
    EXPECT_EQ(recorder.Count(), 0u) << recorder.Names();
    m_Device->SetBlendState(blend, 0.25f);
    EXPECT_EQ(recorder.Count(), 0u) << recorder.Names(); // no QCOM test: the program does alpha testing
    // The reference is still stored without a GL call, because the shader has to receive it for
    // its own alpha test.
    EXPECT_EQ(m_Device->GetState().alphaValue, 0.25f);

    // Another state object with the same GL values reaches the cache but not the driver.
    GfxBlendState other = AlphaBlend();
    // A different alpha test makes a different object, so the pointer comparison fails and the
    // comparison of the single GL values has to suppress the calls.
    other.alphaTest = kFuncGreater;
    m_Device->SetBlendState(m_Device->CreateBlendState(other), 0.25f);
    EXPECT_EQ(recorder.Count(), 0u) << recorder.Names();
    EXPECT_EQ(m_Device->GetState().alphaTest, kFuncGreater);

    // With these factors the source simply replaces the destination. The device switches blending
    // off and leaves the old factors in GL, since they have no effect until blending is enabled
    // again.
    GfxBlendState opaque; // (one, zero, one, zero): blending off
    m_Device->SetBlendState(m_Device->CreateBlendState(opaque), 0.25f);
    EXPECT_TRUE(recorder.Has("glDisable", {GL_BLEND}));
    EXPECT_EQ(recorder.Count("glBlendFuncSeparate"), 0u);
}

TEST_F(GLES20StateCache, DepthOnlyColourSurfaceMasksEveryChannel)
{
    RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(0, 16, 16, 1, kTexDim2D, kRTFormatDepth, 0);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(0, 16, 16, 1, kDepthFormat24, 0);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    // The targets must be bound before the blend state is set, because the colour mask sent
    // depends on the surface that is bound at that moment.
    m_Device->SetRenderTargets(1, &color, depth, 0, -1);
    GLCallRecorder recorder;
    m_Device->SetBlendState(m_Device->CreateBlendState(AlphaBlend()), 0.0f);
    EXPECT_TRUE(recorder.Has("glColorMask", {0, 0, 0, 0})) << recorder.Names();
    EXPECT_EQ(m_Device->GetState().colorWriteMask, 0);
    // Going back to the default target first means that neither surface is still bound when it is
    // destroyed.
    m_Device->SetRenderTargets(0, nullptr, nullptr, 0, -1);
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}

TEST_F(GLES20StateCache, CompareDisabledTurnsDepthTestOffButNeverKeepsItOn)
{
    GLESFunctions& gl = GLES2();
    GfxDepthState never, disabled, less;
    never.depthFunc = kFuncNever;
    disabled.depthFunc = kFuncDisabled;
    less.depthFunc = kFuncLess;

    m_Device->SetDepthState(m_Device->CreateDepthState(less));
    EXPECT_TRUE(gl.glIsEnabled(GL_DEPTH_TEST));
    m_Device->SetDepthState(m_Device->CreateDepthState(disabled));
    EXPECT_FALSE(gl.glIsEnabled(GL_DEPTH_TEST));
    // GL lets every fragment pass while the depth test is off. Switching the test off for "never"
    // would therefore draw everything, so it has to stay enabled with GL_NEVER.
    m_Device->SetDepthState(m_Device->CreateDepthState(never));
    EXPECT_TRUE(gl.glIsEnabled(GL_DEPTH_TEST));
    GLint func = 0;
    gl.glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_NEVER);

    // Drawn pixels: "never" lets nothing through, "disabled" lets everything through, although
    // the quad lies behind the cleared depth.
    const float black[4] = {0, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, black, 0.0f, 0);
    DrawQuad(0.5f, green);
    EXPECT_EQ(ReadPixel(3, 3)[1], 0);
    // No second clear is needed: the rejected quad wrote neither colour nor depth, so the depth is
    // still 0.0 and the quad at 0.5 still lies behind it.
    m_Device->SetDepthState(m_Device->CreateDepthState(disabled));
    DrawQuad(0.5f, green);
    EXPECT_EQ(ReadPixel(3, 3)[1], 255);
}

TEST_F(GLES20StateCache, RasterStateChangingOnlyBiasMakesOneOffsetCall)
{
    GfxRasterState biased, plain;
    // Both states share the cull mode, so the bias is the one difference that the second call can
    // send.
    biased.cullMode = plain.cullMode = kCullBack;
    biased.depthBias = -1.0f;
    m_Device->SetRasterState(m_Device->CreateRasterState(biased));
    EXPECT_TRUE(GLES2().glIsEnabled(GL_POLYGON_OFFSET_FILL));
    GLCallRecorder recorder;
    m_Device->SetRasterState(m_Device->CreateRasterState(plain));
    EXPECT_EQ(recorder.Count("glCullFace"), 0u);
    // Going from -1 to 0 updates the offset once and also turns the fill offset off, since a zero
    // bias needs none.
    EXPECT_EQ(recorder.Count("glPolygonOffset"), 1u);
    EXPECT_TRUE(recorder.Has("glDisable", {GL_POLYGON_OFFSET_FILL}));
    EXPECT_FALSE(GLES2().glIsEnabled(GL_POLYGON_OFFSET_FILL));
}

TEST_F(GLES20StateCache, ClearWithPartialMaskRestoresItAndForcesBlendReapply)
{
    GfxBlendState redOnly;
    redOnly.renderTargetWriteMask = kColorWriteR;
    const DeviceBlendState* state = m_Device->CreateBlendState(redOnly);
    m_Device->SetBlendState(state, 0.0f);
    EXPECT_EQ(m_Device->GetState().colorWriteMask, kColorWriteR);

    const float blue[4] = {0, 0, 1, 1};
    // glClear obeys the colour mask, so the device has to open all channels before clearing. With
    // red alone writable, the blue value would never reach the target.
    m_Device->Clear(kGfxClearColor, blue, 1.0f, 0);
    const std::array<uint8_t, 4> pixel = ReadPixel(10, 10);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[2], 255); // the clear wrote blue although the mask allowed red only
    // The mask is left fully open after the clear and not put back to red. The next blend state
    // has to bring the narrower mask back.
    EXPECT_EQ(m_Device->GetState().colorWriteMask, kColorWriteAll);

    GLCallRecorder recorder;
    // This is the same pointer as before the clear. Unless the clear made the device forget its
    // current blend state, the call would be taken for a repeat and the mask would stay open.
    m_Device->SetBlendState(state, 0.0f);
    EXPECT_TRUE(recorder.Has("glColorMask", {1, 0, 0, 0})) << recorder.Names();
}

TEST_F(GLES20StateCache, TextureParamsTable)
{
    // One row per filter, mip and wrap combination with the GL values expected for it. Without
    // mips the minification filter must be a plain one, because a mipmap filter on a texture
    // lacking its mip chain makes the texture incomplete. The magnification filter has no mipmap
    // variants in GL.
    struct Case
    {
        int filter;
        bool mips;
        int wrap;
        GLint min, mag, wrapGL;
    } cases[] = {
        {kTexFilterNearest, false, kTexWrapRepeat, GL_NEAREST, GL_NEAREST, GL_REPEAT},
        {kTexFilterNearest, true, kTexWrapClamp, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE},
        {kTexFilterBilinear, true, kTexWrapRepeat, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_REPEAT},
        {kTexFilterTrilinear, true, kTexWrapRepeat, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT},
        {kTexFilterTrilinear, false, kTexWrapClamp, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE},
    };
    GLESFunctions& gl = GLES2();
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << " mips " << c.mips);
        // One texture serves all rows, so each row must overwrite what the previous one set. The
        // queries below read whatever is bound to the active unit, so they also rely on this call
        // leaving the texture bound.
        m_Device->SetTextureParams(static_cast<TextureID>(texture), kTexDim2D, c.filter, c.wrap, 1, c.mips);
        GLint min = 0, mag = 0, wrapS = 0, wrapT = 0;
        gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(mag, c.mag);
        EXPECT_EQ(wrapS, c.wrapGL);
        EXPECT_EQ(wrapT, c.wrapGL);
    }
    m_Device->DeleteTexture(static_cast<TextureID>(texture));
}

TEST_F(GLES20StateCache, RebindingIsSkippedUntilTheTextureIsDeletedFromEveryUnit)
{
    GLESFunctions& gl = GLES2();
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    const TextureID id = static_cast<TextureID>(texture);
    m_Device->SetTexture(0, 0, 0, id, kTexDim2D, 0.0f);
    m_Device->SetTexture(0, 3, 0, id, kTexDim2D, 0.0f);
    {
        // The inner block ends this recorder before the deletion, so the later one starts from
        // zero.
        GLCallRecorder recorder;
        m_Device->SetTexture(0, 0, 0, id, kTexDim2D, 0.0f);
        m_Device->SetTexture(0, 3, 0, id, kTexDim2D, 0.0f);
        EXPECT_EQ(recorder.Count(), 0u) << recorder.Names();
    }
    m_Device->DeleteTexture(id);
    // GL drops a deleted texture from the units it was bound to, and the name may be handed out
    // again. If a unit still remembered the ID, a later bind of that name would be skipped and the
    // unit would stay empty.
    EXPECT_EQ(m_Device->GetState().textures[0].textureID, -1);
    EXPECT_EQ(m_Device->GetState().textures[3].textureID, -1);
    GLCallRecorder recorder;
    // In ES 2.0, binding a name that is no longer in use creates a new texture under it, so the
    // same ID can be bound again here.
    m_Device->SetTexture(0, 0, 0, id, kTexDim2D, 0.0f);
    m_Device->SetTexture(0, 3, 0, id, kTexDim2D, 0.0f);
    EXPECT_EQ(recorder.Count("glBindTexture"), 2u);
    EXPECT_TRUE(recorder.Has("glActiveTexture", {GL_TEXTURE3}));
}

TEST_F(GLES20StateCache, DestroyingARenderSurfaceLetsEveryStateCallThroughAgain)
{
    GfxDepthState depth;
    const DeviceDepthState* depthState = m_Device->CreateDepthState(depth);
    const DeviceBlendState* blend = m_Device->CreateBlendState(AlphaBlend());
    GfxRasterState raster;
    const DeviceRasterState* rasterState = m_Device->CreateRasterState(raster);
    m_Device->SetDepthState(depthState);
    m_Device->SetBlendState(blend, 0.0f);
    m_Device->SetRasterState(rasterState);
    // Everything is set once before the surface is touched. Without the destruction in between,
    // the identical calls below would be repeats and record nothing.
    m_Device->DisableScissor();

    RenderSurfaceHandle surface = m_Device->CreateRenderDepthSurface(0, 8, 8, 1, kDepthFormat16, 0);
    ASSERT_NE(surface, nullptr);
    m_Device->DestroyRenderSurface(surface);
    // The handle is passed by reference and comes back null, so the caller is not left holding a
    // dangling surface.
    EXPECT_EQ(surface, nullptr);

    GLCallRecorder recorder;
    m_Device->SetDepthState(depthState);
    m_Device->SetBlendState(blend, 0.0f);
    m_Device->SetRasterState(rasterState);
    m_Device->DisableScissor();
    // A count of exactly one means that the state was sent again, and not twice.
    EXPECT_EQ(recorder.Count("glDepthFunc"), 1u);
    EXPECT_EQ(recorder.Count("glDepthMask"), 1u);
    EXPECT_EQ(recorder.Count("glBlendFuncSeparate"), 1u);
    EXPECT_EQ(recorder.Count("glCullFace"), 1u);
    EXPECT_EQ(recorder.Count("glPolygonOffset"), 1u);
    EXPECT_TRUE(recorder.Has("glDisable", {GL_SCISSOR_TEST}));
}

TEST_F(GLES20StateCache, ScissorAndFrontFace)
{
    GLCallRecorder recorder;
    m_Device->SetScissorRect(1, 2, 3, 4);
    m_Device->SetScissorRect(5, 6, 7, 8);
    // The second rectangle finds the scissor test already on, so the coordinates alone are sent.
    EXPECT_EQ(recorder.Count("glEnable"), 1u);
    EXPECT_EQ(recorder.Count("glScissor"), 2u);
    EXPECT_TRUE(m_Device->IsScissorEnabled());
    int rect[4];
    m_Device->GetScissorRect(rect);
    // The rectangle is stored as x, y, width and height, so index 2 is the width of the second
    // call.
    EXPECT_EQ(rect[2], 7);

    recorder.Clear();
    m_Device->SetUserBackfaceMode(true);
    EXPECT_TRUE(recorder.Has("glFrontFace", {GL_CCW}));
    m_Device->SetNormalizationBackface(0, true); // flip XOR user mode: back to clockwise
    EXPECT_TRUE(recorder.Has("glFrontFace", {GL_CW}));
    recorder.Clear();
    // The backface flag stays true, so the winding does not change. The normalization mode moves
    // from 0 to 2 and is merely stored, as ES 2.0 has no fixed-function normalization to switch.
    m_Device->SetNormalizationBackface(2, true);
    EXPECT_EQ(recorder.Count(), 0u);
    EXPECT_EQ(m_Device->GetState().normalization, 2);
}

TEST_F(GLES20StateCache, StencilStateUsesBothFacesWithPackedDepthStencil)
{
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = 0x0F;
    stencil.stencilFuncFront = kFuncEqual;
    stencil.stencilPassOpFront = kStencilOpReplace;
    stencil.stencilFuncBack = kFuncNotEqual;
    const DeviceStencilState* state = m_Device->CreateStencilState(stencil);
    GLCallRecorder recorder;
    // The reference value is passed beside the state object and not kept in its description, so
    // one object can serve several references.
    m_Device->SetStencilState(state, 3);
    EXPECT_TRUE(recorder.Has("glStencilFuncSeparate", {GL_FRONT, GL_EQUAL, 3, 0x0F}));
    EXPECT_TRUE(recorder.Has("glStencilFuncSeparate", {GL_BACK, GL_NOTEQUAL, 3, 0x0F}));
    // The three operations are for stencil fail, depth fail and pass. The description sets the
    // last one, and the other two come from the defaults.
    EXPECT_TRUE(recorder.Has("glStencilOpSeparate", {GL_FRONT, GL_KEEP, GL_KEEP, GL_REPLACE}));
    // The read mask of 0x0F narrows the comparison but not the writes, which keep their own mask.
    EXPECT_TRUE(recorder.Has("glStencilMask", {0xFF}));
    recorder.Clear();
    m_Device->SetStencilState(state, 3);
    EXPECT_EQ(recorder.Count(), 0u);
}
