// The Animator's bindings, made when its runtime data is built: skeleton nodes to the Transforms
// below it (by node name), layer masks to skeleton nodes (by path hash), and every controller clip
// to its (layer, clip) slot with each curve bound to a node and an xform lane.
#include "Runtime/Animation/Animator.h"

#include <cstring>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/motivar/AnimatorRecords.h"
#include "Runtime/Animation/motivar/ClipEvaluation.h"
#include "Runtime/Animation/motivar/ControllerEvaluation.h"
#include "Runtime/Animation/motivar/RuntimeNameTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
using namespace motivar;

// Depth first: a child's own name, then the subtree below it, before the next child.
Transform* FindChildTransformByName(Transform& transform, const char* name)
{
    // The Transform passed in is not compared itself, so an Animator whose own GameObject bears
    // the name is passed over. The comparison is exact and case-sensitive, and the first match in
    // child order wins when names repeat.
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform* child = transform.GetChild(i);
        if (!child)
            continue;
        GameObject* gameObject = child->GetGameObject();
        // A child without a GameObject cannot match, but the subtree below it is still searched.
        if (gameObject && std::strcmp(gameObject->GetName(), name) == 0)
            return child;
        if (Transform* found = FindChildTransformByName(*child, name))
            return found;
    }
    return nullptr;
}

// Linear scan that gives the position of the first node with this ID, or -1. Callers handle a hash
// of 0 themselves, taking it as node 0 before they get here.
int32_t FindNode(const Skeleton& skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        if (skeleton.m_ID[i] == id)
            return int32_t(i);
    return -1;
}

// The xform lane a curve attribute drives, -1 for attributes that are not transform channels.
int32_t TransformLaneOf(uint32_t attribute)
{
    // Relies on ten consecutive name constants starting at kPositionXName, in the same order as
    // this table. Lane 3 is left out: offset 2 gives lane 2, while offset 3 gives lane 4 and
    // offset 9 gives lane 10.
    static const int32_t kLanes[10] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10};
    for (int i = 0; i < 10; ++i)
        if (GetRuntimeNameId(kPositionXName + i) == attribute)
            return kLanes[i];
    return -1;
}

// The array holds skeleton node indices, so the node must be an index from FindNode and not an ID.
bool IsHumanNode(const AvatarConstant& avatar, int32_t node)
{
    for (uint32_t i = 0; i < avatar.m_HumanSkeletonIndexCount; ++i)
        if (avatar.m_HumanSkeletonIndexArray[i] == node)
            return true;
    return false;
}

// Gives the position in the controller's value array, which BindClips uses as the index of the
// additional flags. A controller without values gives -1, as an unknown ID does.
int32_t FindParameter(const ControllerConstant& controller, uint32_t id)
{
    const ValueArrayConstant* values = controller.m_Values.Get();
    if (!values)
        return -1;
    for (uint32_t i = 0; i < values->m_Count; ++i)
        if (values->m_ValueArray[i].m_ID == id)
            return int32_t(i);
    return -1;
}
} // namespace

// Fills two parallel lists: entry k pairs a Transform with a skeleton node. A node without a
// Transform gets no entry, so k is not the node index: if node 2 of four is not found, the node
// list is {0, 1, 3}. Every failing return leaves both lists empty.
bool Animator::BindSkeleton()
{
    m_BoundTransforms.clear();
    m_BoundNodeIndices.clear();
    AnimatorAvatarAsset* avatar = dynamic_cast<AnimatorAvatarAsset*>(ResolveInstanceID(m_Avatar.GetInstanceID()));
    Transform* transform = QueryComponent<Transform>();
    if (!m_AvatarConstant || AvatarNodeCount(*m_AvatarConstant) == 0 || !avatar || !transform)
    {
        ErrorStringObject("Avatar binding is not valid", GetInstanceID());
        return false;
    }
    const Skeleton& skeleton = *m_AvatarConstant->m_AvatarSkeleton;
    // Node 0 is bound to the Animator's own Transform whatever its name is, which is why the loop
    // starts at 1.
    m_BoundTransforms.push_back(transform->GetInstanceID());
    m_BoundNodeIndices.push_back(0);
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        const char* name = avatar->GetNodeName(skeleton.m_ID[i]);
        // A node the avatar cannot name fails the whole binding, and the entries made so far are
        // dropped. A named node with no matching Transform is only logged and left out.
        if (!name || !*name)
        {
            ErrorStringObject("Binding Skeleton to Avatar failed", GetInstanceID());
            m_BoundTransforms.clear();
            m_BoundNodeIndices.clear();
            return false;
        }
        // Each search starts again at the Animator's Transform, not at the one bound to the node's
        // parent, so the hierarchy may differ from the skeleton's as long as the names are found.
        if (Transform* found = FindChildTransformByName(*transform, name))
        {
            m_BoundTransforms.push_back(found->GetInstanceID());
            m_BoundNodeIndices.push_back(int32_t(i));
        }
        else
            LogString(Format("[motivar]: BindSkeleton: cannot find Transform '%s'", name));
    }
    return true;
}

// Frees what BindClips stored per slot, then the tables themselves. The slots are counted from
// m_ControllerConstant, so it must still describe the controller that the tables were built from.
void Animator::DestroyClipBindings()
{
    ControllerWorkspace* controllerWorkspace = m_AvatarWorkspace ? m_AvatarWorkspace->m_ControllerWorkspace : nullptr;
    if (m_ClipTable && m_ControllerConstant)
        for (uint32_t layer = 0; layer < m_ClipTable->m_LayerCount; ++layer)
        {
            const uint32_t clips = CountLayerClips(*m_ControllerConstant, layer);
            for (uint32_t n = 0; n < clips; ++n)
            {
                if (controllerWorkspace && layer < controllerWorkspace->m_LayerCount && controllerWorkspace->m_LayerClipOutputs[layer])
                {
                    DestroyClipOutput(controllerWorkspace->m_LayerClipOutputs[layer][n], m_Allocator);
                    // The workspace's slot arrays are not freed here, so the pointer has to be
                    // cleared; otherwise the next call would destroy the same output again.
                    controllerWorkspace->m_LayerClipOutputs[layer][n] = nullptr;
                }
                if (m_ClipMemoryTable && layer < m_ClipMemoryTable->m_LayerCount && m_ClipMemoryTable->m_Layers[layer])
                {
                    DestroyClipMemory(m_ClipMemoryTable->m_Layers[layer][n], m_Allocator);
                    m_ClipMemoryTable->m_Layers[layer][n] = nullptr;
                }
            }
        }
    // The tables go last because the loop above reads their layer counts and slots. Clearing the
    // members afterwards makes a repeated call skip that loop.
    DestroyAnimatorClipTable(m_ClipTable, m_Allocator);
    DestroyAnimatorClipMemoryTable(m_ClipMemoryTable, m_Allocator);
    m_Allocator.Deallocate(m_ClipCounts);
    m_ClipTable = nullptr;
    m_ClipMemoryTable = nullptr;
    m_ClipCounts = nullptr;
}

// The masks hang from the controller memory, so this has to run before that memory is destroyed or
// replaced; their pointers would be lost with it.
void Animator::DestroyLayerMasks()
{
    if (!m_ControllerMemory || !m_ControllerMemory->m_LayerSkeletonMask)
        return;
    for (uint32_t layer = 0; layer < m_ControllerMemory->m_HumanLayerCount; ++layer)
    {
        DestroySkeletonMask(m_ControllerMemory->m_LayerSkeletonMask[layer].Get(), m_Allocator);
        m_ControllerMemory->m_LayerSkeletonMask[layer] = nullptr;
    }
}

// Rebuilds everything that depends on the pair of controller and avatar. Both constants, the
// avatar memory and the avatar workspace must exist, as they are used without a check. Old clip
// objects and masks are released first, while the tables and memory that lead to them are still
// there.
void Animator::CreateControllerRuntime()
{
    DestroyClipBindings();
    DestroyLayerMasks();
    const ControllerConstant& controller = *m_ControllerConstant;
    const AvatarConstant& avatar = *m_AvatarConstant;
    m_ClipTable = CreateAnimatorClipTable(controller, m_Allocator);
    m_ClipMemoryTable = CreateAnimatorClipMemoryTable(controller, m_Allocator);
    DestroyControllerMemory(m_ControllerMemory, m_Allocator);
    m_ControllerMemory = CreateControllerMemory(controller, avatar, m_Allocator);

    const Skeleton& skeleton = *avatar.m_AvatarSkeleton;
    std::vector<SkeletonMaskElement> elements;
    for (uint32_t layer = 0; layer < controller.m_LayerCount && layer < m_ControllerMemory->m_HumanLayerCount; ++layer)
    {
        const SkeletonMaskConstant* mask = controller.m_LayerArray[layer]->m_SkeletonMask.Get();
        if (!mask)
            continue;
        elements.clear();
        // Example with a skeleton of three nodes: weights 1, 1, 1 produce no mask, while 1, 0, 1
        // produce one with three elements. Two full weights with the third node absent also
        // produce a mask, since the element count falls short of the node count.
        bool everyWeightFull = true;
        for (uint32_t e = 0; e < mask->m_Count; ++e)
        {
            const SkeletonMaskConstantElement& element = mask->m_Data[e];
            // A path hash of 0 stands for the root, node 0, and needs no search. Elements whose
            // hash matches no node are dropped, so a mask may name paths this avatar lacks.
            const int32_t node = element.m_PathHash == 0 ? 0 : FindNode(skeleton, element.m_PathHash);
            if (node < 0)
                continue;
            SkeletonMaskElement bound;
            bound.m_Index = node;
            bound.m_Weight = element.m_Weight;
            everyWeightFull = everyWeightFull && element.m_Weight >= 1.0f;
            elements.push_back(bound);
        }
        // A mask that keeps every node at full weight masks nothing.
        if (elements.size() == skeleton.m_Count && everyWeightFull)
            elements.clear();
        if (!elements.empty())
            m_ControllerMemory->m_LayerSkeletonMask[layer] = CreateSkeletonMask(uint32_t(elements.size()), elements.data(), m_Allocator);
    }
    // The avatar memory keeps its own pointer to the controller memory. It must follow the
    // replacement above, or it would still point to the destroyed one.
    m_AvatarMemory->m_ControllerMemory = m_ControllerMemory;
    BindClips();
}

// Walks layers, states and motions in the same order as the asset lists its clips. The counter
// next runs through the whole list, while n restarts in each layer. If layer 0 has states with 2
// and 1 motions and layer 1 has one motion, clips 0 to 2 go to slots (0,0), (0,1), (0,2) and clip
// 3 to (1,0).
void Animator::BindClips()
{
    AnimatorControllerAsset* asset = dynamic_cast<AnimatorControllerAsset*>(ResolveInstanceID(m_Controller.GetInstanceID()));
    const ControllerConstant& controller = *m_ControllerConstant;
    const AvatarConstant& avatar = *m_AvatarConstant;
    const bool humanAvatar = AvatarHuman(avatar) != nullptr;
    const Skeleton& skeleton = *avatar.m_AvatarSkeleton;
    m_LayerCount = controller.m_LayerCount;
    m_ClipCounts = m_Allocator.ConstructArray<uint32_t>(m_LayerCount, 4);
    // Zeroed before the early return below, so that without a controller asset, or for a layer
    // skipped later, the count reads 0.
    for (uint32_t i = 0; i < m_LayerCount; ++i)
        m_ClipCounts[i] = 0;
    if (!asset)
        return;
    asset->RegisterAsUserOfClips();
    ControllerWorkspace& controllerWorkspace = *m_AvatarWorkspace->m_ControllerWorkspace;
    const uint32_t nodes = skeleton.m_Count;

    const int clipCount = asset->GetClipCount();
    int next = 0;
    for (uint32_t layer = 0; layer < controller.m_LayerCount && next < clipCount; ++layer)
    {
        const LayerConstant& layerConstant = *controller.m_LayerArray[layer];
        const bool additive = layerConstant.m_LayerBlendingMode == kLayerBlendingAdditive;
        // A layer without a valid state machine takes no clips: next stays where it is, and the
        // following layer continues from there.
        if (layerConstant.m_StateMachineIndex >= controller.m_StateMachineCount)
            continue;
        const StateMachineConstant& machine = *controller.m_StateMachineArray[layerConstant.m_StateMachineIndex];
        uint32_t n = 0;
        for (uint32_t s = 0; s < machine.m_StateConstantCount && next < clipCount; ++s)
        {
            const StateConstant& state = *machine.m_StateConstantArray[s];
            // The layer's motion set index selects which leaf list of each state belongs to it. A
            // state with too few motion sets, or no leaf array, contributes no slots.
            const uint32_t motions = layerConstant.m_StateMachineMotionSetIndex < state.m_MotionSetCount && state.m_LeafInfoArray
                                         ? state.m_LeafInfoArray[layerConstant.m_StateMachineMotionSetIndex].m_Count
                                         : 0;
            for (uint32_t m = 0; m < motions && next < clipCount; ++m, ++n)
            {
                // The clip index advances here and the slot in the loop header, so a null or
                // unusable clip leaves its slot empty without shifting those after it.
                AnimationClip* clip = asset->GetClip(next++).Get();
                const ClipMuscleConstant* constant = clip ? clip->GetValidMuscleClip() : nullptr;
                // This only warns; the clip is still bound below.
                if (clip && !humanAvatar && clip->IsHumanClip())
                    LogWarning(Format("Generic Animator [%s] has a human AnimationClip [%s] that cannot be applied on non-human Animator",
                                      GetName(), clip->GetName()));
                if (!constant)
                    continue;
                // Created before any table entry is written, so a clip that fails here leaves its
                // slot untouched. The skeleton is passed for additive layers only, and the human
                // flag needs both an additive layer and a human avatar.
                ClipMemory* clipMemory = CreateClipMemory(*constant, additive && humanAvatar, additive ? &skeleton : nullptr, m_Allocator);
                if (!clipMemory)
                    continue; // its indices reach past its curves (logged)
                // The constant is borrowed from the clip, while the output and memory stored next
                // to it belong to the Animator and are released in DestroyClipBindings.
                m_ClipTable->m_Layers[layer][n].m_Constant = constant;
                m_ClipTable->m_Layers[layer][n].m_Size = clip->GetMuscleClipSize();
                ClipOutput* clipOutput = CreateClipOutput(*constant, m_Allocator);
                controllerWorkspace.m_LayerClipOutputs[layer][n] = clipOutput;
                m_ClipMemoryTable->m_Layers[layer][n] = clipMemory;

                bool animatesHumanNodes = false;
                const Clip& curves = *constant->m_Clip;
                const ValueArrayConstant* binding = curves.m_Binding.Get();
                const uint32_t curveCount = curves.GetCurveCount();
                // A curve names its Transform by m_TypeID (the path hash, the node's ID) and its
                // channel by m_ID (the hash of the attribute).
                for (uint32_t c = 0; binding && c < binding->m_Count && c < curveCount; ++c)
                {
                    const ValueConstant& value = binding->m_ValueArray[c];
                    const int32_t lane = TransformLaneOf(value.m_ID);
                    if (lane < 0)
                        continue;
                    const int32_t node = value.m_TypeID == 0 ? 0 : FindNode(skeleton, value.m_TypeID);
                    if (node < 0)
                        continue;
                    // A curve with the attribute at offset 3 on node 5 becomes {5, 4}. Curves
                    // skipped above keep the binding CreateClipMemory gave them.
                    clipMemory->curveMemory->m_Bindings[c] = CurveBinding{node, lane};
                    // Only remembered here, so that the clip causes one warning after the loop and
                    // not one per curve.
                    if (humanAvatar && !clip->IsHumanClip() && IsHumanNode(avatar, node))
                        animatesHumanNodes = true;
                }
                // Goes from curve index to the curve's ID, and from that to the controller value
                // with the same ID. The flags are shared by all layers and clips: one clip is
                // enough to set a flag, and nothing in this walk clears it.
                if (bool* isAdditional = m_ControllerMemory->m_IsAdditionalArray.Get())
                    for (uint32_t k = 0; k < constant->m_AdditionalCurveIndexCount && binding; ++k)
                    {
                        const int32_t curve = constant->m_AdditionalCurveIndexArray[k];
                        if (curve < 0 || uint32_t(curve) >= binding->m_Count)
                            continue;
                        const int32_t parameter = FindParameter(controller, binding->m_ValueArray[curve].m_ID);
                        if (parameter >= 0 && uint32_t(parameter) < m_ControllerMemory->m_AdditionalCount)
                            isAdditional[parameter] = true;
                    }

                if (additive)
                {
                    // The pose at time 0 is what an additive layer adds its difference to.
                    ClipInput input;
                    if (humanAvatar)
                        EvaluateHumanClip(*constant, input, *clipOutput, *clipMemory);
                    else
                        ComputeGenericMotion(*constant, input, *clipOutput, *clipMemory);
                    // Must follow the evaluation above and precede the skeleton step below, as all
                    // three work on the same output and memory.
                    SampleClipValues(*constant, input, *clipOutput, *clipMemory);
                    uint32_t* masks = m_AvatarWorkspace->m_ChannelMasks;
                    // The masks are scratch space shared through the workspace. They are zeroed
                    // before the call so that no leftover bits affect the reference pose, and
                    // again after it so that none remain for later users.
                    for (uint32_t i = 0; i < nodes; ++i)
                        masks[i] = 0;
                    if (clipMemory->referenceSkeletonPose)
                        ApplyGenericClipToSkeleton(avatar, *clipMemory->referenceSkeletonPose, *avatar.m_DefaultPose, masks, *constant, *clipOutput,
                                                   *clipMemory, m_AvatarWorkspace->m_BodySkeletonPose[1], m_AvatarWorkspace->m_BodySkeletonPose[2]);
                    for (uint32_t i = 0; i < nodes; ++i)
                        masks[i] = 0;
                    // The human reference is copied from the output that EvaluateHumanClip
                    // received above, still holding the time 0 result.
                    if (humanAvatar && clipMemory->referencePose)
                        *clipMemory->referencePose = clipOutput->pose;
                }
                if (animatesHumanNodes)
                    LogWarning(Format("Human Animator [%s], has a generic AnimationClip [%s],  with animation on human transforms, animation on "
                                      "those transforms will be discarded",
                                      GetName(), clip->GetName()));
            }
            // Counts slots, not usable clips: empty slots are included. If the clip list ends in
            // the middle of a layer, only the slots reached are counted.
            m_ClipCounts[layer] = n;
        }
    }
}

// Entry 0, the Animator's own Transform, is left out of the counts. The size check also keeps
// size() - 1 from wrapping around on an empty list, and the flag prevents counting the same
// Transforms twice.
void Animator::RegisterWrittenTransforms()
{
    AnimatorManager* manager = GetAnimatorManager();
    if (!manager || m_WrittenTransformsRegistered || m_BoundTransforms.size() < 2)
        return;
    manager->AddWrittenTransforms(m_BoundTransforms.data() + 1, m_BoundTransforms.size() - 1);
    m_WrittenTransformsRegistered = true;
}

// Passes the current list, so it must run before m_BoundTransforms is cleared or rebuilt;
// otherwise other IDs would be subtracted than were added. The flag is reset even when the manager
// is already gone.
void Animator::UnregisterWrittenTransforms()
{
    AnimatorManager* manager = GetAnimatorManager();
    if (manager && m_WrittenTransformsRegistered)
        manager->RemoveWrittenTransforms(m_BoundTransforms.data() + 1, m_BoundTransforms.size() - 1);
    m_WrittenTransformsRegistered = false;
}

// The answer is cached together with the manager's binding generation, and the Transforms are
// looked up again only after some Animator has registered or unregistered. An Animator that is not
// registered reports no overlap.
bool Animator::OverlapsAnotherAnimator()
{
    AnimatorManager* manager = GetAnimatorManager();
    if (!manager || !m_WrittenTransformsRegistered)
        return false;
    if (m_OverlapGeneration != manager->GetBindingGeneration())
    {
        m_Overlaps = false;
        // Starts at 1 to match the registered range, and stops at the first shared Transform.
        for (size_t i = 1; i < m_BoundTransforms.size() && !m_Overlaps; ++i)
            m_Overlaps = manager->IsWrittenByOthers(m_BoundTransforms[i]);
        m_OverlapGeneration = manager->GetBindingGeneration();
    }
    return m_Overlaps;
}
