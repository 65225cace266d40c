/*
 * Checks how GlslGpuProgramGLES20 turns one text holding VERTEX and FRAGMENT blocks into a working
 * GL program. The fixture tests build a program from source, look at what it recorded in its
 * SubProgram, and often apply it with a PropertySheet, draw a quad and read a pixel back, so a
 * wrong location or texture unit shows up as a wrong colour. Uniforms and fog are picked up by
 * ApplyGpuProgram, so the sheet and the device's fog state must be set before it, and the draw
 * must come after it. Console text is gathered in one global string that each ConsoleCapture
 * clears, and tests that lower a graphics capability put it back straight after construction.
 */
#include "GLES20DeviceFixture.h"

#include "External/prismal/Library/ParserErrors.h"
#include "External/prismal/Library/ShaderParserTree.h"
#include "Runtime/GfxDevice/SubProgram.h"
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// Collects console output across callback calls. It keeps its text after a capture ends, until the
// next ConsoleCapture clears it.
std::string g_Console;

void CaptureConsole(int, const char* format, va_list arguments)
{
    // vsnprintf cuts a single message at 8191 characters plus the terminator, so a message longer
    // than that loses its tail before it can be searched.
    char buffer[8192];
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    g_Console += buffer;
}

struct ConsoleCapture
{
    // Clears before hooking the callback, so text left by an earlier case cannot satisfy a search
    // in this one. Create it before the code whose output is wanted.
    ConsoleCapture()
    {
        g_Console.clear();
        SetConsoleOutputCallback(&CaptureConsole);
    }
    ~ConsoleCapture() { SetConsoleOutputCallback(nullptr); }
};

// Sheets and parameter lists are keyed by the integer index of a property name, so tests convert
// names here before they set or look up a value.
int ID(const char* name)
{
    return FastPropertyName(name).index;
}

// A full-screen quad at clip depth `z` on attribute 0 (_glesVertex).
void DrawQuadAt(float z)
{
    // Draws with whatever program is current, so ApplyGpuProgram has to run first.
    GLESFunctions& gl = GLES2();
    const float corners[12] = {-1, -1, z, 1, -1, z, -1, 1, z, 1, 1, z};
    // With no buffer bound, the last argument of glVertexAttribPointer is a client memory address.
    // If a buffer were still bound, GL would read it as an offset into that buffer.
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glEnableVertexAttribArray(0);
    // Three floats are supplied for a vec4 attribute, so GL fills in w as 1 and z reaches the
    // shader unchanged.
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, corners);
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The attribute still points at the local corners array, which dies on return. Leaving it
    // enabled would let a later draw read dead stack memory.
    gl.glDisableVertexAttribArray(0);
}

// Compares red, green and blue and ignores alpha. The default tolerance of 2 levels absorbs
// rounding, such as 0.5 being stored as 127 or 128.
void ExpectPixelNear(const std::array<uint8_t, 4>& pixel, int r, int g, int b, int tolerance = 2)
{
    EXPECT_NEAR(pixel[0], r, tolerance);
    EXPECT_NEAR(pixel[1], g, tolerance);
    EXPECT_NEAR(pixel[2], b, tolerance);
}

// The fragment block uses floats without declaring a precision, which GLSL ES does not allow by
// itself, so this text depends on the program class putting a precision line in front of it.
const char* const kColorProgram = "#ifdef VERTEX\n"
                                  "attribute vec4 _glesVertex;\n"
                                  "uniform mat4 _Transform;\n"
                                  "void main() { gl_Position = _Transform * _glesVertex; }\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "uniform vec4 _Color;\n"
                                  "uniform float _Scale;\n"
                                  "void main() {\n"
                                  "  gl_FragColor = _Color * _Scale;\n"
                                  "}\n"
                                  "#endif\n";
} // namespace

// Pure string test that needs no device. The section runs from just after the marker word to just
// before the matching #endif, and the remainder is the text with that whole block cut out.
TEST(GlslStageSplitting, SectionsAndRemainderFollowNestingAndMarkers)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* marker;
        const char* section;
        const char* remainder;
    };
    // In the plain block the newline after #endif goes with the block, so "common\n" and "tail"
    // join without a blank line. In the unterminated case the one #endif closes the inner #if,
    // which leaves the FRAGMENT block open, so the section is empty and the text stays as it was.
    const Case cases[] = {
        {"plain block", "common\n#ifdef VERTEX\nvs\n#endif\ntail", "VERTEX", "\nvs\n", "common\ntail"},
        {"no block", "common only", "VERTEX", "", "common only"},
        {"nested #if and #ifdef stay inside", "#ifdef VERTEX\n#if A\na\n#endif\n#ifdef B\nb\n#endif\n#endif\nrest",
         "VERTEX", "\n#if A\na\n#endif\n#ifdef B\nb\n#endif\n", "rest"},
        {"unterminated block", "x\n#ifdef FRAGMENT\nfs\n#if A\n#endif\n", "FRAGMENT", "", "x\n#ifdef FRAGMENT\nfs\n#if A\n#endif\n"},
        {"other marker untouched", "#ifdef FRAGMENT\nfs\n#endif\n", "VERTEX", "", "#ifdef FRAGMENT\nfs\n#endif\n"},
        {"endif at the very end", "a#ifdef VERTEX v#endif", "VERTEX", " v", "a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string remainder = c.text;
        // The same string is passed as both the second and third argument, so the split has to
        // work when source and remainder are one object.
        const std::string section = GlslGpuProgramGLES20::ProcessPreprocessor(c.marker, remainder, remainder);
        EXPECT_EQ(section, c.section);
        EXPECT_EQ(remainder, c.remainder);
    }
}

using GlslPrograms = GLES20DeviceTest;

// Text outside both blocks is shared: whatever stands before, between or after them must end up in
// both stage sources.
TEST_F(GlslPrograms, TextBeforeBetweenAndAfterTheBlocksBelongsToBothStages)
{
    Prismal::SubProgram sub;
    const std::string source = "uniform lowp vec4 _Tint;\n"
                               "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
                               "#ifdef FRAGMENT\nvoid main() { gl_FragColor = _Tint; }\n#endif\n"
                               "// trailer\n";
    GlslGpuProgramGLES20 program(source, sub);
    ASSERT_TRUE(program.IsSupported());
    EXPECT_EQ(program.GetImplType(), 6);
    // The shared text comes first, with the trailer joined directly to the declaration. The blank
    // line after it is the newline that followed the marker word, which belongs to the section.
    EXPECT_EQ(program.GetVertexSource(),
              "uniform lowp vec4 _Tint;\n// trailer\n\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n");
    // No precision line appears here, although the text printed for a failed fragment compile
    // begins with one, so the stored source and the compiled text differ.
    EXPECT_EQ(program.GetFragmentSource(), "uniform lowp vec4 _Tint;\n// trailer\n\nvoid main() { gl_FragColor = _Tint; }\n");
}

// Applies one program twice with different sheet values, which fails if uniforms are sent just
// once or stale values are kept.
TEST_F(GlslPrograms, UniformsFromTheSheetReachTheProgramOnEveryApply)
{
    Prismal::SubProgram sub;
    GlslGpuProgramGLES20 program(kColorProgram, sub);
    ASSERT_TRUE(program.IsSupported());
    // Index 0 selects the parameters of the variant without fog, matching GetGLProgram(0) and the
    // 0 that ApplyGpuProgram returns when fog is off.
    GpuProgramParameters& params = sub.GetParameters(0);
    ASSERT_NE(params.FindParam(ID("_Color")), nullptr);
    EXPECT_EQ(params.FindParam(ID("_Color"))->m_ColCount, 4);
    ASSERT_NE(params.FindParam(ID("_Scale")), nullptr);
    EXPECT_EQ(params.FindParam(ID("_Scale"))->m_ColCount, 1);
    ASSERT_NE(params.FindParam(ID("_Transform")), nullptr);
    EXPECT_EQ(params.FindParam(ID("_Transform"))->m_RowCount, 4);

    Prismal::PropertySheet sheet;
    // Half-size quad: the centre is drawn, the corner keeps the clear colour.
    const float half[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Scales x and y by 0.5, so the quad spans -0.5 to 0.5 in clip space. If the matrix were not
    // uploaded, the corner pixel could not stay black while the centre turns red.
    sheet.SetArray(ID("_Transform"), 16, half);
    sheet.SetVector(ID("_Color"), 1, 0, 0, 1);
    sheet.SetFloat(ID("_Scale"), 1.0f);
    const float black[4] = {0, 0, 0, 0};
    m_Device->Clear(kGfxClearAll, black, 1.0f, 0);
    EXPECT_EQ(program.ApplyGpuProgram(sheet), 0);
    DrawQuadAt(0);
    ExpectPixelNear(ReadPixel(32, 32), 255, 0, 0);
    ExpectPixelNear(ReadPixel(2, 2), 0, 0, 0);

    // Cyan times 0.5 gives 127.5 in green and blue, hence the expected 128. _Transform is not set
    // again, so the sheet's earlier matrix is still in use.
    sheet.SetVector(ID("_Color"), 0, 1, 1, 1);
    sheet.SetFloat(ID("_Scale"), 0.5f);
    program.ApplyGpuProgram(sheet);
    DrawQuadAt(0);
    ExpectPixelNear(ReadPixel(32, 32), 0, 128, 128);
}

// GL names array elements with brackets, while the engine side looks them up as _LightColor0 to
// _LightColor3. The test ties the two namings together by location.
TEST_F(GlslPrograms, ArrayUniformElementsBecomeNumberedParametersAtTheirLocations)
{
    Prismal::SubProgram sub;
    // The shader reads all four elements, so the linker cannot drop one and report no location for
    // it. Each has its own weight, which makes a mix-up visible.
    const std::string source = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
                               "#ifdef FRAGMENT\nuniform vec4 _LightColor[4];\n"
                               "void main() { gl_FragColor = _LightColor[0] * 0.25 + _LightColor[1] * 0.5 + _LightColor[2] + "
                               "_LightColor[3] * 0.125; }\n#endif\n";
    GlslGpuProgramGLES20 program(source, sub);
    ASSERT_TRUE(program.IsSupported());
    GpuProgramParameters& params = sub.GetParameters(0);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const GpuProgramParameters::ValueParameter* p = params.FindParam(ID(Format("_LightColor%d", i).c_str()));
        // Stops here on a missing parameter, because the next line dereferences it.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_Index, GLES2().glGetUniformLocation(program.GetGLProgram(0), Format("_LightColor[%d]", i).c_str()));
    }
    // The bracketed GL spelling must not be registered as well.
    EXPECT_EQ(params.FindParam(ID("_LightColor[0]")), nullptr);

    // Only element 2 lit: a wrong location would give another weight.
    Prismal::PropertySheet sheet;
    for (int i = 0; i < 4; ++i)
        sheet.SetVector(ID(Format("_LightColor%d", i).c_str()), 0, 0, 0, 0);
    // Element 2 has weight 1, so blue reads 255. Had the value landed in element 0, 1 or 3, blue
    // would read about 64, 128 or 32.
    sheet.SetVector(ID("_LightColor2"), 0, 0, 1, 1);
    program.ApplyGpuProgram(sheet);
    DrawQuadAt(0);
    ExpectPixelNear(ReadPixel(10, 10), 0, 0, 255);
}

// The built-in struct member is renamed to an engine property, and its GLSL spelling must not be
// findable. The fog colour is active in the shader yet left out of the parameters, so a sheet
// lookup never touches it.
TEST_F(GlslPrograms, StructUniformsMapToEngineNamesAndFogUniformsAreNotParameters)
{
    Prismal::SubProgram sub;
    const std::string source = "struct LM { vec4 ambient; };\nuniform LM _glesLightModel;\n"
                               "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvarying lowp vec4 c;\n"
                               "void main() { gl_Position = _glesVertex; c = _glesLightModel.ambient; }\n#endif\n"
                               "#ifdef FRAGMENT\nvarying lowp vec4 c;\nuniform lowp vec4 _mirel_FogColor;\n"
                               "void main() { gl_FragColor = c + _mirel_FogColor; }\n#endif\n";
    GlslGpuProgramGLES20 program(source, sub);
    ASSERT_TRUE(program.IsSupported());
    GpuProgramParameters& params = sub.GetParameters(0);
    EXPECT_NE(params.FindParam(ID("glstate_lightmodel_ambient")), nullptr);
    EXPECT_EQ(params.FindParam(ID("_glesLightModel.ambient")), nullptr);
    EXPECT_EQ(params.FindParam(ID("_mirel_FogColor")), nullptr);
    // Two uniforms are active in the linked program, but just the ambient colour counts as a value
    // parameter.
    EXPECT_EQ(params.GetValueParams().size(), 1u);
}

// Builds the same two-sampler source twice: first under the real texture unit limit, then with the
// limit lowered to 1.
TEST_F(GlslPrograms, SamplersTakeTextureUnitsInOrderAndTooManyMakeTheProgramUnsupported)
{
    const std::string source = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
                               "#ifdef FRAGMENT\nuniform sampler2D _MainTex;\nuniform samplerCube _Cube;\n"
                               "void main() { gl_FragColor = texture2D(_MainTex, vec2(0.5)) + textureCube(_Cube, vec3(1.0)); }\n#endif\n";
    {
        Prismal::SubProgram sub;
        GlslGpuProgramGLES20 program(source, sub);
        ASSERT_TRUE(program.IsSupported());
        const auto& textures = sub.GetParameters(0).GetTextureParams();
        ASSERT_EQ(textures.size(), 2u);
        // GL does not promise an order for active uniforms, so the cube map is found by name and
        // the other entry is taken to be the 2D texture.
        int cube = textures[0].m_Name == ID("_Cube") ? 0 : 1;
        EXPECT_EQ(textures[cube].m_Dim, kTexDimCUBE);
        EXPECT_EQ(textures[1 - cube].m_Dim, kTexDim2D);
        EXPECT_EQ(textures[0].m_SamplerIndex, -1);
    }
    const int units = GetGraphicsCaps().maxTexImageUnits;
    // Two samplers now exceed the limit. It matters just while the constructor runs, so the
    // verdict that IsSupported gives later must have been recorded there.
    GetGraphicsCaps().maxTexImageUnits = 1;
    Prismal::SubProgram sub;
    LogCapture log;
    GlslGpuProgramGLES20 program(source, sub);
    // The capabilities are global, so the real limit goes back before the checks and other tests
    // are not affected.
    GetGraphicsCaps().maxTexImageUnits = units;
    EXPECT_FALSE(program.IsSupported());
    // Rejection for too many samplers is silent, unlike the attribute limit, which logs an error.
    EXPECT_TRUE(log.NothingLogged());
}

// Checks two numberings side by side: GL attribute locations, and the channel targets, which sit
// one or two higher in these cases (vertex is location 0 and target 1, the tangent location 5 and
// target 7).
TEST_F(GlslPrograms, AttributesBindToFixedLocationsAndTheTangentTakesTheFirstFreeTexcoord)
{
    struct Case
    {
        const char* name;
        const char* extraDeclarations;
        const char* extraUse;
        int tangentLocation; // -1: not bound
        int tangentInput;
    };
    // With _glesMultiTexCoord2 holding location 5, the tangent moves on to 6; without it the
    // tangent gets 5. In the last case the word TANGENT occurs once, in a comment, and nothing is
    // bound for it.
    const Case cases[] = {
        {"tangent mentioned twice, texcoord2 in use", "attribute vec4 _glesMultiTexCoord2;\nattribute vec4 _glesTANGENT;\n",
         "_glesMultiTexCoord2 + _glesTANGENT", 6, 8},
        {"tangent mentioned twice, texcoords free", "attribute vec4 _glesTANGENT;\n", "_glesTANGENT", 5, 7},
        {"tangent mentioned once", "attribute vec4 _glesMultiTexCoord2;\n// TANGENT\n", "_glesMultiTexCoord2", -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every attribute feeds gl_Position through a multiplication by _Zero. As _Zero is a
        // uniform, the compiler cannot fold the terms away, so the attributes stay active and
        // their locations can be queried.
        std::string source = std::string("#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec3 _glesNormal;\n") +
                             c.extraDeclarations + "uniform float _Zero;\n" +
                             "void main() { gl_Position = _glesVertex + vec4(_glesNormal, 0.0) * _Zero + (" + c.extraUse +
                             ") * _Zero; }\n#endif\n"
                             "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
        Prismal::SubProgram sub;
        GlslGpuProgramGLES20 program(source, sub);
        ASSERT_TRUE(program.IsSupported());
        const GLuint gl = program.GetGLProgram(0);
        EXPECT_EQ(GLES2().glGetAttribLocation(gl, "_glesVertex"), 0);
        EXPECT_EQ(GLES2().glGetAttribLocation(gl, "_glesNormal"), 2);
        if (std::strstr(c.extraDeclarations, "_glesMultiTexCoord2") != nullptr)
        {
            EXPECT_EQ(GLES2().glGetAttribLocation(gl, "_glesMultiTexCoord2"), 5);
        }
        const ChannelAssigns& channels = sub.GetChannels();
        EXPECT_EQ(channels.GetSourceForTarget(1), kShaderChannelVertex);
        EXPECT_EQ(channels.GetSourceForTarget(3), kShaderChannelNormal);
        // Target 7 goes with location 5. It is skipped when the tangent itself sits there, as in
        // the second case.
        if (c.tangentInput != 7)
        {
            EXPECT_EQ(channels.GetSourceForTarget(7), -1); // texcoord2 binds a location, no mesh channel
        }
        // A tangent that was not bound must also be absent from the source mask, so no mesh
        // tangents are asked for.
        if (c.tangentLocation >= 0)
        {
            EXPECT_EQ(GLES2().glGetAttribLocation(gl, "_glesTANGENT"), c.tangentLocation);
            EXPECT_EQ(channels.GetSourceForTarget(c.tangentInput), kShaderChannelTangent);
        }
        else
            EXPECT_EQ(channels.GetSourceMask() & (1u << kShaderChannelTangent), 0u);
    }
}

// Exceeding the attribute limit is reported but not fatal, in contrast to exceeding the sampler
// limit.
TEST_F(GlslPrograms, TooManyAttributesIsOneErrorAndTheProgramStillLinks)
{
    const int attributes = GetGraphicsCaps().maxAttributes;
    // The shader has two attributes, fewer than 3, so the error comes from the fixed location that
    // _glesMultiTexCoord0 wants and not from the number of attributes.
    GetGraphicsCaps().maxAttributes = 3;
    const std::string source = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec4 _glesMultiTexCoord0;\n"
                               "varying vec4 uv;\nvoid main() { gl_Position = _glesVertex; uv = _glesMultiTexCoord0; }\n#endif\n"
                               "#ifdef FRAGMENT\nvarying vec4 uv;\nvoid main() { gl_FragColor = uv; }\n#endif\n";
    Prismal::SubProgram sub;
    LogCapture log;
    GlslGpuProgramGLES20 program(source, sub);
    // Restored right after construction, before any check, so the lowered limit does not leak into
    // other tests.
    GetGraphicsCaps().maxAttributes = attributes;
    EXPECT_TRUE(program.IsSupported());
    EXPECT_TRUE(log.ExactlyOneError("Shader uses too many vertex attributes for this platform"));
    EXPECT_EQ(GLES2().glGetAttribLocation(program.GetGLProgram(0), "_glesVertex"), 0);
}

// Covers a failure at each of three steps: vertex compile, fragment compile and link. All leave
// the program unsupported and print to the console.
TEST_F(GlslPrograms, CompileAndLinkFailuresMakeTheProgramUnsupportedWithTheirLogs)
{
    struct Case
    {
        const char* name;
        const char* source;
        const char* console;
    };
    // The vertex case uses an undeclared name and the fragment case assigns an int to a vec4. In
    // the link case both stages compile, but the fragment stage reads a varying that the vertex
    // stage never declares.
    const Case cases[] = {
        {"vertex error", "#ifdef VERTEX\nvoid main() { gl_Position = nonsense; }\n#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n",
         "GLES20: failed to compile vertex shader:\n"},
        {"fragment error", "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = 1; }\n#endif\n",
         "GLES20: failed to compile fragment shader:\nprecision highp float;\n"},
        {"link error", "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n#ifdef FRAGMENT\nvarying vec4 missing;\nvoid main() { gl_FragColor = missing; }\n#endif\n",
         "Fragment Shader:\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Prismal::SubProgram sub;
        // Must exist before the program, since compiling and linking happen in the constructor. A
        // new capture per case also empties the text of the previous one.
        ConsoleCapture console;
        GlslGpuProgramGLES20 program(c.source, sub);
        EXPECT_FALSE(program.IsSupported());
        EXPECT_NE(g_Console.find(c.console), std::string::npos) << g_Console;
        EXPECT_NE(g_Console.find("-------- GLSL error: "), std::string::npos) << g_Console;
    }
}

// Empty text is legal input: no GL program is created, its name stays 0, and applying it still
// returns 0.
TEST_F(GlslPrograms, EmptyTextMakesNoGLObjects)
{
    Prismal::SubProgram sub;
    GlslGpuProgramGLES20 program("", sub);
    EXPECT_EQ(program.GetGLProgram(0), 0u);
    Prismal::PropertySheet sheet;
    EXPECT_EQ(program.ApplyGpuProgram(sheet), 0);
}

// One program object serves several fog modes. ApplyGpuProgram looks at the device's fog state,
// picks the matching variant and returns its mode, so the return value tells which variant was
// drawn.
TEST_F(GlslPrograms, FogVariantsAreBuiltOnFirstUseAndDrawTheFogColour)
{
    Prismal::SubProgram sub;
    GlslGpuProgramGLES20 program(kColorProgram, sub);
    ASSERT_TRUE(program.IsSupported());
    Prismal::PropertySheet sheet;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    sheet.SetArray(ID("_Transform"), 16, identity);
    sheet.SetVector(ID("_Color"), 1, 0, 0, 1);
    sheet.SetFloat(ID("_Scale"), 1.0f);

    struct Case
    {
        int mode;
        float density;
        float z;
        int expected[3];
    };
    // Dense fog at depth 0.9 hides the red under the green fog colour; with no depth there is no fog.
    const Case cases[] = {
        {kFogExp, 50.0f, 0.9f, {0, 255, 0}},
        {kFogExp2, 50.0f, 0.9f, {0, 255, 0}},
        {kFogExp2, 50.0f, 0.0f, {255, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        GfxFogParams fog;
        fog.mode = c.mode;
        fog.density = c.density;
        // Sets green and alpha; red and blue rely on the defaults of GfxFogParams being zero, as
        // the expected pure green shows.
        fog.color[1] = fog.color[3] = 1.0f;
        // Fog has to be enabled before the apply, because that is when the variant is chosen.
        m_Device->EnableFog(fog);
        EXPECT_EQ(program.ApplyGpuProgram(sheet), c.mode);
        // Each mode has a GL program of its own. The third case uses the same mode as the second,
        // so it runs on a variant that already exists.
        EXPECT_NE(program.GetGLProgram(c.mode), 0u);
        DrawQuadAt(c.z);
        ExpectPixelNear(ReadPixel(20, 20), c.expected[0], c.expected[1], c.expected[2], 3);
    }
    // With fog off the plain variant must come back. Drawing at depth 0.9 again, where fog had
    // hidden the red, shows that no fog is left over.
    m_Device->DisableFog();
    EXPECT_EQ(program.ApplyGpuProgram(sheet), 0);
    DrawQuadAt(0.9f);
    ExpectPixelNear(ReadPixel(20, 20), 255, 0, 0);
}

// Reads the fog uniform back from GL instead of judging pixels, so the exact numbers can be
// checked.
TEST_F(GlslPrograms, LinearFogParametersAndTheDegenerateRange)
{
    Prismal::SubProgram sub;
    GlslGpuProgramGLES20 program(kColorProgram, sub);
    ASSERT_TRUE(program.IsSupported());
    Prismal::PropertySheet sheet;
    struct Case
    {
        float start, end;
        float z, w;
    };
    // The z component is -1 / (end - start) and w is end / (end - start). For 2 to 6 that is -0.25
    // and 1.5, so depth * z + w falls from 1 at the start to 0 at the end. Equal start and end
    // would divide by zero, and both components are expected to be 0 instead.
    const Case cases[] = {{2.0f, 6.0f, -0.25f, 1.5f}, {3.0f, 3.0f, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.end);
        GfxFogParams fog;
        fog.mode = kFogLinear;
        fog.start = c.start;
        fog.end = c.end;
        fog.density = 2.0f;
        m_Device->EnableFog(fog);
        ASSERT_EQ(program.ApplyGpuProgram(sheet), kFogLinear);
        const GLuint gl = program.GetGLProgram(kFogLinear);
        // GL leaves the array untouched if the query fails, so the -9 values make a missing
        // uniform fail the checks below.
        float params[4] = {-9, -9, -9, -9};
        GLES2().glGetUniformfv(gl, GLES2().glGetUniformLocation(gl, "_mirel_FogParams"), params);
        // The first two components scale with density even in linear mode: at density 2 they are
        // about 2.4022 and 2.8854.
        EXPECT_NEAR(params[0], 2.0f * 1.2011224f, 1e-5f);
        EXPECT_NEAR(params[1], 2.0f * 1.442695f, 1e-5f);
        EXPECT_NEAR(params[2], c.z, 1e-6f);
        EXPECT_NEAR(params[3], c.w, 1e-6f);
    }
}

// The fog variant needs a colour output to work on. This fragment stage just discards, so the
// variant cannot be made and drawing falls back to the plain program.
TEST_F(GlslPrograms, AFragmentWithoutColourOutputNeverGetsAFogVariant)
{
    Prismal::SubProgram sub;
    const std::string source = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
                               "#ifdef FRAGMENT\nvoid main() { discard; }\n#endif\n";
    GlslGpuProgramGLES20 program(source, sub);
    ASSERT_TRUE(program.IsSupported());
    GfxFogParams fog;
    fog.mode = kFogExp;
    m_Device->EnableFog(fog);
    Prismal::PropertySheet sheet;
    EXPECT_EQ(program.ApplyGpuProgram(sheet), 0);
    // The failed variant leaves no GL program behind under its mode.
    EXPECT_EQ(program.GetGLProgram(kFogExp), 0u);
    EXPECT_EQ(program.ApplyGpuProgram(sheet), 0); // failed once, not retried
}

// Table of program texts against the outcome of CreateGpuProgramFromText. A refusal can be silent,
// add an entry to the error list, or print to the console; no case here does both of the last two.
TEST_F(GlslPrograms, ProgramTextsCreateProgramsOrReportWhyNot)
{
    struct Case
    {
        const char* name;
        std::string text;
        int renderer;
        bool created;
        const char* error;   // entry in the error list, or null
        const char* console; // console line, or null
    };
    // The unrecognised texts show the limit of ten quoted characters: "hello world" has eleven and
    // loses its last letter, while "abc" is quoted whole. Both still get the trailing dots.
    const Case cases[] = {
        {"GLES on ES 2.0", std::string("!!GLES") + kColorProgram, kGfxRendererOpenGLES20, true, nullptr, nullptr},
        {"GLES on ES 1.1", std::string("!!GLES") + kColorProgram, 7, false, nullptr, nullptr},
        {"ARB refused silently", "3.0-!!ARBvp1.0 foo", kGfxRendererOpenGLES20, false, nullptr, nullptr},
        {"other API silently", "ps_2_0 foo", kGfxRendererOpenGLES20, false, nullptr, nullptr},
        {"error text", "!!error", kGfxRendererOpenGLES20, false, nullptr, "Shader had programs with errors, disabling subshader\n"},
        {"ATI", "!!ATIfs1.0", kGfxRendererOpenGLES20, false, nullptr, "@TODO: found ATIfs1.0 shader; those are not supported anymore\n"},
        {"unknown eleven chars", "hello world", kGfxRendererOpenGLES20, false, "Unrecognized program string: hello worl ...", nullptr},
        {"unknown short", "abc", kGfxRendererOpenGLES20, false, "Unrecognized program string: abc ...", nullptr},
        {"empty", "", kGfxRendererOpenGLES20, false, "Empty program string", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Prismal::SubProgram sub;
        Prismal::ParserErrors errors;
        ConsoleCapture console;
        // The caller owns the returned program, and null stands for a refusal of any kind.
        std::unique_ptr<GpuProgram> program(CreateGpuProgramFromText(sub, c.text, errors, c.renderer));
        EXPECT_EQ(program != nullptr, c.created);
        if (program)
        {
            EXPECT_EQ(program->GetImplType(), 6);
            EXPECT_TRUE(program->IsSupported());
        }
        // Asserts the count because the lines below dereference begin(), which is not valid on an
        // empty list.
        ASSERT_EQ(errors.size(), c.error ? 1u : 0u);
        if (c.error)
        {
            EXPECT_EQ(errors.Items().begin()->message, c.error);
            // The complaint is about the whole program text, so it carries -1 in place of a source
            // line.
            EXPECT_EQ(errors.Items().begin()->line, -1);
            EXPECT_FALSE(errors.Items().begin()->isWarning);
        }
        // Compares the full console text, so a case with a null entry also proves that nothing was
        // printed.
        EXPECT_EQ(g_Console, c.console ? c.console : "");
    }
    // The device's entry point uses its own kind.
    Prismal::SubProgram sub;
    Prismal::ParserErrors errors;
    std::unique_ptr<GpuProgram> program(m_Device->CreateGpuProgram(sub, std::string("!!GLES") + kColorProgram, errors));
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->IsSupported());
}

// Checks the whole path from sheet texture to sampler by colour. If the two units were swapped,
// red would be read from the blue texture and blue from the red one, and the pixel would be black
// instead of magenta.
TEST_F(GlslPrograms, SheetTexturesAreBoundToTheUnitsTheirSamplersWereGiven)
{
    const std::string source = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
                               "#ifdef FRAGMENT\nuniform sampler2D _RedTex;\nuniform sampler2D _BlueTex;\n"
                               "void main() { gl_FragColor = vec4(texture2D(_RedTex, vec2(0.5)).r, 0.0, "
                               "texture2D(_BlueTex, vec2(0.5)).b, 1.0); }\n#endif\n";
    Prismal::SubProgram sub;
    GlslGpuProgramGLES20 program(source, sub);
    ASSERT_TRUE(program.IsSupported());

    const uint8_t red[4] = {255, 0, 0, 255};
    const uint8_t blue[4] = {0, 0, 255, 255};
    const TextureID redTexture = GfxDevice::CreateTextureID();
    const TextureID blueTexture = GfxDevice::CreateTextureID();
    m_Device->UploadTexture2D(redTexture, kTexDim2D, red, 1, 1, kTexFormatRGBA32, 1, 0, 0);
    // Nearest filtering suits a texture with a single level: a filter that needs mipmaps would
    // make it incomplete in GL, and it would sample as black.
    m_Device->SetTextureParams(redTexture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
    m_Device->UploadTexture2D(blueTexture, kTexDim2D, blue, 1, 1, kTexFormatRGBA32, 1, 0, 0);
    m_Device->SetTextureParams(blueTexture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);

    Prismal::PropertySheet sheet;
    // The sheet is given the addresses of these descriptions, so they are kept in scope until
    // after the apply and the draw.
    Prismal::TextureDescription redDesc, blueDesc;
    redDesc.textureID = static_cast<unsigned int>(redTexture);
    blueDesc.textureID = static_cast<unsigned int>(blueTexture);
    redDesc.width = redDesc.height = blueDesc.width = blueDesc.height = 1;
    sheet.SetTexture(ID("_RedTex"), &redDesc);
    sheet.SetTexture(ID("_BlueTex"), &blueDesc);
    program.ApplyGpuProgram(sheet);
    DrawQuadAt(0);
    ExpectPixelNear(ReadPixel(30, 30), 255, 0, 255);
}

// A mode with no variant must neither fail nor index past the known ones: the apply reports 0, the
// plain program.
TEST_F(GlslPrograms, AFogModeOutsideTheVariantsDrawsUnfogged)
{
    Prismal::SubProgram sub;
    GlslGpuProgramGLES20 program(kColorProgram, sub);
    ASSERT_TRUE(program.IsSupported());
    GfxFogParams fog;
    fog.mode = 7;
    m_Device->EnableFog(fog);
    Prismal::PropertySheet sheet;
    EXPECT_EQ(program.ApplyGpuProgram(sheet), 0);
}
