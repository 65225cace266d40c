// Sampling: the Animation's states become values on its hierarchy. Bindings are built only when
// dirty; per frame each binding is one weighted sum of its states' curves, written through the
// stored address. Up to 32 contributing states are cached with one bit mask per binding.
#include <algorithm>
#include "Runtime/Utilities/HookDeclarations.h"
#include <cmath>

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDMapRemovals.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kTransformClassID = 4;
// Weights at or below this count as none. It is tested against a state's own weight, the total in
// CalculateBlendWeights and the normalised weights in BlendGeneric.
const float kContributionThreshold = 0.0001f;

AnimationTargetWriters s_Writers;

// Material curves write into the Renderer's own instance of the material (made on first write), so
// the shared material and the other renderers using it are left alone. A slot the Renderer no
// longer has writes nothing.
void WriteMaterialProperty(const BoundMaterial& bound, int kind, int propertyID, int component, float value)
{
    Renderer* renderer = dynamic_cast<Renderer*>(bound.renderer);
    if (!renderer || bound.materialIndex < 0 || bound.materialIndex >= renderer->GetMaterialCount())
        return;
    Material* material = renderer->GetMaterial(bound.materialIndex);
    if (!material)
        return;
    switch (kind)
    {
    case kBindMaterialFloat: material->SetFloat(propertyID, value); break;
    case kBindMaterialColor: material->SetColorComponent(propertyID, component, value); break;
    case kBindMaterialUVRotation: material->SetTextureRotation(propertyID, value); break;
    case kBindMaterialScaleAndOffset: material->SetTextureComponent(propertyID, component, value); break;
    default: break;
    }
}

// Contributes and IsAdditive differ in the blend mode they ask for, so a state takes part in the
// base blend or in BlendAdditive, but not in both.
bool Contributes(const AnimationState& state)
{
    return state.GetClip() && state.GetEnabled() && state.GetWeight() > kContributionThreshold && state.GetBlendMode() == AnimationState::kBlend;
}

bool IsAdditive(const AnimationState& state)
{
    return state.GetClip() && state.GetEnabled() && state.GetWeight() > kContributionThreshold && state.GetBlendMode() == AnimationState::kAdditive;
}

// A sum whose parts cancel has no usable direction; identity replaces it so that nothing is
// divided by a length near zero.
Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return length >= 0.00001f ? q / length : Quaternionf::identity();
}

struct Contribution
{
    // Untyped because one record serves three curve classes. The binding's kind decides the cast
    // in WriteBinding: AnimationCurveQuat for rotation, AnimationCurveVec3 for position and scale,
    // AnimationCurve for the rest.
    const void* curve;
    float time;
    float weight;
};

// Writes one binding from its contributions; components written field by field are told once
// (AwakeFromLoad) when the next binding moves to another object.
void WriteBinding(const BoundCurve& bound, const Contribution* contributions, size_t count, const std::vector<BoundMaterial>& materials,
                  Object*& noted)
{
    // The low four bits of targetType are not part of the payload: the bits above them carry a
    // blend shape index or a material property and component, which the cases below unpack.
    const int kind = BoundCurveKindOf(bound.targetType);
    if (kind == kBindTransformRotation)
    {
        // Starting from zero makes the first dot product 0, so the first rotation keeps its sign
        // and sets the hemisphere for the others. The weighted sum is not of unit length, which is
        // why it is normalised before the write.
        Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
        for (size_t k = 0; k < count; ++k)
        {
            Quaternionf q = static_cast<const AnimationCurveQuat*>(contributions[k].curve)->EvaluateClamp(contributions[k].time);
            // q and -q are one rotation: keep them on one hemisphere so they add up, not cancel.
            if (Dot(sum, q) < 0.0f)
                q = -q;
            sum += q * contributions[k].weight;
        }
        if (void* address = bound.GetTargetAddress())
            *static_cast<Quaternionf*>(address) = NormalizeOrIdentity(sum);
        return;
    }
    if (kind == kBindTransformPosition || kind == kBindTransformScale)
    {
        // No division follows, so the weights must already sum to 1: values 2 and 6 with weights
        // 0.25 and 0.75 give 0.5 + 4.5 = 5.
        Vector3f sum(0.0f, 0.0f, 0.0f);
        for (size_t k = 0; k < count; ++k)
            sum += static_cast<const AnimationCurveVec3*>(contributions[k].curve)->EvaluateClamp(contributions[k].time) * contributions[k].weight;
        if (void* address = bound.GetTargetAddress())
            *static_cast<Vector3f*>(address) = sum;
        // The scale was written straight into memory, past the Transform's own methods, so the
        // Transform has to be told to update its scale type.
        if (kind == kBindTransformScale && bound.targetObject)
            static_cast<Transform*>(bound.targetObject)->UpdateScaleType();
        return;
    }

    float value = 0.0f;
    for (size_t k = 0; k < count; ++k)
        value += static_cast<const AnimationCurve*>(contributions[k].curve)->EvaluateClamp(contributions[k].time) * contributions[k].weight;
    if (kind == kBindFloat || kind == kBindFloatToBool || kind == kBindBlendShape)
    {
        // A run of neighbouring bindings on one object costs a single AwakeFromLoad, sent when the
        // run ends. If an object's bindings are not adjacent, it is told once per run. The last
        // run has no successor and is left to NotifyLast.
        if (noted != bound.targetObject)
        {
            if (noted)
                noted->AwakeFromLoad(kDefaultAwakeFromLoad);
            noted = bound.targetObject;
        }
    }
    switch (kind)
    {
    case kBindFloat:
        if (void* address = bound.GetTargetAddress())
            *static_cast<float*>(address) = value;
        break;
    case kBindFloatToBool:
        // A blended bool is true as soon as the sum leaves the band from -0.001 to 0.001: a true
        // curve at weight 0.5 against a false one gives 0.5 and writes 1.
        if (void* address = bound.GetTargetAddress())
            *static_cast<uint8_t*>(address) = (value > 0.001f || value < -0.001f) ? 1 : 0;
        break;
    case kBindBlendShape:
        if (s_Writers.setBlendShapeWeight && bound.targetObject)
            s_Writers.setBlendShapeWeight(*bound.targetObject, int(bound.targetType >> 4), value);
        break;
    case kBindMaterialFloat:
    case kBindMaterialColor:
    case kBindMaterialUVRotation:
    case kBindMaterialScaleAndOffset:
    {
        // For material kinds targetPtr holds an index into the materials list, not an address. A
        // negative value becomes a huge size_t and fails the range test.
        const size_t index = size_t(intptr_t(bound.targetPtr));
        // Bits 4 to 27 hold the property ID and bits 28 to 31 the component: a targetType of
        // 0x20000050 plus the kind in its low four bits gives property 5, component 2.
        if (index < materials.size())
            WriteMaterialProperty(materials[index], kind, int((bound.targetType & 0x0FFFFFFFu) >> 4), int(bound.targetType >> 28), value);
        break;
    }
    default: break;
    }
}

// The curve's binding ID; its hash is computed once and kept in the clip's curve record.
CurveID TransformCurveID(const std::string& path, const char* attribute, uint32_t& cachedHash)
{
    CurveID id(path, kTransformClassID, attribute, PPtr<MonoScript>(), cachedHash);
    cachedHash = id.hash;
    return id;
}

CurveID FloatCurveID(FloatCurve& curve)
{
    CurveID id(curve.path, curve.classID, curve.attribute, curve.script, curve.hash);
    curve.hash = id.hash;
    return id;
}

// Has to follow the last WriteBinding of a pass, or the final object written field by field would
// miss its AwakeFromLoad.
void NotifyLast(Object*& noted)
{
    if (noted)
        noted->AwakeFromLoad(kDefaultAwakeFromLoad);
    noted = nullptr;
}
} // namespace

DECLARE_ENGINE_HOOK(SetAnimationTargetWriters);
void SetAnimationTargetWriters(const AnimationTargetWriters& writers)
{
    s_Writers = writers;
}

const AnimationTargetWriters& GetAnimationTargetWriters()
{
    return s_Writers;
}

// The weights of states s0 ... sn-1 (sorted, highest layer first): higher layers take weight first,
// a layer of total w < 1 leaves the fraction 1 - w of what is left; then normalised to sum 1.
template<class Test>
static void CalculateBlendWeights(AnimationState* const* states, size_t count, Test contributes, std::vector<float>& weights,
                                  std::vector<int>& groups, std::vector<float>& sums)
{
    // The states must arrive sorted by layer, because groups are found by comparing neighbours.
    // States that do not contribute keep group -1 and weight 0.
    weights.assign(count, 0.0f);
    groups.assign(count, -1);
    sums.clear();
    int previousLayer = 0;
    for (size_t j = 0; j < count; ++j)
    {
        if (!contributes(j))
            continue;
        // A new group opens at the first contributor and at each change of layer. Skipped states
        // do not update previousLayer, so a layer without contributors forms no group.
        if (sums.empty() || states[j]->GetLayer() != previousLayer)
            sums.push_back(0.0f);
        previousLayer = states[j]->GetLayer();
        groups[j] = int(sums.size()) - 1;
        weights[j] = states[j]->GetWeight();
        sums.back() += weights[j];
    }
    float remaining = 1.0f;
    for (float& sum : sums)
    {
        // Dividing by at least 1 shrinks an overfull layer but does not stretch a weak one. Upper
        // layer 0.25, lower layer 1: the upper keeps scale 1, remaining drops to 0.75, and the
        // lower is scaled to 0.75. If the upper layer sums to 2, its scale is 0.5 and remaining
        // becomes 0, so the lower layer gets nothing.
        const float scale = remaining / std::max(sum, 1.0f);
        remaining = std::max(0.0f, remaining - remaining * sum);
        sum = scale; // reused as the group's scale
    }
    float total = 0.0f;
    for (size_t j = 0; j < count; ++j)
        if (groups[j] >= 0)
        {
            weights[j] *= sums[size_t(groups[j])];
            total += weights[j];
        }
    // A single state at weight 0.25 ends at 1, so a lone fading state still writes its full pose.
    // A total near zero yields zeros instead of a division by almost nothing.
    for (float& weight : weights)
        weight = total > kContributionThreshold ? weight / total : 0.0f;
}

namespace
{
// Scratch of the blends, kept between samplings so that a frame allocates nothing.
struct BlendScratch
{
    std::vector<float> weights;
    std::vector<int> groups;
    std::vector<float> sums;
    std::vector<Contribution> contributions;
    std::vector<AnimationState*> states;
    std::vector<uint8_t> stateContributes;         // per state, for the whole blend
    std::vector<const void*> curves;               // per state, the binding's curve
    std::vector<uint64_t> bindingSet, weightedSet;  // bit k: state k blends into the binding
};
// One instance serves all Animations and the three blend functions, each of which refills what it
// uses. Blends must therefore run one after another: a nested or concurrent one would overwrite
// the buffers of the first.
BlendScratch& Scratch()
{
    static BlendScratch scratch;
    return scratch;
}
} // namespace

// Guards the raw target pointers and addresses in the bindings. Afterwards either the targets are
// alive, or the bindings are gone and the rebind bit is set.
void Animation::ValidateBoundCurves()
{
    // Nothing left the object map since the last check: every target found then is still alive.
    const uint32_t removals = GetInstanceIDMapRemovalCount();
    if (m_BoundTargetsChecked && removals == m_CheckedRemovalCount)
        return;
    // The stored pointer is compared but not followed, since it may refer to a destroyed object.
    // One lost target drops the whole set, as the remaining bindings are rebuilt together.
    for (const BoundCurve& bound : m_BoundCurves)
        if (FindObjectInIDMap(bound.targetInstanceID) != bound.targetObject)
        {
            ClearBoundCurves();
            m_DirtyMask |= kRebindDirtyMask;
            m_BoundTargetsChecked = false;
            return;
        }
    m_BoundTargetsChecked = true;
    m_CheckedRemovalCount = removals;
}

// The order matters. Validation comes first because it can set the rebind bit tested next.
// Rebuilding and sorting both reset the active count, so RebuildActiveStates must follow them to
// renew the masks.
void Animation::SampleInternal()
{
    ValidateBoundCurves();
    if (m_DirtyMask & kRebindDirtyMask)
        RebuildBoundCurves();
    if (m_DirtyMask & kSortDirtyMask)
        SortStates();
    if (m_BoundCurves.empty())
        return;
    if (RebuildActiveStates())
    {
        // When the count was reset to 0 and no state contributes, RebuildActiveStates sees no
        // change and leaves the old masks alone. Blending with them would write zero values over
        // the targets.
        if (m_ActiveStateCount > 0)
            BlendCached();
    }
    else
    {
        BlendGeneric();
    }
    // Additive states add to the values already in the targets, so they must run after the base
    // blend, which overwrites those values. The change notice comes last, once all writes are
    // done.
    BlendAdditive();
    SendTransformChanged();
}

// Works in two passes: the first gathers the IDs of all states' curves and binds them together,
// the second gives each state its curves by binding index. Curves from different clips that drive
// the same target thus meet in one slot and can be blended.
void Animation::RebuildBoundCurves()
{
    CurveIDLookup ids;
    Transform* root = QueryComponent<Transform>();
    if (root)
    {
        for (const auto& state : m_States)
        {
            AnimationClip* clip = state->GetClip();
            if (!clip)
                continue;
            for (QuaternionCurve& curve : clip->GetRotationCurves())
                ids.Insert(TransformCurveID(curve.path, "m_LocalRotation", curve.hash));
            for (Vector3Curve& curve : clip->GetPositionCurves())
                ids.Insert(TransformCurveID(curve.path, "m_LocalPosition", curve.hash));
            for (Vector3Curve& curve : clip->GetScaleCurves())
                ids.Insert(TransformCurveID(curve.path, "m_LocalScale", curve.hash));
            for (FloatCurve& curve : clip->GetFloatCurves())
                ids.Insert(FloatCurveID(curve));
        }
        GetAnimationBinder().BindCurves(ids, *root, m_BoundCurves, m_BoundMaterials, m_AffectedRootTransforms, m_TransformChannelMask);
    }
    else
    {
        ClearBoundCurves();
        m_AffectedRootTransforms.clear();
        m_TransformChannelMask = 0;
    }

    for (const auto& state : m_States)
    {
        // The old slots follow the old binding order and cannot be reused. Slots are allocated
        // before the clip test because the blends ask states for GetCurve(j) even when they have
        // no clip.
        state->ReleaseCurves();
        state->AllocateCurves(m_BoundCurves.size());
        AnimationClip* clip = state->GetClip();
        if (!clip || !root)
            continue;
        auto attach = [&](const CurveID& id, const void* curve, bool isTransform) {
            // The index in the lookup is used directly as the index in m_BoundCurves, so
            // BindCurves has to keep the two in the same order.
            const int index = ids.Find(id);
            if (index < 0 || size_t(index) >= m_BoundCurves.size())
                return;
            const BoundCurve& bound = m_BoundCurves[size_t(index)];
            // A transform the state is not meant to mix leaves the slot unset, so the state drops
            // out of that binding alone and the others share the full weight there.
            if (isTransform && !(bound.targetObject && state->ShouldMixTransform(*static_cast<Transform*>(bound.targetObject))))
                return;
            // The slot points into the clip's own curve record, so the clip's curve lists must not
            // move or shrink until the next rebind.
            state->SetCurve(size_t(index), curve);
        };
        for (QuaternionCurve& curve : clip->GetRotationCurves())
            if (curve.curve.GetKeyCount() >= 2)
                attach(TransformCurveID(curve.path, "m_LocalRotation", curve.hash), &curve.curve, true);
        for (Vector3Curve& curve : clip->GetPositionCurves())
            if (curve.curve.GetKeyCount() >= 2)
                attach(TransformCurveID(curve.path, "m_LocalPosition", curve.hash), &curve.curve, true);
        for (Vector3Curve& curve : clip->GetScaleCurves())
            if (curve.curve.GetKeyCount() >= 2)
                attach(TransformCurveID(curve.path, "m_LocalScale", curve.hash), &curve.curve, true);
        for (FloatCurve& curve : clip->GetFloatCurves())
            if (curve.curve.GetKeyCount() >= 2)
                attach(FloatCurveID(curve), &curve.curve, false);
    }
    // Forces the masks to be computed again as soon as a state contributes, since the new bindings
    // have none from the active list yet.
    m_ActiveStateCount = 0;
    m_DirtyMask &= ~uint32_t(kRebindDirtyMask);
    m_BoundTargetsChecked = false;  // the new targets are checked on the next sampling
}

void Animation::SortStates()
{
    // Higher layers come first, as CalculateBlendWeights needs. Within a layer names run in
    // descending order, which keeps the order of differently named states stable from one sort to
    // the next.
    std::sort(m_States.begin(), m_States.end(), [](const std::unique_ptr<AnimationState>& a, const std::unique_ptr<AnimationState>& b) {
        if (a->GetLayer() != b->GetLayer())
            return a->GetLayer() > b->GetLayer();
        return a->GetName().compare(b->GetName()) > 0;
    });
    // Mask bits are positions in the active list, and sorting moves states, so the old masks no
    // longer fit.
    m_ActiveStateCount = 0;
    m_DirtyMask &= ~uint32_t(kSortDirtyMask);
}

// Refreshes the list of contributing states and, if it differs from the last one, the mask of each
// binding. False means the list filled up with states still unscanned, and SampleInternal then
// uses BlendGeneric, which has no such limit.
bool Animation::RebuildActiveStates()
{
    bool changed = false;
    int stored = 0;
    size_t scanned = 0;
    for (; scanned < m_States.size() && stored < kMaxActiveStates; ++scanned)
    {
        AnimationState* state = m_States[scanned].get();
        if (!Contributes(*state))
            continue;
        if (m_ActiveStates[stored] != state)
            changed = true;
        m_ActiveStates[stored++] = state;
    }
    if (stored == kMaxActiveStates && scanned < m_States.size())
        return false;
    // The element comparison misses a list that merely got shorter, so the count is compared too.
    // In a steady animation neither differs and the masks are reused.
    if (changed || stored != m_ActiveStateCount)
    {
        m_ActiveStateCount = stored;
        for (size_t j = 0; j < m_BoundCurves.size(); ++j)
        {
            uint32_t mask = 0;
            // Bit k stands for m_ActiveStates[k]: if states 0 and 2 have a curve for this binding,
            // the mask is binary 101, or 5.
            for (int k = 0; k < stored; ++k)
                if (m_ActiveStates[k]->GetCurve(j))
                    mask |= 1u << k;
            m_BoundCurves[j].activeStateMask = mask;
        }
    }
    return true;
}

void Animation::BlendCached()
{
    BlendScratch& scratch = Scratch();
    Object* noted = nullptr;
    uint32_t previousMask = 0;
    bool haveWeights = false;
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        const BoundCurve& bound = m_BoundCurves[j];
        const uint32_t mask = bound.activeStateMask;
        // No active state drives this binding, so its target keeps the value it has.
        if (mask == 0)
            continue;
        // State weights do not change within the pass, so equal masks mean equal weights and
        // neighbouring bindings can share them. The haveWeights flag forces the first computation,
        // as the scratch still holds weights from an earlier blend.
        if (!haveWeights || mask != previousMask)
        {
            CalculateBlendWeights(m_ActiveStates, size_t(m_ActiveStateCount), [mask](size_t k) { return (mask >> k) & 1u; }, scratch.weights,
                                  scratch.groups, scratch.sums);
            previousMask = mask;
            haveWeights = true;
        }
        // Filled field by field into room made once: a whole record built aside and copied in
        // costs a stalled store per contribution.
        scratch.contributions.resize(size_t(m_ActiveStateCount));
        Contribution* out = scratch.contributions.data();
        size_t used = 0;
        for (int k = 0; k < m_ActiveStateCount; ++k)
            if ((mask >> k) & 1u)
            {
                out[used].curve = m_ActiveStates[k]->GetCurve(j);
                out[used].time = m_ActiveStates[k]->GetWrappedTime();
                out[used].weight = scratch.weights[size_t(k)];
                ++used;
            }
        WriteBinding(bound, out, used, m_BoundMaterials, noted);
    }
    NotifyLast(noted);
}

// Does the same work as BlendCached without the active list or the stored masks: the set of states
// is worked out again for each binding, in as many 64-bit words as needed.
void Animation::BlendGeneric()
{
    BlendScratch& scratch = Scratch();
    scratch.states.clear();
    for (const auto& state : m_States)
        scratch.states.push_back(state.get());
    // Whether a state contributes does not change during the blend: test it once, not per
    // binding. The weights depend only on which states blend into a binding, so neighbouring
    // bindings with the same set (the usual case) share one computation.
    const size_t count = scratch.states.size();
    AnimationState* const* states = scratch.states.data();
    scratch.stateContributes.resize(count);
    scratch.curves.resize(count);
    for (size_t k = 0; k < count; ++k)
        scratch.stateContributes[k] = Contributes(*states[k]) ? 1 : 0;
    // Rounds up: 70 states need (70 + 63) / 64 = 2 words, and state 69 is bit 5 of word 1.
    const size_t words = (count + 63) / 64;
    scratch.bindingSet.assign(words, 0);
    scratch.weightedSet.assign(words, 0);
    bool haveWeights = false;
    Object* noted = nullptr;
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        std::fill(scratch.bindingSet.begin(), scratch.bindingSet.end(), 0);
        const void** curves = scratch.curves.data();
        for (size_t k = 0; k < count; ++k)
        {
            curves[k] = states[k]->GetCurve(j);
            if (scratch.stateContributes[k] && curves[k])
                scratch.bindingSet[k / 64] |= uint64_t(1) << (k % 64);
        }
        // Both sets start as zeros, so a first binding without contributors would look already
        // weighted. The flag makes sure the weights are computed for this blend before they are
        // read.
        if (!haveWeights || scratch.bindingSet != scratch.weightedSet)
        {
            const uint64_t* set = scratch.bindingSet.data();
            CalculateBlendWeights(states, count, [set](size_t k) { return (set[k / 64] >> (k % 64)) & 1u; }, scratch.weights,
                                  scratch.groups, scratch.sums);
            scratch.weightedSet = scratch.bindingSet;
            haveWeights = true;
        }
        scratch.contributions.resize(count);
        Contribution* out = scratch.contributions.data();
        size_t used = 0;
        for (size_t k = 0; k < count; ++k)
        {
            const void* curve = curves[k];
            // The curve of a state that does not contribute was also fetched, but its weight is 0
            // and it is dropped here.
            if (curve && scratch.weights[k] > kContributionThreshold)
            {
                out[used].curve = curve;
                out[used].time = states[k]->GetWrappedTime();
                out[used].weight = scratch.weights[k];
                ++used;
            }
        }
        // Writing an empty sum would reset the target to zero or identity, so a binding with no
        // contributors is left alone.
        if (used > 0)
            WriteBinding(m_BoundCurves[j], out, used, m_BoundMaterials, noted);
    }
    NotifyLast(noted);
}

// Layers additive states on the pose now in the targets. Each adds its offset from its own first
// key, scaled by its weight; these weights are neither normalised nor split by layer.
void Animation::BlendAdditive()
{
    BlendScratch& scratch = Scratch();
    scratch.states.clear();
    for (const auto& state : m_States)
        if (IsAdditive(*state))
            scratch.states.push_back(state.get());
    if (scratch.states.empty())
        return;
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        const BoundCurve& bound = m_BoundCurves[j];
        const uint32_t type = bound.targetType;
        void* address = bound.GetTargetAddress();
        // Additive blending covers rotation, position and scale; float, blend shape and material
        // bindings are passed over.
        if ((type != kBindTransformRotation && type != kBindTransformPosition && type != kBindTransformScale) || !address)
            continue;
        bool any = false;
        if (type == kBindTransformRotation)
        {
            Quaternionf rotation = *static_cast<Quaternionf*>(address);
            for (AnimationState* state : scratch.states)
            {
                const AnimationCurveQuat* curve = static_cast<const AnimationCurveQuat*>(state->GetCurve(j));
                if (!curve)
                    continue;
                any = true;
                const float a = std::min(1.0f, state->GetWeight());
                const Quaternionf first = curve->GetKey(0).value;
                // For unit rotations the conjugate is the inverse, so d is the turn from the first
                // key to now, and at the first key it is identity. A negative w is flipped next so
                // that scaling follows the shorter way round.
                Quaternionf d = Conjugate(first) * curve->EvaluateClamp(state->GetWrappedTime());
                if (d.w < 0.0f)
                    d = -d;
                // Blends from identity (0, 0, 0, 1) to d by a: weight 0 gives w = 1, weight 1
                // gives d itself, and d.w = 0.5 at weight 0.5 gives 0.75. Normalising makes it a
                // rotation again.
                const Quaternionf n = NormalizeOrIdentity(Quaternionf(d.x * a, d.y * a, d.z * a, (d.w - 1.0f) * a + 1.0f));
                // Multiplying on the right applies the turn in the frame of the current pose, so
                // the order of the states affects the result.
                rotation = rotation * n;
            }
            if (any)
                *static_cast<Quaternionf*>(address) = NormalizeOrIdentity(rotation);
        }
        else
        {
            Vector3f value = *static_cast<Vector3f*>(address);
            for (AnimationState* state : scratch.states)
            {
                const AnimationCurveVec3* curve = static_cast<const AnimationCurveVec3*>(state->GetCurve(j));
                if (!curve)
                    continue;
                any = true;
                const float a = std::min(1.0f, state->GetWeight());
                // With 1 at the first key, 3 now and weight 0.5, this adds 1. Scale is treated the
                // same way: the difference is added, not multiplied.
                value += (curve->EvaluateClamp(state->GetWrappedTime()) - curve->GetKey(0).value) * a;
            }
            if (any)
            {
                *static_cast<Vector3f*>(address) = value;
                if (type == kBindTransformScale && bound.targetObject)
                    static_cast<Transform*>(bound.targetObject)->UpdateScaleType();
            }
        }
    }
}

// Writes through bound addresses do not notify the Transforms, so the affected roots are told
// here, once per sampling, with the mask the binder collected. The extra bit is set for Animations
// that animate physics.
void Animation::SendTransformChanged()
{
    const int mask = int(m_TransformChannelMask) | (m_AnimatePhysics ? 0x10 : 0);
    for (Transform* root : m_AffectedRootTransforms)
        root->SendTransformChanged(mask);
}

// Poses an object from one clip without an Animation component or states. Bindings are made for
// this call, the values are written at full weight, and targets are notified directly through
// AwakeFromLoad instead of SendTransformChanged.
void SampleAnimation(GameObject& gameObject, AnimationClip& clip, float time, int wrapMode)
{
    const std::pair<float, float> range = clip.GetRange();
    const float t = WrapTime(time, range.first, range.second, wrapMode);
    Transform* root = gameObject.QueryComponent<Transform>();
    if (!root)
        return;
    AnimationBinder& binder = GetAnimationBinder();
    for (QuaternionCurve& curve : clip.GetRotationCurves())
    {
        BoundCurve bound;
        if (curve.curve.GetKeyCount() < 2 || !binder.BindCurve(CurveID(curve.path, kTransformClassID, "m_LocalRotation", PPtr<MonoScript>()), *root, bound))
            continue;
        if (void* address = bound.GetTargetAddress())
            *static_cast<Quaternionf*>(address) = NormalizeOrIdentity(curve.curve.EvaluateClamp(t));
        bound.targetObject->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    // Position and scale curves share a type, so one loop handles both: pass 0 positions, pass 1
    // scales.
    for (int pass = 0; pass < 2; ++pass)
        for (Vector3Curve& curve : pass == 0 ? clip.GetPositionCurves() : clip.GetScaleCurves())
        {
            BoundCurve bound;
            const char* attribute = pass == 0 ? "m_LocalPosition" : "m_LocalScale";
            if (curve.curve.GetKeyCount() < 2 || !binder.BindCurve(CurveID(curve.path, kTransformClassID, attribute, PPtr<MonoScript>()), *root, bound))
                continue;
            if (void* address = bound.GetTargetAddress())
                *static_cast<Vector3f*>(address) = curve.curve.EvaluateClamp(t);
            bound.targetObject->AwakeFromLoad(kDefaultAwakeFromLoad);
        }
    for (FloatCurve& curve : clip.GetFloatCurves())
    {
        BoundCurve bound;
        if (curve.curve.GetKeyCount() < 2 || !binder.BindCurve(CurveID(curve.path, curve.classID, curve.attribute, curve.script), *root, bound))
            continue;
        // One contribution of weight 1 lets WriteBinding serve unblended, as its weighted sum is
        // then the curve's value itself.
        const Contribution single{&curve.curve, t, 1.0f};
        Object* noted = nullptr;
        std::vector<BoundMaterial> materials;
        // Relies on the material kinds being numbered from kBindMaterialFloat upwards, with the
        // other kinds below it.
        if (BoundCurveKindOf(bound.targetType) >= kBindMaterialFloat)
        {
            // A single binding has no shared material list: give it one of its own.
            materials.push_back(BoundMaterial{int32_t(intptr_t(bound.targetPtr)), bound.targetObject});
            bound.targetPtr = nullptr;
        }
        WriteBinding(bound, &single, 1, materials, noted);
        // The sole binding has no successor to trigger its notice, so it is sent here, before the
        // binding is released.
        NotifyLast(noted);
        bound.Release();
    }
}
