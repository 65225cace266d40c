// Shadow maps before any caster is drawn: sizes from the light's screen size (minimum 16 and 32,
// the resolution shift, the video-memory caps, the two-cascade atlas), the memory budget that gives
// no map rather than a half-made one, the cascade splits, the atlas tiles, the spot and point-light
// matrices against GLM, and the keywords.
#include "Runtime/Camera/ShadowMaps.h"

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/Assets/RenderTexture.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
// GLM indexes by column and then row, while Get takes row and then column. Swapping either pair
// would compare against the transpose. A failure prints row, then column.
void ExpectMatrixNear(const glm::mat4& expected, const Matrix4x4f& actual, float tolerance)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(expected[column][row], actual.Get(row, column), tolerance) << row << "," << column;
}

// Fills a request whose defaults stay out of the way: a 1024 x 768 viewport, whose larger side
// drives the sizes, device limits of 4096 and cube targets allowed. The default 256 MB lies below
// 480, so the lower size caps apply unless a case passes more memory.
ShadowMapSizeRequest Request(int type, float lightWidth, int shift, int cascades = 1, float vram = 256.0f)
{
    ShadowMapSizeRequest r;
    r.lightType = type;
    r.viewportWidth = 1024.0f;
    r.viewportHeight = 768.0f;
    // The light's rectangle is a fraction of the viewport, so a width of 1 covers all of it and
    // 0.1 covers a tenth.
    r.lightScreenRect = Rectf(0.0f, 0.0f, lightWidth, lightWidth);
    r.resolutionShift = shift;
    r.cascadeCount = cascades;
    r.videoMemoryMB = vram;
    r.maxRenderTextureSize = 4096;
    r.maxCubeMapSize = 4096;
    r.renderToCubemap = true;
    return r;
}
} // namespace

TEST(ShadowMapSize, FollowsTheLightsScreenSizeWithMinimumsShiftAndMemoryCaps)
{
    // The rows also fix the order of the steps. The shift comes before the cap: a directional map
    // with shift 3 is 4096 >> 3 = 512, whereas capping to 2048 first would give 256. The halved
    // height of two cascades comes last: 4096 >> 1 = 2048 wide and 1024 high.
    const struct
    {
        const char* what;
        ShadowMapSizeRequest request;
        int width, height;
    } cases[] = {
        // Spot: NP2(2 x 1024 x w) >> shift, at least 16, at most 1024 below 480 MB.
        {"tiny spot", Request(kShadowSpotLight, 0.001f, 0), 16, 16},
        {"spot, shift 3", Request(kShadowSpotLight, 0.1f, 3), 32, 32},     // NP2(204) = 256 >> 3
        {"spot, shift 0", Request(kShadowSpotLight, 0.1f, 0), 256, 256},
        {"huge spot", Request(kShadowSpotLight, 1.0f, 0), 1024, 1024},
        {"huge spot, much memory", Request(kShadowSpotLight, 1.0f, 0, 1, 512.0f), 2048, 2048},
        // Point: NP2(1024 x w) >> shift, at least 16, at most 512 below 480 MB.
        {"tiny point", Request(kShadowPointLight, 0.001f, 3), 16, 16},
        {"point", Request(kShadowPointLight, 0.3f, 1), 256, 256}, // NP2(307) = 512 >> 1
        {"huge point", Request(kShadowPointLight, 1.0f, 0), 512, 512},
        // Directional: NP2(1024 x 3.8) = 4096 >> shift, at least 32, at most 2048 below 480 MB.
        {"directional", Request(kShadowDirectionalLight, 1.0f, 0), 2048, 2048},
        {"directional, shift 3", Request(kShadowDirectionalLight, 1.0f, 3), 512, 512},
        {"two cascades: half as high", Request(kShadowDirectionalLight, 1.0f, 1, 2), 2048, 1024},
        {"four cascades stay square", Request(kShadowDirectionalLight, 1.0f, 1, 4), 2048, 2048},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        int width = 0, height = 0;
        ASSERT_TRUE(CalculateShadowMapSize(c.request, width, height));
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.height, height);
    }
    // A small viewport still gets the directional minimum.
    ShadowMapSizeRequest small = Request(kShadowDirectionalLight, 1.0f, 3);
    small.viewportWidth = small.viewportHeight = 40.0f; // NP2(152) = 256 >> 3 = 32
    int width = 0, height = 0;
    ASSERT_TRUE(CalculateShadowMapSize(small, width, height));
    EXPECT_EQ(32, width);
    // 10 x 3.8 = 38 rounds up to 64, and 64 >> 3 = 8 is raised to 32. The minimum is therefore
    // applied after the shift; applied before it, the result would be smaller than 32.
    small.viewportWidth = small.viewportHeight = 10.0f;
    ASSERT_TRUE(CalculateShadowMapSize(small, width, height));
    EXPECT_EQ(32, width);

    // The point-light rows above succeed with cube targets allowed, so it is the cleared flag that
    // makes this request fail. Callers have to check the return value before using the sizes.
    ShadowMapSizeRequest noCubes = Request(kShadowPointLight, 0.5f, 0);
    noCubes.renderToCubemap = false;
    EXPECT_FALSE(CalculateShadowMapSize(noCubes, width, height)) << "a point light needs cube render targets";
}

// In the first check, 100 MB is 102400 KB, and 2048 KB of textures leave 100352 KB free. 30 % of
// that is cut down to 30105 KB. Video memory goes in as megabytes and texture use as bytes, but
// the budget comes out in kilobytes.
TEST(ShadowMapSize, OverTheMemoryBudgetTheMapHalvesAndBelowFiveTexelsThereIsNone)
{
    // 30 % of what textures leave free, in kilobytes.
    EXPECT_EQ(int(0.3f * float(1024 * 100 - 2048)), CalculateShadowMapBudgetKB(100.0f, 2048 * 1024));

    const int depth = 1, twoD = 2;
    // The estimate is in bytes and is divided by 1024 to match the budget's unit.
    const size_t full = EstimateRenderTextureSize(1024, 1024, 1, depth, depth, twoD, false) / 1024;
    int width = 1024, height = 1024;
    // One kilobyte more than the map needs is enough, because a map has to be strictly smaller
    // than the budget to stay as it is.
    ASSERT_TRUE(FitShadowMapToBudget(width, height, depth, twoD, int(full) + 1));
    EXPECT_EQ(1024, width) << "a map that fits stays as it is";
    // Width and height are both input and output, so they are set again before each call;
    // otherwise a call would start from the previous result.
    width = height = 1024;
    ASSERT_TRUE(FitShadowMapToBudget(width, height, depth, twoD, int(full)));
    EXPECT_EQ(512, width) << "a map of exactly the budget is halved";
    EXPECT_EQ(512, height);
    width = height = 1024;
    // With nothing to spend, 1024 is halved eight times down to 4, the first size below 5, where
    // the search gives up. The sizes keep that last value on failure, so they mean nothing once
    // the call has returned false.
    EXPECT_FALSE(FitShadowMapToBudget(width, height, depth, twoD, 0)) << "no budget: no map";
    EXPECT_LT(width, 5);
    width = height = 1024;
    // A negative budget must also end in failure and not in endless halving. The budget formula
    // goes below zero when textures take more than the video memory.
    EXPECT_FALSE(FitShadowMapToBudget(width, height, depth, twoD, -100));
}

TEST(ShadowCascades, SplitsAndTheAtlasTilesOfOneTwoAndFourCascades)
{
    float distances[5], fractions[5];
    // Each cascade is twice as deep as the one before it: weights 1, 2, 4 and 8 out of 15 put the
    // borders at 1/15, 3/15, 7/15 and 1. The distances spread these fractions between the near
    // plane and the shadow distance, so border 2 lies at 0.3 + 149.7 x 0.2 = 30.24.
    CalculateShadowCascadeSplits(0.3f, 150.0f, 4, distances, fractions);
    const float four[5] = {0.0f, 0.06666667f, 0.2f, 0.46666667f, 1.0f};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(four[i], fractions[i], 1e-6f);
        EXPECT_NEAR(0.3f + (150.0f - 0.3f) * four[i], distances[i], 1e-4f);
    }
    // With two cascades the weights are 1 and 2 out of 3. The arrays still hold the four-cascade
    // values, so the checks on entries 3 and 4 also show that the unused tail is overwritten: 60 x
    // 1.1 = 66 for the distance, and 1.1 x 1.1 = 1.21 for the fraction.
    CalculateShadowCascadeSplits(0.5f, 60.0f, 2, distances, fractions);
    EXPECT_NEAR(1.0f / 3.0f, fractions[1], 1e-6f);
    EXPECT_NEAR(0.5f + 59.5f / 3.0f, distances[1], 1e-4f);
    EXPECT_FLOAT_EQ(60.0f, distances[2]);
    EXPECT_FLOAT_EQ(66.0f, distances[3]) << "the entries after the count go on by 1.1";
    EXPECT_FLOAT_EQ(1.21f, fractions[4]);

    // Two cascades: the second one's matrix maps x into 0.5 .. 1, y stays 0 .. 1.
    const Matrix4x4f second = GetShadowCascadeAtlasMatrix(2, 1);
    // Two opposite corners of the unit square are enough to fix both the scale and the offset: x
    // becomes 0.5x + 0.5 and y is unchanged.
    const Vector3f low = second.MultiplyPoint3(Vector3f(0, 0, 0.3f)), high = second.MultiplyPoint3(Vector3f(1, 1, 0.3f));
    EXPECT_FLOAT_EQ(0.5f, low.x);
    EXPECT_FLOAT_EQ(1.0f, high.x);
    EXPECT_FLOAT_EQ(0.0f, low.y);
    EXPECT_FLOAT_EQ(1.0f, high.y);
    EXPECT_FLOAT_EQ(0.3f, low.z) << "depth is left alone";
    // Four: cascade 3 is the upper right quarter.
    const Vector3f corner = GetShadowCascadeAtlasMatrix(4, 3).MultiplyPoint3(Vector3f(0, 0, 0));
    EXPECT_FLOAT_EQ(0.5f, corner.x);
    EXPECT_FLOAT_EQ(0.5f, corner.y);
    int columns, rows;
    // Three is a count without a layout of its own. This agrees with GetShadowCascadeCount, which
    // turns a quality setting of 3 into a single cascade.
    GetShadowCascadeAtlasLayout(3, columns, rows);
    EXPECT_EQ(1, columns * rows) << "any other count is one tile";
}

// Only a directional light seen in perspective takes the quality level's cascades, and never on
// the OpenGL ES 2.0 device.
TEST(ShadowCascades, CountsByLightCameraAndDevice)
{
    // Rows 4 to 6 each differ from the second row in one input: the renderer, the projection or
    // the light type. Each of these alone is enough to bring four cascades down to one. The third
    // row shows that a setting of 3 is not rounded to 2 or 4.
    const struct
    {
        int lightType;
        bool perspective;
        int quality;
        int renderer;
        int expected;
    } cases[] = {
        {kShadowDirectionalLight, true, 2, kGfxRendererOpenGLES, 2},
        {kShadowDirectionalLight, true, 4, kGfxRendererOpenGLES, 4},
        {kShadowDirectionalLight, true, 3, kGfxRendererOpenGLES, 1},
        {kShadowDirectionalLight, true, 4, kGfxRendererOpenGLES20, 1},
        {kShadowDirectionalLight, false, 4, kGfxRendererOpenGLES, 1},
        {kShadowSpotLight, true, 4, kGfxRendererOpenGLES, 1},
        {kShadowPointLight, true, 2, kGfxRendererOpenGLES, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, GetShadowCascadeCount(c.lightType, c.perspective, c.quality, c.renderer))
            << c.lightType << " " << c.perspective << " " << c.quality << " " << c.renderer;
}

TEST(ShadowMatrices, ASpotLightsWorldToShadowMatrixMatchesGLM)
{
    // A spot at (2, 5, -1) looking down (-y) with a 60-degree cone and range 20.
    const glm::vec3 position(2, 5, -1);
    // The quarter turn about x carries the local +z axis to world -y, so the light shines along
    // its own +z. The rotation is applied first and the translation second, which keeps the light
    // at `position`.
    const glm::mat4 lightToWorld = glm::translate(glm::mat4(1.0f), position) *
                                   glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(1, 0, 0));
    Matrix4x4f engineLightToWorld;
    // Both matrix types store sixteen floats column by column, so the bytes can be copied without
    // transposing.
    std::memcpy(engineLightToWorld.GetPtr(), glm::value_ptr(lightToWorld), sizeof(float) * 16);
    // The function takes the cotangent of half the cone angle: 60 degrees gives 1 / tan(30) =
    // 1.732.
    const float cotangent = 1.0f / std::tan(glm::radians(30.0f));
    Matrix4x4f view, projection, worldToShadow;
    float nearPlane = 0.0f, farPlane = 0.0f;
    CalculateSpotShadowMatrices(engineLightToWorld, cotangent, 20.0f, view, projection, worldToShadow, nearPlane, farPlane);
    EXPECT_FLOAT_EQ(0.8f, nearPlane);
    EXPECT_FLOAT_EQ(20.0f, farPlane);
    // The light looks along +z, but an OpenGL-style projection looks along -z. The flip goes to
    // the left of the inverse, so it acts on light-space coordinates.
    const glm::mat4 glmView = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(lightToWorld);
    const glm::mat4 glmProjection = glm::perspective(glm::radians(60.0f), 1.0f, 0.8f, 20.0f);
    // Scaling by 0.5 and then adding 0.5 takes clip coordinates from -1 .. 1 to the 0 .. 1 of
    // texture lookups, depth included: -1 becomes 0 and 1 becomes 1.
    const glm::mat4 bias = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    ExpectMatrixNear(bias * glmProjection * glmView, worldToShadow, 1e-5f);
    // The point on the light's axis at 10 lands in the middle of the map.
    const glm::vec4 p = bias * glmProjection * glmView * glm::vec4(position + glm::vec3(0, -10, 0), 1.0f);
    // The division by w, here the distance of 10 along the axis, is needed before comparing. The
    // point goes through the GLM matrices, and it speaks for the engine's result because the two
    // were compared just above.
    EXPECT_NEAR(0.5f, p.x / p.w, 1e-5f);
    EXPECT_NEAR(0.5f, p.y / p.w, 1e-5f);
}

TEST(ShadowMatrices, PointLightFacesLookAlongTheirAxesWithTheNearAndFarOfTheRange)
{
    const Vector3f light(1.0f, 2.0f, 3.0f);
    // The far plane lies 1 % beyond the range: 0.5 gives 0.505 and 10 gives 10.1. The near plane
    // fits 1 % of the range with a ceiling of 0.01: 0.5 gives 0.005, while 10 would give 0.1 and
    // is held at 0.01.
    const struct
    {
        float range, nearPlane, farPlane;
    } ranges[] = {{0.5f, 0.005f, 0.505f}, {10.0f, 0.01f, 10.1f}};
    for (const auto& r : ranges)
    {
        SCOPED_TRACE(r.range);
        Matrix4x4f view, projection;
        float nearPlane = 0.0f, farPlane = 0.0f;
        CalculatePointShadowFace(0, light, r.range, view, projection, nearPlane, farPlane);
        EXPECT_FLOAT_EQ(r.nearPlane, nearPlane);
        EXPECT_FLOAT_EQ(r.farPlane, farPlane);
    }
    // Each face sees the point one unit along its axis straight ahead (view-space -z), at distance 1.
    const Vector3f axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // The face index follows the usual cube map order of +x, -x, +y, -y, +z, -z, so the axes above
    // must stay in that order.
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        Matrix4x4f view, projection;
        float nearPlane, farPlane;
        CalculatePointShadowFace(face, light, 10.0f, view, projection, nearPlane, farPlane);
        // The point is offset from the light and not from the origin, so a view matrix that lost
        // the light's translation would fail. This fixes the viewing direction, but not the roll
        // around it.
        const Vector3f v = view.MultiplyPoint3(light + axes[face]);
        EXPECT_NEAR(0.0f, v.x, 1e-5f);
        EXPECT_NEAR(0.0f, v.y, 1e-5f);
        EXPECT_NEAR(-1.0f, v.z, 1e-5f);
        // A square 90-degree view for each of the six faces covers every direction around the
        // light without gaps or overlap.
        ExpectMatrixNear(glm::perspective(glm::radians(90.0f), 1.0f, 0.01f, 10.1f), projection, 1e-5f);
    }
}

TEST(ShadowKeywords, OneDepthFormOnAtATimeAndOffRestoresTheDefault)
{
    // The capabilities are global, so the whole struct is copied and put back at the end;
    // otherwise later tests would run with native shadow maps switched off.
    GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().hasNativeShadowMap = false; // as on llvmpipe: no shadow samplers
    auto on = [](const char* name) { return g_ShaderKeywords.IsEnabled(ShaderKeywordMap::GetOrCreate(name)); };
    // SHADOWS_SOFT needs both a soft shadow type and the soft argument: the hard directional row
    // passes true and the soft point row passes false, and both leave it off.
    const struct
    {
        int type, shadowType;
        bool screenSpace, soft;
        const char* form;
        bool softOn;
    } cases[] = {
        {kShadowDirectionalLight, kShadowSoft, true, true, "SHADOWS_SCREEN", true},
        {kShadowDirectionalLight, kShadowHard, false, true, "SHADOWS_DEPTH", false},
        {kShadowPointLight, kShadowSoft, false, false, "SHADOWS_CUBE", false},
        {kShadowSpotLight, kShadowSoft, false, true, "SHADOWS_DEPTH", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.form);
        SetShadowsKeywords(c.type, c.shadowType, c.screenSpace, c.soft);
        EXPECT_FALSE(on("SHADOWS_OFF"));
        EXPECT_FALSE(on("SHADOWS_NATIVE")) << "the non-native path";
        // All three forms are compared with the expected one, so a form left on beside the right
        // one fails as well as a missing one.
        for (const char* form : {"SHADOWS_SCREEN", "SHADOWS_DEPTH", "SHADOWS_CUBE"})
            EXPECT_EQ(std::string(form) == c.form, on(form)) << form;
        EXPECT_EQ(c.softOn, on("SHADOWS_SOFT"));
        // Runs inside the loop, so each following case starts from the no-shadow state and cannot
        // pass on keywords left by the one before it. It also leaves the global keywords in that
        // state after the last case.
        SetNoShadowsKeywords();
        EXPECT_TRUE(on("SHADOWS_OFF"));
        for (const char* form : {"SHADOWS_SCREEN", "SHADOWS_DEPTH", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_NATIVE"})
            EXPECT_FALSE(on(form)) << form;
    }
    GetGraphicsCaps() = saved;
}
