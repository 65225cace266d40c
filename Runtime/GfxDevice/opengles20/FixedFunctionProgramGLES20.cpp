/*
 * Links a vertex and a fragment shader into one GL program on construction and keeps the parameter
 * list passed to the link for later uniform uploads; a program name of 0 turns applying and
 * deleting into no-ops.
 */
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramGLES20.h"

#include "Platform/EAGL/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"

FixedFunctionProgramGLES20::FixedFunctionProgramGLES20(uint32_t vertexShader, uint32_t fragmentShader)
    : m_VertexShader(vertexShader), m_FragmentShader(fragmentShader)
{
    m_GLProgram = LinkFixedFunctionProgramGLES20(vertexShader, fragmentShader, m_Parameters);
}

FixedFunctionProgramGLES20::~FixedFunctionProgramGLES20()
{
    if (m_GLProgram != 0)
        GLES2().glDeleteProgram(m_GLProgram);
}

void FixedFunctionProgramGLES20::ApplyFFGpuProgram(const Prismal::PropertySheet& sheet)
{
    if (m_GLProgram != 0)
        UploadUniformsGLES20(m_GLProgram, m_Parameters, sheet);
}
