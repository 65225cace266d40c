// A data-built scene (camera, a directional sun and a blue point lamp, a box, a ramp, a wheel, a
// sphere and a ground quad in the test's forward diffuse shader) runs headless in `mirel`: drawn by
// the forward loop (a base pass and an additive pass per pixel light), by the vertex-lit loop (the
// shader's fixed-function pass), and forward in the level's fog of each mode (exp2, exp, linear).
// Each shot is first checked at sphere and ground pixels against the lighting and fog formulas,
// computed here with GLM from the scene's own description; only then is its copy, scaled down by
// the blitter, compared with the golden of its profile (within 2/255, at most 0.5 % of the pixels
// further off).
#include "Tests/Game/GoldenShot.h"
#include "Tests/Game/SceneShotChecks.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using nlohmann::json;

const int kWidth = 64, kHeight = 48;
// The radius of Tests/Fixtures/Scenes/CameraLit*/sphere.mesh.
const float kSphereRadius = 0.7f;
// Tests/Fixtures/Scenes/CameraLit*/ground.mesh: one quad of this size a side at the origin, y = 0,
// drawn as the triangles (-x -z, -x +z, +x +z) and (-x -z, +x +z, +x -z).
const float kGroundHalfSize = 6.0f;
// No object stands nearer the camera than this z: ground points before it are not hidden.
const float kGroundUnhiddenBeforeZ = -3.3f;

glm::vec3 Vec3(const json& v)
{
    return glm::vec3(v.at("x").get<float>(), v.at("y").get<float>(), v.at("z").get<float>());
}

glm::vec3 Rgb(const json& c)
{
    return glm::vec3(c.at("r").get<float>(), c.at("g").get<float>(), c.at("b").get<float>());
}

glm::quat Rotation(const json& q)
{
    return glm::quat(q.at("w").get<float>(), q.at("x").get<float>(), q.at("y").get<float>(), q.at("z").get<float>());
}

struct SceneLight
{
    glm::vec3 position;
    glm::vec3 towards; // for the directional light: the unit vector pointing at it
    glm::vec3 colour;  // colour times intensity
    float range = 0.0f;
};

// What the lighting of the scene depends on, read from its mainData.json.
struct LitScene
{
    glm::vec3 cameraPosition;
    glm::vec3 forward, up, right;
    float fieldOfView = 0.0f, nearPlane = 0.0f, farPlane = 0.0f; // degrees, metres
    glm::vec3 ambient;
    SceneLight sun, lamp;
    glm::vec3 sphereCentre;
    glm::vec3 albedo;
    bool fog = false;
    int fogMode = 0;
    glm::vec3 fogColour;
    float fogDensity = 0.0f, fogStart = 0.0f, fogEnd = 0.0f;
};

bool LoadLitScene(const std::string& scene, LitScene& out)
{
    std::ifstream in(GoldenFixturePath("Scenes/" + scene + "/mainData.json"));
    if (!in)
        return false;
    const json description = json::parse(in);
    auto fields = [&](const std::string& name) -> const json& {
        for (const json& object : description.at("objects"))
            if (object.at("name") == name)
                return object.at("fields");
        throw std::runtime_error("no object " + name);
    };
    const json& cameraTransform = fields("Main Camera Transform");
    const glm::quat cameraRotation = Rotation(cameraTransform.at("m_LocalRotation"));
    out.cameraPosition = Vec3(cameraTransform.at("m_LocalPosition"));
    // The engine's axes: x right, y up, z forward.
    out.forward = cameraRotation * glm::vec3(0, 0, 1);
    out.up = cameraRotation * glm::vec3(0, 1, 0);
    out.right = cameraRotation * glm::vec3(1, 0, 0);
    const json& camera = fields("Main Camera Camera");
    out.fieldOfView = camera.at("field of view").get<float>();
    out.nearPlane = camera.at("near clip plane").get<float>();
    out.farPlane = camera.at("far clip plane").get<float>();

    auto light = [&](const std::string& name, SceneLight& into) {
        const json& transform = fields(name + " Transform");
        const json& values = fields(name + " Light");
        into.position = Vec3(transform.at("m_LocalPosition"));
        into.towards = -(Rotation(transform.at("m_LocalRotation")) * glm::vec3(0, 0, 1));
        into.colour = Rgb(values.at("m_Color")) * values.at("m_Intensity").get<float>();
        into.range = values.at("m_Range").get<float>();
    };
    light("Sun", out.sun);
    light("Lamp", out.lamp);
    out.sphereCentre = Vec3(fields("Sphere Transform").at("m_LocalPosition"));
    for (const json& colour : fields("Lit Material").at("m_SavedProperties").at("m_Colors"))
        if (colour.at("first").at("name") == "_Color")
            out.albedo = Rgb(colour.at("second"));

    const json& settings = fields("RenderSettings");
    out.ambient = Rgb(settings.at("m_AmbientLight"));
    out.fog = settings.value("m_Fog", false);
    out.fogMode = settings.value("m_FogMode", 3);
    if (settings.contains("m_FogColor"))
        out.fogColour = Rgb(settings.at("m_FogColor"));
    out.fogDensity = settings.value("m_FogDensity", 0.01f);
    out.fogStart = settings.value("m_LinearFogStart", 0.0f);
    out.fogEnd = settings.value("m_LinearFogEnd", 300.0f);
    return true;
}

// The engine's point-light attenuation over squared distance / range², as its lookup texture holds it.
float AttenuationCurve(float x)
{
    const float a = 1.0f / (25.0f * x + 1.0f);
    if (x < 0.64f)
        return a;
    if (x > 1.0f)
        return 0.0f;
    return a * (1.0f - (x - 0.64f) / 0.36f);
}

glm::vec3 Saturate(const glm::vec3& c)
{
    return glm::clamp(c, glm::vec3(0.0f), glm::vec3(1.0f));
}

struct SurfacePoint
{
    int x = 0, y = 0; // the pixel, row 0 at the bottom
    glm::vec3 position, normal;
    bool onGround = false; // else on the sphere
};

// Surface points seen through pixel centres, every `step` pixels: on the sphere away from its rim,
// and on the ground before every object.
std::vector<SurfacePoint> SurfacePixels(const LitScene& scene, int width, int height, int step)
{
    std::vector<SurfacePoint> points;
    const float tanHalf = std::tan(glm::radians(scene.fieldOfView) * 0.5f);
    const float aspect = float(width) / float(height);
    for (int y = step / 2; y < height; y += step)
        for (int x = step / 2; x < width; x += step)
        {
            const float ndcX = (float(x) + 0.5f) / float(width) * 2.0f - 1.0f;
            const float ndcY = (float(y) + 0.5f) / float(height) * 2.0f - 1.0f;
            const glm::vec3 ray =
                glm::normalize(scene.forward + scene.right * (ndcX * tanHalf * aspect) + scene.up * (ndcY * tanHalf));
            SurfacePoint point;
            point.x = x;
            point.y = y;
            const glm::vec3 toCentre = scene.sphereCentre - scene.cameraPosition;
            const float along = glm::dot(toCentre, ray);
            const float miss2 = glm::dot(toCentre, toCentre) - along * along;
            if (miss2 < kSphereRadius * kSphereRadius)
            {
                point.position = scene.cameraPosition + ray * (along - std::sqrt(kSphereRadius * kSphereRadius - miss2));
                point.normal = glm::normalize(point.position - scene.sphereCentre);
                // Near the rim the facets of the mesh stand off the true sphere: skip grazing views.
                if (glm::dot(point.normal, -ray) > 0.4f)
                    points.push_back(point);
                continue;
            }
            if (ray.y >= 0.0f)
                continue;
            point.position = scene.cameraPosition + ray * (-scene.cameraPosition.y / ray.y);
            point.normal = glm::vec3(0, 1, 0);
            point.onGround = true;
            if (point.position.z < kGroundUnhiddenBeforeZ && std::fabs(point.position.x) < kGroundHalfSize - 0.1f &&
                point.position.z > -kGroundHalfSize + 0.1f)
                points.push_back(point);
        }
    return points;
}

enum class LightingPath
{
    kForward,   // per pixel: the base pass (ambient and sun), an additive pass for the lamp
    kVertexLit, // per vertex, fixed function: every light in one sum
};

// Fog factor (1 = no fog) for fog mode 1 linear, 2 exp, 3 exp2 at fog coordinate z.
float FogFactor(const LitScene& scene, float z)
{
    switch (scene.fogMode)
    {
    case 1: return glm::clamp((scene.fogEnd - z) / (scene.fogEnd - scene.fogStart), 0.0f, 1.0f);
    case 2: return glm::clamp(std::exp(-scene.fogDensity * z), 0.0f, 1.0f);
    default: return glm::clamp(std::exp(-(scene.fogDensity * z) * (scene.fogDensity * z)), 0.0f, 1.0f);
    }
}

// The fixed-function lit colour at a vertex: half the ambient from the device, each light's term
// clamped, the sum clamped. The lamp fades by 1 / (1 + 25 d² / range²) and has no end.
glm::vec3 VertexPrimary(const LitScene& scene, const glm::vec3& position, const glm::vec3& n)
{
    const glm::vec3 sunDiffuse = scene.albedo * scene.sun.colour * std::max(glm::dot(n, scene.sun.towards), 0.0f);
    const glm::vec3 toLamp = scene.lamp.position - position;
    const float lampDistance2 = glm::dot(toLamp, toLamp);
    const glm::vec3 lampDiffuse =
        scene.albedo * scene.lamp.colour * std::max(glm::dot(n, glm::normalize(toLamp)), 0.0f);
    const glm::vec3 lamp = Saturate(lampDiffuse / (1.0f + 25.0f * lampDistance2 / (scene.lamp.range * scene.lamp.range)));
    return Saturate(scene.albedo * scene.ambient * 0.5f + Saturate(sunDiffuse) + lamp);
}

// The corners of the ground triangle holding (x, z) and the point's barycentric weights in it: what
// a value computed per vertex becomes there (the device interpolates in perspective, that is
// linearly across the triangle in the world).
struct GroundTriangle
{
    glm::vec3 corners[3];
    float weights[3];
};

GroundTriangle GroundTriangleAt(float x, float z)
{
    const float h = kGroundHalfSize;
    const glm::vec2 a(-h, -h), c(h, h), third = x > z ? glm::vec2(h, -h) : glm::vec2(-h, h);
    const glm::vec2 p(x, z);
    const float area = (c.x - a.x) * (third.y - a.y) - (third.x - a.x) * (c.y - a.y);
    GroundTriangle triangle;
    triangle.weights[1] = ((p.x - a.x) * (third.y - a.y) - (third.x - a.x) * (p.y - a.y)) / area;
    triangle.weights[2] = ((c.x - a.x) * (p.y - a.y) - (p.x - a.x) * (c.y - a.y)) / area;
    triangle.weights[0] = 1.0f - triangle.weights[1] - triangle.weights[2];
    const glm::vec2 corners[3] = {a, c, third};
    for (int i = 0; i < 3; ++i)
        triangle.corners[i] = glm::vec3(corners[i].x, 0.0f, corners[i].y);
    return triangle;
}

// The vertex colours of the ground triangle holding the point, interpolated across it.
glm::vec3 InterpolatedGroundPrimary(const LitScene& scene, const glm::vec3& position)
{
    const GroundTriangle triangle = GroundTriangleAt(position.x, position.z);
    glm::vec3 primary(0.0f);
    for (int i = 0; i < 3; ++i)
        primary += triangle.weights[i] * VertexPrimary(scene, triangle.corners[i], glm::vec3(0, 1, 0));
    return primary;
}

// The fog factor a point receives. Fog patched into a program is computed per vertex from the
// clip-space z of the vertex and interpolated: on the sphere's small facets that is the value at
// the point, across a ground triangle it is the corners' values interpolated.
float FogFactorAt(const LitScene& scene, const SurfacePoint& point, int width, int height)
{
    const glm::mat4 clip = glm::perspective(glm::radians(scene.fieldOfView), float(width) / float(height),
                                            scene.nearPlane, scene.farPlane) *
                           glm::lookAt(scene.cameraPosition, scene.cameraPosition + scene.forward, scene.up);
    auto at = [&](const glm::vec3& p) { return FogFactor(scene, (clip * glm::vec4(p, 1.0f)).z); };
    if (!point.onGround)
        return at(point.position);
    const GroundTriangle triangle = GroundTriangleAt(point.position.x, point.position.z);
    float fog = 0.0f;
    for (int i = 0; i < 3; ++i)
        fog += triangle.weights[i] * at(triangle.corners[i]);
    return fog;
}

// The colour the shader's formula gives at a surface point, 0..1 per channel.
glm::vec3 ExpectedColour(const LitScene& scene, LightingPath path, const SurfacePoint& point, int width, int height)
{
    if (path == LightingPath::kVertexLit)
    {
        // Lit at the vertices, interpolated between them, then doubled by the combiner. On the
        // sphere's small facets the interpolation stays near the value at the point itself.
        const glm::vec3 primary = point.onGround
                                      ? InterpolatedGroundPrimary(scene, point.position)
                                      : VertexPrimary(scene, point.position, point.normal);
        return Saturate(2.0f * primary);
    }
    const glm::vec3& n = point.normal;
    const glm::vec3 sunDiffuse = scene.albedo * scene.sun.colour * std::max(glm::dot(n, scene.sun.towards), 0.0f);
    const glm::vec3 toLamp = scene.lamp.position - point.position;
    const float lampDistance2 = glm::dot(toLamp, toLamp);
    const float lampCosine = std::max(glm::dot(n, glm::normalize(toLamp)), 0.0f);
    const glm::vec3 lampDiffuse = scene.albedo * scene.lamp.colour * lampCosine;
    const float range2 = scene.lamp.range * scene.lamp.range;
    // Each pass's output is clamped when written, after its fog.
    glm::vec3 base = scene.albedo * scene.ambient + 2.0f * sunDiffuse;
    glm::vec3 add = 2.0f * lampDiffuse * AttenuationCurve(lampDistance2 / range2);
    if (scene.fog)
    {
        // The additive pass fogs towards black, so that the fog colour is added once.
        const float fog = FogFactorAt(scene, point, width, height);
        base = glm::mix(scene.fogColour, base, fog);
        add *= fog;
    }
    return Saturate(Saturate(base) + Saturate(add));
}

struct FormulaCheck
{
    int sphere = 0, ground = 0; // the points checked
    int worst = 0;              // the largest channel difference, of 255
    int lampLitGround = 0;      // ground points the lamp brightens by more than 8/255
    int failed = 0;             // points further off than the tolerance
};

// Compares the shot at sphere and ground pixels with the formula; `tolerance` in 1/255.
FormulaCheck ExpectSurfacesFollowFormula(const Image& shot, const LitScene& scene, LightingPath path, int tolerance)
{
    FormulaCheck result;
    const int width = shot.GetWidth(), height = shot.GetHeight();
    LitScene unlit = scene;
    unlit.lamp.colour = glm::vec3(0.0f);
    for (const SurfacePoint& point : SurfacePixels(scene, width, height, std::max(width / 96, 1)))
    {
        const glm::vec3 expected = ExpectedColour(scene, path, point, width, height) * 255.0f;
        const uint8_t* pixel = shot.GetImageData() + (point.y * width + point.x) * 4;
        int off = 0;
        for (int c = 0; c < 3; ++c)
            off = std::max(off, int(std::lround(std::fabs(float(pixel[c]) - expected[c]))));
        result.worst = std::max(result.worst, off);
        ++(point.onGround ? result.ground : result.sphere);
        if (point.onGround && expected.b - ExpectedColour(unlit, path, point, width, height).b * 255.0f > 8.0f)
            ++result.lampLitGround;
        if (off > tolerance && ++result.failed <= 10) // the first few say enough
            ADD_FAILURE() << "pixel (" << point.x << ", " << point.y << ") normal (" << point.normal.x << ", "
                          << point.normal.y << ", " << point.normal.z << "): drawn (" << int(pixel[0]) << ", "
                          << int(pixel[1]) << ", " << int(pixel[2]) << "), formula (" << expected.r << ", "
                          << expected.g << ", " << expected.b << ")";
    }
    EXPECT_EQ(result.failed, 0) << "surface points further than " << tolerance << "/255 from the formula";
    return result;
}

struct Variant
{
    const char* scene;
    LightingPath path;
    int tolerance; // of 255, at the sphere and ground pixels
    const char* why;
};

const Variant kVariants[] = {
    // Per pixel the drawing is the formula but for the 8-bit attenuation lookup and the sphere's facets.
    {"CameraLit", LightingPath::kForward, 3, "forward: base pass for ambient and sun, additive pass for the lamp"},
    // On the sphere the test evaluates at the pixel what the device interpolates between vertices.
    {"CameraLitVertexLit", LightingPath::kVertexLit, 4, "the camera's rendering path is vertex-lit"},
    // Forward in the level's fog: mode, density, start, end and colour from its RenderSettings.
    {"CameraLitFog", LightingPath::kForward, 3, "exp2 fog"},
    {"CameraLitFogExp", LightingPath::kForward, 3, "exp fog"},
    {"CameraLitFogLinear", LightingPath::kForward, 3, "linear fog"},
};
} // namespace

// Each variant: surface pixels against the formulas first, then the golden.
TEST(CameraScene, TheLitSceneFollowsTheLightingAndFogFormulasAndMatchesItsGoldens)
{
    for (const Variant& variant : kVariants)
    {
        SCOPED_TRACE(std::string(variant.scene) + ": " + variant.why);
        LitScene scene;
        ASSERT_TRUE(LoadLitScene(variant.scene, scene));
        Image picture, shot;
        std::string output;
        ASSERT_TRUE(RunAndTakeLastShot(variant.scene, 4, kWidth, kHeight, picture, output, &shot)) << output;

        // The camera's background fills the top corner, not the shell's frame colour (64, 128, 191).
        const uint8_t* corner = shot.GetImageData() + (shot.GetHeight() - 1) * shot.GetWidth() * 4;
        EXPECT_NEAR(26, corner[0], 2);
        EXPECT_NEAR(31, corner[2], 2);
        const FormulaCheck check = ExpectSurfacesFollowFormula(shot, scene, variant.path, variant.tolerance);
        EXPECT_GT(check.sphere, 100) << "the sphere covers enough of the shot";
        EXPECT_GT(check.ground, 100) << "the ground covers enough of the shot";
        // Per pixel the lamp lights a pool on the ground; per vertex its corners, far off, are dark.
        if (variant.path == LightingPath::kForward)
            EXPECT_GT(check.lampLitGround, check.ground / 10);
        else
            EXPECT_EQ(check.lampLitGround, 0);
        std::printf("%s: %d sphere and %d ground pixels of %dx%d (%d lit by the lamp), at most %d/255 from the formula\n",
                    variant.scene, check.sphere, check.ground, shot.GetWidth(), shot.GetHeight(), check.lampLitGround,
                    check.worst);
        ExpectNearGolden(picture, std::string("Camera/") + variant.scene + "-" + TestProfileName() + ".png", 0.005);
    }
}

// Per-pixel and per-vertex lighting draw different pictures: each shot fails the other's golden.
TEST(CameraScene, TheForwardAndVertexLitPicturesDiffer)
{
    Image forward, vertexLit;
    std::string output;
    ASSERT_TRUE(RunAndTakeLastShot("CameraLit", 4, kWidth, kHeight, forward, output)) << output;
    ASSERT_TRUE(RunAndTakeLastShot("CameraLitVertexLit", 4, kWidth, kHeight, vertexLit, output)) << output;
    const int different = SceneShot::CountDifferentPixels(forward, vertexLit);
    std::printf("%d of %d pixels differ by more than 2/255 between the forward and vertex-lit pictures\n", different,
                kWidth * kHeight);
    // Far more than the 0.5 % a golden lets through.
    EXPECT_GT(different, kWidth * kHeight / 20);
    // Swapped goldens: read as they are (LoadGoldenLike would rewrite them under MIREL_WRITE_GOLDEN).
    const struct
    {
        const Image& picture;
        const char* otherGolden;
    } swaps[] = {{forward, "CameraLitVertexLit"}, {vertexLit, "CameraLit"}};
    for (const auto& swap : swaps)
    {
        const std::string path = GoldenFixturePath(std::string("Camera/") + swap.otherGolden + "-" + TestProfileName() + ".png");
        std::ifstream file(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Image loaded, golden;
        ASSERT_TRUE(!bytes.empty() && LoadPNGIntoImage(loaded, bytes.data(), bytes.size())) << path;
        golden.ReformatImage(kWidth, kHeight, kTexFormatRGBA32);
        golden.BlitImage(loaded, kBlitNoScale);
        const int off = SceneShot::CountDifferentPixels(swap.picture, golden);
        std::printf("%d of %d pixels more than 2/255 from the wrong golden %s\n", off, kWidth * kHeight, path.c_str());
        EXPECT_GT(off, int(kWidth * kHeight * 0.005)) << "the golden comparison tells the two paths apart";
    }
}
