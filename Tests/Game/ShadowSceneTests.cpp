// A data-built scene (Tests/Fixtures/Scenes/ShadowedBoxes: a camera, a shadowing directional sun
// whose quality level asks for two cascades, three boxes and a ground quad in the test's shadowed
// diffuse shader) runs headless in `mirel`. The shot is first checked at ground pixels against the
// lighting formula computed here with GLM: a ground point is in a box's shadow when the ray from it
// towards the sun passes through that box; in shadow the sun's term falls by the light's shadow
// strength, outside it stays whole (within 3/255 both). Points near a shadow's edge, or hidden from
// the camera by a box, are left out. Only then is the scaled-down copy compared with the golden of
// the profile (within 2/255, at most 0.5 % of the pixels further off). On the OpenGL ES 2.0 device
// the light draws one cascade.
#include "Tests/Game/GoldenShot.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using nlohmann::json;

const int kWidth = 64, kHeight = 48;
// Tests/Fixtures/Scenes/ShadowedBoxes/ground.mesh: a 12 x 12 quad at y = 0; box.mesh: a unit cube.
const float kGroundHalfSize = 6.0f;
// Ground points closer than this to a shadow's outline (or to a box's outline on screen) are not
// judged: the map's texels and the rasteriser decide them.
const float kEdgeMargin = 0.2f;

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

struct Box
{
    glm::vec3 min, max;
};

struct ShadowScene
{
    glm::vec3 cameraPosition, forward, up, right;
    float fieldOfView = 0.0f;
    glm::vec3 towardsSun;  // unit vector from the ground to the sun
    glm::vec3 sunColour;   // colour times intensity
    float strength = 0.0f; // the sun's shadow strength
    glm::vec3 ambient, albedo;
    std::vector<Box> boxes;
};

bool LoadShadowScene(ShadowScene& out)
{
    std::ifstream in(GoldenFixturePath("Scenes/ShadowedBoxes/mainData.json"));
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
    out.fieldOfView = fields("Main Camera Camera").at("field of view").get<float>();
    const json& sun = fields("Sun Light");
    out.towardsSun = -(Rotation(fields("Sun Transform").at("m_LocalRotation")) * glm::vec3(0, 0, 1));
    out.sunColour = Rgb(sun.at("m_Color")) * sun.at("m_Intensity").get<float>();
    out.strength = sun.at("m_Shadows").at("m_Strength").get<float>();
    out.ambient = Rgb(fields("RenderSettings").at("m_AmbientLight"));
    for (const json& colour : fields("Lit Material").at("m_SavedProperties").at("m_Colors"))
        if (colour.at("first").at("name") == "_Color")
            out.albedo = Rgb(colour.at("second"));
    for (const char* name : {"Box A", "Box B", "Box C"})
    {
        const json& transform = fields(std::string(name) + " Transform");
        const glm::vec3 centre = Vec3(transform.at("m_LocalPosition"));
        const glm::vec3 half = Vec3(transform.at("m_LocalScale")) * 0.5f;
        out.boxes.push_back(Box{centre - half, centre + half});
    }
    return true;
}

// The ray from `origin` along `direction` (forward only) passes through the box grown by `grow`.
bool RayHitsBox(const glm::vec3& origin, const glm::vec3& direction, const Box& box, float grow)
{
    float near = 0.0f, far = 1e30f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float lo = box.min[axis] - grow, hi = box.max[axis] + grow;
        if (std::fabs(direction[axis]) < 1e-8f)
        {
            if (origin[axis] < lo || origin[axis] > hi)
                return false;
            continue;
        }
        float t0 = (lo - origin[axis]) / direction[axis], t1 = (hi - origin[axis]) / direction[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (near > far)
            return false;
    }
    return true;
}

struct ShadowCheck
{
    int lit = 0;             // ground points judged outside every shadow
    int shadowed[3] = {};    // ground points judged inside each box's shadow
    int worst = 0;           // the largest channel difference, of 255
    int failed = 0;
};

ShadowCheck CheckGroundShadows(const Image& shot, const ShadowScene& scene, int tolerance)
{
    ShadowCheck result;
    const int width = shot.GetWidth(), height = shot.GetHeight();
    const float tanHalf = std::tan(glm::radians(scene.fieldOfView) * 0.5f);
    const float aspect = float(width) / float(height);
    const float cosine = std::max(scene.towardsSun.y, 0.0f); // the ground's normal is +y
    const glm::vec3 ambientTerm = scene.albedo * scene.ambient;
    const glm::vec3 sunTerm = 2.0f * scene.albedo * scene.sunColour * cosine;
    const glm::vec3 litColour = glm::clamp(ambientTerm + sunTerm, 0.0f, 1.0f) * 255.0f;
    const glm::vec3 shadowColour = glm::clamp(ambientTerm + sunTerm * (1.0f - scene.strength), 0.0f, 1.0f) * 255.0f;
    const int step = std::max(width / 512, 1);
    for (int y = step / 2; y < height; y += step)
        for (int x = step / 2; x < width; x += step)
        {
            const float ndcX = (float(x) + 0.5f) / float(width) * 2.0f - 1.0f;
            const float ndcY = (float(y) + 0.5f) / float(height) * 2.0f - 1.0f;
            const glm::vec3 ray =
                glm::normalize(scene.forward + scene.right * (ndcX * tanHalf * aspect) + scene.up * (ndcY * tanHalf));
            if (ray.y >= 0.0f)
                continue;
            const glm::vec3 ground = scene.cameraPosition + ray * (-scene.cameraPosition.y / ray.y);
            if (std::fabs(ground.x) > kGroundHalfSize - kEdgeMargin || std::fabs(ground.z) > kGroundHalfSize - kEdgeMargin)
                continue;
            bool hidden = false;
            for (const Box& box : scene.boxes)
                hidden = hidden || RayHitsBox(scene.cameraPosition, ray, box, kEdgeMargin);
            if (hidden)
                continue;
            // Inside a shadow: even the box shrunk by the margin is in the way of the sun; outside:
            // not even the grown box is.
            int inside = -1;
            bool nearEdge = false, anyShadow = false;
            for (size_t b = 0; b < scene.boxes.size(); ++b)
            {
                const bool core = RayHitsBox(ground, scene.towardsSun, scene.boxes[b], -kEdgeMargin);
                const bool reach = RayHitsBox(ground, scene.towardsSun, scene.boxes[b], kEdgeMargin);
                if (reach && !core)
                    nearEdge = true;
                if (reach)
                    anyShadow = true;
                if (core)
                    inside = int(b);
            }
            if (nearEdge)
                continue;
            const glm::vec3 expected = anyShadow ? shadowColour : litColour;
            const uint8_t* pixel = shot.GetImageData() + (y * width + x) * 4;
            int off = 0;
            for (int c = 0; c < 3; ++c)
                off = std::max(off, int(std::lround(std::fabs(float(pixel[c]) - expected[c]))));
            result.worst = std::max(result.worst, off);
            if (inside >= 0)
                ++result.shadowed[inside];
            else
                ++result.lit;
            if (off > tolerance && ++result.failed <= 10)
                ADD_FAILURE() << "ground (" << ground.x << ", " << ground.z << ") at pixel (" << x << ", " << y
                              << ") " << (anyShadow ? "in shadow" : "lit") << ": drawn (" << int(pixel[0]) << ", "
                              << int(pixel[1]) << ", " << int(pixel[2]) << "), formula (" << expected.r << ", "
                              << expected.g << ", " << expected.b << ")";
        }
    return result;
}
} // namespace

TEST(ShadowScene, BoxesShadowTheGroundByTheLightsStrengthAndTheShotMatchesItsGolden)
{
    ShadowScene scene;
    ASSERT_TRUE(LoadShadowScene(scene));
    Image picture, shot;
    std::string output;
    ASSERT_TRUE(RunAndTakeLastShot("ShadowedBoxes", 4, kWidth, kHeight, picture, output, &shot)) << output;
    EXPECT_EQ(output.find("failed to compile"), std::string::npos) << output;

    const ShadowCheck check = CheckGroundShadows(shot, scene, 3);
    EXPECT_EQ(check.failed, 0) << "ground points further than 3/255 from the formula";
    EXPECT_GT(check.lit, 10000) << "lit ground covers enough of the shot";
    for (int b = 0; b < 3; ++b)
        EXPECT_GT(check.shadowed[b], 100) << "box " << b << "'s shadow covers enough of the shot";
    std::printf("%d lit and %d + %d + %d shadowed ground pixels of %dx%d, at most %d/255 from the formula\n",
                check.lit, check.shadowed[0], check.shadowed[1], check.shadowed[2], shot.GetWidth(), shot.GetHeight(),
                check.worst);
    ExpectNearGolden(picture, std::string("Camera/ShadowedBoxes-") + TestProfileName() + ".png", 0.005);
}
