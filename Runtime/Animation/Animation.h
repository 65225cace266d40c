// Animation: the legacy animation component. It keeps one AnimationState per clip, plays, fades,
// blends and queues them for scripts, advances them in the AnimationManager's update, samples
// their curves onto the hierarchy below it and is culled by visibility.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

class Transform;

// What culling type 1 asks of a Renderer, until the renderer scene exists: whether it is visible
// in the scene. Without a function every Renderer counts as invisible.
typedef bool RendererVisibleFunction(Object& renderer);
void SetRendererVisibleFunction(RendererVisibleFunction* function);
RendererVisibleFunction* GetRendererVisibleFunction();

// The writes sampling cannot do itself, supplied by the subsystem that owns the target (the
// skinned renderer: blend-shape weights).
struct AnimationTargetWriters
{
    void (*setBlendShapeWeight)(Object& renderer, int index, float weight) = nullptr;
};
void SetAnimationTargetWriters(const AnimationTargetWriters& writers);
const AnimationTargetWriters& GetAnimationTargetWriters();

class Animation : public Behaviour, public BoundsCulledAnimation
{
    DECLARE_OBJECT_CLASS(Animation, Behaviour, 111, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kRebindDirtyMask = 1, kSortDirtyMask = 2 };
    enum PlayMode { kStopSameLayer = 0, kPlayQueued = 1, kStopAll = 4 };
    enum QueueMode { kCompleteOthers = 0, kPlayNow = 2 };
    enum CullingType { kCullingAlwaysAnimate = 0, kCullingBasedOnRenderers = 1, kCullingBasedOnClipBounds = 2, kCullingBasedOnUserBounds = 3 };
    enum { kMaxActiveStates = 32 };

    typedef std::vector<std::unique_ptr<AnimationState>> AnimationStates;
    typedef std::vector<PPtr<AnimationClip>> Clips;
    struct QueuedAnimation
    {
        int playMode;
        float fadeLength;
        AnimationState* state; // a clone in m_States
    };

    Animation(MemoryLabel label, ObjectCreationMode mode);
    ~Animation() override;

    // Name conversions of old files and the clip-changed hook.
    static void PostInitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Clips.
    AnimationClip* GetClip() const { return m_Animation.Get(); }
    void SetClip(AnimationClip* clip) { m_Animation = PPtr<AnimationClip>(clip); }
    const Clips& GetClips() const { return m_Animations; }
    void SetClips(const Clips& clips);
    void AddClip(AnimationClip& clip, const std::string& name, int firstFrame, int lastFrame, bool addLoopFrame);
    void AddClip(AnimationClip& clip);
    void RemoveClip(AnimationClip& clip);
    void RemoveClip(const std::string& name);
    int GetClipCount() const { return int(m_Animations.size()); }
    bool CheckLegacyClip(AnimationClip& clip);

    // States.
    void BuildAnimationStates();
    AnimationState* GetState(const std::string& name);
    AnimationState* GetStateWithClip(AnimationClip* clip);
    AnimationState* GetStateAtIndex(int index);
    int GetStateCount();
    AnimationState* CloneAnimationState(AnimationState& state);
    const AnimationStates& GetStates() const { return m_States; }
    const std::vector<QueuedAnimation>& GetQueue() const { return m_Queued; }

    // Playing.
    bool Play(const std::string& name, int playMode);
    void Play(AnimationState& state, int playMode);
    void CrossFade(const std::string& name, float fadeLength, int playMode);
    void CrossFade(AnimationState& state, float fadeLength, int playMode, bool clearQueued);
    void Blend(const std::string& name, float targetWeight, float fadeLength);
    void Blend(AnimationState& state, float targetWeight, float fadeLength);
    AnimationState* PlayQueued(const std::string& name, float fadeLength, int queueMode, int playMode);
    AnimationState* PlayQueued(AnimationState& state, float fadeLength, int queueMode, int playMode);
    bool PlayDefaultAnimation(int playMode);
    void Stop();
    void Stop(const std::string& name);
    void Rewind();
    void Rewind(const std::string& name);
    bool IsPlaying();
    bool IsPlaying(const std::string& name);

    // Settings.
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode);
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool animatePhysics);
    int GetCullingType() const { return m_CullingType; }
    void SetCullingType(int type);
    const AABB& GetUserAABB() const { return m_UserAABB; }
    void SetUserAABB(const AABB& box) { m_UserAABB = box; }
    const AABB& GetClipBounds() const { return m_ClipBounds; }
    // The box the managed localBounds reads: user bounds for type 3, clip bounds for 2, else zero.
    AABB GetLocalAABB() const;
    void SyncLayer(int layer);
    // Inserts into the synced layers (ascending, once).
    void AddSyncedLayer(int layer);
    const std::vector<int>& GetSyncedLayers() const { return m_SyncedLayers; }

    // Update and sampling (AnimationUpdate.cpp, AnimationSampling.cpp).
    void UpdateAnimation(double globalTime);
    void SampleAnimations();
    void SampleInternal();
    bool RebuildActiveStates();
    void RebuildBoundCurves();
    void SortStates();
    void ValidateBoundCurves();
    void BlendCached();
    void BlendGeneric();
    void BlendAdditive();
    void SendTransformChanged();
    const dynamic_array<BoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    int GetActiveStateCount() const { return m_ActiveStateCount; }

    // Culling.
    bool IsVisible() const { return m_Visible; }
    void SetVisible(bool visible);
    void SetVisibleFromRenderer(bool visible) override { SetVisible(visible); }
    AABB CalculateClipBounds();
    AABB GetWorldCullingAABB() override;
    // The GameObject's layer (0 without one).
    int GetCullingLayer() const override;
    void RebuildRendererList();
    void ClearRendererList();
    void CheckRendererVisibility();
    const std::vector<Object*>& GetRenderers() const { return m_Renderers; }
    static void RendererEventCallback(void* userData, Object* sender, int eventCode);
    bool IsInBoundsCullingList() const { return m_BoundsCullingNode.IsInList(); }
    // Some camera saw the culling box in this frame.
    bool GetSeenThisFrame() const { return m_BoundsCullingNode.visibleMark; }

    bool IsInManagerList() const { return m_AnimationManagerNode.IsInList(); }
    ListNode<Animation>& GetManagerNode() { return m_AnimationManagerNode; }
    uint32_t GetDirtyMask() const { return m_DirtyMask; }

private:
    void CalculateRemainingTimes(int layer, float& allLayers, float& oneLayer);
    void UpdateQueuedAnimations(bool& needsSample);
    void CollectRenderers(Transform& transform);
    void RemoveRenderer(Object* renderer);
    void ClearBoundCurves();
    void DeleteState(size_t index);
    void DeleteStatesWhere(bool (*match)(const AnimationState&, const void*), const void* context);
    void RemoveQueueEntriesWhere(bool (*match)(const QueuedAnimation&, const void*), const void* context);
    void JoinBoundsCullingList();
    void LeaveBoundsCullingList();
    bool ContainsState(const AnimationState& state) const;
    void LogNotFound(const std::string& name);
    void LogNotAttached(const AnimationState& state);

    // Serialized.
    PPtr<AnimationClip> m_Animation;  // the default clip
    Clips m_Animations;
    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int32_t m_CullingType = kCullingAlwaysAnimate;
    AABB m_UserAABB;

    // Runtime state; owned unless noted.
    bool m_Visible = false;
    AnimationStates m_States;
    std::vector<QueuedAnimation> m_Queued; // in order of queuing
    std::vector<int> m_SyncedLayers;       // ascending, unique
    std::vector<Transform*> m_AffectedRootTransforms; // not owned; rebuilt with the bindings
    uint32_t m_TransformChannelMask = 0;
    std::vector<Object*> m_Renderers;      // not owned; each carries our event callback
    dynamic_array<BoundCurve> m_BoundCurves;
    std::vector<BoundMaterial> m_BoundMaterials;
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int m_ActiveStateCount = 0;
    uint32_t m_DirtyMask = 0;
    // The bound targets were found alive when the map's removal count stood at this value.
    bool m_BoundTargetsChecked = false;
    uint32_t m_CheckedRemovalCount = 0;
    AABB m_ClipBounds;
    ListNode<Animation> m_AnimationManagerNode;
    AnimationCullingNode m_BoundsCullingNode; // in the renderer scene's list while culling by bounds
};

// Samples one clip onto a GameObject's hierarchy at a time (no states, nothing cached).
void SampleAnimation(GameObject& gameObject, AnimationClip& clip, float time, int wrapMode);

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation", kDebugPropertyMask);
    transfer.Transfer(m_Animations, "m_Animations", kDebugPropertyMask);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", kDebugPropertyMask);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
    transfer.Transfer(m_UserAABB, "m_UserAABB");
}
