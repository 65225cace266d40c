/*
 * Checks the generator that turns a fixed-function key into GLSL ES text, first as strings and
 * then on a real driver. The plain tests build keys or packed combiner words, call the generator
 * directly and compare whole shaders, single lines or fragments of text. The stage comparison test
 * shows which keys count as equal for one stage, and the cache tests show the sharing that follows
 * from it. The fixture tests take programs from the device's cache, compile and link them, then
 * draw a quad and read a pixel back. Captured console text lives in one global string, so it has
 * to be cleared before each use.
 */
#include "GLES20DeviceFixture.h"

#include "Runtime/GfxDevice/BuiltinShaderParamIndex.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramCacheGLES20.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
typedef FixedFunctionStateGLES20 Key;

// Combiner words: A and B sources/modifiers, operation, scale.
uint32_t Word(int op, int srcA, int srcB, int modA = 0, int modB = 0, int scale = 1)
{
    // Bits 0-1 hold source B, bits 2-3 its modifier, the operation starts at bit 8, source A is in
    // bits 16-17, its modifier in bits 18-19, and the scale starts at bit 24. Word(1, kTexture,
    // kPrevious) therefore gives 0x01010100, the literal used further down. In a modifier, bit 0
    // selects alpha and bit 1 selects one minus the source, so 3 reads one minus alpha.
    return static_cast<uint32_t>(srcB | (modB << 2) | (op << 8) | (srcA << 16) | (modA << 18) | (scale << 24));
}
// These numbers go straight into two-bit fields of the word. In the generated text they appear as
// prev, texture, _glesTextureEnvColorN and v_color, in that order.
enum
{
    kPrevious = 0,
    kTexture = 1,
    kConstant = 2,
    kPrimary = 3
};

// The search resumes one character after each hit, so overlapping matches are counted too.
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1))
        ++count;
    return count;
}

std::string g_Console;
void CaptureConsole(int, const char* format, va_list arguments)
{
    // Longer messages are cut to 8191 characters plus the terminator. The driver test only needs
    // to see whether something was printed, so a cut message still fails it.
    char buffer[8192];
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    g_Console += buffer;
}
} // namespace

TEST(FixedFunctionGeneratorGLES20, BareKeyGivesTheMinimalShaders)
{
    Key key;
    // A default key has specular on, which the four-light case further down relies on, so it is
    // switched off here explicitly.
    key.specularEnabled = false;
    // The whole text is compared, so the order of declarations and the white space count as well.
    // The normal attribute is declared even though main does not read it.
    EXPECT_EQ(BuildFixedFunctionVertexShaderGLES20(key),
              "uniform highp mat4 glstate_matrix_mvp;\n"
              "attribute highp vec4 _glesVertex;\n"
              "attribute mediump vec3 _glesNormal;\n"
              "attribute lowp vec4 _glesColor;\n"
              "varying lowp vec4 v_color;\n"
              "\nvoid main()\n{\n"
              "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
              "    vec4 vertexColor = _glesColor;\n"
              "    v_color = vertexColor;\n"
              "}\n");
    EXPECT_EQ(BuildFixedFunctionFragmentShaderGLES20(key), "varying lowp vec4 v_color;\n"
                                                           "\nvoid main()\n{\n"
                                                           "    lowp vec4 color = v_color;\n"
                                                           "    gl_FragColor = color;\n"
                                                           "}\n");
}

TEST(FixedFunctionGeneratorGLES20, CombinerLines)
{
    struct Case
    {
        const char* name;
        uint32_t word;
        int mode;
        const char* line;
    };
    // Bit 15 marks the three-source form. Source C then sits in bits 8-9, bit 11 asks for one
    // minus C, and bits 13-14 choose the function: 0 is lerp, 1 is multiply-add. This word is
    // 0x01018200 and the next one 0x0101AB00. C contributes only its alpha, and the lerp runs from
    // B to A, which is why prev is the first argument of mix.
    const uint32_t lerpByConstantAlpha = 0x8000u | (kConstant << 8) | (kTexture << 16) | (1u << 24);
    const uint32_t mulAddOneMinus = 0x8000u | (kPrimary << 8) | (1u << 11) | (1u << 13) | (kTexture << 16) | (1u << 24);
    // The mode decides both the write mask and the swizzle: an alpha modifier gives .aaaa when
    // four channels are written but .a when only alpha is. Operation 6 is the exception, since it
    // writes all four channels even in RGB mode and takes alpha from source A. In alpha mode it
    // therefore has nothing left to write. Operation 7 puts the dot product into alpha as well.
    const Case cases[] = {
        {"modulate", Word(1, kTexture, kPrevious), kCombinerChannelsRGBA, "        color = (texture).rgba * (prev).rgba;\n"},
        {"add, one minus, scale 2", Word(2, kTexture, kConstant, 2, 0, 2), kCombinerChannelsRGB,
         "        color.rgb = ((vec4(1.0) - texture).rgb + (_glesTextureEnvColor3).rgb) * float(2.0);\n"},
        {"add signed alpha", Word(3, kPrimary, kTexture, 1, 3), kCombinerChannelsAlpha,
         "        color.a = ((v_color).a + (vec4(1.0) - texture).a - float(0.5));\n"},
        {"subtract", Word(4, kTexture, kPrevious, 1), kCombinerChannelsRGBA, "        color = ((texture).aaaa - (prev).rgba);\n"},
        {"replace scale 4", Word(0, kConstant, kPrevious, 0, 0, 4), kCombinerChannelsRGBA,
         "        color = (_glesTextureEnvColor3).rgba * float(4.0);\n"},
        {"lerp by constant alpha", lerpByConstantAlpha, kCombinerChannelsRGBA,
         "        color = mix((prev).rgba, (texture).rgba, (_glesTextureEnvColor3).a);\n"},
        {"multiply-add, one minus alpha C", mulAddOneMinus, kCombinerChannelsRGB,
         "        color.rgb = ((texture).rgb * (vec4(1.0) - v_color).a + (prev).rgb);\n"},
        {"dot3 forces all channels", Word(6, kTexture, kPrimary), kCombinerChannelsRGB,
         "        color = vec4(vec3(4.0 * dot((texture).rgb - vec3(0.5), (v_color).rgb - vec3(0.5))), (texture).a);\n"},
        {"dot3 with alpha", Word(7, kTexture, kPrimary), kCombinerChannelsRGBA,
         "        color = vec4(4.0 * dot((texture).rgb - vec3(0.5), (v_color).rgb - vec3(0.5)));\n"},
        {"dot3 skipped for alpha", Word(6, kTexture, kPrimary), kCombinerChannelsAlpha, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh string for each case lets the empty expected line prove that nothing was
        // written.
        std::string text;
        // The 3 is the texture unit. It shows up in the name of the constant,
        // _glesTextureEnvColor3.
        WriteCombinerOperationGLES20(text, 3, c.word, c.mode);
        EXPECT_EQ(text, c.line);
    }
}

TEST(FixedFunctionGeneratorGLES20, UnsupportedCombinersAreLoggedAndReplaced)
{
    {
        // Each block has its own capture, so the check for exactly one error covers a single call.
        LogCapture log;
        std::string text;
        // An unknown operation still yields a valid line: white, written to the channels of the
        // mode.
        WriteCombinerOperationGLES20(text, 0, Word(12, kTexture, kPrevious), kCombinerChannelsRGB);
        EXPECT_EQ(text, "        color.rgb = vec3(1.0);\n");
        EXPECT_TRUE(log.ExactlyOneError("Error: Unsupported combiner operation 12"));
    }
    {
        LogCapture log;
        std::string text;
        // Function number 2 in bits 13-14 falls back to lerp. The C field is left at zero, which
        // is kPrevious, so the expected weight is (prev).a.
        const uint32_t function2 = 0x8000u | (2u << 13) | (kTexture << 16) | (1u << 24);
        WriteCombinerOperationGLES20(text, 0, function2, kCombinerChannelsRGBA);
        EXPECT_EQ(text, "        color = mix((prev).rgba, (texture).rgba, (prev).a);\n");
        EXPECT_TRUE(log.ExactlyOneError("Combiner function not supported by OpenGLES, defaulting to LERP!"));
    }
}

TEST(FixedFunctionGeneratorGLES20, TextFeaturesFollowTheKey)
{
    struct Case
    {
        const char* name;
        // Lambdas without captures convert to this plain function pointer. Each one receives a
        // default key and changes only the fields its case is about.
        void (*setup)(Key&);
        std::vector<const char*> vertexHas;
        std::vector<const char*> vertexLacks;
        std::vector<const char*> fragmentHas;
    };
    // The parts are searched for as substrings, so a case pins down the lines it lists and leaves
    // the rest of the shader free. An empty list means that nothing is checked on that side.
    const Case cases[] = {
        {"lighting without lights: material, no light functions",
         [](Key& k) { k.lightingEnabled = true; },
         {"uniform MaterialParameters _glesFrontMaterial;\n", "uniform LightModelParameters _glesLightModel;\n",
          "    vec3 color        = _glesFrontMaterial.emission.rgb + _glesFrontMaterial.ambient.rgb * _glesLightModel.ambient.rgb;\n",
          "    float alpha = _glesFrontMaterial.diffuse.a;\n"},
         {"computeLighting", "eyeNormal", "glstate_matrix_modelview0"},
         {}},
        {"four point-light blocks, with specular",
         [](Key& k) { k.lightingEnabled = true; k.lightCount = 4; },
         {"uniform highp mat4 glstate_matrix_modelview0;\n", "    color += computeSpotLight(light3, eyePosition, eyeNormal, vertexColor);\n",
          "        color += pow(HdotN, _glesFrontMaterial.shininess)"},
         {"computeDirLight(light"},
         {}},
        {"directional lights from vertex colour, no specular",
         [](Key& k) { k.lightingEnabled = true; k.lightCount = 2; k.onlyDirectionalLights = true; k.specularEnabled = false;
                      // The vertex colour replaces the material in the emission, ambient and
                      // diffuse terms. Directional lights need no eye position, so neither it nor
                      // the modelview matrix may appear, and with two lights the last one declared
                      // must be light1.
                      k.useVertexColorAsAmbientAndDiffuse = true; k.useVertexColorAsEmission = true; },
         {"    color += computeDirLight(light1, eyeNormal, vertexColor);\n", "    vec3 color = NdotL * vertexColor.rgb * light.diffuse.rgb;\n",
          "    vec3 color        = vertexColor.rgb + vertexColor.rgb * _glesLightModel.ambient.rgb;\n"},
         {"LightSourceParameters light2;", "    highp vec4 eyePosition  =", "uniform highp mat4 glstate_matrix_modelview0;", "HdotN"},
         {}},
        {"cube reflection forces the eye position",
         [](Key& k) { k.texUnitCount = 1; k.texUnitCube[0] = true; k.texUnitGen[0] = 4;
                      // Lighting is off here, so it is the reflection texgen alone that has to
                      // bring in the eye position and the modelview matrix it is computed from.
                      k.texUnitColorCombiner[0] = k.texUnitAlphaCombiner[0] = 0x01010100; },
         {"uniform highp mat4 glstate_matrix_modelview0;\n", "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n",
          "    v_texCoord0 = reflect(eyePosition.xyz * eyePosition.w, n);\n"},
         {},
         {"uniform samplerCube u_sampler0;\n", "        lowp vec4 texture = textureCube(u_sampler0, v_texCoord0);\n"}},
        {"equal combiner words write one line",
         [](Key& k) { k.texUnitCount = 1; k.texUnitColorCombiner[0] = k.texUnitAlphaCombiner[0] = 0x01010100; },
         {"    v_texCoord0 = tmpTexCoord0.xy / tmpTexCoord0.w;\n"},
         {},
         {"        color = (texture).rgba * (prev).rgba;\n"}},
        {"dot3 colour with another alpha word",
         [](Key& k) { k.texUnitCount = 2; k.texUnitColorCombiner[0] = k.texUnitAlphaCombiner[0] = 0x01010100;
                      // The colour word 0x01010603 is operation 6 on texture and primary, and the
                      // alpha word 0x01000000 replaces with the previous colour. The dot3 line
                      // also writes alpha, so the alpha line has to follow it and overwrite that
                      // value. It reads the saved copy prev, because color already holds the new
                      // result by then.
                      k.texUnitColorCombiner[1] = 0x01010603; k.texUnitAlphaCombiner[1] = 0x01000000; },
         {},
         {},
         {"        lowp vec4 prev = color;\n", "        color = vec4(vec3(4.0 * dot(", "        color.a = (prev).a;\n"}},
        {"object-linear texgen",
         [](Key& k) { k.texUnitCount = 1; k.texUnitGen[0] = 2; k.texUnitColorCombiner[0] = k.texUnitAlphaCombiner[0] = 0x01010000; },
         {"    v_texGenObjCoord0 = (glstate_matrix_texture0 * _glesMultiTexCoord0).xyzw;\n"},
         {},
         {"\thighp vec2 v_texCoord0 = v_texGenObjCoord0.xy / v_texGenObjCoord0.w;\n"}},
        {"alpha test greater, exp2 fog",
         [](Key& k) { k.alphaTest = 5; k.fogMode = 3; },
         {"\t_glesFogFactor = clamp(exp2(-_fogArg*_fogArg), 0.0, 1.0);\n", "uniform highp vec4 _glesFogParams;\n"},
         {},
         {"    if (color.a <=_glesAlphaTestReference)\n        discard;\n", "uniform lowp float _glesAlphaTestReference;\n",
          "    gl_FragColor = vec4 (mix(_glesFogColor.rgb, color.rgb, _glesFogFactor), color.a);\n"}},
        {"constant colour",
         [](Key& k) { k.useUniformInsteadOfVertexColor = true; },
         {"uniform lowp vec4 _glesFFColor;\n", "    vec4 vertexColor = _glesFFColor;\n"},
         {"_glesColor;"},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new key for each case keeps one setup from leaking into the next.
        Key key;
        c.setup(key);
        const std::string vs = BuildFixedFunctionVertexShaderGLES20(key);
        const std::string fs = BuildFixedFunctionFragmentShaderGLES20(key);
        for (const char* part : c.vertexHas)
            EXPECT_NE(vs.find(part), std::string::npos) << part << "\n---\n" << vs;
        for (const char* part : c.vertexLacks)
            EXPECT_EQ(vs.find(part), std::string::npos) << part << "\n---\n" << vs;
        for (const char* part : c.fragmentHas)
            EXPECT_NE(fs.find(part), std::string::npos) << part << "\n---\n" << fs;
    }
    // A substring search cannot tell one declaration from several, so this counts them: four
    // lights must give exactly four.
    Key fourLights;
    fourLights.lightingEnabled = true;
    fourLights.lightCount = 4;
    EXPECT_EQ(Occurrences(BuildFixedFunctionVertexShaderGLES20(fourLights), "    LightSourceParameters light"), 4u);
}

TEST(FixedFunctionGeneratorGLES20, StageOrdersIgnoreTheOtherStagesFields)
{
    Key a, b;
    b.alphaTest = 5; // fragment only
    // Neither key ordering before the other is what makes them equal to an ordered container, so
    // both directions have to be false.
    EXPECT_FALSE(FixedFunctionVertexStateCompareGLES20()(a, b));
    EXPECT_FALSE(FixedFunctionVertexStateCompareGLES20()(b, a));
    // Here one direction is enough, as a single true already shows that the keys differ for this
    // stage.
    EXPECT_TRUE(FixedFunctionFragmentStateCompareGLES20()(a, b));
    EXPECT_TRUE(FixedFunctionStateCompareGLES20()(a, b));
    Key c;
    c.lightingEnabled = true; // vertex only
    EXPECT_FALSE(FixedFunctionFragmentStateCompareGLES20()(a, c));
    EXPECT_FALSE(FixedFunctionFragmentStateCompareGLES20()(c, a));
    EXPECT_TRUE(FixedFunctionVertexStateCompareGLES20()(a, c));
    // Combiner words compare unsigned: the unset word (all ones) orders last.
    Key d, e;
    // Both keys use one unit, so the colour word of unit 0 is the only difference. Compared as
    // signed numbers, all ones would be -1 and would come before 0x01010100 instead of after it.
    d.texUnitCount = e.texUnitCount = 1;
    d.texUnitColorCombiner[0] = 0x01010100;
    EXPECT_TRUE(FixedFunctionStateCompareGLES20()(d, e));
}

using FixedFunctionProgramsGLES20 = GLES20DeviceTest;

TEST_F(FixedFunctionProgramsGLES20, EveryKeyOfTheTableCompilesAndLinksOnTheDriver)
{
    // The keys must all differ, because the program count at the end is compared with the size of
    // this list. The first group of loops adds 28 keys and the second 56, 84 in total.
    std::vector<Key> keys;
    // Each row is a colour word followed by the alpha word for the same unit.
    const uint32_t combiners[][2] = {
        {0x01010100, 0x01010100},                                            // modulate texture
        {0x01010000, 0x01000000},                                            // replace texture / keep previous alpha
        {0x02010203, 0x01010100},                                            // add primary, scale 2
        {0x01010603, 0x01010100},                                            // dot3
        {0x01010703, 0x01010703},                                            // dot3 with alpha
        {0x8000u | (2u << 8) | (1u << 16) | (1u << 24), 0x01010100},         // lerp by constant alpha
        {0x8000u | (3u << 8) | (1u << 13) | (1u << 16) | (1u << 24), 0x01010300}, // multiply-add, add signed
        {0x01010400 | 2u, 0x01010100 | (3u << 2)},                           // subtract constant, one minus alpha
    };
    for (int lighting = 0; lighting < 2; ++lighting)
        for (int lights : {0, 1, 4})
            for (int directional = 0; directional < 2; ++directional)
                for (int fog = 0; fog < 4; ++fog)
                {
                    // Without lighting only the combination of no lights and no directional flag
                    // is kept, which leaves four keys, one for each fog mode.
                    if (!lighting && (lights || directional))
                        continue;
                    Key key;
                    key.lightingEnabled = lighting != 0;
                    key.lightCount = static_cast<int8_t>(lights);
                    key.onlyDirectionalLights = directional != 0;
                    // The remaining flags are tied to the loop variables, so they vary without
                    // multiplying the number of keys. Specular is on for fog modes 0 and 2, for
                    // example, and the uniform colour is used with one light.
                    key.specularEnabled = (fog & 1) == 0;
                    key.fogMode = static_cast<int8_t>(fog);
                    key.useVertexColorAsAmbientAndDiffuse = fog == 2;
                    key.useVertexColorAsEmission = fog == 3;
                    key.useUniformInsteadOfVertexColor = lights == 1;
                    keys.push_back(key);
                }
    for (int units = 1; units <= 8; ++units)
        for (int alphaTest : {0, 2, 3, 4, 5, 6, 7})
        {
            Key key;
            key.texUnitCount = units;
            key.alphaTest = static_cast<int8_t>(alphaTest);
            key.fogMode = static_cast<int8_t>(units % 4);
            for (int i = 0; i < units; ++i)
            {
                // The row moves on with both the unit and the alpha test, wrapping at eight: unit
                // 3 with alpha test 6 takes row 9 % 8 = 1. A key with eight units uses every row
                // once.
                const uint32_t* words = combiners[(i + alphaTest) % 8];
                key.texUnitColorCombiner[i] = words[0];
                key.texUnitAlphaCombiner[i] = words[1];
                // Cube maps and texgen follow different patterns, so they meet in several ways.
                // With three units, unit 0 is a cube map without texgen, while unit 2 has the
                // reflection texgen on a 2D texture. With four units, unit 2 has both.
                key.texUnitCube[i] = (i + units) % 3 == 0;
                key.texUnitGen[i] = (i % 3) * 2; // none, object linear, cube reflection
            }
            keys.push_back(key);
        }

    g_Console.clear();
    // The callback has to be in place before the first program is requested, so that anything
    // printed while compiling and linking reaches g_Console.
    SetConsoleOutputCallback(&CaptureConsole);
    FixedFunctionProgramCacheGLES20& cache = m_Device->GetFixedFunctionPrograms();
    for (size_t i = 0; i < keys.size(); ++i)
    {
        // Both sources are attached to a failure, since the index of a key alone would not show
        // what the driver rejected.
        SCOPED_TRACE(BuildFixedFunctionVertexShaderGLES20(keys[i]) + "\n---\n" + BuildFixedFunctionFragmentShaderGLES20(keys[i]));
        FixedFunctionProgramGLES20& program = cache.GetProgram(keys[i]);
        // A non-fatal check lets the loop go on after a failure, so the line that removes the
        // callback is still reached.
        EXPECT_NE(program.GetGLProgram(), 0u);
    }
    SetConsoleOutputCallback(nullptr);
    EXPECT_EQ(g_Console, "");
    // A smaller count would mean that two different keys had been treated as the same program.
    EXPECT_EQ(cache.GetProgramCount(), keys.size());
}

TEST_F(FixedFunctionProgramsGLES20, ProgramsShareTheShadersOfTheirStage)
{
    FixedFunctionProgramCacheGLES20& cache = m_Device->GetFixedFunctionPrograms();
    Key base;
    FixedFunctionProgramGLES20& first = cache.GetProgram(base);
    // The addresses are compared: asking again with an equal key must return the existing object,
    // not an equal copy.
    EXPECT_EQ(&cache.GetProgram(base), &first);
    Key alphaOnly = base;
    // The alpha test matters only to the fragment stage, so the second program reuses the vertex
    // shader and adds one fragment shader.
    alphaOnly.alphaTest = 4;
    cache.GetProgram(alphaOnly);
    EXPECT_EQ(cache.GetVertexShaderCount(), 1u);
    EXPECT_EQ(cache.GetFragmentShaderCount(), 2u);
    Key lightingOnly = base;
    // Lighting is the opposite case: one more vertex shader, and the fragment shader of the base
    // key again.
    lightingOnly.lightingEnabled = true;
    cache.GetProgram(lightingOnly);
    EXPECT_EQ(cache.GetVertexShaderCount(), 2u);
    EXPECT_EQ(cache.GetFragmentShaderCount(), 2u);
    Key fog = base;
    // Fog changes the text of both stages, so both counts rise. Four programs end up sharing three
    // shaders of each kind.
    fog.fogMode = 1;
    cache.GetProgram(fog);
    EXPECT_EQ(cache.GetVertexShaderCount(), 3u);
    EXPECT_EQ(cache.GetFragmentShaderCount(), 3u);
    EXPECT_EQ(cache.GetProgramCount(), 4u);
}

namespace
{
// Draws a full-screen quad with the generated program: identity MVP and normal matrix (device
// built-ins, set here directly), normal (0, 0, 1), the rest from the device's built-in values.
void DrawGenerated(GfxDeviceGLES20& device, const Key& key)
{
    FixedFunctionProgramGLES20& program = device.GetFixedFunctionPrograms().GetProgram(key);
    // A fatal check leaves only this function. The caller still goes on to read its pixel, so a
    // missing program can show up as a wrong colour too.
    ASSERT_NE(program.GetGLProgram(), 0u);
    Prismal::PropertySheet sheet;
    // glUniform calls act on the program currently in use, so the matrices below depend on this
    // call having come first.
    program.ApplyFFGpuProgram(sheet);
    GLESFunctions& gl = GLES2();
    const GLuint glProgram = program.GetGLProgram();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float identity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // A uniform that the shader lacks has location -1, which GL silently ignores. The same three
    // calls therefore serve keys with and without lighting.
    gl.glUniformMatrix4fv(gl.glGetUniformLocation(glProgram, "glstate_matrix_mvp"), 1, GL_FALSE, identity);
    gl.glUniformMatrix4fv(gl.glGetUniformLocation(glProgram, "glstate_matrix_modelview0"), 1, GL_FALSE, identity);
    gl.glUniformMatrix3fv(gl.glGetUniformLocation(glProgram, "_glesNormalMatrix"), 1, GL_FALSE, identity3);
    const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // With no buffer bound, the attribute pointer refers to client memory, so corners has to stay
    // alive until the draw call.
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glEnableVertexAttribArray(0);
    // Two components are given for each vertex, and GL fills in z = 0 and w = 1.
    gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    // Attributes 1 and 2 have no array enabled, so these constant values apply to every vertex and
    // the quad gets one uniform colour.
    gl.glVertexAttrib4f(1, 0.2f, 0.4f, 0.6f, 1.0f); // vertex colour
    gl.glVertexAttrib4f(2, 0.0f, 0.0f, 1.0f, 0.0f); // normal
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl.glDisableVertexAttribArray(0);
}
} // namespace

TEST_F(FixedFunctionProgramsGLES20, GeneratedProgramsRenderTheExpectedColours)
{
    struct Case
    {
        const char* name;
        void (*setup)(Key&, GfxDevice&);
        int expected[3];
    };
    // Expected bytes are the colour times 255. The first case shows the vertex colour set by the
    // draw helper: 0.2, 0.4 and 0.6 give 51, 102 and 153.
    const Case cases[] = {
        {"vertex colour", [](Key&, GfxDevice&) {}, {51, 102, 153}},
        {"constant colour modulated by the texture-environment constant",
         [](Key& k, GfxDevice& d) {
             k.useUniformInsteadOfVertexColor = true;
             k.texUnitCount = 1;
             // The word reads only the constant and the previous colour, so the result does not
             // depend on a texture. The product is (1 * 0.5, 0.5 * 1, 1 * 0), which gives 127.5,
             // 127.5 and 0.
             k.texUnitColorCombiner[0] = k.texUnitAlphaCombiner[0] = Word(1, kConstant, kPrevious);
             d.SetBuiltinVector(kShaderVecFFColor, 1.0f, 0.5f, 1.0f, 1.0f);
             d.SetBuiltinVector(kShaderVecFFTextureEnvColor0, 0.5f, 1.0f, 0.0f, 1.0f);
         },
         {128, 128, 0}},
        {"one directional light, diffuse material",
         [](Key& k, GfxDevice& d) {
             k.lightingEnabled = true;
             k.lightCount = 1;
             k.onlyDirectionalLights = true;
             k.specularEnabled = false;
             // The light points along the quad's normal, so NdotL is 1. Diffuse times light colour
             // is (0.8, 0.2, 0), and the emission adds 0.2 to blue, giving 204, 51 and 51. The
             // zero material ambient cancels whatever the light model's ambient is.
             d.SetBuiltinVector(kShaderVecFFMatEmission, 0.0f, 0.0f, 0.2f, 0.0f);
             d.SetBuiltinVector(kShaderVecFFMatAmbient, 0.0f, 0.0f, 0.0f, 0.0f);
             d.SetBuiltinVector(kShaderVecFFMatDiffuse, 0.8f, 0.4f, 0.0f, 1.0f);
             d.SetBuiltinVector(kShaderVecLightColor0, 1.0f, 0.5f, 1.0f, 1.0f);
             d.SetBuiltinVector(kShaderVecLightPosition0, 0.0f, 0.0f, 1.0f, 0.0f);
         },
         {204, 51, 51}},
        {"alpha test greater than 0.5 discards alpha 0.25",
         [](Key& k, GfxDevice& d) {
             k.useUniformInsteadOfVertexColor = true;
             k.alphaTest = 5;
             d.SetBuiltinVector(kShaderVecFFColor, 1.0f, 1.0f, 1.0f, 0.25f);
             // The reference is read from the first component. As 0.25 is not greater than 0.5,
             // each fragment is discarded and the black of the clear remains.
             d.SetBuiltinVector(kShaderVecFFAlphaTestRef, 0.5f, 0.0f, 0.0f, 0.0f);
         },
         {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Key key;
        // Built-in vectors are set on the device, not in the key, so they carry over into later
        // cases. Each case must set the ones its expected colour depends on.
        c.setup(key, *m_Device);
        const float black[4] = {0, 0, 0, 1};
        // Without this clear, the discard case would show the colour left by the case before it.
        m_Device->Clear(kGfxClearAll, black, 1.0f, 0);
        DrawGenerated(*m_Device, key);
        const std::array<uint8_t, 4> pixel = ReadPixel(16, 40);
        // The tolerance of 2 covers values that fall between two bytes, such as 127.5, and
        // low-precision shader arithmetic.
        EXPECT_NEAR(pixel[0], c.expected[0], 2);
        EXPECT_NEAR(pixel[1], c.expected[1], 2);
        EXPECT_NEAR(pixel[2], c.expected[2], 2);
    }
}
