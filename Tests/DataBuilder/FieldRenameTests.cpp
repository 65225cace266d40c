// Descriptions written under a field's old name: each of the renames that the classes declare is
// built from a description that uses only the old name, and the object read back from the written
// file holds the value in the field the class has now.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/BaseClasses/TransferNameConversionHook.h"
#include "Runtime/Camera/LineRenderer.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/TestSupport/UniqueTempPath.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace fs = std::filesystem;

namespace
{
// One row of the table: className and oldName go into the description that is built, and read
// pulls the checked number out of the object that comes back. The lambdas capture nothing, so they
// convert to the plain function pointer, and bool or enum results widen to double, true becoming
// 1.0.
struct RenameCase
{
    const char* className;
    const char* oldName;
    // Pasted into the description unquoted, so it must be a complete JSON value, such as 640 or
    // {"ref": "Box"}.
    const char* value;       // the description's JSON for the old name
    const char* currentName; // the field that holds it now
    double expected;         // that field as read back: its number, its first component, or the referenced instance ID
    // Must cast to the class that className names, since nothing checks the pairing.
    double (*read)(Object&);
};

// These IDs are tied to the description's localIDs 2 and 3 through the reference table below, so a
// mesh reference that survives the rename reads back as 60002.
const int kMeshInstanceID = 60002;
const int kObjectInstanceID = 60004;

// An unchecked downcast: T has to be the real class of the object.
template<class T>
T& As(Object& object)
{
    return static_cast<T&>(object);
}
} // namespace

TEST(DataBuilder, EveryDeclaredOldFieldNameIsReadIntoTheCurrentField)
{
    const RenameCase cases[] = {
        {"AnimationClip", "m_UseCompression", "true", "m_Compressed", 1.0,
         [](Object& o) -> double { return As<AnimationClip>(o).GetCompressed(); }},
        {"Animation", "m_PlayFixedFrameRate", "true", "m_AnimatePhysics", 1.0,
         [](Object& o) -> double { return As<Animation>(o).GetAnimatePhysics(); }},
        // The old visibility flag is the culling type now: true animates only while visible.
        {"Animation", "m_AnimateIfVisible", "true", "m_CullingType", 1.0,
         [](Object& o) -> double { return As<Animation>(o).GetCullingType(); }},
        {"PhysicsManager", "m_BounceTreshold", "3.5", "m_BounceThreshold", 3.5,
         [](Object& o) -> double { return As<PhysicsManager>(o).GetBounceThreshold(); }},
        {"PhysicMaterial", "bouncyness", "0.25", "bounciness", 0.25,
         [](Object& o) -> double { return As<PhysicMaterial>(o).bounciness; }},
        {"SkinnedMeshRenderer", "m_LodMesh", "{\"ref\": \"Box\"}", "m_Mesh", kMeshInstanceID,
         [](Object& o) -> double { return As<SkinnedMeshRenderer>(o).GetMeshReference().GetInstanceID(); }},
        {"MeshFilter", "m_LodMesh", "{\"ref\": \"Box\"}", "m_Mesh", kMeshInstanceID,
         [](Object& o) -> double { return As<MeshFilter>(o).GetSharedMesh().GetInstanceID(); }},
        {"RenderSettings", "m_Ambient", "{\"r\": 0.125, \"g\": 0.5, \"b\": 0.75, \"a\": 1}", "m_AmbientLight", 0.125,
         [](Object& o) -> double { return As<RenderSettings>(o).GetAmbientLight().r; }},
        {"LineRenderer", "m_WorldSpace", "false", "m_UseWorldSpace", 0.0,
         [](Object& o) -> double { return As<LineRenderer>(o).GetUseWorldSpace(); }},
        {"PlayerSettings", "defaultWebScreenWidth", "640", "defaultScreenWidthWeb", 640.0,
         [](Object& o) -> double { return As<PlayerSettings>(o).defaultScreenWidthWeb; }},
        {"PlayerSettings", "defaultWebScreenHeight", "480", "defaultScreenHeightWeb", 480.0,
         [](Object& o) -> double { return As<PlayerSettings>(o).defaultScreenHeightWeb; }},
    };

    // Every rename a class declares is one of the cases.
    DataBuilder::InitializeEngineForBuilding();
    std::set<std::string> covered;
    // Keys have the form "Animation.m_AnimateIfVisible", the same form the declared renames are
    // looked up by.
    for (const RenameCase& c : cases)
        covered.insert(std::string(c.className) + "." + c.oldName);
    // Membership alone would miss a rename that is no longer declared, so the total is compared
    // with the number of rows too. Adding or dropping a rename means changing both the table and
    // this number.
    size_t declared = 0;
    for (const TransferNameConversion& conversion : GetDeclaredTransferNameConversions())
    {
        ++declared;
        EXPECT_EQ(1u, covered.count(std::string(conversion.typeName) + "." + conversion.oldName))
            << conversion.typeName << "." << conversion.oldName << " has no case here";
    }
    EXPECT_EQ(11u, declared);

    const char* source = std::getenv("MIREL_SOURCE_DIR");
    const fs::path folder = UniqueTempPath("databuilder-renames");
    // Leftovers must go first, because copy_file reports an error when its target already exists.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The mesh sits beside the description, which names it as just "box.mesh".
    fs::copy_file(fs::path(source ? source : ".") / "Tests/Fixtures/Scenes/News/box.mesh", folder / "box.mesh");
    for (const RenameCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.className) + "." + c.oldName);
        const fs::path path = folder / "renamed.json";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the builder opens it. The mesh is described in every case, though only
        // the two m_LodMesh rows refer to it.
        std::ofstream(path) << "{\"output\": \"renamed\", \"objects\": ["
                               "{\"name\": \"Box\", \"class\": \"Mesh\", \"localID\": 2, \"source\": \"box.mesh\", "
                               "\"fields\": {\"m_Name\": \"Box\"}},"
                               "{\"name\": \"Renamed\", \"class\": \""
                            << c.className << "\", \"localID\": 3, \"fields\": {\"" << c.oldName << "\": " << c.value
                            << "}}]}";
        DataBuilder builder;
        // A failed step records the failure and moves on to the next row, so one broken rename
        // does not hide the others and the cleanup at the end is still reached.
        if (!builder.BuildDescription(path.string(), (folder / "out").string()))
        {
            ADD_FAILURE() << builder.Error();
            continue;
        }
        SerializedFile file;
        if (!file.InitializeRead((folder / "out" / "renamed").string(), SerializedFile::kFileCacheBlockSize, 4, 0))
        {
            ADD_FAILURE() << "the written file cannot be read";
            continue;
        }
        // Pairs each instance ID with a localID from the description: 2 is the mesh, 3 the renamed
        // object. Only object 3 is read, as the mesh rows compare just the referenced ID.
        ReferenceTablePersistentManager references;
        references.Add(kMeshInstanceID, 0, 2);
        references.Add(kObjectInstanceID, 0, 3);
        Object* object = file.ReadObject(3, kObjectInstanceID, kCreateObjectDefault, true);
        if (!object)
        {
            ADD_FAILURE() << "the object cannot be read back";
            continue;
        }
        // The fractional values used, 3.5, 0.25 and 0.125, are exact in binary, so widening a
        // float field to double adds no rounding error.
        EXPECT_DOUBLE_EQ(c.expected, c.read(*object)) << c.currentName;
        // The next row reads its object under the same instance ID, so this one has to be gone by
        // then.
        DestroySingleObject(object);
    }
    fs::remove_all(folder);
}
