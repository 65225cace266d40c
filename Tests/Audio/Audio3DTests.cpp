// Sources in 3D and the listener: rolloff by mode, the distance curves, velocity from a body or
// from the position change, one-shot pruning, dropped channels, and kit listener 0.
#include "Tests/Audio/AudioTestEnvironment.h"

#include <cmath>
#include <cstring>

#include "Platform/AudioKit/AudioEncoders.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tests/TestSupport/ManualClock.h"

namespace
{
enum { kRigidbodyClassID = 54 };

// Adds a hand-driven clock, a time manager and a 3D clip to the audio fixture. Time moves only
// through Tick, which keeps velocities, computed as position change times the inverse frame time,
// predictable.
class Audio3DTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        StartedManager();
        m_Time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManager(kTimeManager, m_Time);
        // Two frames pass before the test body, so the time manager already has a frame behind it
        // when the velocity tests read GetInvDeltaTime.
        Tick(0.02);
        Tick(0.02);
        // A constant signal makes every rendered sample equal to the clip's level times the
        // volume, wherever playback stands. 20000 samples at 44100 Hz last about 0.45 s, longer
        // than any render in these tests.
        m_Clip3D = NewClip(AudioKit::EncodeWav16(ConstantSignal(20000, 0.5f).data(), 20000, 1, 44100),
                           AudioClip::kDecompressOnLoad, true);
    }
    void TearDown() override
    {
        // The base fixture is torn down while the time manager still exists. After that the global
        // entry is cleared before the object is destroyed, so that it never refers to a dead
        // manager.
        AudioTest::TearDown();
        SetGameManager(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
    }
    // The clock has to advance before Update, which reads it; the other way round the frame would
    // not include the new time.
    void Tick(double seconds)
    {
        m_Clock.Advance(seconds);
        m_Time->Update();
    }
    AudioListener* NewListener(const Vector3f& position)
    {
        GameObject* gameObject = NewObject("listener");
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        return static_cast<AudioListener*>(AddComponent(*gameObject, AudioListener::GetClassIDStatic()));
    }
    // The position is set before Play, and the closing manager update carries the source's state
    // over to its channel.
    AudioSource* PlayingSourceAt(const Vector3f& position, AudioClip* clip)
    {
        AudioSource* source = NewSource(clip);
        source->QueryComponent<Transform>()->SetPosition(position);
        source->Play();
        Manager().Update();
        return source;
    }
    FMOD::VECTOR KitListenerPosition()
    {
        FMOD::VECTOR position = {0, 0, 0};
        Manager().GetSystem()->get3DListenerAttributes(0, &position, nullptr, nullptr, nullptr);
        return position;
    }

    ManualClock m_Clock;
    TimeManager* m_Time = nullptr;
    AudioClip* m_Clip3D = nullptr;
};

// Logarithmic volume fits min / (min + scale * (d - min)): at distance 2 with min 1, scale 1 gives
// 1/2 and scale 2 gives 1/3. Linear is (max - d) / (max - min), so (11 - 6) / 10 = 0.5. Custom
// reads the curve at d / max. The degenerate rows fix the results where these divisions have no
// meaning, and modes outside 0 to 2 play at full volume.
TEST_F(Audio3DTest, RolloffFollowsItsModeFormulas)
{
    struct Case
    {
        const char* name;
        int mode;
        float minDistance, maxDistance, scale, distance, volume;
    } cases[] = {
        {"logarithmic d 2", 0, 1.0f, 500.0f, 1.0f, 2.0f, 0.5f},
        {"logarithmic inside min", 0, 1.0f, 500.0f, 1.0f, 0.5f, 1.0f},
        {"logarithmic scale 2", 0, 1.0f, 500.0f, 2.0f, 2.0f, 1.0f / 3.0f},
        {"logarithmic distance 0, min 0", 0, 0.0f, 500.0f, 1.0f, 0.0f, 0.0f},
        {"linear half way", 1, 1.0f, 11.0f, 1.0f, 6.0f, 0.5f},
        {"linear beyond max", 1, 1.0f, 11.0f, 1.0f, 20.0f, 0.0f},
        {"linear min = max", 1, 5.0f, 5.0f, 1.0f, 3.0f, 1.0f},
        {"custom half of max", 2, 1.0f, 10.0f, 1.0f, 5.0f, 0.5f},
        {"custom max 0", 2, 0.0f, 0.0f, 1.0f, 5.0f, 1.0f},
        {"other mode", 3, 1.0f, 10.0f, 1.0f, 5.0f, 1.0f},
        {"negative mode", -1, 1.0f, 10.0f, 1.0f, 5.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioSource* source = NewSource(m_Clip3D);
        source->SetRolloffMode(c.mode);
        source->SetMinDistance(c.minDistance);
        source->SetMaxDistance(c.maxDistance);
        // The scale lives in the shared manager and affects all sources, so it is put back to 1
        // after the loop. The check below is an EXPECT, which lets a failing row still reach that
        // line.
        Manager().m_RolloffScale = c.scale;
        EXPECT_NEAR(c.volume, source->CalculateRolloffVolume(c.distance), 1e-6f);
    }
    Manager().m_RolloffScale = 1.0f;
}

TEST_F(Audio3DTest, TheRolloffCallbackAnswersForMainAndOneShotChannelsAndWritesNoCurveCache)
{
    NewListener(Vector3f(0.0f, 0.0f, 0.0f));
    Manager().Update();
    AudioSource* source = NewSource(m_Clip3D);
    source->SetRolloffMode(2);
    source->SetMaxDistance(10.0f);
    source->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 5.0f));
    source->Play();
    // Snapshot of the curve's evaluation cache, compared byte for byte after an update and a
    // render have used the curve. Rolloff must read the curve without writing to it.
    AnimationCurve::Cache before = source->GetRolloffCurve().GetEvaluationCache();
    Manager().Update();
    std::vector<float> out = Render(64);
    EXPECT_NEAR(Quantised16(0.5f) * 0.5f, out[0], 1e-6f) << "custom curve (0,1)-(1,0) at d / max = 0.5";
    AnimationCurve::Cache after = source->GetRolloffCurve().GetEvaluationCache();
    EXPECT_EQ(0, std::memcmp(&before, &after, sizeof(before)));

    source->PlayOneShot(*m_Clip3D, 1.0f);
    ASSERT_EQ(1u, source->GetOneShots().size());
    FMOD::Channel* shot = source->GetOneShots()[0]->channel;
    void* userData = nullptr;
    shot->getUserData(&userData);
    // A one-shot channel carries the address of its record with the lowest bit set, which marks it
    // as a one-shot. This relies on records having even addresses, and the bit has to be removed
    // before the pointer is used.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(source->GetOneShots()[0]) | 1u, reinterpret_cast<uintptr_t>(userData));
    EXPECT_EQ(source, AudioSource::SourceFromChannel(shot));
    // Both kinds of channel lead back to the same source, so its custom curve answers for each: 5
    // / 10 = 0.5.
    EXPECT_FLOAT_EQ(0.5f, AudioManager::RolloffCallback(shot, 5.0f));
    EXPECT_FLOAT_EQ(0.5f, AudioManager::RolloffCallback(source->GetMainChannel(), 5.0f));
    EXPECT_EQ(0.0f, AudioManager::RolloffCallback(nullptr, 5.0f)) << "no owner, no sound";
}

TEST_F(Audio3DTest, ASourceStraightAheadPlaysMinOverDistanceAtTheCentre)
{
    NewListener(Vector3f(0.0f, 0.0f, 0.0f));
    Manager().Update();
    AudioSource* source = PlayingSourceAt(Vector3f(0.0f, 0.0f, 4.0f), m_Clip3D);
    // Without Doppler the source's velocity cannot alter the playback rate, which leaves distance
    // as the only influence on the level.
    source->SetDopplerLevel(0.0f);
    Manager().Update();
    std::vector<float> out = Render(32);
    // Minimum distance 1 over distance 4 gives 0.25. Output is interleaved stereo, so samples 0
    // and 1 are left and right of the first frame, equal for a source straight ahead.
    EXPECT_NEAR(Quantised16(0.5f) * 0.25f, out[0], 1e-6f);
    EXPECT_NEAR(out[0], out[1], 1e-7f);
}

TEST_F(Audio3DTest, DistanceCurvesGivePanLevelAndSpread)
{
    NewListener(Vector3f(0.0f, 0.0f, 0.0f));
    Manager().Update();
    AudioSource* source = NewSource(m_Clip3D);
    AnimationCurve::Keyframe panKey(0.0f, 0.25f);
    source->GetCustomPanLevelCurve().Assign(&panKey, &panKey + 1);
    // Spread runs from 0 to 1 over the normalised distance, and the channel receives it in
    // degrees, multiplied by 360.
    AnimationCurve::Keyframe spreadKeys[] = {AnimationCurve::Keyframe(0.0f, 0.0f), AnimationCurve::Keyframe(1.0f, 1.0f)};
    source->GetCustomSpreadCurve().Assign(spreadKeys, spreadKeys + 2);
    source->SetMaxDistance(100.0f);
    source->Play();
    for (float distance : {0.5f, 50.0f, 100.0f, 400.0f})
    {
        SCOPED_TRACE(distance);
        source->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, distance));
        Manager().Update();
        float panLevel = -1.0f, spread = -1.0f;
        source->GetMainChannel()->get3DPanLevel(&panLevel);
        source->GetMainChannel()->get3DSpread(&spread);
        EXPECT_FLOAT_EQ(0.25f, panLevel) << "a single key holds everywhere";
        // The spread curve is read at distance / max, clamped into its key range.
        EXPECT_NEAR(360.0f * source->GetCustomSpreadCurve().Evaluate(std::min(1.0f, distance / 100.0f)), spread, 1e-3f);
    }
    // The source is still at 400 from the last pass, four times the maximum. Clamping reads the
    // curve at 1, so the spread is the full 360 and not an extrapolated value.
    float spreadAtMax = 0.0f;
    source->GetMainChannel()->get3DSpread(&spreadAtMax);
    EXPECT_NEAR(360.0f, spreadAtMax, 1e-3f);
}

TEST_F(Audio3DTest, ASourceWithoutAClipGetsNoSpread)
{
    NewListener(Vector3f(0.0f, 0.0f, 0.0f));
    Manager().Update();
    AudioSource* source = NewSource(nullptr);
    // A constant 0.5 would mean 180 degrees. The source without a clip stays at 0 even though its
    // one-shot plays a 3D clip, while the second source, which has a clip, gets the 180.
    AnimationCurve::Keyframe spreadKey(0.0f, 0.5f);
    source->GetCustomSpreadCurve().Assign(&spreadKey, &spreadKey + 1);
    source->PlayOneShot(*m_Clip3D, 1.0f);
    Manager().Update();
    ASSERT_EQ(1u, source->GetOneShots().size());
    float spread = -1.0f;
    source->GetOneShots()[0]->channel->get3DSpread(&spread);
    EXPECT_EQ(0.0f, spread);

    AudioSource* withClip = PlayingSourceAt(Vector3f(0.0f, 0.0f, 1.0f), m_Clip3D);
    withClip->GetCustomSpreadCurve().Assign(&spreadKey, &spreadKey + 1);
    Manager().Update();
    withClip->GetMainChannel()->get3DSpread(&spread);
    EXPECT_FLOAT_EQ(180.0f, spread);
}

TEST_F(Audio3DTest, VelocityComesFromThePositionChangeOrTheSourcesOwnBody)
{
    // A body on an ancestor: the fixed step updates the source, which takes its velocity from
    // its own position change (the body query looks at its own GameObject only).
    GameObject* parent = NewObject("parent");
    ASSERT_NE(nullptr, AddComponent(*parent, kRigidbodyClassID));
    AudioSource* source = NewSource(m_Clip3D);
    source->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
    source->Play();
    Manager().Update();
    // Mode 1 means that the source follows FixedUpdate, and mode 2, seen further down, that it
    // follows the frame update. The body on the parent is what selects 1 here.
    EXPECT_EQ(1, source->GetVelocityUpdateMode());
    source->QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    Manager().Update();
    // Starting from 9 shows that the kit really filled in the values, as neither 0 nor 1 could be
    // left over.
    FMOD::VECTOR position = {9, 9, 9}, velocity = {9, 9, 9};
    source->GetMainChannel()->get3DAttributes(&position, &velocity);
    EXPECT_EQ(0.0f, position.x) << "the frame update leaves a fixed-step source alone";
    Manager().FixedUpdate();
    source->GetMainChannel()->get3DAttributes(&position, &velocity);
    EXPECT_EQ(1.0f, position.x);
    ASSERT_GT(m_Time->GetInvDeltaTime(), 0.0f);
    // The source moved 1 unit along x between its two fixed updates, so its velocity is 1 times
    // the inverse frame time.
    EXPECT_FLOAT_EQ(m_Time->GetInvDeltaTime(), velocity.x);

    // A source without a body anywhere updates per frame; standing still it has no velocity.
    AudioSource* still = PlayingSourceAt(Vector3f(0.0f, 0.0f, 2.0f), m_Clip3D);
    // A second update after the one in PlayingSourceAt: the position is the same in both, so the
    // change and with it the velocity are 0.
    Manager().Update();
    EXPECT_EQ(2, still->GetVelocityUpdateMode());
    still->GetMainChannel()->get3DAttributes(&position, &velocity);
    EXPECT_EQ(0.0f, velocity.x);
    EXPECT_EQ(0.0f, velocity.z);
}

TEST_F(Audio3DTest, FinishedOneShotsArePrunedAndADroppedMainChannelIsForgotten)
{
    AudioClip* shortClip = NewClip(AudioKit::EncodeWav16(ConstantSignal(100, 0.5f).data(), 100, 1, 44100),
                                   AudioClip::kDecompressOnLoad, true);
    AudioSource* source = PlayingSourceAt(Vector3f(0.0f, 0.0f, 1.0f), m_Clip3D);
    source->PlayOneShot(*shortClip, 1.0f);
    source->PlayOneShot(*m_Clip3D, 1.0f);
    // 1024 frames run past the end of the 100-sample clip but not of the 20000-sample one. The
    // finished one-shot leaves the list in the manager update that follows, not during the render.
    Render(1024);
    Manager().Update();
    ASSERT_EQ(1u, source->GetOneShots().size()) << "the finished one-shot goes, the other stays";
    EXPECT_EQ(m_Clip3D, source->GetOneShots()[0]->clip);

    // The kit drops the main channel (result 36): the source forgets it, and with its last
    // one-shot stopped too it leaves the playing list.
    source->GetMainChannel()->stop();
    Manager().Update();
    EXPECT_EQ(nullptr, source->GetMainChannel());
    EXPECT_FALSE(source->HasScheduledStart());
    source->GetOneShots()[0]->channel->stop();
    Manager().Update();
    EXPECT_TRUE(source->GetOneShots().empty());
}

TEST_F(Audio3DTest, AStillListenerReportsNoVelocityAndItsUnitAxes)
{
    AudioListener* listener = NewListener(Vector3f(1.0f, 2.0f, 3.0f));
    Transform* transform = listener->QueryComponent<Transform>();
    // Turned a quarter about y: forward is +x.
    transform->SetRotation(Quaternionf(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));
    Manager().Update();
    Tick(0.02);
    // The second update finds the listener where the first one left it, which makes the velocity
    // exactly 0.
    Manager().Update();
    FMOD::VECTOR position, velocity, forward, up;
    Manager().GetSystem()->get3DListenerAttributes(0, &position, &velocity, &forward, &up);
    EXPECT_EQ(2.0f, position.y);
    EXPECT_EQ(0.0f, velocity.x);
    EXPECT_EQ(0.0f, velocity.y);
    EXPECT_EQ(0.0f, velocity.z);
    EXPECT_NEAR(1.0f, forward.x, 1e-5f);
    EXPECT_NEAR(0.0f, forward.z, 1e-5f);
    EXPECT_NEAR(1.0f, up.y, 1e-5f);
    EXPECT_EQ(2, listener->GetVelocityUpdateMode());

    // Moves 1 unit along z with no further Tick, so the frame time is unchanged and the velocity
    // equals its inverse.
    transform->SetPosition(Vector3f(1.0f, 2.0f, 4.0f));
    Manager().Update();
    Manager().GetSystem()->get3DListenerAttributes(0, nullptr, &velocity, nullptr, nullptr);
    EXPECT_FLOAT_EQ(m_Time->GetInvDeltaTime(), velocity.z);
}

TEST_F(Audio3DTest, WithTwoListenersTheKitHearsTheLastAndSourcesMeasureToTheFirst)
{
    NewListener(Vector3f(0.0f, 0.0f, 0.0f));
    // Stands exactly where the source will be. Measured from this listener the distance would be 0
    // and the pan level 0; measured from the first it is 50 of 100, so the curve is read at 0.5.
    NewListener(Vector3f(0.0f, 0.0f, 50.0f));
    AudioSource* source = NewSource(m_Clip3D);
    AnimationCurve::Keyframe keys[] = {AnimationCurve::Keyframe(0.0f, 0.0f), AnimationCurve::Keyframe(1.0f, 1.0f)};
    source->GetCustomPanLevelCurve().Assign(keys, keys + 2);
    source->SetMaxDistance(100.0f);
    source->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 50.0f));
    source->Play();
    Manager().Update();
    EXPECT_EQ(50.0f, KitListenerPosition().z);
    float panLevel = -1.0f;
    source->GetMainChannel()->get3DPanLevel(&panLevel);
    EXPECT_NEAR(source->GetCustomPanLevelCurve().Evaluate(0.5f), panLevel, 1e-6f) << "50 m from the first listener";
    EXPECT_GT(panLevel, 0.0f);
}

TEST_F(Audio3DTest, ADisabledListenerLeavesTheKitWhereItWas)
{
    AudioListener* listener = NewListener(Vector3f(0.0f, 0.0f, 7.0f));
    Manager().Update();
    EXPECT_EQ(listener, Manager().GetFirstListener());
    listener->SetEnabled(false);
    EXPECT_EQ(nullptr, Manager().GetFirstListener());
    // Moved after being disabled: the kit must keep 7, the last position sent while the listener
    // was enabled, and not pick up 1.
    listener->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 1.0f));
    Manager().Update();
    EXPECT_EQ(7.0f, KitListenerPosition().z);
}
} // namespace
