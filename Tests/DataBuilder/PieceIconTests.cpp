// Pictures of pieces drawn by the data builder: a fixture piece of two boxes (a red one, and a
// flatter one behind it in a tinted texture) is drawn, and its pixels are checked against what
// this test works out itself from the view: which box and face the pixel's ray meets first, that
// face's material colour times the lambert term of its normal, the background outside, and the
// silhouette's extent from the boxes' projected corners.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Tests/TestSupport/UniqueTempPath.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/PieceIcons.h"

namespace fs = std::filesystem;

namespace
{
// The source checkout, as the test's environment names it.
std::string Fixtures()
{
    const char* dir = std::getenv("MIREL_SOURCE_DIR");
    return std::string(dir ? dir : ".") + "/Tests/Fixtures/PieceIcons";
}
const int kSize = 96;
const uint8_t kBackground[4] = {10, 20, 30, 255};

struct Box
{
    Vector3f min, max;
    float albedo[3];
};

// The fixture's boxes in the piece's space (its root stands at x = 5): the red unit box at the
// root, and the tinted one 1.5 further along z, half as high. The tinted box's albedo is its tint
// (0.5, 1, 1) times the texture's one colour (128, 160, 255).
std::vector<Box> FixtureBoxes()
{
    return {{Vector3f(4.5f, -0.5f, -0.5f), Vector3f(5.5f, 0.5f, 0.5f), {0.9f, 0.2f, 0.1f}},
            {Vector3f(4.5f, -0.25f, 1.0f), Vector3f(5.5f, 0.25f, 2.0f), {0.5f * 128 / 255.0f, 160 / 255.0f, 1.0f}}};
}

// The view as the picture is fitted: the corners' projections on the picture's axes.
struct Fit
{
    float minX, maxX, minY, maxY, scale;
};

Fit FitOf(const std::vector<Box>& boxes)
{
    Fit fit{std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
            -std::numeric_limits<float>::max(), 0};
    for (const Box& box : boxes)
        for (int corner = 0; corner < 8; ++corner)
        {
            const Vector3f p(corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y, corner & 4 ? box.max.z : box.min.z);
            const float x = Dot(p, kPieceIconRight), y = Dot(p, kPieceIconUp);
            fit.minX = std::min(fit.minX, x), fit.maxX = std::max(fit.maxX, x);
            fit.minY = std::min(fit.minY, y), fit.maxY = std::max(fit.maxY, y);
        }
    fit.scale = kSize * (1 - 2 * kPieceIconMargin) / std::max(fit.maxX - fit.minX, fit.maxY - fit.minY);
    return fit;
}

// The point of the picture plane under a pixel position, pushed back far in front of the piece.
Vector3f RayOrigin(const Fit& fit, float px, float py)
{
    const float x = (fit.minX + fit.maxX) / 2 + (px - kSize / 2.0f) / fit.scale;
    const float y = (fit.minY + fit.maxY) / 2 + (py - kSize / 2.0f) / fit.scale;
    return kPieceIconRight * x + kPieceIconUp * y - kPieceIconForward * 100.0f;
}

// The colour the pixel at (px, py) should have: the nearest box face its ray meets (slab
// intersection), lit by the lambert term of the face's normal; the background where none is met.
void ExpectedColour(const std::vector<Box>& boxes, const Fit& fit, int px, int py, float out[3], bool& hit)
{
    const Vector3f origin = RayOrigin(fit, float(px) + 0.5f, float(py) + 0.5f);
    float nearest = std::numeric_limits<float>::max();
    hit = false;
    for (const Box& box : boxes)
    {
        float enter = -std::numeric_limits<float>::max(), leave = std::numeric_limits<float>::max();
        Vector3f normal(0, 0, 0);
        for (int axis = 0; axis < 3; ++axis)
        {
            const float d = kPieceIconForward[axis];
            float t0 = (box.min[axis] - origin[axis]) / d, t1 = (box.max[axis] - origin[axis]) / d;
            Vector3f faceNormal(0, 0, 0);
            faceNormal[axis] = -1;
            if (t0 > t1)
            {
                std::swap(t0, t1);
                faceNormal[axis] = 1;
            }
            if (t0 > enter)
                enter = t0, normal = faceNormal;
            leave = std::min(leave, t1);
        }
        if (enter <= leave && enter < nearest)
        {
            nearest = enter;
            hit = true;
            const float light = kPieceIconAmbient + (1 - kPieceIconAmbient) * std::max(0.0f, Dot(normal, kPieceIconToLight));
            for (int c = 0; c < 3; ++c)
                out[c] = box.albedo[c] * light * 255;
        }
    }
    if (!hit)
        for (int c = 0; c < 3; ++c)
            out[c] = kBackground[c];
}

// The picture's pixel (x, y), rows counted from the bottom.
const uint8_t* Pixel(const Texture2D& texture, int x, int y)
{
    return texture.GetRawImageData() + (size_t(y) * size_t(texture.GetImageWidth()) + size_t(x)) * 4;
}

std::string Read(const std::string& path)
{
    std::ifstream input(path);
    std::stringstream text;
    text << input.rdbuf();
    return text.str();
}

// A copy of the fixture folder whose description has one text replaced by another.
std::string FixtureWith(const char* name, const std::string& from, const std::string& to)
{
    const fs::path folder = UniqueTempPath(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* file : {"box.mesh", "blue.recipe"})
        fs::copy_file(Fixtures() + "/" + file, folder / file);
    std::string description = Read(Fixtures() + "/pieces.json");
    if (!from.empty())
    {
        const size_t at = description.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            description.replace(at, from.size(), to);
    }
    std::ofstream((folder / "pieces.json").string()) << description;
    return (folder / "pieces.json").string();
}
} // namespace

TEST(PieceIcons, APieceIsDrawnInItsMaterialsLitFromTheLightAndFittedToItsBounds)
{
    const std::string description = FixtureWith("piece-icon-drawn", "", "");
    const std::string out = fs::path(description).parent_path().string() + "/out";
    DataBuilder builder;
    ASSERT_TRUE(builder.BuildDescription(description, out)) << builder.Error();

    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(out + "/pieces.assets", SerializedFile::kFileCacheBlockSize, 4, 0));
    ReferenceTablePersistentManager references;
    Texture2D* texture = dynamic_pptr_cast<Texture2D>(file.ReadObject(6, 40012, kCreateObjectDefault, true));
    ASSERT_NE(nullptr, texture);
    ASSERT_EQ(kSize, texture->GetImageWidth());
    ASSERT_EQ(kSize, texture->GetImageHeight());
    ASSERT_EQ(kTexFormatRGBA32, texture->GetTextureFormat());

    const std::vector<Box> boxes = FixtureBoxes();
    const Fit fit = FitOf(boxes);

    // The background at the corners.
    for (int corner = 0; corner < 4; ++corner)
    {
        const uint8_t* pixel = Pixel(*texture, corner & 1 ? kSize - 1 : 0, corner & 2 ? kSize - 1 : 0);
        EXPECT_EQ(std::vector<int>(kBackground, kBackground + 4), std::vector<int>(pixel, pixel + 4)) << "corner " << corner;
    }

    // The silhouette spans the boxes' projected corners, centred: the pixels that are not the
    // background lie within them, and reach to within a pixel of each side.
    int left = kSize, right = -1, bottom = kSize, top = -1;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (!std::equal(kBackground, kBackground + 4, Pixel(*texture, x, y)))
                left = std::min(left, x), right = std::max(right, x), bottom = std::min(bottom, y), top = std::max(top, y);
    const float halfWidth = (fit.maxX - fit.minX) * fit.scale / 2, halfHeight = (fit.maxY - fit.minY) * fit.scale / 2;
    EXPECT_NEAR(kSize / 2.0f - halfWidth, float(left), 1.0f);
    EXPECT_NEAR(kSize / 2.0f + halfWidth, float(right + 1), 1.0f);
    EXPECT_NEAR(kSize / 2.0f - halfHeight, float(bottom), 1.0f);
    EXPECT_NEAR(kSize / 2.0f + halfHeight, float(top + 1), 1.0f);
    EXPECT_NEAR(kSize * (1 - 2 * kPieceIconMargin), std::max(right + 1 - left, top + 1 - bottom), 1.0f)
        << "the larger extent fills the picture less its margins";

    // The centre pixel, and the middles of the faces the camera sees: each in the colour of the
    // face that the test's own ray meets first (the red box hides part of the tinted one).
    struct Probe
    {
        const char* name;
        Vector3f point;
    };
    const Probe probes[] = {
        {"red top", Vector3f(5.0f, 0.5f, 0.0f)},   {"red +x side", Vector3f(5.5f, 0.0f, 0.0f)},
        {"red -z side", Vector3f(5.0f, 0.0f, -0.5f)}, {"tinted top", Vector3f(5.0f, 0.25f, 1.5f)},
        {"tinted +x side", Vector3f(5.5f, 0.0f, 1.5f)},
    };
    std::vector<std::pair<std::string, std::pair<int, int>>> pixels = {{"centre", {kSize / 2, kSize / 2}}};
    for (const Probe& probe : probes)
    {
        const float x = kSize / 2.0f + (Dot(probe.point, kPieceIconRight) - (fit.minX + fit.maxX) / 2) * fit.scale;
        const float y = kSize / 2.0f + (Dot(probe.point, kPieceIconUp) - (fit.minY + fit.maxY) / 2) * fit.scale;
        pixels.push_back({probe.name, {int(std::floor(x)), int(std::floor(y))}});
    }
    int lit = 0;
    for (const auto& probe : pixels)
    {
        SCOPED_TRACE(probe.first);
        float expected[3];
        bool hit = false;
        ExpectedColour(boxes, fit, probe.second.first, probe.second.second, expected, hit);
        lit += hit;
        const uint8_t* pixel = Pixel(*texture, probe.second.first, probe.second.second);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(expected[c], float(pixel[c]), 1.0f) << "channel " << c;
        EXPECT_EQ(255, pixel[3]);
    }
    EXPECT_EQ(6, lit) << "every probe lies on the piece";

    // Turned, for a tab that shows its slots turned: the same picture half a turn round.
    const std::string turnedDescription =
        FixtureWith("piece-icon-turned", R"("background": [10, 20, 30, 255]})", R"("background": [10, 20, 30, 255], "turned": true})");
    const std::string turnedOut = fs::path(turnedDescription).parent_path().string() + "/out";
    ASSERT_TRUE(builder.BuildDescription(turnedDescription, turnedOut)) << builder.Error();
    SerializedFile turnedFile;
    ASSERT_TRUE(turnedFile.InitializeRead(turnedOut + "/pieces.assets", SerializedFile::kFileCacheBlockSize, 4, 0));
    Texture2D* turned = dynamic_pptr_cast<Texture2D>(turnedFile.ReadObject(6, 40112, kCreateObjectDefault, true));
    ASSERT_NE(nullptr, turned);
    int differing = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            differing += !std::equal(Pixel(*texture, x, y), Pixel(*texture, x, y) + 4, Pixel(*turned, kSize - 1 - x, kSize - 1 - y));
    EXPECT_EQ(0, differing);
    DestroySingleObject(turned);
    DestroySingleObject(texture);
}

TEST(PieceIcons, ABadPieceReferenceStopsTheBuildNamingTheTextureAndThePiece)
{
    const std::string icon = R"("source": {"prefab": "Piece", "size": 96, "background": [10, 20, 30, 255]})";
    struct Case
    {
        const char* name;
        std::string from, to;
        const char* error;
    };
    const Case cases[] = {
        {"missing prefab", icon, R"("source": {"prefab": "Ghost"})",
         "object 'Piece Icon' (Texture2D): source prefab 'Ghost': no object of that name in this description"},
        {"prefab without a mesh", icon, R"("source": {"prefab": "Marker"})",
         "object 'Piece Icon' (Texture2D): source prefab 'Marker': holds no mesh to draw"},
        {"not a game object", icon, R"("source": {"prefab": "Red Material"})",
         "source prefab 'Red Material': is a Material, not a game object"},
        {"no prefab named", icon, R"("source": {"size": 64})", "'source': needs a string 'prefab'"},
        {"bad size", icon, R"("source": {"prefab": "Piece", "size": 4})", "'size' must be a whole number from 8 to 1024"},
        {"bad frame", icon, R"("source": {"prefab": "Piece", "frame": {"min": [0, 0]}})", "'frame' must be"},
        {"unknown member", icon, R"("source": {"prefab": "Piece", "colour": 1})", "unknown member 'colour'"},
        {"turned not a flag", icon, R"("source": {"prefab": "Piece", "turned": 1})", "'turned' must be true or false"},
        {"not a texture", R"("source": "box.mesh")", R"("source": {"prefab": "Piece"})",
         "object 'Box Mesh' (Mesh): only a Texture2D's 'source' may name a piece to draw"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string description = FixtureWith("piece-icon-refused", c.from, c.to);
        DataBuilder builder;
        EXPECT_FALSE(builder.BuildDescription(description, fs::path(description).parent_path().string() + "/out"));
        EXPECT_EQ(0u, builder.Error().find(description + ": ")) << "names the description: " << builder.Error();
        EXPECT_NE(std::string::npos, builder.Error().find(c.error)) << builder.Error();
    }
}

namespace
{
bool HoldsAMesh(const nlohmann::json& node)
{
    for (const nlohmann::json& component : node.value("components", nlohmann::json::array()))
        if (component.value("class", "") == "MeshFilter")
            return true;
    for (const nlohmann::json& child : node.value("children", nlohmann::json::array()))
        if (HoldsAMesh(child))
            return true;
    return false;
}

// Every palette item, with the name of the tab that holds it.
void CollectPaletteItems(const nlohmann::json& node, std::vector<std::pair<std::string, nlohmann::json>>& items)
{
    for (const nlohmann::json& component : node.value("components", nlohmann::json::array()))
        if (component.contains("fields") && component["fields"].contains("items"))
            for (const nlohmann::json& item : component["fields"]["items"])
                items.push_back({node.value("gameObject", ""), item});
    for (const nlohmann::json& child : node.value("children", nlohmann::json::array()))
        CollectPaletteItems(child, items);
}
} // namespace

// The shipped palettes: each item whose piece holds a mesh shows the picture drawn from that very
// piece (so that no tile shows another piece's picture); a piece without one keeps its tab's
// shared icon, read from a file. The special tab shows its slots turned, so its pictures are
// drawn turned.
TEST(PieceIcons, EveryShippedPaletteItemShowsAPictureOfItsOwnPiece)
{
    const char* source = std::getenv("MIREL_SOURCE_DIR");
    const nlohmann::json description =
        nlohmann::json::parse(Read(std::string(source ? source : ".") + "/Content/Resources/GameResources.resources.json"));
    std::map<std::string, nlohmann::json> byName;
    std::vector<std::pair<std::string, nlohmann::json>> items;
    for (const nlohmann::json& entry : description["objects"])
    {
        if (entry.contains("gameObject"))
        {
            byName[entry["gameObject"].get<std::string>()] = entry;
            CollectPaletteItems(entry, items);
        }
        else if (entry.contains("name"))
            byName[entry["name"].get<std::string>()] = entry;
    }
    ASSERT_EQ(91u, items.size());
    std::set<std::string> sharedIconPieces;
    for (const auto& tabAndItem : items)
    {
        const nlohmann::json& item = tabAndItem.second;
        const std::string piece = item["prefab"]["ref"].get<std::string>();
        SCOPED_TRACE(piece);
        ASSERT_TRUE(byName.count(piece));
        EXPECT_TRUE(item["altIcon"].is_null());
        const nlohmann::json& icon = byName[item["icon"]["ref"].get<std::string>()];
        EXPECT_EQ("Texture2D", icon.value("class", ""));
        if (HoldsAMesh(byName[piece]))
        {
            ASSERT_TRUE(icon["source"].is_object()) << icon.dump();
            EXPECT_EQ(piece, icon["source"].value("prefab", ""));
            EXPECT_EQ(tabAndItem.first == "SpecialTab", icon["source"].value("turned", false)) << tabAndItem.first;
        }
        else
        {
            EXPECT_TRUE(icon["source"].is_string()) << icon.dump();
            sharedIconPieces.insert(piece);
        }
    }
    EXPECT_EQ(std::set<std::string>{"PointMarker"}, sharedIconPieces);
}
