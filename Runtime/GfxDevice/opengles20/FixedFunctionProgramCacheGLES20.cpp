/*
 * Finds or builds the GL program for a fixed-function state. GetProgram first looks for the whole
 * key, then fetches or compiles a shader for each stage and links the pair. The shader maps are
 * keyed by the same state type but ordered by stage, so one shader can serve many programs.
 */
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramCacheGLES20.h"

#include "Platform/EAGL/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"

// Defined here because unique_ptr needs the complete program type, which the header only
// forward-declares.
FixedFunctionProgramCacheGLES20::FixedFunctionProgramCacheGLES20() = default;

FixedFunctionProgramCacheGLES20::~FixedFunctionProgramCacheGLES20()
{
    Clear();
}

void FixedFunctionProgramCacheGLES20::Clear()
{
    // Programs go before the shaders they were built from.
    m_Programs.clear();
    GLESFunctions& gl = GLES2();
    for (const auto& entry : m_VertexShaders)
        gl.glDeleteShader(entry.second);
    for (const auto& entry : m_FragmentShaders)
        gl.glDeleteShader(entry.second);
    m_VertexShaders.clear();
    m_FragmentShaders.clear();
}

// The reference stays valid as the map grows, but not past Clear.
FixedFunctionProgramGLES20& FixedFunctionProgramCacheGLES20::GetProgram(const FixedFunctionStateGLES20& state)
{
    auto found = m_Programs.find(state);
    if (found != m_Programs.end())
        return *found->second;

    GLESFunctions& gl = GLES2();
    // A state differing from an earlier one only in fragment fields hits here, so just a fragment
    // shader is compiled.
    auto vertex = m_VertexShaders.find(state);
    if (vertex == m_VertexShaders.end())
    {
        const uint32_t shader = gl.glCreateShader(GL_VERTEX_SHADER);
        GlslGpuProgramGLES20::CompileShader(shader, BuildFixedFunctionVertexShaderGLES20(state));
        vertex = m_VertexShaders.emplace(state, shader).first;
    }
    auto fragment = m_FragmentShaders.find(state);
    if (fragment == m_FragmentShaders.end())
    {
        const uint32_t shader = gl.glCreateShader(GL_FRAGMENT_SHADER);
        GlslGpuProgramGLES20::CompileShader(shader, BuildFixedFunctionFragmentShaderGLES20(state));
        fragment = m_FragmentShaders.emplace(state, shader).first;
    }
    std::unique_ptr<FixedFunctionProgramGLES20> program(new FixedFunctionProgramGLES20(vertex->second, fragment->second));
    return *m_Programs.emplace(state, std::move(program)).first->second;
}
