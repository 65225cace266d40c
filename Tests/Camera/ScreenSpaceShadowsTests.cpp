// Screen-space shadow steps on a recording device: the cascade values as built-in parameters, the
// blur's area factor and its eight tap offsets, the rotated shader's softer kernel, the blur
// parameters and the textures that come and go through the pool.
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Textures/Assets/TemporaryRenderTexturePool.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"
#include "Tests/TestSupport/ScopedSlot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Masks the property id down to the position inside its value array, so the result can index
// `matrices` or `vectors` directly. The id itself carries more than the position and must not be
// used as an index.
int Index(const char* name)
{
    return int(uint32_t(FastPropertyName::GetID(name)) & FastPropertyName::kIndexMask);
}

// Answers the camera pixel-size query for the fixture. The sides differ so that an x offset
// divided by the height, or the reverse, shows up in the tap checks.
bool ScreenSize(float& width, float& height)
{
    width = 100;
    height = 50;
    return true;
}

// Builds a shader whose single pass uses only fixed-function texture combining, so no shader
// program has to compile. The name is a parameter because the blur looks its shader up by name.
std::string BlurShader(const char* name)
{
    return std::string("Shader \"") + name +
           "\" { Properties { _MainTex (\"\", 2D) = \"white\" {} } SubShader { Pass { ZTest Always Cull Off ZWrite Off "
           "SetTexture [_MainTex] { combine texture } } } }";
}
} // namespace

TEST(SetCascadedShadowShaderParams, CopiesMatricesSplitsAndSpheresIntoTheBuiltins)
{
    ScopedRecordingGfxDevice gfx;
    // Matrix i moves by i along x, so element 12, the x translation in column-major order, tells
    // which cascade landed in which built-in.
    Matrix4x4f matrices[4];
    for (int i = 0; i < 4; ++i)
        matrices[i].SetTranslate(Vector3f(float(i), 0, 0));
    // Four cascades need five borders: the near vector takes entries 0 to 3 and the far vector
    // entries 1 to 4, so 5 is both the far end of the first cascade and the near end of the
    // second.
    const float splits[5] = {0.3f, 5, 10, 20, 40};
    // The fourth component is already a squared radius: 4 and 25 come back unchanged in the radii
    // vector below, not squared again.
    const Vector4f spheres[4] = {{1, 2, 3, 4}, {5, 6, 7, 9}, {8, 9, 10, 16}, {11, 12, 13, 25}};
    SetCascadedShadowShaderParams(matrices, splits, spheres);
    const BuiltinShaderParamValues& values = gfx.device.GetBuiltinParamValues();
    const char* const names[] = {"_World2Shadow1", "_World2Shadow2", "_World2Shadow3"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(float(i + 1), values.matrices[Index(names[i])][12]) << names[i];
    // Pins the slot number itself, so moving this matrix within the built-in values fails here
    // even if both names still agree.
    EXPECT_EQ(6, Index("mirel_World2Shadow1")) << "the alias names the same matrix";
    const float* nearSplits = values.vectors[Index("_LightSplitsNear")];
    const float* farSplits = values.vectors[Index("_LightSplitsFar")];
    EXPECT_EQ(0.3f, nearSplits[0]);
    EXPECT_EQ(20.0f, nearSplits[3]);
    EXPECT_EQ(5.0f, farSplits[0]);
    EXPECT_EQ(40.0f, farSplits[3]);
    EXPECT_EQ(12.0f, values.vectors[Index("mirel_ShadowSplitSpheres3")][1]);
    const float* radii = values.vectors[Index("mirel_ShadowSplitSqRadii")];
    EXPECT_EQ(4.0f, radii[0]);
    EXPECT_EQ(25.0f, radii[3]);
}

TEST(CalculateScreenShadowBlurScale, GrowsWithTheScreenAreaFromOneToTwo)
{
    struct Case
    {
        int width, height;
        float scale;
    };
    // The factor is the pixel count over 640 x 480, kept within 1 to 2. For example 800 x 600
    // gives 480000 / 307200 = 1.5625, 320 x 240 gives 0.25 and is raised to 1, and 1280 x 960
    // gives 4 and is cut to 2.
    const Case cases[] = {{320, 240, 1.0f}, {640, 480, 1.0f}, {800, 600, 1.5625f}, {1280, 960, 2.0f}, {2048, 1536, 2.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_FLOAT_EQ(c.scale, CalculateScreenShadowBlurScale(c.width, c.height));
    }
}

class ScreenShadowBlurTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The mapper is created only when no earlier test left one, and TearDown leaves it in
        // place. AddShader depends on it.
        if (GetGameManagerIfExists(kScriptMapper) == nullptr)
            SetGameManager(kScriptMapper,
                           Object::Produce(ScriptMapper::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        GetGraphicsCaps().hasFixedFunction = true;
        CreateTemporaryRenderTexturePool();
        m_PixelSize.reset(new ScopedSlot(&GetCurrentCameraPixelSizeQuery, &SetCurrentCameraPixelSizeQuery, &ScreenSize));
        m_Gfx.device.SetViewport(0, 0, 100, 50);
    }
    // The pool is emptied before it is destroyed, and both happen while m_Gfx is still alive,
    // because members are destroyed only after TearDown returns.
    void TearDown() override
    {
        m_PixelSize.reset();
        GetTemporaryRenderTexturePool()->Cleanup();
        DestroyTemporaryRenderTexturePool();
    }
    // Held by pointer so that the override can start in SetUp and end in TearDown, rather than
    // lasting as long as the fixture object.
    std::unique_ptr<ScopedSlot> m_PixelSize;
    // Parses the text first, because the name it is registered under comes from the parsed shader.
    // The caller destroys the returned shader at the end of the test.
    Shader* AddShader(const char* name)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
        EXPECT_TRUE(shader->SetText(BlurShader(name)));
        GetScriptMapper()->AddShader(shader, shader->GetName());
        return shader;
    }
    // The blur's own material, made from the shader on first use.
    static Material* MaterialOf(Shader* shader)
    {
        // Searches all live materials, since the blur does not hand its own out. The result is
        // null until a blur has run with this shader, so call it after BlurScreenShadowMap.
        std::vector<Object*> all;
        Object::FindAllDerivedObjectPointers(Material::GetClassIDStatic(), all);
        for (Object* object : all)
            if (static_cast<Material*>(object)->GetShader() == shader)
                return static_cast<Material*>(object);
        return nullptr;
    }
    // Reads a tap offset back through the colour getter: the four channels are simply the vector's
    // x, y, z and w. Valid taps are 0 to 7.
    static Vector4f Offset(Material& material, int tap)
    {
        const ColorRGBAf c = material.GetColor(FastPropertyName::GetID(("_BlurOffsets" + std::to_string(tap)).c_str()));
        return Vector4f(c.r, c.g, c.b, c.a);
    }

    ScopedRecordingGfxDevice m_Gfx;
};

TEST_F(ScreenShadowBlurTest, TheBlurScalesItsTapsBySoftnessOverTheSourceSizeAndSwapsTheTexture)
{
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    // No explicit size is given. The offsets checked below divide by 100 and 50, the size that
    // ScreenSize reports.
    RenderTexture* source = pool.GetTemporary(-1, -1, 0, 0);
    ASSERT_NE(nullptr, source);
    EXPECT_EQ(source, BlurScreenShadowMap(source, 0, 100, 2, 3)) << "no blur shader yet: the source comes back";

    Shader* plain = AddShader("Hidden/Shadow-ScreenBlur");
    // This call takes over the source: it goes back to the pool and only the returned texture is
    // still borrowed. In the call above, without a shader, the source stayed with the caller.
    RenderTexture* blurred = BlurScreenShadowMap(source, 0, 100.0f, 2.0f, 3.0f);
    ASSERT_NE(nullptr, blurred);
    EXPECT_NE(source, blurred);
    EXPECT_EQ(1u, pool.GetTakenCount()) << "the source went back to the pool";
    EXPECT_EQ(0, source->GetFilterMode()) << "the source is sampled with point filtering";
    ASSERT_EQ(1u, m_Gfx.device.immediateDraws.size()) << "one full-screen quad";

    Material* material = MaterialOf(plain);
    ASSERT_NE(nullptr, material);
    // 100 x 50 is below 640 x 480: factor 1, k = softness 2.
    for (int tap = 0; tap < 8; ++tap)
    {
        SCOPED_TRACE(tap);
        const Vector4f offset = Offset(*material, tap);
        // A tap coordinate of 1 becomes 1 x 2 / 100 = 0.02 across and 1 x 2 / 50 = 0.04 down,
        // which is the same two texels in both directions.
        EXPECT_FLOAT_EQ(kScreenShadowBlurTaps[tap][0] * 2.0f / 100.0f, offset.x);
        EXPECT_FLOAT_EQ(kScreenShadowBlurTaps[tap][1] * 2.0f / 50.0f, offset.y);
        EXPECT_EQ(0.0f, offset.z);
    }
    // These parameters are read from the global property sheet, not from the blur's material like
    // the offsets.
    const Vector4f params = Prismal::GlobalProperties->GetVector(FastPropertyName::GetID("mirel_ShadowBlurParams"));
    EXPECT_FLOAT_EQ(0.002f, params.x);
    EXPECT_FLOAT_EQ(0.12f, params.y);

    // The rotated kernel, once it exists, takes over with 0.8 of the softness.
    Shader* rotatedShader = AddShader("Hidden/Shadow-ScreenBlurRotated");
    // The inner call gives `blurred` back to the pool and its result is released at once, which is
    // why the taken count ends at 0.
    pool.ReleaseTemporary(BlurScreenShadowMap(blurred, 0, 100.0f, 2.0f, 0.0f));
    Material* rotated = MaterialOf(rotatedShader);
    ASSERT_NE(nullptr, rotated);
    // 0.8 x softness 2 = 1.6, again with an area factor of 1.
    EXPECT_FLOAT_EQ(kScreenShadowBlurTaps[0][0] * 1.6f / 100.0f, Offset(*rotated, 0).x);
    // The distance and softness arguments match the first call; the last one went from 3 to 0, and
    // y went from 0.12 to 0 with it.
    EXPECT_EQ(0.0f, Prismal::GlobalProperties->GetVector(FastPropertyName::GetID("mirel_ShadowBlurParams")).y)
        << "a softness fade of 0";
    EXPECT_EQ(0u, pool.GetTakenCount());
    DestroySingleObject(plain);
    DestroySingleObject(rotatedShader);
}
