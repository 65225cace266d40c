/*
 * Fills an animation clip in three steps: plain settings go through the clip's own Transfer, then
 * each curve is checked, built by ReadCurve and handed to SetCurve, then each event is read by a
 * transfer of its own. Failures are thrown, with a prefix that grows on the way down to tell which
 * curve and key is at fault. The clip is changed as reading goes on, so a throw leaves it partly
 * filled and the caller has to discard it.
 */
#include "Tools/DataBuilder/AnimationClipImporter.h"

#include <cmath>

#include "Runtime/Animation/AnimationClip.h"

using nlohmann::json;

namespace
{
// Being noreturn lets ClassIDOf end in a call to it without returning a value.
[[noreturn]] void Fail(const std::string& where, const std::string& reason)
{
    throw DescriptionError(where + ": " + reason);
}

float Number(const json& value, const std::string& where)
{
    if (!value.is_number())
        Fail(where, "expected a number, got " + value.dump());
    const double number = value.get<double>();
    if (!std::isfinite(number))
        Fail(where, "expected a finite number");
    return float(number);
}

// "Transform" or a class ID.
int ClassIDOf(const json& value, const std::string& where)
{
    // A number is taken as the class ID without a lookup; only names are checked against the
    // registered classes.
    if (value.is_number_integer())
        return value.get<int>();
    if (value.is_string())
    {
        const int classID = Object::StringToClassID(value.get<std::string>().c_str());
        if (classID < 0)
            Fail(where, "no class named '" + value.get<std::string>() + "'");
        return classID;
    }
    Fail(where, "'class' is a class name or ID");
}

// Keys are [time, value, inSlope, outSlope], or [time, value] for a smooth tangent.
AnimationCurve ReadCurve(const json& entry, const std::string& where)
{
    const json& keys = entry.at("keys");
    if (!keys.is_array() || keys.empty())
        Fail(where, "'keys' must be a non-empty array");
    AnimationCurve curve;
    // Remembers by index which keys came without slopes. The strictly rising times keep the index
    // in the JSON equal to the index in the curve.
    std::vector<bool> smooth;
    // Starting at minus infinity lets the first key have any finite time, negative ones included.
    float previous = -INFINITY;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        const std::string at = where + " key " + std::to_string(i);
        const json& key = keys[i];
        if (!key.is_array() || (key.size() != 2 && key.size() != 4))
            Fail(at, "a key is [time, value] or [time, value, inSlope, outSlope]");
        Keyframe k(Number(key[0], at), Number(key[1], at));
        if (key.size() == 4)
        {
            k.inSlope = Number(key[2], at);
            k.outSlope = Number(key[3], at);
        }
        // The comparison is made after narrowing to float, so times 1.0 and 1.00000001 count as
        // equal and are refused.
        if (!(k.time > previous))
            Fail(at, "keys out of order: time " + std::to_string(k.time) + " does not follow " + std::to_string(previous));
        previous = k.time;
        curve.AddKey(k);
        smooth.push_back(key.size() == 2);
    }
    // A smooth tangent depends on the neighbouring keys, so this waits until all are added. Keys
    // [0, 1], [0.5, 2, 0, 0], [1, 3] smooth indices 0 and 2, and key 1 keeps its given slopes.
    for (size_t i = 0; i < smooth.size(); ++i)
        if (smooth[i])
            curve.SmoothTangents(int(i), 0.0f);
    if (entry.contains("preWrap"))
        curve.SetPreInfinity(int(Number(entry["preWrap"], where)));
    if (entry.contains("postWrap"))
        curve.SetPostInfinity(int(Number(entry["postWrap"], where)));
    return curve;
}
} // namespace

void ImportAnimationClip(Object& object, const json& fields, const JsonReadTransfer::ReferenceResolver& resolve)
{
    AnimationClip& clip = static_cast<AnimationClip&>(object);
    // The clip's transfer sees a copy without curves and events, since CheckAllFieldsUsed would
    // otherwise meet two members that are read further down.
    json settings = json::object();
    for (const auto& member : fields.items())
        if (member.key() != "curves" && member.key() != "events")
            settings[member.key()] = member.value();
    JsonReadTransfer transfer(settings, resolve);
    clip.Transfer(transfer);
    transfer.CheckAllFieldsUsed();

    const json curves = fields.value("curves", json::array());
    if (!curves.is_array())
        Fail("field 'curves'", "must be an array");
    for (size_t i = 0; i < curves.size(); ++i)
    {
        const json& entry = curves[i];
        std::string where = "curve " + std::to_string(i);
        if (!entry.is_object() || !entry.contains("property") || !entry["property"].is_string() || !entry.contains("keys"))
            Fail(where, "a curve has 'path', 'class', 'property' and 'keys'");
        const std::string path = entry.value("path", "");
        const std::string property = entry["property"].get<std::string>();
        where += " ('" + path + "' " + property + ")";
        // A misspelt optional member such as "postwrap" stops the build here instead of being
        // silently ignored.
        for (const auto& member : entry.items())
            if (member.key() != "path" && member.key() != "class" && member.key() != "property" && member.key() != "keys" &&
                member.key() != "script" && member.key() != "preWrap" && member.key() != "postWrap")
                Fail(where, "unknown member '" + member.key() + "'");
        const int classID = ClassIDOf(entry.value("class", json("Transform")), where);
        PPtr<MonoScript> script;
        if (entry.contains("script"))
            script.SetInstanceID(resolve(entry["script"]));
        const AnimationCurve curve = ReadCurve(entry, where);
        clip.SetCurve(path, classID, script, property, &curve);
    }

    const json events = fields.value("events", json::array());
    if (!events.is_array())
        Fail("field 'events'", "must be an array");
    for (size_t i = 0; i < events.size(); ++i)
    {
        AnimationEvent event;
        if (!events[i].is_object())
            Fail("event " + std::to_string(i), "must be an object with the event's fields");
        // One transfer for each event keeps the check for unused fields to that event's own
        // members.
        JsonReadTransfer eventTransfer(events[i], resolve);
        event.Transfer(eventTransfer);
        eventTransfer.CheckAllFieldsUsed();
        clip.AddEvent(event);
    }
}
