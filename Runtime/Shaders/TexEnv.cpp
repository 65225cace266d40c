#include "Runtime/Shaders/TexEnv.h"

#include <cmath>

namespace Prismal
{
TexEnv::TexEnv(const TexEnv& other)
    : dimension(other.dimension), declaredDimension(other.declaredDimension), textureID(other.textureID),
      textureInstanceID(other.textureInstanceID), mipBias(other.mipBias), rotation(other.rotation),
      texGenMode(other.texGenMode), defaultTextureName(other.defaultTextureName)
{
    for (int i = 0; i < 2; ++i)
    {
        uvScale[i] = other.uvScale[i];
        scale[i] = other.scale[i];
        offset[i] = other.offset[i];
        pivot[i] = other.pivot[i];
    }
}

void TexEnv::SetScale(float x, float y)
{
    // Within a millionth of one counts as exactly one.
    if (std::fabs(x - 1.0f) < 0.000001f && std::fabs(y - 1.0f) < 0.000001f)
        x = y = 1.0f;
    scale[0] = x;
    scale[1] = y;
}

void TexEnv::SetOffset(float x, float y)
{
    if (std::fabs(x) < 0.000001f && std::fabs(y) < 0.000001f)
        x = y = 0.0f;
    offset[0] = x;
    offset[1] = y;
}

void TexEnv::SetComponent(int index, float value)
{
    switch (index)
    {
    case 0: scale[0] = value; break;
    case 1: scale[1] = value; break;
    case 2: offset[0] = value; break;
    case 3: offset[1] = value; break;
    case 4: pivot[0] = value; break;
    case 5: pivot[1] = value; break;
    default: break;
    }
}

const char* TextureDimensionName(int dimension)
{
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension <= 5 ? kNames[dimension] : "NONE";
}
} // namespace Prismal
