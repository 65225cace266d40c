/*
 * Turns a JSON sound recipe into encoded audio and stores it in an AudioClip. A recipe either
 * names a sound file, whose bytes are taken unchanged, or describes a signal: one channel is
 * synthesised, spread over the interleaved channels and encoded as WAV or Ogg Vorbis. The helpers
 * report bad input by throwing, and BuildSoundFromRecipe turns each standard exception into false
 * with an error text. Noise comes from a seeded generator whose state lives in one synthesis call,
 * so a recipe gives the same noise on each build.
 */
#include "Tools/DataBuilder/AudioClipImporter.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/AudioKit/AudioEncoders.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace
{
using nlohmann::json;

// One recipe field of a kind, or the default; a field of the wrong kind is an error.
double Number(const json& recipe, const char* name, double fallback)
{
    if (!recipe.contains(name))
        return fallback;
    // Only an absent field gets the default; one that is present but null is refused.
    if (!recipe[name].is_number())
        throw std::runtime_error(std::string("field '") + name + "' must be a number");
    return recipe[name].get<double>();
}

// The harmonic amplitudes of a recipe ("harmonics": [a1, a2, ...], the fundamental first), or the
// default; every amplitude must lie in [0, 1].
std::vector<double> Harmonics(const json& recipe, std::vector<double> fallback)
{
    if (!recipe.contains("harmonics"))
        return fallback;
    const json& list = recipe["harmonics"];
    if (!list.is_array() || list.empty() || list.size() > 32)
        throw std::runtime_error("field 'harmonics' must be a list of 1 to 32 numbers");
    std::vector<double> amplitudes;
    for (const json& a : list)
    {
        if (!a.is_number() || !(a.get<double>() >= 0.0 && a.get<double>() <= 1.0))
            throw std::runtime_error("field 'harmonics' must hold numbers in [0, 1]");
        amplitudes.push_back(a.get<double>());
    }
    return amplitudes;
}

// A sum of harmonics of the fundamental at phase `cycles` (in periods), scaled so that its peak
// stays within 1 whatever the amplitudes.
double HarmonicWave(const std::vector<double>& amplitudes, double cycles)
{
    // Each sine is at most 1 in size, so dividing by the sum of the amplitudes bounds the result.
    // For {1.0, 0.5, 0.25} at a quarter period the sines are 1, 0 and -1, giving 0.75 / 1.75,
    // about 0.43.
    double value = 0.0, total = 0.0;
    for (size_t k = 0; k < amplitudes.size(); ++k)
    {
        value += amplitudes[k] * std::sin(2.0 * M_PI * double(k + 1) * cycles);
        total += amplitudes[k];
    }
    // Harmonics accepts a list of zeros; that gives silence here instead of 0 / 0.
    return total > 0.0 ? value / total : 0.0;
}

// The fixed-seed white noise of the recipes, in [-1, 1).
double NextNoise(uint32_t& state)
{
    // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on. The state is updated in
    // place, so each call moves on by one value.
    state = state * 1664525u + 1013904223u;
    // The upper 24 bits are scaled to [0, 2) and shifted down by 1. Seed 1 steps to 1015568748,
    // which shifts to 3967065 and gives about -0.527.
    return double(state >> 8) / double(1 << 23) - 1.0;
}

// The recipe's samples of one channel. Tone: a sine; sweep: a sine gliding linearly from
// "frequency" to "endFrequency"; noise: a fixed-seed white noise; engine: a loop of whole periods
// of a harmonic wave (its length rounded to whole periods, so a looping source never clicks);
// impact: noise ("noise" of the mix) and a low sine under one exponential decay ("decay"
// seconds); notes: a melody ("notes": [[frequency, seconds], ...], frequency 0 a rest), each note
// a harmonic wave that rises over 10 ms and then decays exponentially ("decay" seconds).
std::vector<double> SynthesiseChannel(const json& recipe, int rate)
{
    const std::string kind = recipe.value("kind", std::string("tone"));
    double seconds = Number(recipe, "seconds", 0.5);
    const double frequency = Number(recipe, "frequency", 440.0);
    // A sweep without "endFrequency" stays at its start frequency.
    const double endFrequency = Number(recipe, "endFrequency", frequency);
    uint32_t noise = uint32_t(Number(recipe, "seed", 1.0));
    std::vector<std::pair<double, double>> notes;
    if (kind == "notes")
    {
        if (!recipe.contains("notes") || !recipe["notes"].is_array() || recipe["notes"].empty())
            throw std::runtime_error("field 'notes' must be a list of [frequency, seconds] pairs");
        // The length of a melody is the sum of its notes and replaces any "seconds" given: [[440,
        // 0.25], [0, 0.25]] lasts 0.5 s. The limit of 60 s below then applies to the sum.
        seconds = 0.0;
        for (const json& note : recipe["notes"])
        {
            if (!note.is_array() || note.size() != 2 || !note[0].is_number() || !note[1].is_number() ||
                !(note[0].get<double>() >= 0.0 && note[0].get<double>() < rate / 2.0) ||
                !(note[1].get<double>() > 0.0 && note[1].get<double>() <= 60.0))
                throw std::runtime_error("field 'notes' must hold [frequency below half the rate, seconds in (0, 60]] pairs");
            notes.emplace_back(note[0].get<double>(), note[1].get<double>());
            seconds += note[1].get<double>();
        }
    }
    if (!(seconds > 0.0 && seconds <= 60.0))
        throw std::runtime_error("field 'seconds' must lie in (0, 60]");
    // Half the rate is the highest frequency that samples can represent. The check runs for every
    // kind, and a melody without this field passes it with the default 440.
    if (!(frequency > 0.0 && frequency < rate / 2.0))
        throw std::runtime_error("field 'frequency' must lie between 0 and half the rate");
    size_t frames = size_t(std::lround(seconds * rate));
    std::vector<double> out;
    if (kind == "tone" || kind == "sweep" || kind == "noise")
    {
        out.resize(frames);
        double phase = 0.0;
        for (size_t f = 0; f < frames; ++f)
        {
            if (kind == "tone")
                out[f] = std::sin(2.0 * M_PI * frequency * double(f) / rate);
            else if (kind == "sweep")
            {
                double t = double(f) / double(frames);
                // The phase is summed step by step so that the pitch follows the glide. Using
                // sin(2 * pi * f(t) * t) instead would overshoot: a sweep from 440 to 880 would
                // end near 1320.
                phase += 2.0 * M_PI * (frequency + (endFrequency - frequency) * t) / rate;
                out[f] = std::sin(phase);
            }
            else
                out[f] = NextNoise(noise);
        }
    }
    else if (kind == "engine")
    {
        const std::vector<double> harmonics = Harmonics(recipe, {1.0, 0.6, 0.4, 0.25, 0.15});
        // With 0.5 s at 55 Hz and rate 44100, 27.5 periods round to 28 and the loop becomes 22451
        // frames. The frequency limit above makes a period longer than two frames, so the loop
        // cannot be empty.
        const double cycles = std::max(1.0, std::round(seconds * frequency));
        frames = size_t(std::lround(cycles * rate / frequency));
        out.resize(frames);
        // Dividing by the frame count rather than the rate fits exactly `cycles` periods into the
        // rounded length, so the frame after the last would equal the first. The pitch shifts very
        // slightly in return.
        for (size_t f = 0; f < frames; ++f)
            out[f] = HarmonicWave(harmonics, cycles * double(f) / double(frames));
    }
    else if (kind == "impact")
    {
        const double decay = Number(recipe, "decay", 0.08);
        const double noiseShare = Number(recipe, "noise", 0.6);
        if (!(decay > 0.0) || !(noiseShare >= 0.0 && noiseShare <= 1.0))
            throw std::runtime_error("fields 'decay' (above 0) and 'noise' (in [0, 1]) of an impact");
        out.resize(frames);
        for (size_t f = 0; f < frames; ++f)
        {
            const double t = double(f) / rate;
            // The two shares add up to 1, so the mix stays within [-1, 1]. The decay is a time
            // constant: after "decay" seconds about 37% of the level is left.
            out[f] = std::exp(-t / decay) *
                     (noiseShare * NextNoise(noise) + (1.0 - noiseShare) * std::sin(2.0 * M_PI * frequency * t));
        }
    }
    else if (kind == "notes")
    {
        const std::vector<double> harmonics = Harmonics(recipe, {1.0, 0.5, 0.25});
        const double decay = Number(recipe, "decay", 0.4);
        if (!(decay > 0.0))
            throw std::runtime_error("field 'decay' must be above 0");
        out.reserve(frames);
        double start = 0.0;
        for (const auto& note : notes)
        {
            // The end is rounded from the running total, so rounding errors do not add up. At rate
            // 11025, four notes of 0.1 s end at frame 4410, where four separately rounded lengths
            // of 1103 would give 4412.
            const size_t end = size_t(std::lround((start + note.second) * rate));
            const size_t first = out.size();
            for (size_t f = first; f < end; ++f)
            {
                const double t = double(f - first) / rate;
                // Time restarts with each note, and the ramp starts from 0 to avoid a click. With
                // decay 0.4 the envelope is about 0.49 at 5 ms and 0.37 at 0.4 s.
                const double envelope = std::min(1.0, t / 0.01) * std::exp(-t / decay);
                // A rest still writes its zeros, because the next note starts at the current size
                // of the output.
                out.push_back(note.first > 0.0 ? envelope * HarmonicWave(harmonics, note.first * t) : 0.0);
            }
            start += note.second;
        }
    }
    else
        throw std::runtime_error("field 'kind' must be \"tone\", \"sweep\", \"noise\", \"engine\", \"impact\" or \"notes\", got '" +
                                 kind + "'");
    return out;
}

// The recipe's samples, interleaved, at its amplitude. Every channel after the first is the first
// scaled by 0.8, so channel mix-ups show.
std::vector<float> Synthesise(const json& recipe, int channels, int rate)
{
    const double amplitude = Number(recipe, "amplitude", 0.5);
    if (!(amplitude >= 0.0 && amplitude <= 1.0))
        throw std::runtime_error("field 'amplitude' must lie in [0, 1]");
    const std::vector<double> mono = SynthesiseChannel(recipe, rate);
    std::vector<float> out(mono.size() * size_t(channels));
    // Frame f of channel c lands at f * channels + c, so frame 3 in stereo fills 6 and 7. A mono
    // sample of 1 at amplitude 0.5 becomes 0.5 and 0.4.
    for (size_t f = 0; f < mono.size(); ++f)
        for (int c = 0; c < channels; ++c)
            out[f * size_t(channels) + size_t(c)] = float(amplitude * mono[f] * (c == 0 ? 1.0 : 0.8));
    return out;
}
} // namespace

bool BuildSoundFromRecipe(const std::string& recipePath, std::vector<uint8_t>& bytes, int& type, std::string& error)
{
    // Cleared first, so that what an earlier call left in the caller's variables is not taken for
    // this recipe's result.
    bytes.clear();
    type = 0;
    try
    {
        std::ifstream in(recipePath);
        if (!in)
            throw std::runtime_error("cannot be read");
        json recipe = json::parse(in);
        if (recipe.contains("file"))
        {
            // A sound file committed beside the recipe (MPEG: no encoder here).
            const std::string name = recipe["file"].get<std::string>();
            // Subfolders such as "music/theme.mp3" pass; an absolute path, or a name with two dots
            // in a row anywhere, does not.
            if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos)
                throw std::runtime_error("field 'file' must name a file beside the recipe");
            // Keeps the trailing slash. For a path without a slash, npos + 1 wraps to 0 and the
            // folder is empty, so the name is opened relative to the working folder.
            std::string folder = recipePath.substr(0, recipePath.find_last_of('/') + 1);
            std::ifstream file(folder + name, std::ios::binary);
            // A file that cannot be opened reads as no bytes, so one check covers both missing and
            // empty files.
            bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            if (bytes.empty())
                throw std::runtime_error("file '" + name + "' is missing or empty");
            // The ending is compared with case, so "a.MP3" gets type 0. The length test keeps the
            // subtraction from wrapping on short names.
            type = name.size() > 4 && name.substr(name.size() - 4) == ".mp3" ? FMOD::SOUND_TYPE_MPEG : 0;
            return true;
        }
        const int channels = int(Number(recipe, "channels", 1));
        const int rate = int(Number(recipe, "rate", 44100));
        if (channels < 1 || channels > 8)
            throw std::runtime_error("field 'channels' must lie in 1..8");
        if (rate < 8000 || rate > 96000)
            throw std::runtime_error("field 'rate' must lie in 8000..96000");
        std::vector<float> samples = Synthesise(recipe, channels, rate);
        const size_t frames = samples.size() / size_t(channels);
        const std::string encoding = recipe.value("encoding", std::string("wav"));
        if (encoding == "wav")
        {
            bytes = AudioKit::EncodeWav16(samples.data(), frames, channels, rate);
            type = FMOD::SOUND_TYPE_WAV;
        }
        else if (encoding == "ogg")
        {
            bytes = AudioKit::EncodeOggVorbis(samples.data(), frames, channels, rate, float(Number(recipe, "quality", 0.5)));
            type = FMOD::SOUND_TYPE_OGGVORBIS;
            if (bytes.empty())
                throw std::runtime_error("the Ogg Vorbis encoder refused the recipe");
        }
        else
            throw std::runtime_error("field 'encoding' must be \"wav\" or \"ogg\", got '" + encoding + "'");
        return true;
    }
    catch (const std::exception& failure)
    {
        error = failure.what();
        return false;
    }
}

bool ImportAudioClipRecipe(Object& object, const std::string& recipePath, std::string& error)
{
    AudioClip* clip = dynamic_pptr_cast<AudioClip>(&object);
    if (!clip)
    {
        error = "not an AudioClip";
        return false;
    }
    std::vector<uint8_t> bytes;
    int type = 0;
    if (!BuildSoundFromRecipe(recipePath, bytes, type, error))
        return false;
    // Reached only after the whole recipe has succeeded, so a failing one leaves the clip's audio
    // untouched.
    clip->SetAudioData(bytes.data(), bytes.size(), type, 0);
    return true;
}

void RegisterAudioImporters()
{
    // The builder calls this importer for an object with a "source", after its JSON fields are
    // filled. Registering the class again would replace it.
    DataBuilder::RegisterImporter(AudioClip::GetClassIDStatic(), &ImportAudioClipRecipe);
}
