/*
 * Builds JSON descriptions into serialized data files with DataBuilder and checks the result by
 * opening those files again. The input comes from the source tree or is written by the test into a
 * temporary folder; BuildDescription then takes one description and BuildFolder a folder of them.
 * Both return false on a fault, and Error() holds the text that the failing cases search. For a
 * good build, SerializedFile opens the output, and ReadObject creates objects under instance IDs
 * picked by the test. Where references between objects matter, the ReferenceTablePersistentManager
 * has to be filled before the reads, and the test destroys what it read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/ResourceManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tests/TestSupport/UniqueTempPath.h"

namespace fs = std::filesystem;

namespace
{
// Root of the source tree, taken from the environment so that the tests can run from another
// directory. Without the variable it is the current directory, so the fixture and content paths
// then resolve only when the run starts at the source root.
std::string SourceDir()
{
    const char* dir = std::getenv("MIREL_SOURCE_DIR");
    return dir ? dir : ".";
}

// Gives a test an existing, empty folder. The path comes back as a string because the callers
// append "/file" to it.
std::string FreshFolder(const char* name)
{
    fs::path folder = UniqueTempPath(name);
    // Removal comes first because create_directories leaves the content of an existing folder
    // alone: a file from an earlier run could then satisfy a check on the output, or be picked up
    // as input by BuildFolder.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

// Takes the fixture scene through a whole round trip: build, list the IDs, read five objects, and
// compare both their plain fields and their references. References are compared as instance IDs,
// which works whether or not the object referred to has been read.
TEST(DataBuilder, FixtureSceneIsWrittenAndReadsBackThroughTheSerializedFileReader)
{
    std::string out = FreshFolder("databuilder-basic");
    DataBuilder builder;
    ASSERT_TRUE(builder.BuildFolder(SourceDir() + "/Tests/Fixtures/Scenes/Basic", out)) << builder.Error();

    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(out + "/level0", SerializedFile::kFileCacheBlockSize, 4, 0));
    // The list of external files is what gives a reference its file number: mainData is entry 0
    // here and is addressed as file 1 below, since file 0 means the file itself.
    ASSERT_EQ(file.GetExternalRefs().size(), 1u);
    EXPECT_EQ(file.GetExternalRefs()[0].pathName, "mainData");
    std::vector<int> ids;
    file.GetAllFileIDs(ids);
    // Compared without sorting, so this also requires the IDs to come back in ascending order; the
    // later tests that list IDs sort them first.
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 4, 5, 6}));

    // Map this file's local IDs to instance IDs as a loader would; one into mainData too.
    ReferenceTablePersistentManager references;
    // Local ID n becomes instance ID 20000 + 2n, for example 3 becomes 20006. The ReadObject calls
    // below must pass the same numbers, otherwise a reference would resolve to an ID that no
    // object was read under.
    for (int localID : ids)
        references.Add(20000 + 2 * localID, 0, localID);
    // File 1 is the first external reference, mainData. Its object 101 is not read here; the entry
    // only gives the component reference of the last game object an instance ID to resolve to.
    references.Add(30000, 1, 101);

    // Starts after the build, so the check below covers messages from reading the five objects and
    // not those of the builder.
    LogCapture log;
    // The root is read before its transform, so at this point its component entry can only be a
    // reference through the table: local ID 3 gives 20006, the ID the transform is then read
    // under.
    GameObject* root = dynamic_pptr_cast<GameObject>(file.ReadObject(2, 20004, kCreateObjectDefault, true));
    Transform* rootTransform = dynamic_pptr_cast<Transform>(file.ReadObject(3, 20006, kCreateObjectDefault, true));
    GameObject* child = dynamic_pptr_cast<GameObject>(file.ReadObject(4, 20008, kCreateObjectDefault, true));
    Transform* childTransform = dynamic_pptr_cast<Transform>(file.ReadObject(5, 20010, kCreateObjectDefault, true));
    GameObject* elsewhere = dynamic_pptr_cast<GameObject>(file.ReadObject(6, 20012, kCreateObjectDefault, true));
    ASSERT_TRUE(root && rootTransform && child && childTransform && elsewhere);
    EXPECT_TRUE(log.NothingLogged());

    EXPECT_STREQ(root->GetName(), "Root");
    EXPECT_EQ(root->GetLayer(), 11u);
    ASSERT_EQ(root->GetComponentCount(), 1);
    // 4 is the class ID of Transform, the component that was read as rootTransform from local ID
    // 3.
    EXPECT_EQ(root->GetComponentClassIDAtIndex(0), 4);
    EXPECT_EQ(root->GetComponentContainerInternal()[0].component.GetInstanceID(), 20006);
    EXPECT_FALSE(child->IsSelfActive());
    // The expected coordinates are exactly representable as floats, so plain equality is right and
    // no tolerance is needed.
    EXPECT_EQ(rootTransform->GetLocalPosition().x, 1.5f);
    EXPECT_EQ(rootTransform->GetLocalPosition().y, -2.0f);
    EXPECT_EQ(rootTransform->GetLocalScale().x, 1.0f) << "fields left out keep the class's defaults";
    EXPECT_EQ(childTransform->GetLocalScale().z, 2.0f);
    EXPECT_EQ(elsewhere->GetComponentContainerInternal()[0].component.GetInstanceID(), 30000)
        << "a reference into another file is its (file, path ID) pair";

    // Drop the cross links before destroying, the objects are not a loaded scene.
    for (GameObject* go : {root, child, elsewhere})
        go->GetComponentContainerInternal().clear();
    for (Object* object : {static_cast<Object*>(root), static_cast<Object*>(child), static_cast<Object*>(elsewhere)})
        DestroySingleObject(object);
    // With the component lists emptied, the game objects no longer lead to their transforms, so
    // these two are destroyed by hand. The third game object's component lives in mainData and was
    // not read, so there is nothing to destroy for it.
    DestroySingleObject(rootTransform);
    DestroySingleObject(childTransform);
}

// Builds the real content folder and reads its tag manager. Layer and tag names are looked up
// through free functions, so the test observes the global tables that reading the manager fills,
// not the returned object.
TEST(DataBuilder, GameContentHoldsTheTagManagerWithTheProjectsTagsAndLayers)
{
    std::string out = FreshFolder("databuilder-content");
    DataBuilder builder;
    // The built-in resources hold the game skin, a scripted asset: its script's assembly is the engine's.
    builder.SetManagedDataFolder(MIREL_ENGINE_DATA_DIR);
    // As the data target does: a scene's shared pieces lie at the top of the content folder.
    builder.SetSharedContentFolder(SourceDir() + "/Content");
    ASSERT_TRUE(builder.BuildFolder(SourceDir() + "/Content", out)) << builder.Error();
    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(out + "/mainData", SerializedFile::kFileCacheBlockSize, 4, 0));
    EXPECT_EQ(file.GetClassID(3), 78) << "the tag manager sits at its slot (2) + 1";

    // The tables are global to the process. Resetting them first makes sure that "Ground" or
    // "GroundTile" can only come from the manager read below, not from an earlier test.
    ResetTagsAndLayersToDefaults();
    ReferenceTablePersistentManager references;
    Object* manager = file.ReadObject(3, 40002, kCreateObjectDefault, true);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(LayerToName(11), "Ground");
    EXPECT_EQ(LayerToName(20), "EditorOnly");
    EXPECT_EQ(LayerToName(2), "Ignore Raycast") << "built-in layers stay";
    EXPECT_EQ(StringToTag("GroundTile"), 20000);
    EXPECT_EQ(StringToTag("MainCamera"), 5);
    DestroySingleObject(manager);
    // Reset again so that the project's tags and layers do not leak into tests that run later in
    // the same process.
    ResetTagsAndLayersToDefaults();
}

// Every scene of the build settings has its data file: mainData for the first, level<i-1> for
// scene i, each a serialized file the player can open.
TEST(DataBuilder, GameContentHoldsAFileForEveryBuildScene)
{
    std::string out = FreshFolder("databuilder-scenes");
    DataBuilder builder;
    // The built-in resources hold the game skin, a scripted asset: its script's assembly is the engine's.
    builder.SetManagedDataFolder(MIREL_ENGINE_DATA_DIR);
    // As the data target does: a scene's shared pieces lie at the top of the content folder.
    builder.SetSharedContentFolder(SourceDir() + "/Content");
    ASSERT_TRUE(builder.BuildFolder(SourceDir() + "/Content", out)) << builder.Error();
    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(out + "/mainData", SerializedFile::kFileCacheBlockSize, 4, 0));
    ReferenceTablePersistentManager references;
    // The build settings have slot 11, and a global manager sits at its slot + 1, hence local ID
    // 12.
    BuildSettings* build = dynamic_pptr_cast<BuildSettings>(file.ReadObject(12, 40102, kCreateObjectDefault, true));
    ASSERT_NE(build, nullptr);
    // Called by hand because the object is read straight from the file and not loaded with a
    // scene. It has to come before the lookups of level names and data files below.
    build->AwakeFromLoad(kDefaultAwakeFromLoad);
    const char* scenes[] = {"Launch", "Menu", "Play", "Editor", "SceneC"};
    ASSERT_EQ(5, build->GetLevelCount());
    // The order of the names is part of the check, because the index decides the file: Launch (0)
    // is in mainData, while Play (2) is in level1.
    for (int index = 0; index < 5; ++index)
    {
        SCOPED_TRACE(scenes[index]);
        EXPECT_EQ(scenes[index], build->GetLevelName(index));
        const std::string dataFile = out + "/" + build->GetLevelDataFile(index);
        SerializedFile level;
        // EXPECT and not ASSERT, so one missing or unreadable scene file does not hide the state
        // of the scenes after it.
        EXPECT_TRUE(level.InitializeRead(dataFile, SerializedFile::kFileCacheBlockSize, 4, 0)) << dataFile;
    }
    DestroySingleObject(build);
}

// One faulty fixture and the two parts its error message must contain. The object and the field
// are searched for separately, so the wording between them can change without breaking the test.
struct BadCase
{
    const char* file;
    const char* object;
    const char* field;
};

// Each fixture has a single expected complaint: a value of the wrong type, an unknown nested
// member, a reference to a missing name, and curve keys that are out of order. The message must
// lead a content author to the spot, so file, object and field are all required.
TEST(DataBuilder, BadDescriptionsNameTheFileTheObjectAndTheField)
{
    const std::string folder = SourceDir() + "/Tests/Fixtures/DataBuilder/";
    const std::vector<BadCase> cases = {
        {"bad-field-type.json", "object 'Broken Truck' (GameObject)", "field 'm_Layer': expected an integer"},
        {"bad-nested-field.json", "object 'Wheel' (Transform)", "field 'm_LocalPosition.zz': the class has no such field"},
        {"bad-reference.json", "object 'Orphan' (Transform)", "field 'm_Father': no object named 'Nobody'"},
        {"bad-key-order-clip.json", "object 'Backwards' (AnimationClip)", "curve 0 ('Truck' localPosition.x) key 2: keys out of order"},
    };
    for (const BadCase& c : cases)
    {
        SCOPED_TRACE(c.file);
        DataBuilder builder;
        // The folder is emptied for every case, so the check that nothing was written cannot be
        // upset by the case before it.
        std::string out = FreshFolder("databuilder-bad");
        EXPECT_FALSE(builder.BuildDescription(folder + c.file, out));
        // The path must appear just as it was passed in, followed by a colon and a space.
        // Searching for the fixture's name alone would also accept a message that drops the
        // folder.
        EXPECT_NE(builder.Error().find(folder + c.file + ": "), std::string::npos) << builder.Error();
        EXPECT_NE(builder.Error().find(c.object), std::string::npos) << builder.Error();
        EXPECT_NE(builder.Error().find(c.field), std::string::npos) << builder.Error();
        // This looks for an output called "bad" and nothing else, so a new fixture needs that
        // output name for the check to mean anything.
        EXPECT_FALSE(fs::exists(out + "/bad")) << "nothing is written for a bad description";
    }
}

// Covers faults in the shape of a description, written inline since each fits on a line. They run
// from text that does not parse, through a missing or unsuitable output name, to objects with an
// unknown class, a repeated name, a number too large or an impossible file reference.
TEST(DataBuilder, StructuralFaultsOfADescriptionAreReported)
{
    struct Case
    {
        const char* json;
        const char* error;
    };
    // The expected errors are fragments of the message. The layer 4294967296 is 2 to the power of
    // 32, one more than 32 bits can hold, so it must be refused and not wrapped to 0. The last
    // case lists no externals, so the count in its message is 0 and file 2 cannot exist.
    const std::vector<Case> cases = {
        {"{", "is not valid JSON"},
        {"{\"objects\": []}", "needs a string member 'output'"},
        {"{\"output\": \"../escape\"}", "must be a plain name"},
        {"{\"output\": \"x\", \"objects\": [{\"name\": \"a\", \"class\": \"NoSuchClass\"}]}", "object 'a' (NoSuchClass): no class"},
        {"{\"output\": \"x\", \"objects\": [{\"name\": \"a\", \"class\": \"Transform\"}, {\"name\": \"a\", \"class\": \"Transform\"}]}",
         "the name is used twice"},
        {"{\"output\": \"x\", \"objects\": [{\"name\": \"a\", \"class\": \"GameObject\", \"fields\": {\"m_Layer\": 4294967296}}]}",
         "out of range"},
        {"{\"output\": \"x\", \"objects\": [{\"name\": \"a\", \"class\": \"Transform\", \"fields\": {\"m_Father\": {\"file\": 2, \"pathID\": 1}}}]}",
         "file 2 is not one of the 0 external references"},
    };
    std::string folder = FreshFolder("databuilder-structure");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        std::string path = folder + "/case.json";
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the builder opens it. Opening it again in the next round truncates the file,
        // so one path serves all cases.
        std::ofstream(path) << c.json;
        DataBuilder builder;
        EXPECT_FALSE(builder.BuildDescription(path, folder + "/out"));
        EXPECT_NE(builder.Error().find(c.error), std::string::npos) << builder.Error();
    }
}
// Objects from the piece and the description are merged by name: one object exists only in the
// piece, one in both, and one only in the description. The m_Name values record which side each
// surviving object came from.
TEST(DataBuilder, AnIncludedPieceGivesItsObjectsAndTheDescriptionReplacesThemByName)
{
    std::string folder = FreshFolder("databuilder-include");
    fs::create_directories(folder + "/in/scene");
    std::ofstream(folder + "/in/Shared.include.json") << R"({"objects": [
        {"name": "Kept", "class": "GameObject", "localID": 2, "fields": {"m_Name": "from the piece"}},
        {"name": "Replaced", "class": "GameObject", "localID": 3, "fields": {"m_Name": "from the piece"}}]})";
    // The include path is relative to the folder of the description, so from in/scene it climbs
    // one level to the piece. "Replaced" keeps local ID 3 on both sides, so the output must hold
    // it once and not twice.
    std::ofstream(folder + "/in/scene/mainData.json") << R"({"output": "mainData", "include": "../Shared.include.json",
        "objects": [{"name": "Replaced", "class": "GameObject", "localID": 3, "fields": {"m_Name": "from the scene"}},
                    {"name": "Own", "class": "GameObject", "localID": 4, "fields": {"m_Name": "own"}}]})";
    DataBuilder builder;
    ASSERT_TRUE(builder.BuildFolder(folder + "/in", folder + "/out")) << builder.Error();
    // The piece is read through the description, never built on its own.
    ASSERT_EQ(builder.WrittenFiles(), (std::vector<std::string>{folder + "/out/mainData"}));

    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(folder + "/out/mainData", SerializedFile::kFileCacheBlockSize, 4, 0));
    std::vector<int> ids;
    file.GetAllFileIDs(ids);
    // Sorted because the expected names below are matched by position: local IDs 2, 3 and 4 go
    // with entries 0, 1 and 2.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 4}));
    ReferenceTablePersistentManager references;
    for (int localID : ids)
        references.Add(21000 + 2 * localID, 0, localID);
    // The middle entry is the point of the test: "from the piece" there would mean that the
    // included object had won over the description's own.
    const char* expected[] = {"from the piece", "from the scene", "own"};
    for (size_t i = 0; i < ids.size(); ++i)
    {
        Object* object = file.ReadObject(ids[i], 21000 + 2 * ids[i], kCreateObjectDefault, true);
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(object);
        ASSERT_NE(gameObject, nullptr);
        EXPECT_STREQ(gameObject->GetName(), expected[i]);
        DestroySingleObject(object);
    }
}

// A Shader object names a source file instead of carrying its text. One good source is built and
// read back, and three bad ones must fail with a message that names the source or the rule it
// breaks.
TEST(DataBuilder, ShaderObjectsImportTheirSourceFiles)
{
    const std::string folder = FreshFolder("databuilder-shader-source");
    std::ofstream(folder + "/Good.shader") << "Shader \"Imported/Good\" {\n SubShader { Pass { } }\n}\n";
    std::ofstream(folder + "/Bad.shader") << "Shader \"Imported/Bad\" {\n SubShader {\n Pass { Blend Nowhere } } }\n";
    struct Case
    {
        const char* source;
        const char* error; // null: builds
    };
    // The last case fails on the path itself: a source has to stay inside the description's
    // folder, and "../" leaves it. The one before has an acceptable path to a file that does not
    // exist, which gives a different message.
    const Case cases[] = {
        {"Good.shader", nullptr},
        {"Bad.shader", "object 'shader' (Shader): source 'Bad.shader': line 3: Parse error"},
        {"Missing.shader", "source 'Missing.shader': cannot be opened"},
        {"../Good.shader", "'source' must be a path inside the description's folder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        const std::string path = folder + "/shader.json";
        // The source goes into the JSON without escaping, so a new case must not contain quotes or
        // backslashes.
        std::ofstream(path) << "{\"output\": \"shaders\", \"objects\": [{\"name\": \"shader\", \"class\": \"Shader\", "
                               "\"localID\": 7, \"source\": \"" << c.source << "\"}]}";
        DataBuilder builder;
        // The result is kept because it is judged only below, where the case tells whether success
        // or failure is expected.
        const bool built = builder.BuildDescription(path, folder + "/out");
        if (c.error != nullptr)
        {
            EXPECT_FALSE(built);
            EXPECT_NE(builder.Error().find(c.error), std::string::npos) << builder.Error();
            continue;
        }
        ASSERT_TRUE(built) << builder.Error();
        SerializedFile file;
        ASSERT_TRUE(file.InitializeRead(folder + "/out/shaders", SerializedFile::kFileCacheBlockSize, 4, 0));
        // 7 is the localID given in the description and 48 the class ID of Shader, so an explicit
        // ID must come through the build unchanged.
        EXPECT_EQ(48, file.GetClassID(7));
        ReferenceTablePersistentManager references;
        Object* object = file.ReadObject(7, 40002, kCreateObjectDefault, true);
        Shader* shader = dynamic_pptr_cast<Shader>(object);
        ASSERT_NE(nullptr, shader);
        // The script text is searched for the name declared inside the source, which shows that
        // the content of the file was imported and not only its path.
        EXPECT_NE(std::string::npos, shader->GetScript().find("Imported/Good"));
        EXPECT_EQ("Good.shader", shader->GetPathName());
        DestroySingleObject(object);
    }
}

// A text asset must hold exactly the bytes of its source, whatever they are. The test builds an
// awkward level file and a plain text, then sources that must be refused for their extension,
// their absence or their path.
TEST(DataBuilder, TextAssetsStoreLevelAndPlainTextsByteForByte)
{
    const std::string folder = FreshFolder("databuilder-text-source");
    fs::create_directories(folder + "/Levels");
    // CR LF, a NUL byte, bytes that are not UTF-8 and no final newline: all kept as they are.
    const char raw[] = "<Level Name=\"Caf\xc3\xa9\">\r\n  <Goals />\r\n</Level>\0\xff\xfe";
    // The explicit length keeps the NUL in the middle, where a string made from the pointer alone
    // would end. The - 1 drops only the terminator that the compiler adds to the literal.
    const std::string level(raw, sizeof(raw) - 1);
    // Binary mode keeps the stream from translating line ends. On Windows a text stream would turn
    // the LF of each CR LF into another CR LF and the comparison would fail.
    std::ofstream(folder + "/Levels/Level02.xml", std::ios::binary) << level;
    std::ofstream(folder + "/notes.txt", std::ios::binary) << "plain\n";
    // This file exists on purpose: its case must fail because of the extension, and a missing file
    // would give another error.
    std::ofstream(folder + "/level.json") << "{}";
    struct Case
    {
        const char* source;
        std::string expected;
        const char* error; // null: builds
    };
    const Case cases[] = {
        {"Levels/Level02.xml", level, nullptr},
        {"notes.txt", "plain\n", nullptr},
        {"level.json", "", "a text asset's source must be a plain text (\".xml\", \".txt\") or a package recipe"},
        {"Levels/Missing.xml", "", "Levels/Missing.xml: cannot be read"},
        {"../outside.xml", "", "'source' must be a path inside the description's folder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        const std::string path = folder + "/texts.json";
        // The asset is also listed as a resource, under a path without the extension. m_Name is
        // "Level02" for every source, so it plays no part in telling the cases apart.
        std::ofstream(path) << "{\"output\": \"texts\", \"objects\": [{\"name\": \"text\", \"class\": \"TextAsset\", "
                               "\"localID\": 7, \"fields\": {\"m_Name\": \"Level02\"}, \"source\": \"" << c.source << "\"}],"
                               "\"resources\": [{\"path\": \"Levels/Level02\", \"object\": {\"ref\": \"text\"}}]}";
        DataBuilder builder;
        const bool built = builder.BuildDescription(path, folder + "/out");
        if (c.error != nullptr)
        {
            EXPECT_FALSE(built);
            EXPECT_NE(builder.Error().find(c.error), std::string::npos) << builder.Error();
            continue;
        }
        ASSERT_TRUE(built) << builder.Error();
        SerializedFile file;
        ASSERT_TRUE(file.InitializeRead(folder + "/out/texts", SerializedFile::kFileCacheBlockSize, 4, 0));
        ReferenceTablePersistentManager references;
        Object* object = file.ReadObject(7, 40002, kCreateObjectDefault, true);
        TextAsset* text = dynamic_pptr_cast<TextAsset>(object);
        ASSERT_NE(nullptr, text);
        // Both sides are compared as strings with a length, so the bytes after the NUL count as
        // well; a comparison of C strings would stop there.
        EXPECT_EQ(c.expected, text->GetScript());
        // Only the last part of the source path is stored: "Levels/Level02.xml" gives
        // "Level02.xml".
        EXPECT_EQ(fs::path(c.source).filename().string(), text->GetPathName());
        DestroySingleObject(object);
    }
}

// Two fields of Animation can be given under an older name as well. The test builds the same clip
// and animation each time and varies only the text of those fields, then checks which values were
// stored.
TEST(DataBuilder, AnimationsKeepTheirStoredFieldsAndReadOldNames)
{
    const std::string folder = FreshFolder("databuilder-animation");
    // For a case with an error the two expected values are not looked at, since the loop moves on
    // before reading anything back.
    struct Case
    {
        const char* fields;
        bool animatePhysics;
        int cullingType;
        const char* error; // null: builds
    };
    // m_PlayFixedFrameRate is read as m_AnimatePhysics. m_AnimateIfVisible is a flag that becomes
    // a culling type: true gives 1 and false gives 0. An old name beside its new one is refused
    // even though the two could be ranked, and 2 is no valid flag although it would be a valid
    // number.
    const Case cases[] = {
        {"\"m_AnimatePhysics\": true, \"m_CullingType\": 3", true, 3, nullptr},
        {"\"m_PlayFixedFrameRate\": true, \"m_AnimateIfVisible\": true", true, 1, nullptr},
        {"\"m_AnimateIfVisible\": false", false, 0, nullptr},
        {"\"m_PlayFixedFrameRate\": true, \"m_AnimatePhysics\": false", false, 0, "given together with its new name"},
        {"\"m_AnimateIfVisible\": 2", false, 0, "expected true or false"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fields);
        const std::string path = folder + "/animation.json";
        // The fields of the case are appended after a comma, so they must be at least one member
        // and must not start with a comma of their own.
        std::ofstream(path) << "{\"output\": \"animated\", \"objects\": ["
                               "{\"name\": \"Clip\", \"class\": \"AnimationClip\", \"localID\": 2, \"fields\": {\"m_Name\": \"Clip\"}},"
                               "{\"name\": \"Anim\", \"class\": \"Animation\", \"localID\": 3, \"fields\": {"
                               "\"m_Animation\": {\"ref\": \"Clip\"}, \"m_Animations\": [{\"ref\": \"Clip\"}], \"m_WrapMode\": 2, "
                               "\"m_PlayAutomatically\": false, \"m_UserAABB\": {\"m_Center\": {\"x\": 1, \"y\": 2, \"z\": 3}, "
                               "\"m_Extent\": {\"x\": 4, \"y\": 5, \"z\": 6}}, " << c.fields << "}}]}";
        DataBuilder builder;
        const bool built = builder.BuildDescription(path, folder + "/out");
        if (c.error != nullptr)
        {
            EXPECT_FALSE(built);
            EXPECT_NE(builder.Error().find(c.error), std::string::npos) << builder.Error();
            continue;
        }
        ASSERT_TRUE(built) << builder.Error();
        SerializedFile file;
        ASSERT_TRUE(file.InitializeRead(folder + "/out/animated", SerializedFile::kFileCacheBlockSize, 4, 0));
        EXPECT_EQ(111, file.GetClassID(3));
        ReferenceTablePersistentManager references;
        // The clip gets an instance ID but is not read. That is why GetClip() finds no object
        // below while the entry in the clip list still reports 40002.
        references.Add(40002, 0, 2);
        references.Add(40004, 0, 3);
        Animation* animation = dynamic_pptr_cast<Animation>(file.ReadObject(3, 40004, kCreateObjectDefault, true));
        // Stops the test here on a failed read, because the checks below go through the pointer.
        ASSERT_NE(nullptr, animation);
        EXPECT_EQ(animation->GetClip(), nullptr) << "the clip is not loaded: only its reference is kept";
        ASSERT_EQ(animation->GetClips().size(), 1u);
        EXPECT_EQ(animation->GetClips()[0].GetInstanceID(), 40002);
        EXPECT_EQ(animation->GetWrapMode(), 2);
        EXPECT_FALSE(animation->GetPlayAutomatically());
        EXPECT_EQ(animation->GetAnimatePhysics(), c.animatePhysics);
        EXPECT_EQ(animation->GetCullingType(), c.cullingType);
        EXPECT_EQ(animation->GetUserAABB().m_Extent.z, 6.0f);
        DestroySingleObject(animation);
    }
}

// Checks that a renderer's references and settings survive the build, with two bare transforms as
// bones. As the bones are registered but not read, they can be recognised by instance ID alone.
TEST(DataBuilder, SkinnedMeshRenderersKeepTheirBonesRootQualityAndBounds)
{
    const std::string folder = FreshFolder("databuilder-skinned");
    const std::string path = folder + "/skinned.json";
    std::ofstream(path) << "{\"output\": \"skinned\", \"objects\": ["
                           "{\"name\": \"Hip\", \"class\": \"Transform\", \"localID\": 2, \"fields\": {}},"
                           "{\"name\": \"Knee\", \"class\": \"Transform\", \"localID\": 3, \"fields\": {}},"
                           "{\"name\": \"Legs\", \"class\": \"SkinnedMeshRenderer\", \"localID\": 4, \"fields\": {"
                           "\"m_Bones\": [{\"ref\": \"Hip\"}, {\"ref\": \"Knee\"}], \"m_RootBone\": {\"ref\": \"Hip\"}, "
                           "\"m_Quality\": 2, \"m_UpdateWhenOffscreen\": true, \"m_DirtyAABB\": false, "
                           "\"m_AABB\": {\"m_Center\": {\"x\": 0, \"y\": 1, \"z\": 0}, "
                           "\"m_Extent\": {\"x\": 0.5, \"y\": 1, \"z\": 0.25}}}}]}";
    DataBuilder builder;
    ASSERT_TRUE(builder.BuildDescription(path, folder + "/out")) << builder.Error();
    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(folder + "/out/skinned", SerializedFile::kFileCacheBlockSize, 4, 0));
    EXPECT_EQ(137, file.GetClassID(4));
    ReferenceTablePersistentManager references;
    // Local IDs 2, 3 and 4 are Hip, Knee and Legs. The table must be filled before the read below,
    // which turns the stored file and local ID pairs into these instance IDs.
    references.Add(50002, 0, 2);
    references.Add(50004, 0, 3);
    references.Add(50006, 0, 4);
    SkinnedMeshRenderer* renderer = dynamic_pptr_cast<SkinnedMeshRenderer>(file.ReadObject(4, 50006, kCreateObjectDefault, true));
    ASSERT_NE(nullptr, renderer);
    ASSERT_EQ(2u, renderer->GetBones().size());
    // The order of the bones is checked as well as their number: Hip has to stay first and Knee
    // second, as in the description.
    EXPECT_EQ(50002, renderer->GetBones()[0].GetInstanceID());
    EXPECT_EQ(50004, renderer->GetBones()[1].GetInstanceID());
    // The root bone is the same transform as the first bone, so both references must resolve to
    // one ID.
    EXPECT_EQ(50002, renderer->GetRootBone().GetInstanceID());
    EXPECT_EQ(2, renderer->GetQuality());
    EXPECT_TRUE(renderer->GetUpdateWhenOffscreen());
    EXPECT_FALSE(renderer->IsAABBDirty());
    DestroySingleObject(renderer);
}

// Faults around an included piece: it does not exist, it does not parse, it holds more than
// objects, or the include is not a name at all. The description around it is otherwise valid, so
// the include is what makes the build fail.
TEST(DataBuilder, ABadIncludeNamesThePiece)
{
    std::string folder = FreshFolder("databuilder-bad-include");
    std::ofstream(folder + "/notjson.include.json") << "{";
    // Valid JSON, and a valid description on its own, but a piece may hold nothing besides its
    // objects; the extra 'output' is what must be refused.
    std::ofstream(folder + "/extra.include.json") << R"({"output": "x", "objects": []})";
    // The include is raw JSON and brings its own quotes. This lets the last case put a bare number
    // where a name belongs.
    const struct
    {
        const char* include;
        const char* error;
    } cases[] = {
        {"\"missing.include.json\"", "included piece '"},
        {"\"notjson.include.json\"", "is not valid JSON"},
        {"\"extra.include.json\"", "must hold only an 'objects' array"},
        {"7", "'include' must be the name of a shared piece"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.include);
        const std::string path = folder + "/case.json";
        std::ofstream(path) << "{\"output\": \"x\", \"include\": " << c.include << ", \"objects\": []}";
        DataBuilder builder;
        EXPECT_FALSE(builder.BuildDescription(path, folder + "/out"));
        EXPECT_NE(builder.Error().find(c.error), std::string::npos) << builder.Error();
    }
}

// Fixes the order in which an include is looked up: beside the description first, then in the
// shared content folder. The three builders use the same scene and differ in whether a shared
// folder is set and whether a nearer piece exists.
TEST(DataBuilder, AnIncludeNotBesideTheDescriptionIsReadFromTheSharedContentFolder)
{
    std::string folder = FreshFolder("databuilder-shared-include");
    fs::create_directories(folder + "/shared");
    fs::create_directories(folder + "/scene");
    std::ofstream(folder + "/shared/Settings.include.json")
        << R"({"objects": [{"name": "Shared", "class": "GameObject", "localID": 2, "fields": {"m_Name": "shared"}}]})";
    std::ofstream(folder + "/scene/mainData.json") << R"({"output": "mainData", "include": "Settings.include.json",
        "objects": [{"name": "Own", "class": "GameObject", "localID": 4}]})";

    // No shared folder is set here, so the lookup ends beside the description, and the error must
    // name that path.
    DataBuilder alone;
    EXPECT_FALSE(alone.BuildFolder(folder + "/scene", folder + "/out"));
    EXPECT_NE(alone.Error().find("included piece '" + folder + "/scene/Settings.include.json' cannot be opened"),
              std::string::npos)
        << alone.Error();

    DataBuilder withShared;
    withShared.SetSharedContentFolder(folder + "/shared");
    ASSERT_TRUE(withShared.BuildFolder(folder + "/scene", folder + "/out")) << withShared.Error();
    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(folder + "/out/mainData", SerializedFile::kFileCacheBlockSize, 4, 0));
    std::vector<int> ids;
    file.GetAllFileIDs(ids);
    std::sort(ids.begin(), ids.end());
    // 2 is the shared piece's object and 4 the scene's own, so the include was found in the shared
    // folder.
    EXPECT_EQ(ids, (std::vector<int>{2, 4}));

    // A piece beside the description wins over the shared one.
    std::ofstream(folder + "/scene/Settings.include.json")
        << R"({"objects": [{"name": "Near", "class": "GameObject", "localID": 3}]})";
    // The nearer piece has local ID 3 and the shared one 2, so the IDs tell which was read. The
    // result {3, 4} also shows that the shared piece is not merged in once a nearer one is found.
    DataBuilder near;
    near.SetSharedContentFolder(folder + "/shared");
    ASSERT_TRUE(near.BuildFolder(folder + "/scene", folder + "/out2")) << near.Error();
    SerializedFile nearFile;
    ASSERT_TRUE(nearFile.InitializeRead(folder + "/out2/mainData", SerializedFile::kFileCacheBlockSize, 4, 0));
    // The vector still holds the IDs of the first build; it is emptied so that the comparison
    // covers this file alone.
    ids.clear();
    nearFile.GetAllFileIDs(ids);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{3, 4}));
}

// Assemblies beside the descriptions are copied to the Managed folder below the data folder, along
// with their symbol files and the engine assembly. A second build into the same output then shows
// what is kept and what is removed.
TEST(DataBuilder, AssembliesInTheInputFolderArePlacedInTheDataFoldersManagedWithTheirSymbolsAndTheEngine)
{
    std::string folder = FreshFolder("databuilder-place-assemblies");
    fs::create_directories(folder + "/in");
    fs::create_directories(folder + "/engine");
    // A folder without a description is an error in itself, so this minimal scene is needed to get
    // as far as the assemblies.
    std::ofstream(folder + "/in/scene.json") << R"({"output": "mainData", "objects": [{"name": "A", "class": "GameObject"}]})";
    // Each file holds its own short text, so reading a copy back shows which source it came from.
    // Tools.dll gets no symbols, so that a symbol file invented for it would be noticed.
    std::ofstream(folder + "/in/Game.dll") << "game";
    std::ofstream(folder + "/in/Game.dll.mdb") << "game symbols";
    std::ofstream(folder + "/in/Tools.dll") << "tools";
    std::ofstream(folder + "/engine/MirelEngine.dll") << "engine";
    std::ofstream(folder + "/engine/MirelEngine.dll.mdb") << "engine symbols";
    // A file that does not exist reads as an empty string, so a missing copy shows up as a failed
    // comparison with its text.
    auto read = [](const std::string& path) {
        std::ifstream input(path);
        return std::string((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    };

    // Assemblies in the input are an error when no data folder was set, and the message has to say
    // so; they are not silently left out.
    DataBuilder noDataFolder;
    EXPECT_FALSE(noDataFolder.BuildFolder(folder + "/in", folder + "/out"));
    EXPECT_NE(noDataFolder.Error().find("holds script assemblies, but the builder was given no data folder"),
              std::string::npos)
        << noDataFolder.Error();

    DataBuilder builder;
    // The builder is given the data folder and adds "Managed" itself, so the copies are expected
    // one level below this path.
    builder.SetManagedDataFolder(folder + "/out");
    builder.SetEngineAssembly(folder + "/engine/MirelEngine.dll");
    ASSERT_TRUE(builder.BuildFolder(folder + "/in", folder + "/out")) << builder.Error();
    const std::string managed = folder + "/out/Managed/";
    EXPECT_EQ("game", read(managed + "Game.dll"));
    EXPECT_EQ("game symbols", read(managed + "Game.dll.mdb"));
    EXPECT_EQ("tools", read(managed + "Tools.dll"));
    EXPECT_FALSE(fs::exists(managed + "Tools.dll.mdb"));
    EXPECT_EQ("engine", read(managed + "MirelEngine.dll"));
    EXPECT_EQ("engine symbols", read(managed + "MirelEngine.dll.mdb"));
    // The notes name the folder without a final slash, hence the substr that cuts it from the end
    // of managed. Their order is fixed too: the game's assemblies first, the engine last.
    EXPECT_EQ(builder.Notes(), (std::vector<std::string>{"placed Game.dll in " + managed.substr(0, managed.size() - 1),
                                                          "placed Tools.dll in " + managed.substr(0, managed.size() - 1),
                                                          "placed MirelEngine.dll in " + managed.substr(0, managed.size() - 1)}));

    // An engine assembly the data folder already has is kept; symbols of an earlier build of an
    // assembly that now comes without them go.
    std::ofstream(managed + "MirelEngine.dll") << "the folder's own engine";
    fs::remove(folder + "/in/Game.dll.mdb");
    // A new builder, so its notes describe the second build alone, while the output folder still
    // holds the files of the first.
    DataBuilder again;
    again.SetManagedDataFolder(folder + "/out");
    again.SetEngineAssembly(folder + "/engine/MirelEngine.dll");
    ASSERT_TRUE(again.BuildFolder(folder + "/in", folder + "/out")) << again.Error();
    EXPECT_EQ("the folder's own engine", read(managed + "MirelEngine.dll"));
    EXPECT_FALSE(fs::exists(managed + "Game.dll.mdb"));
    // One note each for Game.dll and Tools.dll, which are placed again. The engine was kept and
    // not placed, so it gets none.
    EXPECT_EQ(2u, again.Notes().size());
}

// Descriptions below an Examples folder are skipped when the folder above is built, yet can be
// built by naming their own folder. The first builder therefore finds nothing although a
// description exists further down.
TEST(DataBuilder, AFolderWithoutDescriptionsIsAnErrorAndExamplesAreNotPartOfTheFolder)
{
    std::string folder = FreshFolder("databuilder-examples");
    fs::create_directories(folder + "/in/Examples/Scene");
    std::ofstream(folder + "/in/Examples/Scene/mainData.json") << R"({"output": "mainData", "objects": []})";
    DataBuilder onlyExamples;
    EXPECT_FALSE(onlyExamples.BuildFolder(folder + "/in", folder + "/out"));
    EXPECT_NE(onlyExamples.Error().find(folder + "/in: holds no descriptions (*.json)"), std::string::npos)
        << onlyExamples.Error();

    std::ofstream(folder + "/in/level.json") << R"({"output": "level0", "objects": []})";
    DataBuilder builder;
    ASSERT_TRUE(builder.BuildFolder(folder + "/in", folder + "/out")) << builder.Error();
    // The output is named by the 'output' member, so level.json gives level0. The example's
    // mainData must be absent from the list.
    EXPECT_EQ(builder.WrittenFiles(), (std::vector<std::string>{folder + "/out/level0"}));

    // An example is built on its own.
    DataBuilder example;
    // Examples is skipped only when met below the folder being built; here it is part of the path
    // passed in, so the description counts.
    ASSERT_TRUE(example.BuildFolder(folder + "/in/Examples/Scene", folder + "/example")) << example.Error();
    EXPECT_EQ(example.WrittenFiles(), (std::vector<std::string>{folder + "/example/mainData"}));
}

TEST(DataBuilder, BuiltinResourcesHoldTheDefaultDiffuseShaderAndMaterial)
{
    const std::string out = FreshFolder("databuilder-builtins");
    DataBuilder builder;
    // The built-in resources hold the game skin, a scripted asset: its script's assembly is the engine's.
    builder.SetManagedDataFolder(MIREL_ENGINE_DATA_DIR);
    // As the data target does: a scene's shared pieces lie at the top of the content folder.
    builder.SetSharedContentFolder(SourceDir() + "/Content");
    ASSERT_TRUE(builder.BuildFolder(SourceDir() + "/Content", out)) << builder.Error();
    SerializedFile file;
    // The built-in resources come out of the same BuildFolder call as the game's content, in a
    // file of their own whose name contains spaces.
    ASSERT_TRUE(file.InitializeRead(out + "/mirel default resources", SerializedFile::kFileCacheBlockSize, 4, 0));
    EXPECT_EQ(48, file.GetClassID(7));     // Normal-Diffuse.shader
    EXPECT_EQ(48, file.GetClassID(9002));  // Internal-GUITexture.shader
    EXPECT_EQ(21, file.GetClassID(10302)); // Default-Diffuse.mat
    // The table stays empty, as the checks below look only at the material's name and property
    // sheets and follow none of its references.
    ReferenceTablePersistentManager references;
    Object* object = file.ReadObject(10302, 40002, kCreateObjectDefault, true);
    Material* material = dynamic_pptr_cast<Material>(object);
    ASSERT_NE(nullptr, material);
    EXPECT_STREQ("Default-Diffuse", material->GetName());
    // The maps are keyed by the ID of the property name. A count of 1 shows that the property is
    // saved with the material; its value is not checked.
    EXPECT_EQ(1u, material->GetSavedProperties().m_Colors.count(FastPropertyName::GetID("_Color")));
    EXPECT_EQ(1u, material->GetSavedProperties().m_TexEnvs.count(FastPropertyName::GetID("_MainTex")));
    DestroySingleObject(object);

    SerializedFile mainData;
    ASSERT_TRUE(mainData.InitializeRead(out + "/mainData", SerializedFile::kFileCacheBlockSize, 4, 0));
    EXPECT_EQ(94, mainData.GetClassID(5)) << "the ScriptMapper sits at its slot (4) + 1";
}
} // namespace

// A nested game object has no local ID until it is expanded after the highest flat one: in the
// fourteenth place of a description it must not count as holding the resource manager's slot.
TEST(DataBuilder, ANestedObjectInTheResourceManagersPlaceDoesNotRefuseTheResourceList)
{
    std::string folder = FreshFolder("databuilder-nested-resource-slot");
    fs::create_directories(folder + "/scene");
    std::string objects;
    // Thirteen fillers with local IDs 20 to 32 take places 0 to 12 of the list, which puts the
    // nested box in the fourteenth place. The IDs start at 20 to leave local ID 14, the resource
    // manager's slot, free.
    for (int i = 0; i < 13; ++i)
        objects += "{\"name\": \"Filler" + std::to_string(i) + "\", \"class\": \"GameObject\", \"localID\": " +
                   std::to_string(20 + i) + "}, ";
    std::ofstream(folder + "/scene/mainData.json")
        << "{\"output\": \"mainData\", \"resources\": [{\"path\": \"Box\", \"object\": {\"ref\": \"Box\"}}], \"objects\": ["
        << objects << "{\"gameObject\": \"Box\"}]}";
    DataBuilder builder;
    ASSERT_TRUE(builder.BuildFolder(folder + "/scene", folder + "/out")) << builder.Error();
    SerializedFile scene;
    ASSERT_TRUE(scene.InitializeRead(folder + "/out/mainData", SerializedFile::kFileCacheBlockSize, 4, 0));
    std::vector<int> ids;
    scene.GetAllFileIDs(ids);
    std::sort(ids.begin(), ids.end());
    // The resource manager in its slot, the fillers, and the box's GameObject and Transform after them.
    EXPECT_EQ(14, ids.front());
    // The highest flat ID is 32, so the expanded box continues with 33 for its GameObject and 34
    // for its Transform.
    EXPECT_EQ(33, ids[ids.size() - 2]);
    EXPECT_EQ(34, ids.back());
}

// A scene can name a resource file that is built as a separate output, while the list of its
// resources goes into the scene's resource manager. The test follows this from the written files
// through the external references to the entries of that list, then goes through the faults.
TEST(DataBuilder, AResourceFileIsBuiltThroughTheDescriptionThatNamesItAndListsItsResourcesThere)
{
    std::string folder = FreshFolder("databuilder-resource-files");
    fs::create_directories(folder + "/shared/Resources/Levels");
    fs::create_directories(folder + "/scene");
    std::ofstream(folder + "/shared/Resources/Levels/One.xml") << "<Level Name=\"One\" />";
    // The text's source is relative to the folder of this description, not to the scene that names
    // it. The box has no local ID of its own and gets 6, with 7 for its Transform, because 5 is
    // the highest ID given.
    std::ofstream(folder + "/shared/Resources/Game.resources.json") << R"({"output": "game.assets",
        "resources": [{"path": "Levels/One", "object": {"ref": "One Text"}},
                      {"path": "Props/Box", "object": {"ref": "Box"}, "dependencies": [{"ref": "One Text"}]}],
        "objects": [{"name": "Filler", "class": "GameObject", "localID": 3},
                    {"name": "One Text", "class": "TextAsset", "localID": 5, "fields": {"m_Name": "One"},
                     "source": "Levels/One.xml"},
                    {"gameObject": "Box"}]})";
    // The resource file does not lie beside the scene, so it is found through the shared content
    // folder. The scene already has an external of its own, which pushes the resource file to the
    // second place.
    std::ofstream(folder + "/scene/mainData.json") << R"({"output": "mainData", "externals": ["other.assets"],
        "resourceFiles": ["Resources/Game.resources.json"],
        "resources": [{"path": "Own", "object": {"ref": "Own"}}],
        "objects": [{"name": "Own", "class": "GameObject", "localID": 20}]})";

    DataBuilder builder;
    builder.SetSharedContentFolder(folder + "/shared");
    ASSERT_TRUE(builder.BuildFolder(folder + "/scene", folder + "/out")) << builder.Error();
    // The resource file is written before the scene that refers to it, and this order is part of
    // the check.
    EXPECT_EQ(builder.WrittenFiles(), (std::vector<std::string>{folder + "/out/game.assets", folder + "/out/mainData"}));

    SerializedFile game;
    ASSERT_TRUE(game.InitializeRead(folder + "/out/game.assets", SerializedFile::kFileCacheBlockSize, 4, 0));
    std::vector<int> gameIDs;
    game.GetAllFileIDs(gameIDs);
    std::sort(gameIDs.begin(), gameIDs.end());
    // The filler, the text, and the nested box's GameObject and Transform after the highest own ID;
    // a resource file holds no resource manager of its own.
    EXPECT_EQ(gameIDs, (std::vector<int>{3, 5, 6, 7}));

    SerializedFile scene;
    ASSERT_TRUE(scene.InitializeRead(folder + "/out/mainData", SerializedFile::kFileCacheBlockSize, 4, 0));
    ASSERT_EQ(2u, scene.GetExternalRefs().size());
    EXPECT_EQ("other.assets", scene.GetExternalRefs()[0].pathName);
    EXPECT_EQ("game.assets", scene.GetExternalRefs()[1].pathName);
    // The resource list points into the resource file (its second external, file 2).
    ReferenceTablePersistentManager references;
    // File 2 is the second external, game.assets: object 5 is the text and object 6 the box's
    // GameObject. File 0 is the scene itself, where 20 is its own object.
    references.Add(50000, 2, 5);
    references.Add(50002, 2, 6);
    references.Add(50004, 0, 20);
    const int kResourceManagerLocalID = 14; // the resource manager's slot in a scene's first file
    Object* object = scene.ReadObject(kResourceManagerLocalID, 50006, kCreateObjectDefault, true);
    ResourceManager* resources = dynamic_pptr_cast<ResourceManager>(object);
    ASSERT_NE(nullptr, resources);
    // The descriptions write "Levels/One", but the list is searched in lower case. The instance
    // IDs are those registered above, so each entry must lead to the right object in the right
    // file.
    const struct
    {
        const char* path;
        int instanceID;
    } expected[] = {{"own", 50004}, {"levels/one", 50000}, {"props/box", 50002}};
    for (const auto& e : expected)
    {
        ResourceManager::Range range = resources->GetPathRange(e.path);
        // Two equal iterators mean that the path is not listed. This has to stop the test, since
        // the next line dereferences the first one.
        ASSERT_NE(range.first, range.second) << e.path;
        EXPECT_EQ(e.instanceID, range.first->second.GetInstanceID()) << e.path;
    }
    // Only the box declares dependencies, so the three resources give a single entry here: the box
    // itself, depending on the text.
    ASSERT_EQ(1u, resources->GetDependentAssets().size());
    EXPECT_EQ(50002, resources->GetDependentAssets()[0].m_Object.GetInstanceID());
    ASSERT_EQ(1u, resources->GetDependentAssets()[0].m_Dependencies.size());
    EXPECT_EQ(50000, resources->GetDependentAssets()[0].m_Dependencies[0].GetInstanceID());
    DestroySingleObject(object);

    // Faults: each names the resource file and what is wrong with it.
    struct Case
    {
        const char* resourceFile; // the resource file's description, written as Bad.resources.json
        const char* named;        // what the scene names
        const char* error;
    };
    // The first three cases have a fault in the resource file itself. In the last three that file
    // is fine and the name is at fault: no such file, the wrong suffix, or a path that leads out
    // of the folder.
    const Case cases[] = {
        {R"({"output": "bad.assets", "resources": [{"path": "X", "object": {"ref": "Nobody"}}], "objects": []})",
         "Bad.resources.json", "resources[0]: 'object': no object named 'Nobody'"},
        {R"({"output": "bad.assets", "resources": [{"path": "X", "object": {"file": 1, "pathID": 2}}], "objects": []})",
         "Bad.resources.json", "a resource file names its objects as {\"ref\": name}"},
        {R"({"output": "bad.assets", "resourceFiles": ["Other.resources.json"], "objects": []})", "Bad.resources.json",
         "a resource file cannot name resource files of its own"},
        {R"({"output": "bad.assets", "objects": []})", "Missing.resources.json", "cannot be opened"},
        {R"({"output": "bad.assets", "objects": []})", "Bad.include.json", "is no resource file description"},
        {R"({"output": "bad.assets", "objects": []})", "../Bad.resources.json", "is no resource file description"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.named);
        // The folder is emptied for each case, so no description or output of the previous one
        // takes part in the build.
        const std::string bad = FreshFolder("databuilder-resource-file-fault");
        std::ofstream(bad + "/Bad.resources.json") << c.resourceFile;
        std::ofstream(bad + "/mainData.json") << "{\"output\": \"mainData\", \"resourceFiles\": [\"" << c.named
                                              << "\"], \"objects\": []}";
        DataBuilder faulty;
        EXPECT_FALSE(faulty.BuildFolder(bad, bad + "/out"));
        // The message must also give the position in the scene's list, so that the entry at fault
        // can be found when several are named.
        EXPECT_NE(faulty.Error().find("resourceFiles[0]: "), std::string::npos) << faulty.Error();
        EXPECT_NE(faulty.Error().find(c.error), std::string::npos) << faulty.Error();
    }

    // Alone, a resource file is never built: a folder holding only one has no descriptions.
    const std::string alone = FreshFolder("databuilder-resource-file-alone");
    // The .resources.json suffix keeps the file from counting as a description, so the folder
    // fails just like an empty one.
    std::ofstream(alone + "/Game.resources.json") << R"({"output": "game.assets", "objects": []})";
    DataBuilder lone;
    EXPECT_FALSE(lone.BuildFolder(alone, alone + "/out"));
    EXPECT_NE(lone.Error().find("holds no descriptions"), std::string::npos) << lone.Error();
}
