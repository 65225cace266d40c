/*
 * Adds components to a GameObject, decides whether one may be removed, and destroys components and
 * whole hierarchies. AddComponent is the core of adding: it checks the request, adds missing
 * requirements by calling itself, and leaves the making to ProduceAndAddComponent.
 * DestroyObjectHighLevel sorts an object by kind and refuses at bad moments before it hands on to
 * the removal or hierarchy helpers. Script questions go to the ScriptingHost, which may be absent.
 * Awaking, deactivating or binding may destroy the very component being worked on, so the code
 * keeps its instance ID and looks it up again afterwards.
 */
#include "Runtime/Misc/GameObjectUtility.h"

#include <cstdarg>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/ComponentRequirement.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// These have to equal the IDs the three classes are registered under; the casts and script tests
// below rest on them.
const int kComponentClassID = 2;
const int kTransformClassID = 4;
const int kMonoBehaviourClassID = 114;
const char* const kDestroyedMultipleTimes =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kCannotDestroyActivatingGameObject = "Cannot destroy GameObject while it is being activated or deactivated.";

// The hierarchy is reached through the Transform component only.
Transform* TransformOf(GameObject& gameObject)
{
    // The cast holds because the query matches the exact class ID. The result is null for an
    // object without a Transform.
    return static_cast<Transform*>(gameObject.QueryComponentExactClassID(kTransformClassID));
}

int ChildCount(GameObject& gameObject)
{
    Transform* transform = TransformOf(gameObject);
    return transform ? transform->GetChildrenCount() : 0;
}

GameObject* ChildGameObject(GameObject& gameObject, int index)
{
    // The Transform is not tested here: callers stay below ChildCount, which is 0 without a
    // Transform.
    Transform* child = TransformOf(gameObject)->GetChild(index);
    return child ? child->GetGameObject() : nullptr;
}

GameObject* ParentGameObject(GameObject& gameObject)
{
    Transform* transform = TransformOf(gameObject);
    Transform* parent = transform ? transform->GetParent() : nullptr;
    return parent ? parent->GetGameObject() : nullptr;
}

void RemoveTransformFromParent(GameObject& gameObject)
{
    if (Transform* transform = TransformOf(gameObject))
        transform->RemoveFromParent();
}

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

const char* ClassName(int classID)
{
    return Object::ClassIDToString(classID).c_str();
}

bool IsScriptComponentClass(int classID)
{
    return Object::IsDerivedFromClassID(classID, kMonoBehaviourClassID);
}

std::string ScriptName(MonoScript* script)
{
    if (ScriptingHost* host = GetScriptingHost())
        return host->GetScriptName(script);
    Object* object = reinterpret_cast<Object*>(script);
    return object ? object->GetName() : "";
}

// The message for a script whose type code is not 0, in the order the checks are made.
std::string InvalidScriptMessage(MonoScript* script, int scriptType)
{
    ScriptingHost* host = GetScriptingHost();
    const std::string name = ScriptName(script);
    const char* text = name.c_str();
    // The order decides between overlapping reasons: an abstract editor script (-4) gets the
    // editor text, while a file name mismatch (-3) is reported before the editor test.
    if (scriptType == -3)
        return Format("Can't add script behaviour %s. The scripts file name does not match the name of the class "
                      "defined in the script!",
                      text);
    if (host && host->IsEditorScript(script))
        return Format("Can't add script behaviour %s because it is an editor script. To attach a script it needs to "
                      "be outside the 'Editor' folder.",
                      text);
    if (scriptType == -5)
        return Format("Can't add script behaviour %s. The script can't be an interface!", text);
    if (scriptType == -4)
        return Format("Can't add script behaviour %s. The script class can't be abstract!", text);
    if (scriptType == -1)
        return Format("Script %s has not finished compilation yet. Please wait until compilation of the script has "
                      "finished and try again.",
                      text);
    if (scriptType == -6)
        return Format("Can't add script behaviour %s. Generic MonoBehaviours are not supported!", text);
    return Format("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", text);
}

bool HasComponentOfType(GameObject& gameObject, ScriptingHost& host, const void* type)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Component* component = gameObject.GetComponentPtrAtIndex(i))
            if (host.IsComponentOfType(component, type))
                return true;
    return false;
}

bool IsEngineNamespace(const std::string& nameSpace)
{
    return nameSpace.size() == 11 && StrICmp(nameSpace.c_str(), "MirelEngine") == 0;
}

// Adds what the script class's requirement attribute names; failures are logged and skipped.
void AddScriptRequirements(GameObject& gameObject, ScriptingHost& host, MonoScript* script)
{
    for (const ScriptRequiredType& required : host.GetRequiredComponents(script))
    {
        // A type already present, also one added for an earlier entry of this list, is not added
        // again.
        if (!required.type || HasComponentOfType(gameObject, host, required.type))
            continue;
        int classID = -1;
        MonoScript* requiredScript = nullptr;
        // An engine class is taken only if its namespace, its registered name and its descent from
        // Component all fit; otherwise the script found for the type is used. An entry with
        // neither is passed over without a message.
        const int nativeClassID = Object::StringToClassID(required.name.c_str());
        if (IsEngineNamespace(required.nameSpace) && nativeClassID != -1 &&
            Object::IsDerivedFromClassID(nativeClassID, kComponentClassID))
            classID = nativeClassID;
        else if (required.scriptOfType)
        {
            classID = kMonoBehaviourClassID;
            requiredScript = required.scriptOfType;
        }
        else
            continue;
        // A failure here does not stop the script itself from being added, unlike a failed native
        // requirement in AddComponent.
        std::string requirementError;
        if (!CheckRequiredComponentIsConcrete(gameObject, classID, &requirementError) ||
            !AddComponent(gameObject, classID, requiredScript, &requirementError))
            ErrorString(requirementError);
    }
}

void WillDestroyGameObjectHierarchy(GameObject& gameObject)
{
    // An object in the middle of activation ends the notice for its whole subtree; its siblings
    // are still told.
    if (gameObject.IsActivating())
    {
        ErrorStringObject(kCannotDestroyActivatingGameObject, gameObject.GetInstanceID());
        return;
    }
    gameObject.WillDestroyGameObject();
    // The count is read again at each step, so children that come or go during a notice do not
    // lead the index past the end.
    for (int i = 0; i < ChildCount(gameObject); ++i)
        if (GameObject* child = ChildGameObject(gameObject, i))
            WillDestroyGameObjectHierarchy(*child);
}

void DestroyGameObjectObjectsRecursive(GameObject& gameObject)
{
    // Children go first, because they are reached through the Transform, which is destroyed with
    // the other components further down.
    for (int i = 0; i < ChildCount(gameObject); ++i)
        if (GameObject* child = ChildGameObject(gameObject, i))
            DestroyGameObjectObjectsRecursive(*child);
    if (gameObject.IsActivating())
    {
        // This object stays alive while its parent is about to be destroyed, so it is taken off
        // the parent's Transform.
        RemoveTransformFromParent(gameObject);
        ErrorStringObject(kCannotDestroyActivatingGameObject, gameObject.GetInstanceID());
        return;
    }
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        DestroySingleObject(gameObject.GetComponentPtrAtIndex(i));
    DestroySingleObject(&gameObject);
}

void RemoveComponentFromGameObject(Component& component, GameObject& gameObject, bool force)
{
    if (!force)
    {
        std::string error;
        // CanRemoveComponent gives no text when the component is not on its GameObject's list,
        // hence the test for an empty message.
        if (!CanRemoveComponent(component, &error))
        {
            if (!error.empty())
                ErrorStringObject(error, component.GetInstanceID());
            return;
        }
    }
    // Deactivate and WillDestroyComponent may end with the component gone, after which the
    // reference must not be touched; the ID taken now is what tells.
    const int instanceID = component.GetInstanceID();
    if (gameObject.IsActive())
    {
        component.Deactivate(kDeactivateToggleForComponent);
        if (!FindObjectInIDMap(instanceID))
            return;
    }
    component.WillDestroyComponent();
    if (!FindObjectInIDMap(instanceID))
        return;
    // The index is looked up only now, since the calls above may have changed the component list.
    // The component has to leave the list before it is destroyed, or the GameObject would keep a
    // dangling pointer.
    int index = gameObject.GetComponentIndex(&component);
    if (index == -1)
        ErrorString("Component Removing internal failure");
    else
        gameObject.RemoveComponentAtIndex(index);
    DestroySingleObject(&component);
}
} // namespace

bool CheckRequiredComponentIsConcrete(GameObject& gameObject, int classID, std::string* error)
{
    // A class without RTTI goes the same way as an abstract one. The message lists the concrete
    // classes that would satisfy the requirement: two of them read as 'First' or 'Second'.
    RTTI* rtti = Object::ClassIDToRTTI(classID);
    if (rtti && !rtti->isAbstract)
        return true;
    std::vector<int> concrete;
    Object::FindAllDerivedClasses(classID, concrete, true);
    std::string list;
    for (size_t i = 0; i < concrete.size(); ++i)
    {
        if (i)
            list += " or ";
        list += "'" + Object::ClassIDToString(concrete[i]) + "'";
    }
    SetError(error, Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
                           list.c_str(), gameObject.GetName()));
    return false;
}

Component* ProduceAndAddComponent(GameObject& gameObject, int classID, MonoScript* script, std::string* error)
{
    Object* produced = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    Component* component = dynamic_pptr_cast<Component>(produced);
    if (!component)
    {
        DestroySingleObject(produced);
        SetError(error, Format("Can't add component because the component '%s' can't be produced.", ClassName(classID)));
        return nullptr;
    }
    component->Reset();
    if (!IsScriptComponentClass(classID))
    {
        // A native component is awakened once, after its reset values are in place: a second
        // awake would build its physics shape again or repeat its complaints. The activation bit
        // tells a body to take over the colliders already there; the code bit says it was made
        // from code.
        gameObject.AttachComponentInternal(component);
        const int instanceID = component->GetInstanceID();
        component->Reset();
        component->SmartReset();
        const int mode = kInstantiateOrCreateFromCodeAwakeFromLoad | (gameObject.IsActive() ? kActivateAwakeFromLoad : 0);
        component->AwakeFromLoad(AwakeFromLoadMode(mode));
        // Null comes back with no error text when the component was destroyed while awaking, and
        // the addition is not announced.
        if (!FindObjectInIDMap(instanceID))
            return nullptr;
        gameObject.AnnounceAddedComponent(component);
        return component;
    }
    // A script component has no script to awaken until it is bound, so it is attached (and its
    // empty shell awakened) first, then bound, reset and awakened with its script.
    gameObject.AddComponentInternal(component);
    ScriptingHost* host = GetScriptingHost();
    {
        const int instanceID = component->GetInstanceID();
        if (host)
            host->SetScript(component, script);
        if (!FindObjectInIDMap(instanceID))
            return nullptr;
    }
    component->Reset();
    if (host)
        host->CallResetMethod(component);
    else
        component->SmartReset();
    // Unlike the native path, no activation bit is passed here, even when the GameObject is
    // active.
    component->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return component;
}

// The order matters: refusals that change nothing come first, then native requirements are added,
// then the script and abstract tests run. Requirements already added stay on the object if a later
// step fails. A null result can leave error untouched, for instance when a native requirement
// failed and was logged instead.
Component* AddComponent(GameObject& gameObject, int classID, MonoScript* script, std::string* error)
{
    if (!Object::IsDerivedFromClassID(classID, kComponentClassID))
    {
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", ClassName(classID)));
        return nullptr;
    }
    // A component of a derived class counts as a duplicate too, while permission to repeat goes by
    // the exact class ID. So a second Camera is refused and a second AudioSource accepted; scripts
    // pass because MonoBehaviour is on the list.
    if (gameObject.CountDerivedComponents(classID) != 0 && !ComponentAllowsMultipleInclusion(classID))
    {
        SetError(error, Format("Can't add component '%s' to %s because such a component is already added to the game "
                               "object!",
                               ClassName(classID), gameObject.GetName()));
        return nullptr;
    }
    const uint32_t prefabBits = Object::kPersistentBit | (uint32_t(kNotEditable) << Object::kHideFlagsShift);
    // All bits of the mask have to be set: a persistent object that is editable passes, and so
    // does a NotEditable one that is not persistent.
    if ((gameObject.GetFlagsWord() & prefabBits) == prefabBits)
    {
        SetError(error, Format("Can't add component '%s' to %s because the game object is a generated prefab and can "
                               "only be modified through an AssetPostprocessor.",
                               ClassName(classID), gameObject.GetName()));
        return nullptr;
    }
    // Copy: adding a requirement may build nothing new, but keep the walk independent of the table.
    const std::set<int> required = FindRequiredComponents(classID);
    for (int requiredClassID : required)
    {
        // Each missing requirement brings in its own through recursion: ConstantForce on an object
        // with neither adds Rigidbody, whose own call adds Transform first. The test is made for
        // each entry in turn because an earlier one may have brought this one along.
        if (gameObject.CountDerivedComponents(requiredClassID) != 0)
            continue;
        std::string requirementError;
        if (!CheckRequiredComponentIsConcrete(gameObject, requiredClassID, &requirementError) ||
            !AddComponent(gameObject, requiredClassID, nullptr, &requirementError))
        {
            ErrorString(requirementError);
            return nullptr;
        }
    }
    if (classID == kMonoBehaviourClassID)
    {
        if (!script)
        {
            SetError(error, "Can't add script behaviour because the script couldn't be found.");
            return nullptr;
        }
        ScriptingHost* host = GetScriptingHost();
        // Without a scripting host no script has been compiled.
        int scriptType = host ? host->GetScriptType(script) : -1;
        // A null host has become -1 and returns here, which is what allows host to be dereferenced
        // below.
        if (scriptType != 0)
        {
            SetError(error, InvalidScriptMessage(script, scriptType));
            return nullptr;
        }
        AddScriptRequirements(gameObject, *host, script);
    }
    RTTI* rtti = Object::ClassIDToRTTI(classID);
    if (!rtti || rtti->isAbstract)
    {
        SetError(error, Format("Cannot add component of type '%s' because it is abstract. Add component of type that "
                               "is derived from '%s' instead.",
                               ClassName(classID), ClassName(classID)));
        return nullptr;
    }
    return ProduceAndAddComponent(gameObject, classID, script, error);
}

Component* AddComponentByClassName(GameObject& gameObject, const char* name, std::string* error)
{
    static const char kPrefix[] = "MirelEngine.";
    const size_t prefixLength = sizeof(kPrefix) - 1;
    if (!name)
        name = "";
    // Cuts the 12 characters of the prefix, so a qualified and a plain name find the same class,
    // native or script. The match is case-sensitive.
    if (std::string(name).compare(0, prefixLength, kPrefix) == 0)
        name += prefixLength;
    int classID = Object::StringToClassID(name);
    // A registered component class wins over a script of the same name; a registered class that is
    // no component still leaves the script search open. The name MonoBehaviour itself reaches
    // AddComponent without a script and is refused there.
    if (classID != -1 && Object::IsDerivedFromClassID(classID, kComponentClassID))
        return AddComponent(gameObject, classID, nullptr, error);
    if (ScriptingHost* host = GetScriptingHost())
        if (MonoScript* script = host->FindScriptByClassName(name))
            return AddComponent(gameObject, kMonoBehaviourClassID, script, error);
    if (classID == -1)
        SetError(error, Format("Can't add component because class '%s' doesn't exist!", name));
    else
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", name));
    return nullptr;
}

void AddComponentsByNames(GameObject& gameObject, const char* firstName, ...)
{
    if (!firstName)
        return;
    va_list names;
    va_start(names, firstName);
    // The list ends at the first null, which has to be passed as a pointer: a plain 0 may be
    // narrower than what va_arg reads. One bad name is logged and the rest are still tried.
    for (const char* name = firstName; name; name = va_arg(names, const char*))
    {
        std::string error;
        if (!AddComponentByClassName(gameObject, name, &error))
            ErrorString(error);
    }
    va_end(names);
}

bool CanRemoveComponent(Component& component, std::string* error)
{
    GameObject* gameObject = component.GetGameObject();
    if (!gameObject || gameObject->GetComponentIndex(&component) == -1)
        return false;
    const int removedClassID = component.GetClassIDVirtual();
    if (removedClassID == kTransformClassID)
    {
        SetError(error, "Can't destroy Transform component. If you want to destroy the game object please call "
                        "'Destroy' on the game object instead. Destroying the transform component is not allowed.");
        return false;
    }
    ScriptingHost* host = GetScriptingHost();
    const bool removingScript = IsScriptComponentClass(removedClassID);
    MonoScript* removedScript = removingScript && host ? host->GetBehaviourScript(&component) : nullptr;
    std::string dependents;
    auto addDependent = [&dependents](const std::string& name) {
        if (!dependents.empty())
            dependents += ", ";
        dependents += name;
    };
    // Counts the component being removed as well, so 2 means another of its kind stays behind to
    // serve the dependents.
    int sameKind = 0;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        const int classID = gameObject->GetComponentClassIDAtIndex(i);
        Component* other = gameObject->GetComponentPtrAtIndex(i);
        if (FindRequiredComponents(classID).count(removedClassID))
            addDependent(Object::ClassIDToString(classID));
        MonoScript* otherScript = nullptr;
        if (host && other && IsScriptComponentClass(classID))
        {
            otherScript = host->GetBehaviourScript(other);
            if (otherScript)
                for (const ScriptRequiredType& required : host->GetRequiredComponents(otherScript))
                    if (required.type && host->IsComponentOfType(&component, required.type))
                    {
                        addDependent(host->GetScriptName(otherScript) + " (Script)");
                        break;
                    }
        }
        // Scripts are of one kind when they share a MonoScript, native components when their class
        // IDs are equal. If the removed script has no MonoScript, nothing matches and sameKind
        // stays 0.
        if (removingScript ? (otherScript != nullptr && otherScript == removedScript) : classID == removedClassID)
            ++sameKind;
    }
    // With one Rigidbody and a ConstantForce, dependents holds ConstantForce and sameKind is 1, so
    // removal is refused. With two instances of a required script, sameKind is 2 and one may go.
    if (!dependents.empty() && sameKind < 2)
    {
        std::string removedName = Object::ClassIDToString(removedClassID);
        // removedScript is set only with a host, so host needs no test here.
        if (removedScript)
            removedName = host->GetScriptName(removedScript) + " (Script)";
        SetError(error, Format("Can't remove %s because %s depends on it", removedName.c_str(), dependents.c_str()));
        return false;
    }
    SetError(error, "");
    return true;
}

void DestroyObjectHighLevel(Object* object, bool force)
{
    if (!object)
        return;
    if (Component* component = dynamic_pptr_cast<Component>(object))
    {
        ScriptingHost* host = GetScriptingHost();
        if (IsScriptComponentClass(component->GetClassIDVirtual()) && host && host->IsBeingDestroyed(component))
        {
            ErrorStringObject(kDestroyedMultipleTimes, component->GetInstanceID());
            return;
        }
        GameObject* gameObject = component->GetGameObject();
        // A component on no GameObject has no list to leave, so it is destroyed at once, even
        // while immediate destruction is disabled.
        if (!gameObject)
        {
            component->WillDestroyComponent();
            DestroySingleObject(component);
            return;
        }
        if (IsImmediateDestructionDisabled())
        {
            ErrorStringObject("Destroying components immediately is not permitted during physics trigger/contact or "
                              "animation event callbacks. You must use Destroy instead.",
                              component->GetInstanceID());
            return;
        }
        if (gameObject->IsDestroying())
        {
            ErrorStringObject(kDestroyedMultipleTimes, component->GetInstanceID());
            return;
        }
        if (gameObject->IsActivating())
        {
            ErrorStringObject("Cannot destroy Component while GameObject is being activated or deactivated.",
                              gameObject->GetInstanceID());
            return;
        }
        RemoveComponentFromGameObject(*component, *gameObject, force);
        return;
    }
    GameObject* gameObject = dynamic_pptr_cast<GameObject>(object);
    if (!gameObject)
    {
        const int assetBundleClassID = Object::StringToClassID("AssetBundle");
        if (assetBundleClassID != -1 && object->IsDerivedFrom(assetBundleClassID))
        {
            ErrorStringObject("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to "
                              "destroy an asset bundle.",
                              object->GetInstanceID());
            return;
        }
        DestroySingleObject(object);
        return;
    }
    if (IsImmediateDestructionDisabled())
    {
        ErrorStringObject("Destroying GameObjects immediately is not permitted during physics trigger/contact or "
                          "animation event callbacks. You must use Destroy instead.",
                          gameObject->GetInstanceID());
        return;
    }
    if (gameObject->IsDestroying())
    {
        ErrorStringObject(kDestroyedMultipleTimes, gameObject->GetInstanceID());
        return;
    }
    // Destruction takes the object off its parent's Transform, so a parent in the middle of its
    // activation blocks it as well. Only the direct parent is asked; force plays no part for
    // GameObjects.
    GameObject* parent = ParentGameObject(*gameObject);
    if (gameObject->IsActivating() || (parent && parent->IsActivating()))
    {
        ErrorStringObject(kCannotDestroyActivatingGameObject, gameObject->GetInstanceID());
        return;
    }
    DestroyGameObjectHierarchy(*gameObject);
}

void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    // Deactivation and the notices come first, while the objects of the tree still exist. Only
    // then is the root cut from its parent, so that the parent keeps no pointer to it, and the
    // tree destroyed. The state checks of DestroyObjectHighLevel are not all repeated, so a direct
    // caller has to make them.
    gameObject.Deactivate(kDeactivateDestroy);
    WillDestroyGameObjectHierarchy(gameObject);
    RemoveTransformFromParent(gameObject);
    DestroyGameObjectObjectsRecursive(gameObject);
}

Component* GetComponentOrScript(GameObject& gameObject, int classID, MonoScript* script)
{
    // For native classes the script argument is ignored and a derived class satisfies the request.
    // For scripts the first match in component order wins.
    if (classID != kMonoBehaviourClassID)
        return gameObject.QueryComponentDerivedFrom(classID);
    ScriptingHost* host = GetScriptingHost();
    if (!script || !host)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!IsScriptComponentClass(gameObject.GetComponentClassIDAtIndex(i)))
            continue;
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component && host->IsInstanceOfScriptClass(component, script))
            return component;
    }
    return nullptr;
}

bool IsComponentOfType(Component& component, const void* managedType)
{
    ScriptingHost* host = GetScriptingHost();
    return host && managedType && host->IsComponentOfType(&component, managedType);
}

std::string FormatObjectDescription(Object* object)
{
    if (!object)
        return "null";
    std::string type;
    if (IsScriptComponentClass(object->GetClassIDVirtual()))
        if (ScriptingHost* host = GetScriptingHost())
            type = host->GetScriptFullClassName(object);
    // Reached for native objects, and for scripts when there is no host or it gives no class name.
    // A Light named Lamp then reads as Lamp with the prefixed class name in brackets.
    if (type.empty())
        type = "MirelEngine." + Object::ClassIDToString(object->GetClassIDVirtual());
    return Format("%s (%s)", object->GetName(), type.c_str());
}
