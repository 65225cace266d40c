// A small fixed-function scene on the OpenGL ES 1.1 device: a coloured, textured quad one unit in
// front of the camera, with and without linear fog and a directional light; the colours are worked
// out by hand from the fixed-function equations. Tolerance: 2 of 255 per channel.
#include "Tests/GfxDevice/GLCallRecorder.h"
#include "Tests/GfxDevice/GLES1DeviceFixture.h"

#include <algorithm>
#include <cmath>

namespace
{
const int kTolerance = 2;
// Bottom-left, bottom-right, top-left, top-right texels.
const uint8_t kTexels[16] = {200, 100, 50, 255, 20, 220, 120, 255, 255, 255, 0, 255, 0, 0, 255, 255};

struct Color
{
    float r, g, b;
};

Color Texel(int index)
{
    return {kTexels[index * 4] / 255.0f, kTexels[index * 4 + 1] / 255.0f, kTexels[index * 4 + 2] / 255.0f};
}
} // namespace

class FixedFunctionSceneGLESTest : public GLES1DeviceTest
{
protected:
    void SetUpScene()
    {
        BindTarget(16);
        const float black[4] = {0, 0, 0, 1};
        m_Device->Clear(kGfxClearAll, black, 1.0f, 0);
        Matrix4x4f projection, view;
        projection[10] = 0.5f; // eye z = -1 lands at clip z = -0.5
        view.SetPosition(Vector3f(0, 0, -1));
        m_Device->SetProjectionMatrix(projection.GetPtr());
        m_Device->SetViewMatrix(view.GetPtr());
        const Matrix4x4f world;
        m_Device->SetWorldMatrix(world.GetPtr());

        m_Texture = GfxDevice::CreateTextureID();
        m_Device->UploadTexture2D(m_Texture, kTexDim2D, kTexels, 2, 2, kTexFormatRGBA32, 1, 0, 0);
        m_Device->SetTexture(0, 0, 0, m_Texture, kTexDim2D, 0.0f);
        m_Device->SetTextureParams(m_Texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
        const float vertexColor[4] = {0.5f, 1.0f, 0.8f, 1.0f};
        m_Device->SetColor(vertexColor);
    }

    void EnableLinearFog()
    {
        GfxFogParams fog;
        fog.mode = kFogLinear;
        fog.start = 0.0f;
        fog.end = 2.0f;
        fog.color[2] = 1.0f;
        fog.color[3] = 1.0f;
        m_Device->EnableFog(fog);
    }

    void EnableGreyLight()
    {
        const float zero[4] = {0, 0, 0, 1};
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
        m_Device->SetAmbient(zero);
        m_Device->SetFFLighting(true, false, 0);
        m_Device->SetMaterial(zero, grey, zero, zero, 0.0f);
        GfxVertexLight light;
        light.position[2] = -1.0f; // travels down -z: lights the quad face-on
        m_Device->SetLight(0, light);
    }

    // The centre pixel (eye distance ~1) samples the bottom-left texel.
    void ExpectCentre(Color expected)
    {
        const std::array<uint8_t, 4> pixel = ReadPixel(7, 7);
        EXPECT_NEAR(pixel[0], std::lround(expected.r * 255.0f), kTolerance);
        EXPECT_NEAR(pixel[1], std::lround(expected.g * 255.0f), kTolerance);
        EXPECT_NEAR(pixel[2], std::lround(expected.b * 255.0f), kTolerance);
    }

    TextureID m_Texture = 0;
};

TEST_F(FixedFunctionSceneGLESTest, TexturedQuadModulatesTheVertexColour)
{
    SetUpScene();
    DrawQuad();
    const int corners[4][2] = {{2, 2}, {13, 2}, {2, 13}, {13, 13}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const std::array<uint8_t, 4> pixel = ReadPixel(corners[i][0], corners[i][1]);
        const Color texel = Texel(i);
        EXPECT_NEAR(pixel[0], std::lround(texel.r * 0.5f * 255.0f), kTolerance);
        EXPECT_NEAR(pixel[1], std::lround(texel.g * 255.0f), kTolerance);
        EXPECT_NEAR(pixel[2], std::lround(texel.b * 0.8f * 255.0f), kTolerance);
    }
}

TEST_F(FixedFunctionSceneGLESTest, LinearFogBlendsHalfwayAtHalfTheRange)
{
    SetUpScene();
    EnableLinearFog();
    DrawQuad();
    const Color texel = Texel(0);
    const Color lit = {texel.r * 0.5f, texel.g, texel.b * 0.8f};
    ExpectCentre({lit.r * 0.5f, lit.g * 0.5f, lit.b * 0.5f + 0.5f});

    // Fog off again: the plain colour.
    m_Device->DisableFog();
    DrawQuad();
    ExpectCentre(lit);
}

TEST_F(FixedFunctionSceneGLESTest, DirectionalLightReplacesTheVertexColour)
{
    SetUpScene();
    EnableGreyLight();
    DrawQuad();
    const Color texel = Texel(0);
    ExpectCentre({texel.r * 0.5f, texel.g * 0.5f, texel.b * 0.5f});

    // A normal facing away gets no diffuse light at all.
    DrawQuad(0.0f, -1.0f);
    ExpectCentre({0, 0, 0});
}

TEST_F(FixedFunctionSceneGLESTest, LightAndFogTogether)
{
    SetUpScene();
    EnableGreyLight();
    EnableLinearFog();
    DrawQuad();
    const Color texel = Texel(0);
    ExpectCentre({texel.r * 0.25f, texel.g * 0.25f, texel.b * 0.25f + 0.5f});
}

// The unit's texture matrix reaches the GL before the draw: a shift by half the texture moves
// the centre onto the bottom-right texel.
TEST_F(FixedFunctionSceneGLESTest, TextureMatrixShiftsTheSampledTexel)
{
    SetUpScene();
    Matrix4x4f shift;
    shift.SetPosition(Vector3f(0.5f, 0, 0));
    m_Device->SetTextureTransform(0, kTexDim2D, kTexGenNone, false, shift.GetPtr());
    DrawQuad();
    const Color texel = Texel(1);
    ExpectCentre({texel.r * 0.5f, texel.g, texel.b * 0.8f});

    m_Device->SetTextureTransform(0, kTexDim2D, kTexGenNone, true, nullptr);
    DrawQuad();
    const Color unshifted = Texel(0);
    ExpectCentre({unshifted.r * 0.5f, unshifted.g, unshifted.b * 0.8f});
}

namespace
{
enum
{
    kPrevious = 0,
    kTextureSource = 1,
    kConstant = 2,
    kPrimary = 3
};

// A two-argument combiner word: A and B sources and modifiers, operation, scale.
uint32_t Word(int op, int srcA, int srcB, int modA = 0, int modB = 0, int scale = 1)
{
    return static_cast<uint32_t>(srcB | (modB << 2) | (op << 8) | (srcA << 16) | (modA << 18) | (scale << 24));
}

// A three-argument word: function (0 lerp, 1 multiply-add, 3 multiply-subtract) with argument C.
uint32_t Word3(int function, int srcA, int srcB, int srcC, int oneMinusC = 0)
{
    return static_cast<uint32_t>(srcB | 0x8000 | (srcC << 8) | (oneMinusC << 11) | (function << 13) | (srcA << 16) |
                                 (1 << 24));
}
} // namespace

// One stage per case over the bottom-left texel (200, 100, 50) and the vertex colour (0.5, 1, 0.8).
TEST_F(FixedFunctionSceneGLESTest, CombinerStagesRenderTheirEquations)
{
    SetUpScene();
    const Color t = Texel(0);
    const Color primary = {0.5f, 1.0f, 0.8f};
    const float constant[4] = {0.1f, 0.2f, 0.3f, 0.25f};
    auto clamp = [](float v) { return std::min(std::max(v, 0.0f), 1.0f); };
    struct Case
    {
        const char* name;
        uint32_t word;
        Color expected;
    };
    const Case cases[] = {
        {"modulate x2", Word(1, kTextureSource, kPrimary, 0, 0, 2),
         {clamp(2 * t.r * primary.r), clamp(2 * t.g * primary.g), clamp(2 * t.b * primary.b)}},
        {"add constant", Word(2, kTextureSource, kConstant), {clamp(t.r + 0.1f), clamp(t.g + 0.2f), clamp(t.b + 0.3f)}},
        {"replace primary", Word(0, kPrimary, kTextureSource), primary},
        {"subtract", Word(4, kTextureSource, kPrimary),
         {clamp(t.r - primary.r), clamp(t.g - primary.g), clamp(t.b - primary.b)}},
        {"one minus texture", Word(0, kTextureSource, kPrimary, 2), {1 - t.r, 1 - t.g, 1 - t.b}},
        {"lerp by constant alpha", Word3(0, kTextureSource, kPrimary, kConstant),
         {0.25f * t.r + 0.75f * primary.r, 0.25f * t.g + 0.75f * primary.g, 0.25f * t.b + 0.75f * primary.b}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Device->SetTextureCombinerWords(0, c.word, Word(0, kPrimary, kTextureSource), constant);
        DrawQuad();
        ExpectCentre(c.expected);
    }
}

TEST_F(FixedFunctionSceneGLESTest, CombinerWordsAreSentOnlyWhenTheyChange)
{
    SetUpScene();
    const uint32_t modulate = Word(1, kTextureSource, kPrimary);
    const uint32_t alpha = Word(0, kPrimary, kTextureSource);
    m_Device->SetTextureCombinerWords(0, modulate, alpha, nullptr);
    {
        GLCallRecorder recorder;
        m_Device->SetTextureCombinerWords(0, modulate, alpha, nullptr);
        EXPECT_EQ(recorder.Count(), 0u) << recorder.Names();
    }
    {
        // A dot3 colour word writes alpha as well: the alpha word is kept but not sent.
        GLCallRecorder recorder;
        m_Device->SetTextureCombinerWords(0, Word(6, kTextureSource, kPrimary), Word(1, kTextureSource, kPrimary), nullptr);
        EXPECT_TRUE(recorder.Has("glTexEnvi", {GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGB}));
        EXPECT_FALSE(recorder.Has("glTexEnvi", {GL_TEXTURE_ENV, GL_COMBINE_ALPHA}));
    }
    {
        // A lerp whose third argument sets bits 9 and 10 is no dot3: its alpha word is sent.
        GLCallRecorder recorder;
        const uint32_t lerp = Word3(0, kTextureSource, kPrimary, kPrimary) | 0x400u;
        m_Device->SetTextureCombinerWords(0, lerp, alpha, nullptr);
        EXPECT_TRUE(recorder.Has("glTexEnvi", {GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE}));
        EXPECT_TRUE(recorder.Has("glTexEnvi", {GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE}));
    }
}

TEST(GfxDeviceGLESCombiners, OnlyLerpOfTheThreeArgumentFormsIsSupported)
{
    EXPECT_TRUE(GfxDeviceGLES::IsCombinerSupported(Word(1, kTextureSource, kPrimary)));
    EXPECT_TRUE(GfxDeviceGLES::IsCombinerSupported(Word3(0, kTextureSource, kPrimary, kConstant)));
    EXPECT_FALSE(GfxDeviceGLES::IsCombinerSupported(Word3(1, kTextureSource, kPrimary, kConstant)));
    EXPECT_FALSE(GfxDeviceGLES::IsCombinerSupported(Word3(3, kTextureSource, kPrimary, kConstant)));
}
