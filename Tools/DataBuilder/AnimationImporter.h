// Fills an Animation from its description: its stored fields, with the names of older files
// ("m_PlayFixedFrameRate", "m_AnimateIfVisible") read through the class's renames.
#pragma once

#include <nlohmann/json.hpp>

#include "Tools/DataBuilder/JsonReadTransfer.h"

class Object;

// Throws a DescriptionError naming the field and the reason.
void ImportAnimation(Object& animation, const nlohmann::json& fields, const JsonReadTransfer::ReferenceResolver& resolve);
