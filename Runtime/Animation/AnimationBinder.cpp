/*
 * Turns curve identifiers (path, class, attribute, script) into records that say where a sampled
 * value is written. BindCurves drives the work: for each ID in the lookup, BindCurve finds the
 * Transform and component, and BindCurveToTarget works out the address or index and packs the kind
 * of write into targetType. IDs that cannot be bound are erased and the rest renumbered, so that
 * lookup values and record positions keep matching. Native fields are located through type trees
 * cached per class, script fields through a GC handle plus offset. One shared binder instance owns
 * that cache.
 */
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StartupRegistry.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const int kTransformClassID = 4;
const int kMaterialClassID = 21;
const int kRendererClassID = 25;
const int kMonoBehaviourClassID = 114;
const int kSkinnedMeshRendererClassID = 137;
// Blend-shape indices sit above the 4 kind bits of the type word, which leaves 28 bits for them.
const uint32_t kLargestBlendShapeIndex = 0x10000000u;
const uint32_t kLargestPropertyID = 1u << 24;

// While this is null the blend-shape count reads as 0, so every blend-shape curve is refused with
// an error.
BlendShapeCountFunction* s_BlendShapeCount = nullptr;
AnimationBinder* s_Binder = nullptr;

// Parsing stops at the first character that is not part of a number, so "3].x" gives 3; text
// without leading digits gives 0.
int StringToInt(const char* text)
{
    return int(std::strtol(text, nullptr, 10));
}

// Packs the kind into bits 0-3, the property into bits 4-27 and the component into bits 28-31.
// Property 37 with component 2 gives 0x20000250 plus the kind. The fields are not masked, so
// callers must check ranges first.
uint32_t MakeType(int kind, uint32_t propertyID, int component)
{
    return uint32_t(kind) | (propertyID << 4) | (uint32_t(component) << 28);
}

// Material attributes: "[index].property.lane" or "property.lane" (see the kinds).
bool BindMaterialAttribute(const std::string& attribute, BoundCurve& bound)
{
    int materialIndex = 0;
    std::string property = attribute;
    if (!attribute.empty() && attribute[0] == '[')
    {
        materialIndex = StringToInt(attribute.c_str() + 1);
        const size_t dot = attribute.find('.');
        if (dot == std::string::npos)
            return false;
        property = attribute.substr(dot + 1);
    }
    // The name ends at the first dot. "[2]._Tint.g" gives material index 2, name "_Tint" and lane
    // 'g', which is color component 1. Without a dot the whole property is bound as a float.
    const size_t dot = property.find('.');
    const std::string name = property.substr(0, dot);
    const int propertyID = FastPropertyName(name.c_str()).index;
    // The type word keeps 24 bits of property: a larger ID would animate another property.
    if (propertyID < 0 || uint32_t(propertyID) >= kLargestPropertyID)
    {
        ErrorString(Format("AnimationBinder: material property '%s' has ID %d, which a bound curve cannot hold; the curve is not bound",
                           name.c_str(), propertyID));
        return false;
    }
    int kind = kBindMaterialFloat, component = 0;
    if (dot != std::string::npos)
    {
        const char lane = dot + 1 < property.size() ? property[dot + 1] : '\0';
        const char last = attribute.back();
        switch (lane)
        {
        case 'x': kind = kBindMaterialColor; component = 0; break;
        case 'y': case 'g': kind = kBindMaterialColor; component = 1; break;
        case 'z': case 'b': kind = kBindMaterialColor; component = 2; break;
        case 'w': case 'a': kind = kBindMaterialColor; component = 3; break;
        // A lone "r" is the red channel, while a longer word starting with 'r' selects the UV
        // rotation.
        case 'r':
            if (dot + 2 == property.size())
                kind = kBindMaterialColor;
            else
                kind = kBindMaterialUVRotation;
            break;
        // Scale and offset share one four-component kind: scale x and y are 0 and 1, offset x and
        // y are 2 and 3. The axis comes from the attribute's last character, and anything but 'x'
        // counts as y.
        case 's': kind = kBindMaterialScaleAndOffset; component = last == 'x' ? 0 : 1; break;
        case 'o': kind = kBindMaterialScaleAndOffset; component = last == 'x' ? 2 : 3; break;
        default: return false;
        }
    }
    // The pointer field carries the material's index here, not an address; BindCurves later swaps
    // it for a position in its material list.
    bound.targetPtr = reinterpret_cast<void*>(intptr_t(materialIndex));
    bound.targetType = MakeType(kind, uint32_t(propertyID), component);
    return true;
}

bool BindBlendShape(Object& renderer, const std::string& attribute, BoundCurve& bound)
{
    if (attribute.find('[') == std::string::npos || attribute.find(']') == std::string::npos ||
        attribute.compare(0, std::strlen("blendShapeWeights["), "blendShapeWeights[") != 0)
        return false;
    const int index = StringToInt(attribute.c_str() + std::strlen("blendShapeWeights["));
    const int count = s_BlendShapeCount ? s_BlendShapeCount(renderer) : 0;
    if (index >= count)
    {
        ErrorString(Format("BlendShape curve index (%d) on AnimationClip is higher than total BlendShape count (%d) on renderer '%s'",
                           index, count, renderer.GetName()));
        return false;
    }
    // The unsigned cast also catches negative indices, which pass the count test above: -1 becomes
    // 0xFFFFFFFF and is refused.
    if (uint32_t(index) >= kLargestBlendShapeIndex)
    {
        ErrorString(Format("BlendShape curve index (%d) on AnimationClip is higher than total supported BlendShape count (%d) on renderer '%s'",
                           index, int(kLargestBlendShapeIndex), renderer.GetName()));
        return false;
    }
    bound.targetPtr = &renderer;
    bound.targetType = (uint32_t(index) << 4) | kBindBlendShape;
    return true;
}

// A field of the type tree by its "."-separated path below the root.
const TypeTree* FindField(const TypeTree& root, const std::string& attribute)
{
    const TypeTree* node = &root;
    size_t start = 0;
    // Using <= lets a path that ends in a dot look up an empty last name instead of returning the
    // parent node. A segment without a matching child makes the result null.
    while (node && start <= attribute.size())
    {
        const size_t dot = attribute.find('.', start);
        const std::string name = attribute.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const TypeTree* next = nullptr;
        for (const auto& child : node->m_Children)
            if (child->m_Name == name)
            {
                next = child.get();
                break;
            }
        node = next;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return node;
}

// Only float and bool-like fields can be animated through the type tree; other types, integers
// included, stay unbound.
int KindOfField(const TypeTree& node)
{
    if (node.m_Type == "float")
        return kBindFloat;
    if (node.m_Type == "bool" || (node.m_Type == "UInt8" && (node.m_MetaFlag & 0x100) != 0))
        return kBindFloatToBool;
    return kUnbound;
}
} // namespace

// Characters are added as signed values, so bytes above 127 sign-extend and change the result
// compared with an unsigned loop. The top four bits are folded back and cleared each round, which
// keeps the hash within 28 bits: "ab" gives 97 * 16 + 98 = 1650.
uint32_t ElfHash(const char* text)
{
    uint32_t h = 0;
    for (const signed char* c = reinterpret_cast<const signed char*>(text); *c; ++c)
    {
        h = (h << 4) + uint32_t(int32_t(*c));
        const uint32_t g = h & 0xF0000000u;
        h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

// Must run again whenever path, classID or attribute changes. Hashes 0 and 1 are reserved for the
// lookup's empty and deleted keys, so a real ID that lands on them is moved to 2.
void CurveID::CalculateHash()
{
    hash = ElfHash(path.c_str()) ^ uint32_t(classID) ^ ElfHash(attribute.c_str());
    if (hash == 0 || hash == 1)
        hash = 2;
}

CurveIDLookup::CurveIDLookup()
{
    CurveID empty;
    empty.hash = 0;
    CurveID deleted;
    deleted.hash = 1;
    // The dense hash map needs its empty key before any other use and its deleted key before the
    // first erase, which BindCurves relies on.
    m_Map.set_empty_key(empty);
    m_Map.set_deleted_key(deleted);
    m_Map.resize(1024);
}

// A new ID takes the next index; one already present keeps its index and the counter does not
// move.
int CurveIDLookup::Insert(const CurveID& id)
{
    auto inserted = m_Map.insert(std::make_pair(id, m_NextIndex));
    if (inserted.second)
        ++m_NextIndex;
    return inserted.first->second;
}

int CurveIDLookup::Find(const CurveID& id) const
{
    auto found = m_Map.find(id);
    return found == m_Map.end() ? -1 : found->second;
}

// Script targets are resolved on every call because the collector may move the instance, so the
// result must not be stored. It is null once the handle has no instance. For material curves the
// returned value is an index, not an address.
void* BoundCurve::GetTargetAddress() const
{
    if (!scriptHandle)
        return targetPtr;
    MonoObject* instance = ScriptingGCHandleGetTarget(scriptHandle);
    return instance ? reinterpret_cast<char*>(instance) + scriptFieldOffset : nullptr;
}

// Zeroing the handle makes a second call harmless. Copies of a record share the handle, so only
// one of them may be released.
void BoundCurve::Release()
{
    if (scriptHandle)
        ScriptingGCHandleRelease(scriptHandle);
    scriptHandle = 0;
}

DECLARE_ENGINE_HOOK(SetBlendShapeCountFunction);
void SetBlendShapeCountFunction(BlendShapeCountFunction* function)
{
    s_BlendShapeCount = function;
}

BlendShapeCountFunction* GetBlendShapeCountFunction()
{
    return s_BlendShapeCount;
}

AnimationBinder::~AnimationBinder() = default;

// The first object seen of a class supplies the tree for all later ones, so this suits only
// classes whose layout does not vary per object. The tree is held by pointer, so the result stays
// valid as the map grows.
const TypeTree* AnimationBinder::CachedTypeTree(int classID, Object& object)
{
    auto found = m_TypeTrees.find(classID);
    if (found != m_TypeTrees.end())
        return found->second.get();
    std::unique_ptr<TypeTree> tree(new TypeTree());
    GenerateTypeTree(object, *tree, 0);
    return (m_TypeTrees[classID] = std::move(tree)).get();
}

// Expects a record without a live script handle: the handle is not reset here, and an old one
// would be overwritten or would take precedence over targetPtr.
bool AnimationBinder::BindCurveToTarget(int classID, Object& object, const std::string& attribute, BoundCurve& bound)
{
    bound.targetPtr = nullptr;
    bound.targetType = 0;
    // A refused blend shape does not end the binding; the attribute is then tried as an ordinary
    // renderer field.
    if (classID == kSkinnedMeshRendererClassID && BindBlendShape(object, attribute, bound))
        return true;
    if (classID == kMaterialClassID)
        return BindMaterialAttribute(attribute, bound);

    // Whole Transform vectors get their kind by name, since KindOfField knows only floats and
    // bools. Their offset still comes from the type tree below.
    int kind = kUnbound;
    std::string field = attribute;
    if (classID == kTransformClassID)
    {
        if (attribute == "m_LocalPosition")
            kind = kBindTransformPosition;
        else if (attribute == "m_LocalScale")
            kind = kBindTransformScale;
        else if (attribute == "m_LocalRotation")
            kind = kBindTransformRotation;
    }

    if (classID == kMonoBehaviourClassID)
    {
        // Script layouts differ per script: built for this object and not kept.
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&object);
        MonoObject* instance = behaviour ? behaviour->GetInstance() : nullptr;
        MonoClass* klass = behaviour ? behaviour->GetClass() : nullptr;
        if (!instance || !klass)
            return false;
        TypeTree tree;
        GenerateTypeTree(object, tree, 0);
        const TypeTree* node = FindField(tree, field);
        if (!node)
            return false;
        // The serialized layout names the field; its place in the managed instance comes from
        // the runtime (nested struct fields add their offsets inside the value).
        uint32_t offset = 0;
        // Each path segment is resolved in the class of the field before it, including base
        // classes. With a 16-byte object header, a struct at offset 24 whose member reports offset
        // 20 yields 24 + 20 - 16 = 28.
        MonoClass* owner = klass;
        size_t start = 0;
        bool first = true;
        while (owner)
        {
            const size_t dot = field.find('.', start);
            const std::string name = field.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            MonoClassField* managedField = nullptr;
            for (MonoClass* search = owner; search && !managedField; search = mono_class_get_parent(search))
                managedField = mono_class_get_field_from_name(search, name.c_str());
            if (!managedField)
                return false;
            // Offsets of fields inside a value type count the object header, which the value lacks.
            offset += mono_field_get_offset(managedField) - (first ? 0u : uint32_t(sizeof(MonoObject)));
            first = false;
            if (dot == std::string::npos)
                break;
            MonoType* type = mono_field_get_type(managedField);
            owner = type ? mono_class_from_mono_type(type) : nullptr;
            // Only value types are stored inline; a reference leads to another object, which no
            // offset from this instance can reach.
            if (!owner || !mono_class_is_valuetype(owner))
                return false;
            start = dot + 1;
        }
        const uint32_t instanceSize = uint32_t(mono_class_instance_size(klass));
        if (offset >= instanceSize)
            return false;
        // The remaining refusal comes before the handle is created, so a false return never leaves
        // a new handle behind.
        kind = KindOfField(*node);
        if (kind == kUnbound)
            return false;
        // The collector moves managed objects: keep a handle and the offset, never the address.
        bound.scriptHandle = ScriptingGCHandleNew(instance, false);
        bound.scriptFieldOffset = offset;
        bound.targetType = uint32_t(kind);
        return true;
    }

    const TypeTree* tree = CachedTypeTree(classID, object);
    const TypeTree* node = FindField(*tree, field);
    if (!node || node->m_ByteOffset < 0)
        return false;
    if (kind == kUnbound)
        kind = KindOfField(*node);
    if (kind == kUnbound)
        return false;
    bound.targetPtr = reinterpret_cast<char*>(&object) + node->m_ByteOffset;
    bound.targetType = uint32_t(kind);
    return true;
}

// Material curves resolve to the Renderer that holds the material. A script curve with a script
// reference must match that script; without one, the lookup goes by class alone.
Object* AnimationBinder::FindTargetComponent(Transform& transform, const CurveID& id)
{
    GameObject* gameObject = transform.GetGameObject();
    if (!gameObject)
        return nullptr;
    if (id.classID == kMaterialClassID)
        return gameObject->QueryComponentDerivedFrom(kRendererClassID);
    if (id.classID == kMonoBehaviourClassID && id.script.GetInstanceID() != 0)
        return GetComponentOrScript(*gameObject, id.classID, id.script.Get());
    return gameObject->QueryComponentDerivedFrom(id.classID);
}

// An empty path means the root itself. The component's instance ID is stored beside its pointer,
// and both are written only on success.
bool AnimationBinder::BindCurve(const CurveID& id, Transform& root, BoundCurve& bound)
{
    Transform* transform = id.path.empty() ? &root : root.Find(id.path.c_str());
    if (!transform)
        return false;
    Object* component = FindTargetComponent(*transform, id);
    if (!component || !BindCurveToTarget(id.classID, *component, id.attribute, bound))
        return false;
    bound.targetInstanceID = component->GetInstanceID();
    bound.targetObject = component;
    return true;
}

// Marks stay on the Transforms after a binding, so those left by an earlier curve set must be
// removed before new ones are made.
void AnimationBinder::ClearAnimatedMarks(Transform& transform)
{
    transform.SetAnimationBinderMarker(false);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            ClearAnimatedMarks(*child);
}

// Stops at the first marked Transform on each branch, so no collected root lies below another. If
// A, A/B and C are marked, the result is A and C.
void AnimationBinder::CollectAffectedRootTransforms(Transform& transform, std::vector<Transform*>& roots)
{
    if (transform.GetAnimationBinderMarker())
    {
        roots.push_back(&transform);
        return;
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectAffectedRootTransforms(*child, roots);
}

void AnimationBinder::BindCurves(CurveIDLookup& ids, Transform& root, dynamic_array<BoundCurve>& curves,
                                 std::vector<BoundMaterial>& materials, std::vector<Transform*>& affectedRoots, uint32_t& channelMask)
{
    // Clearing the array alone would lose the script handles, so they are released first. The
    // materials list is not cleared here; new pairs are appended to what it holds.
    for (BoundCurve& curve : curves)
        curve.Release();
    curves.clear();
    curves.resize(ids.size());
    affectedRoots.clear();
    channelMask = 0;
    ClearAnimatedMarks(root);

    std::vector<CurveID> unbound;
    // Failed IDs are gathered and erased after the loop, not while the map is being walked.
    for (auto& entry : ids.GetMap())
    {
        const CurveID& id = entry.first;
        const int index = entry.second;
        if (index < 0 || size_t(index) >= curves.size())
        {
            unbound.push_back(id);
            continue;
        }
        BoundCurve& record = curves[size_t(index)];
        record = BoundCurve();
        if (!BindCurve(id, root, record))
        {
            // The reset drops anything half written and leaves targetType at 0, which the
            // compaction below takes as unbound.
            record = BoundCurve();
            unbound.push_back(id);
            continue;
        }
        if (id.classID == kTransformClassID)
        {
            static_cast<Transform*>(record.targetObject)->SetAnimationBinderMarker(true);
            // Comparing only the prefix lets single-component attributes such as
            // "m_LocalRotation.x" set the same channel bit as the whole value.
            if (id.attribute.compare(0, 15, "m_LocalRotation") == 0)
                channelMask |= kAnimatesRotation;
            else if (id.attribute.compare(0, 15, "m_LocalPosition") == 0)
                channelMask |= kAnimatesPosition;
            else if (id.attribute.compare(0, 12, "m_LocalScale") == 0)
                channelMask |= kAnimatesScale;
        }
        // Relies on the material kinds being the highest in the enum. Curves on the same renderer
        // and material index share one list entry, and targetPtr becomes that entry's position.
        if (BoundCurveKindOf(record.targetType) >= kBindMaterialFloat)
        {
            const BoundMaterial pair{int32_t(intptr_t(record.targetPtr)), record.targetObject};
            auto found = std::find(materials.begin(), materials.end(), pair);
            if (found == materials.end())
                found = materials.insert(materials.end(), pair);
            record.targetPtr = reinterpret_cast<void*>(intptr_t(found - materials.begin()));
        }
    }

    if (!unbound.empty())
    {
        for (const CurveID& id : unbound)
            ids.Erase(id);
        // Keep the bound records in order and give every remaining ID its record's position.
        std::vector<int> newIndex(curves.size(), -1);
        // If record 1 of four is unbound, newIndex becomes 0, -1, 1, 2 and three records remain.
        // Moved records carry their script handles along, so the leftover tail must not be
        // released.
        size_t kept = 0;
        for (size_t i = 0; i < curves.size(); ++i)
            if (curves[i].targetType != 0)
            {
                newIndex[i] = int(kept);
                curves[kept++] = curves[i];
            }
        curves.resize(kept);
        for (auto& entry : ids.GetMap())
            entry.second = entry.second >= 0 && size_t(entry.second) < newIndex.size() ? newIndex[size_t(entry.second)] : -1;
    }
    // Has to follow the binding loop, which sets the marks this search looks for.
    CollectAffectedRootTransforms(root, affectedRoots);
}

// Creates the binder on demand, so it also works before the registered startup call has run. The
// reference is invalid after DestroyAnimationBinder.
AnimationBinder& GetAnimationBinder()
{
    if (!s_Binder)
        CreateAnimationBinder();
    return *s_Binder;
}

// Does nothing when a binder exists, so startup and on-demand creation can happen in either order.
void CreateAnimationBinder()
{
    if (!s_Binder)
        s_Binder = new AnimationBinder();
}

// Also frees the cached type trees. Resetting the pointer lets a later GetAnimationBinder build a
// new instance.
void DestroyAnimationBinder()
{
    delete s_Binder;
    s_Binder = nullptr;
}

namespace
{
// The constant exists for its initializer, which registers both functions during static
// initialization.
const bool s_BinderRegistered = RegisterStaticInitAndCleanup(&CreateAnimationBinder, &DestroyAnimationBinder);
}
