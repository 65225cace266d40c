// The Animator's update: the batch update the manager's passes run, as job groups on the job
// scheduler with the main thread finishing, messaging and notifying between them.
//
// What keeps the jobs apart: a job touches only its own Animator's records and the Transforms it
// was given. Those Transforms are looked up on the main thread before the write group (the
// instance-ID map is not the jobs' to touch), and an Animator whose written Transforms another
// Animator also writes (one inside the other's hierarchy) is written in a group of its own.
#include "Runtime/Animation/Animator.h"

#include <algorithm>

#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/motivar/ControllerEvaluation.h"
#include "Runtime/Animation/motivar/HumanApply.h"
#include "Runtime/Animation/motivar/VectorMath.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Utilities/JobScheduler.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
using namespace motivar;

// Supported-message bits of the script methods the passes call.
const uint32_t kSupportsAnimatorMove = 64;
const uint32_t kSupportsAnimatorIK = 128;
// Channel-mask bits of an animated translation, rotation and scale.
const uint32_t kTranslationBits = 0x7000u;
const uint32_t kRotationBits = 0xF0000u;
const uint32_t kScaleBits = 0x700000u;

Vector3f ToVector3(const float4& v) { return Vector3f(v.x, v.y, v.z); }

// Unit length, or the identity for a quaternion of length 0: a Transform never gets (0,0,0,0).
Quaternionf ToRotation(const float4& q)
{
    const float4 n = math::NormalizeQuat(q);
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f && n.w == 0.0f)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    return Quaternionf(n.x, n.y, n.z, n.w);
}

bool Implements(const Animator& animator, uint32_t bit)
{
    GameObject* gameObject = animator.GetGameObject();
    return gameObject && (gameObject->GetSupportedMessages() & bit) != 0;
}

// One group with one job per Animator, waited for; without a scheduler (or a group) the jobs
// run here in order.
void RunGroup(Animator* const* animators, size_t count, JobFunction job)
{
    AnimatorManager* manager = GetAnimatorManager();
    JobScheduler* scheduler = manager ? manager->GetScheduler() : nullptr;
    const int group = scheduler ? scheduler->BeginGroup(int(std::max<size_t>(count, 1))) : -1;
    for (size_t i = 0; i < count; ++i)
        if (group < 0 || !scheduler->SubmitJob(group, job, animators[i], nullptr))
            job(animators[i]);
    if (group >= 0)
        scheduler->WaitForGroup(group);
}
} // namespace

struct AnimatorJobs
{
    static int Evaluate(void* userData)
    {
        Animator& a = *static_cast<Animator*>(userData);
        const AvatarConstant& avatar = *a.m_AvatarConstant;
        const ControllerConstant& controller = *a.m_ControllerConstant;
        AvatarOutput& output = *a.m_AvatarOutput;
        AvatarMemory& memory = *a.m_AvatarMemory;
        a.m_DeltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
        a.m_DeltaRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        EvaluateStateMachines(avatar, *a.m_AvatarInput, output, memory, *a.m_AvatarWorkspace, controller);
        EvaluateLayers(avatar, *a.m_AvatarInput, output, memory, *a.m_AvatarWorkspace, controller, *a.m_ClipTable, *a.m_ClipMemoryTable);

        float scale = 1.0f;
        if (const Human* human = AvatarHuman(avatar))
        {
            scale = human->m_Scale;
            output.m_TargetX.t = float4(output.m_TargetX.t.x * scale, output.m_TargetX.t.y * scale, output.m_TargetX.t.z * scale, output.m_TargetX.t.w * scale);
            MatchTargetStep(a.m_TargetMatch, a.m_FirstMatchFrame, avatar, *a.m_AvatarInput, output, memory, controller);
            a.m_FirstMatchFrame = false;
        }
        const math::v4 rootRotation = math::normalize4(math::load(memory.m_AvatarX.q));
        const math::v4 delta = _mm_mul_ps(math::load(output.m_DX.t), math::splat(scale));
        a.m_DeltaPosition = ToVector3(math::store(math::quatRotate(rootRotation, delta)));
        const float4 deltaRotation = math::NormalizeQuat(output.m_DX.q);
        a.m_DeltaRotation = Quaternionf(deltaRotation.x, deltaRotation.y, deltaRotation.z, deltaRotation.w);

        IntegrateRootMotion(avatar, *a.m_AvatarInput, output, memory, *a.m_AvatarWorkspace);
        return 0;
    }

    static int ApplyHumanPoseJob(void* userData)
    {
        Animator& a = *static_cast<Animator*>(userData);
        ApplyHumanPose(*a.m_AvatarConstant, *a.m_AvatarInput, *a.m_AvatarOutput, *a.m_AvatarMemory, *a.m_AvatarWorkspace, a.m_ControllerConstant);
        return 0;
    }

    static int IKJob(void* userData)
    {
        Animator& a = *static_cast<Animator*>(userData);
        if (!a.m_AvatarWorkspace->m_ControllerWorkspace->m_IKPass)
            return 0;
        ApplyHumanIK(*a.m_AvatarConstant, *a.m_AvatarInput, *a.m_AvatarOutput, *a.m_AvatarMemory, *a.m_AvatarWorkspace, a.m_ControllerConstant);
        ApplyHumanToAvatar(*a.m_AvatarConstant, *a.m_AvatarInput, *a.m_AvatarOutput, *a.m_AvatarMemory, *a.m_AvatarWorkspace, a.m_ControllerConstant);
        return 0;
    }

    // Writes the evaluated local pose of every bound Transform but the Animator's own, from the
    // targets resolved before the group. Sends nothing: the main thread notifies afterwards.
    static int WriteTransforms(void* userData)
    {
        Animator& a = *static_cast<Animator*>(userData);
        if (!a.m_AvatarWorkspace->m_ControllerWorkspace->m_WriteTransforms || a.m_BoundTransforms.size() < 2)
            return 0;
        const uint32_t* masks = a.m_AvatarWorkspace->m_ChannelMasks;
        const SkeletonPose& pose = *a.m_AvatarOutput->m_SkeletonPose;
        const size_t count = std::min(a.m_BoundTransforms.size(), a.m_WriteTargets.size());
        for (size_t i = 1; i < count; ++i)
        {
            Transform* target = a.m_WriteTargets[i];
            const int32_t node = a.m_BoundNodeIndices[i];
            if (!target || node < 0 || uint32_t(node) >= pose.m_Count)
                continue;
            const uint32_t mask = masks[node];
            if ((mask & (kTranslationBits | kRotationBits | kScaleBits)) == 0)
                continue;
            const xform& x = pose.m_X[uint32_t(node)];
            const Vector3f position = ToVector3(x.t);
            const Quaternionf rotation = ToRotation(x.q);
            const Vector3f scale = ToVector3(x.s);
            target->SetLocalPoseWithoutNotification((mask & kTranslationBits) ? &position : nullptr, (mask & kRotationBits) ? &rotation : nullptr,
                                                    (mask & kScaleBits) ? &scale : nullptr);
        }
        return 0;
    }
};

void Animator::Prepare(float deltaTime)
{
    AvatarInput& input = *m_AvatarInput;
    const bool playingBack = m_RecorderMode == kRecorderPlayback || (m_RecorderMode == kRecorderRecord && m_Speed < 0.0f);
    if (m_RecorderMode == kRecorderRecord && m_Speed < 0.0f)
        PlaybackRecordedFrame(m_Recorder.GetCurrentTime() + deltaTime * m_Speed);
    else
        input.m_DeltaTime = deltaTime * m_Speed;
    if (playingBack)
    {
        input.m_DeltaTime = m_PlaybackDelta;
        m_PlaybackDelta = 0.0f;
    }
    input.m_SetNormalizedTime = m_SetNormalizedTime;
    m_SetNormalizedTime = false;
    input.m_NormalizedTime = m_NormalizedTimeToSet;
}

void Animator::Finish()
{
    Transform* transform = QueryComponent<Transform>();
    // A script of an earlier Animator's finish may have cleared this one's runtime data.
    if (!transform || !m_AvatarMemory)
        return;
    xform& avatarX = m_AvatarMemory->m_AvatarX;
    if (m_RecorderMode == kRecorderPlayback || (m_RecorderMode == kRecorderRecord && m_Speed < 0.0f))
    {
        transform->SetPositionAndRotation(ToVector3(avatarX.t), ToRotation(avatarX.q));
        return;
    }
    if (Implements(*this, kSupportsAnimatorMove))
    {
        MessageData data;
        GetGameObject()->SendMessageAny(kOnAnimatorMove, data);
    }
    else if (m_ApplyRootMotion)
    {
        AnimatorMoveRecord record;
        record.deltaPosition = m_DeltaPosition;
        record.rotation = ToRotation(avatarX.q);
        record.gravityWeight = m_ControllerMemory ? m_AvatarOutput->m_GravityWeight : 0.0f;
        record.handled = false;
        MessageData data;
        data.SetPointer(&record, kEngineRecordMessageParameter);
        GetGameObject()->SendMessageAny(kOnAnimatorMoveBuiltin, data);
        if (!record.handled)
            transform->SetPositionAndRotation(ToVector3(avatarX.t), ToRotation(avatarX.q));
    }
    // Whoever moved the Transform (scripts, a Rigidbody, the root motion), the avatar follows it.
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    avatarX.t = float4(position.x, position.y, position.z, 0.0f);
    avatarX.q = float4(rotation.x, rotation.y, rotation.z, rotation.w);
}

void Animator::SendTransformChangedToChildren()
{
    Transform* transform = QueryComponent<Transform>();
    if (!transform)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (Transform* child = transform->GetChild(i))
            child->SendTransformChanged(Transform::kPositionRotationAndScaleChanged);
}

void Animator::ResolveWriteTargets()
{
    m_WriteTargets.resize(m_BoundTransforms.size());
    for (size_t i = 0; i < m_BoundTransforms.size(); ++i)
    {
        Object* object = i == 0 ? nullptr : InstanceIDToObjectThreadSafe(m_BoundTransforms[i]);
        m_WriteTargets[i] = object && object->IsDerivedFrom(Transform::GetClassIDStatic()) ? static_cast<Transform*>(object) : nullptr;
    }
}

namespace
{
// The Animators of one pass. Scripts run between the groups (OnAnimatorMove in the finish,
// OnAnimatorIK between the IK rounds) may destroy an Animator at once or clear its runtime data;
// the instance IDs taken before any script ran tell a destroyed Animator without touching it.
class PassList
{
public:
    PassList() : m_Animators(kMemDynamicArray), m_IDs(kMemDynamicArray) {}
    void Add(Animator* animator)
    {
        m_Animators.push_back(animator);
        m_IDs.push_back(animator->GetInstanceID());
    }
    bool IsAlive(size_t index) const { return FindObjectInIDMap(m_IDs[index]) == m_Animators[index]; }
    // Keeps the Animators that are still alive and for which keep(animator) holds.
    template <typename Keep> void KeepAlive(Keep keep)
    {
        size_t kept = 0;
        for (size_t i = 0; i < m_Animators.size(); ++i)
        {
            if (!IsAlive(i) || !keep(m_Animators[i]))
                continue;
            m_Animators[kept] = m_Animators[i];
            m_IDs[kept] = m_IDs[i];
            ++kept;
        }
        m_Animators.resize(kept);
        m_IDs.resize(kept);
    }
    Animator* operator[](size_t index) const { return m_Animators[index]; }
    dynamic_array<Animator*>& Animators() { return m_Animators; }
    size_t size() const { return m_Animators.size(); }
    bool empty() const { return m_Animators.empty(); }

private:
    dynamic_array<Animator*> m_Animators;
    dynamic_array<int> m_IDs;
};
} // namespace

void Animator::UpdateAnimators(Animator** animators, size_t count, float deltaTime, bool evaluate, bool apply)
{
    if (evaluate)
    {
        PassList list;
        for (size_t i = 0; i < count; ++i)
            if (animators[i]->IsRuntimeValid())
                list.Add(animators[i]);
        for (size_t i = 0; i < list.size(); ++i)
            list[i]->Prepare(deltaTime);
        RunGroup(list.Animators().data(), list.size(), &AnimatorJobs::Evaluate);
        // A script of an earlier Animator's finish may have destroyed a later one.
        for (size_t i = 0; i < list.size(); ++i)
            if (list.IsAlive(i))
                list[i]->Finish();
    }
    if (!apply)
        return;

    PassList applyList;
    PassList humanList;
    uint32_t largestLayerCount = 0;
    for (size_t i = 0; i < count; ++i)
    {
        Animator* animator = animators[i];
        if (!animator->IsRuntimeValid() || !animator->m_Visible)
            continue;
        applyList.Add(animator);
        largestLayerCount = std::max(largestLayerCount, animator->GetLayerCount());
        ControllerWorkspace& workspace = *animator->m_AvatarWorkspace->m_ControllerWorkspace;
        if (AvatarHuman(*animator->m_AvatarConstant))
        {
            humanList.Add(animator);
            workspace.m_IKPass = true;
        }
        workspace.m_WriteTransforms = true;
        animator->ResolveWriteTargets();
    }
    const auto keepsRuntime = [](Animator* animator) { return animator->m_AvatarWorkspace != nullptr; };

    // Animators whose writes overlap another's are written alone, after the others, in list order.
    auto writeGroups = [](dynamic_array<Animator*>& animators) {
        dynamic_array<Animator*> disjoint(kMemDynamicArray);
        dynamic_array<Animator*> overlapping(kMemDynamicArray);
        for (Animator* animator : animators)
            (animator->OverlapsAnotherAnimator() ? overlapping : disjoint).push_back(animator);
        RunGroup(disjoint.data(), disjoint.size(), &AnimatorJobs::WriteTransforms);
        for (Animator* animator : overlapping)
            RunGroup(&animator, 1, &AnimatorJobs::WriteTransforms);
    };
    auto notifyAndClear = [](dynamic_array<Animator*>& animators) {
        for (Animator* animator : animators)
        {
            ControllerWorkspace& workspace = *animator->m_AvatarWorkspace->m_ControllerWorkspace;
            if (!workspace.m_WriteTransforms)
                continue;
            animator->SendTransformChangedToChildren();
            workspace.m_WriteTransforms = false;
        }
    };

    bool scriptsRan = false;
    if (!humanList.empty())
    {
        RunGroup(humanList.Animators().data(), humanList.size(), &AnimatorJobs::ApplyHumanPoseJob);
        RunGroup(humanList.Animators().data(), humanList.size(), &AnimatorJobs::IKJob);
        writeGroups(humanList.Animators());
        notifyAndClear(humanList.Animators());
        for (uint32_t layer = 0; layer < largestLayerCount; ++layer)
        {
            bool sent = false;
            for (size_t i = 0; i < humanList.size(); ++i)
            {
                // An earlier receiver's script may have destroyed this Animator.
                if (!humanList.IsAlive(i))
                    continue;
                Animator* animator = humanList[i];
                const ControllerConstant& controller = *animator->m_ControllerConstant;
                const bool ikPass = layer < animator->GetLayerCount() && controller.m_LayerArray[layer]->m_IKPass;
                if (ikPass && Implements(*animator, kSupportsAnimatorIK))
                {
                    MessageData data;
                    data.SetInt(int(layer));
                    animator->GetGameObject()->SendMessageAny(kOnAnimatorIK, data);
                    sent = true;
                    if (!humanList.IsAlive(i))
                        continue;
                }
                if (!animator->m_AvatarWorkspace)
                    continue;
                ControllerWorkspace& workspace = *animator->m_AvatarWorkspace->m_ControllerWorkspace;
                workspace.m_IKPass = ikPass;
                workspace.m_WriteTransforms = ikPass;
            }
            scriptsRan = scriptsRan || sent;
            // Only the Animators that kept their runtime data go on; the scripts may also have
            // destroyed Transforms they write, so the targets are looked up again.
            humanList.KeepAlive(keepsRuntime);
            if (sent)
                for (size_t i = 0; i < humanList.size(); ++i)
                    humanList[i]->ResolveWriteTargets();
            RunGroup(humanList.Animators().data(), humanList.size(), &AnimatorJobs::IKJob);
            writeGroups(humanList.Animators());
            notifyAndClear(humanList.Animators());
        }
    }

    if (scriptsRan)
    {
        applyList.KeepAlive(keepsRuntime);
        for (size_t i = 0; i < applyList.size(); ++i)
            applyList[i]->ResolveWriteTargets();
    }
    writeGroups(applyList.Animators());
    for (size_t i = 0; i < applyList.size(); ++i)
    {
        Animator* animator = applyList[i];
        if (animator->m_AvatarWorkspace->m_ControllerWorkspace->m_WriteTransforms)
            animator->SendTransformChangedToChildren();
        if (animator->m_RecorderMode == kRecorderRecord && animator->m_Speed >= 0.0f)
            animator->m_Recorder.RecordFrame(deltaTime * animator->m_Speed, *animator->m_AvatarMemory);
        animator->m_AvatarMemory->m_FirstEval = animator->m_AvatarMemory->m_FirstEval && deltaTime == 0.0f;
    }
}
