/*
 * Builds the process's single value storage on the first accessor call; vectors 8 to 11 are the
 * four light positions.
 */
#include "Runtime/Shaders/BuiltinShaderParamValues.h"

#include <cstring>

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    std::memset(vectors, 0, sizeof(vectors));
    std::memset(matrices, 0, sizeof(matrices));
    for (int light = 0; light < 4; ++light)
        vectors[8 + light][0] = 1.0f;
}

BuiltinShaderParamValues& GetBuiltinShaderParamValues()
{
    static BuiltinShaderParamValues values;
    return values;
}
