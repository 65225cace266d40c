/*
 * Pins down how fog is written into GLSL source by comparing text; the shaders are not compiled
 * here. PatchFogIntoGLSL edits a vertex and a fragment string in place: declarations go in front,
 * the fog factor is computed right after the gl_Position statement, and the fragment colour is
 * blended in a local variable before it reaches the output. The other tests cover refused sources,
 * the room for extra varyings and the text helpers. The varyings test changes the global graphics
 * caps, so it sets them up again at its end.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GLSLFogPatch.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The statement after gl_Position shows where the insertion ends; x needs no declaration, since
// the text is only compared.
const char* const kVertex = "attribute vec4 v;\nvoid main()\n{\n    gl_Position = v;\n    x = 1.0;\n}\n";
const char* const kFragment = "void main()\n{\n    float k = 1.0;\n    gl_FragColor = vec4(k);\n}\n";
} // namespace

TEST(GLSLFogPatch, OneVaryingLinearFogGivesTheExactTexts)
{
    std::string vertex = kVertex;
    std::string fragment = kFragment;
    ASSERT_TRUE(PatchFogIntoGLSL(vertex, fragment, 1, false));
    EXPECT_EQ(vertex, "uniform highp vec4 _mirel_FogParams;\nvarying lowp float _mirel_FogVar;\n"
                      "attribute vec4 v;\nvoid main()\n{\n    gl_Position = v;\n"
                      "  _mirel_FogVar = clamp (_mirel_FogParams.z * gl_Position.z + _mirel_FogParams.w, 0.0, 1.0);\n"
                      "    x = 1.0;\n}\n");
    // The local's declaration lands where the output's name stood, so the statement goes on from
    // the next line without indentation. A factor of 1 leaves the colour as it is and 0 gives pure
    // fog; the blend leaves alpha alone.
    EXPECT_EQ(fragment, "uniform lowp vec4 _mirel_FogColor;\nvarying lowp float _mirel_FogVar;\n"
                        "void main()\n{\n    float k = 1.0;\n    lowp vec4 _patchFragColor;\n_patchFragColor = vec4(k);\n"
                        "  _patchFragColor.rgb = mix (_mirel_FogColor.rgb, _patchFragColor.rgb, _mirel_FogVar); "
                        "gl_FragColor = _patchFragColor;\n}\n");
}

TEST(GLSLFogPatch, VertexStatementsPerModeAndForm)
{
    struct Case
    {
        int mode;
        bool two;
        const char* inserted;
    };
    // Mode 2 is 2^-(y*z) and mode 3 is 2^-((x*z)^2): a product of 2 gives 0.25 in mode 2 and
    // 0.0625 in mode 3. The two-varying form works out fog colour * (1 - factor) per vertex,
    // leaving a multiply and an add per fragment; the factor's alpha of 1 keeps the fragment's
    // alpha.
    const Case cases[] = {
        {2, false, "  float _patchFog = _mirel_FogParams.y * gl_Position.z;\n  _mirel_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n"},
        {3, false, "  float _patchFog = _mirel_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n"
                   "  _mirel_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n"},
        {1, true, "  _mirel_FogVar = vec4(clamp (_mirel_FogParams.z * gl_Position.z + _mirel_FogParams.w, 0.0, 1.0)); "
                  "_mirel_FogVar.a = 1.0;\n  _mirel_FogColorPreMul = _mirel_FogColor * (vec4(1.0)-_mirel_FogVar);\n"},
        {3, true, "  float _patchFog = _mirel_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n"
                  "  _mirel_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _mirel_FogVar.a = 1.0;\n"
                  "  _mirel_FogColorPreMul = _mirel_FogColor * (vec4(1.0)-_mirel_FogVar);\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode * 10 + c.two);
        std::string vertex = kVertex;
        std::string fragment = kFragment;
        ASSERT_TRUE(PatchFogIntoGLSL(vertex, fragment, c.mode, c.two));
        // Searching with the neighbouring statements joined on also proves the place of the
        // insertion and that nothing else lies between.
        EXPECT_NE(vertex.find(std::string("    gl_Position = v;\n") + c.inserted + "    x = 1.0;\n"), std::string::npos)
            << vertex;
        if (c.two)
        {
            EXPECT_EQ(vertex.find("uniform highp vec4 _mirel_FogParams;\nuniform lowp vec4 _mirel_FogColor;\n"
                                  "varying lowp vec4 _mirel_FogColorPreMul;\nvarying lowp vec4 _mirel_FogVar;\n"),
                      0u);
            EXPECT_EQ(fragment.find("varying lowp vec4 _mirel_FogColorPreMul;\nvarying lowp vec4 _mirel_FogVar;\n"), 0u);
            EXPECT_NE(fragment.find("  _patchFragColor = _patchFragColor * _mirel_FogVar + _mirel_FogColorPreMul; "
                                    "gl_FragColor = _patchFragColor;\n"),
                      std::string::npos);
        }
    }
}

TEST(GLSLFogPatch, FragDataOutputIsReplacedEverywhereAndWrittenBackOnce)
{
    std::string vertex = kVertex;
    std::string fragment = "void main()\n{\n  gl_FragData[0] = vec4(1.0);\n  gl_FragData[0].a = 0.5;\n}\n";
    ASSERT_TRUE(PatchFogIntoGLSL(vertex, fragment, 2, false));
    EXPECT_EQ(fragment, "uniform lowp vec4 _mirel_FogColor;\nvarying lowp float _mirel_FogVar;\n"
                        "void main()\n{\n  lowp vec4 _patchFragColor;\n_patchFragColor = vec4(1.0);\n"
                        "  _patchFragColor.rgb = mix (_mirel_FogColor.rgb, _patchFragColor.rgb, _mirel_FogVar); "
                        "gl_FragData[0] = _patchFragColor;\n  _patchFragColor.a = 0.5;\n}\n");
}

// Each case breaks one text and keeps the other good, so the refusal comes from the broken one.
// Only the return value is checked, not whether the strings stay unchanged.
TEST(GLSLFogPatch, SourcesThatCannotTakeFogAreRefused)
{
    struct Case
    {
        const char* name;
        const char* vertex;
        const char* fragment;
    };
    const Case cases[] = {
        {"no gl_Position", "void main() { }\n", kFragment},
        {"nothing after the position statement", "void main() { gl_Position = v;", kFragment},
        {"no colour output", kVertex, "void main() { discard; }\n"},
        {"nothing after the output statement", kVertex, "void main() { gl_FragColor = vec4(1.0);"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string vertex = c.vertex;
        std::string fragment = c.fragment;
        EXPECT_FALSE(PatchFogIntoGLSL(vertex, fragment, 1, false));
    }
}

TEST(GLSLFogPatch, TwoVaryingsOnlyWhenTheDeviceHasRoomForThem)
{
    InitializeGraphicsCaps();
    GetGraphicsCaps().maxVaryings = 8;
    EXPECT_TRUE(CanAddTwoVaryings("varying vec2 uv;\n"));
    GetGraphicsCaps().maxVaryings = 4;
    // Each vec2 counts as a whole varying, without packing: three plus two is 5, over the limit of
    // 4, while two plus two just fits.
    EXPECT_FALSE(CanAddTwoVaryings("varying vec2 a;\nvarying vec2 b;\nvarying vec2 c;\n"));
    EXPECT_TRUE(CanAddTwoVaryings("varying vec2 a;\nvarying vec2 b;\n"));
    InitializeGraphicsCaps();
}

TEST(GLSLFogPatch, TextHelpers)
{
    std::string text = "aXbXX";
    // The replacement contains the search text, so this shows that replaced text is not searched
    // again.
    ReplaceAllInString(text, "X", "XX");
    EXPECT_EQ(text, "aXXbXXXX");
    size_t position = 0;
    // The position is both start and result: index 5 is the b, past the semicolon and three
    // line-end characters. With nothing after the line ends, or no semicolon at all, the result is
    // false.
    EXPECT_TRUE(SkipPastStatement("a;\r\n\nb", position));
    EXPECT_EQ(position, 5u);
    position = 0;
    EXPECT_FALSE(SkipPastStatement("a;\n", position));
    position = 0;
    EXPECT_FALSE(SkipPastStatement("no statement", position));
}
