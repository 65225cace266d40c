// The built-in resource table: lookups by class and name over a resource file written by the
// project's writer and reached through the path redirection that start-up installs.
#include <gtest/gtest.h>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Tests/Serialize/LoadingTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
const int kShader = Shader::GetClassIDStatic(), kTexture2D = 28, kMaterial = Material::GetClassIDStatic(),
          kFont = Font::GetClassIDStatic();

// Writes a small resource file, redirects the built-in resource path to it and fills the global
// resource table. That table outlives a test, so TearDown has to empty it again.
class BuiltinResourceTest : public LoadingTest
{
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        std::string path = PathOf("mirel default resources");
        ReferenceTablePersistentManager table;
        SerializedFileWriter writer;
        // These names are the objects' own, not lookup keys: asking for Arial.ttf yields the
        // object named Arial Material or Arial Font, depending on the class.
        const struct
        {
            int classID;
            int localID;
            const char* name;
        } stored[] = {{kShader, 105, "Internal-Halo.shader"}, {kMaterial, 10100, "Arial Material"},
                      {kFont, 10102, "Arial Font"}, {kMaterial, 10301, "Not a shader"}};
        for (const auto& s : stored)
        {
            Object* object = Object::Produce(s.classID, 0, kMemBaseObject, kCreateObjectDefault);
            object->SetName(s.name);
            ASSERT_TRUE(writer.AddObject(*object, s.localID));
            // The object goes before WriteToFile runs, so AddObject must already have taken its
            // data.
            DestroySingleObject(object);
        }
        ASSERT_TRUE(writer.WriteToFile(path));
        // The redirection has to be in place before a resource is loaded, or the lookup would go
        // to the library path.
        m_Manager->SetPathRemap("library/mirel default resources", path);
        GetBuiltinResourceManager().RegisterBuiltinResources();
    }
    void TearDown() override
    {
        // The IDs are collected while the table still lists them; after Clear there would be
        // nothing to walk.
        for (const BuiltinResourceManager::Resource& resource : GetBuiltinResourceManager().GetResources())
            Track(resource.instanceID);
        GetBuiltinResourceManager().Clear();
        LoadingTest::TearDown();
    }
};
} // namespace

TEST_F(BuiltinResourceTest, FindsResourcesByClassAndName)
{
    // The count is that of the known resources, not of the file, which holds only four objects.
    EXPECT_EQ(115u, GetBuiltinResourceManager().GetResources().size());
    struct Case
    {
        int classID;
        const char* name;
        const char* storedName; // null: no object expected, and no message
    };
    const Case cases[] = {
        {kShader, "Internal-Halo.shader", "Internal-Halo.shader"},
        {kTexture2D, "Internal-Halo.shader", nullptr}, // the name exists under another class only
        {kMaterial, "Arial.ttf", "Arial Material"},
        {kFont, "Arial.ttf", "Arial Font"},
        {kMaterial, "No Such Material.mat", nullptr},
        {kShader, "internal-halo.shader", nullptr}, // names compare exactly
    };
    // The capture spans hits and misses alike: asking for an unknown pair of class and name is no
    // error and logs nothing.
    LogCapture capture;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Object* object = GetBuiltinResourceManager().GetResource(c.classID, c.name);
        if (!c.storedName)
        {
            EXPECT_EQ(nullptr, object);
            continue;
        }
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(c.classID, object->GetClassIDVirtual());
        EXPECT_NE(nullptr, dynamic_cast<NamedObject*>(object));
        EXPECT_STREQ(c.storedName, object->GetName());
        EXPECT_EQ(object, GetBuiltinResourceManager().GetResource(c.classID, c.name)); // loaded once
    }
    EXPECT_TRUE(capture.NothingLogged());
}

// Font.shader is in the table but was never written to the file. Unlike an unknown name, which
// returns null quietly, this returns null and logs an error.
TEST_F(BuiltinResourceTest, KnownResourceMissingFromTheFileIsAnError)
{
    LogCapture capture;
    EXPECT_EQ(nullptr, GetBuiltinResourceManager().GetResource(kShader, "Font.shader"));
    EXPECT_TRUE(capture.ExactlyOneError("The resource Font.shader could not be loaded from the resource file!"));
}

// Uses a table of its own with nothing registered, so no fixture or file is needed.
TEST(BuiltinResources, EmptyTableFindsNothing)
{
    BuiltinResourceManager table;
    EXPECT_EQ(nullptr, table.GetResource(48, "Internal-Halo.shader"));
}
