// Freehand ground in `mirel`, headless, on both profiles: the GroundDrawing scene holds the
// editor's ground objects (the shared piece the Editor scene includes) with its drawing camera
// switched on. A secondary-button stroke along the drawing plane draws a piece: flat from z = 1
// to z = 13 at y = 0, then rising to y = 2 at z = 17. Once the button is up the scene's probe
// logs the piece and lets a box fall onto it. The box must rest on the collision strip, the shot
// must show the face with its world-planar texture where the camera's own projection puts it,
// and the picture is then held against its golden.
#include "Tests/Game/GoldenShot.h"
#include "Tests/Game/SceneShotChecks.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// The drawing camera of the shared piece and the face's values.
const glm::dvec3 kCamera(30.0, 2.0, 10.0);
const double kFieldOfView = 40.0, kNear = 0.3, kFar = 200.0;
const double kFaceHeight = 4.0;
// The face texture: a horizontal gradient of 256 texels, repeating; 0.01 texture per unit.
const double kFrom[3] = {60, 110, 40}, kTo[3] = {200, 170, 90};
const double kBackground[3] = {0.55, 0.7, 0.85};

// The camera at +X looks along -X with +Z to the right of the screen: a left-handed view.
glm::dmat4 ViewProjection()
{
    const SceneShot::ScreenSize screen = SceneShot::ProfileScreen();
    const glm::dmat4 projection =
        glm::perspectiveLH_NO(glm::radians(kFieldOfView), double(screen.width) / double(screen.height), kNear, kFar);
    return projection * glm::lookAtLH(kCamera, kCamera + glm::dvec3(-1, 0, 0), glm::dvec3(0, 1, 0));
}

// A world point in screen pixels, origin bottom left.
glm::dvec2 ToScreen(const glm::dvec3& world)
{
    const SceneShot::ScreenSize screen = SceneShot::ProfileScreen();
    const glm::dvec4 clip = ViewProjection() * glm::dvec4(world, 1.0);
    return {(clip.x / clip.w * 0.5 + 0.5) * screen.width, (clip.y / clip.w * 0.5 + 0.5) * screen.height};
}

// The point of the drawing plane x = 0 a pixel's centre shows.
glm::dvec3 PlanePointAt(int px, int py)
{
    const SceneShot::ScreenSize screen = SceneShot::ProfileScreen();
    const glm::dmat4 inverse = glm::inverse(ViewProjection());
    const double nx = (px + 0.5) / screen.width * 2.0 - 1.0, ny = (py + 0.5) / screen.height * 2.0 - 1.0;
    glm::dvec4 nearPoint = inverse * glm::dvec4(nx, ny, -1.0, 1.0), farPoint = inverse * glm::dvec4(nx, ny, 1.0, 1.0);
    const glm::dvec3 a = glm::dvec3(nearPoint) / nearPoint.w, b = glm::dvec3(farPoint) / farPoint.w;
    const double t = a.x / (a.x - b.x);
    return a + (b - a) * t;
}

// The face's colour at a world point of a piece whose first point is `origin`: U from world z
// mirrored about the piece, less its whole repeats; the gradient sampled between texel centres.
SceneShot::Rgb FaceColour(const glm::dvec3& world, const glm::dvec3& origin)
{
    double u = (2.0 * origin.z - world.z) * 0.01 - std::floor(origin.z * 0.01);
    u -= std::floor(u);
    const double t = (u * 256.0 - 0.5) / 255.0;
    SceneShot::Rgb colour;
    double* channels[3] = {&colour.r, &colour.g, &colour.b};
    for (int c = 0; c < 3; ++c)
        *channels[c] = (kFrom[c] + (kTo[c] - kFrom[c]) * t) / 255.0;
    return colour;
}

// The stroke's points on the plane: flat, then rising.
std::vector<glm::dvec3> StrokePoints()
{
    std::vector<glm::dvec3> points;
    for (int z = 1; z <= 13; ++z)
        points.push_back({0.0, 0.0, double(z)});
    for (int i = 1; i <= 4; ++i)
        points.push_back({0.0, 0.5 * i, 13.0 + i});
    return points;
}

std::string StrokeScript(const std::vector<glm::dvec3>& points, int firstFrame)
{
    std::ostringstream script;
    script.precision(9);
    for (size_t i = 0; i < points.size(); ++i)
    {
        const glm::dvec2 s = ToScreen(points[i]);
        script << firstFrame + int(i) << (i == 0 ? " pointer down 1 " : " pointer move ") << s.x << ' ' << s.y << '\n';
    }
    const glm::dvec2 last = ToScreen(points.back());
    script << firstFrame + int(points.size()) << " pointer up 1 " << last.x << ' ' << last.y << '\n';
    return script.str();
}

// a - b less the whole number nearest to it: how far apart two coordinates of a repeating
// texture are on it.
double WrappedDifference(double a, double b)
{
    const double d = a - b;
    return d - std::round(d);
}

std::vector<double> Numbers(const std::string& line, const std::string& after, int count)
{
    std::vector<double> values;
    const size_t at = line.find(" " + after + " ");
    if (at == std::string::npos)
        return values;
    std::istringstream words(line.substr(at + after.size() + 2));
    double value;
    while (int(values.size()) < count && words >> value)
        values.push_back(value);
    return values;
}
} // namespace

TEST(GroundDrawingScene, ARightButtonStrokeDrawsAPlanarTexturedFaceAndABoxRestsOnItsCollisionStrip)
{
    const std::vector<glm::dvec3> points = StrokePoints();
    char folder[] = "/tmp/mirel-grounddrawing-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string input = std::string(folder) + "/stroke.input";
    std::ofstream(input) << StrokeScript(points, 5);
    const SceneShot::ScreenSize screen = SceneShot::ProfileScreen();
    Image picture, shot;
    std::string output;
    const bool ran = RunAndTakeLastShot("GroundDrawing", 150, 320, 320 * screen.height / screen.width, picture, output, &shot,
                                        "MIREL_START_LEVEL=1 MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy MIREL_INPUT='" + input + "'");
    std::remove(input.c_str());
    rmdir(folder);
    ASSERT_TRUE(ran) << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;

    // One piece of 17 points: 34 vertices and 96 indices per strip, at the first point.
    const std::vector<std::string> pieces = SceneShot::TaggedLines(output, "GroundDrawing piece");
    ASSERT_EQ(1u, pieces.size()) << output;
    const std::vector<double> at = Numbers(pieces[0], "at", 3);
    ASSERT_EQ(3u, at.size()) << pieces[0];
    const glm::dvec3 origin(at[0], at[1], at[2]);
    EXPECT_NEAR(0.0, origin.x, 1e-4) << pieces[0];
    EXPECT_NEAR(0.0, origin.y, 1e-3) << pieces[0];
    EXPECT_NEAR(1.0, origin.z, 1e-3) << pieces[0];
    EXPECT_EQ((std::vector<double>{34, 96}), Numbers(pieces[0], "face", 2)) << pieces[0];
    EXPECT_EQ((std::vector<double>{34, 96}), Numbers(pieces[0], "collider", 2)) << pieces[0];
    // The face's first line vertex (at the origin) and the first point's extruded vertex.
    const std::vector<double> uv = Numbers(pieces[0], "uv", 4);
    ASSERT_EQ(4u, uv.size()) << pieces[0];
    const double repeats = std::floor(origin.z * 0.01);
    EXPECT_NEAR(origin.z * 0.01 - repeats, uv[0], 1e-4);
    // The line lies at y = 0, on a repeat's edge: whether the whole repeat taken off V is 0 or -1
    // follows the sign of the rounding in the drawn height, and either shows the same texels. So
    // V is held to 1e-4 up to a whole repeat.
    EXPECT_NEAR(0.0, WrappedDifference(origin.y * 0.01, uv[1]), 1e-4) << uv[1];
    EXPECT_NEAR((2 * origin.z - points[1].z) * 0.01 - repeats, uv[2], 1e-4);
    EXPECT_NEAR(0.0, WrappedDifference((origin.y - kFaceHeight) * 0.01, uv[3]), 1e-4) << uv[3];

    // The box (1 unit) fell from y = 4 onto the flat part at z = 6 and rests there: its centre
    // half a unit above the drawn line, less the skin width a resting contact sinks.
    const std::vector<std::string> boxes = SceneShot::TaggedLines(output, "GroundDrawing box");
    ASSERT_GT(boxes.size(), 60u) << output;
    const std::vector<double> rest = Numbers(boxes.back(), "at", 3), speed = Numbers(boxes.back(), "speed", 1);
    ASSERT_EQ(3u, rest.size()) << boxes.back();
    const double kSkinWidth = 0.01;
    EXPECT_NEAR(0.5 - kSkinWidth, rest[1], 0.001) << boxes.back();
    EXPECT_NEAR(3.0, rest[0], 0.1) << boxes.back();
    EXPECT_NEAR(6.0, rest[2], 0.1) << boxes.back();
    ASSERT_EQ(1u, speed.size());
    EXPECT_LT(speed[0], 0.01) << boxes.back();

    // The face where the camera puts it, with the colour its planar coordinates give; the sky
    // above the line and below the face.
    ASSERT_EQ(screen.width, shot.GetWidth());
    ASSERT_EQ(screen.height, shot.GetHeight());
    for (double z : {4.0, 6.5, 9.0, 11.5})
        for (double y : {-0.5, -2.0, -3.5})
        {
            const glm::dvec2 s = ToScreen({0.0, y, z});
            const int px = int(s.x), py = int(s.y);
            const glm::dvec3 seen = PlanePointAt(px, py);
            std::ostringstream what;
            what << "face at y " << y << " z " << z;
            SceneShot::ExpectPixel(shot, {px, py}, FaceColour(seen, origin), what.str());
        }
    for (const glm::dvec3& world : {glm::dvec3(0, 1.0, 4.0), glm::dvec3(0, -4.6, 9.0), glm::dvec3(0, 3.0, 15.0)})
    {
        const glm::dvec2 s = ToScreen(world);
        std::ostringstream what;
        what << "sky at y " << world.y << " z " << world.z;
        SceneShot::ExpectPixel(shot, {int(s.x), int(s.y)}, {kBackground[0], kBackground[1], kBackground[2]}, what.str());
    }
    ExpectNearGolden(picture, "GroundDrawing/GroundDrawingScene-" + TestProfileName() + ".png", 0.002);
}
