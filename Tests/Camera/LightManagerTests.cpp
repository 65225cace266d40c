// The light manager: the main light, culling per camera, the ranked lights of one object with its
// spherical harmonics, the shader values; and the light volumes of shadow culling, checked against
// GLM where a projection is involved.
#include "CameraTestSupport.h"
#include "LightingTestSupport.h"

#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Utilities/Intersection.h"
#include "Runtime/Utilities/Sphere.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace
{
// This is pi to float precision, used to spread lights around an object and to work out the
// spherical harmonics scale.
const float kPi = 3.14159265358979f;

// Culls the scene's lights for a camera at the origin looking down -z; ends the culling when it goes.
class ScopedLightCulling
{
public:
    // The shadow cull data is worked out first because the light culling takes it as input. The
    // data is a member, so it outlives the destructor body that ends the culling. The tests set up
    // their lights before creating this object and declare it after LightObjects, so the culling
    // also ends before those lights go.
    ScopedLightCulling()
    {
        CalculateShadowCullData(CameraLookingDownMinusZ(), cullData);
        GetLightManager().BeginLightCulling(cullData);
    }
    ~ScopedLightCulling() { GetLightManager().EndLightCulling(); }
    ShadowCullData cullData;
};

// Runs the forward light query for one node and returns the block it wrote. The result is a
// reference into the caller's buffer, so that buffer must outlive it. The ambient passed in is a
// grey of 0.2, which reaches the constant harmonic but leaves the linear ones at 0.
const ForwardLightsBlock& ForwardBlockFor(const VisibleNode& node, int pixelLightCount, LightsBlockBuffer& buffer,
                                          bool lightmapped = false)
{
    LightCandidateArray scratch(kMemTempAlloc);
    // The query gives back an offset, not a pointer; it is turned into an address only once the
    // query has finished writing to the buffer.
    const size_t offset = GetLightManager().FindForwardLightsForObject(
        node, lightmapped, false, false, pixelLightCount, false, ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f), buffer, scratch);
    EXPECT_EQ(0u, scratch.size()) << "the scratch array is handed back as it came";
    return *buffer.At<ForwardLightsBlock>(offset);
}

// GLM stores its matrices column by column, and the sixteen floats are handed over in that order
// without a transpose.
Matrix4x4f FromGlm(const glm::mat4& m)
{
    return Matrix4x4f(glm::value_ptr(m));
}
} // namespace

TEST(LightManagerTest, TheFirstOfEquallyBrightDirectionalLightsStaysMainUntilItDims)
{
    LightObjects objects;
    // Creation order matters here: both directional lights start with the same score, and the test
    // expects the earlier one to win.
    Light& first = objects.NewLight(kLightDirectional);
    Light& second = objects.NewLight(kLightDirectional);
    Light& point = objects.NewLight(kLightPoint);
    // The point light is eight times as bright as either directional light and still must not be
    // chosen, so brightness alone does not make a light main.
    point.SetIntensity(8.0f);
    EXPECT_EQ(&first, GetLightManager().GetMainLight()) << "a tie keeps the light considered first";
    // A light left at its defaults scores 1 without shadows, which is the base for the factor
    // checked below.
    EXPECT_NEAR(1.0f, GetLightManager().GetMainLightScore(), 1e-6f);

    // The score falls to 0.5, below the 1 of the other light, so the choice has to change although
    // no light was added or removed.
    first.SetIntensity(0.5f);
    EXPECT_EQ(&second, GetLightManager().GetMainLight()) << "a main light that dims makes the manager rescan";
    second.SetShadows(1);
    EXPECT_NEAR(16.0f, GetLightManager().GetMainLightScore(), 1e-5f) << "shadows weigh sixteen times";
    // This takes the best scoring light out of the running, which leaves the first one at half
    // intensity as the only candidate.
    second.SetRenderMode(kLightRenderModeNotImportant);
    EXPECT_EQ(&first, GetLightManager().GetMainLight()) << "a per-vertex light is never main";
    // Only the point light and the per-vertex directional light are still enabled, and neither
    // qualifies, so the result is null.
    first.SetEnabled(false);
    EXPECT_EQ(nullptr, GetLightManager().GetMainLight());
}

TEST(LightManagerTest, CullingKeepsLightsInFrontAndDropsWhatCannotLight)
{
    LightObjects objects;
    Light& ahead = objects.NewLight(kLightPoint, Vector3f(0.0f, 0.0f, -10.0f));
    // This light lies behind the camera. It keeps an active record, but with visible 0 and a
    // screen rectangle of zero width, so being active and being visible are separate matters.
    Light& behind = objects.NewLight(kLightPoint, Vector3f(0.0f, 0.0f, 30.0f));
    // It shares its position with the light ahead, so only the low intensity can be the reason it
    // is dropped.
    Light& dim = objects.NewLight(kLightPoint, Vector3f(0.0f, 0.0f, -10.0f));
    dim.SetIntensity(0.001f);
    Light& area = objects.NewLight(kLightArea, Vector3f(0.0f, 0.0f, -10.0f));
    Light& sun = objects.NewLight(kLightDirectional);
    // The area light is created only for its effect on the count; the cast keeps the compiler from
    // warning about an unused variable.
    static_cast<void>(area);

    ScopedLightCulling culling;
    const dynamic_array<ActiveLight>& active = GetLightManager().GetActiveLights();
    ASSERT_EQ(3u, active.size()) << "dim and area lights are skipped";
    EXPECT_EQ(&ahead, active[0].light);
    EXPECT_EQ(1, active[0].visible);
    // The camera is at the origin and the light at z = -10, which gives a view distance of 10.
    EXPECT_NEAR(10.0f, active[0].viewDistance, 1e-5f);
    EXPECT_EQ(&behind, active[1].light);
    EXPECT_EQ(0, active[1].visible);
    EXPECT_EQ(0.0f, behind.GetScreenRect().width);
    EXPECT_EQ(&sun, active[2].light);
    // A directional light has no place in the scene to measure to, so its record carries minus
    // infinity, and its rectangle spans the full width of the screen.
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), active[2].viewDistance);
    EXPECT_EQ(1.0f, sun.GetScreenRect().width);
    EXPECT_GT(ahead.GetScreenRect().width, 0.0f);
}

TEST(LightManagerTest, ALightDestroyedOrDisabledDuringCullingLeavesNoActiveRecord)
{
    LightObjects objects;
    BoxRenderer renderer(Vector3f(0.0f, 0.0f, -10.0f), Vector3f(0.5f, 0.5f, 0.5f));
    Light& kept = objects.NewLight(kLightPoint, Vector3f(1.0f, 0.0f, -10.0f));
    Light& destroyed = objects.NewLight(kLightPoint, Vector3f(-1.0f, 0.0f, -10.0f));
    Light& disabled = objects.NewLight(kLightPoint, Vector3f(0.0f, 1.0f, -10.0f));

    ScopedLightCulling culling;
    // All three records must exist first, otherwise the count of 1 below would not show that
    // destroying and disabling removed two of them.
    ASSERT_EQ(3u, GetLightManager().GetActiveLights().size());
    // What a script does from a render callback of the camera that culled.
    DestroyObjectHighLevel(destroyed.GetGameObject(), true);
    // Disabling has to act as destroying does: the record goes at once, while the culling is still
    // running, not when it ends.
    disabled.SetEnabled(false);
    const dynamic_array<ActiveLight>& active = GetLightManager().GetActiveLights();
    ASSERT_EQ(1u, active.size());
    EXPECT_EQ(&kept, active[0].light);

    // The per-object query still reads only live lights.
    LightsBlockBuffer buffer;
    // With a pixel light count of 0 the surviving light can only turn up among the vertex lights,
    // which is where the checks below look.
    const ForwardLightsBlock& block =
        ForwardBlockFor(NodeAt(&renderer, Vector3f(0.0f, 0.0f, -10.0f), Vector3f(0.5f, 0.5f, 0.5f)), 0, buffer);
    ASSERT_EQ(1, block.vertexLightCount);
    EXPECT_EQ(&kept, block.GetLights()[0]);
}

// The ranked candidates of many objects against the box and sphere tests and the importance
// formula worked out here: point lights in every render mode, two suns, a light of another layer
// and an automatic light already in the lightmaps; more than sixteen reach some objects.
TEST(LightManagerTest, RankedCandidatesFollowTheBoxTestsAndTheImportanceFormula)
{
    LightObjects objects;
    // The fixed seed gives the same scene on each run of a build, so a failure can be repeated.
    std::mt19937 random(3);
    // Depths are negated where they are used, which puts lights and objects 4 to 16 units in front
    // of the camera. The unit range starts at 0.05 so that no intensity, colour channel or box
    // extent becomes 0.
    std::uniform_real_distribution<float> lateral(-6.0f, 6.0f), depth(4.0f, 16.0f), unit(0.05f, 1.0f);
    // Holds the test's own record of how each light was set up. The luminance is filled in by a
    // later loop, once all lights exist.
    struct Expected
    {
        const Light* light;
        Vector3f position;
        float range, luminance;
        int mode;
        bool directional, otherLayer, bakedAuto;
    };
    std::vector<Expected> lights;
    for (int i = 0; i < 24; ++i)
    {
        const Vector3f position(lateral(random), lateral(random), -depth(random));
        Light& light = objects.NewLight(kLightPoint, position);
        // Ranges run from 4.4 to 12 and intensities from 0.25 to 1.2, so some lights reach an
        // object and others do not.
        light.SetRange(4.0f + 8.0f * unit(random));
        light.SetIntensity(0.2f + unit(random));
        light.SetColor(ColorRGBAf(unit(random), unit(random), unit(random), 1.0f));
        // The remainder runs through the three render modes in turn, giving eight point lights to
        // each.
        light.SetRenderMode(i % 3);
        Expected e{&light, position, light.GetRange(), 0.0f, i % 3, false, i == 5, i == 7};
        // Light 5 is limited to layer 3, while the queries below ask with mask 1, which is layer
        // 0. Light 7 counts as already baked.
        if (e.otherLayer)
            light.SetCullingMask(1u << 3);
        if (e.bakedAuto)
        {
            // Both settings are needed for this case: the light is automatic and is really in the
            // lightmaps. It then drops out for lightmapped objects only and still lights the
            // others.
            light.SetActuallyLightmapped(true);
            light.SetLightmapping(kLightmappingAuto);
        }
        lights.push_back(e);
    }
    // The first sun has intensity 0.5 and casts shadows, the second has 0.3 and does not. With the
    // default colour their importances come to 0.5 x 16 = 8 and 0.3.
    for (int shadows : {1, 0})
    {
        Light& sun = objects.NewLight(kLightDirectional);
        sun.SetIntensity(0.3f + 0.2f * float(shadows));
        sun.SetShadows(shadows);
        lights.push_back({&sun, Vector3f::zero, 0.0f, 0.0f, sun.GetRenderMode(), true, false, false});
    }
    for (Expected& e : lights)
    {
        const ColorRGBAf& c = e.light->GetColor();
        e.luminance = (0.3f * c.r + 0.59f * c.g + 0.11f * c.b) * e.light->GetIntensity();
    }

    // Culling starts after every light has its final settings, since the queries below work on the
    // lights that were collected here.
    ScopedLightCulling culling;
    LightCandidateArray scratch(kMemTempAlloc);
    size_t longest = 0;
    for (int n = 0; n < 40; ++n)
    {
        BoxRenderer renderer(Vector3f::zero, Vector3f::zero);
        const Vector3f center(lateral(random), lateral(random), -depth(random));
        const Vector3f extent(unit(random), unit(random), unit(random));
        const VisibleNode node = NodeAt(&renderer, center, extent);
        // Each object is asked about twice, and the two answers may differ only by the baked
        // automatic light.
        for (bool lightmapped : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "object " << n << (lightmapped ? " lightmapped" : ""));
            std::vector<std::pair<float, const Light*>> reference;
            for (const Expected& e : lights)
            {
                if (e.otherLayer || (e.bakedAuto && lightmapped))
                    continue;
                float importance = e.luminance;
                if (e.directional)
                    importance *= e.light->GetShadows() != 0 ? 16.0f : 1.0f;
                else
                {
                    // Two tests must both pass: the object's world box against the cube around the
                    // light's range, then its local box against the sphere. The second rejects
                    // lights whose cube touches the object only near a corner. The object is not
                    // rotated, so subtracting its centre is enough to move the light into local
                    // space.
                    if (!IntersectAABBAABB(node.worldAABB, AABB(e.position, Vector3f(e.range, e.range, e.range))) ||
                        !IntersectAABBSphere(node.localAABB, Sphere(e.position - center, e.range)))
                        continue;
                    // Importance falls with the square of the distance relative to the range. At
                    // range 10 and distance 2 the divisor is 1 + 4 x 25 / 100 = 2, which halves
                    // the luminance; at the full range it is 26.
                    importance /= 1.0f + SqrMagnitude(e.position - center) * 25.0f / (e.range * e.range);
                }
                // The offset of 1000 outweighs the largest importance in this scene, which is 8,
                // so the render modes form separate groups in the ranking. Near 1000 a float has
                // steps of about 0.00006, so lights that differ by less can end up equal.
                importance += e.mode == kLightRenderModeImportant ? 1000.0f
                                                                 : e.mode == kLightRenderModeNotImportant ? -1000.0f : 0.0f;
                reference.push_back({importance, e.light});
            }
            std::stable_sort(reference.begin(), reference.end(),
                             [](const std::pair<float, const Light*>& a, const std::pair<float, const Light*>& b) {
                                 return a.first > b.first;
                             });
            const int count = GetLightManager().FindLightsForObject(node, 1u, lightmapped, scratch);
            // The comparison stops here on a mismatch because the loop below indexes the reference
            // by the manager's count.
            ASSERT_EQ(reference.size(), size_t(count));
            // Equal importances have no order of their own: each rank holds the importance the
            // reference has there, and each light the importance worked out for it.
            for (int i = 0; i < count; ++i)
            {
                EXPECT_FLOAT_EQ(reference[size_t(i)].first, scratch[size_t(i)].importance) << "rank " << i;
                const auto own = std::find_if(reference.begin(), reference.end(),
                                              [&](const std::pair<float, const Light*>& r) {
                                                  return r.second == scratch[size_t(i)].light;
                                              });
                ASSERT_NE(reference.end(), own) << "rank " << i << " is a light the tests rule out";
                EXPECT_FLOAT_EQ(own->first, scratch[size_t(i)].importance) << "rank " << i;
            }
            // This records the longest list, so that the test can prove at the end that it reached
            // the larger candidate counts at all.
            longest = std::max(longest, reference.size());
            // The candidates are left in the array for the caller to read, so it has to be emptied
            // before the next query.
            scratch.clear();
        }
    }
    EXPECT_GT(longest, 16u) << "some objects rank more candidates than an insertion sort is used for";
}

TEST(LightManagerTest, AFifthPointLightGoesIntoTheHarmonicsNotTheVertexLights)
{
    LightObjects objects;
    BoxRenderer renderer(Vector3f(0.0f, 0.0f, -10.0f), Vector3f(0.5f, 0.5f, 0.5f));
    const Vector3f center(0.0f, 0.0f, -10.0f);
    std::vector<Light*> lights;
    // All five lights stand at distance 2 from the object with the same range, so the falloff is
    // equal and the ranking follows these intensities alone.
    const float intensities[] = {1.0f, 0.9f, 0.8f, 0.7f, 0.6f};
    for (int i = 0; i < 5; ++i)
    {
        // The lights are 72 degrees apart in a plane of constant z, which puts the fifth at 288
        // degrees.
        const float angle = 2.0f * kPi * float(i) / 5.0f;
        Light& light = objects.NewLight(kLightPoint, center + Vector3f(2.0f * std::cos(angle), 2.0f * std::sin(angle), 0.0f));
        light.SetIntensity(intensities[i]);
        lights.push_back(&light);
    }
    ScopedLightCulling culling;
    LightsBlockBuffer buffer;
    const ForwardLightsBlock& block = ForwardBlockFor(NodeAt(&renderer, center, Vector3f(0.5f, 0.5f, 0.5f)), 0, buffer);
    EXPECT_EQ(nullptr, block.mainLight);
    EXPECT_EQ(0, block.pixelLightCount) << "no pixel lights at pixel light count 0";
    // Four is the limit for vertex lights; the one ranked fifth has to be added to the harmonics
    // instead of being lost.
    ASSERT_EQ(4, block.vertexLightCount);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lights[size_t(i)], block.GetLights()[i]) << "the four brightest, in rank order";

    // The fifth light's direction from the object is (cos 288, sin 288, 0): it shows in the linear
    // x and y harmonics, which the ambient alone leaves at 0.
    const Vector3f direction(std::cos(2.0f * kPi * 0.8f), std::sin(2.0f * kPi * 0.8f), 0.0f);
    EXPECT_GT(std::fabs(block.sh[3][0]), 1e-4f);
    EXPECT_GT(std::fabs(block.sh[1][0]), 1e-4f);
    // Intensity, colour and falloff scale both coefficients alike and cancel in the quotient. What
    // remains is the direction: cos 288 / sin 288 = 0.309 / -0.951, about -0.325. The quotient
    // also shows that index 3 belongs to x and index 1 to y, with the same sign.
    EXPECT_FLOAT_EQ(block.sh[3][0] / block.sh[1][0], direction.x / direction.y);
    EXPECT_FLOAT_EQ(0.0f, block.sh[2][0]) << "no z component";
}

TEST(LightManagerTest, TwoPixelLightsAreListedForTheAdditionalPassesAndTheSunIsMain)
{
    LightObjects objects;
    BoxRenderer renderer(Vector3f(0.0f, 0.0f, -10.0f), Vector3f(0.5f, 0.5f, 0.5f));
    Light& sun = objects.NewLight(kLightDirectional);
    // The two point lights have equal intensity and differ only in distance, 1 against 1.5, so the
    // falloff decides their order.
    Light& a = objects.NewLight(kLightPoint, Vector3f(1.0f, 0.0f, -10.0f));
    Light& b = objects.NewLight(kLightPoint, Vector3f(-1.5f, 0.0f, -10.0f));
    // It stands 20 units from the object with a range of 5, so it cannot reach the box and must
    // not appear as a vertex light either.
    Light& far = objects.NewLight(kLightPoint, Vector3f(0.0f, 0.0f, -30.0f));
    far.SetRange(5.0f);
    ScopedLightCulling culling;
    LightsBlockBuffer buffer;
    const ForwardLightsBlock& block =
        ForwardBlockFor(NodeAt(&renderer, Vector3f(0.0f, 0.0f, -10.0f), Vector3f(0.5f, 0.5f, 0.5f)), 2, buffer);
    EXPECT_EQ(&sun, block.mainLight);
    ASSERT_EQ(2, block.pixelLightCount);
    EXPECT_EQ(&a, block.GetLights()[0]) << "the nearer light ranks first";
    EXPECT_EQ(&b, block.GetLights()[1]);
    EXPECT_EQ(0, block.vertexLightCount) << "a light out of range of the object is no candidate";

    // A second buffer is used so that the first block is not disturbed by another query.
    LightsBlockBuffer lightmappedBuffer;
    const ForwardLightsBlock& lightmapped = ForwardBlockFor(
        NodeAt(&renderer, Vector3f(0.0f, 0.0f, -10.0f), Vector3f(0.5f, 0.5f, 0.5f)), 0, lightmappedBuffer, true);
    EXPECT_EQ(0, lightmapped.vertexLightCount) << "a lightmapped object gets no vertex lights";
    EXPECT_FLOAT_EQ(0.0f, lightmapped.sh[1][0]);
}

TEST(LightManagerTest, LightsCulledByTheLayerMaskOrInvalidConesLightNothing)
{
    LightObjects objects;
    BoxRenderer renderer(Vector3f(0.0f, 0.0f, -10.0f), Vector3f(0.5f, 0.5f, 0.5f), 3);
    Light& masked = objects.NewLight(kLightPoint, Vector3f(1.0f, 0.0f, -10.0f));
    // The object is on layer 3, the one layer this mask leaves out. An unmasked light at the same
    // spot does reach such an object in the tests above, so the mask is what excludes it here.
    masked.SetCullingMask(~(1u << 3));
    Light& closedSpot = objects.NewLight(kLightSpot, Vector3f(0.0f, 0.0f, -8.0f));
    // The cone is all but closed. The light must yield no candidate, although it stands only 2
    // units from the object.
    closedSpot.SetSpotAngle(0.0005f);
    ScopedLightCulling culling;
    LightCandidateArray scratch(kMemTempAlloc);
    EXPECT_EQ(0, GetLightManager().FindLightsForObject(
                     NodeAt(&renderer, Vector3f(0.0f, 0.0f, -10.0f), Vector3f(0.5f, 0.5f, 0.5f)), 1u << 3, false, scratch));
}

TEST(LightManagerTest, VertexLitListsAtMostTheDevicesLights)
{
    LightObjects objects;
    BoxRenderer renderer(Vector3f(0.0f, 0.0f, -10.0f), Vector3f(0.5f, 0.5f, 0.5f));
    // Ten lights close to the object are more than the limit of 8, so the list has to be cut
    // short.
    for (int i = 0; i < 10; ++i)
        objects.NewLight(kLightPoint, Vector3f(float(i) * 0.2f, 1.0f, -10.0f));
    ScopedLightCulling culling;
    LightsBlockBuffer buffer;
    LightCandidateArray scratch(kMemTempAlloc);
    const size_t offset = GetLightManager().FindVertexLightsForObject(
        NodeAt(&renderer, Vector3f(0.0f, 0.0f, -10.0f), Vector3f(0.5f, 0.5f, 0.5f)), false, buffer, scratch);
    const VertexLightsBlock& block = *buffer.At<VertexLightsBlock>(offset);
    // The limit is the smaller of 8 and what the device supports, so a device with 4 lights would
    // get a block of 4.
    EXPECT_EQ(std::min(8, GetGraphicsCaps().maxLights), block.lightCount);

    // While this object lives, the device calls are recorded, so the test can look at what was
    // set.
    ScopedLightRecordingDevice device;
    SetupDeviceLights(block.lightCount, block.GetLights());
    EXPECT_EQ(size_t(block.lightCount), device.device.lights.size());
    // There must be a single call that turns off the remaining device lights, starting right after
    // the last one used. Otherwise lights from an earlier object would stay on.
    ASSERT_EQ(1u, device.device.disabledFrom.size());
    EXPECT_EQ(block.lightCount, device.device.disabledFrom[0]);
}

// The shader reads the nine coefficients as irradiance over pi: each band scaled by 1, 2/3 and 1/4
// of the published real-SH basis. Evaluating the constants as the shader does must give that sum.
TEST(SphericalHarmonicsTest, ConstantsEvaluateLikeThePublishedRealBasisWithTheCosineLobe)
{
    float sh[kSHCoefficientCount][3];
    for (int k = 0; k < kSHCoefficientCount; ++k)
        for (int c = 0; c < 3; ++c)
            sh[k][c] = 0.1f * float(k + 1) * (c == 1 ? -1.0f : 1.0f) + 0.03f * float(c);
    // Static storage starts out as zeros, so a constant that the function does not write reads as
    // 0.
    static float vectors[BuiltinShaderParamNames::kVectorCount][4];
    SetSHConstants(sh, vectors);
    auto vec = [&](const char* name) {
        return vectors[BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kVector, name)];
    };
    const char* shA[3] = {"mirel_SHAr", "mirel_SHAg", "mirel_SHAb"};
    const char* shB[3] = {"mirel_SHBr", "mirel_SHBg", "mirel_SHBb"};
    const float* shC = vec("mirel_SHC");
    EXPECT_FLOAT_EQ(1.0f, shC[3]);

    // On the three axes the products xy, yz and xz vanish, which isolates the constant, linear and
    // squared terms. The two slanted normals bring the mixed products in.
    const Vector3f normals[] = {Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(0, -1, 0),
                                NormalizeSafe(Vector3f(1, 2, 3)), NormalizeSafe(Vector3f(-0.3f, 0.8f, -0.5f))};
    for (const Vector3f& n : normals)
        for (int c = 0; c < 3; ++c)
        {
            const float* a = vec(shA[c]);
            const float* b = vec(shB[c]);
            // The first vector holds the linear terms and the constant, the second xy, yz, z
            // squared and xz, and the third x squared minus y squared. The basis function 3z² - 1
            // is split between two of them: its z² part goes to b[2] and its -1 has to be folded
            // into the constant a[3].
            const float shader = a[0] * n.x + a[1] * n.y + a[2] * n.z + a[3] + b[0] * n.x * n.y + b[1] * n.y * n.z +
                                 b[2] * n.z * n.z + b[3] * n.x * n.z + shC[c] * (n.x * n.x - n.y * n.y);
            // The engine's basis order and signs (Y1-1 = -0.488603 y, Y11 = -0.488603 x, ...).
            const float basis[kSHCoefficientCount] = {0.282095f,
                                                      -0.488603f * n.y,
                                                      0.488603f * n.z,
                                                      -0.488603f * n.x,
                                                      1.092548f * n.x * n.y,
                                                      -1.092548f * n.y * n.z,
                                                      0.315392f * (3.0f * n.z * n.z - 1.0f),
                                                      -1.092548f * n.x * n.z,
                                                      0.546274f * (n.x * n.x - n.y * n.y)};
            // The factors cover one constant, three linear and five quadratic coefficients, in the
            // order of the basis above.
            const float band[kSHCoefficientCount] = {1, 2.0f / 3, 2.0f / 3, 2.0f / 3, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
            float expected = 0.0f;
            for (int k = 0; k < kSHCoefficientCount; ++k)
                expected += sh[k][c] * band[k] * basis[k];
            EXPECT_NEAR(expected, shader, 1e-5f);
        }
}

TEST(SphericalHarmonicsTest, ADirectionalLightAddsItsColourTimesTheBasisTowardsIt)
{
    LightObjects objects;
    BoxRenderer renderer(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
    const VisibleNode node = NodeAt(&renderer, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
    // The default rotation gives a direction along an axis, where many basis functions are 0; the
    // two others turn it so that more of them take part.
    const Quaternionf rotations[] = {Quaternionf(), AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.7f),
                                     AxisAngleToQuaternion(NormalizeSafe(Vector3f(1, 1, 0)), 2.1f)};
    for (const Quaternionf& rotation : rotations)
    {
        Light& light = objects.NewLight(kLightDirectional, Vector3f(0, 0, 0), rotation);
        light.SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
        light.SetIntensity(0.8f);
        ForwardLightsBlock block;
        // The block is uninitialised on the stack and the function adds to what it finds, so the
        // coefficients must be cleared first. They lie next to each other in memory and can be
        // filled as one run of floats.
        std::fill(&block.sh[0][0], &block.sh[0][0] + kSHFloatCount, 0.0f);
        // The last argument scales the contribution; it appears as the factor 0.5 in the expected
        // value below.
        AddLightToSH(node, light, block, 0.5f);
        // The basis is evaluated towards the light, against the direction in which it shines.
        const Vector3f d = -light.GetWorldForward();
        const float basis[kSHCoefficientCount] = {0.282095f,       -0.488603f * d.y, 0.488603f * d.z,
                                                  -0.488603f * d.x, 1.092548f * d.x * d.y, -1.092548f * d.y * d.z,
                                                  0.315392f * (3.0f * d.z * d.z - 1.0f), -1.092548f * d.x * d.z,
                                                  0.546274f * (d.x * d.x - d.y * d.y)};
        const float colour[3] = {1.0f, 0.5f, 0.25f};
        // The factor 16 pi / 17 makes a surface facing the light receive its full colour: with the
        // band factors 1, 2/3 and 1/4 the basis sums to (1 + 2 + 1.25) / (4 pi) = 17 / (16 pi)
        // there. On top come colour, intensity 0.8, scale 0.5 and a doubling. Red in coefficient 0
        // is thus 0.8 x 2.9568 x 0.2821, about 0.667.
        for (int k = 0; k < kSHCoefficientCount; ++k)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(colour[c] * 0.8f * 0.5f * 2.0f * (16.0f * kPi / 17.0f) * basis[k], block.sh[k][c], 2e-5f);
    }
}

TEST(ForwardLightValuesTest, TheBasePassWritesVertexLightsAndTheMainLightAndTheKeyword)
{
    LightObjects objects;
    Light& sun = objects.NewLight(kLightDirectional, Vector3f(0, 0, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), 1.0f));
    Light& bulb = objects.NewLight(kLightPoint, Vector3f(1.0f, 2.0f, 3.0f));
    bulb.SetRange(5.0f);
    bulb.SetIntensity(0.5f);

    // The block is followed directly in memory by its light pointers, so the storage has room for
    // one of them.
    const size_t size = sizeof(ForwardLightsBlock) + sizeof(Light*);
    // Using 64-bit elements gives the block and the pointer behind it 8-byte alignment; adding 7
    // before the division rounds the size up.
    std::vector<uint64_t> storage((size + 7) / 8);
    ForwardLightsBlock& block = *reinterpret_cast<ForwardLightsBlock*>(storage.data());
    std::fill(&block.sh[0][0], &block.sh[0][0] + kSHFloatCount, 0.0f);
    block.mainLight = &sun;
    block.pixelLightCount = 0;
    block.vertexLightCount = 1;
    block.lastPixelLightFade = 1.0f;
    // This fade applies to the last vertex light in the list, which here is also the only one.
    block.lastVertexLightFade = 0.5f;
    reinterpret_cast<const Light**>(&block + 1)[0] = &bulb;
    SetupForwardBaseLights(block);

    auto vec = [](const char* name) {
        return GetBuiltinShaderParamValues().vectors[BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kVector, name)];
    };
    // The four slots of this vector hold the x positions of up to four vertex lights, one light in
    // each component.
    EXPECT_FLOAT_EQ(1.0f, vec("mirel_4LightPosX0")[0]);
    EXPECT_FLOAT_EQ(0.0f, vec("mirel_4LightPosX0")[1]) << "unused slots sit at the origin";
    EXPECT_FLOAT_EQ(1.0f, vec("mirel_4LightAtten0")[0]) << "25 / 5^2";
    EXPECT_FLOAT_EQ(1.0f, vec("mirel_4LightAtten0")[3]) << "unused slots attenuate by 1";
    // The value is 2 x 0.5 x 0.5 = 0.5.
    EXPECT_FLOAT_EQ(0.5f, vec("mirel_LightColor0")[0]) << "2 x intensity x the last vertex light's fade";
    EXPECT_FLOAT_EQ(0.0f, vec("mirel_LightColor1")[0]);
    EXPECT_TRUE(g_ShaderKeywords.IsEnabled(ShaderKeywordMap::GetOrCreate("VERTEXLIGHT_ON")));
    const Vector3f towards = -sun.GetWorldForward();
    EXPECT_FLOAT_EQ(towards.y, vec("_WorldSpaceLightPos0")[1]);
    // A w of 0 marks the vector as a direction towards the light; for the point light further down
    // w is 1 and xyz is a position.
    EXPECT_FLOAT_EQ(0.0f, vec("_WorldSpaceLightPos0")[3]);
    EXPECT_FLOAT_EQ(1.0f, vec("_LightColor0")[0]);
    EXPECT_TRUE(g_ShaderKeywords.IsEnabled(kLightKeywordDirectional));

    // The same block is set up again without lights, to see what is reset. The keyword goes off
    // and the main light's colour becomes black, while the vertex light constants are left as they
    // were.
    block.vertexLightCount = 0;
    block.mainLight = nullptr;
    SetupForwardBaseLights(block);
    EXPECT_FALSE(g_ShaderKeywords.IsEnabled(ShaderKeywordMap::GetOrCreate("VERTEXLIGHT_ON")));
    EXPECT_FLOAT_EQ(1.0f, vec("mirel_4LightPosX0")[0]) << "without vertex lights the constants keep their values";
    EXPECT_FLOAT_EQ(0.0f, vec("_LightColor0")[0]);

    SetupForwardAddLight(bulb, 0.25f);
    EXPECT_FLOAT_EQ(3.0f, vec("_WorldSpaceLightPos0")[2]);
    EXPECT_FLOAT_EQ(1.0f, vec("_WorldSpaceLightPos0")[3]);
    // The value is 0.5 x 0.25 = 0.125, without the doubling that the vertex light constants get.
    EXPECT_FLOAT_EQ(0.125f, vec("_LightColor0")[0]) << "final colour x fade";
    EXPECT_TRUE(g_ShaderKeywords.IsEnabled(kLightKeywordPoint));
}

TEST(ForwardLightValuesTest, TheScissorCoversTheLightsRectangleInViewportPixels)
{
    ScopedLightRecordingDevice device;
    // The rectangle is a fraction of the viewport: x = 10 + 0.25 x 200 = 60, y = 20 + 0.5 x 100 =
    // 70, width 0.5 x 200 = 100 and height 0.25 x 100 = 25.
    SetLightScissorRect(Rectf(0.25f, 0.5f, 0.5f, 0.25f), Rectf(10.0f, 20.0f, 200.0f, 100.0f), false, device.device);
    EXPECT_EQ((std::vector<int>{60, 70, 100, 25}), device.device.scissor);
    // With the flag set the viewport's origin is left out, so x and y drop to 50 and 50 while the
    // size stays the same.
    SetLightScissorRect(Rectf(0.25f, 0.5f, 0.5f, 0.25f), Rectf(10.0f, 20.0f, 200.0f, 100.0f), true, device.device);
    EXPECT_EQ((std::vector<int>{50, 50, 100, 25}), device.device.scissor);
    const int saved[4] = {1, 2, 3, 4};
    // A first argument of 1 puts the saved rectangle back; 0 turns the scissor off and leaves the
    // saved values unused.
    ClearLightScissorRect(1, saved, device.device);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), device.device.scissor);
    ClearLightScissorRect(0, saved, device.device);
    EXPECT_TRUE(device.device.scissorDisabled);
}

TEST(LightVolumeTest, ScreenRectanglesMatchTheBoundsOfTheVolumeProjectedByGlm)
{
    const glm::mat4 projection = glm::perspective(glm::radians(60.0f), 1.5f, 0.3f, 100.0f);
    const glm::mat4 view = glm::lookAt(glm::vec3(1.0f, 2.0f, 5.0f), glm::vec3(0.0f, 0.0f, -5.0f), glm::vec3(0, 1, 0));
    const Matrix4x4f worldToClip = FromGlm(projection * view);
    // Projects the points with GLM and returns the box around them. There is no clipping at the
    // near plane, so this holds only for points in front of the camera, as all those below are.
    auto expectedRect = [&](const std::vector<glm::vec3>& points) {
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (const glm::vec3& p : points)
        {
            const glm::vec4 clip = projection * view * glm::vec4(p, 1.0f);
            minX = std::min(minX, clip.x / clip.w);
            maxX = std::max(maxX, clip.x / clip.w);
            minY = std::min(minY, clip.y / clip.w);
            maxY = std::max(maxY, clip.y / clip.w);
        }
        // Clip coordinates run from -1 to 1 and screen rectangles from 0 to 1. Bounds of -0.5 and
        // 0.5 give a position of 0.25 and a width of 0.5.
        return Rectf((minX + 1) / 2, (minY + 1) / 2, (maxX - minX) / 2, (maxY - minY) / 2);
    };

    struct Case
    {
        int type;
        glm::vec3 position;
        float range;
    };
    const Case cases[] = {{kLightPoint, {0.5f, -0.5f, -6.0f}, 1.5f}, {kLightPoint, {-2.0f, 1.0f, -12.0f}, 3.0f},
                          {kLightSpot, {0.0f, 1.0f, -4.0f}, 4.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        Matrix4x4f lightToWorld;
        lightToWorld.SetTranslate(Vector3f(c.position.x, c.position.y, c.position.z));
        // The function takes the cotangent of half the spot angle, about 3.732 for 15 degrees.
        const float cotan = 1.0f / std::tan(glm::radians(15.0f));
        std::vector<glm::vec3> points;
        if (c.type == kLightPoint)
        {
            // The lowest three bits of i choose the sign on each axis, which yields the eight
            // corners of the cube around the light. The expected rectangle is that of the cube,
            // not of the tighter sphere.
            for (int i = 0; i < 8; ++i)
                points.push_back(c.position + glm::vec3(i & 1 ? c.range : -c.range, i & 2 ? c.range : -c.range,
                                                        i & 4 ? c.range : -c.range));
        }
        else
        {
            // Shining along -z (towards the scene), half angle 15 degrees.
            lightToWorld = lightToWorld * FromGlm(glm::rotate(glm::mat4(1.0f), glm::radians(180.0f), glm::vec3(0, 1, 0)));
            // Half the width of the cone's base at full range: 4 / 3.732, about 1.07.
            const float b = c.range / cotan;
            points.push_back(c.position);
            // With the tip this makes five points, so the cone is bounded by a pyramid with a
            // square base.
            for (int i = 0; i < 4; ++i)
                points.push_back(c.position + glm::vec3(i & 1 ? b : -b, i & 2 ? b : -b, -c.range));
        }
        const Rectf rect = CalculateLightScreenRect(worldToClip, c.type, c.range, cotan, lightToWorld);
        const Rectf expected = expectedRect(points);
        EXPECT_NEAR(expected.x, rect.x, 1e-4f);
        EXPECT_NEAR(expected.y, rect.y, 1e-4f);
        EXPECT_NEAR(expected.width, rect.width, 1e-4f);
        EXPECT_NEAR(expected.height, rect.height, 1e-4f);
    }

    Matrix4x4f behind;
    behind.SetTranslate(Vector3f(1.0f, 2.0f, 20.0f));
    const Rectf none = CalculateLightScreenRect(worldToClip, kLightPoint, 2.0f, 1.0f, behind);
    // The negated comparison accepts a zero or a negative width as empty, so callers should test
    // for a width above 0.
    EXPECT_FALSE(none.width > 0.0f) << "a light wholly behind the near plane covers nothing";
    // A directional light covers the whole screen even with a matrix that lies behind the camera,
    // because its position plays no part.
    EXPECT_EQ(Rectf(0, 0, 1, 1), CalculateLightScreenRect(worldToClip, kLightDirectional, 1.0f, 1.0f, behind));
}

TEST(LightVolumeTest, SpotConeCornersLieAtRangeAndSpreadByTheHalfAngle)
{
    Matrix4x4f lightToWorld;
    lightToWorld.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    Vector3f points[5];
    // The half width at range is 10 / 2 = 5 and the light shines along +z, so the corners lie at z
    // = 3 + 10 = 13, with x = 1 ± 5 and y = 2 ± 5.
    GetSpotLightFrustumPoints(10.0f, 2.0f, lightToWorld, points);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), points[0]);
    EXPECT_EQ(Vector3f(-4.0f, -3.0f, 13.0f), points[1]);
    // Points 1 and 3 are opposite corners, which shows that the corners run around the base and
    // not row by row.
    EXPECT_EQ(Vector3f(6.0f, 7.0f, 13.0f), points[3]);
}

TEST(ShadowCullDataTest, ShadowDistanceSphereAndFarPlanesFollowTheCameraAndQuality)
{
    // The expected offsets fall evenly from 0.4 at 0 degrees through 0.2 at 90 to 0 at 180, and
    // wider angles stay at 0 instead of going negative.
    EXPECT_FLOAT_EQ(0.0f, GetShadowSphereOffset(180.0f));
    EXPECT_FLOAT_EQ(0.0f, GetShadowSphereOffset(200.0f));
    EXPECT_FLOAT_EQ(0.4f, GetShadowSphereOffset(0.0f));
    EXPECT_FLOAT_EQ(0.2f, GetShadowSphereOffset(90.0f));

    // With a far distance this large only the quality setting limits the result, so the test reads
    // that setting instead of assuming a number.
    const float qualityDistance = GetShadowDistance(1e9f);
    const ShadowCameraValues shortCamera = CameraLookingDownMinusZ(0.3f, qualityDistance * 0.5f);
    EXPECT_FLOAT_EQ(qualityDistance * 0.5f, GetShadowDistance(shortCamera)) << "a near far plane limits the shadows";

    ShadowCullData data;
    CalculateShadowCullData(CameraLookingDownMinusZ(), data);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, -1.0f), data.viewDir);
    EXPECT_FLOAT_EQ(qualityDistance, data.shadowDistance);
    // The scale is the shadow distance as a fraction of the camera's far distance of 1000.
    EXPECT_FLOAT_EQ(qualityDistance / 1000.0f, data.farPlaneScale);
    // Far planes: a point just inside each reach is in front, just beyond it is not.
    EXPECT_GT(data.cameraCullPlanes[5].GetDistanceToPoint(Vector3f(0, 0, -999.0f)), 0.0f);
    // Index 5 is the far plane in both sets. The camera's set ends at 1000, the shadow set already
    // at the shadow distance.
    EXPECT_LT(data.cameraCullPlanes[5].GetDistanceToPoint(Vector3f(0, 0, -1001.0f)), 0.0f);
    EXPECT_GT(data.shadowCullPlanes[5].GetDistanceToPoint(Vector3f(0, 0, -qualityDistance + 0.1f)), 0.0f);
    EXPECT_LT(data.shadowCullPlanes[5].GetDistanceToPoint(Vector3f(0, 0, -qualityDistance - 0.1f)), 0.0f);
    EXPECT_TRUE(IsLightBoundsInShadowRange(data, AABB(Vector3f(0, 0, -5), Vector3f(1, 1, 1))));
    // This check relies on a quality distance well below 500.
    EXPECT_FALSE(IsLightBoundsInShadowRange(data, AABB(Vector3f(0, 0, -500), Vector3f(1, 1, 1))));

    Vector4f fade, centre;
    ShadowCameraValues camera = CameraLookingDownMinusZ();
    CalculateShadowFadeParams(camera, 0.75f, fade, centre);
    // The fade starts at 0.75, which leaves 1 - 0.75 = 0.25. The y component is the inverse of the
    // far plane scale checked above.
    EXPECT_FLOAT_EQ(0.25f, fade.x);
    EXPECT_FLOAT_EQ(1000.0f / qualityDistance, fade.y);
}

TEST(ShadowCullDataTest, AnObliqueProjectionIsReplacedByTheCamerasOwn)
{
    ShadowCameraValues camera = CameraLookingDownMinusZ(1.0f, 100.0f);
    Matrix4x4f oblique = camera.projectionForClipPlanes;
    oblique.Get(2, 0) = 0.5f; // shears depth by x, as an oblique near plane does
    camera.worldToClip = oblique;
    ShadowCullData data;
    CalculateShadowCullData(camera, data);
    // The camera is at the origin without rotation, so its own projection alone is already the
    // whole world-to-clip matrix.
    EXPECT_TRUE(CompareApproximately(camera.projectionForClipPlanes, data.worldToClip));

    ShadowCameraValues plain = CameraLookingDownMinusZ(1.0f, 100.0f);
    Matrix4x4f moved;
    // The view matrix moves the world by -3 for a camera at z = 3. The matrices and the position
    // below describe the same camera and have to be changed together.
    moved.SetTranslate(Vector3f(0.0f, 0.0f, -3.0f));
    plain.worldToCamera = moved;
    plain.worldToClip = plain.projectionForClipPlanes * moved;
    plain.position = Vector3f(0.0f, 0.0f, 3.0f);
    plain.cameraToWorld.SetTranslate(plain.position);
    CalculateShadowCullData(plain, data);
    EXPECT_TRUE(CompareApproximately(plain.worldToClip, data.worldToClip)) << "a plain perspective is kept";
}

TEST(ShadowCasterPlanesTest, NeverMoreThanTenPlanesAndTheLightIsNeverCutOff)
{
    ShadowCullData data;
    CalculateShadowCullData(CameraLookingDownMinusZ(0.3f, 50.0f), data);
    // No view plane is marked to be skipped, so all six take part.
    const bool noSkip[6] = {false, false, false, false, false, false};
    int most = 0;
    for (int ix = -3; ix <= 3; ++ix)
        for (int iy = -3; iy <= 3; ++iy)
            for (int iz = -3; iz <= 3; ++iz)
            {
                // The 343 positions reach 90 units to each side and from z = -110 to 70, so they
                // lie in front of, beside, behind and beyond the view.
                const Vector3f position(float(ix) * 30.0f, float(iy) * 30.0f, float(iz) * 30.0f - 20.0f);
                Plane planes[kMaxShadowCasterCullPlanes];
                const int count = CalculateShadowCasterCullPlanes(data.shadowCullPlanes, data.clipToWorld, data.position,
                                                                  1.0f, 1.0f, kLightPoint, position, planes, noSkip);
                ASSERT_LE(count, 10);
                most = std::max(most, count);
                // The light must be on the inner side of each plane. The tolerance grows with the
                // distance from the origin because rounding does too; at 168 units, the farthest
                // corner, it is about 1.7.
                for (int i = 0; i < count; ++i)
                    EXPECT_GE(planes[i].GetDistanceToPoint(position), -1e-2f * std::max(1.0f, Magnitude(position)))
                        << "casters between the light and the view are kept";

                // The added 0.5 keeps the vector from being zero when all three indices are 0.
                const Vector3f direction = NormalizeSafe(Vector3f(float(ix), float(iy), float(iz) + 0.5f));
                const int directional = CalculateShadowCasterCullPlanes(data.shadowCullPlanes, data.clipToWorld,
                                                                        data.position, 1.0f, 1.0f, kLightDirectional,
                                                                        direction, planes, noSkip);
                ASSERT_LE(directional, 10);
                most = std::max(most, directional);
            }
    // Without this check the limit of ten could hold simply because no light in the grid came near
    // it.
    EXPECT_EQ(10, most) << "some light needs the full ten";

    Plane planes[kMaxShadowCasterCullPlanes];
    const int inside = CalculateShadowCasterCullPlanes(data.shadowCullPlanes, data.clipToWorld, data.position, 1.0f,
                                                       1.0f, kLightPoint, Vector3f(0, 0, -10), planes, noSkip);
    EXPECT_EQ(6, inside) << "a light inside the view needs only the view's planes";
}
