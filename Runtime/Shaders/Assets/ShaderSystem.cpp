#include "Runtime/Shaders/Assets/ShaderSystem.h"

#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/GlobalServices.h"

namespace ShaderSystem
{
bool DeviceHasSRGB()
{
    return IsGfxDeviceValid() && GetGraphicsCaps().hasSRGBReadWrite;
}

bool InitializeGlobalsAtGraphicsStart()
{
    Prismal::InitializeShaderGlobals();
    // The player settings were read before the device existed; with the device the wanted colour
    // space can be checked against what it supports.
    if (PlayerSettings* settings = GetPlayerSettingsPtrIfExists())
        SetActiveColorSpace(settings->GetDesiredColorSpace());
    return true;
}

bool CreateDefaultShader()
{
    return Shader::CreateDefaultShader();
}

void UnloadDefaultShader()
{
    Shader::UnloadDefaultShader();
}
} // namespace ShaderSystem
