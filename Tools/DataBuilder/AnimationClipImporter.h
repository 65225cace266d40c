// Fills an AnimationClip from its description: settings as fields, curves one property at a
// time as AnimationClip::SetCurve takes them (merged by the clip itself), and events.
#pragma once

#include <nlohmann/json.hpp>

#include "Tools/DataBuilder/JsonReadTransfer.h"

class Object;

// The AnimationClip importer of the data builder; throws a DescriptionError naming the curve or
// event and the reason.
void ImportAnimationClip(Object& clip, const nlohmann::json& fields, const JsonReadTransfer::ReferenceResolver& resolve);
