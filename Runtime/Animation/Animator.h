// Animator: the scene component that drives a GameObject hierarchy with the Motivar runtime. It
// builds its runtime records from its avatar's and controller's constants, binds the skeleton
// nodes to the Transforms below it and the controller's clips to the layers, and is evaluated
// and applied as jobs by the AnimatorManager's passes.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Animation/AnimatorAssets.h"
#include "Runtime/Animation/motivar/AnimatorRecorder.h"
#include "Runtime/Animation/motivar/MirelMotivarAllocator.h"
#include "Runtime/Animation/motivar/RuntimeRecords.h"
#include "Runtime/Animation/motivar/TargetMatching.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/UserListNode.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Renderer;
class Transform;

class Animator : public Behaviour
{
    DECLARE_OBJECT_CLASS(Animator, Behaviour, 95, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kCullingBasedOnRenderers = 1 };
    enum RecorderMode { kRecorderOff = 0, kRecorderPlayback = 1, kRecorderRecord = 2 };

    Animator(MemoryLabel label, ObjectCreationMode mode);
    ~Animator() override;

    // Message handlers, the manager and the name hash table.
    static void PostInitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Keeps the avatar's root transform equal to the Transform (flags 1 position, 2 rotation).
    void OnTransformChanged(int flags);

    // (Re)builds every runtime record; true when the Animator can be evaluated afterwards.
    bool InitializeRuntime();
    void ClearRuntime();
    // Both references hold an instance ID (nothing is resolved).
    bool HasControllerAndAvatar() const { return m_Avatar.GetInstanceID() != 0 && m_Controller.GetInstanceID() != 0; }
    // The runtime data exists, built now if needed. A build that failed is not tried again until
    // an asset reports a change or a reference is set: unresolvable references would otherwise
    // cost a resolution attempt in every pass.
    bool IsRuntimeValid();
    // Binds node 0 to this Transform and every other node to the first Transform below it of the
    // node's name; false (logged) without an avatar constant or when a node has no name.
    bool BindSkeleton();
    uint32_t GetLayerCount() const;
    void LogWarning(const std::string& text) const;
    void SyncManagerMembership();

    PPtr<Avatar> GetAvatar() const { return m_Avatar; }
    PPtr<AnimatorController> GetController() const { return m_Controller; }
    void SetAvatar(PPtr<Avatar> avatar);
    void SetController(PPtr<AnimatorController> controller);
    int GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int mode);
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool animatePhysics) { m_AnimatePhysics = animatePhysics; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }
    bool GetLogWarnings() const { return m_LogWarnings; }
    void SetLogWarnings(bool logWarnings) { m_LogWarnings = logWarnings; }
    bool IsVisible() const { return m_Visible; }
    // Culling result; becoming visible while the world plays applies the Animator at once.
    void SetVisible(bool visible);

    const Vector3f& GetDeltaPosition() const { return m_DeltaPosition; }
    const Quaternionf& GetDeltaRotation() const { return m_DeltaRotation; }
    int GetNormalListIndex() const { return m_NormalListIndex; }
    int GetPhysicsListIndex() const { return m_PhysicsListIndex; }
    void SetNormalListIndex(int index) { m_NormalListIndex = index; }
    void SetPhysicsListIndex(int index) { m_PhysicsListIndex = index; }

    const dynamic_array<int32_t>& GetBoundTransforms() const { return m_BoundTransforms; }
    const dynamic_array<int32_t>& GetBoundNodeIndices() const { return m_BoundNodeIndices; }
    const uint32_t* GetClipCounts() const { return m_ClipCounts; }
    // Number of times the runtime data was built (each a resolution of both references).
    uint32_t GetInitializeAttemptCount() const { return m_InitializeAttempts; }
    // Another Animator's skeleton binds one of the Transforms this one writes.
    bool OverlapsAnotherAnimator();

    const motivar::AvatarConstant* GetAvatarConstant() const { return m_AvatarConstant; }
    const motivar::ControllerConstant* GetControllerConstant() const { return m_ControllerConstant; }
    motivar::AvatarMemory* GetAvatarMemory() const { return m_AvatarMemory; }
    motivar::AvatarOutput* GetAvatarOutput() const { return m_AvatarOutput; }
    motivar::AvatarWorkspace* GetAvatarWorkspace() const { return m_AvatarWorkspace; }
    motivar::ControllerMemory* GetControllerMemory() const { return m_ControllerMemory; }
    // The controller memory the evaluation advances: the one inside the compact block.
    motivar::ControllerMemory* GetEvaluatedControllerMemory() const;
    uint32_t GetAvatarMemorySize() const { return m_AvatarMemorySize; }
    motivar::TargetMatch& GetTargetMatch() { return m_TargetMatch; }
    AnimatorRecorder& GetRecorder() { return m_Recorder; }
    void SetRecorderMode(int mode) { m_RecorderMode = mode; }
    void SetPlaybackDelta(float delta) { m_PlaybackDelta = delta; }
    float GetPlaybackTime() const { return m_PlaybackTime; }
    // Puts back the recorded frame of time (the last one not later) and the rest as playback delta.
    void PlaybackRecordedFrame(float time);

    // The batch update of the manager's passes: evaluate (state machines, layers, root motion)
    // and apply (poses into Transforms, the IK callbacks), each as job groups.
    static void UpdateAnimators(Animator** animators, size_t count, float deltaTime, bool evaluate, bool apply);

private:
    friend struct AnimatorJobs;

    // Binding (AnimatorBinding.cpp).
    void CreateControllerRuntime();
    void BindClips();
    void DestroyClipBindings();
    void DestroyLayerMasks();
    // Culling.
    void RebuildRendererList();
    void ClearRendererList();
    void CollectRenderers(Transform& transform);
    void CheckRendererVisibility();
    static void RendererEventCallback(void* userData, Object* sender, int eventCode);
    // Update steps (AnimatorUpdate.cpp).
    void Prepare(float deltaTime);
    void Finish();
    void SendTransformChangedToChildren();
    void ResolveWriteTargets();
    void RegisterWrittenTransforms();
    void UnregisterWrittenTransforms();
    // Forgets a failed build so that the next pass tries again.
    void AllowRuntimeRetry() { m_RuntimeBuildFailed = false; }
    static void HandleAssetModified(Object* receiver, int, class MessageData&);
    static void HandleTransformChanged(Object* receiver, int, class MessageData& data);

    int32_t m_NormalListIndex = -1;
    int32_t m_PhysicsListIndex = -1;
    bool m_Visible = false;
    int32_t m_CullingMode = kCullingBasedOnRenderers;
    PPtr<Avatar> m_Avatar;
    PPtr<AnimatorController> m_Controller;
    // Makes every runtime record of this Animator; each Destroy gives its blocks back.
    MirelMotivarAllocator m_Allocator;
    const motivar::AvatarConstant* m_AvatarConstant = nullptr;       // the avatar asset's; shared
    motivar::AvatarInput* m_AvatarInput = nullptr;
    motivar::AvatarOutput* m_AvatarOutput = nullptr;
    motivar::AvatarMemory* m_AvatarMemory = nullptr;                 // the compact block once built
    motivar::AvatarWorkspace* m_AvatarWorkspace = nullptr;
    const motivar::ControllerConstant* m_ControllerConstant = nullptr; // the controller asset's; shared
    motivar::ControllerMemory* m_ControllerMemory = nullptr;         // the separately made tree; owns the layer masks
    motivar::AnimatorClipTable* m_ClipTable = nullptr;
    motivar::AnimatorClipMemoryTable* m_ClipMemoryTable = nullptr;
    uint32_t* m_ClipCounts = nullptr;                                // clips bound per layer
    uint32_t m_LayerCount = 0;                                       // at the last clip binding
    Vector3f m_DeltaPosition = Vector3f(0.0f, 0.0f, 0.0f);          // root motion of the last evaluation
    Quaternionf m_DeltaRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    motivar::TargetMatch m_TargetMatch;
    bool m_FirstMatchFrame = false;
    bool m_ApplyRootMotion = true;
    bool m_AnimatePhysics = false;
    float m_Speed = 1.0f;
    bool m_SetNormalizedTime = false;
    float m_NormalizedTimeToSet = 0.0f;
    bool m_LogWarnings = true;
    dynamic_array<int32_t> m_BoundTransforms{kMemDynamicArray};  // instance IDs; entry 0 our own Transform
    dynamic_array<int32_t> m_BoundNodeIndices{kMemDynamicArray}; // skeleton node of each bound Transform
    dynamic_array<Renderer*> m_Renderers{kMemDynamicArray};      // watched for culling; not owned
    UserListNode m_AvatarUserNode;
    UserListNode m_ControllerUserNode;
    AnimatorRecorder m_Recorder;
    int32_t m_RecorderMode = kRecorderOff;
    float m_PlaybackDelta = 0.0f;
    float m_PlaybackTime = 0.0f;
    uint32_t m_AvatarMemorySize = 0;

    // Not part of the component's record: the cache of a failed build and the transform writes.
    bool m_RuntimeBuildFailed = false;
    uint32_t m_InitializeAttempts = 0;
    bool m_WrittenTransformsRegistered = false;
    bool m_Overlaps = false;
    uint32_t m_OverlapGeneration = 0;  // the manager's binding generation m_Overlaps was found at
    // Bound Transforms resolved on the main thread before each write group (null when gone);
    // entry i belongs to m_BoundTransforms[i].
    dynamic_array<Transform*> m_WriteTargets{kMemDynamicArray};
};

template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion");
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
}
