// The level editor's edits in `mirel`, headless, on both profiles: the EditorEdits scene stores a
// new level of Theme1Template with a ceiling chain, a closing tile and a falling crate, and the
// input script places a decoration, inserts a ramp after the first ground tile, stretches it,
// moves and turns the decoration, duplicates it, deletes the copy, and the scene asks for the
// reset to the template. The scene logs the stored level text after each step and the screen
// points later steps aim at, so the script grows run by run. The texts are checked against what
// the edits must do, the edited and the reset texts against ones committed per profile, the same
// over two runs, and the screenshot taken right after the insert shows the chain closed.
#include "Tests/Game/GoldenShot.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

struct ScreenSize
{
    int width, height;
};

bool Desktop() { return TestProfileName() == "desktop"; }

ScreenSize ProfileScreen() { return Desktop() ? ScreenSize{1280, 720} : ScreenSize{2048, 1536}; }

// A pointer step at a screen point (origin bottom left): the mouse on the desktop, the first
// finger on the iPad.
std::string Line(int frame, const std::string& kind, double x, double y)
{
    std::ostringstream line;
    line << frame << ' ';
    const std::string where = std::to_string(int(std::lround(x))) + " " + std::to_string(int(std::lround(y)));
    if (Desktop())
        line << (kind == "down" ? "pointer down 0 " : kind == "up" ? "pointer up 0 " : "pointer move ") << where;
    else
        line << "touch 1 " << (kind == "down" ? "began " : kind == "up" ? "ended " : "moved ") << where;
    return line.str() + "\n";
}

struct Point
{
    double x = 0, y = 0;
};

struct EditsRun
{
    bool ran = false;
    std::string output;
    std::map<std::string, Point> targets;
    std::map<std::string, std::string> texts; // by step, with its newlines back
    Image shot;                               // the screenshot after the insert, as drawn
    bool hasShot = false;
};

std::string Unfold(const std::string& folded)
{
    std::string text = folded;
    for (char& c : text)
        if (c == '|')
            c = '\n';
    return text;
}

void Parse(EditsRun& run)
{
    std::istringstream stream(run.output);
    std::string line;
    while (std::getline(stream, line))
    {
        const std::string target = "EditorEdits target ", text = "EditorEdits text ";
        if (line.compare(0, target.size(), target) == 0)
        {
            char name[32] = {};
            Point p;
            if (std::sscanf(line.c_str() + target.size(), "%31s %lf %lf", name, &p.x, &p.y) == 3)
                run.targets[name] = p;
        }
        else if (line.compare(0, text.size(), text) == 0)
        {
            const size_t space = line.find(' ', text.size());
            if (space != std::string::npos)
                run.texts[line.substr(text.size(), space - text.size())] = Unfold(line.substr(space + 1));
        }
    }
}

// Runs the scene with the script for `frames` frames in a scratch folder, keeping what it logged
// and the screenshot it saved under its home.
void RunEdits(const std::string& script, int frames, EditsRun& run)
{
    char scratch[] = "/tmp/mirel-editoredits-XXXXXX";
    if (!mkdtemp(scratch))
        return;
    const fs::path data = fs::path(scratch) / "Data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(MIREL_TEST_DATA) / "EditorEdits"))
        fs::create_symlink(entry.path(), data / entry.path().filename());
    fs::create_symlink(fs::path(MIREL_TEST_DATA) / "DefaultResources" / "mirel default resources", data / "mirel default resources");
    fs::create_directory_symlink(fs::path(MIREL_TEST_DATA) / "Managed", data / "Managed");
    const std::string input = std::string(scratch) + "/edits.input";
    std::ofstream(input) << script;
    const MirelRun result =
        RunMirelHeadless(data.string(), frames, scratch, "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy MIREL_INPUT='" + input + "'");
    run.output = result.output;
    run.ran = result.status == 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(scratch))
        if (entry.path().filename() == "EditorEditsInsert.png")
        {
            std::ifstream file(entry.path(), std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            run.hasShot = !bytes.empty() && LoadPNGIntoImage(run.shot, bytes.data(), bytes.size());
        }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    Parse(run);
}

// The screen point of a point on the level's plane X = 0 through the scene's camera: at
// (120, 10, 80), looking along -X, 40 degrees of vertical view.
Point ScreenOfPlane(double y, double z)
{
    const ScreenSize screen = ProfileScreen();
    const double scale = (screen.height / 2.0) / std::tan(20.0 * M_PI / 180.0) / 120.0;
    return Point{screen.width / 2.0 + (z - 80.0) * scale, screen.height / 2.0 + (y - 10.0) * scale};
}

// Reads `name="x,y,z"` at `at` (each number of the characters -0-9.); `at` moves past the closing
// quote. False when the text there is not of that form.
bool ReadTriple(const std::string& text, size_t& at, const std::string& name, double out[3])
{
    const std::string opening = name + "=\"";
    if (text.compare(at, opening.size(), opening) != 0)
        return false;
    at += opening.size();
    for (int i = 0; i < 3; ++i)
    {
        const size_t end = text.find_first_not_of("-0123456789.", at);
        if (end == std::string::npos || end == at || text[end] != (i < 2 ? ',' : '"'))
            return false;
        out[i] = std::stod(text.substr(at, end - at));
        at = end + 1;
    }
    return true;
}

// Where each `<element Type="type" Pos="x,y,z"` of the text starts, with its position and, when
// a ` Length="..."` follows, its length (0 otherwise).
struct PlacedElement
{
    size_t start;
    double pos[3];
    double length;
};

std::vector<PlacedElement> FindPlaced(const std::string& text, const std::string& element, const std::string& type)
{
    const std::string opening = "<" + element + " Type=\"" + type + "\" ";
    std::vector<PlacedElement> found;
    for (size_t start = text.find(opening); start != std::string::npos; start = text.find(opening, start + 1))
    {
        PlacedElement placed{start, {0, 0, 0}, 0};
        size_t at = start + opening.size();
        if (!ReadTriple(text, at, "Pos", placed.pos))
            continue;
        const std::string lengthOpening = " Length=\"";
        if (text.compare(at, lengthOpening.size(), lengthOpening) == 0)
        {
            const size_t begin = at + lengthOpening.size();
            const size_t end = text.find_first_not_of("-0123456789.E+", begin);
            if (end != std::string::npos && end > begin && text[end] == '"')
                placed.length = std::stod(text.substr(begin, end - begin));
        }
        found.push_back(placed);
    }
    return found;
}

// The "Pos" of the first element of `type` in the text's Tiles (or other) container.
bool FindPos(const std::string& text, const std::string& element, const std::string& type, double pos[3], double* length = nullptr)
{
    const std::vector<PlacedElement> found = FindPlaced(text, element, type);
    if (found.empty())
        return false;
    for (int i = 0; i < 3; ++i)
        pos[i] = found[0].pos[i];
    if (length)
        *length = found[0].length;
    return true;
}

// Every "Pos" of `element`s of `type`, in order.
std::vector<std::vector<double>> AllPos(const std::string& text, const std::string& element, const std::string& type)
{
    std::vector<std::vector<double>> found;
    for (const PlacedElement& placed : FindPlaced(text, element, type))
        found.push_back({placed.pos[0], placed.pos[1], placed.pos[2]});
    return found;
}

// The "Rot" that follows the "Pos" of the first element of `type` that has one.
bool FindRot(const std::string& text, const std::string& element, const std::string& type, double rot[3])
{
    const std::string opening = "<" + element + " Type=\"" + type + "\" Pos=\"";
    for (size_t start = text.find(opening); start != std::string::npos; start = text.find(opening, start + 1))
    {
        size_t at = text.find('"', start + opening.size());
        if (at == std::string::npos)
            return false;
        at += 1;
        if (text.compare(at, 1, " ") == 0 && ReadTriple(text, ++at, "Rot", rot))
            return true;
    }
    return false;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string ReadFixture(const std::string& relative)
{
    std::ifstream file(GoldenFixturePath(relative), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The text cut into runs of number characters (-0-9.) and runs of the rest.
std::vector<std::string> NumberRuns(const std::string& text)
{
    std::vector<std::string> runs;
    const char* numeric = "-0123456789.";
    for (size_t at = 0; at < text.size();)
    {
        const bool isNumber = std::strchr(numeric, text[at]) != nullptr;
        const size_t end = isNumber ? text.find_first_not_of(numeric, at) : text.find_first_of(numeric, at);
        runs.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end;
    }
    return runs;
}

// Compares a text with the committed one: the words exactly, each number within `tolerance`.
// MIREL_WRITE_GOLDEN=1 first writes it (only when the test's own checks passed).
void ExpectTextFixture(const std::string& text, const std::string& relative, double tolerance)
{
    if (std::getenv("MIREL_WRITE_GOLDEN") != nullptr && !::testing::Test::HasFailure())
        std::ofstream(GoldenFixturePath(relative), std::ios::binary) << text;
    const std::string fixture = ReadFixture(relative);
    const std::vector<std::string> expected = NumberRuns(fixture), actual = NumberRuns(text);
    ASSERT_EQ(expected.size(), actual.size()) << relative << "\n" << text;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const bool number = !expected[i].empty() && std::isdigit(static_cast<unsigned char>(expected[i].back()));
        if (number && !actual[i].empty() && std::isdigit(static_cast<unsigned char>(actual[i].back())))
            EXPECT_NEAR(std::stod(expected[i]), std::stod(actual[i]), tolerance) << relative << ", number " << i << "\n" << text;
        else
            EXPECT_EQ(expected[i], actual[i]) << relative << ", part " << i << "\n" << text;
    }
}

bool IsLike(const uint8_t* pixel, const uint8_t* reference)
{
    return std::abs(pixel[0] - reference[0]) <= 6 && std::abs(pixel[1] - reference[1]) <= 6 && std::abs(pixel[2] - reference[2]) <= 6;
}

// The pixel at a screen point (origin bottom left; shots keep their bottom row first).
const uint8_t* PixelAt(const Image& shot, const Point& p)
{
    return shot.GetImageData() + (size_t(int(p.y)) * size_t(shot.GetWidth()) + size_t(int(p.x))) * 4;
}
} // namespace

TEST(EditorEditsScene, PlaceInsertStretchMoveTurnDuplicateDeleteAndResetStoreTheTextAfterEveryStep)
{
    const ScreenSize screen = ProfileScreen();
    const double h = screen.height;

    // Place: the decoration follows the pointer and is dropped there.
    std::string script = Line(5, "down", screen.width * 0.55, h * 0.6) + Line(6, "move", screen.width * 0.6, h * 0.65) +
                         Line(7, "up", screen.width * 0.6, h * 0.65);
    EditsRun first;
    RunEdits(script, 10, first);
    ASSERT_TRUE(first.ran) << first.output;
    ASSERT_TRUE(first.targets.count("insert") && first.targets.count("decoration")) << first.output;
    // The insertion strip lies at the far end of the first ground tile, z = 60.
    EXPECT_NEAR(ScreenOfPlane(10, 60).x, first.targets["insert"].x, 0.5);
    const Point decoration = first.targets["decoration"];

    // Insert the ramp into the first tile's strip.
    const Point insert = first.targets["insert"];
    script += Line(10, "down", insert.x, insert.y) + Line(11, "move", insert.x, insert.y) + Line(12, "up", insert.x, insert.y);
    EditsRun second;
    RunEdits(script, 15, second);
    ASSERT_TRUE(second.targets.count("tile")) << second.output;
    const Point tile = second.targets["tile"];

    // Select it, then stretch it by its handle.
    script += Line(15, "down", tile.x, tile.y) + Line(16, "up", tile.x, tile.y);
    EditsRun third;
    RunEdits(script, 19, third);
    ASSERT_TRUE(third.targets.count("stretch")) << third.output;
    EXPECT_NE(std::string::npos, third.output.find("EditorEdits selected T1_Ramp")) << third.output;
    const Point stretch = third.targets["stretch"];
    const double stretchBy = screen.width * 0.03;
    script += Line(19, "down", stretch.x, stretch.y) + Line(20, "move", stretch.x + stretchBy, stretch.y) +
              Line(21, "up", stretch.x + stretchBy, stretch.y);
    // Select the decoration and move it.
    const double moveX = screen.width * 0.025, moveY = h * 0.02;
    script += Line(24, "down", decoration.x, decoration.y) + Line(25, "up", decoration.x, decoration.y) +
              Line(28, "down", decoration.x, decoration.y) + Line(29, "move", decoration.x + moveX, decoration.y + moveY) +
              Line(30, "up", decoration.x + moveX, decoration.y + moveY);
    EditsRun fourth;
    RunEdits(script, 33, fourth);
    ASSERT_TRUE(fourth.targets.count("rotate")) << fourth.output;
    const Point rotate = fourth.targets["rotate"];

    // Turn it by 45 pixels, copy it with Shift+D, delete the copy; the scene resets at frame 46.
    script += Line(33, "down", rotate.x, rotate.y) + Line(34, "move", rotate.x + 45, rotate.y) + Line(35, "up", rotate.x + 45, rotate.y);
    script += "38 key down 304\n38 key down 100\n39 key up 100\n39 key up 304\n42 key down 127\n43 key up 127\n";
    EditsRun full, again;
    RunEdits(script, 50, full);
    RunEdits(script, 50, again);
    ASSERT_TRUE(full.ran) << full.output;
    EXPECT_EQ(std::string::npos, full.output.find("Exception")) << full.output;
    EXPECT_NE(std::string::npos, full.output.find("EditorEdits kinematic yes")) << "the crate is held still after the drop";
    const char* steps[] = {"start", "place", "insert", "stretch", "move", "turn", "duplicate", "delete", "reset"};
    for (const char* step : steps)
    {
        ASSERT_TRUE(full.texts.count(step)) << step << "\n" << full.output;
        EXPECT_EQ(full.texts[step], again.texts[step]) << step << ": the same over two runs";
    }
    std::map<std::string, std::string>& t = full.texts;

    EXPECT_EQ(0u, Count(t["start"], "<Decoration "));
    EXPECT_EQ(1u, Count(t["place"], "<Decoration Type=\"DecoTree\""));

    // The ramp goes in 0.01 before the first tile's end; the tiles after it move by its length
    // less 0.01 and up by its rise of 4; the ceiling chain stays.
    double pos[3], length = 0;
    ASSERT_TRUE(FindPos(t["insert"], "Tile", "T1_Ramp", pos, &length)) << t["insert"];
    EXPECT_NEAR(59.99, pos[2], 1e-3);
    EXPECT_NEAR(0, pos[1], 1e-3);
    EXPECT_NEAR(20, length, 1e-4);
    EXPECT_NE(std::string::npos, t["insert"].find("<Tile Type=\"T1_Flat\" Pos=\"0.000,4.000,79.990\" Length=\"60\" />")) << t["insert"];
    EXPECT_NE(std::string::npos, t["insert"].find("Pos=\"0.000,4.000,139.990\" Length=\"60\"")) << t["insert"];
    EXPECT_NE(std::string::npos, t["insert"].find("<Tile Type=\"T1_Ceiling\" Pos=\"0.000,40.000,60.000\" Length=\"60\" />")) << t["insert"];

    // Stretched: longer, and the next tile still starts at its end.
    ASSERT_TRUE(FindPos(t["stretch"], "Tile", "T1_Ramp", pos, &length)) << t["stretch"];
    EXPECT_GT(length, 20.5);
    const std::vector<std::vector<double>> flats = AllPos(t["stretch"], "Tile", "T1_Flat");
    ASSERT_EQ(2u, flats.size()) << t["stretch"];
    const double next[3] = {flats[1][0], flats[1][1], flats[1][2]};
    EXPECT_NEAR(59.99 + length, next[2], 2e-3);

    // Moved and turned: the decoration left its place, then turned about X by 45 degrees.
    double placed[3], moved[3], turned[3];
    ASSERT_TRUE(FindPos(t["place"], "Decoration", "DecoTree", placed));
    ASSERT_TRUE(FindPos(t["move"], "Decoration", "DecoTree", moved));
    EXPECT_EQ(placed[0], moved[0]) << "the depth plane stays";
    EXPECT_GT(moved[2], placed[2] + 0.5);
    EXPECT_GT(moved[1], placed[1] + 0.5);
    ASSERT_TRUE(FindPos(t["turn"], "Decoration", "DecoTree", turned));
    double rot[3];
    ASSERT_TRUE(FindRot(t["turn"], "Decoration", "DecoTree", rot)) << t["turn"];
    EXPECT_NEAR(45, rot[0], 0.05);

    // The copy, 2.5 further, stored where it is; then deleted.
    EXPECT_EQ(2u, Count(t["duplicate"], "<Decoration Type=\"DecoTree\""));
    const std::vector<std::vector<double>> copies = AllPos(t["duplicate"], "Decoration", "DecoTree");
    ASSERT_EQ(2u, copies.size());
    EXPECT_NEAR(turned[2] + 2.5, copies[1][2], 2e-3) << t["duplicate"];
    EXPECT_NEAR(turned[1], copies[1][1], 2e-3);
    EXPECT_EQ(1u, Count(t["delete"], "<Decoration Type=\"DecoTree\""));

    // Reset: the template's pieces, the level's own name.
    EXPECT_NE(std::string::npos, t["reset"].find("Name=\"Edited level\"")) << t["reset"];
    EXPECT_EQ(2u, Count(t["reset"], "<Tile Type=\"T1_Flat\""));
    EXPECT_EQ(0u, Count(t["reset"], "<Decoration "));

    // The shot after the insert: the face is unbroken from the first tile over the ramp to the
    // tile after it, just below the track.
    ASSERT_TRUE(full.hasShot) << full.output;
    ASSERT_EQ(screen.width, full.shot.GetWidth());
    // The backdrop, from the top right corner, which no piece reaches.
    const uint8_t* backdrop = PixelAt(full.shot, Point{screen.width - 2.0, h - 2.0});
    for (double z = 40; z <= 100; z += 2)
    {
        const uint8_t* pixel = PixelAt(full.shot, ScreenOfPlane(-3, z));
        EXPECT_FALSE(IsLike(pixel, backdrop)) << "a gap in the chain at z " << z << ": " << int(pixel[0]) << " " << int(pixel[1]) << " "
                                              << int(pixel[2]);
    }
    // Between the chains the backdrop shows: the ceiling's face reaches up, not down over the track.
    const uint8_t* between = PixelAt(full.shot, ScreenOfPlane(20, 30));
    EXPECT_TRUE(IsLike(between, backdrop)) << int(between[0]) << " " << int(between[1]) << " " << int(between[2]);
    Image picture;
    picture.ReformatImage(320, 320 * screen.height / screen.width, kTexFormatRGBA32);
    picture.BlitImage(full.shot, kBlitScaleBilinear);
    ExpectNearGolden(picture, "EditorEdits/EditorEditsScene-" + TestProfileName() + "-insert.png", 0.01);

    // The edited text's numbers within 0.005, under a tenth of a pointer pixel on the level's plane
    // (0.057 units on the iPad, 0.12 on the desktop): they come from rays through the pointer,
    // worked in single precision 120 units out, which a build that fuses multiply-adds rounds
    // otherwise by up to about 0.002. The reset text is the template's own, exact.
    ExpectTextFixture(t["delete"], "EditorEdits/" + TestProfileName() + "-edited.xml", 5e-3);
    ExpectTextFixture(t["reset"], "EditorEdits/" + TestProfileName() + "-reset.xml", 0.0);
}
