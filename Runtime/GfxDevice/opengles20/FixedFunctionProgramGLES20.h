// A linked program of the fixed-function generator with its parameter list. The shaders belong
// to the generator's shader caches; only the program is deleted with it.
#pragma once

#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <cstdint>

namespace Prismal
{
class PropertySheet;
}

class FixedFunctionProgramGLES20
{
public:
    // Links the two shaders; a failed link leaves GetGLProgram() 0.
    FixedFunctionProgramGLES20(uint32_t vertexShader, uint32_t fragmentShader);
    ~FixedFunctionProgramGLES20();
    FixedFunctionProgramGLES20(const FixedFunctionProgramGLES20&) = delete;
    FixedFunctionProgramGLES20& operator=(const FixedFunctionProgramGLES20&) = delete;

    // Makes the program current and uploads the sheet's values (nothing without a GL program).
    void ApplyFFGpuProgram(const Prismal::PropertySheet& sheet);

    uint32_t GetGLProgram() const { return m_GLProgram; }
    GpuProgramParameters& GetParameters() { return m_Parameters; }

private:
    uint32_t m_GLProgram = 0;
    uint32_t m_VertexShader = 0;
    uint32_t m_FragmentShader = 0;
    GpuProgramParameters m_Parameters;
};
