// Writes the GLSL vertex and fragment shaders that reproduce a fixed-function state on
// OpenGL ES 2.0 (vertex lighting, texture combiners, fog, alpha test).
#pragma once

#include "Runtime/GfxDevice/opengles20/FixedFunctionStateGLES20.h"

#include <cstdint>
#include <string>

std::string BuildFixedFunctionVertexShaderGLES20(const FixedFunctionStateGLES20& state);
std::string BuildFixedFunctionFragmentShaderGLES20(const FixedFunctionStateGLES20& state);

// Channel modes of one combiner line.
enum
{
    kCombinerChannelsRGBA = 0,
    kCombinerChannelsRGB = 1,
    kCombinerChannelsAlpha = 2
};
// Appends the statement of one combiner word for texture unit `unit` (nothing for a dot3 word
// in alpha mode; dot3 writes all four channels).
void WriteCombinerOperationGLES20(std::string& text, int unit, uint32_t combiner, int channelMode);
