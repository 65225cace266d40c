/*
 * Builds OpenGL ES 2.0 programs from combined GLSL text, records their uniforms as engine
 * parameters, and uploads values from a property sheet when a program is applied. Creating a
 * GlslGpuProgramGLES20 splits and links the unfogged program in slot 0 and keeps both stage
 * sources. Applying it picks a fog mode, patches and links that mode's variant from the kept
 * sources on first use, then sends values, textures and fog constants. Each variant has its own
 * parameter set, because locations and remembered values belong to one linked program.
 * Fixed-function programs share the attribute table, the built-in name lookup and the value
 * upload, but arrive as ready shader objects.
 */
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"

#include "External/prismal/Library/ShaderParserTree.h"
#include "Platform/EAGL/GLESFunctions.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/SubProgram.h"
#include "Runtime/GfxDevice/opengles20/GLSLFogPatch.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Ties a GLSL attribute name to the GL location it is bound to, the mesh channel that feeds it,
// and the vertex input index used with ChannelAssigns.
struct AttributeRow
{
    const char* name;
    int location; // -1: never bound
    const char* channelName;
    int vertexInput;
};

// From the TexCoord row on, the location is vertexInput minus 2: _glesMultiTexCoord2 has input 7
// and location 5. The tangent search in BindVertexAttributes relies on that offset, so the two
// must change together.
const AttributeRow kAttributes[] = {
    {"_glesVertex", 0, "Vertex", 1},
    {"_glesColor", 1, "Color", 2},
    {"_glesNormal", 2, "Normal", 3},
    {"_gles_unused__", -1, "", 4},
    {"_glesMultiTexCoord0", 3, "TexCoord", 5},
    {"_glesMultiTexCoord1", 4, "TexCoord1", 6},
    {"_glesMultiTexCoord2", 5, "TexCoord2", 7},
    {"_glesMultiTexCoord3", 6, "TexCoord3", 8},
    {"_glesMultiTexCoord4", 7, "TexCoord4", 9},
    {"_glesMultiTexCoord5", 8, "TexCoord5", 10},
    {"_glesMultiTexCoord6", 9, "TexCoord6", 11},
    {"_glesMultiTexCoord7", 10, "TexCoord7", 12},
};
// Index into kAttributes, so it has to follow when rows are inserted or reordered. The row's
// location of -1 would become a huge number in the cast to GLuint, which is why both binding loops
// test for this row first.
const int kUnusedAttributeRow = 3;

// Maps a uniform name as GL reports it to the name the property sheet is asked for.
struct UniformNamePair
{
    std::string glsl;
    std::string engine;
};

// The table is built on the first call and not changed afterwards, so pointers into its strings
// stay valid for later callers.
const std::vector<UniformNamePair>& BuiltinUniformNames()
{
    static const std::vector<UniformNamePair> names = [] {
        std::vector<UniformNamePair> table = {
            {"gl_ProjectionMatrix", "glstate_matrix_projection"},
            {"gl_NormalMatrix", "_glesNormalMatrix"},
            {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
            {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0"},
            {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0"},
            {"gl_ModelViewMatrix", "glstate_matrix_modelview0"},
        };
        // Indexed entries are spelled out one by one because the lookup compares whole names: i =
        // 3 gives gl_TextureMatrix3 and glstate_matrix_texture3.
        for (int i = 0; i < 8; ++i)
            table.push_back({Format("gl_TextureMatrix%d", i), Format("glstate_matrix_texture%d", i)});
        for (int i = 0; i < 4; ++i)
            table.push_back({Format("_glesLightSource[%d].diffuse", i), Format("mirel_LightColor%d", i)});
        for (int i = 0; i < 4; ++i)
            table.push_back({Format("_glesLightSource[%d].position", i), Format("mirel_LightPosition%d", i)});
        for (int i = 0; i < 4; ++i)
            table.push_back({Format("_glesLightSource[%d].spotDirection", i), Format("glstate_light%d_spotDirection", i)});
        for (int i = 0; i < 4; ++i)
            table.push_back({Format("_glesLightSource[%d].atten", i), Format("mirel_LightAtten%d", i)});
        table.push_back({"_glesLightModel.ambient", "glstate_lightmodel_ambient"});
        return table;
    }();
    return names;
}

void PrintSourceLines(const char* source)
{
    // Console lines have a size limit; long sources go out in pieces.
    PrintLongMessageInChunks(source, 1024);
}

// GL reports an array under its first element's name, so an array of length 1 shows only by its
// "[0]" ending. "_Foo[0]" with size 1 counts as an array; "_glesLightSource[0].diffuse" with size
// 1 does not, since the index is not at the end.
bool IsArrayUniform(const char* name, int size)
{
    const size_t length = std::strlen(name);
    return size > 1 || (length >= 4 && std::strcmp(name + length - 3, "[0]") == 0);
}

// Registers one uniform by its float shape. Types outside the listed ones, such as samplers and
// integers, fall to the default and add nothing, which lets the fixed-function path pass in each
// active uniform unfiltered.
void AddValueUniform(GpuProgramParameters& parameters, GLenum type, int location, const char* name)
{
    switch (type)
    {
    case GL_FLOAT: parameters.AddVectorParam(location, 1, name); break;
    case GL_FLOAT_VEC2: parameters.AddVectorParam(location, 2, name); break;
    case GL_FLOAT_VEC3: parameters.AddVectorParam(location, 3, name); break;
    case GL_FLOAT_VEC4: parameters.AddVectorParam(location, 4, name); break;
    case GL_FLOAT_MAT3: parameters.AddMatrixParam(location, name, 3, 3); break;
    case GL_FLOAT_MAT4: parameters.AddMatrixParam(location, name, 4, 4); break;
    default: break;
    }
}

// Has to list the same types as the switch in AddValueUniform; a type missing here is skipped by
// ProcessUniforms before it gets that far.
bool IsValueType(GLenum type)
{
    return type == GL_FLOAT || type == GL_FLOAT_VEC2 || type == GL_FLOAT_VEC3 || type == GL_FLOAT_VEC4 ||
           type == GL_FLOAT_MAT3 || type == GL_FLOAT_MAT4;
}

// Sends the program's values from the sheet; a value the program holds already is not sent again.
void UploadValueParameters(GpuProgramParameters& parameters, const Prismal::PropertySheet& sheet)
{
    // The glUniform calls below write to whichever program is current, so the caller must have
    // made the matching program current first.
    GLESFunctions& gl = GLES2();
    parameters.MakeReady();
    const dynamic_array<GpuProgramParameters::ValueParameter>& params = parameters.GetValueParams();
    // The position in the list also identifies the remembered value in ValueNeedsUpload, so the
    // index must match the list that MakeReady left behind.
    for (size_t position = 0; position < params.size(); ++position)
    {
        const GpuProgramParameters::ValueParameter& param = params[position];
        if (param.m_ArraySize == 1 && param.m_RowCount == 1)
        {
            if (param.m_ColCount == 1)
            {
                const float value = sheet.GetFloat(param.m_Name);
                if (parameters.ValueNeedsUpload(position, &value, 1))
                    gl.glUniform1fv(param.m_Index, 1, &value);
                continue;
            }
            const Vector4f value = sheet.GetVector(param.m_Name);
            const float components[4] = {value.x, value.y, value.z, value.w};
            // Only the components that will be sent are compared, so a change in w alone does not
            // cause an upload of a three-component vector. Column counts outside 2 to 4 are
            // treated as 4, matching the final else below.
            if (!parameters.ValueNeedsUpload(position, components, param.m_ColCount >= 2 && param.m_ColCount <= 4 ? param.m_ColCount : 4))
                continue;
            if (param.m_ColCount == 2)
                gl.glUniform2fv(param.m_Index, 1, components);
            else if (param.m_ColCount == 3)
                gl.glUniform3fv(param.m_Index, 1, components);
            else
                gl.glUniform4fv(param.m_Index, 1, components);
            continue;
        }
        int count = 0;
        const float* m = sheet.GetArray(param.m_Name, 16, &count);
        // Starts as the identity, so a property the sheet has no array for uploads as an identity
        // matrix. The copy is clamped to 0 to 16 floats: an array of 4 replaces the first column
        // only, and a longer one cannot overrun the buffer.
        float full[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // A shorter array than a matrix leaves the rest of the identity in place.
        if (m != nullptr)
            std::memcpy(full, m, sizeof(float) * static_cast<size_t>(std::min(std::max(count, 0), 16)));
        if (param.m_RowCount == 3 && param.m_ColCount == 3)
        {
            // The sheet's layout is a 4x4 with four floats per column, so a 3x3 takes three from
            // each column and skips indices 3, 7 and 11. GL ES 2.0 requires the transpose argument
            // to be GL_FALSE, so the order must already be right here.
            const float upper[9] = {full[0], full[1], full[2], full[4], full[5], full[6], full[8], full[9], full[10]};
            if (parameters.ValueNeedsUpload(position, upper, 9))
                gl.glUniformMatrix3fv(param.m_Index, 1, GL_FALSE, upper);
        }
        else if (parameters.ValueNeedsUpload(position, full, 16))
            gl.glUniformMatrix4fv(param.m_Index, 1, GL_FALSE, full);
    }
}
} // namespace

// Returns nullptr when the name has no engine counterpart, and callers then keep the GLSL name.
// The returned pointer belongs to the static table and must not be freed.
const char* FindBuiltinUniformNameGLES20(const char* glslName)
{
    for (const UniformNamePair& pair : BuiltinUniformNames())
        if (pair.glsl == glslName)
            return pair.engine.c_str();
    return nullptr;
}

// The cast is valid only after the renderer check. Without a GLES 2.0 device in place the program
// is set directly through GL.
void UseProgramGLES20(uint32_t program)
{
    if (IsGfxDeviceValid() && GetGfxDevice().GetRenderer() == kGfxRendererOpenGLES20)
        static_cast<GfxDeviceGLES20&>(GetGfxDevice()).UseProgram(program);
    else
        GLES2().glUseProgram(program);
}

GlslGpuProgramGLES20::GlslGpuProgramGLES20(const std::string& source, Prismal::SubProgram& subProgram)
    : m_SubProgram(subProgram)
{
    m_ImplType = 6;
    // The parameter sets have to exist before GetParameters is called, both here for slot 0 and
    // later for the fog variants.
    subProgram.SetupParameterSets();
    // Empty text leaves the object without a program and without setting m_NotSupported;
    // ApplyGpuProgram then finds no program in slot 0 and does nothing.
    if (source.empty())
        return;
    const bool created = Create(source, subProgram.GetChannels());
    if (created)
    {
        GpuProgramParameters& parameters = subProgram.GetParameters(0);
        ProcessUniforms(m_Programs[0], parameters);
        // Each sampler takes its own texture unit, so a program that links can still need more
        // units than the device offers.
        if (static_cast<int>(parameters.GetTextureParams().size()) > GetGraphicsCaps().maxTexImageUnits)
            m_NotSupported = true;
    }
    else
        m_NotSupported = true;
}

// GL keeps a deleted shader alive while it is attached to a program, so deleting the shaders ahead
// of their program is a valid order. The GL context that owns the objects must be current.
GlslGpuProgramGLES20::~GlslGpuProgramGLES20()
{
    GLESFunctions& gl = GLES2();
    for (int i = 0; i < kFogVariantCount; ++i)
    {
        if (m_VertexShaders[i] != 0)
            gl.glDeleteShader(m_VertexShaders[i]);
        if (m_FragmentShaders[i] != 0)
            gl.glDeleteShader(m_FragmentShaders[i]);
        if (m_Programs[i] != 0)
            gl.glDeleteProgram(m_Programs[i]);
    }
}

// Cuts the first "#ifdef marker" block out of the text and returns its body, while remainder
// receives the text without the block. For marker VERTEX, "#ifdef VERTEX\nA\n#endif\nB" returns
// "\nA\n" and leaves "B". If the block is absent or not closed, the result is empty and remainder
// is not touched.
std::string GlslGpuProgramGLES20::ProcessPreprocessor(const char* marker, const std::string& text,
                                                      std::string& remainder)
{
    const std::string opening = std::string("#ifdef ") + marker;
    const size_t blockStart = text.find(opening);
    if (blockStart == std::string::npos)
        return std::string();
    const size_t sectionStart = blockStart + opening.size();
    size_t position = sectionStart;
    int depth = 1;
    size_t closing = std::string::npos;
    while (depth > 0)
    {
        const size_t endif = text.find("#endif", position);
        if (endif == std::string::npos)
            return std::string();
        // Searching for "#if" also finds #ifdef and #ifndef, so each kind of nested conditional
        // raises the depth and the block ends at its own #endif. Moving on by one character is
        // enough to avoid finding the same directive again.
        const size_t nestedIf = text.find("#if", position);
        if (nestedIf != std::string::npos && nestedIf < endif)
        {
            ++depth;
            position = nestedIf + 1;
        }
        else
        {
            --depth;
            position = endif + 1;
            closing = endif;
        }
    }
    std::string section = text.substr(sectionStart, closing - sectionStart);
    // The character behind "#endif" (its line break, normally) goes with the block.
    const size_t after = std::min(closing + std::strlen("#endif") + 1, text.size());
    // Create passes the same string as text and remainder, so both results are cut from the text
    // before the swap overwrites it.
    std::string rest = text.substr(0, blockStart) + text.substr(after);
    remainder.swap(rest);
    return section;
}

bool GlslGpuProgramGLES20::Create(const std::string& source, ChannelAssigns& channels)
{
    if (!GetGraphicsCaps().flagGlslCreation)
        return false;
    GLESFunctions& gl = GLES2();
    m_Programs[0] = gl.glCreateProgram();

    std::string remainder = source;
    // The second call works on what the first one left, so after both only the shared code
    // remains. That code is placed in front of each stage's section, which lets the sections use
    // its declarations.
    const std::string vertexSection = ProcessPreprocessor("VERTEX", remainder, remainder);
    const std::string fragmentSection = ProcessPreprocessor("FRAGMENT", remainder, remainder);
    const std::string vertexSource = remainder + vertexSection;
    const std::string fragmentSource = remainder + fragmentSection;

    if (CompileAndLink(0, vertexSource, fragmentSource, channels))
    {
        // Kept only after a successful link: CreateFogVariant patches copies of these, and an
        // empty m_SourceText stops it from building variants.
        m_VertexSource = vertexSource;
        m_SourceText = fragmentSource;
        return true;
    }

    PrintCompileErrors(m_Programs[0], kErrorLinkProgram, nullptr);
    const uint32_t shaders[2] = {m_VertexShaders[0], m_FragmentShaders[0]};
    const char* titles[2] = {"Vertex Shader:\n", "Fragment Shader:\n"};
    for (int i = 0; i < 2; ++i)
    {
        // A failed vertex compile ends the build before the fragment shader is created, so there
        // may be no second source to print.
        if (shaders[i] == 0)
            continue;
        GLint length = 0;
        gl.glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
        // The reported length includes the terminating null, and the minimum of 1 keeps the buffer
        // valid when GL reports 0. The count written excludes the null, so the resize trims it.
        std::string text(static_cast<size_t>(std::max(length, 1)), '\0');
        GLsizei written = 0;
        gl.glGetShaderSource(shaders[i], static_cast<GLsizei>(text.size()), &written, &text[0]);
        text.resize(static_cast<size_t>(std::max(written, 0)));
        PrintfConsole("%s", titles[i]);
        PrintSourceLines(text.c_str());
    }
    return false;
}

// Fills the shader slots of one variant and links them into m_Programs[variant], which the caller
// must have created. On failure the objects stay in their slots: Create still reads them for its
// error output, and CreateFogVariant deletes them.
bool GlslGpuProgramGLES20::CompileAndLink(int variant, const std::string& vertexSource,
                                          const std::string& fragmentSource, ChannelAssigns& channels)
{
    GLESFunctions& gl = GLES2();
    const uint32_t program = m_Programs[variant];
    m_VertexShaders[variant] = gl.glCreateShader(GL_VERTEX_SHADER);
    // Attribute locations take effect at the next link, so both branches must run before
    // glLinkProgram. The fog branch also needs program 0 to be linked already, since it reads the
    // locations back from there.
    if (variant == 0)
        BindVertexAttributes(vertexSource, channels, program);
    else
    {
        // Fog variants must read the mesh exactly as the unfogged program does.
        GLint count = 0;
        gl.glGetProgramiv(m_Programs[0], GL_ACTIVE_ATTRIBUTES, &count);
        for (GLint i = 0; i < count; ++i)
        {
            char name[256] = {};
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            gl.glGetActiveAttrib(m_Programs[0], static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
            const GLint location = gl.glGetAttribLocation(m_Programs[0], name);
            // GL gives -1 for built-in attributes, which have no location to bind.
            if (location != -1)
                gl.glBindAttribLocation(program, static_cast<GLuint>(location), name);
        }
    }
    if (!CompileShader(m_VertexShaders[variant], vertexSource))
    {
        PrintfConsole("GLES20: failed to compile vertex shader:\n%s\n", vertexSource.c_str());
        return false;
    }

    m_FragmentShaders[variant] = gl.glCreateShader(GL_FRAGMENT_SHADER);
    // Extension directives must come before any statement: the default precision goes after the
    // program's leading ones.
    size_t directivesEnd = 0;
    // Looks only at lines from the very first character on; anything else, even a blank line, ends
    // the run. With one leading "#extension" line, directivesEnd stops just behind its line break
    // and the precision statement becomes the second line.
    while (fragmentSource.compare(directivesEnd, 10, "#extension") == 0)
    {
        const size_t lineEnd = fragmentSource.find('\n', directivesEnd);
        directivesEnd = lineEnd == std::string::npos ? fragmentSource.size() : lineEnd + 1;
    }
    const std::string fragmentText =
        fragmentSource.substr(0, directivesEnd) +
        std::string(GetGraphicsCaps().isTegra ? "precision mediump float;\n" : "precision highp float;\n") +
        fragmentSource.substr(directivesEnd);
    if (!CompileShader(m_FragmentShaders[variant], fragmentText))
    {
        PrintfConsole("GLES20: failed to compile fragment shader:\n%s\n", fragmentText.c_str());
        return false;
    }
    gl.glAttachShader(program, m_VertexShaders[variant]);
    gl.glAttachShader(program, m_FragmentShaders[variant]);
    gl.glLinkProgram(program);
    GLint linked = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked != 0;
}

bool GlslGpuProgramGLES20::CompileShader(uint32_t shader, const std::string& text)
{
    GLESFunctions& gl = GLES2();
    const char* strings[1] = {text.c_str()};
    gl.glShaderSource(shader, 1, strings, nullptr);
    gl.glCompileShader(shader);
    GLint compiled = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == 0)
    {
        PrintCompileErrors(shader, kErrorCompileVertexShader, text.c_str());
        return false;
    }
    return true;
}

// Prints the info log of a program for the link kind and of a shader for the two compile kinds, so
// object must match kind. An empty log prints nothing, not even the source. Logs longer than the
// buffer are cut off.
void GlslGpuProgramGLES20::PrintCompileErrors(uint32_t object, int kind, const char* source)
{
    GLESFunctions& gl = GLES2();
    char log[4096] = {};
    GLsizei length = 0;
    if (kind == kErrorLinkProgram)
        gl.glGetProgramInfoLog(object, sizeof(log), &length, log);
    else if (kind == kErrorCompileVertexShader || kind == kErrorCompileFragShader)
        gl.glGetShaderInfoLog(object, sizeof(log), &length, log);
    else
    {
        ErrorString("Unknown error type");
        return;
    }
    if (log[0] == '\0')
        return;
    if (source != nullptr)
    {
        PrintfConsole("-------- GLSL source: \n");
        PrintSourceLines(source);
    }
    PrintfConsole("-------- GLSL error: %s\n\n", log);
}

// Finds the attributes by searching the source text, binds each to its table location, and records
// in channels which mesh channel feeds which input. It must run before the program is linked.
bool GlslGpuProgramGLES20::BindVertexAttributes(const std::string& source, ChannelAssigns& channels, uint32_t program)
{
    GLESFunctions& gl = GLES2();
    const int maxAttributes = GetGraphicsCaps().maxAttributes;
    // Inputs whose GL location an attribute of the source already holds; texcoord2-7 bind no
    // mesh channel, so the channel assignments alone do not show them taken.
    bool boundInputs[ChannelAssigns::kInputCount] = {};
    for (int row = 0; row < static_cast<int>(sizeof(kAttributes) / sizeof(kAttributes[0])); ++row)
    {
        const AttributeRow& attribute = kAttributes[row];
        if (source.find(attribute.name) == std::string::npos)
            continue;
        if (row == kUnusedAttributeRow || attribute.location >= maxAttributes)
        {
            ErrorString("Shader uses too many vertex attributes for this platform");
            return false;
        }
        gl.glBindAttribLocation(program, static_cast<GLuint>(attribute.location), attribute.name);
        // Marked even when the channel name is unknown, because the GL location is taken either
        // way.
        boundInputs[attribute.vertexInput] = true;
        const int channel = ShaderChannelFromName(attribute.channelName);
        if (channel != -1)
            channels.Bind(channel, attribute.vertexInput);
    }

    // A single mention can be just the declaration; a second one shows that the tangent is used.
    const size_t firstTangent = source.find("TANGENT");
    if (firstTangent != std::string::npos && source.find("TANGENT", firstTangent + 1) != std::string::npos)
    {
        // The tangent borrows the first free texcoord input from 7 to 11, which are locations 5 to
        // 9. If the source uses _glesMultiTexCoord2 and nothing else in that range, input 7 is
        // skipped and the tangent goes to input 8, location 6. If none is free, no tangent is
        // bound.
        for (int input = 7; input <= 11; ++input)
        {
            if (channels.GetSourceForTarget(input) != -1 || boundInputs[input])
                continue;
            channels.Bind(kShaderChannelTangent, input);
            gl.glBindAttribLocation(program, static_cast<GLuint>(input - 2), "_glesTANGENT");
            break;
        }
    }
    return true;
}

// Lists the active uniforms of a linked program and adds them to parameters as textures or values.
// The program is made current first because the sampler units are set on the spot, and it is still
// current on return.
void GlslGpuProgramGLES20::ProcessUniforms(uint32_t program, GpuProgramParameters& parameters)
{
    GLESFunctions& gl = GLES2();
    // A freshly linked program holds none of the values sent to an earlier one.
    parameters.ForgetUploadedValues();
    UseProgramGLES20(program);
    GLint count = 0;
    gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint index = 0; index < count; ++index)
    {
        char name[1024] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.glGetActiveUniform(program, static_cast<GLuint>(index), sizeof(name), &length, &size, &type, name);
        // The two fog uniforms are left out because ApplyGpuProgram sets them itself through their
        // stored locations. Built-in gl_ uniforms cannot be set through glUniform.
        if (std::strcmp(name, "_mirel_FogParams") == 0 || std::strcmp(name, "_mirel_FogColor") == 0 ||
            std::strncmp(name, "gl_", 3) == 0)
            continue;
        const GLint location = gl.glGetUniformLocation(program, name);
        const char* builtin = FindBuiltinUniformNameGLES20(name);
        const std::string engineName = builtin != nullptr ? builtin : name;

        if (type == GL_SAMPLER_2D || type == GL_SAMPLER_2D_SHADOW_EXT || type == GL_SAMPLER_CUBE)
        {
            // The unit is the number of textures added so far, so the first sampler reads unit 0
            // and the next unit 1. ApplyGpuProgram binds texture i to unit i and depends on this
            // order.
            gl.glUniform1i(location, static_cast<GLint>(parameters.GetTextureParams().size()));
            parameters.AddTextureParam(location, -1, engineName.c_str(), type == GL_SAMPLER_CUBE ? kTexDimCUBE : kTexDim2D);
            continue;
        }
        if (!IsValueType(type))
            continue;
        if (!IsArrayUniform(name, size))
        {
            AddValueUniform(parameters, type, location, engineName.c_str());
            continue;
        }

        if (size > 99)
        {
            ErrorString("GLSL: array sizes larger than 99 not supported");
            size = 99;
        }
        // Element i is located as base[i] and named base followed by i.
        std::string base = name;
        std::string suffix;
        const size_t bracket = base.size() >= 3 && base.compare(base.size() - 3, 3, "[0]") == 0 ? base.size() - 3
                                                                                                  : std::string::npos;
        if (bracket != std::string::npos)
            base.resize(bracket);
        // "_Foo[0]" with size 3 becomes the parameters _Foo0, _Foo1 and _Foo2, located as _Foo[0],
        // _Foo[1] and _Foo[2]. The elements are separate parameters, so each is looked up in the
        // sheet under its own name.
        for (int i = 0; i < size; ++i)
        {
            const std::string elementLocationName = Format("%s[%d]", base.c_str(), i);
            const std::string elementName = Format("%s%d", base.c_str(), i);
            const GLint elementLocation = gl.glGetUniformLocation(program, elementLocationName.c_str());
            AddValueUniform(parameters, type, elementLocation, elementName.c_str());
        }
    }
}

// Returns the slot to use for a fog mode, building its program on the first request. The result
// can index m_Programs directly: 0, the unfogged program, covers modes out of range, an object
// without sources and variants that could not be built.
int GlslGpuProgramGLES20::CreateFogVariant(int fogMode)
{
    if (fogMode <= 0 || fogMode >= kFogVariantCount)
        return 0;
    // A failed mode is remembered, so the patch and compile are not tried again on each draw.
    if (m_FogFailed[fogMode] || m_SourceText.empty())
        return 0;
    if (m_Programs[fogMode] != 0)
        return fogMode;

    std::string vertexSource = m_VertexSource;
    std::string fragmentSource = m_SourceText;
    if (!PatchFogIntoGLSL(vertexSource, fragmentSource, fogMode, CanAddTwoVaryings(m_VertexSource)))
    {
        m_FogFailed[fogMode] = true;
        return 0;
    }
    GLESFunctions& gl = GLES2();
    m_Programs[fogMode] = gl.glCreateProgram();
    if (CompileAndLink(fogMode, vertexSource, fragmentSource, m_SubProgram.GetChannels()))
    {
        // Locations may differ between programs even for the same uniform, so the variant fills
        // its own parameter set instead of reusing set 0.
        ProcessUniforms(m_Programs[fogMode], m_SubProgram.GetParameters(fogMode));
        m_FogParamsLocations[fogMode] = gl.glGetUniformLocation(m_Programs[fogMode], "_mirel_FogParams");
        m_FogColorLocations[fogMode] = gl.glGetUniformLocation(m_Programs[fogMode], "_mirel_FogColor");
        return fogMode;
    }
    // GL ignores a delete of 0, so a build that stopped before its fragment shader can take the
    // same path. Clearing the slots keeps the destructor from deleting these names a second time.
    gl.glDeleteShader(m_VertexShaders[fogMode]);
    gl.glDeleteShader(m_FragmentShaders[fogMode]);
    gl.glDeleteProgram(m_Programs[fogMode]);
    m_VertexShaders[fogMode] = m_FragmentShaders[fogMode] = m_Programs[fogMode] = 0;
    m_FogFailed[fogMode] = true;
    return 0;
}

// Makes the program for the current fog mode current and sends it everything it needs. Returns the
// variant used; 0 stands for the unfogged program and also for having no program at all.
int GlslGpuProgramGLES20::ApplyGpuProgram(Prismal::PropertySheet& sheet)
{
    if (m_Programs[0] == 0)
        return 0;
    const GfxFogParams fog = IsGfxDeviceValid() ? GetGfxDevice().GetFogParams() : GfxFogParams();
    const int variant = CreateFogVariant(fog.mode);
    UseProgramGLES20(m_Programs[variant]);
    GpuProgramParameters& parameters = m_SubProgram.GetParameters(variant);
    UploadValueParameters(parameters, sheet);

    const dynamic_array<GpuProgramParameters::TextureParameter>& textures = parameters.GetTextureParams();
    for (size_t i = 0; i < textures.size(); ++i)
    {
        const Prismal::TexEnv* env = sheet.GetTexEnv(textures[i].m_Name, textures[i].m_Dim);
        // A sampler for which the sheet has no texture is passed over, so its unit keeps whatever
        // was bound before.
        if (env != nullptr && IsGfxDeviceValid())
            GetGfxDevice().SetTexture(0, static_cast<int>(i), static_cast<int>(i), static_cast<TextureID>(env->textureID),
                                      textures[i].m_Dim, std::numeric_limits<float>::infinity());
    }

    if (variant > 0)
    {
        GLESFunctions& gl = GLES2();
        if (m_FogColorLocations[variant] != -1)
            gl.glUniform4fv(m_FogColorLocations[variant], 1, fog.color);
        float params[4] = {fog.density * 1.2011224f, fog.density * 1.442695f, 0.0f, 0.0f};
        if (fog.mode == kFogLinear)
        {
            // With start 10 and end 60 the range is 50, giving -0.02 and 1.2, so distance *
            // params[2] + params[3] is 1 at the start and 0 at the end. A range close to zero
            // leaves both at 0 and avoids the division.
            const float range = fog.end - fog.start;
            if (std::fabs(range) > 0.0001f)
            {
                params[2] = -1.0f / range;
                params[3] = fog.end / range;
            }
        }
        if (m_FogParamsLocations[variant] != -1)
            gl.glUniform4fv(m_FogParamsLocations[variant], 1, params);
    }
    return variant;
}

// Links two compiled shaders and fills parameters with the program's uniforms. The shaders are not
// deleted here, whether or not the link works. The caller owns the returned program; 0 means
// creation is switched off or the link failed.
uint32_t LinkFixedFunctionProgramGLES20(uint32_t vertexShader, uint32_t fragmentShader,
                                        GpuProgramParameters& parameters)
{
    if (!GetGraphicsCaps().flagGlslCreation)
        return 0;
    GLESFunctions& gl = GLES2();
    const GLuint program = gl.glCreateProgram();
    const int maxAttributes = GetGraphicsCaps().maxAttributes;
    // Every usable row is bound without looking at the source, since GL accepts bindings for names
    // the shader does not declare.
    for (int row = 0; row < static_cast<int>(sizeof(kAttributes) / sizeof(kAttributes[0])); ++row)
        if (row != kUnusedAttributeRow && kAttributes[row].location < maxAttributes)
            gl.glBindAttribLocation(program, static_cast<GLuint>(kAttributes[row].location), kAttributes[row].name);
    gl.glAttachShader(program, vertexShader);
    gl.glAttachShader(program, fragmentShader);
    gl.glLinkProgram(program);
    GLint linked = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == 0)
    {
        GlslGpuProgramGLES20::PrintCompileErrors(program, GlslGpuProgramGLES20::kErrorLinkProgram, nullptr);
        gl.glDeleteProgram(program);
        return 0;
    }

    parameters.ForgetUploadedValues();
    UseProgramGLES20(program);
    // Unit numbers come from the sampler's name, so u_sampler2 reads unit 2 even if u_sampler1 is
    // not active. A location of -1 means that the program does not use that sampler.
    for (int i = 0; i < 8; ++i)
    {
        const GLint location = gl.glGetUniformLocation(program, Format("u_sampler%d", i).c_str());
        if (location != -1)
            gl.glUniform1i(location, i);
    }
    GLint count = 0;
    gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint index = 0; index < count; ++index)
    {
        char name[1024] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.glGetActiveUniform(program, static_cast<GLuint>(index), sizeof(name), &length, &size, &type, name);
        const GLint location = gl.glGetUniformLocation(program, name);
        const char* builtin = FindBuiltinUniformNameGLES20(name);
        AddValueUniform(parameters, type, location, builtin != nullptr ? builtin : name);
    }
    return program;
}

// The parameters must be those filled from this same program, because their locations and
// remembered values mean nothing for another one.
void UploadUniformsGLES20(uint32_t program, GpuProgramParameters& parameters, const Prismal::PropertySheet& sheet)
{
    UseProgramGLES20(program);
    UploadValueParameters(parameters, sheet);
}
