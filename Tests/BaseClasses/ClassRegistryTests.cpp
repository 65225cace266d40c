// The class registry: the class table, the derivation matrix against it, name and base lookups,
// class IDs outside the registered range, and duplicate callback registration.
#include <gtest/gtest.h>

#include <map>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Tests/BaseClasses/ObjectModelTestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// One expected record of the registry. The base is the class ID of the direct parent, or -1 for
// Object, which has none. An abstract class is also expected to have no factory.
struct ClassRow
{
    int id;
    const char* name;
    int base;
    bool isAbstract;
};

// The player's class table.
const ClassRow kClassTable[] = {
    {0, "Object", -1, true}, {1, "GameObject", 18, false}, {2, "Component", 18, false},
    {3, "LevelGameManager", 9, true}, {4, "Transform", 2, false}, {5, "TimeManager", 6, false},
    {6, "GlobalGameManager", 9, true}, {8, "Behaviour", 2, true}, {9, "GameManager", 0, true},
    {11, "AudioManager", 6, false}, {12, "ParticleAnimator", 2, false}, {13, "InputManager", 6, false},
    {15, "EllipsoidParticleEmitter", 88, false}, {18, "EditorExtension", 0, false}, {20, "Camera", 8, false},
    {21, "Material", 130, false}, {23, "MeshRenderer", 25, false}, {25, "Renderer", 2, true},
    {26, "ParticleRenderer", 25, false}, {27, "Texture", 130, true}, {28, "Texture2D", 27, false},
    {29, "SceneSettings", 3, false}, {30, "RenderManager", 6, false}, {33, "MeshFilter", 2, false},
    {43, "Mesh", 130, false}, {47, "QualitySettings", 6, false}, {48, "Shader", 49, false},
    {49, "TextAsset", 130, false}, {54, "Rigidbody", 2, false}, {55, "PhysicsManager", 6, false},
    {56, "Collider", 2, true}, {57, "Joint", 2, true}, {59, "HingeJoint", 57, false},
    {64, "MeshCollider", 56, false}, {65, "BoxCollider", 56, false}, {71, "AnimationManager", 6, false},
    {74, "AnimationClip", 207, false}, {75, "ConstantForce", 8, false}, {76, "WorldParticleCollider", 2, false}, {78, "TagManager", 6, false},
    {81, "AudioListener", 180, false}, {82, "AudioSource", 180, false}, {83, "AudioClip", 130, false},
    {84, "RenderTexture", 27, false}, {87, "MeshParticleEmitter", 88, false}, {88, "ParticleEmitter", 2, true},
    {89, "Cubemap", 28, false}, {92, "GUILayer", 8, false}, {94, "ScriptMapper", 6, false},
    {95, "Animator", 8, false}, {96, "TrailRenderer", 25, false}, {98, "DelayedCallManager", 6, false},
    {102, "TextMesh", 2, false}, {104, "RenderSettings", 3, false}, {108, "Light", 8, false},
    {111, "Animation", 8, false}, {114, "MonoBehaviour", 8, false}, {115, "MonoScript", 49, false},
    {116, "MonoManager", 6, false}, {117, "Texture3D", 27, false}, {120, "LineRenderer", 25, false}, {124, "FlareLayer", 8, false},
    {126, "NavMeshLayers", 6, false}, {127, "HaloManager", 3, false}, {128, "Font", 130, false},
    {129, "PlayerSettings", 6, false}, {130, "NamedObject", 18, true}, {131, "GUITexture", 133, false},
    {132, "GUIText", 133, false}, {133, "GUIElement", 8, true}, {134, "PhysicMaterial", 130, false},
    {135, "SphereCollider", 56, false}, {136, "CapsuleCollider", 56, false}, {137, "SkinnedMeshRenderer", 25, false},
    {141, "BuildSettings", 6, false}, {146, "WheelCollider", 56, false}, {147, "ResourceManager", 6, false},
    {150, "PreloadData", 130, false}, {153, "ConfigurableJoint", 57, false}, {155, "MasterServerInterface", 6, false},
    {157, "LightmapSettings", 3, false}, {180, "AudioBehaviour", 8, true}, {184, "SubstanceArchive", 130, false},
    {185, "ProceduralMaterial", 21, false}, {186, "ProceduralTexture", 27, false}, {196, "NavMeshSettings", 3, false}, {198, "ParticleSystem", 2, false},
    {199, "ParticleSystemRenderer", 25, false},
    {205, "LODGroup", 2, false}, {207, "Motion", 130, true},
};

// Reduces the table to class ID and parent ID, so that the parent chain can be followed by lookup.
std::map<int, int> BaseTable()
{
    std::map<int, int> bases;
    for (const ClassRow& row : kClassTable)
        bases[row.id] = row.base;
    return bases;
}

// Climbs from the derived class to the root and reports whether it meets the base. For 89 and 130
// it visits 89, 28, 27 and then 130, a match. The comparison comes before the step up, so a class
// counts as derived from itself. Every parent needs a row of its own, because at() throws for a
// missing key; the -1 of Object ends the climb.
bool DerivesByTable(const std::map<int, int>& bases, int derived, int base)
{
    for (int id = derived; id != -1; id = bases.at(id))
        if (id == base)
            return true;
    return false;
}

// IDs 210 to 213 have no row in the table, so they are filtered out before the registry is counted
// against it.
bool IsTestClass(int id)
{
    return id >= 210 && id <= 213;
}

// One counter per callback, so the test can tell which of two competing registrations was run.
int gInitializeCalls[2];
void FirstInitialize()
{
    ++gInitializeCalls[0];
}
void SecondInitialize()
{
    ++gInitializeCalls[1];
}
} // namespace

TEST(ClassRegistry, RecordsMatchTheClassTable)
{
    // The row count is pinned here and compared with the registry's below. Since each row is also
    // looked up, equal counts mean that the registry holds no class the table lacks.
    ASSERT_EQ(90u, sizeof(kClassTable) / sizeof(kClassTable[0]));
    std::vector<int> registered;
    // Starting from Object and keeping abstract classes yields the whole registry, Object
    // included.
    Object::FindAllDerivedClasses(0, registered, false);
    std::vector<int> player;
    for (int id : registered)
        if (!IsTestClass(id))
            player.push_back(id);
    EXPECT_EQ(90u, player.size());
    for (const ClassRow& row : kClassTable)
    {
        SCOPED_TRACE(row.name);
        RTTI* rtti = Object::ClassIDToRTTI(row.id);
        ASSERT_NE(nullptr, rtti);
        EXPECT_EQ(row.name, rtti->className);
        EXPECT_EQ(row.isAbstract, rtti->isAbstract);
        EXPECT_EQ(row.isAbstract, rtti->factory == nullptr);
        // Object has a null base pointer, which is turned into -1 to match its row.
        EXPECT_EQ(row.base == -1 ? -1 : row.base, rtti->base ? rtti->base->classID : -1);
        EXPECT_EQ(row.id, Object::StringToClassID(row.name));
        EXPECT_TRUE(Object::ClassIDExists(row.id));
    }
    // The value is an exclusive bound: 221 itself is treated as outside the range by a later test.
    // It lies above the table's highest ID, 207, so a new row below it does not change this
    // number.
    EXPECT_EQ(221, Object::GetMaximumClassID());
}

TEST(ClassRegistry, DerivationMatrixAgreesWithTheTableForEveryRegisteredPair)
{
    const std::map<int, int> bases = BaseTable();
    int mismatches = 0;
    // Takes each pair in both directions and each class with itself, so wrong positives show up as
    // well as missing relations.
    for (const ClassRow& derived : kClassTable)
        for (const ClassRow& base : kClassTable)
            if (Object::IsDerivedFromClassID(derived.id, base.id) != DerivesByTable(bases, derived.id, base.id))
            {
                // This failure does not end the test, so one run names every pair that disagrees.
                ADD_FAILURE() << derived.name << " derived from " << base.name;
                ++mismatches;
            }
    EXPECT_EQ(0, mismatches);
}

TEST(ClassRegistry, DerivationExamples)
{
    // These expectations are written out by hand and do not go through DerivesByTable, so an error
    // in that helper cannot hide here. They cover a direct parent, a distant one, the reversed
    // pair, a class with itself and the root.
    EXPECT_TRUE(Object::IsDerivedFromClassID(28, 27));   // Texture2D, Texture
    EXPECT_TRUE(Object::IsDerivedFromClassID(89, 130));  // Cubemap, NamedObject
    EXPECT_FALSE(Object::IsDerivedFromClassID(27, 28));  // Texture, Texture2D
    EXPECT_TRUE(Object::IsDerivedFromClassID(205, 205));
    EXPECT_TRUE(Object::IsDerivedFromClassID(205, 0));
}

TEST(ClassRegistry, FindAllDerivedClassesInAscendingOrder)
{
    std::vector<int> concrete;
    // Asking for concrete classes drops 56 itself, because Collider is abstract; the second query
    // keeps it, at the front as the lowest ID.
    Object::FindAllDerivedClasses(56, concrete, true);
    EXPECT_EQ((std::vector<int>{64, 65, 135, 136, 146}), concrete);
    std::vector<int> all;
    Object::FindAllDerivedClasses(56, all, false);
    EXPECT_EQ((std::vector<int>{56, 64, 65, 135, 136, 146}), all);
}

TEST(ClassRegistry, LookupsOfUnknownNamesAndIDs)
{
    EXPECT_EQ(-1, Object::StringToClassID("NetworkManager"));
    EXPECT_EQ(-1, Object::StringToClassID(nullptr));
    EXPECT_EQ(-1, Object::StringToClassIDFromString("gameobject")); // case matters
    // ID 7 is a gap inside the registered range, unlike the IDs of the next test. Lookups answer
    // with an empty name or a null record.
    EXPECT_EQ("", Object::ClassIDToString(7));
    EXPECT_EQ(nullptr, Object::ClassIDToRTTI(7));
    EXPECT_EQ(0, Object::GetSuperClassID(9));   // GameManager's base is Object
    // Object, which has no base, and the unknown ID 7 both give 0, the same answer as a class
    // directly below Object. The result alone cannot tell these apart; ClassIDExists can.
    EXPECT_EQ(0, Object::GetSuperClassID(0));
    EXPECT_EQ(0, Object::GetSuperClassID(7));
    EXPECT_EQ(130, Object::GetSuperClassID(21));
    EXPECT_FALSE(Object::ClassIDExists(7));
}

TEST(ClassRegistry, ClassIDsOutsideTheRegisteredRangeAreNotDerivedAndLogOnce)
{
    struct Case
    {
        // The culprit is the ID the error must name. It is the derived one in most rows, but for 2
        // and 1000 it is the base, since 2 is a registered class. The pair of -7 shows that even
        // equal IDs are not derived when they are out of range.
        int derived;
        int base;
        int culprit;
    };
    // IDs come from data files and from the 12-bit class field (up to 4095).
    const Case cases[] = {{221, 0, 221}, {4095, 2, 4095}, {-1, 0, -1}, {2, 1000, 1000}, {-7, -7, -7}};
    // Every case has a culprit of its own. That matters because an ID is reported once: a repeated
    // one would already be silent on its first call here.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.culprit);
        LogCapture capture;
        EXPECT_FALSE(Object::IsDerivedFromClassID(c.derived, c.base));
        EXPECT_TRUE(capture.ExactlyOneError("class ID " + std::to_string(c.culprit) + " is outside the registered range"));
        capture.Clear();
        // The same question again: the answer stays false, but the error must not be repeated.
        EXPECT_FALSE(Object::IsDerivedFromClassID(c.derived, c.base));
        EXPECT_TRUE(capture.NothingLogged());
    }
}

TEST(ClassRegistry, DuplicateCallbackRegistrationLogsAndKeepsTheSecond)
{
    // An ID inside the range but used neither by the table nor by the test classes, so no real
    // class loses its callbacks.
    const int unusedID = 219;
    LogCapture capture;
    RegisterClassCallbacks(unusedID, &FirstInitialize, nullptr, nullptr, nullptr);
    EXPECT_TRUE(capture.NothingLogged());
    RegisterClassCallbacks(unusedID, &SecondInitialize, nullptr, nullptr, nullptr);
    EXPECT_TRUE(capture.ExactlyOneError("ClassID: 219 is already registered. ClassID's have to be unique"));
    // Triggers the stored initialize callback. The counts of 0 and 1 show that the second
    // registration replaced the first and did not run alongside it.
    EnsureClassRegisteredByID(unusedID);
    EXPECT_EQ(0, gInitializeCalls[0]);
    EXPECT_EQ(1, gInitializeCalls[1]);
    // Replaces the counting callback with null ones, so nothing from this test is left to run for
    // the ID.
    RegisterClassCallbacks(unusedID, nullptr, nullptr, nullptr, nullptr);
}

TEST(ClassRegistry, DuplicateInitializeClassIsIgnored)
{
    LogCapture capture;
    // ID 21 already belongs to Material. The lookups in both directions show that the existing
    // record stays and the new name is not entered. Unlike a duplicate callback registration,
    // which logs and replaces, this one is dropped silently.
    Object::InitializeClass(21, 2, "NotMaterial", 8, nullptr, true);
    EXPECT_EQ("Material", Object::ClassIDToString(21));
    EXPECT_EQ(-1, Object::StringToClassID("NotMaterial"));
    EXPECT_TRUE(capture.NothingLogged());
}
