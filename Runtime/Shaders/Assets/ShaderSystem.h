// Start-up of the shader system inside the engine: the graphics-start steps (shader globals, the
// active colour space, the default shader), shutdown, and the device's program reload.
#pragma once

namespace ShaderSystem
{
// Installs the steps and hooks; the class registry calls it once (Shader's post-initialise).
void Install();
// The steps themselves (also used by test hosts).
bool InitializeGlobalsAtGraphicsStart();
bool CreateDefaultShader();
void UnloadDefaultShader();
} // namespace ShaderSystem
