#include "Runtime/Shaders/Assets/ShaderSystem.h"

#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/GlobalServices.h"

namespace ShaderSystem
{
namespace
{
bool DeviceHasSRGB()
{
    return IsGfxDeviceValid() && GetGraphicsCaps().hasSRGBReadWrite;
}
} // namespace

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

void Install()
{
    EngineInitializationSteps& steps = GetEngineInitializationSteps();
    steps.initializeShaderGlobals = &InitializeGlobalsAtGraphicsStart;
    steps.createDefaultShader = &CreateDefaultShader;
    steps.unloadDefaultShader = &UnloadDefaultShader;
    SetGraphicsSRGBSupportQuery(&DeviceHasSRGB);
    SetReloadShadersFunction(&Shader::ReloadAllShaders);
}
} // namespace ShaderSystem
