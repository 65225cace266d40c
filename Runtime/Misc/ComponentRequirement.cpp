/*
 * Keeps two lookup tables keyed by class ID: which classes a component class requires, and which
 * classes may be added more than once. Both public queries first make sure the tables are built
 * and then only read them. Requirements are spread over derived classes while building, so a
 * lookup needs no walk up the class tree, but indirect requirements are not followed.
 */
#include "Runtime/Misc/ComponentRequirement.h"

#include <map>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"

namespace
{
struct ComponentRequirementTable
{
    std::map<int, std::set<int>> required;
    std::set<int> multipleInclusion;
    bool built = false;
};

ComponentRequirementTable& Table()
{
    static ComponentRequirementTable table;
    return table;
}

// Adds the requirement to the class and to every registered class derived from it. Names of
// classes this player does not register resolve to nothing and are skipped.
void AddComponentRequirement(const char* className, const char* requiredClassName)
{
    int classID = Object::StringToClassID(className);
    int requiredID = Object::StringToClassID(requiredClassName);
    if (classID == -1 || requiredID == -1)
        return;
    // Each derived class gets an entry under its own ID: a class derived from Joint finds
    // Rigidbody directly. The set absorbs a requirement that arrives twice.
    std::vector<int> derived;
    Object::FindAllDerivedClasses(classID, derived, false);
    for (int id : derived)
        Table().required[id].insert(requiredID);
}

// Unlike a requirement, this covers the named class alone, so each joint class has to be named
// itself.
void AllowMultipleInclusion(const char* className)
{
    int classID = Object::StringToClassID(className);
    if (classID != -1)
        Table().multipleInclusion.insert(classID);
}

void BuildComponentRequirementTable()
{
    ComponentRequirementTable& table = Table();
    if (table.built)
        return;
    // AddComponentRequirement and AllowMultipleInclusion reach the data through Table(), not
    // through the queries, so filling never comes back here.
    table.built = true;
    static const char* const kRequirements[][2] = {
        {"Renderer", "Transform"},
        {"MeshFilter", "Transform"},
        {"ParticleAnimator", "Transform"},
        {"EllipsoidParticleEmitter", "Transform"},
        {"WorldParticleCollider", "Transform"},
        {"ParticleSystem", "Transform"},
        {"ParticleSystemRenderer", "Transform"},
        {"Camera", "Transform"},
        {"Light", "Transform"},
        {"Rigidbody", "Transform"},
        {"GUIElement", "Transform"},
        {"AudioSource", "Transform"},
        {"AudioListener", "Transform"},
        {"AudioReverbZone", "Transform"},
        {"AudioLowPassFilter", "AudioBehaviour"},
        {"AudioEchoFilter", "AudioBehaviour"},
        {"AudioDistortionFilter", "AudioBehaviour"},
        {"AudioReverbFilter", "AudioBehaviour"},
        {"AudioHighPassFilter", "AudioBehaviour"},
        {"AudioChorusFilter", "AudioBehaviour"},
        {"TextMesh", "Transform"},
        {"Collider", "Transform"},
        {"Joint", "Rigidbody"},
        {"ConstantForce", "Rigidbody"},
        {"FlareLayer", "Camera"},
        {"GUILayer", "Camera"},
        {"Halo", "Transform"},
        {"Cloth", "Transform"},
        {"ClothRenderer", "InteractiveCloth"},
        {"SkinnedCloth", "SkinnedMeshRenderer"},
    };
    for (const auto& requirement : kRequirements)
        AddComponentRequirement(requirement[0], requirement[1]);
    static const char* const kMultiple[] = {"HingeJoint", "FixedJoint", "CharacterJoint", "ConfigurableJoint",
                                            "AudioSource", "Skybox", "MonoBehaviour", "NetworkView"};
    for (const char* name : kMultiple)
        AllowMultipleInclusion(name);
}
} // namespace

const std::set<int>& FindRequiredComponents(int classID)
{
    // The result is a reference to a set that lives until program exit, also for a class with no
    // entry. The lookup uses find because operator[] would add an empty entry for each class asked
    // about.
    static const std::set<int> none;
    BuildComponentRequirementTable();
    std::map<int, std::set<int>>::const_iterator found = Table().required.find(classID);
    return found == Table().required.end() ? none : found->second;
}

bool ComponentAllowsMultipleInclusion(int classID)
{
    BuildComponentRequirementTable();
    return Table().multipleInclusion.count(classID) != 0;
}
