// The shader system's slots filled for one scope with the providers the program's wiring gives
// them, for suites that start the engine's graphics without the shell. Each slot gets back what
// it held when the scope ends.
#pragma once

#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Assets/ShaderSystem.h"
#include "Tests/TestSupport/ScopedSlot.h"

class ScopedShaderSystemSlots
{
    ScopedSlot m_Globals{GetEngineInitializationSteps().initializeShaderGlobals,
                         &ShaderSystem::InitializeGlobalsAtGraphicsStart};
    ScopedSlot m_CreateDefault{GetEngineInitializationSteps().createDefaultShader, &ShaderSystem::CreateDefaultShader};
    ScopedSlot m_UnloadDefault{GetEngineInitializationSteps().unloadDefaultShader, &ShaderSystem::UnloadDefaultShader};
    ScopedSlot m_SRGB{&GetGraphicsSRGBSupportQuery, &SetGraphicsSRGBSupportQuery, &ShaderSystem::DeviceHasSRGB};
    ScopedSlot m_Reload{&GetReloadShadersFunction, &SetReloadShadersFunction, &Shader::ReloadAllShaders};
};
