// The ScriptFieldKinds descriptions: the builder writes a script field of every kind, references
// into another description of the same build by name and by local ID among them, and refuses a bad
// value of each kind naming the file, the object and the field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/TestSupport/UniqueTempPath.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace
{
// Reads a fixture from the source checkout, or from the working directory when the variable is
// unset. A file that can't be opened ends in a parse exception from the JSON library, which fails
// the test. The result is the caller's own copy, so a test can edit it without touching the
// fixture on disk.
json Fixture(const char* file)
{
    const char* source = std::getenv("MIREL_SOURCE_DIR");
    std::ifstream input(std::string(source ? source : ".") + "/Tests/Fixtures/Scenes/ScriptFieldKinds/" + file);
    json description;
    input >> description;
    return description;
}

// Returns a reference into the given scene, so writing through it edits that scene, and it must
// not be used after the scene is gone or its objects are replaced. A description without the
// behaviour throws, so a renamed fixture object can't make a test pass on an unedited scene.
json& BehaviourFields(json& scene)
{
    for (json& object : scene["objects"])
        if (object["name"] == "Kinds Behaviour")
            return object["fields"];
    throw std::runtime_error("no behaviour in the description");
}

// Builds the two descriptions in one folder; the builder's error, or "" on success.
std::string BuildKinds(const json& kinds, const json& shared, const fs::path& folder)
{
    // Clearing the folder first lets one path serve many builds: no input or output of an earlier
    // case is left for this one to pick up.
    fs::remove_all(folder);
    fs::create_directories(folder / "in");
    // Each stream is a temporary that closes at the end of its statement, so both files are fully
    // written before the builder reads them.
    std::ofstream(folder / "in" / "kinds.json") << kinds.dump(2);
    std::ofstream(folder / "in" / "shared.json") << shared.dump(2);
    DataBuilder builder;
    builder.SetManagedDataFolder(MIREL_TEST_DATA_DIR);
    return builder.BuildFolder((folder / "in").string(), (folder / "out").string()) ? "" : builder.Error();
}
} // namespace

TEST(DataBuilderScriptKinds, TheDescriptionNamingAnotherFileIsBuiltAfterItAndPointsIntoIt)
{
    // "kinds.json" sorts before "shared.json", whose objects it names.
    const fs::path folder = UniqueTempPath("databuilder-kinds-ok");
    // An empty error is itself the proof of the order: looking up a name in the other file needs
    // that file's description built first, and plain name order would build this one too early.
    ASSERT_EQ(BuildKinds(Fixture("kinds.json"), Fixture("shared.json"), folder), "");
    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead((folder / "out" / "level0").string(), SerializedFile::kFileCacheBlockSize, 4, 0));
    EXPECT_EQ(file.GetClassID(6), 114);
    // An ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(file.GetExternalRefs().size(), 1u);
    EXPECT_EQ(file.GetExternalRefs()[0].pathName, "shared.assets");
}

// Puts one bad value at a time into a description that otherwise builds, so the error can only
// come from that value. The expected texts also fix how a field is spelled: members joined by
// dots, list elements by index from zero, as in leafArray[0].label.
TEST(DataBuilderScriptKinds, ABadValueOfEachKindStopsTheBuildNamingFileObjectAndField)
{
    struct Case
    {
        const char* label;
        std::vector<std::string> path; // inside the behaviour's fields; an empty last part appends
        json value;
        const char* message;
    };
    // Each inner brace list of string-led pairs becomes a JSON object, so this is a list of two
    // keys. Key 0 is at time 1 and key 1 at 0.5, which puts key 1 too early.
    const json disorderedKeys = json::array({{{"time", 1}, {"value", 0}}, {{"time", 0.5}, {"value", 1}}});
    // The reference cases cover both ways to name a file, by path or by number, where 1 is the
    // first external, shared.assets. In the targets case element 0 is null and the error is about
    // element 1, so a null reference is accepted.
    const std::vector<Case> cases = {
        {"curve wrap code", {"curve", "m_PreInfinity"}, 5,
         "field 'curve.m_PreInfinity': a wrap code is 0 (ping-pong), 1 (loop) or 2 (clamp), got 5"},
        {"curve keys out of order", {"curve", "m_Curve"}, disorderedKeys,
         "field 'curve.m_Curve': key 1 lies before key 0: keys are given in time order"},
        {"curve key time of the wrong kind", {"curve", "m_Curve"}, json::array({{{"time", "soon"}}}),
         "field 'curve.m_Curve[0].time': expected a number"},
        {"gradient key count", {"gradient", "m_NumColorKeys"}, 300, "field 'gradient.m_NumColorKeys': value 300 is out of range"},
        {"style member", {"style", "m_FontSize"}, "big", "field 'style.m_FontSize': expected an integer"},
        {"style state member", {"style", "m_Hover", "m_Glow"}, 1, "field 'style.m_Hover.m_Glow': the class has no such field"},
        {"offset member", {"offset", "m_Left"}, 1.5, "field 'offset.m_Left': expected an integer"},
        {"layer mask", {"mask", "m_Bits"}, -1, "field 'mask.m_Bits': value -1 is out of range"},
        {"byte enum", {"byteEnum"}, 300, "field 'byteEnum': value 300 is out of range"},
        {"int enum", {"intEnum"}, "Five", "field 'intEnum': expected an integer"},
        {"nested class member", {"leaf", "value"}, "eleven", "field 'leaf.value': expected an integer"},
        {"class array element", {"leafArray"}, json::array({{{"label", 5}}}), "field 'leafArray[0].label': expected a string"},
        {"class list of the wrong kind", {"leafList"}, json::object({{"value", 1}}), "field 'leafList': expected an array"},
        // chain is walked at depth 1; the class at depth 8 ends its walk at its nested-class field.
        {"below the nesting limit", {"chain", "next", "next", "next", "next", "next", "next", "next", "next"}, {{"a", 9}},
         "field 'chain.next.next.next.next.next.next.next.next': the class has no such field"},
        {"a struct of the game's own", {"record"}, {{"x", 1}}, "field 'record': the class has no such field"},
        {"value array element", {"points"}, json::array({{{"x", 1}, {"w", 2}}}), "field 'points[0].w': the class has no such field"},
        {"name missing from the other file", {"otherTarget"}, {{"file", "shared.assets"}, {"ref", "Nobody"}},
         "field 'otherTarget': no object named 'Nobody' in 'shared.assets'"},
        {"other file's object of another class", {"otherTarget"}, {{"file", "shared.assets"}, {"ref", "Shared Material"}},
         "field 'otherTarget': the referenced object is a Material, not a GameObject"},
        {"local ID missing from the other file", {"otherMaterial"}, {{"file", 1}, {"pathID", 8}},
         "field 'otherMaterial': 'shared.assets' holds no object of local ID 8"},
        {"file that is no external", {"otherTarget"}, {{"file", "elsewhere.assets"}, {"ref", "Shared Target"}},
         "field 'otherTarget': file \"elsewhere.assets\" is not one of this description's external references"},
        {"reference array element of another class", {"targets"}, json::array({nullptr, {{"file", 1}, {"ref", "Shared Material"}}}),
         "field 'targets[1]': the referenced object is a Material, not a GameObject"},
        {"local object of another class", {"localTarget"}, {{"ref", "Kinds Script"}},
         "field 'localTarget': the referenced object is missing from this description or is not a GameObject"},
    };
    const fs::path folder = UniqueTempPath("databuilder-kinds-bad");
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        // Loaded anew for each case, so that one bad value doesn't carry over into the next.
        json kinds = Fixture("kinds.json");
        // Walks down to the parent of the last path part and assigns there, replacing the value or
        // adding a member that was missing. For curve, m_PreInfinity the loop takes one step to
        // curve and the assignment sets m_PreInfinity to 5; for a single part such as record the
        // loop doesn't run. A path needs at least one part, since back() reads it.
        json* target = &BehaviourFields(kinds);
        for (size_t i = 0; i + 1 < test.path.size(); ++i)
            target = &(*target)[test.path[i]];
        (*target)[test.path.back()] = test.value;
        const std::string error = BuildKinds(kinds, Fixture("shared.json"), folder);
        // The file and object are the same in every case, so they are added here and the table's
        // messages start at the field. A build that wrongly succeeds gives an empty error, which
        // fails this check too.
        EXPECT_NE(error.find("kinds.json: object 'Kinds Behaviour' (MonoBehaviour): " + std::string(test.message)), std::string::npos)
            << error;
    }
}

TEST(DataBuilderScriptKinds, ANameInAFileNoDescriptionOfTheBuildWritesIsRefused)
{
    json kinds = Fixture("kinds.json");
    // The order matters: the second entry is what file number 2 refers to further down.
    kinds["externals"] = json::array({"shared.assets", "Library/elsewhere"});
    // A name has to be looked up among the objects of the file, which is possible only if this
    // build wrote it.
    BehaviourFields(kinds)["otherMaterial"] = {{"file", "Library/elsewhere"}, {"ref", "Any"}};
    const std::string error = BuildKinds(kinds, Fixture("shared.json"), UniqueTempPath("databuilder-kinds-unbuilt"));
    EXPECT_NE(error.find("field 'otherMaterial': no description built before this one writes 'Library/elsewhere', so 'Any' "
                         "cannot be found in it"),
              std::string::npos)
        << error;
    // By local ID, an object of a file not built here is taken as the field's class says.
    BehaviourFields(kinds)["otherMaterial"] = {{"file", 2}, {"pathID", 40}};
    // The added external is still in the description, so only the form of the reference has
    // changed between the refused build and this one.
    EXPECT_EQ(BuildKinds(kinds, Fixture("shared.json"), UniqueTempPath("databuilder-kinds-unbuilt")), "");
}

// A description whose objects all lie in an included piece (as the play scene's do) is ordered by
// the names the piece gives into the other file: built after it, it finds the named objects.
TEST(DataBuilderScriptKinds, TheNamesOfAnIncludedPieceOrderItsDescriptionAfterTheFileTheyName)
{
    json kinds = Fixture("kinds.json");
    // The objects are copied into the piece before the next line empties the list they come from.
    json piece = {{"objects", kinds["objects"]}};
    kinds["objects"] = json::array();
    kinds["include"] = "kinds.include.json";
    const fs::path folder = UniqueTempPath("databuilder-kinds-piece");
    fs::remove_all(folder);
    fs::create_directories(folder / "in");
    std::ofstream(folder / "in" / "kinds.json") << kinds.dump(2);
    // The piece lies beside the description, which includes it by its bare file name.
    std::ofstream(folder / "in" / "kinds.include.json") << piece.dump(2);
    std::ofstream(folder / "in" / "shared.json") << Fixture("shared.json").dump(2);
    DataBuilder builder;
    builder.SetManagedDataFolder(MIREL_TEST_DATA_DIR);
    ASSERT_TRUE(builder.BuildFolder((folder / "in").string(), (folder / "out").string())) << builder.Error();
    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead((folder / "out" / "level0").string(), SerializedFile::kFileCacheBlockSize, 4, 0));
    // The same results as when the objects stand in the description itself: moving them into a
    // piece changes neither the class at local ID 6 nor the external references.
    EXPECT_EQ(file.GetClassID(6), 114);
    ASSERT_EQ(file.GetExternalRefs().size(), 1u);
    EXPECT_EQ(file.GetExternalRefs()[0].pathName, "shared.assets");
}
