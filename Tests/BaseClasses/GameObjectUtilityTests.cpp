// AddComponent, CanRemoveComponent and DestroyObjectHighLevel: their decision tables with the
// exact refusal texts, requirements added first, and the order of the destruction calls.
#include <gtest/gtest.h>

#include <map>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/ComponentRequirement.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/BaseClasses/ObjectModelTestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Class IDs in the plain int form that AddComponent and GetComponentClassIDAtIndex work with. They
// must equal the registered IDs, because the tests compare component lists against them number by
// number.
enum
{
    kTransform = 4,
    kCamera = 20,
    kMaterial = 21,
    kMeshRenderer = 23,
    kRenderer = 25,
    kRigidbody = 54,
    kCollider = 56,
    kHingeJoint = 59,
    kBoxCollider = 65,
    kAudioSource = 82,
    kFlareLayer = 124,
    kMonoBehaviour = 114,
    kMonoScript = 115,
    kSphereCollider = 135,
};

// Fixture that owns what a test creates. Each object is recorded with its instance ID, and
// TearDown destroys those that are still registered, so a test may destroy its own objects freely.
class UtilityTest : public ::testing::Test
{
protected:
    // The event list is shared between tests, so entries left by an earlier one have to go before
    // exact comparisons are made.
    void SetUp() override { TestEvents().clear(); }
    void TearDown() override
    {
        // Comes before the destroy loop: a test that stopped early could leave the flag on, and
        // DestroyObjectHighLevel would then refuse the cleanup.
        SetDisableImmediateDestruction(false);
        // The ID lookup compares addresses without reading through the stored pointer, so an entry
        // whose object is already gone is skipped.
        for (auto& entry : m_Created)
            if (FindObjectInIDMap(entry.second) == entry.first)
                DestroyObjectHighLevel(entry.first, true);
    }
    GameObject* Make(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        // The ID is read now because a destroyed object can no longer be asked for it.
        m_Created.push_back({gameObject, gameObject->GetInstanceID()});
        return gameObject;
    }
    // Lists class IDs in index order, so a comparison checks the order of adding as well as which
    // components exist.
    static std::vector<int> ClassIDs(GameObject& gameObject)
    {
        std::vector<int> ids;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            ids.push_back(gameObject.GetComponentClassIDAtIndex(i));
        return ids;
    }
    std::vector<std::pair<Object*, int>> m_Created;
};
} // namespace

TEST(ComponentRequirements, TableEntriesReachDerivedClassesAndMultipleInclusionIsExact)
{
    EXPECT_EQ(std::set<int>{kTransform}, FindRequiredComponents(kMeshRenderer));   // through Renderer
    EXPECT_EQ(std::set<int>{kTransform}, FindRequiredComponents(kBoxCollider));    // through Collider
    // The set holds direct requirements. HingeJoint gives just Rigidbody; the Transform that also
    // appears when a HingeJoint is added comes from Rigidbody's own requirement.
    EXPECT_EQ(std::set<int>{kRigidbody}, FindRequiredComponents(kHingeJoint));     // through Joint
    EXPECT_EQ(std::set<int>{kCamera}, FindRequiredComponents(kFlareLayer));
    EXPECT_TRUE(FindRequiredComponents(kTransform).empty());
    // An ID without a requirement entry gives an empty set, not a failure.
    EXPECT_TRUE(FindRequiredComponents(4000).empty());
    EXPECT_TRUE(ComponentAllowsMultipleInclusion(kHingeJoint));
    EXPECT_TRUE(ComponentAllowsMultipleInclusion(kAudioSource));
    EXPECT_TRUE(ComponentAllowsMultipleInclusion(kMonoBehaviour));
    EXPECT_FALSE(ComponentAllowsMultipleInclusion(kRigidbody));
    EXPECT_FALSE(ComponentAllowsMultipleInclusion(57)); // Joint: only its listed subclasses
}

// Make returns a GameObject with no components, so the Transform found here can come from nothing
// but the requirement step.
TEST_F(UtilityTest, AddingAMeshRendererAddsItsTransformFirst)
{
    GameObject* gameObject = Make("Box");
    std::string error;
    Component* renderer = AddComponent(*gameObject, kMeshRenderer, nullptr, &error);
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ((std::vector<int>{kTransform, kMeshRenderer}), ClassIDs(*gameObject));
    EXPECT_EQ(gameObject, renderer->GetGameObject());
}

TEST_F(UtilityTest, HingeJointsMayRepeatButRigidbodiesMayNot)
{
    GameObject* gameObject = Make("Door");
    std::string error;
    ASSERT_NE(nullptr, AddComponent(*gameObject, kHingeJoint, nullptr, &error));
    // One call produced three components. HingeJoint needs a Rigidbody and that needs a Transform,
    // and each requirement goes in before the component that asked for it: 4, 54, 59.
    EXPECT_EQ((std::vector<int>{kTransform, kRigidbody, kHingeJoint}), ClassIDs(*gameObject));
    EXPECT_NE(nullptr, AddComponent(*gameObject, kHingeJoint, nullptr, &error));
    // The Rigidbody was never added by name here; the one brought in by the first HingeJoint is
    // enough to make this a duplicate.
    EXPECT_EQ(nullptr, AddComponent(*gameObject, kRigidbody, nullptr, &error));
    EXPECT_EQ("Can't add component 'Rigidbody' to Door because such a component is already added to the game object!",
              error);
    // A sibling class of an existing collider is not "already added".
    ASSERT_NE(nullptr, AddComponent(*gameObject, kSphereCollider, nullptr, &error));
    EXPECT_NE(nullptr, AddComponent(*gameObject, kBoxCollider, nullptr, &error));
}

// Runs the same call on an active and an inactive GameObject. The awake mode carries the activate
// bit just in the active case, and in both the awake entry precedes the added entry.
TEST_F(UtilityTest, AddComponentAwakensANativeComponentOnceBeforeAnnouncingIt)
{
    struct Case
    {
        const char* name;
        bool active;
        int mode;
    } cases[] = {
        {"active", true, kInstantiateOrCreateFromCodeAwakeFromLoad | kActivateAwakeFromLoad},
        {"inactive", false, kInstantiateOrCreateFromCodeAwakeFromLoad},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* gameObject = Make(c.name);
        // Activation has to precede AddComponent, since the expected mode depends on the
        // GameObject's state at the time of the call.
        if (c.active)
            gameObject->Activate();
        // Drops whatever creation and activation recorded, leaving the list to AddComponent alone.
        TestEvents().clear();
        ASSERT_NE(nullptr, AddComponent(*gameObject, TestRecordingComponent::GetClassIDStatic()));
        // The label is set after the call, so both entries end before it.
        EXPECT_EQ((std::vector<std::string>{"awake " + std::to_string(c.mode) + " ", "added TestRecordingComponent to "}),
                  TestEvents());
    }
}

// All cases share one GameObject, so the component list checked after the loop shows the combined
// effect of the three refusals. Material is refused for its base class, Collider for being
// abstract and MonoBehaviour for its null script.
TEST_F(UtilityTest, AddComponentRefusalsCarryTheirTexts)
{
    GameObject* gameObject = Make("Target");
    struct Case
    {
        int classID;
        const char* expected;
    };
    const Case cases[] = {
        {kMaterial, "Can't add component because 'Material' is not derived from Component."},
        {kCollider, "Cannot add component of type 'Collider' because it is abstract. Add component of type that is "
                    "derived from 'Collider' instead."},
        {kMonoBehaviour, "Can't add script behaviour because the script couldn't be found."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.classID);
        // A fresh string per case keeps a text from the previous refusal from satisfying the
        // comparison.
        std::string error;
        EXPECT_EQ(nullptr, AddComponent(*gameObject, c.classID, nullptr, &error));
        EXPECT_EQ(c.expected, error);
    }
    // The abstract Collider still passed its requirement step first.
    EXPECT_EQ(std::vector<int>{kTransform}, ClassIDs(*gameObject));
    // Without an error text the call just returns null.
    EXPECT_EQ(nullptr, AddComponent(*gameObject, kMaterial));
}

TEST_F(UtilityTest, GeneratedPrefabsRefuseNewComponents)
{
    GameObject* gameObject = Make("Prefab");
    // The refusal is set up with two properties together, persistence and the kNotEditable hide
    // flag.
    gameObject->SetIsPersistent(true);
    gameObject->SetHideFlags(kNotEditable);
    std::string error;
    EXPECT_EQ(nullptr, AddComponent(*gameObject, kRigidbody, nullptr, &error));
    EXPECT_EQ("Can't add component 'Rigidbody' to Prefab because the game object is a generated prefab and can only be "
              "modified through an AssetPostprocessor.",
              error);
    // Persistence is taken back so that TearDown destroys a non-persistent GameObject.
    gameObject->SetIsPersistent(false);
}

// A concrete class passes the check; an abstract one fails with a text naming the classes that
// could be added in its place. The exact comparison fixes both the set of names and their order.
TEST_F(UtilityTest, RequiredAbstractClassesListTheirConcreteSubclasses)
{
    GameObject* gameObject = Make("Target");
    std::string error;
    EXPECT_TRUE(CheckRequiredComponentIsConcrete(*gameObject, kRigidbody, &error));
    EXPECT_FALSE(CheckRequiredComponentIsConcrete(*gameObject, kCollider, &error));
    EXPECT_EQ("Adding component failed. Add required component of type 'MeshCollider' or 'BoxCollider' or "
              "'SphereCollider' or 'CapsuleCollider' or 'WheelCollider' to the game object 'Target' first.",
              error);
}

TEST_F(UtilityTest, AddComponentByClassNameAcceptsTheEngineNamespace)
{
    GameObject* gameObject = Make("Body");
    std::string error;
    // The namespace prefix is dropped in the lookup: this resolves to the same class as the bare
    // "Rigidbody" below, which is why that second call is refused as a duplicate.
    Component* first = AddComponentByClassName(*gameObject, "MirelEngine.Rigidbody", &error);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(kRigidbody, first->GetClassIDVirtual());
    EXPECT_EQ(nullptr, AddComponentByClassName(*gameObject, "Rigidbody", &error));
    // A partial match is enough, as the full duplicate text is compared in the HingeJoint test.
    EXPECT_NE(std::string::npos, error.find("such a component is already added"));
    EXPECT_EQ(nullptr, AddComponentByClassName(*gameObject, "Hovercraft", &error));
    EXPECT_EQ("Can't add component because class 'Hovercraft' doesn't exist!", error);
    EXPECT_EQ(nullptr, AddComponentByClassName(*gameObject, "Material", &error));
    EXPECT_EQ("Can't add component because 'Material' is not derived from Component.", error);

    LogCapture capture;
    // The names end with nullptr. An unknown name is logged and passed over without stopping the
    // rest, so AudioSource is still added after "Hovercraft" fails.
    AddComponentsByNames(*gameObject, "BoxCollider", "Hovercraft", "MirelEngine.AudioSource", nullptr);
    EXPECT_TRUE(capture.ExactlyOneError("Can't add component because class 'Hovercraft' doesn't exist!"));
    // Transform appears once although BoxCollider requires it too: a requirement that is already
    // met adds nothing.
    EXPECT_EQ((std::vector<int>{kTransform, kRigidbody, kBoxCollider, kAudioSource}), ClassIDs(*gameObject));
}

namespace
{
// A scripting host with scripts of chosen type codes.
class FakeScriptHost : public ScriptingHost
{
public:
    // Every handle is the same constant, so handles cannot tell objects apart, and there is
    // nothing for GCHandleFree to release.
    ScriptingGCHandle GCHandleNew(ScriptingObjectPtr) override { return 1; }
    void GCHandleFree(ScriptingGCHandle) override {}
    void SetCachedPtr(ScriptingObjectPtr, Object*) override {}
    // The map lookup inserts 0 for a script without an entry, and 0 is the code AddComponent
    // accepts. A test that wants a refusal must set the code itself.
    int GetScriptType(MonoScript* script) override { return types[script]; }
    bool IsEditorScript(MonoScript* script) override { return editor.count(script) != 0; }
    std::string GetScriptName(MonoScript* script) override { return names.count(script) ? names[script] : "Driver"; }
    // Keeps two records of a binding: the ID list shows how many bindings happened and in what
    // order, while the map answers GetBehaviourScript later.
    void SetScript(Object* behaviour, MonoScript* script) override
    {
        boundScripts.push_back(behaviour->GetInstanceID());
        scriptOf[behaviour] = script;
    }
    // Gives null for a behaviour that was never bound, such as one made through
    // ProduceAndAddComponent.
    MonoScript* GetBehaviourScript(Object* behaviour) override { return scriptOf.count(behaviour) ? scriptOf[behaviour] : nullptr; }
    // The vector is returned by value, but the type pointer in each copied element still leads to
    // wherever the test pointed it, which is how IsComponentOfType can read an entry of this
    // host's table.
    std::vector<ScriptRequiredType> GetRequiredComponents(MonoScript* script) override { return required[script]; }
    // A type is a ScriptRequiredType of this host: native types match by class name, script types by script.
    bool IsComponentOfType(Object* component, const void* type) override
    {
        const ScriptRequiredType& wanted = *static_cast<const ScriptRequiredType*>(type);
        // A script component is decided here and never by class name. An entry with a null
        // scriptOfType therefore matches no script, and an unbound behaviour matches no entry.
        if (component->GetClassIDVirtual() == kMonoBehaviour)
            return wanted.scriptOfType && GetBehaviourScript(component) == wanted.scriptOfType;
        // An entry that names a script cannot match a native component, even if the names are
        // equal. The namespace is not compared here.
        return !wanted.scriptOfType && Object::ClassIDToString(component->GetClassIDVirtual()) == wanted.name;
    }
    void CallResetMethod(Object*) override { ++resets; }
    bool IsBeingDestroyed(Object* behaviour) override { return destroying.count(behaviour) != 0; }
    MonoScript* FindScriptByClassName(const char* name) override
    {
        return std::string(name) == "Driver" ? driver : nullptr;
    }
    bool IsInstanceOfScriptClass(Object* behaviour, MonoScript* script) override
    {
        // The count test comes first so that a behaviour without an entry is no match even for a
        // null script, and the lookup does not insert one.
        return instances.count(behaviour) && instances[behaviour] == script;
    }
    std::string GetScriptFullClassName(Object*) override { return "Game.Driver"; }
    // Separate from scriptOf: this map answers IsInstanceOfScriptClass, and SetScript does not
    // fill it, so a test enters its behaviours by hand.
    std::map<Object*, MonoScript*> instances;
    std::map<Object*, MonoScript*> scriptOf;
    std::map<MonoScript*, std::vector<ScriptRequiredType>> required;
    std::map<MonoScript*, std::string> names;

    std::map<MonoScript*, int> types;
    std::set<MonoScript*> editor;
    std::set<Object*> destroying;
    std::vector<int> boundScripts;
    int resets = 0;
    MonoScript* driver = nullptr;
};

// Installs a host for one scope. Declared after the host, it is destroyed first, so the global
// pointer is cleared while the host still exists. TearDown runs later still, which means the
// fixture's objects are destroyed with no host installed.
struct ScopedHost
{
    explicit ScopedHost(ScriptingHost& host) { SetScriptingHost(&host); }
    ~ScopedHost() { SetScriptingHost(nullptr); }
};
} // namespace

// Walks the script type codes through one script and one GameObject, then sets code 0 and shows
// that the same pair is accepted.
TEST_F(UtilityTest, ScriptTypeCodesChooseTheRefusalText)
{
    FakeScriptHost host;
    ScopedHost installed(host);
    Object* scriptObject = Object::Produce(kMonoScript, 0, kMemBaseObject, kCreateObjectDefault);
    m_Created.push_back({scriptObject, scriptObject->GetInstanceID()});
    // The fake host uses this pointer as a map key and hands it back, but never reads through it.
    MonoScript* script = reinterpret_cast<MonoScript*>(scriptObject);
    GameObject* gameObject = Make("Car");
    struct Case
    {
        int type;
        bool editorScript;
        const char* expected;
    };
    // The code and the editor flag decide together. Code -4 gives the editor text with the flag
    // set and the abstract text without it, while -3 keeps its file name text even with the flag
    // set. The codes 1 and -9, one on each side of zero, share the MonoBehaviour text.
    const Case cases[] = {
        {-3, true, "Can't add script behaviour Driver. The scripts file name does not match the name of the class "
                   "defined in the script!"},
        {-4, true, "Can't add script behaviour Driver because it is an editor script. To attach a script it needs to "
                   "be outside the 'Editor' folder."},
        {-5, false, "Can't add script behaviour Driver. The script can't be an interface!"},
        {-4, false, "Can't add script behaviour Driver. The script class can't be abstract!"},
        {-1, false, "Script Driver has not finished compilation yet. Please wait until compilation of the script has "
                    "finished and try again."},
        {-6, false, "Can't add script behaviour Driver. Generic MonoBehaviours are not supported!"},
        {1, false, "Can't add script behaviour Driver. The script needs to derive from MonoBehaviour!"},
        {-9, false, "Can't add script behaviour Driver. The script needs to derive from MonoBehaviour!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        host.types[script] = c.type;
        // The flag belongs to a single case, so the previous one must not carry over: a leftover
        // flag would turn the abstract case into the editor case.
        host.editor.clear();
        if (c.editorScript)
            host.editor.insert(script);
        std::string error;
        EXPECT_EQ(nullptr, AddComponent(*gameObject, kMonoBehaviour, script, &error));
        EXPECT_EQ(c.expected, error);
    }
    host.types[script] = 0;
    host.editor.clear();
    std::string error;
    Component* behaviour = AddComponent(*gameObject, kMonoBehaviour, script, &error);
    ASSERT_NE(nullptr, behaviour);
    // Exactly one binding after nine calls: the eight refusals returned before SetScript was
    // reached.
    EXPECT_EQ(std::vector<int>{behaviour->GetInstanceID()}, host.boundScripts);
    // The reset method also ran for the accepted component alone.
    EXPECT_EQ(1, host.resets);
    // Script components may repeat and are found by class name through the host.
    host.driver = script;
    EXPECT_NE(nullptr, AddComponentByClassName(*gameObject, "Driver", &error));
    // For a script behaviour the name in brackets comes from the host's GetScriptFullClassName,
    // not from the engine class.
    EXPECT_EQ("Car (Game.Driver)", FormatObjectDescription(behaviour));
}

TEST_F(UtilityTest, RemovingTheOnlyRequiredComponentIsRefused)
{
    GameObject* gameObject = Make("Door");
    ASSERT_NE(nullptr, AddComponent(*gameObject, kHingeJoint));
    Component* rigidbody = gameObject->QueryComponentExactClassID(kRigidbody);
    std::string error;
    EXPECT_FALSE(CanRemoveComponent(*rigidbody, &error));
    EXPECT_EQ("Can't remove Rigidbody because HingeJoint depends on it", error);
    // The text lists dependent components, not distinct classes, so a second HingeJoint makes the
    // name appear twice.
    AddComponent(*gameObject, kHingeJoint);
    EXPECT_FALSE(CanRemoveComponent(*rigidbody, &error));
    EXPECT_EQ("Can't remove Rigidbody because HingeJoint, HingeJoint depends on it", error);

    // AddComponent would refuse a second Rigidbody. ProduceAndAddComponent attaches it without
    // that check, which is how the test reaches this state.
    Component* secondBody = ProduceAndAddComponent(*gameObject, kRigidbody);
    // With two Rigidbodies present, the joints still have one after either is removed, so the
    // dependency no longer blocks.
    EXPECT_TRUE(CanRemoveComponent(*rigidbody, &error));
    // Success clears the text that the refusal above left in the same string.
    EXPECT_EQ("", error);
    (void)secondBody;

    Component* transform = gameObject->QueryComponentExactClassID(kTransform);
    // Transform has its own rule and text. The message names no dependents, although the
    // Rigidbodies here require a Transform.
    EXPECT_FALSE(CanRemoveComponent(*transform, &error));
    EXPECT_EQ("Can't destroy Transform component. If you want to destroy the game object please call 'Destroy' on "
              "the game object instead. Destroying the transform component is not allowed.",
              error);
}

TEST_F(UtilityTest, DestroyObjectHighLevelLogsRefusalsAndKeepsTheObject)
{
    GameObject* gameObject = Make("Door");
    AddComponent(*gameObject, kHingeJoint);
    Component* rigidbody = gameObject->QueryComponentExactClassID(kRigidbody);
    Component* transform = gameObject->QueryComponentExactClassID(kTransform);
    {
        LogCapture capture;
        // An unforced destroy goes through the removal check and logs its text; the caller gets no
        // result to test.
        DestroyObjectHighLevel(rigidbody);
        EXPECT_TRUE(capture.ExactlyOneError("Can't remove Rigidbody because HingeJoint depends on it"));
        DestroyObjectHighLevel(transform);
        EXPECT_EQ(2u, capture.Count());
        // Transform, Rigidbody and HingeJoint are all still attached after both refusals.
        EXPECT_EQ(3, gameObject->GetComponentCount());
    }
    SetDisableImmediateDestruction(true);
    {
        LogCapture capture;
        // The force argument does not override the flag. It skips the dependency check, as shown
        // further down, but not this one.
        DestroyObjectHighLevel(rigidbody, true);
        EXPECT_TRUE(capture.ExactlyOneError("Destroying components immediately is not permitted during physics "
                                            "trigger/contact or animation event callbacks. You must use Destroy instead."));
        // Without clearing, the message above would be counted too and the next exactly-one check
        // would fail.
        capture.Clear();
        DestroyObjectHighLevel(gameObject);
        EXPECT_TRUE(capture.ExactlyOneError("Destroying GameObjects immediately is not permitted during physics "
                                            "trigger/contact or animation event callbacks. You must use Destroy instead."));
    }
    SetDisableImmediateDestruction(false);
    // Forced removal skips the dependency check.
    const int rigidbodyID = rigidbody->GetInstanceID();
    DestroyObjectHighLevel(rigidbody, true);
    EXPECT_EQ(nullptr, FindObjectInIDMap(rigidbodyID));
    // Forced removal leaves the dependent in place: the HingeJoint remains without the Rigidbody
    // it requires.
    EXPECT_EQ((std::vector<int>{kTransform, kHingeJoint}), ClassIDs(*gameObject));
}

TEST_F(UtilityTest, RemovingAComponentOfAnActiveGameObjectDeactivatesItBeforeWillDestroy)
{
    GameObject* gameObject = Make("Player");
    TestRecordingComponent* component = AttachComponent<TestRecordingComponent>(*gameObject, "c");
    gameObject->Activate();
    TestEvents().clear();
    // Read before the call, because the component is gone afterwards.
    const int id = component->GetInstanceID();
    DestroyObjectHighLevel(component);
    EXPECT_EQ((std::vector<std::string>{"deactivate 2 c", "will destroy c"}), TestEvents());
    EXPECT_EQ(nullptr, FindObjectInIDMap(id));
    // The count drops to zero because AttachComponent had brought no Transform along.
    EXPECT_EQ(0, gameObject->GetComponentCount());

    // Without a GameObject: will-destroy, then gone.
    TestRecordingComponent* loose = static_cast<TestRecordingComponent*>(
        Object::Produce(TestRecordingComponent::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    loose->m_Label = "loose";
    TestEvents().clear();
    DestroyObjectHighLevel(loose);
    // There is no deactivate entry, as this component never belonged to an active GameObject.
    EXPECT_EQ(std::vector<std::string>{"will destroy loose"}, TestEvents());
}

namespace
{
// The callback receives nothing but the component it runs on, so the object to destroy is passed
// through this variable. It must be set before the callback can fire.
Object* gDestroyTarget = nullptr;
void DestroyTargetDuringCallback(TestRecordingComponent&)
{
    DestroyObjectHighLevel(gDestroyTarget);
}
} // namespace

// Makes DestroyObjectHighLevel run from inside a deactivation and then from inside a destruction.
// Each nested call is refused with one error while the outer operation runs to its end.
TEST_F(UtilityTest, DestructionDuringActivationOrDestructionIsRefused)
{
    GameObject* gameObject = Make("Busy");
    TestRecordingComponent* trigger = AttachComponent<TestRecordingComponent>(*gameObject, "trigger");
    TestRecordingComponent* sibling = AttachComponent<TestRecordingComponent>(*gameObject, "sibling");
    gameObject->Activate();
    struct Case
    {
        Object* target;
        const char* expected;
    };
    const Case cases[] = {
        {sibling, "Cannot destroy Component while GameObject is being activated or deactivated."},
        {gameObject, "Cannot destroy GameObject while it is being activated or deactivated."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        gDestroyTarget = c.target;
        // Installed after activation, so the nested destroy happens inside the Deactivate call
        // below.
        trigger->m_OnDeactivate = &DestroyTargetDuringCallback;
        LogCapture capture;
        gameObject->Deactivate(kDefaultDeactivate);
        EXPECT_TRUE(capture.ExactlyOneError(c.expected));
        // Removed before the object is used further; otherwise a later deactivation would attempt
        // another destroy and log an extra error.
        trigger->m_OnDeactivate = nullptr;
        // The next case needs an active GameObject again, or its Deactivate would have nothing to
        // deactivate and the callback would not run.
        gameObject->Activate();
    }
    // Both refused targets survived the loop with their attachment intact.
    EXPECT_EQ(2, gameObject->GetComponentCount());

    // Inside the GameObject's own destruction a second destroy is refused.
    gDestroyTarget = gameObject;
    trigger->m_OnWillDestroy = &DestroyTargetDuringCallback;
    LogCapture capture;
    const int id = gameObject->GetInstanceID();
    DestroyObjectHighLevel(gameObject);
    EXPECT_TRUE(capture.ExactlyOneError(
        "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy."));
    // The refusal concerns the nested call alone; the outer destroy still finished.
    EXPECT_EQ(nullptr, FindObjectInIDMap(id));
}

TEST_F(UtilityTest, ScriptComponentBeingDestroyedIsNotDestroyedTwice)
{
    FakeScriptHost host;
    ScopedHost installed(host);
    GameObject* gameObject = Make("Car");
    Component* behaviour = ProduceAndAddComponent(*gameObject, kMonoBehaviour);
    // Makes the host report this behaviour as already being destroyed, which
    // DestroyObjectHighLevel asks about before going on.
    host.destroying.insert(behaviour);
    LogCapture capture;
    DestroyObjectHighLevel(behaviour);
    EXPECT_TRUE(capture.ExactlyOneError("Destroying object multiple times."));
    // Index 0 means the refused behaviour is still attached. The host is uninstalled before
    // TearDown, so its mark no longer applies when the GameObject is cleaned up.
    EXPECT_EQ(0, gameObject->GetComponentIndex(behaviour));
}

TEST_F(UtilityTest, GetComponentOrScriptFindsScriptsByClassAndOthersByDerivation)
{
    GameObject* gameObject = Make("Car");
    Component* box = ProduceAndAddComponent(*gameObject, kBoxCollider);
    // Collider is abstract, yet the query finds the BoxCollider, since classes are matched by
    // derivation.
    EXPECT_EQ(box, GetComponentOrScript(*gameObject, kCollider, nullptr));
    Component* first = ProduceAndAddComponent(*gameObject, kMonoBehaviour);
    Component* second = ProduceAndAddComponent(*gameObject, kMonoBehaviour);
    MonoScript* driver = reinterpret_cast<MonoScript*>(box); // any distinct address
    EXPECT_EQ(nullptr, GetComponentOrScript(*gameObject, kMonoBehaviour, driver)); // no host
    FakeScriptHost host;
    ScopedHost installed(host);
    // The later behaviour is the registered one, so a search that stopped at the first
    // MonoBehaviour would return the wrong component.
    host.instances[second] = driver;
    EXPECT_EQ(second, GetComponentOrScript(*gameObject, kMonoBehaviour, driver));
    // A null script finds nothing, even with two MonoBehaviours attached.
    EXPECT_EQ(nullptr, GetComponentOrScript(*gameObject, kMonoBehaviour, nullptr));
    (void)first;
}

TEST_F(UtilityTest, ScriptRequirementsAreAddedAndProtectWhatTheyRequire)
{
    FakeScriptHost host;
    ScopedHost installed(host);
    Object* driverObject = Object::Produce(kMonoScript, 0, kMemBaseObject, kCreateObjectDefault);
    Object* wheelObject = Object::Produce(kMonoScript, 0, kMemBaseObject, kCreateObjectDefault);
    m_Created.push_back({driverObject, driverObject->GetInstanceID()});
    m_Created.push_back({wheelObject, wheelObject->GetInstanceID()});
    MonoScript* driver = reinterpret_cast<MonoScript*>(driverObject);
    MonoScript* wheel = reinterpret_cast<MonoScript*>(wheelObject);
    host.types[driver] = 0;
    host.types[wheel] = 0;
    host.names[driver] = "Driver";
    host.names[wheel] = "Wheel";
    // The types live in the host's table; IsComponentOfType reads them back.
    std::vector<ScriptRequiredType>& requirements = host.required[driver];
    // Sized before any element address is taken. Growing the vector after the loop below could
    // move the elements and leave the type pointers dangling.
    requirements.resize(3);
    requirements[0].nameSpace = "mirelengine"; // the namespace compares without case
    requirements[0].name = "Rigidbody";
    requirements[1].nameSpace = "Game";
    requirements[1].name = "Wheel";
    requirements[1].scriptOfType = wheel;
    requirements[2].nameSpace = "Game";
    requirements[2].name = "Unregistered"; // no script for it: skipped
    // Each entry points to itself, which gives the fake host a type value it can cast back to the
    // entry.
    for (ScriptRequiredType& type : requirements)
        type.type = &type;

    GameObject* gameObject = Make("Car");
    std::string error;
    Component* driverBehaviour = AddComponent(*gameObject, kMonoBehaviour, driver, &error);
    ASSERT_NE(nullptr, driverBehaviour);
    // Driver's requirements go in first, in table order: Rigidbody brings Transform (4, 54), then
    // comes the Wheel script (114), "Unregistered" adds nothing, and Driver itself is last (114).
    EXPECT_EQ((std::vector<int>{kTransform, kRigidbody, kMonoBehaviour, kMonoBehaviour}), ClassIDs(*gameObject));
    // Both scripts have class ID 114, so the position tells them apart: Wheel was added before
    // Driver and sits at index 2.
    Component* wheelBehaviour = gameObject->GetComponentPtrAtIndex(2);
    EXPECT_EQ(wheel, host.GetBehaviourScript(wheelBehaviour));
    EXPECT_EQ(driver, host.GetBehaviourScript(driverBehaviour));

    Component* rigidbody = gameObject->QueryComponentExactClassID(kRigidbody);
    EXPECT_FALSE(CanRemoveComponent(*rigidbody, &error));
    // Script dependents are shown under the host's script name with "(Script)" added, where native
    // ones use the class name.
    EXPECT_EQ("Can't remove Rigidbody because Driver (Script) depends on it", error);
    EXPECT_FALSE(CanRemoveComponent(*wheelBehaviour, &error));
    EXPECT_EQ("Can't remove Wheel (Script) because Driver (Script) depends on it", error);
    // Requirements protect in one direction: Driver needs the others, but nothing needs Driver.
    EXPECT_TRUE(CanRemoveComponent(*driverBehaviour, &error));
    EXPECT_TRUE(IsComponentOfType(*rigidbody, &requirements[0]));
    // Entry 1 names a script, so a native component cannot match it.
    EXPECT_FALSE(IsComponentOfType(*rigidbody, &requirements[1]));
}

TEST_F(UtilityTest, ObjectsThatAreNeitherComponentsNorGameObjectsAreDestroyedDirectly)
{
    Object* material = Object::Produce(kMaterial, 0, kMemBaseObject, kCreateObjectDefault);
    const int id = material->GetInstanceID();
    DestroyObjectHighLevel(material);
    EXPECT_EQ(nullptr, FindObjectInIDMap(id));
    // A null argument is accepted and does nothing; returning normally is the whole check.
    DestroyObjectHighLevel(nullptr);
}

TEST(ObjectDescription, NameAndEngineTypeOrNull)
{
    // There is no fixture here, so the test destroys the GameObject itself at the end.
    GameObject* gameObject = NewGameObject("Crate");
    EXPECT_EQ("Crate (MirelEngine.GameObject)", FormatObjectDescription(gameObject));
    Component* rigidbody = AddComponent(*gameObject, kRigidbody);
    // A component is described by its GameObject's name followed by its own type.
    EXPECT_EQ("Crate (MirelEngine.Rigidbody)", FormatObjectDescription(rigidbody));
    EXPECT_EQ("null", FormatObjectDescription(nullptr));
    DestroyObjectHighLevel(gameObject);
}
