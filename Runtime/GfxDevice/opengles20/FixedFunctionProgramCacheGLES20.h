// The generator's three caches: programs by whole fixed-function key, and compiled vertex and
// fragment shaders by the fields of their stage, so that programs share what their keys share.
#pragma once

#include "Runtime/GfxDevice/opengles20/FixedFunctionStateGLES20.h"

#include <cstdint>
#include <map>
#include <memory>

class FixedFunctionProgramGLES20;

class FixedFunctionProgramCacheGLES20
{
public:
    FixedFunctionProgramCacheGLES20();
    ~FixedFunctionProgramCacheGLES20();
    FixedFunctionProgramCacheGLES20(const FixedFunctionProgramCacheGLES20&) = delete;
    FixedFunctionProgramCacheGLES20& operator=(const FixedFunctionProgramCacheGLES20&) = delete;

    // The program for the key, generated, compiled and linked on first use. Failed compiles and
    // links stay cached (a program without a GL program) and are not retried.
    FixedFunctionProgramGLES20& GetProgram(const FixedFunctionStateGLES20& state);

    // Deletes every program and shader (the device's resource reload).
    void Clear();

    size_t GetProgramCount() const { return m_Programs.size(); }
    size_t GetVertexShaderCount() const { return m_VertexShaders.size(); }
    size_t GetFragmentShaderCount() const { return m_FragmentShaders.size(); }

private:
    std::map<FixedFunctionStateGLES20, std::unique_ptr<FixedFunctionProgramGLES20>, FixedFunctionStateCompareGLES20>
        m_Programs;
    std::map<FixedFunctionStateGLES20, uint32_t, FixedFunctionVertexStateCompareGLES20> m_VertexShaders;
    std::map<FixedFunctionStateGLES20, uint32_t, FixedFunctionFragmentStateCompareGLES20> m_FragmentShaders;
};
