// The built-in level set against the editor's piece catalogue: every piece the catalogue offers
// and every goal kind a level record holds is used by at least one level the game ships. The set
// is what the game itself lists: the levels of the pack list and those of the downloadable
// catalogue, read from the game's content.
#include "Tests/Game/ShippedRunReaders.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const fs::path kResources = fs::path(MIREL_SOURCE_DIR_FOR_TESTS) / "Content" / "Resources";

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The text inside each <tag>...</tag> of `text`, in order.
std::vector<std::string> ElementTexts(const std::string& text, const std::string& tag)
{
    std::vector<std::string> found;
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at))
    {
        const size_t begin = at + open.size();
        const size_t end = text.find(close, begin);
        if (end == std::string::npos)
            break;
        found.push_back(text.substr(begin, end - begin));
        at = end + close.size();
    }
    return found;
}

nlohmann::json GameResources()
{
    return nlohmann::json::parse(ReadFile(kResources / "GameResources.resources.json"), nullptr, false);
}

// The piece names of the catalogue prefab's ThemeLoader, in its order.
std::vector<std::string> CataloguePieces(const nlohmann::json& resources)
{
    std::vector<std::string> pieces;
    if (!resources.is_object() || !resources.contains("objects"))
        return pieces;
    for (const nlohmann::json& object : resources["objects"])
    {
        if (object.value("gameObject", "") != "PieceCatalogue" || !object.contains("components"))
            continue;
        for (const nlohmann::json& component : object["components"])
            if (component.value("name", "") == "ThemeLoader" && component.contains("fields") && component["fields"].contains("pieces"))
                for (const nlohmann::json& piece : component["fields"]["pieces"])
                    if (piece.is_object() && piece.contains("ref"))
                        pieces.push_back(piece["ref"].get<std::string>());
    }
    return pieces;
}

// The resource paths of the shipped level set, under Levels/: the pack list's levels, then the
// downloadable catalogue's ("DLC/<pack>/<level>").
std::vector<std::string> BuiltInLevelPaths()
{
    std::vector<std::string> levels;
    const std::string packList = ReadFile(kResources / "Levels" / "PackList.xml");
    for (const auto& tag : ShippedRun::StartTags(packList, {"Level"}))
    {
        const std::string name = ShippedRun::AttributeValue(tag.second, "Name");
        if (!name.empty())
            levels.push_back(name);
    }
    const std::string catalogue = ReadFile(kResources / "Levels" / "DlcCatalogue.txt");
    for (const std::string& record : ElementTexts(catalogue, "Group"))
    {
        const std::vector<std::string> name = ElementTexts(record, "Name");
        if (name.empty())
            continue;
        for (const std::string& level : ElementTexts(record, "Level"))
            levels.push_back("DLC/" + name[0] + "/" + level);
    }
    return levels;
}

// The pieces a level text places: its tiles (ground and ceiling), obstacles, decorations and
// specials by type, and the point marker each of its ground points stands on.
std::set<std::string> PiecesOf(const std::string& text)
{
    std::set<std::string> pieces;
    for (const auto& tag : ShippedRun::StartTags(text, {"Tile", "Obstacle", "Decoration", "Special"}))
    {
        const std::string type = ShippedRun::AttributeValue(tag.second, "Type");
        if (!type.empty())
            pieces.insert(type);
    }
    if (text.find("<Point ") != std::string::npos)
        pieces.insert("PointMarker");
    return pieces;
}

// The goal kinds of the level record, as the level text names them.
const char* const kGoalKinds[] = {"Bronze", "Silver", "Gold", "CountGoal", "BonusGoal"};

// A goal kind is used when the level gives it a value: a count or a time that is not zero.
bool UsesGoal(const std::string& text, const std::string& kind)
{
    const auto tags = ShippedRun::StartTags(text, {kind});
    if (tags.empty())
        return false;
    for (const char* attribute : {"First", "Second"})
    {
        const std::string value = ShippedRun::AttributeValue(tags.front().second, attribute);
        if (!value.empty() && std::atoi(value.c_str()) > 0)
            return true;
    }
    return false;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}
} // namespace

TEST(LevelCatalogueCoverage, EveryListedLevelShipsAsAResource)
{
    const nlohmann::json resources = GameResources();
    ASSERT_TRUE(resources.is_object() && resources.contains("resources"));
    std::set<std::string> shipped;
    for (const nlohmann::json& entry : resources["resources"])
        shipped.insert(entry.value("path", ""));
    const std::vector<std::string> levels = BuiltInLevelPaths();
    ASSERT_FALSE(levels.empty());
    std::vector<std::string> missing;
    for (const std::string& level : levels)
        if (!shipped.count("Levels/" + level) || !fs::is_regular_file(kResources / "Levels" / (level + ".xml")))
            missing.push_back(level);
    EXPECT_TRUE(missing.empty()) << "listed levels without a level text among the game's resources: " << Joined(missing);
}

TEST(LevelCatalogueCoverage, EveryCataloguePieceAndGoalKindIsUsedByABuiltInLevel)
{
    const std::vector<std::string> catalogue = CataloguePieces(GameResources());
    // The editor offers the ground, ceiling, decoration, obstacle and special pieces of three themes.
    ASSERT_GE(catalogue.size(), 30u) << "the piece catalogue was not found among the game's resources";

    std::set<std::string> used;
    std::map<std::string, bool> goalUsed;
    const std::vector<std::string> levels = BuiltInLevelPaths();
    ASSERT_FALSE(levels.empty());
    for (const std::string& level : levels)
    {
        const std::string text = ReadFile(kResources / "Levels" / (level + ".xml"));
        ASSERT_FALSE(text.empty()) << level;
        const std::set<std::string> pieces = PiecesOf(text);
        used.insert(pieces.begin(), pieces.end());
        for (const char* kind : kGoalKinds)
            goalUsed[kind] = goalUsed[kind] || UsesGoal(text, kind);
    }

    std::vector<std::string> unusedPieces, unknownPieces, unusedGoals;
    for (const std::string& piece : catalogue)
        if (!used.count(piece))
            unusedPieces.push_back(piece);
    // A level naming a piece the catalogue lacks would build without it.
    const std::set<std::string> offered(catalogue.begin(), catalogue.end());
    for (const std::string& piece : used)
        if (!offered.count(piece))
            unknownPieces.push_back(piece);
    for (const char* kind : kGoalKinds)
        if (!goalUsed[kind])
            unusedGoals.push_back(kind);
    EXPECT_TRUE(unusedPieces.empty()) << "catalogue pieces no built-in level uses: " << Joined(unusedPieces);
    EXPECT_TRUE(unknownPieces.empty()) << "pieces the levels name that the catalogue lacks: " << Joined(unknownPieces);
    EXPECT_TRUE(unusedGoals.empty()) << "goal kinds no built-in level uses: " << Joined(unusedGoals);
}
