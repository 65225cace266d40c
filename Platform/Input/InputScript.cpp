/*
 * Turns the text of an input script into events ordered by frame. ParseInputScript cuts the text
 * into lines and hands those that are neither blank nor a # comment to ParseLine, which fills one
 * event or gives a reason for refusal. A refused line is logged and counted, and parsing goes on
 * with the next. LoadInputScript puts a file read in front of this. The two Split functions then
 * move events of certain kinds out of a parsed script, leaving the others in their order.
 */
#include "Platform/Input/InputLayer.h"

#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

namespace
{
// The engine's key codes: 1-322 keys, 323-329 mouse buttons, 330-569 joystick buttons.
const int kLastKeyCode = 569;

// The whole word must be used up: "12" passes, "12a" stops at the 'a' and fails. An empty word, a
// leading '+' and a number too big for long long fail too. After a failure value may still have
// changed, as "12a" leaves 12 in it.
bool ParseInt(const std::string& word, long long& value)
{
    const char* end = word.data() + word.size();
    const std::from_chars_result result = std::from_chars(word.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// from_chars also reads "inf" and "nan" as floats; isfinite refuses them, so no event carries such
// a coordinate. The decimal sign is a point whatever the locale.
bool ParseFloat(const std::string& word, float& value)
{
    const char* end = word.data() + word.size();
    const std::from_chars_result result = std::from_chars(word.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// The index in kNames is the result, so the names must stay in the order of TouchPhase: "ended"
// gives 3, which is kTouchEnded. An unknown word leaves phase as it was.
bool ParsePhase(const std::string& word, int& phase)
{
    static const char* const kNames[] = {"began", "moved", "stationary", "ended", "cancelled"};
    for (int i = 0; i < 5; ++i)
        if (word == kNames[i])
        {
            phase = i;
            return true;
        }
    return false;
}

// One line's event, or the reason it is refused.
bool ParseLine(const std::string& line, InputLayerEvent& event, std::string& reason)
{
    std::istringstream words(line);
    std::string frameWord, kind;
    words >> frameWord >> kind;
    long long frame = 0;
    // The upper bound keeps the later cast to int from overflowing.
    if (!ParseInt(frameWord, frame) || frame < 1 || frame > 1000000000)
    {
        reason = "the frame '" + frameWord + "' is not a whole number above 0";
        return false;
    }
    event.frame = int(frame);
    std::vector<std::string> args;
    if (kind == "notification")
    {
        // The caller has cut leading blanks, so the frame word starts at 0 and the search can
        // begin right behind it. The 12 is the length of "notification". In `5 notification
        // {"a":1}` the word is at 2, the search for the argument starts at 14 and the object at
        // 15.
        const size_t word = line.find("notification", frameWord.size());
        const size_t start = line.find_first_not_of(" \t", word + 12);
        event.kind = InputLayerEvent::kNotification;
        event.text = start == std::string::npos ? std::string() : line.substr(start);
        // Just the opening brace is tested; the JSON is not parsed here, so a malformed object
        // passes.
        if (event.text.empty() || event.text[0] != '{')
        {
            reason = "notification takes a JSON object";
            return false;
        }
        return true;
    }
    if (kind == "tap")
    {
        // The name is the rest of the line: a caption may hold blanks.
        const size_t word = line.find("tap", frameWord.size());
        const size_t start = line.find_first_not_of(" \t", word + 3);
        event.kind = InputLayerEvent::kTapControl;
        event.text = start == std::string::npos ? std::string() : line.substr(start);
        // Blanks at the end would become part of the name: "OK  " has to give "OK".
        while (!event.text.empty() && (event.text.back() == ' ' || event.text.back() == '\t'))
            event.text.pop_back();
        if (event.text.empty())
        {
            reason = "tap needs the name of a control";
            return false;
        }
        return true;
    }
    if (kind == "text")
    {
        // The text is the rest of the line after the word and one blank, blanks inside it kept.
        const size_t word = line.find("text", frameWord.size());
        // Four letters and one blank. In "7 text  hi" the word is at 2 and the text starts at 7,
        // so the second blank is typed as well. For "7 text" the start, 7, lies past the size, 6,
        // where substr would throw; hence the test below.
        const size_t start = word + 5;
        event.kind = InputLayerEvent::kText;
        event.text = start <= line.size() ? line.substr(start) : std::string();
        if (event.text.empty())
        {
            reason = "text needs the text typed";
            return false;
        }
        return true;
    }
    // The remaining kinds take separate words, so the spacing between them no longer matters.
    for (std::string word; words >> word;)
        args.push_back(word);
    // Reads count words from args[first] on and stops at the first bad one, having set reason. It
    // does not check the size of args: callers must do that before.
    auto floats = [&](size_t first, size_t count, float* out) {
        for (size_t i = 0; i < count; ++i)
            if (!ParseFloat(args[first + i], out[i]))
            {
                reason = "'" + args[first + i] + "' is not a number";
                return false;
            }
        return true;
    };
    if (kind == "pointer")
    {
        const std::string action = args.empty() ? "" : args[0];
        // The counts include the action word itself; 0 marks an unknown action. Passing this test
        // is what makes args[1] to args[3] valid below.
        const size_t wanted = action == "move" ? 3 : (action == "down" || action == "up") ? 4 : 0;
        if (wanted == 0 || args.size() != wanted)
        {
            reason = "pointer takes move X Y, down BUTTON X Y or up BUTTON X Y";
            return false;
        }
        float position[2];
        if (action == "move")
        {
            event.kind = InputLayerEvent::kPointerMove;
            if (!floats(1, 2, position))
                return false;
        }
        else
        {
            event.kind = action == "down" ? InputLayerEvent::kPointerDown : InputLayerEvent::kPointerUp;
            long long button = -1;
            if (!ParseInt(args[1], button) || button < 0 || button > 2)
            {
                reason = "the button '" + args[1] + "' is not 0, 1 or 2";
                return false;
            }
            event.button = int(button);
            if (!floats(2, 2, position))
                return false;
        }
        event.x = position[0];
        event.y = position[1];
        return true;
    }
    if (kind == "wheel")
    {
        if (args.size() != 1)
        {
            reason = "wheel takes one turn";
            return false;
        }
        event.kind = InputLayerEvent::kWheel;
        // The turn travels in event.x, which pointer and touch events use for a position.
        return floats(0, 1, &event.x);
    }
    if (kind == "touch")
    {
        long long finger = 0;
        if (args.size() != 4)
        {
            reason = "touch takes FINGER PHASE X Y";
            return false;
        }
        // Any whole number that fits is accepted, negative ones too, since the finger is an
        // identity and not an index.
        if (!ParseInt(args[0], finger))
        {
            reason = "the finger '" + args[0] + "' is not a whole number";
            return false;
        }
        if (!ParsePhase(args[1], event.phase))
        {
            reason = "the phase '" + args[1] + "' is not began, moved, stationary, ended or cancelled";
            return false;
        }
        event.kind = InputLayerEvent::kTouch;
        event.finger = finger;
        float position[2];
        if (!floats(2, 2, position))
            return false;
        event.x = position[0];
        event.y = position[1];
        return true;
    }
    if (kind == "key")
    {
        long long key = 0;
        // The size is tested first, so args[0] is not touched when there are no arguments.
        if (args.size() != 2 || (args[0] != "down" && args[0] != "up"))
        {
            reason = "key takes down CODE or up CODE";
            return false;
        }
        if (!ParseInt(args[1], key) || key < 1 || key > kLastKeyCode)
        {
            // The range is written out in this message and has to follow kLastKeyCode when that
            // changes.
            reason = "the key code '" + args[1] + "' is not one of 1-569";
            return false;
        }
        event.kind = args[0] == "down" ? InputLayerEvent::kKeyDown : InputLayerEvent::kKeyUp;
        event.key = int(key);
        return true;
    }
    if (kind == "accel")
    {
        if (args.size() != 3)
        {
            reason = "accel takes X Y Z";
            return false;
        }
        event.kind = InputLayerEvent::kAcceleration;
        float sample[3];
        if (!floats(0, 3, sample))
            return false;
        event.x = sample[0];
        event.y = sample[1];
        event.z = sample[2];
        return true;
    }
    if (kind == "orientation")
    {
        long long orientation = 0;
        // The range matches the cases of DeviceToInterfaceAxes, where 1 means no turn.
        if (args.size() != 1 || !ParseInt(args[0], orientation) || orientation < 1 || orientation > 4)
        {
            reason = "orientation takes one of 1-4";
            return false;
        }
        event.kind = InputLayerEvent::kOrientation;
        event.orientation = int(orientation);
        return true;
    }
    if (kind == "app")
    {
        static const char* const kStates[] = {"resign", "active", "background", "foreground", "memory", "terminate"};
        // The matched word itself becomes the event's text. A second argument fails every
        // comparison, so "app active now" is refused like an unknown state.
        for (const char* state : kStates)
            if (args.size() == 1 && args[0] == state)
            {
                event.kind = InputLayerEvent::kApp;
                event.text = state;
                return true;
            }
        reason = "app takes resign, active, background, foreground, memory or terminate";
        return false;
    }
    // A line holding just a frame number, such as "12", arrives here with an empty kind.
    reason = kind.empty() ? "no event after the frame" : "unknown event '" + kind + "'";
    return false;
}
} // namespace

// fileName serves the error messages alone; nothing is opened here.
InputScript ParseInputScript(const std::string& text, const std::string& fileName)
{
    InputScript script;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line))
    {
        // Counted before any line is skipped, so that messages give the line's place in the file.
        ++lineNumber;
        // getline splits at '\n', which leaves the '\r' of a CRLF file. It would end up in a tap's
        // name or a typed text, and would make an empty line look like an event.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A '#' starts a comment only as the first character after the blanks; further on it
        // belongs to the event.
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        InputLayerEvent event;
        std::string reason;
        if (!ParseLine(line.substr(first), event, reason))
        {
            ErrorString(Format("InputScript: %s:%d: %s; line skipped", fileName.c_str(), lineNumber, reason.c_str()));
            ++script.refusedLines;
            continue;
        }
        script.events.push_back(event);
    }
    // Stable, so that events of one frame keep their order in the file: a down and an up both at
    // frame 5 must not change places.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const InputLayerEvent& a, const InputLayerEvent& b) { return a.frame < b.frame; });
    return script;
}

// False means that the file could not be read, and script is then untouched. Refused lines still
// give true; script.refusedLines tells how many there were.
bool LoadInputScript(const std::string& path, InputScript& script)
{
    std::string text;
    if (!ReadStringFromFile(&text, path))
    {
        ErrorString("LoadInputScript: cannot read the input script '" + path + "'");
        return false;
    }
    script = ParseInputScript(text, path);
    return true;
}

// Moves the app and notification events out and keeps the order within both parts. A second call
// on the same script returns an empty list.
std::vector<InputLayerEvent> SplitShellEvents(InputScript& script)
{
    std::vector<InputLayerEvent> shell, rest;
    for (InputLayerEvent& event : script.events)
    {
        const bool shellEvent = event.kind == InputLayerEvent::kApp || event.kind == InputLayerEvent::kNotification;
        (shellEvent ? shell : rest).push_back(std::move(event));
    }
    // The old vector now holds moved-from events, so it is replaced as a whole.
    script.events.swap(rest);
    return shell;
}

// Works as SplitShellEvents does, for taps. The two pick different kinds, so they can be called in
// either order.
std::vector<InputLayerEvent> SplitControlTaps(InputScript& script)
{
    std::vector<InputLayerEvent> taps, rest;
    for (InputLayerEvent& event : script.events)
        (event.kind == InputLayerEvent::kTapControl ? taps : rest).push_back(std::move(event));
    script.events.swap(rest);
    return taps;
}
