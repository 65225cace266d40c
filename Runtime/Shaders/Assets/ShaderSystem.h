// The shader system's part in the engine's start: the graphics-start steps (shader globals, the
// active colour space, the default shader), shutdown, the sRGB answer and the device's program
// reload. The program's wiring puts each into its slot; test hosts call the steps themselves.
#pragma once

namespace ShaderSystem
{
bool InitializeGlobalsAtGraphicsStart();
bool CreateDefaultShader();
void UnloadDefaultShader();
// Whether the graphics device reads and writes sRGB; false while there is none.
bool DeviceHasSRGB();
} // namespace ShaderSystem
