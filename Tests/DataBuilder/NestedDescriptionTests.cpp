// Nested descriptions and prefabs: game objects with their components and children, and prefab
// descriptions placed with field overrides, load with the parents, child order and values
// described; faults of the nesting and of an override stop the builder naming what is wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/TestSupport/UniqueTempPath.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace fs = std::filesystem;

namespace
{
// The folder is emptied first because the builder reads every description in it, and one left by
// an earlier run would join the build.
std::string FreshFolder(const char* name)
{
    fs::path folder = UniqueTempPath(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

// Creates missing parent folders, which the prefab under Prefabs/ relies on, and closes the file
// before returning, so a build may follow at once.
void Write(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

// The names the builder checks tags, layers and scenes against when a test writes this as
// names.json. "Body" stands under Objects but not under Tags, which a later case uses to show that
// a name from the wrong group is refused.
const char kTable[] = R"({"groups": {
  "Scenes": {"Boot": "Boot", "Play": "Play"},
  "Layers": {"Default": "Default", "Truck": "Truck", "Wheel": "Wheel"},
  "Tags": {"Untagged": "Untagged", "Truck": {"same": "Layers.Truck"}, "FaceChild": "FaceChild"},
  "Resources": {"Tutorial": "Levels/Tutorial01"},
  "Objects": {"Truck": {"same": "Layers.Truck"}, "Body": "Body", "Passenger": "Passenger"}}})";

// A tag manager and build settings in a folder's mainData, as the game's settings give them.
const char kSettings[] = R"({"output": "mainData", "objects": [
  {"name": "TagManager", "class": "TagManager", "localID": 3,
   "fields": {"tags": ["FaceChild", "Truck"], "User Layer 10": "Truck", "User Layer 17": "Wheel"}},
  {"name": "BuildSettings", "class": "BuildSettings", "localID": 12,
   "fields": {"levels": ["Scenes/Boot.scene", "Scenes/Play.scene"]}}]})";
// The loaded objects of one written file, by the name each game object or component was given.
class WrittenScene
{
public:
    // Works in two passes. All local IDs are entered in the reference table before the first
    // object is read, because game objects, components and transforms refer to one another in both
    // directions and a reference may point to an object further on. Local ID 7, for example, gets
    // the instance ID 50000 + 2 * 7 = 50014, and both loops must use the same formula.
    explicit WrittenScene(const std::string& path)
    {
        EXPECT_TRUE(m_File.InitializeRead(path, SerializedFile::kFileCacheBlockSize, 4, 0));
        std::vector<int> ids;
        m_File.GetAllFileIDs(ids);
        for (int localID : ids)
            m_References.Add(50000 + 2 * localID, 0, localID);
        for (int localID : ids)
            m_Objects.push_back(m_File.ReadObject(localID, 50000 + 2 * localID, kCreateObjectDefault, true));
    }
    // Cuts all links before destroying anything: first the component lists, then children and
    // parents. By the third loop no list or parent pointer names an object that is already gone,
    // so the order of destruction does not matter. A component may also sit in two lists, as the
    // bulb's Transform does in the reference test, yet it is destroyed once because m_Objects
    // holds it once.
    ~WrittenScene()
    {
        for (Object* object : m_Objects)
            if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
                gameObject->GetComponentContainerInternal().clear();
        for (Object* object : m_Objects)
            if (Transform* transform = dynamic_pptr_cast<Transform>(object))
            {
                transform->GetChildrenInternal().clear();
                transform->SetParentInternal(nullptr);
            }
        for (Object* object : m_Objects)
            if (object)
                DestroySingleObject(object);
    }
    // Counts each object in the file, components included, and also an entry that failed to load
    // and is null.
    size_t Size() const { return m_Objects.size(); }
    // The game objects named `name`, in file order.
    std::vector<GameObject*> GameObjects(const std::string& name) const
    {
        // The pointers returned belong to the scene and are valid as long as it lives. Several
        // objects may share a name, as the three passengers do, so callers check the count before
        // taking an element.
        std::vector<GameObject*> found;
        for (Object* object : m_Objects)
            if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
                if (name == gameObject->GetName())
                    found.push_back(gameObject);
        return found;
    }

private:
    SerializedFile m_File;
    ReferenceTablePersistentManager m_References;
    // Owns the loaded objects, in the order of the file's ID list; the destructor destroys them.
    std::vector<Object*> m_Objects;
};

// Relies on the builder putting the Transform first in the component list. The object must have at
// least one component, since element 0 is taken without a check.
Transform* TransformOf(GameObject* gameObject)
{
    return dynamic_pptr_cast<Transform>(gameObject->GetComponentContainerInternal()[0].component.Get());
}

// The index counts the Transform as 0, so the first component a description lists is 1. The index
// is not checked, so test the component count first where it is in doubt. A component of another
// class gives null.
template<class T>
T* ComponentOf(GameObject* gameObject, int index)
{
    return dynamic_pptr_cast<T>(gameObject->GetComponentContainerInternal()[size_t(index)].component.Get());
}

// One instance makes eight objects: Passenger and Skin each have a game object, a Transform and a
// Light, and Marker has a game object and a Transform. The root's Light has no name and is reached
// by its class, as ":Light"; Skin's is named and reached as "Skin:Glow". The tests depend on these
// values, so a change here shifts the expected counts and defaults.
const char kPassengerPrefab[] = R"({"prefab": {"gameObject": "Passenger", "layer": "Wheel",
  "components": [{"class": "Light", "fields": {"m_Intensity": 0.5, "m_Range": 3}}],
  "children": [{"gameObject": "Skin", "tag": "FaceChild", "transform": {"m_LocalPosition": {"x": 0, "y": 1, "z": 0}},
                "components": [{"class": "Light", "name": "Glow", "fields": {"m_Intensity": 2}}]},
               {"gameObject": "Marker", "active": false}]}})";

} // namespace

TEST(NestedDescriptions, ANestedTreeAndAPrefabPlacedThreeTimesWithOverridesLoadAsDescribed)
{
    const std::string folder = FreshFolder("nested-scene");
    Write(folder + "/names.json", kTable);
    Write(folder + "/mainData.json", kSettings);
    Write(folder + "/Prefabs/Passenger.prefab.json", kPassengerPrefab);
    // The prefab is placed three times with z at 1, 2 and 3, which tells the instances apart
    // later. The first has no overrides and shows the prefab's plain values, the second changes
    // two lights, and the third activates Marker. Flat is written in the older form with its own
    // local ID, to show that both forms mix in one file.
    Write(folder + "/level0.json", R"({"output": "level0", "externals": ["mainData"], "objects": [
      {"name": "Flat", "class": "GameObject", "localID": 7, "fields": {"m_Name": "Flat"}},
      {"gameObject": "Truck", "tag": "Truck", "layer": "Truck", "transform": {"m_LocalPosition": {"x": 4, "y": 0, "z": 0}},
       "components": [{"class": "Light", "fields": {"m_Intensity": 1.5}}],
       "children": [
         {"gameObject": "Body", "components": [{"class": "Light", "fields": {"m_Intensity": 0.25}}]},
         {"gameObject": "Passengers", "children": [
           {"prefab": "Prefabs/Passenger.prefab.json", "transform": {"m_LocalPosition": {"x": 0, "y": 0, "z": 1}}},
           {"prefab": "Prefabs/Passenger.prefab.json", "transform": {"m_LocalPosition": {"x": 0, "y": 0, "z": 2}},
            "overrides": {"Skin:Glow": {"m_Intensity": 7}, ":Light": {"m_Range": 9}}},
           {"prefab": "Prefabs/Passenger.prefab.json", "transform": {"m_LocalPosition": {"x": 0, "y": 0, "z": 3}},
            "overrides": {"Marker": {"m_IsActive": true}}}]}]}]})");
    DataBuilder builder;
    ASSERT_TRUE(builder.BuildFolder(folder, folder + "/out")) << builder.Error();

    // The total checked next is 33: 1 for Flat, 3 each for Truck and Body (game object, Transform,
    // Light), 2 for Passengers, which has no further component, and 8 for each of the three
    // passengers.
    WrittenScene scene(folder + "/out/level0");
    // Flat, then Truck, Body, Passengers with two objects each, and three passengers of five.
    EXPECT_EQ(1u + 3 * 2 + 2 + 3 * 8, scene.Size());
    ASSERT_EQ(1u, scene.GameObjects("Flat").size());

    ASSERT_EQ(1u, scene.GameObjects("Truck").size());
    GameObject* truck = scene.GameObjects("Truck")[0];
    // Names become numbers through the tag manager in mainData: the layer Truck is its "User Layer
    // 10", so 10. User tags count from 20000 in list order, so FaceChild is 20000 and Truck 20001.
    EXPECT_EQ(10u, truck->GetLayer());
    EXPECT_EQ(20001, truck->GetTag()) << "the second user tag of the tag manager";
    ASSERT_EQ(2, truck->GetComponentCount());
    EXPECT_EQ(4, truck->GetComponentClassIDAtIndex(0)) << "the Transform comes first";
    ASSERT_NE(ComponentOf<Light>(truck, 1), nullptr);
    EXPECT_FLOAT_EQ(1.5f, ComponentOf<Light>(truck, 1)->GetIntensity());
    // The link is checked from the component's side too: the game object lists the light, and the
    // light names the game object as its owner.
    EXPECT_EQ(truck, ComponentOf<Light>(truck, 1)->GetGameObject());
    Transform* truckTransform = TransformOf(truck);
    EXPECT_EQ(nullptr, truckTransform->GetParent());
    EXPECT_FLOAT_EQ(4.0f, truckTransform->GetLocalPosition().x);
    ASSERT_EQ(2, truckTransform->GetChildrenCount());
    EXPECT_STREQ("Body", truckTransform->GetChild(0)->GetGameObject()->GetName());
    EXPECT_STREQ("Passengers", truckTransform->GetChild(1)->GetGameObject()->GetName());

    Transform* passengersTransform = truckTransform->GetChild(1);
    // The description gives just the nesting; the builder has to write both the child list and the
    // parent reference, and they must agree.
    EXPECT_EQ(truckTransform, passengersTransform->GetParent());
    ASSERT_EQ(3, passengersTransform->GetChildrenCount());
    // The scene returns these in file order. The loop compares them with the child list index by
    // index, so the two orders have to match.
    const std::vector<GameObject*> passengers = scene.GameObjects("Passenger");
    ASSERT_EQ(3u, passengers.size());
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        GameObject* passenger = passengers[size_t(i)];
        Transform* transform = TransformOf(passenger);
        EXPECT_EQ(transform, passengersTransform->GetChild(i)) << "children in the order described";
        EXPECT_EQ(passengersTransform, transform->GetParent());
        // The z given where the prefab is placed goes to the instance's root Transform: 1, 2 and 3
        // for i = 0, 1 and 2.
        EXPECT_FLOAT_EQ(float(i + 1), transform->GetLocalPosition().z);
        EXPECT_EQ(17u, passenger->GetLayer());
        ASSERT_EQ(2, passenger->GetComponentCount());
        EXPECT_FLOAT_EQ(0.5f, ComponentOf<Light>(passenger, 1)->GetIntensity());
        // The second instance's override sets the range to 9 and leaves the intensity at the
        // prefab's 0.5, so an override replaces the fields it names and not the whole component.
        // The other two keep the range of 3.
        EXPECT_FLOAT_EQ(i == 1 ? 9.0f : 3.0f, ComponentOf<Light>(passenger, 1)->GetRange());

        ASSERT_EQ(2, transform->GetChildrenCount());
        GameObject& skin = *transform->GetChild(0)->GetGameObject();
        GameObject& marker = *transform->GetChild(1)->GetGameObject();
        EXPECT_STREQ("Skin", skin.GetName());
        EXPECT_STREQ("Marker", marker.GetName());
        // FaceChild is the first user tag, hence 20000. It comes from the prefab file, so tags
        // named there go through the same tag manager as those in the scene.
        EXPECT_EQ(20000, skin.GetTag());
        EXPECT_TRUE(skin.IsSelfActive());
        EXPECT_EQ(i == 2, marker.IsSelfActive()) << "the third instance's override activates its marker";
        EXPECT_FLOAT_EQ(1.0f, transform->GetChild(0)->GetLocalPosition().y);
        EXPECT_FLOAT_EQ(i == 1 ? 7.0f : 2.0f, ComponentOf<Light>(&skin, 1)->GetIntensity()) << "only the second's is overridden";
    }
}

TEST(NestedDescriptions, PrefabOverridesAndNestingFaultsStopTheBuilderNamingWhatIsWrong)
{
    struct Case
    {
        const char* object;
        const char* expected;
    };
    // The misspelled names are the faults under test and must stay as they are. An override key
    // such as 'Skin:Glow' is relative to the prefab's root, while the error gives the full path in
    // the scene, 'Passenger/Skin:Glow'. Fields that hold the hierarchy, such as m_Component and
    // m_Father, are refused because the builder fills them from the nesting.
    const Case cases[] = {
        {R"({"prefab": "Passenger.prefab.json", "overrides": {"Skin:Glow": {"m_Intensty": 7}}})",
         "object 'Passenger/Skin:Glow' (Light): override of prefab 'Passenger.prefab.json': field 'm_Intensty': the class has no such field"},
        {R"({"prefab": "Passenger.prefab.json", "overrides": {"Hat:Light": {"m_Range": 1}}})",
         "override 'Hat:Light': the prefab has no object 'Hat'"},
        {R"({"prefab": "Passenger.prefab.json", "overrides": {"Skin:Rigidbody": {"m_Mass": 1}}})",
         "override 'Skin:Rigidbody': the prefab's object 'Skin' has no component 'Rigidbody'"},
        {R"({"prefab": "Missing.prefab.json"})", "prefab 'Missing.prefab.json' cannot be opened"},
        {R"({"prefab": "Self.prefab.json"})", "prefabs nest deeper than 16"},
        {R"({"gameObject": "Truck", "components": [{"class": "Lihgt"}]})", "object 'Truck': components[0]: 'Lihgt' is no component class"},
        {R"({"gameObject": "Truck", "fields": {"m_Component": []}})", "object 'Truck': field 'm_Component' is made by the builder"},
        {R"({"gameObject": "Truck", "transform": {"m_Father": null}})", "object 'Truck': transform field 'm_Father' is made by the builder"},
        {R"({"gameObject": "Truck", "childern": []})", "object 'Truck': unknown member 'childern'"},
        {R"({"gameObject": "Truck", "active": true, "fields": {"m_IsActive": false}})",
         "object 'Truck': member 'active' and field 'm_IsActive' say the same; give one"},
        {R"({"gameObject": "Tr/uck"})", "needs a 'gameObject' name without '/'"},
        {R"({"gameObject": "Truck", "layer": "Nowhere"})", "object 'Truck': member 'layer': no layer is named 'Nowhere'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        const std::string folder = FreshFolder("nested-bad");
        Write(folder + "/Passenger.prefab.json", kPassengerPrefab);
        // This prefab contains itself, so expanding it would never end. The builder's limit of 16
        // levels is what turns that into an error.
        Write(folder + "/Self.prefab.json", R"({"prefab": {"gameObject": "Loop", "children": [{"prefab": "Self.prefab.json"}]}})");
        // No names.json is written here, so the layer 'Nowhere' gets past the names table and
        // fails against the tag manager in these settings, with a different message from the one
        // for a missing table entry.
        Write(folder + "/mainData.json", kSettings);
        Write(folder + "/scene.json", std::string(R"({"output": "level0", "objects": [)") + c.object + "]}");
        DataBuilder builder;
        EXPECT_FALSE(builder.BuildFolder(folder, folder + "/out"));
        EXPECT_NE(std::string::npos, builder.Error().find(folder + "/scene.json: ")) << builder.Error();
        // Checked apart from the file name above because the expected text does not always start
        // right after it; some cases leave out the object in between.
        EXPECT_NE(std::string::npos, builder.Error().find(c.expected)) << builder.Error();
    }
}

TEST(NestedDescriptions, APrefabsReferencesToItsOwnObjectsPointIntoEachInstance)
{
    const std::string folder = FreshFolder("nested-references");
    // The lamp's renderer names its own bulb as root bone: in each instance, that instance's bulb.
    Write(folder + "/Lamp.prefab.json", R"({"prefab": {"gameObject": "Lamp",
      "components": [{"class": "SkinnedMeshRenderer", "fields": {"m_RootBone": {"ref": "Lamp/Bulb:Transform"}}}],
      "children": [{"gameObject": "Bulb"}]}})");
    // Probe is written in the flat form and lists its component by hand, with 4 as the Transform's
    // class ID. Its reference goes through the instance's given name, Room/Right/Bulb, so it can
    // mean just one of the two bulbs.
    Write(folder + "/scene.json", R"({"output": "level0", "objects": [
      {"gameObject": "Room", "children": [{"prefab": "Lamp.prefab.json", "name": "Left"}, {"prefab": "Lamp.prefab.json", "name": "Right"}]},
      {"name": "Probe", "class": "GameObject", "fields": {"m_Name": "Probe",
       "m_Component": [{"first": 4, "second": {"ref": "Room/Right/Bulb:Transform"}}]}}]})");
    DataBuilder builder;
    ASSERT_TRUE(builder.BuildFolder(folder, folder + "/out")) << builder.Error();
    WrittenScene scene(folder + "/out/level0");
    ASSERT_EQ(1u, scene.GameObjects("Probe").size());
    for (const char* lamp : {"Left", "Right"})
    {
        SCOPED_TRACE(lamp);
        ASSERT_EQ(1u, scene.GameObjects(lamp).size());
        GameObject* instance = scene.GameObjects(lamp)[0];
        // The bulb is the lamp's one child, and the renderer sits at index 1, behind the
        // Transform.
        Transform* bulb = TransformOf(instance)->GetChild(0);
        EXPECT_STREQ("Bulb", bulb->GetGameObject()->GetName());
        SkinnedMeshRenderer* renderer = ComponentOf<SkinnedMeshRenderer>(instance, 1);
        ASSERT_NE(renderer, nullptr);
        // Instance IDs come from local IDs, which differ between the two bulbs. A reference still
        // pointing to the other lamp's bulb would therefore fail for one of the two names.
        EXPECT_EQ(bulb->GetInstanceID(), renderer->GetRootBone().GetInstanceID());
    }
    Transform* rightBulb = TransformOf(scene.GameObjects("Right")[0])->GetChild(0);
    // Comparing pointers works because the bulb's Transform was loaded once and is now in two
    // component lists, the bulb's own and Probe's.
    EXPECT_EQ(rightBulb, TransformOf(scene.GameObjects("Probe")[0])) << "the description reaches into an instance by its path";
}

TEST(NestedDescriptions, TagsAndLayersAreNamedAndMustBeInTheNamesTable)
{
    struct Case
    {
        const char* description;
        const char* expected;
    };
    // In the first case the layer Truck passes and the child's tag fails, since 'Body' is a name
    // of the Objects group and groups are not mixed. In the second, Wheel, Untagged, Default and
    // FaceChild all pass before Water is refused. Untagged and Default are not among the names the
    // settings add, yet they may be used.
    const Case cases[] = {
        {R"({"output": "level0", "objects": [{"gameObject": "Truck", "layer": "Truck",
            "children": [{"gameObject": "Body", "tag": "Body"}]}]})",
         "object 'Truck/Body': member 'tag': tag 'Body' is not in the names table's Tags group"},
        {R"({"output": "level0", "objects": [{"gameObject": "Truck", "layer": "Wheel", "tag": "Untagged"},
            {"gameObject": "Spare", "layer": "Default", "tag": "FaceChild"}, {"gameObject": "Odd", "layer": "Water"}]})",
         "object 'Odd': member 'layer': layer 'Water' is not in the names table's Layers group"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        const std::string folder = FreshFolder("nested-names");
        Write(folder + "/names.json", kTable);
        Write(folder + "/mainData.json", kSettings);
        Write(folder + "/scene.json", c.description);
        DataBuilder builder;
        EXPECT_FALSE(builder.BuildFolder(folder, folder + "/out"));
        // The error gives the child by its path from the top, 'Truck/Body', which tells apart
        // children that share a name under different parents.
        EXPECT_NE(std::string::npos, builder.Error().find(folder + "/scene.json: " + c.expected)) << builder.Error();
    }
}
