// The Animator's data, life cycle, the building and clearing of its runtime records, and culling.
// Binding is in AnimatorBinding.cpp, the update passes in AnimatorUpdate.cpp.
#include "Runtime/Animation/Animator.h"

#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/motivar/AnimatorRecords.h"
#include "Runtime/Animation/motivar/ClipEvaluation.h"
#include "Runtime/Animation/motivar/InPlaceAllocator.h"
#include "Runtime/Animation/motivar/RuntimeNameTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/UserList.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// An ID that resolves to nothing and one that resolves to another type both end as null, so
// callers need a single test.
AnimatorAvatarAsset* ResolveAvatar(PPtr<Avatar> avatar)
{
    return dynamic_cast<AnimatorAvatarAsset*>(ResolveInstanceID(avatar.GetInstanceID()));
}

AnimatorControllerAsset* ResolveController(PPtr<AnimatorController> controller)
{
    return dynamic_cast<AnimatorControllerAsset*>(ResolveInstanceID(controller.GetInstanceID()));
}

bool IsActiveInHierarchy(const Component& component)
{
    GameObject* gameObject = component.GetGameObject();
    return gameObject && gameObject->IsActive();
}

motivar::float4 ToFloat4(const Vector3f& v) { return motivar::float4(v.x, v.y, v.z, 0.0f); }
motivar::float4 ToFloat4(const Quaternionf& q) { return motivar::float4(q.x, q.y, q.z, q.w); }
} // namespace

// The recorder is constructed with m_Allocator, so m_Allocator must stay declared before
// m_Recorder in the class: members are constructed in declaration order, not in the order of this
// list.
Animator::Animator(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Allocator(label), m_AvatarUserNode(this), m_ControllerUserNode(this), m_Recorder(m_Allocator)
{
}

Animator::~Animator()
{
    // The runtime records and the recorder's frames are released here, while m_Allocator still
    // exists.
    ClearRuntime();
    m_Recorder.Clear();
    m_ControllerUserNode.Clear();
    m_AvatarUserNode.Clear();
    RemoveFromManager();
}

void Animator::PostInitializeClass()
{
    RegisterMessageCallback(GetClassIDStatic(), kOnTransformChanged, &Animator::HandleTransformChanged, kIntMessageParameter);
    RegisterMessageCallback(GetClassIDStatic(), kOnDidModifyAnimatorController, &Animator::HandleAssetModified, 0);
    RegisterMessageCallback(GetClassIDStatic(), kOnDidModifyAvatar, &Animator::HandleAssetModified, 0);
    CreateAnimatorManager();
    motivar::GetRuntimeNameTable(); // fills the CRC-32 table while only the main thread runs
}

void Animator::CleanupClass()
{
    DestroyAnimatorManager();
}

// Serves both the avatar and the controller message. The runtime holds pointers to the assets'
// constants, so it is dropped at once; the rebuild waits for the next IsRuntimeValid.
void Animator::HandleAssetModified(Object* receiver, int, MessageData&)
{
    Animator& animator = *static_cast<Animator*>(receiver);
    animator.ClearRuntime();
    animator.AllowRuntimeRetry();
}

void Animator::HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnTransformChanged(data.GetInt());
}

// Builds at once only for an active GameObject; otherwise the first IsRuntimeValid does it. A
// failure here is remembered, so the next pass does not repeat it.
void Animator::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading may have changed the references: a failed build is tried again.
    AllowRuntimeRetry();
    if (IsActiveInHierarchy(*this))
    {
        // Counted only when both references are set, whereas IsRuntimeValid counts every build it
        // starts.
        if (HasControllerAndAvatar())
            ++m_InitializeAttempts;
        if (!InitializeRuntime())
            m_RuntimeBuildFailed = true;
    }
    SyncManagerMembership();
}

// Setting the same reference again keeps the runtime. A different one drops it without building a
// new one, and membership is synchronised last because it depends on both references being set.
void Animator::SetAvatar(PPtr<Avatar> avatar)
{
    if (avatar == m_Avatar)
        return;
    m_Avatar = avatar;
    ClearRuntime();
    AllowRuntimeRetry();
    SyncManagerMembership();
}

void Animator::SetController(PPtr<AnimatorController> controller)
{
    if (controller == m_Controller)
        return;
    m_Controller = controller;
    ClearRuntime();
    AllowRuntimeRetry();
    SyncManagerMembership();
}

void Animator::SetCullingMode(int mode)
{
    m_CullingMode = mode;
    // Without a runtime there is nothing to refresh yet: InitializeRuntime collects the renderers
    // itself, using the mode stored here.
    if (m_AvatarMemory && m_ControllerMemory)
        RebuildRendererList();
}

void Animator::LogWarning(const std::string& text) const
{
    if (m_LogWarnings)
        WarningStringObject(text, GetInstanceID());
}

uint32_t Animator::GetLayerCount() const
{
    if (!m_AvatarMemory || !m_ControllerMemory || !m_ControllerConstant)
        return 0;
    return m_ControllerConstant->m_LayerCount;
}

motivar::ControllerMemory* Animator::GetEvaluatedControllerMemory() const
{
    return m_AvatarMemory ? m_AvatarMemory->m_ControllerMemory.Get() : nullptr;
}

void Animator::AddToManager()
{
    AnimatorManager* manager = GetAnimatorManager();
    if (!manager || !GetEnabled() || !IsActiveInHierarchy(*this) || !HasControllerAndAvatar())
        return;
    // An index of -1 means not in that list; being in either one is enough to refuse a second
    // entry.
    if (m_NormalListIndex != -1 || m_PhysicsListIndex != -1)
        return;
    manager->Add(*this);
}

void Animator::RemoveFromManager()
{
    if (AnimatorManager* manager = GetAnimatorManager())
        manager->Remove(*this);
}

// Acts only when the wanted and the actual membership differ. Clearing the avatar of a listed
// Animator makes wanted false and present true, so it is removed.
void Animator::SyncManagerMembership()
{
    const bool wanted = HasControllerAndAvatar() && IsAddedToManager();
    const bool present = m_NormalListIndex != -1 || m_PhysicsListIndex != -1;
    if (wanted && !present)
        AddToManager();
    else if (present && !wanted)
        RemoveFromManager();
}

bool Animator::IsRuntimeValid()
{
    if (m_AvatarMemory && m_ControllerMemory)
        return true;
    if (m_RuntimeBuildFailed)
        return false;
    // Raised before the build, so failed attempts count too.
    ++m_InitializeAttempts;
    const bool built = InitializeRuntime();
    m_RuntimeBuildFailed = !built;
    return built;
}

// Builds avatar records first, then the controller's, then packs the memory. A failure at the
// controller leaves the avatar records in place, but m_ControllerMemory stays null, so the runtime
// does not count as valid and the next ClearRuntime frees them.
bool Animator::InitializeRuntime()
{
    using namespace motivar;
    ClearRuntime();

    AnimatorAvatarAsset* avatar = ResolveAvatar(m_Avatar);
    if (!avatar)
        return false;
    const AvatarConstant* avatarConstant = avatar->GetAvatarConstant();
    if (!avatarConstant || AvatarNodeCount(*avatarConstant) == 0)
        return false;
    // Set before BindSkeleton, which needs the constant to find the nodes, and taken back if
    // binding fails.
    m_AvatarConstant = avatarConstant;
    if (!BindSkeleton())
    {
        m_AvatarConstant = nullptr;
        return false;
    }
    // Registered only once the skeleton is bound; ClearRuntime clears the node again.
    avatar->GetAvatarUsers().AddUser(m_AvatarUserNode);

    m_AvatarMemory = CreateAvatarMemory(*avatarConstant, m_Allocator);
    m_AvatarInput = CreateAvatarInput(*avatarConstant, m_Allocator);
    m_AvatarWorkspace = CreateAvatarWorkspace(*avatarConstant, m_Allocator);
    m_AvatarOutput = CreateAvatarOutput(*avatarConstant, m_Allocator);

    AnimatorControllerAsset* controller = ResolveController(m_Controller);
    if (!controller)
        return false;
    const ControllerConstant* controllerConstant = controller->GetControllerConstant();
    if (!controllerConstant)
        return false;
    m_ControllerConstant = controllerConstant;

    // A clip without valid muscle data only causes a warning; the build goes on with the rest.
    for (int i = 0; i < controller->GetClipCount(); ++i)
        if (AnimationClip* clip = controller->GetClip(i).Get())
            if (!clip->GetValidMuscleClip())
                LogWarning(Format("Animatorcontroller failed to load AnimationClip %s", clip->GetName()));
    controller->GetControllerUsers().AddUser(m_ControllerUserNode);

    // Hangs below the avatar workspace, which is why ClearRuntime has to free it before that
    // workspace.
    m_AvatarWorkspace->m_ControllerWorkspace = CreateControllerWorkspace(*controllerConstant, *avatarConstant, m_Allocator);
    // Comes before packing, so that the block is made from the memory as this call leaves it.
    CreateControllerRuntime();

    // The tree becomes one block, so that a frame is recorded or restored by one copy.
    AvatarMemory* block = PackAvatarMemory(*m_AvatarMemory, m_Allocator, m_AvatarMemorySize);
    // The tree is given up only once the block exists. From then on a nonzero m_AvatarMemorySize
    // tells ClearRuntime that it holds one block and not a tree.
    if (block)
    {
        DestroyAvatarMemory(m_AvatarMemory, m_Allocator);
        m_AvatarMemory = block;
    }

    // Seeds the root with the Transform's present position and rotation; later changes arrive
    // through OnTransformChanged.
    if (Transform* transform = QueryComponent<Transform>())
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        m_AvatarMemory->m_AvatarX.t = ToFloat4(position);
        m_AvatarMemory->m_AvatarX.q = ToFloat4(rotation);
    }
    RegisterWrittenTransforms();
    RebuildRendererList();
    return m_AvatarMemory && m_ControllerMemory;
}

// Must work on a runtime at any stage, since InitializeRuntime calls it first and may itself have
// stopped halfway. The Destroy functions are therefore reached with null pointers too. The
// remembered build failure is left alone; callers that want another attempt also call
// AllowRuntimeRetry.
void Animator::ClearRuntime()
{
    using namespace motivar;
    UnregisterWrittenTransforms();
    DestroyClipBindings();
    // Precedes DestroyControllerMemory, because the layer masks belong to m_ControllerMemory.
    DestroyLayerMasks();
    // The two forms are freed differently: a packed block is a single allocation, while the tree
    // is released record by record.
    if (m_AvatarMemorySize != 0)
        m_Allocator.Deallocate(m_AvatarMemory); // the compact block
    else
        DestroyAvatarMemory(m_AvatarMemory, m_Allocator);
    m_AvatarMemorySize = 0;
    DestroyControllerMemory(m_ControllerMemory, m_Allocator);
    DestroyAvatarInput(m_AvatarInput, m_Allocator);
    DestroyAvatarOutput(m_AvatarOutput, m_Allocator);
    if (m_AvatarWorkspace)
        DestroyControllerWorkspace(m_AvatarWorkspace->m_ControllerWorkspace, m_Allocator);
    DestroyAvatarWorkspace(m_AvatarWorkspace, m_Allocator);
    ClearRendererList();
    // Nulling the pointers makes a second call harmless and lets IsRuntimeValid see that nothing
    // is built.
    m_ControllerMemory = nullptr;
    m_AvatarConstant = nullptr;
    m_ControllerConstant = nullptr;
    m_AvatarInput = nullptr;
    m_AvatarOutput = nullptr;
    m_AvatarMemory = nullptr;
    m_AvatarWorkspace = nullptr;
    m_WriteTargets.clear();
    m_AvatarUserNode.Clear();
    m_ControllerUserNode.Clear();
}

void Animator::OnTransformChanged(int flags)
{
    if (!m_AvatarMemory || !m_ControllerMemory)
        return;
    Transform* transform = QueryComponent<Transform>();
    if (!transform)
        return;
    // Only the flagged parts are copied, so a pure rotation leaves the root position as the
    // evaluation last had it.
    if (flags & Transform::kPositionChanged)
        m_AvatarMemory->m_AvatarX.t = ToFloat4(transform->GetPosition());
    if (flags & Transform::kRotationChanged)
        m_AvatarMemory->m_AvatarX.q = ToFloat4(transform->GetRotation());
}

// ---------------------------------------------------------------------------------------------
// Culling

void Animator::ClearRendererList()
{
    // Events go before the list does; afterwards no watched renderer can call back into this
    // Animator.
    for (Renderer* renderer : m_Renderers)
        renderer->RemoveEvent(&Animator::RendererEventCallback, this);
    m_Renderers.clear();
}

void Animator::CollectRenderers(Transform& transform)
{
    if (GameObject* gameObject = transform.GetGameObject())
        if (Component* component = gameObject->QueryComponentDerivedFrom(Renderer::GetClassIDStatic()))
        {
            // The cast relies on the query above returning only components derived from Renderer.
            Renderer* renderer = static_cast<Renderer*>(component);
            m_Renderers.push_back(renderer);
            renderer->AddEvent(&Animator::RendererEventCallback, this);
        }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectRenderers(*child);
}

// Writes m_Visible directly and not through SetVisible, which would start an evaluation in the
// middle of InitializeRuntime.
void Animator::RebuildRendererList()
{
    ClearRendererList();
    if (m_CullingMode != kCullingBasedOnRenderers)
    {
        // In the other culling modes no renderer is watched, so no event could ever turn
        // visibility on; it is fixed to true here.
        m_Visible = true;
        return;
    }
    if (Transform* transform = QueryComponent<Transform>())
        CollectRenderers(*transform);
    bool visible = false;
    for (Renderer* renderer : m_Renderers)
        visible = visible || renderer->IsVisibleInScene();
    m_Visible = visible;
}

// Unlike the rebuild, this goes through SetVisible, so a change from hidden to visible updates the
// Animator immediately.
void Animator::CheckRendererVisibility()
{
    bool visible = false;
    for (Renderer* renderer : m_Renderers)
        visible = visible || renderer->IsVisibleInScene();
    SetVisible(visible);
}

void Animator::SetVisible(bool visible)
{
    // Taken before m_Visible is overwritten. Only the step from hidden to visible does further
    // work, and only while playing with a complete runtime.
    const bool becameVisible = visible && !m_Visible;
    m_Visible = visible;
    if (!becameVisible || !IsWorldPlaying() || !m_AvatarMemory || !m_ControllerMemory)
        return;
    // Brought up to date at once rather than a frame late; evaluated again only when it never was.
    const bool evaluate = m_AvatarMemory->m_FirstEval;
    m_AvatarMemory->m_FirstEval = true;
    TimeManager* time = GetTimeManagerPtrIfExists();
    Animator* self = this;
    // Uses the manager's batch path with a batch of one. Apply is requested in either case;
    // without a time manager the step is 0.
    UpdateAnimators(&self, 1, time ? time->GetDeltaTime() : 0.0f, evaluate, true);
}

void Animator::RendererEventCallback(void* userData, Object* sender, int eventCode)
{
    Animator& animator = *static_cast<Animator*>(userData);
    switch (eventCode)
    {
    case 0: animator.SetVisible(true); break;
    // One renderer going out of sight proves nothing about the others, so all of them are asked
    // again.
    case 1: animator.CheckRendererVisibility(); break;
    case 2:
        for (size_t i = 0; i < animator.m_Renderers.size(); ++i)
            if (animator.m_Renderers[i] == sender)
            {
                sender->RemoveEvent(&Animator::RendererEventCallback, &animator);
                animator.m_Renderers[i] = animator.m_Renderers.back();
                animator.m_Renderers.pop_back();
                // Leaves the for loop, not the switch, so the visibility check after it still runs
                // without the removed sender.
                break;
            }
        animator.CheckRendererVisibility();
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Recorder playback

void Animator::PlaybackRecordedFrame(float time)
{
    float frameTime = 0.0f;
    // Without avatar memory there is nothing to restore into, so the search is skipped and the
    // case is handled like a missing frame.
    const RecorderFrame* frame = m_AvatarMemory ? m_Recorder.FindFrame(time, frameTime) : nullptr;
    if (!frame)
    {
        LogWarning("Can't playback from recorder, no recorded data found");
        m_PlaybackDelta = 0.0f;
        m_PlaybackTime = 0.0f;
        return;
    }
    m_PlaybackTime = time;
    // Rebuilt over the live block, so every pointer into it stays valid. A frame recorded under
    // another controller may not fit: the live state is then kept.
    motivar::memory::InPlaceAllocator inPlace(m_AvatarMemory, m_AvatarMemorySize);
    uint32_t size = 0;
    if (motivar::PackAvatarMemory(*frame->m_Block, inPlace, size))
        m_AvatarMemorySize = size;
    else
        LogWarning("Can't playback from recorder, the recorded frame does not fit this Animator");
    // The frame found is the last one not later than the requested time, and the rest is left over
    // as delta: with frames at 1.0 and 1.5, asking for 1.7 restores 1.5 and leaves 0.2.
    m_PlaybackDelta = time - frameTime;
}
