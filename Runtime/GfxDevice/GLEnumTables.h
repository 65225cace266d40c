// Translation of the engine's enumerations into GL values, shared by both OpenGL ES devices.
// One constant table per enumeration, read by engine value; -1 marks an unsupported value.
#pragma once

#include <cstdint>

struct GLEnumTables
{
    int32_t compareFunction[9]; // 0 and 1 both NEVER: the ES 2.0 device tells them apart itself
    int32_t stencilOperation[8];
    int32_t blendFactor[11];
    int32_t blendOperation[5];
    int32_t textureDimension[6];
    int32_t minFilterWithMips[3];
    int32_t wrapMode[2];
};

extern const GLEnumTables kGLEnumTables;

// The GL component type of a vertex channel format (kChannelFormat...); 0 with one error for an
// unknown format.
uint32_t GetVertexChannelGLType(int format);
