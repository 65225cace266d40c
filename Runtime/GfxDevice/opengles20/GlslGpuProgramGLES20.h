// A GLSL program of the OpenGL ES 2.0 device: one source holding both stages, split at its
// "#ifdef VERTEX" and "#ifdef FRAGMENT" blocks, linked once as written and once per fog mode in
// use (fog patched into the source), with its uniforms turned into parameter lists.
#pragma once

#include "Runtime/GfxDevice/GpuProgram.h"

#include <cstdint>
#include <string>

class ChannelAssigns;
class GpuProgramParameters;
namespace Prismal
{
class PropertySheet;
class SubProgram;
} // namespace Prismal

class GlslGpuProgramGLES20 : public GpuProgramGL
{
public:
    enum ErrorKind
    {
        kErrorCompileVertexShader = 0,
        kErrorCompileFragShader = 1,
        kErrorLinkProgram = 2
    };

    // `source` is the text behind "!!GLES"; an empty text makes a program with no GL objects.
    GlslGpuProgramGLES20(const std::string& source, Prismal::SubProgram& subProgram);
    ~GlslGpuProgramGLES20() override;

    void ApplyGpuProgram(int) override {}
    // Makes the variant for the device's fog mode current and uploads the sheet's values; the
    // fog variant used (0 without a GL program).
    int ApplyGpuProgram(Prismal::PropertySheet& sheet);

    uint32_t GetGLProgram(int fogVariant) const { return m_Programs[fogVariant]; }
    Prismal::SubProgram& GetSubProgram() { return m_SubProgram; }
    const std::string& GetVertexSource() const { return m_VertexSource; }
    const std::string& GetFragmentSource() const { return m_SourceText; }

    // The text of the block "#ifdef <marker>" ... its matching "#endif"; the block is cut out of
    // `remainder` (which may be `text`). Empty, with the remainder untouched, when there is none.
    static std::string ProcessPreprocessor(const char* marker, const std::string& text, std::string& remainder);
    static bool CompileShader(uint32_t shader, const std::string& text);
    // Prints the GL log of a shader or program and, when given, the source it came from.
    static void PrintCompileErrors(uint32_t object, int kind, const char* source);
    static bool BindVertexAttributes(const std::string& source, ChannelAssigns& channels, uint32_t program);
    static void ProcessUniforms(uint32_t program, GpuProgramParameters& parameters);

private:
    bool Create(const std::string& source, ChannelAssigns& channels);
    bool CompileAndLink(int variant, const std::string& vertexSource, const std::string& fragmentSource,
                        ChannelAssigns& channels);
    int CreateFogVariant(int fogMode);

    Prismal::SubProgram& m_SubProgram;
    std::string m_VertexSource;
    uint32_t m_VertexShaders[kFogVariantCount] = {0, 0, 0, 0};
    uint32_t m_FragmentShaders[kFogVariantCount] = {0, 0, 0, 0};
    int32_t m_FogColorLocations[kFogVariantCount] = {-1, -1, -1, -1};
    int32_t m_FogParamsLocations[kFogVariantCount] = {-1, -1, -1, -1};
    bool m_FogFailed[kFogVariantCount] = {false, false, false, false};
};

// The engine built-in name of a GLSL uniform name ("gl_ModelViewMatrix" -> "glstate_matrix_modelview0"),
// or null.
const char* FindBuiltinUniformNameGLES20(const char* glslName);
// Links a program of the fixed-function generator and fills its parameter list; 0 on failure.
uint32_t LinkFixedFunctionProgramGLES20(uint32_t vertexShader, uint32_t fragmentShader,
                                        GpuProgramParameters& parameters);
// Makes the program current and uploads every value parameter from the sheet.
void UploadUniformsGLES20(uint32_t program, GpuProgramParameters& parameters, const Prismal::PropertySheet& sheet);
// glUseProgram through the installed device's cache.
void UseProgramGLES20(uint32_t program);
