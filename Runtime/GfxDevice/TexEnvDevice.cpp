// The texture environment's device half: binding a prepared record to a texture unit.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "External/prismal/Library/ShaderParserTree.h"
#include "Runtime/Shaders/TexEnv.h"

namespace Prismal
{
void TexEnv::ApplyToDevice(int unit, int samplerUnit, const TexEnvBinding& record)
{
    GfxDevice& device = GetGfxDevice();
    device.SetTexture(kShaderFragment, unit, samplerUnit, static_cast<TextureID>(record.textureID),
                      record.Dimension(), record.mipBias);
    // Only the first eight units have a texture transform.
    if (unit >= 0 && unit < 8)
        device.SetTextureTransform(unit, record.Dimension(), record.TexGen(), record.IsIdentity(), record.matrix);
}

bool IsTextureDimensionSupported(int dimension)
{
    if (dimension == kTexDimCUBE)
        return GetGraphicsCaps().hasCubemaps;
    if (dimension == kTexDim3D)
        return GetGraphicsCaps().has3DTextures;
    return true;
}
} // namespace Prismal
