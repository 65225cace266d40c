// The transform tweens in `mirel`, headless, on a fixed frame time: the TweenPaths scene's script
// moves a crate round a closed path facing its way, punches a rigidbody box and then turns it,
// shakes a marker, pauses everything at frame 20 and resumes at frame 30. The logged steps lie on the
// path, on the punch curve and on the turn at the pass positions they were applied at; nothing
// moves while paused; the box ends where it started, turned by 90 degrees and dynamic again; and
// two runs log the same except the shaken marker's offsets, which stay inside the shrinking box.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const int kFrames = 130;
const glm::dvec3 kBoxStart(-3, 1, 0);

struct Line
{
    std::string kind;
    std::vector<double> numbers;
    std::string text;
};

std::vector<Line> TweenLines(const std::string& output)
{
    std::vector<Line> lines;
    std::istringstream stream(output);
    std::string text;
    while (std::getline(stream, text))
    {
        if (text.compare(0, 6, "Tween ") != 0)
            continue;
        Line line;
        line.text = text;
        std::istringstream words(text.substr(6));
        words >> line.kind;
        std::string word;
        while (words >> word)
        {
            char* end = nullptr;
            const double value = std::strtod(word.c_str(), &end);
            if (end && *end == '\0')
                line.numbers.push_back(value);
        }
        lines.push_back(line);
    }
    return lines;
}

// The closed square the crate follows, with its end controls taken from the loop.
std::vector<glm::dvec3> ClosedControlPoints()
{
    const std::vector<glm::dvec3> path = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}, {0, 0, 0}};
    std::vector<glm::dvec3> c;
    c.push_back(path[path.size() - 2]);
    c.insert(c.end(), path.begin(), path.end());
    c.push_back(path[1]);
    return c;
}

// Uniform Catmull-Rom over the control points at the parameter t in [0, 1].
glm::dvec3 CurvePoint(const std::vector<glm::dvec3>& c, double t)
{
    const int sections = int(c.size()) - 3;
    const int i = std::min(sections - 1, int(std::floor(t * sections)));
    const double u = t * sections - i;
    const glm::dvec3 &a = c[i], &b = c[i + 1], &d1 = c[i + 2], &d2 = c[i + 3];
    return 0.5 * ((-a + 3.0 * b - 3.0 * d1 + d2) * u * u * u + (2.0 * a - 5.0 * b + 4.0 * d1 - d2) * u * u + (-a + d1) * u +
                  2.0 * b);
}

double Punch(double amplitude, double t)
{
    if (t == 0 || t == 1)
        return 0;
    return amplitude * std::pow(2.0, -10.0 * t) * std::sin(t * 2.0 * M_PI / 0.3);
}

// Every logged line but the marker's offsets.
std::string WithoutMarker(const std::vector<Line>& lines)
{
    std::string kept;
    for (const Line& line : lines)
        if (line.kind != "marker")
            kept += line.text + "\n";
    return kept;
}
} // namespace

TEST(TweenPathsScene, StepsFollowPathPunchAndTurnPauseHoldsEverythingAndRunsRepeatBarTheShake)
{
    const MirelRun run = RunTestSceneHeadless("TweenPaths", kFrames, "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy");
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    const std::vector<Line> lines = TweenLines(run.output);

    const std::vector<glm::dvec3> controls = ClosedControlPoints();
    std::vector<double> crateAt, punchAt, turnAt, markerAt;
    for (const Line& line : lines)
    {
        const std::vector<double>& n = line.numbers;
        if (line.kind == "crate" && n.size() == 4)
        {
            const glm::dvec3 expected = CurvePoint(controls, n[0]);
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(expected[axis], n[1 + axis], 1e-4) << line.text;
            crateAt.push_back(n[0]);
        }
        else if (line.kind == "punch" && n.size() == 7)
        {
            // The pose sent to the body: the start lifted by the curve; x and z stay.
            EXPECT_NEAR(kBoxStart.x, n[4], 1e-4) << line.text;
            EXPECT_NEAR(kBoxStart.y + Punch(2, n[0]), n[5], 1e-4) << line.text;
            EXPECT_NEAR(kBoxStart.z, n[6], 1e-4) << line.text;
            punchAt.push_back(n[0]);
        }
        else if (line.kind == "turn" && n.size() == 4)
        {
            double y = std::fmod(n[2] + 360.0, 360.0);
            if (y > 359.99)
                y -= 360.0;
            EXPECT_NEAR(90.0 * n[0], y, 1e-3) << line.text;
            turnAt.push_back(n[0]);
        }
        else if (line.kind == "marker" && n.size() == 4)
        {
            const double bound = 0.5 * (1.0 - n[0]) + 1e-6;
            EXPECT_LE(std::fabs(n[1]), bound) << line.text;
            EXPECT_LE(std::fabs(n[2]), bound) << line.text;
            EXPECT_EQ(0.0, n[3]) << line.text;
            markerAt.push_back(n[0]);
        }
    }
    for (const std::vector<double>* at : {&crateAt, &punchAt, &turnAt, &markerAt})
    {
        ASSERT_GE(at->size(), size_t(20)) << run.output;
        EXPECT_EQ(0.0, at->front()) << "the first step applies the start";
        EXPECT_GT(at->back(), 0.9) << "the steps run through the pass";
        for (size_t i = 1; i < at->size(); ++i)
            EXPECT_LE((*at)[i - 1], (*at)[i]);
    }

    // Frame lines: frame, crate position and forward, box position and angles, kinematic, listed.
    std::map<int, std::vector<double>> frames;
    for (const Line& line : lines)
        if (line.kind == "frame" && line.numbers.size() == 15)
            frames[int(line.numbers[0])] = line.numbers;
    ASSERT_TRUE(frames.count(19) && frames.count(29) && frames.count(kFrames - 1)) << run.output;
    for (int frame = 21; frame <= 29; ++frame)
        for (int i = 1; i <= 12; ++i)
            EXPECT_EQ(frames[20][i], frames[frame][i]) << "paused: frame " << frame << " value " << i;
    EXPECT_EQ(0.0, frames[25][13]) << "a paused tween hands the body back";

    EXPECT_EQ(1.0, frames[19][13]) << "kinematic while the tweens run";
    EXPECT_EQ(3.0, frames[25][14]) << "the paused tweens stay listed (the turn begins after the punch)";

    // The crate faces its way along the middle of each side.
    const std::vector<double>& last = frames[kFrames - 1];
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(controls[1][axis], last[1 + axis], 1e-4) << "the crate ends where the closed path began";
    for (const auto& entry : frames)
    {
        const std::vector<double>& f = entry.second;
        const glm::dvec3 position(f[1], f[2], f[3]), forward(f[4], f[5], f[6]);
        const bool alongX = std::fabs(position.z) < 1e-3 && position.x > 1.5 && position.x < 2.5;
        const bool alongZ = std::fabs(position.x - 4) < 1e-3 && position.z > 1.5 && position.z < 2.5;
        if (alongX)
        {
            EXPECT_GT(glm::dot(forward, glm::dvec3(1, 0, 0)), 0.9) << "frame " << entry.first;
        }
        if (alongZ)
        {
            EXPECT_GT(glm::dot(forward, glm::dvec3(0, 0, 1)), 0.9) << "frame " << entry.first;
        }
    }

    // The box rests where it started, turned, and dynamic again with nothing listed.
    EXPECT_NEAR(kBoxStart.x, last[7], 1e-4);
    EXPECT_NEAR(kBoxStart.y, last[8], 1e-4);
    EXPECT_NEAR(kBoxStart.z, last[9], 1e-4);
    EXPECT_NEAR(90.0, last[11], 1e-4);
    EXPECT_EQ(0.0, last[13]) << "dynamic at the end";
    EXPECT_EQ(0.0, last[14]) << "no tween is listed";

    // A second run logs the same lines, the shake's offsets aside, which come from the shared
    // random sequence that start-up seeds from the clock.
    const MirelRun again = RunTestSceneHeadless("TweenPaths", kFrames, "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy");
    ASSERT_EQ(0, again.status) << again.output;
    EXPECT_EQ(WithoutMarker(lines), WithoutMarker(TweenLines(again.output)));
}
