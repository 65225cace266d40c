// Descriptions with script components: the builder reads a behaviour's fields through its script
// class and stops, naming file, object and field, on a member the class does not serialize or a
// value of the wrong kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/UniqueTempPath.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace
{
// getenv returns null for a variable that is not set, and a std::string cannot be built from null,
// so the fallback is ".". Paths built on the result are then relative to the working directory.
std::string FromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : ".";
}

// The path is a macro fixed at compile time, unlike the source folder, which is looked up in the
// environment at run time. The tests hand it to the builder as its managed data folder.
std::string TestDataFolder()
{
    return MIREL_TEST_DATA_DIR;
}

// Parses the fixture anew on each call, so a test can change its copy without affecting another
// test or the next pass of a loop.
json SceneDescription()
{
    std::ifstream input(FromEnvironment("MIREL_SOURCE_DIR") + "/Tests/Fixtures/Scenes/ScriptFields/scene.json");
    json scene;
    // A file that could not be opened reads as empty input, on which the parser throws, so a wrong
    // source folder ends the test here instead of giving an empty scene.
    input >> scene;
    return scene;
}

// Returns a reference into the given scene, so assigning through it edits the description itself.
// The first object with the name wins. Appending to "objects" may move the elements, so don't keep
// the reference across a push_back.
json& ObjectNamed(json& scene, const std::string& name)
{
    for (json& object : scene["objects"])
        if (object["name"] == name)
            return object;
    throw std::runtime_error("no object " + name);
}

// Writes the description into a fresh folder and builds it; the builder's error, or "" on success.
std::string Build(const json& description, const char* folderName, bool withManagedFolder = true)
{
    // Tests that open the output call UniqueTempPath again with the same name and count on getting
    // this same path back.
    const fs::path folder = UniqueTempPath(folderName);
    // Loops call this repeatedly with one folder name, so what an earlier pass wrote has to go
    // before the next build.
    fs::remove_all(folder);
    fs::create_directories(folder / "in");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the builder reads it.
    std::ofstream(folder / "in" / "scene.json") << description.dump(2);
    DataBuilder builder;
    if (withManagedFolder)
        builder.SetManagedDataFolder(TestDataFolder());
    // Success becomes the empty string, so a test that compares the result with "" prints the
    // builder's own message when the build fails.
    if (builder.BuildFolder((folder / "in").string(), (folder / "out").string()))
        return "";
    return builder.Error();
}
} // namespace

TEST(DataBuilderScripts, TheScriptFieldsSceneBuildsIntoAFileWithItsBehaviour)
{
    const fs::path out = UniqueTempPath("databuilder-scripts-ok");
    fs::remove_all(out);
    ASSERT_EQ(Build(SceneDescription(), "databuilder-scripts-ok"), "");
    SerializedFile file;
    // The builder was given "out" as its target folder, and "level0" is the file it writes there.
    // The assertion ends the test if the file cannot be read, before any class ID is asked for.
    ASSERT_TRUE(file.InitializeRead((out / "out" / "level0").string(), SerializedFile::kFileCacheBlockSize, 4, 0));
    EXPECT_EQ(file.GetClassID(6), 114);
    EXPECT_EQ(file.GetClassID(5), 115);
}

TEST(DataBuilderScripts, AMemberTheScriptDoesNotSerializeOrOfTheWrongKindStopsTheBuild)
{
    struct Case
    {
        const char* label;
        const char* member;
        // Held as json so that one table can carry numbers, strings, booleans, arrays and nested
        // objects.
        json value;
        const char* error; // after "<file>: object 'Truck Script' (MonoBehaviour): "
    };
    // The expected texts also fix how a nested place is written: a dot before a member and a
    // zero-based index in brackets. In {1, "x"} the first element is valid, so the error names
    // m_Checkpoints[1]; in m_Driver the valid m_Seat is passed over and m_Age is named.
    const Case cases[] = {
        {"unknown member", "m_Wheels", 4, "field 'm_Wheels': the class has no such field"},
        {"NonSerialized field", "m_RuntimeOnly", 1, "field 'm_RuntimeOnly': the class has no such field"},
        {"string for an int", "m_Lives", "three", "field 'm_Lives': expected an integer, got \"three\""},
        {"number for a string", "m_Title", 5, "field 'm_Title': expected a string, got 5"},
        {"bad array element", "m_Checkpoints", json::array({1, "x"}), "field 'm_Checkpoints[1]': expected an integer, got \"x\""},
        {"array for a list", "m_Tags", "red", "field 'm_Tags': expected an array, got \"red\""},
        {"bad nested member", "m_Driver", json({{"m_Seat", 1}, {"m_Age", 3}}), "field 'm_Driver.m_Age': the class has no such field"},
        {"bad element of a class list", "m_Passengers", json::array({json({{"m_Seat", true}})}),
         "field 'm_Passengers[0].m_Seat': expected an integer, got true"},
        {"reference of another class", "m_Target", json({{"ref", "Truck Transform"}}),
         "field 'm_Target': the referenced object is missing from this description or is not a GameObject"},
        {"vector without its fields", "m_Start", 3, "field 'm_Start': expected an object with the fields of Vector3f, got 3"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        json scene = SceneDescription();
        // Indexing adds the member if the description lacks it and replaces it otherwise, so
        // unknown and known fields go through the same line. The rest of the scene stays as in the
        // fixture.
        ObjectNamed(scene, "Truck Script")["fields"][test.member] = test.value;
        const std::string error = Build(scene, "databuilder-scripts-bad");
        // Searched for rather than compared whole, because the message starts with the path of the
        // temporary folder in front of scene.json.
        EXPECT_NE(error.find("scene.json: object 'Truck Script' (MonoBehaviour): " + std::string(test.error)), std::string::npos)
            << error;
    }
}

TEST(DataBuilderScripts, AMissingScriptClassOrManagedFolderIsNamed)
{
    json scene = SceneDescription();
    ObjectNamed(scene, "Script")["fields"]["m_ClassName"] = "NoSuchScript";
    // Replaces the whole field set, leaving just the script reference, so no other field of the
    // behaviour can be what stops the build.
    ObjectNamed(scene, "Truck Script")["fields"] = {{"m_Script", {{"ref", "Script"}}}};
    EXPECT_NE(Build(scene, "databuilder-scripts-noclass")
                  .find("object 'Truck Script' (MonoBehaviour): field 'm_Script': no script class 'MirelTests.NoSuchScript' in "
                        "assembly 'MirelTestScripts.dll'"),
              std::string::npos);
    // The scene is the unchanged fixture, which builds in the first test. The missing managed
    // folder is the one difference, so the error must come from it.
    EXPECT_NE(Build(SceneDescription(), "databuilder-scripts-nofolder", false)
                  .find("scene.json: describes scripts, but the builder was given no data folder with the managed assemblies"),
              std::string::npos);
}

TEST(DataBuilderScripts, AMisnamedScriptClassGivesOnlyTheMessageThatNamesClassAndAssembly)
{
    json scene = SceneDescription();
    ObjectNamed(scene, "Script")["fields"]["m_ClassName"] = "TruckScirpt";
    // Has to exist before the build starts, since the loop below looks through the messages logged
    // while it runs.
    LogCapture log;
    const std::string error = Build(scene, "databuilder-scripts-misnamed");
    EXPECT_NE(error.find("scene.json: object 'Truck Script' (MonoBehaviour): field 'm_Script': no script class "
                         "'MirelTests.TruckScirpt' in assembly 'MirelTestScripts.dll'"),
              std::string::npos)
        << error;
    // The player's warning for a script whose class is missing says nothing useful here.
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(std::string::npos, entry.message.find("does not match the file name")) << entry.message;
}

TEST(DataBuilderScripts, AnAssemblyListWithoutTheFirstPassSlotGetsItBackWithANote)
{
    // Written with the bare file name for readability. The comparison below cuts off "scene.json:
    // " and puts the full path of the description in its place.
    const std::string note = "scene.json: object 'MonoManager' (MonoManager): field 'm_AssemblyNames': slot 1 is kept empty "
                             "for the engine's first-pass assembly, so 'MirelTestScripts.dll' moves to slot 2 (and any names "
                             "after it one slot on)";
    // A note is expected when slot 1 holds an assembly other than the first-pass one:
    // {"MirelEngine.dll", "MirelTestScripts.dll"} has the scripts in slot 1, so they move to slot
    // 2. An empty slot 1, the first-pass assembly itself, or a list that ends after slot 0 needs
    // no change and gives no note.
    const struct
    {
        const char* label;
        json names;
        bool mended;
    } cases[] = {
        {"script assembly in slot 1", json::array({"MirelEngine.dll", "MirelTestScripts.dll"}), true},
        {"names after it too", json::array({"MirelEngine.dll", "MirelTestScripts.dll", "Other.dll"}), true},
        {"empty slot kept", json::array({"MirelEngine.dll", "", "MirelTestScripts.dll"}), false},
        {"first-pass assembly named", json::array({"MirelEngine.dll", "MirelEngine-firstpass.dll", "MirelTestScripts.dll"}), false},
        {"engine only", json::array({"MirelEngine.dll"}), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        json scene = SceneDescription();
        scene["objects"].push_back({{"name", "MonoManager"},
                                    {"class", "MonoManager"},
                                    {"localID", 1006},
                                    {"fields", {{"m_Scripts", json::array({{{"ref", "Script"}}})}, {"m_AssemblyNames", c.names}}}});
        // The steps of Build are repeated here because it returns just the error text, while the
        // notes have to be read from the builder after a successful build.
        const fs::path folder = UniqueTempPath("databuilder-scripts-slot");
        fs::remove_all(folder);
        fs::create_directories(folder / "in");
        std::ofstream(folder / "in" / "scene.json") << scene.dump(2);
        DataBuilder builder;
        builder.SetManagedDataFolder(TestDataFolder());
        ASSERT_TRUE(builder.BuildFolder((folder / "in").string(), (folder / "out").string())) << builder.Error();
        // The whole list is compared, so a mended case must give exactly one note and the others
        // none. The text is the same with "Other.dll" behind the scripts, as the note names just
        // the first assembly that moves.
        const std::vector<std::string> expected =
            c.mended ? std::vector<std::string>{(folder / "in" / "scene.json").string() + ": " +
                                                note.substr(std::string("scene.json: ").size())}
                     : std::vector<std::string>{};
        EXPECT_EQ(expected, builder.Notes());
    }
}

// A pair and a ring of three behaviours whose script fields name the next of their group (the last
// naming the first): every link but the last points forward in the description.
json LinkedDescription()
{
    json objects = json::array();
    objects.push_back({{"name", "Link Script"},
                       {"class", "MonoScript"},
                       {"localID", 1},
                       {"fields",
                        {{"m_Name", "SceneLink"},
                         {"m_ClassName", "SceneLink"},
                         {"m_Namespace", "MirelTests"},
                         {"m_AssemblyName", "MirelTestScripts.dll"}}}});
    // Counts on across both groups: the pair gets 2 and 3, the ring 4, 5 and 6. The table of links
    // in the test below depends on this numbering, and so on the order of the groups.
    int localID = 2;
    // The remainder closes each group: in the ring, member 2 names (2 + 1) % 3 = 0, so "Ring 2"
    // points back to "Ring 0".
    for (const auto& group : {std::make_pair("Pair", 2), std::make_pair("Ring", 3)})
        for (int member = 0; member < group.second; ++member)
            objects.push_back({{"name", std::string(group.first) + " " + std::to_string(member)},
                               {"class", "MonoBehaviour"},
                               {"localID", localID++},
                               {"fields",
                                {{"m_Enabled", 1},
                                 {"m_Script", {{"ref", "Link Script"}}},
                                 {"next", {{"ref", std::string(group.first) + " " + std::to_string((member + 1) % group.second)}}}}}});
    return {{"output", "level0"}, {"objects", objects}};
}

TEST(DataBuilderScripts, BehavioursMayNameBehavioursDescribedAfterThemAndEachOther)
{
    const fs::path out = UniqueTempPath("databuilder-scripts-links");
    ASSERT_EQ(Build(LinkedDescription(), "databuilder-scripts-links"), "");

    // Read back on demand: each behaviour's field names the behaviour the description gave it.
    const std::string path = (out / "out" / "level0").string();
    {
        // Lives in its own block, so it is gone before the second build below starts.
        PathNamePersistentManager files;
        // Local IDs: the script 1, the pair 2 and 3, the ring 4 to 6.
        const std::vector<std::pair<int, int>> links = {{2, 3}, {3, 2}, {4, 5}, {5, 6}, {6, 4}};
        for (const auto& link : links)
        {
            SCOPED_TRACE(link.first);
            // The path and local ID give an instance ID, and resolving that brings up the object.
            // The cast gives null for an object of another class, which the assertion catches
            // before the pointer is used.
            MonoBehaviour* behaviour =
                dynamic_pptr_cast<MonoBehaviour>(ResolveInstanceID(files.GetInstanceIDFromPathAndLocalID(path, link.first)));
            ASSERT_NE(nullptr, behaviour);
            ASSERT_NE(nullptr, behaviour->GetInstance()) << behaviour->GetScriptFullClassName();
            MonoObject* next = nullptr;
            // For a field of reference type, Mono writes the object reference itself into the
            // variable, hence the address of a MonoObject pointer.
            mono_field_get_value(behaviour->GetInstance(),
                                 mono_class_get_field_from_name(mono_object_get_class(behaviour->GetInstance()), "next"), &next);
            // A field left null counts as ID 0, so a lost link shows up as a failed comparison
            // rather than a crash.
            EXPECT_EQ(files.GetInstanceIDFromPathAndLocalID(path, link.second), next ? GetInstanceIDFromScriptingWrapper(next) : 0);
        }
        // Counts down so that the behaviours, 6 to 2, are destroyed before the script with ID 1
        // that they refer to. IDs with no loaded object are skipped.
        for (int localID = 6; localID >= 1; --localID)
            if (Object* object = FindObjectInIDMap(files.GetInstanceIDFromPathAndLocalID(path, localID)))
                DestroySingleObject(object);
    }

    // A reference to an object of this description that is not of the field's class still stops
    // the build, forward or not.
    json bad = LinkedDescription();
    // Index 2 is "Pair 1", after the script at 0 and "Pair 0" at 1. The object it now names does
    // exist, so it is the class of the target that has to be refused.
    bad["objects"][2]["fields"]["next"] = {{"ref", "Link Script"}};
    EXPECT_NE(Build(bad, "databuilder-scripts-badlink")
                  .find("object 'Pair 1' (MonoBehaviour): field 'next': the referenced object is missing from this description "
                        "or is not a SceneLink"),
              std::string::npos);
}

namespace
{
// Credentials are settings of the player's machine: a scene that holds one stops the build, naming
// the file, the object and the field, never the value. An empty one is no credential.
TEST(DataBuilderScripts, ACredentialInABehavioursFieldsStopsTheBuildWithoutShowingIt)
{
    struct Case
    {
        const char* label;
        const char* member;
        json value;
        const char* field;
    };
    // The values share the prefix "hidden-value", so one search below covers them all. The nested
    // case shows that members of a class-typed field are checked too and are named by their full
    // path.
    const std::vector<Case> cases = {
        {"client secret", "ClientSecret", "hidden-value-1", "field 'ClientSecret': a credential is never content"},
        {"token", "m_AuthToken", "hidden-value-2", "field 'm_AuthToken': a credential is never content"},
        {"secret in lower case", "secret", "hidden-value-3", "field 'secret': a credential"},
        {"nested key", "m_Driver", json({{"ApiKey", "hidden-value-4"}}), "field 'm_Driver.ApiKey': a credential"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        json scene = SceneDescription();
        ObjectNamed(scene, "Truck Script")["fields"][test.member] = test.value;
        const std::string error = Build(scene, "databuilder-scripts-credential");
        EXPECT_NE(error.find("scene.json: object 'Truck Script' (MonoBehaviour): " + std::string(test.field)), std::string::npos)
            << error;
        // The message must also point to services.json, so whoever reads it learns of a file
        // besides the scene.
        EXPECT_NE(error.find("services.json"), std::string::npos) << error;
        EXPECT_EQ(error.find("hidden-value"), std::string::npos) << error;
    }
    json scene = SceneDescription();
    ObjectNamed(scene, "Truck Script")["fields"]["ClientSecret"] = "";
    // Rules out the credential message alone. The build may still stop for another reason, so the
    // result is not compared with "".
    EXPECT_EQ(Build(scene, "databuilder-scripts-credential").find("a credential is never content"), std::string::npos);
}
} // namespace
