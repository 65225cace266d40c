// Script audio filters from the native side: a filter over a native script in the master chain,
// so the mixer-thread rules hold without a managed runtime: bounded pieces, pass-through when
// the script fails or is disabled, one error and a bypass when the thread cannot attach, and a
// release that waits for the mixer.
#include "Tests/Audio/AudioTestEnvironment.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Scales its piece, or fails as told; records what it was handed.
class NativeScript : public AudioFilterScript
{
public:
    struct Record
    {
        std::atomic<int> calls{0};
        std::atomic<int> largestPiece{0};
        std::atomic<int> oddPieces{0};
        std::atomic<long> floats{0};
    };
    NativeScript(int capacity, float scale, Result result, std::shared_ptr<Record> record)
        : m_Capacity(capacity), m_Scale(scale), m_Result(result), m_Record(std::move(record)),
          m_Scratch(new float[size_t(capacity)])
    {
    }
    int GetCapacity() const override { return m_Capacity; }
    Result Process(const float* in, float* out, int count, int channels) override
    {
        Record& record = *m_Record;
        ++record.calls;
        record.floats += count;
        record.largestPiece = std::max(record.largestPiece.load(), count);
        if (count % channels)
            ++record.oddPieces;
        // Works through memory of its own, so that a read after the filter went is seen.
        for (int i = 0; i < count; ++i)
            m_Scratch[size_t(i)] = in[i] * m_Scale;
        if (m_Result != kProcessed)
            return m_Result;
        std::copy_n(m_Scratch.get(), count, out);
        return kProcessed;
    }

private:
    int m_Capacity;
    float m_Scale;
    Result m_Result;
    std::shared_ptr<NativeScript::Record> m_Record;
    std::unique_ptr<float[]> m_Scratch;
};

class FilterTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        StartedManager();
        AudioSource* source = NewSource(NewWavClip(ConstantSignal(200000, 0.5f), 1));
        source->SetLoop(true);
        source->Play();
        Manager().Update();
    }
    // A filter on the master chain, enabled.
    std::unique_ptr<AudioCustomFilter> MasterFilter(int capacity, float scale, AudioFilterScript::Result result,
                                                    std::shared_ptr<NativeScript::Record> record)
    {
        std::unique_ptr<AudioCustomFilter> filter(
            new AudioCustomFilter(nullptr, std::unique_ptr<AudioFilterScript>(new NativeScript(capacity, scale, result, record))));
        EXPECT_NE(nullptr, filter->GetDSP());
        if (filter->GetDSP())
        {
            EXPECT_EQ(FMOD::OK, Manager().GetMasterGroup()->addDSP(filter->GetDSP()));
        }
        filter->SetEnabled(true);
        return filter;
    }
    const float m_Dry = Quantised16(0.5f);
};

TEST_F(FilterTest, ABlockLargerThanTheScriptsArrayGoesInPiecesOfWholeFrames)
{
    auto record = std::make_shared<NativeScript::Record>();
    auto filter = MasterFilter(101, 0.5f, AudioFilterScript::kProcessed, record);
    std::vector<float> out = Render(2048);
    EXPECT_EQ(4096, record->floats.load()) << "two 1024-frame stereo blocks";
    EXPECT_LE(record->largestPiece.load(), 101);
    EXPECT_EQ(100, record->largestPiece.load()) << "whole frames: 50 of them";
    EXPECT_EQ(0, record->oddPieces.load());
    for (size_t i : {size_t(0), size_t(99), size_t(100), size_t(4095)})
        EXPECT_FLOAT_EQ(m_Dry * 0.5f, out[i]) << i;
}

TEST_F(FilterTest, AFailingOrDisabledFilterPassesItsInputThrough)
{
    struct Case
    {
        const char* name;
        AudioFilterScript::Result result;
        bool enabled;
        bool called;
    } cases[] = {{"script threw", AudioFilterScript::kFailed, true, true},
                 {"disabled", AudioFilterScript::kProcessed, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto record = std::make_shared<NativeScript::Record>();
        auto filter = MasterFilter(4096, 0.0f, c.result, record);
        filter->SetEnabled(c.enabled);
        bool bypass = false;
        filter->GetDSP()->getBypass(&bypass);
        EXPECT_EQ(!c.enabled, bypass);
        std::vector<float> out = Render(1024);
        EXPECT_EQ(c.called, record->calls.load() > 0);
        EXPECT_FLOAT_EQ(m_Dry, out[0]) << "the input, neither silence nor the script's partial output";
        EXPECT_FLOAT_EQ(m_Dry, out[2047]);
    }
}

TEST_F(FilterTest, AThreadThatCannotAttachBypassesTheFilterWithOneError)
{
    auto record = std::make_shared<NativeScript::Record>();
    LogCapture capture;
    auto filter = MasterFilter(4096, 0.0f, AudioFilterScript::kNotAttached, record);
    std::vector<float> out = Render(3072);
    EXPECT_EQ(1, record->calls.load()) << "bypassed after the first block";
    EXPECT_EQ(1u, capture.CountMatching(ErrorSeverity(), "could not attach to the scripting runtime"));
    bool bypass = false;
    filter->GetDSP()->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    EXPECT_FLOAT_EQ(m_Dry, out[0]);
    EXPECT_FLOAT_EQ(m_Dry, out[2 * 3071]);
}

TEST_F(FilterTest, DestroyingFiltersWhileTheMixerRunsWaitsForTheRead)
{
    std::atomic<bool> stop{false};
    FMOD::System* system = Manager().GetSystem();
    std::thread renderer([&] {
        std::vector<float> block(2 * 256);
        while (!stop.load())
            system->renderFrames(256, block.data());
    });
    auto record = std::make_shared<NativeScript::Record>();
    for (int i = 0; i < 1000; ++i)
    {
        auto filter = MasterFilter(512, 0.5f, AudioFilterScript::kProcessed, record);
        // Destroy as soon as a read of this filter has begun: the release meets it under way.
        const int before = record->calls.load();
        for (int spin = 0; spin < 100000 && record->calls.load() == before; ++spin)
            std::this_thread::yield();
        filter.reset();
    }
    stop.store(true);
    renderer.join();
    int chain = -1;
    Manager().GetMasterGroup()->getNumDSPs(&chain);
    EXPECT_EQ(0, chain) << "every released unit left the chain";
    EXPECT_GE(record->calls.load(), 1000) << "every filter was read while it lived";
}

// Holds its read until let go, as a script does while the runtime collects garbage.
class HeldScript : public AudioFilterScript
{
public:
    struct State
    {
        std::atomic<int> entered{0};
        std::atomic<int> returned{0};
        std::atomic<bool> letGo{false};
    };
    explicit HeldScript(std::shared_ptr<State> state) : m_State(std::move(state)) {}
    int GetCapacity() const override { return 4096; }
    Result Process(const float* in, float* out, int count, int) override
    {
        ++m_State->entered;
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!m_State->letGo && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::copy_n(in, count, out);
        ++m_State->returned;
        return kProcessed;
    }

private:
    std::shared_ptr<State> m_State;
};

TEST_F(FilterTest, AScriptFilterHeldInItsReadDoesNotHoldUpTheMainThread)
{
    auto state = std::make_shared<HeldScript::State>();
    std::unique_ptr<AudioCustomFilter> filter(
        new AudioCustomFilter(nullptr, std::unique_ptr<AudioFilterScript>(new HeldScript(state))));
    ASSERT_NE(nullptr, filter->GetDSP());
    ASSERT_EQ(FMOD::OK, Manager().GetMasterGroup()->addDSP(filter->GetDSP()));
    filter->SetEnabled(true);
    FMOD::System* system = Manager().GetSystem();
    std::thread mixer([&] { system->renderFrames(1024, nullptr); });
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (state->entered.load() == 0 && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (state->entered.load() == 0)
    {
        ADD_FAILURE() << "the mixer never reached the filter";
        state->letGo = true;
        mixer.join();
        return;
    }

    // A frame's audio work on this (the main) thread: a new sound, the manager's update. Were
    // they to wait for the filter, they would come back only once its bound ran out.
    AudioSource* source = NewSource(NewWavClip(ConstantSignal(1000, 0.25f), 1));
    source->SetVolume(0.5f);
    source->Play();
    Manager().Update();
    const int returnedMeanwhile = state->returned.load();
    state->letGo = true;
    mixer.join();
    EXPECT_EQ(0, returnedMeanwhile) << "the main thread waited for the script filter";
    filter.reset();
}
} // namespace
