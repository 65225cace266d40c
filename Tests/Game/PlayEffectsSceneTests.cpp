// The shipped play scene's effects in `mirel`, headless on a fixed frame time (the PlayEffects test
// scene includes the play scene's objects whole and adds a probe that logs every frame the world
// bounds of the truck's particle renderers, the effect pool's copies, the completion banner and the
// finish burst's sparks). A particle renderer's bounds enclose its live particles grown by half the
// diagonal of the largest; without particles they stand at the world's origin.
//
// The values the tests hold them to come from the scene's description
// (Content/Scenes/Play/PlayScene.include.json) and the first level's text
// (Content/Resources/Levels/Tutorial01.xml): its first tile is flat at height 0 from z 0 to 40,
// and the truck stands on it at z 6.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const double kFrameTime = 1.0 / 60.0;
const double kGroundY = 0.0;

// The exhaust's pipe, in the truck's space (the truck stands upright, facing +z).
const double kPipeY = 0.15, kPipeZ = -1.3;
// The boost blast: from 0.1 below the truck's middle (an ellipsoid 0.05 high), driven down at
// 9 units a second for its first 0.3 s, living 0.35 to 0.5 s, at most 0.4 across when born and
// growing by 0.6 of its size a second.
const double kBlastY = -0.1, kBlastHalfHeight = 0.05, kBlastSpeed = 9.0, kBlastMinLife = 0.35, kBlastMaxLife = 0.5,
             kBlastMaxSize = 0.4, kBlastGrow = 0.6;
// The dust: from 0.45 below the truck's middle (0.05 high), thrown up at 1.5 ± 0.6 units a second,
// pulled down at 6 units a second squared, living 1.2 to 1.6 s, at most 0.5 across when born and
// growing by half its size a second.
const double kDustY = -0.45, kDustHalfHeight = 0.05, kDustUp = 1.5, kDustUpRandom = 0.6, kDustPull = 6.0, kDustMinLife = 1.2,
             kDustMaxLife = 1.6, kDustMaxSize = 0.5, kDustGrow = 0.5;
const double kHalfDiagonal = 0.7071068;
// The pooled effect's clip: scale 0.02 at 0, 1.1 at 0.2 s, 0.02 at 0.6 s, straight between; it
// plays at height 3.4 in front of the HUD camera.
const double kEffectKeys[][2] = {{0.0, 0.02}, {0.2, 1.1}, {0.6, 0.02}};
const double kEffectY = 3.4;
// The completion banner drops from 8 to 2.3 in 0.5 s; its stars grow from 0.02 to 1 (through 1.25).
const double kBannerHidden = 8.0, kBannerShown = 2.3, kStarsHidden = 0.02, kStarsShown = 1.0;
// The finish gate (SpecialFinish at height 7, 6 high): its gauge runs from 4 to 10.
const double kGaugeBottom = 4.0, kGaugeTop = 10.0;
// The probe's frames: one pooled effect at 40, the truck's boost from 120.
const int kEffectFrame = 40, kBoostFrame = 120;

struct Box
{
    double centreZ = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
    // A renderer without particles stands at the origin.
    bool Empty() const
    {
        return std::abs(centreZ) < 1e-3 && std::abs(minY) < 1.0 && std::abs(maxY) < 1.0 && std::abs(minZ) < 1.0 && std::abs(maxZ) < 1.0;
    }
};

struct Frame
{
    int frame = 0;
    Box exhaust, boost, dust;
    int pooled = 0, playing = 0;
    double effectScale = 0, effectY = 0, truckY = 0, truckZ = 0, banner = 0, stars = 0;
    int sparks = 0;
    double timeScale = 1;
    // The parked menu's list panel, level panel, medal row and record panel x, along its width.
    double menu[4] = {0, 0, 0, 0};
    bool menuFound = false;
    // The menu's full-view fade: its alpha, and whether the play scene's fade sheet wears it.
    double fade = -1;
    int fadeWorn = -1;
};

Box ReadBox(const std::vector<std::string>& words, size_t at)
{
    Box box;
    box.centreZ = std::atof(words[at].c_str());
    box.minY = std::atof(words[at + 1].c_str());
    box.maxY = std::atof(words[at + 2].c_str());
    box.minZ = std::atof(words[at + 3].c_str());
    box.maxZ = std::atof(words[at + 4].c_str());
    return box;
}

std::vector<Frame> Frames(const std::string& output)
{
    std::vector<Frame> frames;
    // PlayEffects frame F exhaust 5 boost 5 dust 5 pool N playing P effect S Y truck Y Z banner B
    // stars S sparks K low scale T
    for (const std::vector<std::string>& w : LinesTagged(output, "PlayEffects"))
    {
        if (w.size() < 40)
            continue;
        Frame f;
        f.frame = std::atoi(w[2].c_str());
        f.exhaust = ReadBox(w, 4);
        f.boost = ReadBox(w, 10);
        f.dust = ReadBox(w, 16);
        f.pooled = std::atoi(w[22].c_str());
        f.playing = std::atoi(w[24].c_str());
        f.effectScale = std::atof(w[26].c_str());
        f.effectY = std::atof(w[27].c_str());
        f.truckY = std::atof(w[29].c_str());
        f.truckZ = std::atof(w[30].c_str());
        f.banner = w[32] == "none" ? -1e9 : std::atof(w[32].c_str());
        f.stars = w[34] == "none" ? -1e9 : std::atof(w[34].c_str());
        f.sparks = std::atoi(w[36].c_str());
        f.timeScale = std::atof(w[39].c_str());
        if (w.size() >= 45 && w[41] != "none")
        {
            f.menuFound = true;
            for (int i = 0; i < 4; ++i)
                f.menu[i] = std::atof(w[41 + size_t(i)].c_str());
        }
        if (w.size() >= 48 && w[46] != "none")
        {
            f.fade = std::atof(w[46].c_str());
            f.fadeWorn = std::atoi(w[47].c_str());
        }
        frames.push_back(f);
    }
    return frames;
}

// The straight-line clip value at time t.
double EffectScaleAt(double t)
{
    if (t <= kEffectKeys[0][0])
        return kEffectKeys[0][1];
    for (int i = 1; i < 3; ++i)
        if (t <= kEffectKeys[i][0])
        {
            const double s = (t - kEffectKeys[i - 1][0]) / (kEffectKeys[i][0] - kEffectKeys[i - 1][0]);
            return kEffectKeys[i - 1][1] + s * (kEffectKeys[i][1] - kEffectKeys[i - 1][1]);
        }
    return kEffectKeys[2][1];
}

MirelRun RunEffects(int frames, const std::string& environment)
{
    MirelRun run;
    char folder[] = "/tmp/mirel-playeffects-XXXXXX";
    if (!mkdtemp(folder))
        return run;
    const fs::path data = fs::path(folder) / "Data";
    LinkTestSceneData(fs::path(MIREL_TEST_DATA) / "PlayEffects", data, true);
    run = RunMirelHeadless(data.string(), frames, folder, "MIREL_FRAME_TIME=0.0166667 SDL_AUDIODRIVER=dummy " + environment);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return run;
}

class PlayEffectsScene : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Run = new MirelRun(RunEffects(300, "PLAY_EFFECTS_PROBE=run"));
        s_Frames = new std::vector<Frame>(Frames(s_Run->output));
    }
    static void TearDownTestSuite()
    {
        delete s_Run;
        delete s_Frames;
        s_Run = nullptr;
        s_Frames = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ(0, s_Run->status) << s_Run->output;
        EXPECT_EQ(std::string::npos, s_Run->output.find("Exception")) << s_Run->output;
        ASSERT_GE(s_Frames->size(), 300u) << s_Run->output;
    }
    static const Frame& At(int frame) { return (*s_Frames)[size_t(frame - 1)]; }

    static MirelRun* s_Run;
    static std::vector<Frame>* s_Frames;
};
MirelRun* PlayEffectsScene::s_Run = nullptr;
std::vector<Frame>* PlayEffectsScene::s_Frames = nullptr;
} // namespace

// The exhaust puffs from the pipe at the truck's back from the first frames on: its particles lie
// behind the truck's back and rise above the pipe as they drift.
TEST_F(PlayEffectsScene, TheExhaustPuffsBehindTheTruckAndRises)
{
    for (int frame = 60; frame < kBoostFrame; frame += 10)
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const Frame& f = At(frame);
        ASSERT_FALSE(f.exhaust.Empty());
        const double pipeZ = f.truckZ + kPipeZ, pipeY = f.truckY + kPipeY;
        EXPECT_LT(f.exhaust.maxZ, f.truckZ) << "nothing ahead of the truck's middle";
        EXPECT_LT(f.exhaust.minZ, pipeZ - 0.5) << "puffs drift back from the pipe";
        EXPECT_GT(f.exhaust.maxY, pipeY + 0.5) << "puffs rise above the pipe";
        EXPECT_GT(f.exhaust.minY, pipeY - 1.0) << "nothing falls from the pipe";
    }
}

// Until the boost starts its blast and its dust have no particles; once it runs, the blast driven
// down at the ground and the dust falling back onto it are stopped by the ground, although each
// would have passed below it in its shortest life without the particle collider.
TEST_F(PlayEffectsScene, TheBoostBlastAndItsDustAreStoppedByTheGround)
{
    for (int frame = 2; frame <= kBoostFrame; frame += 10)
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_TRUE(At(frame).boost.Empty());
        EXPECT_TRUE(At(frame).dust.Empty());
    }
    const double truckY = At(kBoostFrame).truckY;
    // The highest a blast particle and a dust particle could be at the end of the shortest life,
    // flying free.
    const double blastFree = truckY + kBlastY + kBlastHalfHeight - kBlastSpeed * std::min(kBlastMinLife, 0.3);
    const double dustUp = kDustUp + kDustUpRandom;
    const double dustFree = truckY + kDustY + kDustHalfHeight + dustUp * kDustMinLife - 0.5 * kDustPull * kDustMinLife * kDustMinLife;
    ASSERT_LT(blastFree, kGroundY - 1.0);
    ASSERT_LT(dustFree, kGroundY - 1.0);

    // A particle resting on the ground has its centre above it; the bounds reach below by half
    // the diagonal of the largest particle, grown through its longest life.
    const double blastReach = kHalfDiagonal * kBlastMaxSize * std::exp(kBlastGrow * kBlastMaxLife);
    const double dustReach = kHalfDiagonal * kDustMaxSize * std::exp(kDustGrow * kDustMaxLife);
    ASSERT_GT(kGroundY - blastReach, blastFree + 1.0);
    ASSERT_GT(kGroundY - dustReach, dustFree + 0.5);
    int blastFrames = 0, dustFrames = 0;
    for (int frame = kBoostFrame + 2; frame <= 300; ++frame)
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const Frame& f = At(frame);
        if (!f.boost.Empty())
        {
            ++blastFrames;
            EXPECT_GT(f.boost.minY, kGroundY - blastReach - 0.02);
            EXPECT_GT(f.boost.maxZ, f.truckZ - 2.5);
        }
        if (!f.dust.Empty())
        {
            ++dustFrames;
            EXPECT_GT(f.dust.minY, kGroundY - dustReach - 0.02);
        }
    }
    // Both emit for the whole boost (five seconds, longer than the rest of the run).
    EXPECT_GE(blastFrames, 300 - kBoostFrame - 5);
    EXPECT_GE(dustFrames, 300 - kBoostFrame - 10);
}

// The effect pool holds its two copies from the first frame; the effect played at frame 40 runs
// its clip once, beside the HUD's counter, scaled as the clip's straight keys give, then rests.
TEST_F(PlayEffectsScene, ThePooledEffectPlaysItsClipOnceBesideTheCounter)
{
    for (const Frame& f : *s_Frames)
        ASSERT_EQ(2, f.pooled) << "frame " << f.frame;
    for (int frame = 1; frame <= kEffectFrame; ++frame)
        EXPECT_EQ(0, At(frame).playing) << "frame " << frame;
    // The clip starts in the frame after the probe's 40th (the probe counts in LateUpdate).
    double peak = 0;
    int peakFrame = 0;
    for (int n = 1; n <= 34; ++n)
    {
        const Frame& f = At(kEffectFrame + n);
        SCOPED_TRACE("frame " + std::to_string(f.frame));
        EXPECT_EQ(1, f.playing);
        // The clip's first sample is taken in the frame after the one it starts in.
        if (n > 1)
        {
            EXPECT_NEAR(kEffectY, f.effectY, 1e-3);
        }
        const double early = EffectScaleAt((n - 1) * kFrameTime), late = EffectScaleAt(n * kFrameTime);
        EXPECT_GE(f.effectScale, std::min(early, late) - 0.02);
        EXPECT_LE(f.effectScale, std::max(early, late) + 0.02);
        if (f.effectScale > peak)
        {
            peak = f.effectScale;
            peakFrame = f.frame;
        }
    }
    EXPECT_NEAR(1.1, peak, 0.05);
    EXPECT_NEAR(kEffectFrame + 0.2 / kFrameTime, peakFrame, 1.5);
    for (int frame = kEffectFrame + 40; frame <= 300; ++frame)
    {
        EXPECT_EQ(0, At(frame).playing) << "frame " << frame;
        EXPECT_NEAR(0.02, At(frame).effectScale, 1e-3) << "frame " << frame;
    }
}

// The committed drive of the first level through its finish: as the level is completed the banner
// drops in and, later, its stars grow; the finish gate bursts into as many sparks as the truck's
// height on its gauge gives, and every spark removes itself once its particles are gone.
TEST(PlayEffectsDrive, CompletingTheLevelDropsTheBannerGrowsTheStarsAndBurstsTheFinish)
{
    if (TestProfileName() != "ipad")
        GTEST_SKIP() << "the drive is written for the iPad's touch zones (a desktop has none)";
    const std::string input = std::string(MIREL_SOURCE_FIXTURES) + "/Drives/Tutorial01.input";
    const MirelRun run = RunEffects(1400, "MIREL_VERBOSE=1 MIREL_INPUT='" + input + "'");
    ASSERT_EQ(0, run.status) << run.output;
    ASSERT_NE(std::string::npos, run.output.find("LevelController: 'Tutorial01' complete at")) << run.output;
    const std::vector<Frame> frames = Frames(run.output);
    ASSERT_GE(frames.size(), 1400u) << run.output;

    // The completion's frame: the first on which the banner has left its hidden height.
    size_t complete = 0;
    while (complete < frames.size() && std::abs(frames[complete].banner - kBannerHidden) < 1e-3)
        ++complete;
    ASSERT_LT(complete, frames.size()) << "the banner never moved";
    ASSERT_GT(complete, 300u) << "the banner moved before the finish";
    for (size_t i = 0; i < complete; ++i)
    {
        ASSERT_EQ(0, frames[i].sparks) << "frame " << frames[i].frame;
        ASSERT_NEAR(kStarsHidden, frames[i].stars, 1e-3) << "frame " << frames[i].frame;
    }
    // The banner comes down and stays; the stars wait, then grow to their size.
    bool bannerShown = false, starsShown = false;
    size_t starsStart = 0;
    for (size_t i = complete; i < frames.size() && frames[i].banner > -1e8; ++i)
    {
        EXPECT_LE(frames[i].banner, kBannerHidden + 1e-3);
        EXPECT_GE(frames[i].banner, kBannerShown - 1e-3);
        if (std::abs(frames[i].banner - kBannerShown) < 1e-3)
            bannerShown = true;
        if (starsStart == 0 && frames[i].stars > kStarsHidden + 1e-3)
            starsStart = i;
        if (std::abs(frames[i].stars - kStarsShown) < 1e-3)
            starsShown = true;
    }
    EXPECT_TRUE(bannerShown);
    EXPECT_TRUE(starsShown);
    // The stars start 1.5 s of game time after the banner: game time slows to a stop after the
    // finish, so at least 1.5 s of frames pass.
    ASSERT_GT(starsStart, complete);
    double gameTime = 0;
    for (size_t i = complete; i < starsStart; ++i)
        gameTime += kFrameTime * frames[i].timeScale;
    EXPECT_NEAR(1.5, gameTime, 0.1);

    // The burst: the truck's height on the gauge, times 20, cut down, at most 15.
    const double truckY = frames[complete - 1].truckY;
    const int expected = std::clamp(int(std::floor((truckY - kGaugeBottom) / (kGaugeTop - kGaugeBottom) * 20.0)), 0, 15);
    ASSERT_GT(expected, 0);
    int most = 0;
    for (const Frame& f : frames)
        most = std::max(most, f.sparks);
    EXPECT_EQ(expected, most);
    EXPECT_EQ(0, frames.back().sparks) << "the sparks removed themselves";

    // The menu prefab (Content/Resources/GameResources.resources.json): its panels rest at list
    // x 12, level panel, medal row and record panel x 0, and its parking records move each 400
    // along the menu's width while it is parked beside the level, out of the level's cameras; the
    // completion makes the menu from its prefab and slides each back to rest within a second, the
    // last starting 4.05 s after it. The frame after the menu is made it stands parked.
    const double parked[4] = {12 + 400, 0 + 400, 0 + 400, 0 + 400};
    const double rest[4] = {12, 0, 0, 0};
    size_t made = complete;
    while (made < frames.size() && !frames[made].menuFound)
        ++made;
    ASSERT_LT(made + 1, frames.size()) << "the menu was never made";
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(parked[k], frames[made + 1].menu[k], 1e-3) << "frame " << frames[made + 1].frame << " panel " << k;
    ASSERT_LT(complete + size_t(6.0 / kFrameTime), frames.size());
    for (size_t i = complete + size_t(6.0 / kFrameTime); i < frames.size(); i += 10)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(rest[k], frames[i].menu[k], 1e-3) << "frame " << frames[i].frame << " panel " << k;

    // The full-view fade: clear while parked; a little over 3.3 s of real time after the finish
    // (two waits of the completion) it darkens by 3 alpha a second to black, which it stays. The
    // play scene's sheet in front of its camera wears the menu's overlay.
    size_t fadeStart = made + 1;
    while (fadeStart < frames.size() && frames[fadeStart].fade < 0.01)
        ++fadeStart;
    ASSERT_LT(fadeStart, frames.size()) << "the view never faded";
    EXPECT_GE(double(fadeStart - complete) * kFrameTime, 3.3 - 0.05);
    EXPECT_LE(double(fadeStart - complete) * kFrameTime, 3.8);
    size_t black = fadeStart;
    while (black < frames.size() && frames[black].fade < 0.99)
        ++black;
    ASSERT_LT(black, frames.size()) << "the view never turned black";
    EXPECT_NEAR(1.0 / 3.0 / kFrameTime, double(black - fadeStart), 2.5);
    for (size_t i = made + 1; i < frames.size(); ++i)
    {
        SCOPED_TRACE("frame " + std::to_string(frames[i].frame));
        ASSERT_EQ(1, frames[i].fadeWorn);
        if (i < fadeStart)
        {
            EXPECT_NEAR(0.0, frames[i].fade, 1e-3);
        }
        else if (i > black)
        {
            EXPECT_NEAR(1.0, frames[i].fade, 1e-3);
        }
    }
}
