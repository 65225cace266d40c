// Draws the current camera's visible objects with one replacement shader, choosing its subshader
// by the value the object's own shader has for a tag (the depth-texture passes use "RenderType").
#pragma once

#include "Runtime/Utilities/dynamic_array.h"

#include <string>

class Shader;
struct VisibleNode;

void RenderSceneShaderReplacement(const dynamic_array<VisibleNode>& visible, Shader* shader, const std::string& tag);
