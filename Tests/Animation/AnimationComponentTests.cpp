// The Animation component: play operations, the queue, culling and the manager's update lists.
#include "Runtime/Animation/Animation.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/RendererScene.h"

#include "Tests/Animation/AnimationTestScene.h"
#include "Tests/TestSupport/LogCapture.h"

using namespace animtest;

namespace
{
// A thin layer over AnimationScene, which supplies the component, the root transform and the clip
// helpers. It adds only a lookup by state name, since the tests mostly compare the state of
// several clips after one call.
class AnimationComponentTest : public AnimationScene
{
protected:
    // Callers pass only names of clips they have already added. The expectation records a failure
    // but does not leave the function, so a reference is formed either way.
    AnimationState& StateOf(const char* name)
    {
        AnimationState* state = m_Animation->GetState(name);
        EXPECT_NE(state, nullptr) << name;
        return *state;
    }
};

// The visibility hook takes a plain function without a context argument, so the one renderer that
// counts as visible is kept in a static. Null means that none is visible.
Object* s_VisibleRenderer = nullptr;
bool OnlyTheMarkedRendererIsVisible(Object& renderer)
{
    return &renderer == s_VisibleRenderer;
}
} // namespace

TEST_F(AnimationComponentTest, HelloWorldPlaysAClipOntoTheTransform)
{
    // The clip moves x from 0 to 4 over 2 seconds, so at 1 second it stands at 2.
    Add(PositionClip("Slide", 2.0f, 4.0f, "", kWrapModeOnce));
    EXPECT_TRUE(m_Animation->Play("Slide", Animation::kStopSameLayer));
    // UpdateAnimation takes the current time, not a step: the later call with 3.0 moves the state
    // on by 2 seconds, past the clip's end at 2.
    m_Animation->UpdateAnimation(1.0);
    EXPECT_NEAR(m_Root->GetLocalPosition().x, 2.0f, 1e-5f);
    // The update that passes the end stops the state and still applies its last frame.
    m_Animation->UpdateAnimation(3.0);
    EXPECT_FALSE(m_Animation->IsPlaying());
    EXPECT_NEAR(m_Root->GetLocalPosition().x, 4.0f, 1e-5f);
}

TEST_F(AnimationComponentTest, CrossFadeOfAThousandthStopsTheOthersAtOnce)
{
    Add(PositionClip("A", 1.0f));
    Add(PositionClip("B", 1.0f));
    m_Animation->Play("A", 0);
    m_Animation->UpdateAnimation(0.5);
    // A fade this short is treated as a switch. The weights are compared exactly, and with no
    // update in between, because CrossFade itself has to set them.
    m_Animation->CrossFade("B", 0.001f, 0);
    EXPECT_FALSE(StateOf("A").GetEnabled());
    EXPECT_EQ(StateOf("A").GetWeight(), 0.0f);
    EXPECT_EQ(StateOf("B").GetWeight(), 1.0f);

    m_Animation->CrossFade("A", 0.3f, 0); // a real fade leaves B fading out
    EXPECT_TRUE(StateOf("B").GetEnabled());
    EXPECT_TRUE(StateOf("B").IsFading());
}

TEST_F(AnimationComponentTest, PlayModeFourStopsEveryLayerAndZeroOnlyItsOwn)
{
    Add(PositionClip("Base", 1.0f));
    Add(PositionClip("Upper", 1.0f));
    Add(PositionClip("Other", 1.0f));
    // Only Upper leaves layer 0, so Base and Other compete with each other in both cases while
    // Upper shows whether the mode reaches across layers.
    StateOf("Upper").SetLayer(1);
    struct Case
    {
        int mode;
        bool upperStillPlays;
    } cases[] = {{Animation::kStopSameLayer, true}, {Animation::kStopAll, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        m_Animation->Play("Base", 0);
        // Blend starts Upper without stopping Base, which Play would not do for two states of one
        // layer. The fade length of 0 gives it full weight at once.
        m_Animation->Blend("Upper", 1.0f, 0.0f);
        m_Animation->Play("Other", c.mode);
        // Base shares layer 0 with Other, so it stops under both modes. The next line is the one
        // that tells the modes apart.
        EXPECT_FALSE(StateOf("Base").GetEnabled());
        EXPECT_EQ(StateOf("Upper").GetEnabled(), c.upperStillPlays);
        // Clears every layer, so the second case does not start with states left over from the
        // first.
        m_Animation->Stop();
    }
}

TEST_F(AnimationComponentTest, PlayKeepsTheTimeOfAPlayingStateAndRestartsAStoppedOne)
{
    // Four seconds leave the state well short of its end at time 1.0, so the second Play meets a
    // state that is still running.
    Add(PositionClip("A", 4.0f));
    m_Animation->Play("A", 0);
    m_Animation->UpdateAnimation(1.0);
    m_Animation->Play("A", 0);
    // Playing a running state again must not rewind it. Code that calls Play every frame relies on
    // this, or its animation would stay on the first frame.
    EXPECT_DOUBLE_EQ(StateOf("A").GetTime(), 1.0);
    m_Animation->Stop();
    m_Animation->Play("A", 0);
    EXPECT_DOUBLE_EQ(StateOf("A").GetTime(), 0.0);
}

TEST_F(AnimationComponentTest, QueuedCloneStartsDisabledAndAnswersToItsParentsName)
{
    Add(PositionClip("Walk", 2.0f, 1.0f, "", kWrapModeOnce));
    Add(PositionClip("Run", 2.0f, 1.0f, "", kWrapModeOnce));
    m_Animation->Play("Run", 0);
    // Run plays in layer 0 and never loops, so it is the clip that the queued Walk has to wait
    // for.
    AnimationState* clone = m_Animation->PlayQueued("Walk", 0.3f, Animation::kCompleteOthers, 0);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetName(), "Walk - Queued Clone");
    EXPECT_FALSE(clone->GetEnabled());
    // Looking up the plain name gives the original state, not the clone, although the clone counts
    // under that name for IsPlaying. A caller who wants to change the queued play needs the
    // pointer that PlayQueued returned.
    EXPECT_EQ(m_Animation->GetState("Walk")->GetName(), "Walk");
    EXPECT_NE(m_Animation->GetState("Walk"), clone);
    // A clone that is still waiting does not count as playing.
    EXPECT_FALSE(m_Animation->IsPlaying("Walk"));
    // Behind a once-clip of length 2 with fade 0.3 the clone starts when the clip reaches 1.7.
    m_Animation->UpdateAnimation(1.6);
    // At 1.6 Run has 0.4 seconds left, more than the fade of 0.3, so the clone goes on waiting.
    EXPECT_FALSE(clone->GetEnabled());
    // At 1.75 only 0.25 seconds are left, which is within the fade, so this update starts the
    // clone.
    m_Animation->UpdateAnimation(1.75);
    EXPECT_TRUE(clone->GetEnabled());
    // The original Walk was never played. The answer is true only because the running clone is
    // matched by its parent's name.
    EXPECT_TRUE(m_Animation->IsPlaying("Walk"));
    // Starting the clone takes its entry out of the queue, so a later update cannot start it a
    // second time.
    EXPECT_TRUE(m_Animation->GetQueue().empty());
}

TEST_F(AnimationComponentTest, LoopingStateHoldsTheQueue)
{
    Add(PositionClip("Idle", 1.0f, 1.0f, "", kWrapModeLoop));
    Add(PositionClip("Wave", 1.0f));
    m_Animation->Play("Idle", 0);
    AnimationState* clone = m_Animation->PlayQueued("Wave", 0.3f, Animation::kCompleteOthers, 0);
    // A hundred steps of 0.1 take the time to 10, ten rounds of the one-second loop. A looping
    // state has no end to count down to, so its rounds must not release the queue.
    for (int frame = 1; frame <= 100; ++frame)
        m_Animation->UpdateAnimation(frame * 0.1);
    EXPECT_FALSE(clone->GetEnabled());
    m_Animation->Stop("Idle");
    // Stopping the blocking state does not touch the queue by itself. The entry is still there
    // because no update has run since.
    EXPECT_TRUE(m_Animation->GetQueue().size() == 1u);
}

TEST_F(AnimationComponentTest, PlayModeFourInTheQueueWaitsForAllLayers)
{
    Add(PositionClip("Long", 3.0f, 1.0f, "", kWrapModeOnce));
    Add(PositionClip("Short", 1.0f, 1.0f, "", kWrapModeOnce));
    Add(PositionClip("Next", 1.0f, 1.0f, "", kWrapModeOnce));
    // Long sits alone in layer 1 and outlasts Short, so the two play modes see different remaining
    // times.
    StateOf("Long").SetLayer(1);
    // With mode 0 only layer 0 counts: 0.2 seconds left is within the fade of 0.3, so the clone
    // starts. With kStopAll the 2.2 seconds left in layer 1 count too, and the clone waits.
    struct Case
    {
        int playMode;
        bool startsAt08;
    } cases[] = {{0, true}, {Animation::kStopAll, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.playMode);
        m_Animation->Stop();
        // This also puts the clock back to 0, so the update to 0.8 is the same step in both
        // rounds.
        m_Animation->UpdateAnimation(0.0); // deletes clones of earlier rounds
        m_Animation->Blend("Long", 1.0f, 0.0f);
        m_Animation->Play("Short", 0);
        AnimationState* clone = m_Animation->PlayQueued("Next", 0.3f, Animation::kCompleteOthers, c.playMode);
        m_Animation->UpdateAnimation(0.8); // layer 0 has 0.2 left, layer 1 has 2.2
        EXPECT_EQ(clone->GetEnabled(), c.startsAt08);
    }
}

TEST_F(AnimationComponentTest, StoppedQueuedClonesAreDeletedNotKept)
{
    Add(PositionClip("A", 1.0f));
    Add(PositionClip("B", 1.0f));
    m_Animation->Play("A", 0);
    // Even rounds stop by name and odd rounds stop everything, so both ways of ending a waiting
    // clone are covered. Each round must leave nothing behind, or a game that queues and stops for
    // hours would keep gathering states.
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_NE(m_Animation->PlayQueued("B", 0.0f, Animation::kCompleteOthers, 0), nullptr);
        if (i % 2)
            m_Animation->Stop();
        else
            m_Animation->Stop("B");
        m_Animation->UpdateAnimation(i * 0.01);
    }
    // The originals of A and B are all that may remain. Clones that were kept would bring the
    // count to about a thousand.
    EXPECT_EQ(m_Animation->GetStateCount(), 2);
}

TEST_F(AnimationComponentTest, TwoQueuedPlaysMakeTwoClonesOfOneName)
{
    Add(PositionClip("A", 1.0f));
    // Nothing is playing here, yet each call still makes its own clone and never reuses the
    // original or an earlier clone.
    AnimationState* first = m_Animation->PlayQueued("A", 0.0f, 0, 0);
    AnimationState* second = m_Animation->PlayQueued("A", 0.0f, 0, 0);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Both clones carry the same name, so a name does not identify a queued play; only the pointer
    // does.
    EXPECT_EQ(first->GetName(), second->GetName());
    // One original and two clones.
    EXPECT_EQ(m_Animation->GetStateCount(), 3);
}

TEST_F(AnimationComponentTest, MisuseLogsTheMessagesVerbatim)
{
    Add(PositionClip("A", 1.0f));
    {
        // Each case opens its own capture around the one call it tests, so a message from one case
        // cannot count in another.
        LogCapture capture;
        // Play returns true even for an unknown name. A caller cannot detect the missing clip from
        // the result, only from the log.
        EXPECT_TRUE(m_Animation->Play("Missing", 0));
        EXPECT_TRUE(capture.ExactlyOneError("The animation state Missing could not be played because it couldn't be found!\nPlease attach an "
                                            "animation clip with the name 'Missing' or call this function only for existing animations."));
    }
    {
        ClipPtr clip = PositionClip("Stranger", 1.0f);
        AnimationState stranger;
        // This state is set up by hand and never joins the component. Blend must notice that from
        // the state itself, as its name and clip are perfectly valid.
        stranger.Init("Stranger", clip.get(), 0.0, 0, false);
        LogCapture capture;
        m_Animation->Blend(stranger, 1.0f, 0.3f);
        EXPECT_TRUE(capture.ExactlyOneError("The animation state Stranger could not be played because it is not attached to the animation "
                                            "component!\nYou have to provide an animation state that is attached to the same animation "
                                            "component."));
    }
    {
        ClipPtr outside = PositionClip("Outside", 1.0f);
        // A default clip may be set without being in the clip list. The mismatch is noticed only
        // when it is to be played, and gives a plain log entry instead of an error.
        m_Animation->SetClip(outside.get());
        LogCapture capture;
        EXPECT_FALSE(m_Animation->PlayDefaultAnimation(0));
        EXPECT_TRUE(capture.ExactlyOne(kLogTypeLog, "Default clip could not be found in attached animations list."));
        // Drops the pointer before the clip dies at the end of this block, and sets up the next
        // case, which needs a component without a default clip.
        m_Animation->SetClip(nullptr);
    }
    {
        LogCapture capture;
        EXPECT_FALSE(m_Animation->PlayDefaultAnimation(0)); // no default clip: false, quietly
        EXPECT_TRUE(capture.NothingLogged());
    }
}

TEST_F(AnimationComponentTest, StopAndRewindByNameBeforeStatesExistBuildNothing)
{
    Add(PositionClip("A", 1.0f));
    m_Animation->Stop("A");
    m_Animation->Rewind("A");
    // States are built on first need. GetStates shows the list as it is, while GetStateCount would
    // build the states and spoil the check.
    EXPECT_TRUE(m_Animation->GetStates().empty());
}

TEST_F(AnimationComponentTest, AddClipUsesTheClipOrACopyUnderTheNewName)
{
    ClipPtr source = PositionClip("Source", 2.0f, 2.0f);
    // Frame numbers are turned into seconds by dividing by this rate, so frame 10 lies at 1 second
    // and frame 5 at 0.5.
    source->SetSampleRate(10.0f);
    // The full integer range means the whole clip. With the clip's own name as well there is
    // nothing to cut or rename, so the clip itself is listed without a copy.
    m_Animation->AddClip(*source, "Source", INT_MIN, INT_MAX, false);
    EXPECT_EQ(m_Animation->GetClips().back().Get(), source.get());

    m_Animation->AddClip(*source, "Half", 0, 10, false); // frames 0-10 at 10 per second: [0, 1]
    // The pointer is kept because the next AddClip under this name takes the copy out of the list
    // without destroying it.
    AnimationClip* half = m_Animation->GetClips().back().Get();
    ASSERT_NE(half, source.get());
    EXPECT_STREQ(half->GetName(), "Half");
    EXPECT_NEAR(half->GetRange().second, 1.0f, 1e-5f);

    // The same name again replaces the entry and its state.
    m_Animation->GetStateCount();
    // Frames 0 to 5 end at 0.5 seconds. The states exist by now, so the old state of this name has
    // to go with its clip, or the range checked below would still end at 1.
    m_Animation->AddClip(*source, "Half", 0, 5, false);
    EXPECT_EQ(m_Animation->GetClipCount(), 2);
    EXPECT_EQ(m_Animation->GetStateCount(), 2);
    EXPECT_NEAR(m_Animation->GetState("Half")->GetRangeStop(), 0.5f, 1e-5f);

    // Copies belong to whoever made them: here, the test.
    AnimationClip* replacement = m_Animation->GetClips().back().Get();
    EXPECT_NE(replacement, half);
    m_Clips.push_back(ClipPtr(half));
    m_Clips.push_back(ClipPtr(replacement));
    // The component still lists the source itself, so the fixture takes it over instead of letting
    // it die at the end of the test.
    m_Clips.push_back(std::move(source));
}

TEST_F(AnimationComponentTest, AddClipRefusesFramesOfAClipWithoutSampleRate)
{
    ClipPtr source = PositionClip("Source", 2.0f);
    // Without a rate a frame number cannot be turned into a time, as that would divide by zero.
    // The clip is then refused as a whole, with an error and no entry in the list.
    source->SetSampleRate(0.0f);
    LogCapture capture;
    m_Animation->AddClip(*source, "Cut", 0, 10, false);
    EXPECT_EQ(capture.CountMatching(kLogTypeError, "sample rate"), 1u);
    EXPECT_EQ(m_Animation->GetClipCount(), 0);
}

TEST_F(AnimationComponentTest, SyncedLayerRunsItsStatesAtTheWeightedNormalisedPace)
{
    Add(PositionClip("Short", 1.0f, 1.0f, "", kWrapModeLoop));
    Add(PositionClip("Long", 2.0f, 1.0f, "", kWrapModeLoop));
    m_Animation->Blend("Short", 1.0f, 0.0f);
    // Weight 0 keeps Long running but gives it no say in the common pace.
    m_Animation->Blend("Long", 0.0f, 0.0f);
    // Neither of these layers holds a state. They are there only to show that the list drops the
    // duplicate and sorts what is left.
    for (int layer : {3, 1, 3})
        m_Animation->AddSyncedLayer(layer);
    EXPECT_EQ(m_Animation->GetSyncedLayers(), std::vector<int>({1, 3})); // sorted, once each
    m_Animation->AddSyncedLayer(0);
    m_Animation->UpdateAnimation(0.25);
    m_Animation->UpdateAnimation(0.5);
    // Short covers its full length once a second and has all the weight, so the layer's pace is 1
    // length per second. Long is 2 seconds long and must run at speed 2 to keep up.
    EXPECT_FLOAT_EQ(StateOf("Long").GetEffectiveSpeed(), 2.0f);
    // Dividing by the lengths compares progress: Short at 0.5 seconds and Long at 1.0 are both
    // half way.
    EXPECT_NEAR(StateOf("Long").GetTime() / 2.0, StateOf("Short").GetTime() / 1.0, 1e-6);
}

TEST_F(AnimationComponentTest, SyncedLayerSkipsClipsWhoseRangeStopsAtZero)
{
    AnimationClip* instant = static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    instant->SetName("Instant");
    // A single key at time 0 makes the clip's range end at 0. Scaling a speed or time by that
    // length would divide by zero and spread infinity or NaN into the pose.
    const AnimationCurve single = Curve({Keyframe(0.0f, 1.0f)});
    instant->SetCurve("", 4, PPtr<MonoScript>(), "m_LocalPosition.x", &single);
    Add(ClipPtr(instant));
    m_Animation->Play("Instant", 0);
    m_Animation->AddSyncedLayer(0);
    // Called directly, so the check does not depend on what an update does before it syncs.
    m_Animation->SyncLayer(0);
    EXPECT_TRUE(std::isfinite(StateOf("Instant").GetEffectiveSpeed()));
    EXPECT_TRUE(std::isfinite(float(StateOf("Instant").GetTime())));
}

TEST_F(AnimationComponentTest, CullingTypesDecideUpdateListMembership)
{
    Add(PositionClip("A", 1.0f));
    m_Animation->GetStateCount(); // states exist: type 0 joins the normal list
    EXPECT_TRUE(m_Animation->IsInManagerList());

    m_Animation->SetCullingType(Animation::kCullingBasedOnRenderers); // no Renderer below: never visible
    EXPECT_FALSE(m_Animation->IsInManagerList());
    EXPECT_TRUE(m_Animation->GetRenderers().empty());

    m_Animation->SetCullingType(Animation::kCullingBasedOnClipBounds);
    // With either kind of bounds the component waits in a separate list for culling to judge it.
    // It is kept out of the normal update list until it is seen.
    EXPECT_TRUE(m_Animation->IsInBoundsCullingList());
    m_Animation->SetCullingType(Animation::kCullingBasedOnUserBounds);
    EXPECT_TRUE(m_Animation->IsInBoundsCullingList());
    EXPECT_FALSE(m_Animation->IsInManagerList());

    m_Animation->SetCullingType(Animation::kCullingAlwaysAnimate);
    EXPECT_FALSE(m_Animation->IsInBoundsCullingList());
    EXPECT_TRUE(m_Animation->IsInManagerList());
}

TEST_F(AnimationComponentTest, BecomingVisibleMidFrameUpdatesAtOnce)
{
    Add(PositionClip("A", 2.0f, 2.0f));
    Component* renderer = AddComponent(*m_Child->GetGameObject(), 23); // a MeshRenderer
    s_VisibleRenderer = nullptr;
    // Replaces the real visibility test, so no camera has to render for the renderer to count as
    // seen.
    SetRendererVisibleFunction(&OnlyTheMarkedRendererIsVisible);
    m_Animation->SetCullingType(Animation::kCullingBasedOnRenderers);
    m_Animation->Play("A", 0);
    ASSERT_EQ(m_Animation->GetRenderers().size(), 1u);
    // Play alone does not bring the component into the update list while all its renderers are
    // hidden.
    EXPECT_FALSE(m_Animation->IsInManagerList());

    // The clip moves 2 units in 2 seconds, so time 1.0 stands for x = 1. Nothing has been sampled
    // at that time yet, so the position checked below can come only from the callback.
    m_Animation->GetStates()[0]->SetTime(1.0);
    // The marker is changed before each event, so the visibility function and the event agree when
    // the component asks.
    s_VisibleRenderer = renderer;
    Animation::RendererEventCallback(m_Animation, renderer, 0); // became visible
    EXPECT_TRUE(m_Animation->IsInManagerList());
    EXPECT_NEAR(m_Root->GetLocalPosition().x, 1.0f, 1e-5f); // sampled in the same call

    s_VisibleRenderer = nullptr;
    Animation::RendererEventCallback(m_Animation, renderer, 1); // became invisible
    EXPECT_FALSE(m_Animation->IsInManagerList());
    Animation::RendererEventCallback(m_Animation, renderer, 2); // destroyed
    EXPECT_TRUE(m_Animation->GetRenderers().empty());
    // Takes this test's function out again, so later tests do not get their visibility from it.
    SetRendererVisibleFunction(nullptr);
}

TEST_F(AnimationComponentTest, LocalBoundsFollowTheCullingType)
{
    ClipPtr clip = PositionClip("A", 1.0f);
    clip->SetBounds(AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1)));
    AnimationClip* second = Add(PositionClip("B", 1.0f));
    second->SetBounds(AABB(Vector3f(-2, 0, 0), Vector3f(1, 1, 1)));
    Add(std::move(clip));
    // While the component always animates, the clips' bounds are not used and the box stays empty.
    EXPECT_EQ(m_Animation->GetLocalAABB().m_Extent, Vector3f::zero);
    m_Animation->SetCullingType(Animation::kCullingBasedOnClipBounds);
    const AABB box = m_Animation->GetLocalAABB();
    // The clips cover x from 0 to 2 and from -3 to -1. Together that is -3 to 2: centre -0.5, half
    // width 2.5.
    EXPECT_EQ(box.m_Center, Vector3f(-0.5f, 0, 0));
    EXPECT_EQ(box.m_Extent, Vector3f(2.5f, 1, 1));
}

TEST_F(AnimationComponentTest, ManagerUpdatesThePhysicsListOnlyInFixedSteps)
{
    Add(PositionClip("A", 1.0f));
    m_Animation->Play("A", 0);
    EXPECT_TRUE(m_Manager->GetAnimations().begin() != m_Manager->GetAnimations().end());
    // The component moves over at once and is never in both lists. Otherwise it would be updated
    // twice, once per frame and once per fixed step.
    m_Animation->SetAnimatePhysics(true);
    EXPECT_TRUE(m_Manager->GetAnimations().empty());
    EXPECT_FALSE(m_Manager->GetFixedAnimations().empty());
    m_Animation->SetAnimatePhysics(false);
    EXPECT_TRUE(m_Manager->GetFixedAnimations().empty());
    EXPECT_FALSE(m_Manager->GetAnimations().empty());
}

namespace
{
// The event dispatcher has no argument for test data, so the component to switch off is passed
// through this static. While it is null the dispatcher changes nothing.
Animation* s_ToDisable = nullptr;
bool DisableTheOther(AnimationEvent&, AnimationState*, Animation&)
{
    if (s_ToDisable)
        s_ToDisable->SetEnabled(false);
    return true;
}
} // namespace

TEST_F(AnimationComponentTest, ManagerWalkSkipsAnAnimationDisabledDuringThePass)
{
    // The manager takes its time from the global TimeManager, so the test puts in its own with a
    // known time and keeps the previous one to restore later.
    TimeManager* time = static_cast<TimeManager*>(Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    Object* previousTime = GetGameManagerIfExists(kTimeManager);
    SetGameManager(kTimeManager, time);
    time->SetTime(0.0);

    Transform* other = MakeObject("Other", nullptr);
    Animation* second = static_cast<Animation*>(AddComponent(*other->GetGameObject(), Animation::GetClassIDStatic()));
    second->SetPlayAutomatically(false);
    AnimationClip* clip = Add(PositionClip("A", 10.0f, 10.0f));
    AnimationEvent event;
    // The first component goes from 0 to 1 in the manager's update and so passes 0.5. The event
    // therefore fires in the middle of the walk over the list.
    event.time = 0.5f;
    event.functionName = "Disable";
    clip->AddEvent(event);
    second->AddClip(*clip);
    m_Animation->Play("A", 0);
    second->Play("A", 0);
    second->GetStates()[0]->SetTime(5.0); // its own event lies behind it
    // The order matters: if the second component came first, it would be updated before the event
    // could disable it, and the test would prove nothing.
    ASSERT_EQ(&*m_Manager->GetAnimations().begin(), &m_Animation->GetManagerNode()); // joined first

    s_ToDisable = second;
    AnimationState::SetEventDispatcher(&DisableTheOther);
    time->SetTime(1.0);
    m_Manager->Update();
    EXPECT_DOUBLE_EQ(m_Animation->GetStates()[0]->GetTime(), 1.0);
    // A visit would have moved this state on from 5.0. The walk must cope with the next entry
    // leaving the list while the current one is being updated.
    EXPECT_DOUBLE_EQ(second->GetStates()[0]->GetTime(), 5.0); // not visited
    EXPECT_FALSE(second->IsInManagerList());
    EXPECT_TRUE(m_Animation->IsInManagerList());

    // Cleared before the other object is destroyed, so the dispatcher cannot reach a dead
    // component.
    s_ToDisable = nullptr;
    DestroyObjectHighLevel(other->GetGameObject(), true);
    // The old manager goes back in first, so the global slot never points at the destroyed one.
    SetGameManager(kTimeManager, previousTime);
    DestroySingleObject(time);
}

namespace
{
// These tests look only at how culling changes the update lists, so no scene node needs to be
// accepted.
bool AcceptNothing(void*, const SceneNode&, const AABB&) { return false; }

// One camera at the origin looking down -z, 90 degrees wide, then the end of the frame.
void CullOneFrame()
{
    CullingParameters parameters;
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, 0.1f, 100.0f);
    // The planes come from the projection alone, with no view matrix, which is what puts the
    // camera at the origin.
    ExtractProjectionPlanes(projection, parameters.cullingPlanes);
    parameters.cullingPlaneCount = 6;
    GetRendererScene().Cull(parameters, &AcceptNothing, nullptr);
    // This has to follow Cull: only after the frame's cameras have run is it known which
    // components none of them saw.
    GetRendererScene().NotifyInvisible();
}
} // namespace

TEST_F(AnimationComponentTest, CullingByUserBoundsStopsSamplingOffScreenAndResumesOnScreen)
{
    ASSERT_NE(nullptr, GetRendererScenePtr());
    Add(PositionClip("A", 1.0f));
    m_Animation->SetUserAABB(AABB(Vector3f::zero, Vector3f(1, 1, 1)));
    m_Animation->SetCullingType(Animation::kCullingBasedOnUserBounds);
    m_Animation->Play("A", 0);
    // The box reaches 1 unit each way. At z = -10 it lies in front of the camera, at z = 10 behind
    // it. The second hidden frame checks that staying hidden changes nothing, the last that the
    // component comes back.
    struct Frame
    {
        float z;
        bool sampling;
    } frames[] = {{-10.0f, true}, {10.0f, false}, {10.0f, false}, {-10.0f, true}};
    for (const Frame& frame : frames)
    {
        SCOPED_TRACE(frame.z);
        m_Root->SetLocalPosition(Vector3f(0, 0, frame.z));
        CullOneFrame();
        EXPECT_EQ(frame.sampling, m_Animation->IsInManagerList());
    }
    // Leaving the culling list must also work for a component that culling has just switched back
    // on.
    m_Animation->SetCullingType(Animation::kCullingAlwaysAnimate);
    EXPECT_FALSE(m_Animation->IsInBoundsCullingList());
}
