// Render settings (fog and ambient built-ins), lightmap set-up per object, and the Light
// component's consistency rules and derived values.
#include "LightingTestSupport.h"

#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderingLevelHook.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/Assets/BuiltinTextures.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Utilities/GlobalServices.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/ScopedSlot.h"
#include "External/prismal/Runtime/ShaderState.h"

#include <cmath>

namespace
{
const float* BuiltinVector(const char* name)
{
    // An unknown name comes back negative. EXPECT_GE records the failure without stopping the
    // test, so index 0 is read instead and the array is never indexed with a negative number.
    const int index = BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kVector, name);
    EXPECT_GE(index, 0) << name;
    return GetBuiltinShaderParamValues().vectors[index < 0 ? 0 : index];
}

const Prismal::TexEnv& BuiltinTexEnv(const char* name)
{
    const int index = BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kTexEnv, name);
    EXPECT_GE(index, 0) << name;
    return GetBuiltinShaderParamValues().texEnvs[index < 0 ? 0 : index];
}

bool KeywordOn(const char* name)
{
    return g_ShaderKeywords.IsEnabled(ShaderKeywordMap::GetOrCreate(name));
}

// Produces an object and resets it, so tests start from the class defaults; the fog colour and
// ambient test depends on those. The caller ends its life with DestroySingleObject.
template<class T>
T* NewObject()
{
    T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// Switches the active colour space for one scope. The initialiser saves the previous space before
// the constructor body sets the new one, and the destructor puts it back so later code does not
// inherit the change.
class ScopedColorSpace
{
public:
    explicit ScopedColorSpace(int space) : m_Previous(GetActiveColorSpace()) { SetActiveColorSpace(space); }
    ~ScopedColorSpace() { SetActiveColorSpace(m_Previous); }

private:
    int m_Previous;
};
} // namespace

TEST(RenderSettingsTest, FogReachesTheBuiltinsOnlyWhileItIsOn)
{
    struct Case
    {
        bool fog;
        int mode;
        float start, end, density;
        int expectedMode;
        float expectedStart, expectedEnd, expectedDensity;
    };
    // The first two rows have the same inputs apart from the switch, so any difference comes from
    // the switch alone. With fog off, the built-ins take mode 0, density 0 and a range starting at
    // 10000 instead of the values set on the object.
    const Case cases[] = {
        {false, 1, 5.0f, 50.0f, 0.3f, 0, 10000.0f, 20000.0f, 0.0f},
        {true, 1, 5.0f, 50.0f, 0.3f, 1, 5.0f, 50.0f, 0.3f},
        {true, 3, 2.0f, 9.0f, 0.05f, 3, 2.0f, 9.0f, 0.05f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fog ? c.mode : 0);
        RenderSettings* settings = NewObject<RenderSettings>();
        settings->SetUseFog(c.fog);
        settings->SetFogMode(c.mode);
        settings->SetLinearFogStart(c.start);
        settings->SetLinearFogEnd(c.end);
        settings->SetFogDensity(c.density);
        settings->ApplyFog();
        EXPECT_EQ(c.expectedMode, GetCurrentFogMode());
        // Each value is read from a different component of its vector: the start from 2, the end
        // from 0, the density from 3. Writing just the first component would not pass.
        EXPECT_FLOAT_EQ(c.expectedStart, BuiltinVector("mirel_FogStart")[2]);
        EXPECT_FLOAT_EQ(c.expectedEnd, BuiltinVector("mirel_FogEnd")[0]);
        EXPECT_FLOAT_EQ(c.expectedDensity, BuiltinVector("mirel_FogDensity")[3]);
        DestroySingleObject(settings);
    }
}

namespace
{
// Notes the fog mode each applied pass leaves on the device: 0 once fog is disabled.
class FogRecordingGfxDevice : public LightRecordingGfxDevice
{
public:
    void EnableFog(const GfxFogParams& fog) override { fogMode = fog.mode; }
    void DisableFog() override { fogMode = 0; }
    // -1 means that neither EnableFog nor DisableFog has been called, which keeps "no call"
    // distinct from mode 0, "fog disabled".
    int fogMode = -1;
};
} // namespace

TEST(RenderSettingsTest, APassWithoutItsOwnFogTakesTheLevelsFogMode)
{
    // The shader library asks the render settings for the level's fog mode through the slot the
    // program's wiring fills; this test fills it the same way for its scope.
    ScopedSlot fogQuery(&Prismal::GetSceneFogModeQuery, &Prismal::SetSceneFogModeQuery, &GetCurrentFogMode);
    FogRecordingGfxDevice device;
    InitializeGraphicsCaps();
    SetGfxDevice(&device);
    // Set after InitializeGraphicsCaps so that the initialisation cannot overwrite it.
    GetGraphicsCaps().hasFixedFunction = true;
    Shader* shader = static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
    // The pass is left empty on purpose: it declares no fog of its own, so the mode seen on the
    // device has to come from the level.
    ASSERT_TRUE(shader->SetText(R"(Shader "Test/Plain" { SubShader { Pass { } } })"));
    Material* material = Material::CreateMaterial(shader, 0);
    RenderSettings* settings = NewObject<RenderSettings>();
    // One settings object and one material run through on, off and on again. The middle case keeps
    // mode 3 while fog is off and must still give 0, and the last must replace both the off state
    // and the earlier mode.
    const struct
    {
        bool fog;
        int mode;
    } cases[] = {{true, 3}, {false, 3}, {true, 1}};
    for (const auto& c : cases)
    {
        settings->SetUseFog(c.fog);
        settings->SetFogMode(c.mode);
        settings->ApplyFog();
        // Cleared after ApplyFog and before the pass is set, so the value checked below can come
        // neither from the previous case nor from ApplyFog itself.
        device.fogMode = -1;
        material->SetPassWithShader(0, shader, 0);
        EXPECT_EQ(c.fog ? c.mode : 0, device.fogMode) << "fog " << c.fog << " mode " << c.mode;
    }
    // The current fog mode and the built-ins are global and outlive this settings object, so fog
    // is switched off and applied once more before the object goes away.
    settings->SetUseFog(false);
    settings->ApplyFog();
    DestroySingleObject(settings);
    DestroySingleObject(material);
    DestroySingleObject(shader);
    // The device is a local of this test, so it is unregistered here, before it goes out of scope.
    // The objects above are destroyed while it is still set.
    SetGfxDevice(nullptr);
}

TEST(RenderSettingsTest, FogColourIsLinearisedInLinearSpaceAndAmbientIsHalvedForTheDevice)
{
    ScopedLightRecordingDevice device;
    RenderSettings* settings = NewObject<RenderSettings>();
    {
        ScopedColorSpace linear(1);
        settings->ApplyFog();
        const float* fog = BuiltinVector("mirel_FogColor");
        // 0.214 is the sRGB curve's linear value for 0.5: ((0.5 + 0.055) / 1.055)^2.4. The
        // tolerance is tight enough to reject a plain 2.2 power, which gives about 0.218.
        EXPECT_NEAR(0.214f, fog[0], 0.0005f);
        EXPECT_NEAR(0.214f, fog[2], 0.0005f);
        EXPECT_FLOAT_EQ(1.0f, fog[3]) << "alpha is never converted";
    }
    // Runs after the linear scope has closed, so the previous colour space is active again. The
    // expected values correspond to an ambient of 0.2 with alpha 1, and alpha is halved along with
    // the colour.
    settings->SetupAmbient();
    // The recorded vector stays empty until SetAmbient is called, so the test must stop here
    // rather than index into nothing.
    ASSERT_EQ(4u, device.device.ambient.size());
    EXPECT_FLOAT_EQ(0.1f, device.device.ambient[0]);
    EXPECT_FLOAT_EQ(0.1f, device.device.ambient[2]);
    EXPECT_FLOAT_EQ(0.5f, device.device.ambient[3]);
    DestroySingleObject(settings);
}

TEST(RenderSettingsTest, ConsistencyClampsDensityAndHaloStrengthAndFogFactorFollowsDensity)
{
    RenderSettings* settings = NewObject<RenderSettings>();
    // One value lies above its range and the other below: density comes down to 1 and halo
    // strength up to 0.
    settings->SetFogDensity(1.5f);
    settings->SetHaloStrength(-2.0f);
    settings->CheckConsistency();
    EXPECT_FLOAT_EQ(1.0f, settings->GetFogDensity());
    EXPECT_FLOAT_EQ(0.0f, settings->GetHaloStrength());

    // Density is still 1 here, which at distance 10 would give a factor of almost 1, so the zero
    // comes from the fog switch and not from a small density.
    EXPECT_FLOAT_EQ(0.0f, settings->CalcFogFactor(10.0f)) << "no fog, no flare fading";
    settings->SetUseFog(true);
    settings->SetFogMode(RenderSettings::kFogModeLinear);
    settings->SetFogDensity(0.1f);
    // Density 0.1 times distance 10 is 1, and its square is 1, so the factor is 1 - e^-1, about
    // 0.632. Linear mode is set to show that the mode does not select the formula.
    EXPECT_NEAR(1.0f - std::exp(-1.0f), settings->CalcFogFactor(10.0f), 1e-6f) << "exp2 whatever the mode";
    DestroySingleObject(settings);
}

// Gives each test a fresh LightmapSettings and owns the textures made through NewTexture. TearDown
// destroys the settings first and then the textures its lightmaps refer to.
class LightmapSetupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Settings = NewObject<LightmapSettings>();
    }
    void TearDown() override
    {
        DestroySingleObject(m_Settings);
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
    }
    // n lightmaps, each a real texture; the indirect one only where asked.
    void MakeLightmaps(int count, bool withIndirect)
    {
        std::vector<LightmapData> lightmaps(count);
        for (LightmapData& data : lightmaps)
        {
            data.m_Lightmap = NewTexture();
            if (withIndirect)
                data.m_IndirectLightmap = NewTexture();
        }
        m_Settings->SetLightmaps(lightmaps);
    }
    Texture2D* NewTexture()
    {
        Texture2D* texture = static_cast<Texture2D*>(
            Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Textures.push_back(texture);
        return texture;
    }

    LightmapSettings* m_Settings = nullptr;
    // Kept in creation order. MakeLightmaps without indirect textures puts the texture of lightmap
    // i at index i; with them, direct and indirect textures alternate.
    std::vector<Texture2D*> m_Textures;
};

TEST_F(LightmapSetupTest, AnIndexPastTheListSwitchesLightmapsOff)
{
    MakeLightmaps(3, true);
    EXPECT_FALSE(SetupLightmaps(m_Settings, 5, Vector4f(1, 1, 0, 0), false));
    // Keywords are global and survive from one call to the next, so both halves of each pair are
    // checked: turning the OFF keyword on must also clear its ON partner.
    EXPECT_TRUE(KeywordOn("LIGHTMAP_OFF"));
    EXPECT_FALSE(KeywordOn("LIGHTMAP_ON"));
    EXPECT_TRUE(KeywordOn("DIRLIGHTMAP_OFF"));
    EXPECT_FALSE(KeywordOn("DIRLIGHTMAP_ON"));
    EXPECT_FALSE(SetupLightmaps(nullptr, 0, Vector4f(1, 1, 0, 0), false)) << "no settings at all";
}

TEST_F(LightmapSetupTest, ADirectionalLightmapBindsItsTexturesScaleOffsetAndMatrix)
{
    MakeLightmaps(2, false);
    m_Settings->SetLightmapsMode(LightmapSettings::kDirectionalLightmapsMode);
    const Vector4f tilingOffset(0.5f, 0.5f, 0.25f, 0.0f);
    // Index 1 rather than 0 shows that the index picks the texture. No indirect texture was made,
    // which leads to the black fallback checked below.
    ASSERT_TRUE(SetupLightmaps(m_Settings, 1, tilingOffset, true));
    EXPECT_TRUE(KeywordOn("LIGHTMAP_ON"));
    EXPECT_FALSE(KeywordOn("LIGHTMAP_OFF"));
    EXPECT_TRUE(KeywordOn("DIRLIGHTMAP_ON"));
    EXPECT_FALSE(KeywordOn("DIRLIGHTMAP_OFF"));

    EXPECT_EQ(uint32_t(m_Textures[1]->GetTextureID()), BuiltinTexEnv("mirel_Lightmap").textureID);
    EXPECT_EQ(GetBlackTextureID(), BuiltinTexEnv("mirel_LightmapInd").textureID)
        << "a missing indirect lightmap reads black";
    const float* st = BuiltinVector("mirel_LightmapST");
    // Exact comparison works here because 0.5, 0.25 and 0 have exact binary representations. The
    // order is scale x, scale y, offset x, offset y.
    EXPECT_EQ(std::vector<float>(st, st + 4), (std::vector<float>{0.5f, 0.5f, 0.25f, 0.0f}));

    const int matrixIndex = BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kMatrix, "mirel_LightmapMatrix");
    // Unlike the helpers above, this lookup has no fallback index, so the test must stop before a
    // negative one reaches the matrices array.
    ASSERT_GE(matrixIndex, 0);
    const Matrix4x4f matrix(GetBuiltinShaderParamValues().matrices[matrixIndex]);
    // The scale comes first and then the offset: 1 * 0.5 + 0.25 = 0.75. Adding the offset before
    // scaling would give (1 + 0.25) * 0.5 = 0.625.
    const Vector3f uv = matrix.MultiplyPoint3(Vector3f(1.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(0.75f, uv.x) << "x scale 0.5 and x offset 0.25";
    EXPECT_FLOAT_EQ(0.5f, uv.y);

    // The directional keyword is still on from the call above, so this second set-up has to clear
    // it actively.
    m_Settings->SetLightmapsMode(LightmapSettings::kDualLightmapsMode);
    ASSERT_TRUE(SetupLightmaps(m_Settings, 0, tilingOffset, false));
    EXPECT_TRUE(KeywordOn("DIRLIGHTMAP_OFF")) << "dual lightmaps are not directional";
}

TEST_F(LightmapSetupTest, AnUnresolvedLightmapDrawsUnlightmapped)
{
    std::vector<LightmapData> lightmaps(1);
    // The reference holds a non-zero id that no object made here answers to. Index 0 is inside the
    // list, so the refusal comes from the missing texture and not from the range check.
    lightmaps[0].m_Lightmap = PPtr<Texture2D>(987654);
    m_Settings->SetLightmaps(lightmaps);
    EXPECT_FALSE(SetupLightmaps(m_Settings, 0, Vector4f(1, 1, 0, 0), false));
    EXPECT_TRUE(KeywordOn("LIGHTMAP_OFF"));
}

TEST_F(LightmapSetupTest, AppendingPastTheLimitAppendsWhatFitsAndSaysSo)
{
    // 250 existing and 10 new would make 260, so 254 - 250 = 4 fit. The one real texture is the
    // first of the new entries and must land at index 250.
    std::vector<LightmapData> existing(250);
    m_Settings->SetLightmaps(existing);
    std::vector<LightmapData> more(10);
    more[0].m_Lightmap = NewTexture();
    LogCapture log;
    m_Settings->AppendLightmaps(more);
    EXPECT_TRUE(log.ExactlyOne(kLogTypeError, "Can't append 10 lightmaps, since that would exceed the 254 lightmaps "
                                              "limit. Appending only 4 lightmaps."));
    EXPECT_EQ(254u, m_Settings->GetLightmaps().size());
    // The texture ids must stay in step with the lightmap list, with a slot even for entries that
    // have no texture.
    EXPECT_EQ(254, m_Settings->GetTextureIDCount());
    EXPECT_EQ(uint32_t(m_Textures[0]->GetTextureID()), m_Settings->GetTextureIDs(250)[0]) << "appended in order";

    m_Settings->AppendLightmaps(more);
    EXPECT_EQ(254u, m_Settings->GetLightmaps().size()) << "a full list takes nothing";
}

TEST(LightComponentTest, ConsistencyClampsAnglesRangesAndShadowSettings)
{
    struct Case
    {
        float spotAngle, expectedAngle;
    };
    // The limits keep the half angle between 0.5 and 89.5 degrees. At 0 the cotangent has no
    // finite value, and at 90 the cosine is zero, so its inverse has none. 45 is in range and must
    // pass unchanged.
    const Case cases[] = {{0.0f, 1.0f}, {180.0f, 179.0f}, {45.0f, 45.0f}};
    LightObjects objects;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.spotAngle);
        Light& light = objects.NewLight(kLightSpot);
        light.SetSpotAngle(c.spotAngle);
        light.SetRange(-3.0f);
        // These fields are written directly through a mutable reference, so CheckConsistency has
        // to run afterwards to bring them into range: softness down to 8, fade up to 0.1.
        light.GetShadowSettingsForEditing().m_Softness = 20.0f;
        light.GetShadowSettingsForEditing().m_SoftnessFade = 0.0f;
        light.CheckConsistency();
        EXPECT_FLOAT_EQ(c.expectedAngle, light.GetSpotAngle());
        EXPECT_FLOAT_EQ(0.0f, light.GetRange());
        EXPECT_FLOAT_EQ(8.0f, light.GetShadowSettings().m_Softness);
        EXPECT_FLOAT_EQ(0.1f, light.GetShadowSettings().m_SoftnessFade);
    }
}

TEST(LightComponentTest, ResetAndPrecalcGiveTheSpotConeValuesOfThirtyDegrees)
{
    LightObjects objects;
    Light& light = objects.NewLight(kLightSpot);
    // The spot angle is the full cone, so the values use half of it: cot 15 = 3.732 and 1 / cos 15
    // = 1.0353.
    EXPECT_NEAR(3.7320509f, light.GetCotanHalfSpotAngle(), 1e-5f);
    EXPECT_NEAR(1.0352762f, light.GetInvCosHalfSpotAngle(), 1e-6f);
    // Half of 90 is 45 degrees, with cotangent 1 and inverse cosine sqrt 2. No other call is made,
    // so the setter alone must bring the derived values up to date.
    light.SetSpotAngle(90.0f);
    EXPECT_NEAR(1.0f, light.GetCotanHalfSpotAngle(), 1e-6f);
    EXPECT_NEAR(std::sqrt(2.0f), light.GetInvCosHalfSpotAngle(), 1e-6f);
}

TEST(LightComponentTest, AttenuationIsOneAtTheLightAndOneSeventeenthWhereTheFadeStarts)
{
    EXPECT_FLOAT_EQ(1.0f, LightAttenuateNormalized(0.0f));
    // The curve is 1 / (25x + 1), and 25 * 0.64 + 1 = 17.
    EXPECT_FLOAT_EQ(1.0f / 17.0f, LightAttenuateNormalized(0.64f));
    // Between 0.64 and 1 the curve is also multiplied by a linear fade. 0.82 is halfway, (1 -
    // 0.82) / 0.36 = 0.5, which gives 0.5 / 21.5, about 0.0233.
    EXPECT_NEAR(1.0f / (25.0f * 0.82f + 1.0f) * 0.5f, LightAttenuateNormalized(0.82f), 1e-6f);
    EXPECT_FLOAT_EQ(0.0f, LightAttenuateNormalized(1.0f));
    EXPECT_FLOAT_EQ(0.0f, LightAttenuateNormalized(1.5f));
}

TEST(LightComponentTest, KeywordTextureAndMatrixFollowTheType)
{
    LightObjects objects;
    Light& point = objects.NewLight(kLightPoint, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(kLightKeywordPoint, point.GetLightKeyword());
    // The attenuation texture may be absent, in which case the light must report id 0.
    EXPECT_EQ(GetLightAttenuationTexture() ? GetLightAttenuationTexture()->GetInstanceID() : 0, point.GetTextureInUse());
    point.SetRange(4.0f);
    Matrix4x4f matrix;
    point.GetMatrix(point.GetWorldToLightMatrix(), matrix);
    // The tested point is 4 units from the light along x. Divided by the range of 4, it becomes
    // (1, 0, 0) in the light's space.
    const Vector3f atEdge = matrix.MultiplyPoint3(Vector3f(5.0f, 2.0f, 3.0f));
    EXPECT_NEAR(1.0f, atEdge.x, 1e-6f) << "a point light's matrix measures distance in ranges";
    EXPECT_NEAR(0.0f, atEdge.y, 1e-6f);

    Light& directional = objects.NewLight(kLightDirectional);
    EXPECT_EQ(kLightKeywordDirectional, directional.GetLightKeyword());
    EXPECT_EQ(kLightTextureNone, directional.GetTextureKind());
    directional.SetLightKeyword();
    EXPECT_TRUE(KeywordOn("DIRECTIONAL"));
    EXPECT_FALSE(KeywordOn("POINT")) << "one light keyword at a time";

    Light& area = objects.NewLight(kLightArea);
    // NewLight has already set this type. Setting it again must leave the keyword alone too.
    area.SetType(kLightArea);
    EXPECT_EQ(kLightKeywordPoint, area.GetLightKeyword()) << "area lights keep what they had";
}

TEST(LightComponentTest, AFlatCookieOnAPointLightIsDropped)
{
    LightObjects objects;
    Light& light = objects.NewLight(kLightPoint);
    // A point light shines in all directions, so a flat 2D texture cannot serve as its cookie.
    Texture2D* flat = static_cast<Texture2D*>(
        Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    light.SetCookie(PPtr<Texture>(flat->GetInstanceID()));
    // Capture starts after SetCookie, so the count covers just what CheckConsistency logs.
    LogCapture log;
    light.CheckConsistency();
    EXPECT_EQ(0, light.GetCookie().GetInstanceID());
    EXPECT_EQ(0u, log.Count()) << "dropped without a message";
    DestroySingleObject(flat);
}

TEST(LightComponentTest, TheFixedFunctionRecordFollowsTheType)
{
    ScopedLightRecordingDevice device;
    LightObjects objects;
    Light& spot = objects.NewLight(kLightSpot, Vector3f(0.0f, 5.0f, 0.0f));
    // With range 5 the quadratic attenuation is 25 / 25 = 1.
    spot.SetRange(5.0f);
    spot.SetupVertexLight(2);
    Light& directional = objects.NewLight(kLightDirectional);
    directional.SetupVertexLight(3);
    // Calls are recorded in order, spot first and directional second. The test stops on a wrong
    // count because both entries are indexed below.
    ASSERT_EQ(2u, device.device.lights.size());
    const GfxVertexLight& s = device.device.lights[0].data;
    EXPECT_EQ(2, device.device.lights[0].index);
    EXPECT_FLOAT_EQ(1.0f, s.position[3]);
    EXPECT_FLOAT_EQ(5.0f, s.position[1]);
    EXPECT_FLOAT_EQ(1.0f, s.quadAtten) << "25 / range^2";
    EXPECT_FLOAT_EQ(30.0f, s.spotAngle);
    EXPECT_FLOAT_EQ(1.0f, s.spotDirection[2]) << "a spot light shines along its local z";
    const GfxVertexLight& d = device.device.lights[1].data;
    // A fourth component of 0 marks the position as a direction, where the spot light has 1 for a
    // real place. The spot angle of -1 means no cone, and zero quadratic attenuation means no
    // falloff with distance.
    EXPECT_FLOAT_EQ(0.0f, d.position[3]);
    EXPECT_FLOAT_EQ(1.0f, d.position[2]);
    EXPECT_FLOAT_EQ(-1.0f, d.spotAngle);
    EXPECT_FLOAT_EQ(0.0f, d.quadAtten);
}

TEST(LightComponentTest, ALightIsListedExactlyWhileEnabledOnAnActiveObject)
{
    LightObjects objects;
    Light& light = objects.NewLight(kLightPoint);
    EXPECT_TRUE(light.IsInLightList());
    light.SetEnabled(false);
    EXPECT_FALSE(light.IsInLightList());
    // Enabled again before the object is deactivated, so the second removal is caused by the
    // object's state and not by the component's own flag.
    light.SetEnabled(true);
    EXPECT_TRUE(light.IsInLightList());
    light.GetGameObject()->Deactivate(kDefaultDeactivate);
    EXPECT_FALSE(light.IsInLightList());
}

TEST_F(LightmapSetupTest, TheLevelHookCountsAndAppendsTheLoadedLevelsLightmaps)
{
    MakeLightmaps(2, false);
    LightmapSettings* loaded = NewObject<LightmapSettings>();
    // Just the last of the three entries has a texture. Appended after the two current lightmaps
    // it must land at 2 + 2 = 4, which the id check below confirms.
    std::vector<LightmapData> more(3);
    more[2].m_Lightmap = NewTexture();
    loaded->SetLightmaps(more);
    // Differs from the current settings' dual mode, so a mode copied over by the append would
    // show.
    loaded->SetLightmapsMode(LightmapSettings::kDirectionalLightmapsMode);

    RenderingLevelHook hook;
    EXPECT_EQ(2, hook.GetLightmapCount(*m_Settings));
    EXPECT_EQ(3, hook.GetLightmapCount(*loaded));
    EXPECT_EQ(LightmapSettings::kDirectionalLightmapsMode, hook.GetLightmapsMode(*loaded));
    EXPECT_EQ(0, hook.GetLightmapCount(*m_Textures[0])) << "other objects hold no lightmaps";
    hook.AppendLightmaps(*m_Settings, *loaded);
    EXPECT_EQ(5u, m_Settings->GetLightmaps().size());
    EXPECT_EQ(uint32_t(m_Textures.back()->GetTextureID()), m_Settings->GetTextureIDs(4)[0]);
    EXPECT_EQ(LightmapSettings::kDualLightmapsMode, m_Settings->GetLightmapsMode()) << "the current mode stays";
    // Made outside the fixture's m_Settings, so TearDown does not destroy it.
    DestroySingleObject(loaded);
}
