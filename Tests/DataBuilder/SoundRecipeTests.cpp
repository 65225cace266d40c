// The synthesised sounds of the content's recipes: the engine loop is whole periods of its
// harmonic wave, an impact stays under its exponential decay, a melody's notes sound at their
// frequencies for their lengths with silent rests, and a recipe of the wrong shape names its field.
// Values are checked against the formulas computed here, within the 16-bit quantisation of WAV.
#include "Tools/DataBuilder/AudioClipImporter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const double kQuantum = 1.0 / 32767.0;

// Builds a recipe text into mono samples in [-1, 1], decoded from the WAV's data chunk; empty with
// the builder's error when it refuses the recipe.
std::vector<double> Build(const std::string& recipe, std::string* error = nullptr)
{
    char path[] = "/tmp/mirel-sound-recipe-XXXXXX";
    const int descriptor = mkstemp(path);
    EXPECT_GE(descriptor, 0);
    close(descriptor);
    std::ofstream(path) << recipe;
    std::vector<uint8_t> bytes;
    int type = 0;
    std::string message;
    const bool built = BuildSoundFromRecipe(path, bytes, type, message);
    std::remove(path);
    if (error)
        *error = message;
    std::vector<double> samples;
    if (!built)
        return samples;
    // RIFF chunks after the 12-byte header; the samples are in "data" as 16-bit little-endian.
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        uint32_t size = 0;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (std::memcmp(&bytes[at], "data", 4) == 0)
        {
            for (size_t i = at + 8; i + 1 < at + 8 + size && i + 1 < bytes.size(); i += 2)
                samples.push_back(int16_t(uint16_t(bytes[i] | (bytes[i + 1] << 8))) / 32767.0);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

double Harmonic(const std::vector<double>& amplitudes, double cycles)
{
    double value = 0.0, total = 0.0;
    for (size_t k = 0; k < amplitudes.size(); ++k)
    {
        value += amplitudes[k] * std::sin(2.0 * M_PI * double(k + 1) * cycles);
        total += amplitudes[k];
    }
    return value / total;
}

TEST(SoundRecipe, TheEngineLoopIsWholePeriodsOfItsHarmonicWave)
{
    // 110 Hz at 44.1 kHz is 400.9 samples a period: 0.5 s rounds to 55 periods in 22,050 samples.
    const std::vector<double> samples =
        Build(R"({"kind": "engine", "seconds": 0.5, "frequency": 110, "harmonics": [1, 0.5, 0.25], "amplitude": 0.8})");
    ASSERT_EQ(22050u, samples.size());
    const std::vector<double> harmonics = {1, 0.5, 0.25};
    double largest = 0.0;
    for (size_t f = 0; f < samples.size(); ++f)
    {
        const double expected = 0.8 * Harmonic(harmonics, 55.0 * double(f) / 22050.0);
        ASSERT_NEAR(expected, samples[f], 1.5 * kQuantum) << "sample " << f;
        largest = std::max(largest, std::fabs(samples[f]));
    }
    // Looping: the sample after the last is the first, so the step across the seam is as small
    // as a step anywhere in the wave.
    double steepest = 0.0;
    for (size_t f = 1; f < samples.size(); ++f)
        steepest = std::max(steepest, std::fabs(samples[f] - samples[f - 1]));
    EXPECT_LE(std::fabs(samples.front() - samples.back()), steepest);
    EXPECT_GT(largest, 0.5);
}

TEST(SoundRecipe, AnImpactStaysUnderItsDecayAndStartsLoud)
{
    const std::vector<double> samples =
        Build(R"({"kind": "impact", "seconds": 0.4, "frequency": 70, "decay": 0.05, "noise": 0.5, "amplitude": 0.9, "seed": 3})");
    ASSERT_EQ(17640u, samples.size());
    double early = 0.0, late = 0.0;
    for (size_t f = 0; f < samples.size(); ++f)
    {
        const double t = double(f) / 44100.0;
        ASSERT_LE(std::fabs(samples[f]), 0.9 * std::exp(-t / 0.05) + kQuantum) << "sample " << f;
        if (t < 0.02)
            early = std::max(early, std::fabs(samples[f]));
        else if (t >= 0.3)
            late = std::max(late, std::fabs(samples[f]));
    }
    EXPECT_GT(early, 0.3);
    EXPECT_LT(late, 0.9 * std::exp(-0.3 / 0.05) + kQuantum);
}

TEST(SoundRecipe, AMelodysNotesSoundAtTheirFrequenciesForTheirLengths)
{
    // A pure sine per note: 440 Hz for 0.25 s, a rest of 0.125 s, 660 Hz for 0.25 s.
    const std::vector<double> samples = Build(
        R"({"kind": "notes", "notes": [[440, 0.25], [0, 0.125], [660, 0.25]], "harmonics": [1], "decay": 10, "amplitude": 0.5})");
    ASSERT_EQ(size_t(std::lround(0.625 * 44100)), samples.size());
    struct Span
    {
        size_t first, end;
        double frequency;
    };
    const Span spans[] = {{0, 11025, 440}, {11025, 16538, 0}, {16538, 27563, 660}};
    for (const Span& span : spans)
    {
        for (size_t f = span.first; f < span.end; ++f)
        {
            const double t = double(f - span.first) / 44100.0;
            const double expected = span.frequency > 0 ? 0.5 * std::min(1.0, t / 0.01) * std::exp(-t / 10.0) *
                                                             std::sin(2.0 * M_PI * span.frequency * t)
                                                       : 0.0;
            ASSERT_NEAR(expected, samples[f], 1.5 * kQuantum) << "sample " << f << " of the note at " << span.frequency;
        }
    }
}

TEST(SoundRecipe, ARecipeOfTheWrongShapeNamesItsField)
{
    const struct
    {
        const char* recipe;
        const char* field;
    } cases[] = {
        {R"({"kind": "engine", "harmonics": []})", "'harmonics'"},
        {R"({"kind": "engine", "harmonics": [1, 2]})", "'harmonics'"},
        {R"({"kind": "engine", "frequency": 30000})", "'frequency'"},
        {R"({"kind": "impact", "decay": 0})", "'decay'"},
        {R"({"kind": "impact", "noise": 1.5})", "'noise'"},
        {R"({"kind": "notes"})", "'notes'"},
        {R"({"kind": "notes", "notes": [[440]]})", "'notes'"},
        {R"({"kind": "notes", "notes": [[440, 0]]})", "'notes'"},
        {R"({"kind": "notes", "notes": [[440, 40], [440, 30]]})", "'seconds'"},
        {R"({"kind": "chord"})", "'kind'"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_TRUE(Build(c.recipe, &error).empty()) << c.recipe;
        EXPECT_NE(std::string::npos, error.find(c.field)) << c.recipe << ": " << error;
    }
}
} // namespace
