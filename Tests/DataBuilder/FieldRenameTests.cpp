// Descriptions written under a field's old name: each of the renames that the classes declare is
// built from a description that uses only the old name, and the object read back from the written
// file holds the value in the field the class has now.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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
#include "Tests/TestSupport/FieldRecordingTransfer.h"
#include "Tests/TestSupport/UniqueTempPath.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace fs = std::filesystem;

namespace
{
template<class T>
std::vector<RecordedField> RecordFields(Object& object)
{
    FieldRecordingTransfer writer;
    static_cast<T&>(object).Transfer(writer);
    return writer.Fields();
}

struct RenameCase
{
    const char* className;
    const char* oldName;
    const char* value;       // the description's JSON for the old name
    const char* currentName; // the field read back
    double expected;         // its number, its first component's, or the referenced instance ID
    std::vector<RecordedField> (*record)(Object&);
};

const int kMeshInstanceID = 60002;
const int kObjectInstanceID = 60004;

// The value of the field of that name: a number, a reference's instance ID, or a group's first
// member.
bool ReadBack(const std::vector<RecordedField>& fields, const std::string& name, double& value)
{
    for (size_t i = 0; i < fields.size(); ++i)
    {
        if (fields[i].name != name)
            continue;
        const RecordedField& field = fields[i];
        if (field.kind == RecordedField::kNumber)
            value = field.number;
        else if (field.kind == RecordedField::kReference && !field.ids.empty())
            value = field.ids[0];
        else if (field.kind == RecordedField::kGroup && i + 1 < fields.size() && fields[i + 1].kind == RecordedField::kNumber)
            value = fields[i + 1].number;
        else
            return false;
        return true;
    }
    return false;
}
} // namespace

TEST(DataBuilder, EveryDeclaredOldFieldNameIsReadIntoTheCurrentField)
{
    const RenameCase cases[] = {
        {"AnimationClip", "m_UseCompression", "true", "m_Compressed", 1.0, &RecordFields<AnimationClip>},
        {"Animation", "m_PlayFixedFrameRate", "true", "m_AnimatePhysics", 1.0, &RecordFields<Animation>},
        // The old visibility flag is the culling type now: true animates only while visible.
        {"Animation", "m_AnimateIfVisible", "true", "m_CullingType", 1.0, &RecordFields<Animation>},
        {"PhysicsManager", "m_BounceTreshold", "3.5", "m_BounceThreshold", 3.5, &RecordFields<PhysicsManager>},
        {"PhysicMaterial", "bouncyness", "0.25", "bounciness", 0.25, &RecordFields<PhysicMaterial>},
        {"SkinnedMeshRenderer", "m_LodMesh", "{\"ref\": \"Box\"}", "m_Mesh", kMeshInstanceID, &RecordFields<SkinnedMeshRenderer>},
        {"MeshFilter", "m_LodMesh", "{\"ref\": \"Box\"}", "m_Mesh", kMeshInstanceID, &RecordFields<MeshFilter>},
        {"RenderSettings", "m_Ambient", "{\"r\": 0.125, \"g\": 0.5, \"b\": 0.75, \"a\": 1}", "m_AmbientLight", 0.125,
         &RecordFields<RenderSettings>},
        {"LineRenderer", "m_WorldSpace", "false", "m_UseWorldSpace", 0.0, &RecordFields<LineRenderer>},
        {"PlayerSettings", "defaultWebScreenWidth", "640", "defaultScreenWidthWeb", 640.0, &RecordFields<PlayerSettings>},
        {"PlayerSettings", "defaultWebScreenHeight", "480", "defaultScreenHeightWeb", 480.0, &RecordFields<PlayerSettings>},
    };

    // Every rename a class declares is one of the cases.
    DataBuilder::InitializeEngineForBuilding();
    std::set<std::string> covered;
    for (const RenameCase& c : cases)
        covered.insert(std::string(c.className) + "." + c.oldName);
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
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(fs::path(source ? source : ".") / "Tests/Fixtures/Scenes/News/box.mesh", folder / "box.mesh");
    for (const RenameCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.className) + "." + c.oldName);
        const fs::path path = folder / "renamed.json";
        std::ofstream(path) << "{\"output\": \"renamed\", \"objects\": ["
                               "{\"name\": \"Box\", \"class\": \"Mesh\", \"localID\": 2, \"source\": \"box.mesh\", "
                               "\"fields\": {\"m_Name\": \"Box\"}},"
                               "{\"name\": \"Renamed\", \"class\": \""
                            << c.className << "\", \"localID\": 3, \"fields\": {\"" << c.oldName << "\": " << c.value
                            << "}}]}";
        DataBuilder builder;
        ASSERT_TRUE(builder.BuildDescription(path.string(), (folder / "out").string())) << builder.Error();
        SerializedFile file;
        ASSERT_TRUE(file.InitializeRead((folder / "out" / "renamed").string(), SerializedFile::kFileCacheBlockSize, 4, 0));
        ReferenceTablePersistentManager references;
        references.Add(kMeshInstanceID, 0, 2);
        references.Add(kObjectInstanceID, 0, 3);
        Object* object = file.ReadObject(3, kObjectInstanceID, kCreateObjectDefault, true);
        ASSERT_NE(nullptr, object);
        double value = -1.0;
        EXPECT_TRUE(ReadBack(c.record(*object), c.currentName, value)) << c.currentName << " is not among the fields";
        EXPECT_DOUBLE_EQ(c.expected, value) << c.currentName;
        DestroySingleObject(object);
    }
    fs::remove_all(folder);
}
