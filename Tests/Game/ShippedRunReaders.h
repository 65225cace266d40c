// Readers for the tests that run the shipped game headless and check what it did against the
// shipped content itself: the pack list and a level's goals as the game's own files give them, a
// tone's onset in the audio capture, the layout report's texts, and start homes made from the
// committed preference templates.
#pragma once

#include "Tests/Game/TextScanning.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ShippedRun
{
namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline fs::path ContentPath(const std::string& relative)
{
    return fs::path(MIREL_SOURCE_DIR_FOR_TESTS) / "Content" / relative;
}

struct Pack
{
    std::string name;
    int threshold = 0;
    std::vector<std::string> levels;
};

// The value of attribute `name` within an element's attribute text, or "" when it has none.
inline std::string AttributeValue(const std::string& attributes, const std::string& name)
{
    const std::string mark = name + "=\"";
    for (size_t at = attributes.find(mark); at != std::string::npos; at = attributes.find(mark, at + 1))
    {
        // A whole attribute name: at the start or after a space.
        if (at != 0 && !std::isspace(static_cast<unsigned char>(attributes[at - 1])))
            continue;
        const size_t begin = at + mark.size();
        const size_t close = attributes.find('"', begin);
        return close == std::string::npos ? std::string() : attributes.substr(begin, close - begin);
    }
    return std::string();
}

// Each start tag named one of `names` in document order: (name, attribute text).
inline std::vector<std::pair<std::string, std::string>> StartTags(const std::string& text,
                                                                   const std::vector<std::string>& names)
{
    std::vector<std::pair<std::string, std::string>> tags;
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1))
        for (const std::string& name : names)
        {
            const size_t after = at + 1 + name.size();
            if (text.compare(at + 1, name.size(), name) != 0 || after >= text.size())
                continue;
            const char next = text[after];
            if (next != '>' && next != '/' && !std::isspace(static_cast<unsigned char>(next)))
                continue;
            const size_t close = text.find('>', after);
            if (close == std::string::npos)
                return tags;
            tags.emplace_back(name, text.substr(after, close - after));
            break;
        }
    return tags;
}

// The shipped pack list (Content/Resources/Levels/PackList.xml) in its order.
inline std::vector<Pack> ShippedPacks()
{
    const std::string text = ReadFile(ContentPath("Resources/Levels/PackList.xml"));
    std::vector<Pack> packs;
    for (const auto& [element, attributes] : StartTags(text, {"Pack", "Level"}))
    {
        const std::string value = AttributeValue(attributes, "Name");
        if (element == "Pack")
        {
            Pack pack;
            pack.name = value;
            const std::string threshold = AttributeValue(attributes, "Threshold");
            if (!threshold.empty())
                pack.threshold = std::atoi(threshold.c_str());
            packs.push_back(pack);
        }
        else if (!packs.empty())
            packs.back().levels.push_back(value);
    }
    return packs;
}

inline const Pack* FindPack(const std::vector<Pack>& packs, const std::string& name)
{
    for (const Pack& pack : packs)
        if (pack.name == name)
            return &pack;
    return nullptr;
}

// A goal of a level: passengers (First) within seconds (Second; none for the count goal).
struct Goal
{
    int passengers = 0;
    int seconds = -1;
};

// The five goals of a shipped level text, by element name (Bronze, Silver, Gold, CountGoal,
// BonusGoal).
inline std::map<std::string, Goal> LevelGoals(const std::string& level)
{
    const std::string text = ReadFile(ContentPath("Resources/Levels/" + level + ".xml"));
    std::map<std::string, Goal> goals;
    for (const auto& [element, attributes] : StartTags(text, {"Bronze", "Silver", "Gold", "CountGoal", "BonusGoal"}))
    {
        Goal g;
        const std::string first = AttributeValue(attributes, "First"), second = AttributeValue(attributes, "Second");
        if (!first.empty())
            g.passengers = std::atoi(first.c_str());
        if (!second.empty())
            g.seconds = std::atoi(second.c_str());
        goals[element] = g;
    }
    return goals;
}

// A stored level result: rank, bonus goal met, count goal met, time in hundredths, passengers.
struct Result
{
    int rank = 0, bonus = 0, countGoal = 0, time = 0, count = 0;
};

// What a finish with these passengers and seconds earns by the level's goals.
inline Result Earned(const std::map<std::string, Goal>& goals, int passengers, double seconds)
{
    auto met = [&](const char* name, bool timed) {
        auto it = goals.find(name);
        return it != goals.end() && passengers >= it->second.passengers && (!timed || seconds <= it->second.seconds);
    };
    Result result;
    result.rank = met("Gold", true) ? 3 : met("Silver", true) ? 2 : met("Bronze", true) ? 1 : 0;
    result.bonus = met("BonusGoal", true);
    result.countGoal = met("CountGoal", false);
    result.time = int(seconds * 100);
    result.count = passengers;
    return result;
}

// The stored text "rank%bonus%count goal%time%passengers%" of a level, if the preferences hold it.
inline bool StoredResult(const std::string& prefs, const std::string& level, Result& result)
{
    const std::string mark = "<string key=\"Result_" + level + "\">";
    const size_t found = prefs.find(mark);
    if (found == std::string::npos)
        return false;
    size_t at = found + mark.size();
    int fields[5];
    for (int& field : fields)
        if (!ScanNumber(prefs, at, false, field) || !ScanLiteral(prefs, at, "%"))
            return false;
    if (!ScanLiteral(prefs, at, "</string>"))
        return false;
    result = {fields[0], fields[1], fields[2], fields[3], fields[4]};
    return true;
}

inline int PrefInt(const std::string& prefs, const std::string& key, int fallback)
{
    const std::string mark = "<int key=\"" + key + "\">";
    const size_t found = prefs.find(mark);
    if (found == std::string::npos)
        return fallback;
    size_t at = found + mark.size();
    int value = 0;
    if (!ScanNumber(prefs, at, true, value) || !ScanLiteral(prefs, at, "</int>"))
        return fallback;
    return value;
}

// A committed preferences template with every "@NAME@" replaced by its value.
inline std::string FilledTemplate(const fs::path& path, const std::map<std::string, std::string>& values)
{
    std::string text = ReadFile(path);
    for (const auto& [name, value] : values)
    {
        const std::string mark = "@" + name + "@";
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    }
    return text;
}

// A shipped tone clip's frequency (a "tone" sound description).
inline double ToneFrequency(const std::string& relative)
{
    const nlohmann::json sound = nlohmann::json::parse(ReadFile(ContentPath(relative)), nullptr, false);
    return sound.is_object() && sound.contains("frequency") ? sound["frequency"].get<double>() : 0.0;
}

// The left channel of a capture (interleaved stereo floats after a 44-byte header) and its rate.
inline std::vector<float> ReadLeftChannel(const std::string& path, int& rate)
{
    const std::string bytes = ReadFile(path);
    std::vector<float> left;
    rate = 0;
    if (bytes.size() <= 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        return left;
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + 24, 4);
    rate = int(value);
    const size_t frames = (bytes.size() - 44) / (2 * sizeof(float));
    left.resize(frames);
    for (size_t i = 0; i < frames; ++i)
        std::memcpy(&left[i], bytes.data() + 44 + i * 2 * sizeof(float), sizeof(float));
    return left;
}

// The amplitude of a frequency over a window (a single-bin Fourier sum: a pure tone of amplitude
// a gives a).
inline double ToneAmplitude(const std::vector<float>& samples, size_t begin, size_t count, double frequency, int rate)
{
    double re = 0, im = 0;
    for (size_t i = 0; i < count && begin + i < samples.size(); ++i)
    {
        const double phase = 2 * M_PI * frequency * double(i) / rate;
        re += samples[begin + i] * std::cos(phase);
        im += samples[begin + i] * std::sin(phase);
    }
    return 2 * std::sqrt(re * re + im * im) / double(count);
}

// The first time (s) from `from` at which the tone is heard at half its amplitude or more over a
// window of `window` seconds and still is at each of the `later` offsets (seconds), stepping by
// `hop` seconds; -1 when never.
inline double ToneOnset(const std::vector<float>& samples, int rate, double frequency, double amplitude, double from,
                        double window, const std::vector<double>& later, double hop)
{
    const size_t windowSamples = size_t(window * rate), hopSamples = std::max<size_t>(1, size_t(hop * rate));
    double last = 0;
    for (double offset : later)
        last = std::max(last, offset);
    const size_t reach = size_t(last * rate) + windowSamples;
    for (size_t begin = from > 0 ? size_t(from * rate) : 0; begin + reach <= samples.size(); begin += hopSamples)
    {
        bool held = ToneAmplitude(samples, begin, windowSamples, frequency, rate) >= amplitude / 2;
        for (size_t i = 0; held && i < later.size(); ++i)
            held = ToneAmplitude(samples, begin + size_t(later[i] * rate), windowSamples, frequency, rate) >= amplitude / 2;
        if (held)
            return double(begin) / rate;
    }
    return -1;
}

// One frame of a layout report (MIREL_LAYOUT_REPORT): the shot's frame (its file's number), the
// player frame, the controls' names and the texts' characters.
struct LayoutFrame
{
    int tick = -1, playerFrame = -1;
    std::vector<std::string> controls, texts;
};

inline std::vector<LayoutFrame> ReadLayoutReport(const fs::path& path)
{
    std::vector<LayoutFrame> frames;
    std::istringstream lines(ReadFile(path));
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "frame")
        {
            LayoutFrame frame;
            fields >> frame.tick >> frame.playerFrame;
            frames.push_back(frame);
            continue;
        }
        if (frames.empty())
            continue;
        // Controls: x y width height name; texts: eight numbers, four colour words, characters.
        const int skip = kind == "control" ? 4 : kind == "text" ? 12 : -1;
        if (skip < 0)
            continue;
        std::string word;
        for (int i = 0; i < skip; ++i)
            fields >> word;
        std::string rest;
        std::getline(fields, rest);
        if (!rest.empty() && rest[0] == ' ')
            rest.erase(0, 1);
        (kind == "control" ? frames.back().controls : frames.back().texts).push_back(rest);
    }
    return frames;
}
} // namespace ShippedRun
