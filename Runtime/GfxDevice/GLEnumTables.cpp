/*
 * Supplies the constant tables that turn engine state values into GL enums, and a switch that does
 * the same for vertex channel formats.
 */
#include "Runtime/GfxDevice/GLEnumTables.h"

#include "Platform/EAGL/GLESFunctions.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Utilities/LogAssert.h"

// Rows follow the member order of GLEnumTables and entries follow the engine's values, so moving
// either silently changes the state that is set. For example, blendFactor[5] is GL_SRC_ALPHA and
// textureDimension[3] is -1.
const GLEnumTables kGLEnumTables = {
    {GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS},
    {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP},
    {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR,
     GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA},
    {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN_EXT, GL_MAX_EXT},
    {0, -1, GL_TEXTURE_2D, -1, GL_TEXTURE_CUBE_MAP, 0},
    {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR},
    {GL_REPEAT, GL_CLAMP_TO_EDGE},
};

uint32_t GetVertexChannelGLType(int format)
{
    switch (format)
    {
    case kChannelFormatFloat:
        return GL_FLOAT;
    case kChannelFormatFloat16:
        return 0x8D61; // GL_HALF_FLOAT_OES
    case kChannelFormatColor:
        return GL_UNSIGNED_BYTE;
    case kChannelFormatByte:
        return GL_BYTE;
    default:
        ErrorString("Vertex channel has invalid type for GLES");
        return 0;
    }
}
