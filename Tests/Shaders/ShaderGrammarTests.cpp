/*
 * Feeds shader source text to ParseText and compares the resulting tree and messages with
 * written-out expectations. The table-driven tests pair a source string with a check lambda, a
 * combiner code, a list of kept sub-programs or a message string, while the others walk one tree
 * by hand through PassAt. A null tree means the parse failed, so tests that read a tree assert
 * first that it exists. Messages are compared as one string of line:text entries joined by '|', so
 * line counting is tested along with the wording.
 */
#include "ShaderParseTestSupport.h"

#include "External/prismal/Library/ShaderTags.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using namespace Prismal;

// Tag names and tag values both go through this lookup, because the tree stores ids rather than
// strings. Expectations therefore compare ids and do not depend on their numeric values.
int Tag(const char* name)
{
    return GetShaderTagID(name);
}

int Prop(const char* name)
{
    return FastPropertyName::GetID(name);
}

// Expects a vector given as plain numbers. A property id of -1 means that no material property is
// bound, either to the whole vector (vectorProperty) or to a single component. Values such as (0,
// 0, [_Glow], 1) mix both forms and have to be checked component by component instead.
void ExpectLiteral(const VectorRefValue& v, float x, float y, float z, float w)
{
    EXPECT_EQ(-1, v.vectorProperty);
    EXPECT_EQ(-1, v.x.property);
    EXPECT_EQ(-1, v.w.property);
    EXPECT_FLOAT_EQ(x, v.x.value);
    EXPECT_FLOAT_EQ(y, v.y.value);
    EXPECT_FLOAT_EQ(z, v.z.value);
    EXPECT_FLOAT_EQ(w, v.w.value);
}

// A pass body wrapped into a whole shader.
std::string InPass(const std::string& body)
{
    return "Shader \"T\" { SubShader { Pass { " + body + " } } }";
}

// One row of the tree table. The text is a std::string because some rows build it with InPass, and
// the check runs after the loop has made sure that there is a tree.
struct TreeCase
{
    const char* name;
    std::string text;
    std::function<void(const ParserShader&)> check;
};

TEST(ShaderGrammar, SourcesParseIntoTheExpectedTrees)
{
    const TreeCase cases[] = {
        {"empty shader", "Shader \"A\" { }",
         [](const ParserShader& s) {
             // The empty fallback name together with a false fallbackOff means that no Fallback
             // was written. "Fallback Off" is told apart from this by the flag alone.
             EXPECT_EQ("A", s.name);
             EXPECT_TRUE(s.properties.empty());
             EXPECT_TRUE(s.subShaders.empty());
             EXPECT_EQ("", s.fallbackName);
             EXPECT_FALSE(s.fallbackOff);
         }},
        {"properties of every kind",
         "Shader \"P\" { Properties {\n"
         "  _Color (\"Main Color\", Color) = (1, 0.5, 0.25, 0.75)\n"
         "  _Tint (\"Tint\", Color) = (1, 0, 0)\n"
         "  _Vec (\"V\", Vector) = (1, 2, 3, 4)\n"
         "  _F (\"F\", Float) = 2.5\n"
         "  _FV (\"FV\", Float) = (1, 2, 3)\n"
         "  _R (\"R\", Range(0.01, 1)) = 0.078125\n"
         "  [HideInInspector] [Other] _MainTex (\"Base\", 2D) = \"white\" { TexGen CubeReflect Matrix [_Rot] }\n"
         "  [hideininspector] _Cube (\"Cube\", Cube) = \"\" { LightmapMode }\n"
         "  _Any (\"Any\", Any) = \"black\" { }\n"
         "  _Rect (\"Rect\", Rect) = \"gray\" {}\n"
         "} }",
         [](const ParserShader& s) {
             // The count is asserted before the raw pointer below is indexed. ASSERT returns from
             // the lambda only, so a failure here ends this row's check and the loop goes on to
             // the next row.
             ASSERT_EQ(10u, s.properties.size());
             const ParserProperty* p = s.properties.data();
             EXPECT_EQ("_Color", p[0].name);
             EXPECT_EQ("Main Color", p[0].description);
             EXPECT_EQ(kPropColor, p[0].type);
             EXPECT_FLOAT_EQ(0.75f, p[0].value[3]);
             EXPECT_EQ(kPropColor, p[1].type);
             // _Tint lists three numbers, (1, 0, 0), and the missing fourth component is filled
             // with 1.
             EXPECT_FLOAT_EQ(1.0f, p[1].value[3]);
             EXPECT_EQ(kPropVector, p[2].type);
             EXPECT_FLOAT_EQ(4.0f, p[2].value[3]);
             EXPECT_EQ(kPropFloat, p[3].type);
             EXPECT_FLOAT_EQ(2.5f, p[3].value[0]);
             // The value decides the type here: _FV is declared Float, but its parenthesised (1,
             // 2, 3) turns it into a vector, again with 1 as the fourth component.
             EXPECT_EQ(kPropVector, p[4].type);
             EXPECT_FLOAT_EQ(3.0f, p[4].value[2]);
             EXPECT_FLOAT_EQ(1.0f, p[4].value[3]);
             EXPECT_EQ(kPropRange, p[5].type);
             // A range packs three numbers into value: the default first, then the lower and upper
             // limits. Range(0.01, 1) = 0.078125 gives 0.078125, 0.01 and 1.
             EXPECT_FLOAT_EQ(0.078125f, p[5].value[0]);
             EXPECT_FLOAT_EQ(0.01f, p[5].value[1]);
             EXPECT_FLOAT_EQ(1.0f, p[5].value[2]);
             EXPECT_EQ(kPropTexture, p[6].type);
             // Exact equality also shows that the unknown attribute [Other] is accepted without
             // setting a flag. The lower-case spelling on _Cube gives the same flag, so attribute
             // names ignore case.
             EXPECT_EQ(kPropertyFlagHideInInspector, p[6].flags);
             EXPECT_EQ("white", p[6].texture.defaultTexture);
             EXPECT_EQ(kTexDim2D, p[6].texture.dimension);
             EXPECT_EQ(kTexGenCubeReflect, p[6].texture.texGenMode);
             EXPECT_EQ("_Rot", p[6].texture.matrixName);
             EXPECT_EQ(kPropertyFlagHideInInspector, p[7].flags);
             EXPECT_EQ(kTexDimCUBE, p[7].texture.dimension);
             EXPECT_EQ(0, p[0].flags);
             EXPECT_EQ(kTexDimAny, p[8].texture.dimension);
             EXPECT_EQ("", p[8].texture.matrixName);
             // Rect has no dimension of its own in the tree and is stored as 2D.
             EXPECT_EQ(kTexDim2D, p[9].texture.dimension);
         }},
        {"fallback, dependency, editor",
         "Shader \"X\" { Fallback \"Diffuse\", 1 Dependency \"AddPass\" = \"Hidden/Add\" CustomEditor \"Ed\" }",
         [](const ParserShader& s) {
             // The number after the comma in Fallback "Diffuse", 1 is accepted by the grammar and
             // does not become part of the name.
             EXPECT_EQ("Diffuse", s.fallbackName);
             ASSERT_EQ(1u, s.dependencies.size());
             EXPECT_EQ("AddPass", s.dependencies[0].first);
             EXPECT_EQ("Hidden/Add", s.dependencies[0].second);
             EXPECT_EQ("Ed", s.customEditor);
         }},
        {"fallback off", "Shader \"X\" { FALLBACK OFF }",
         [](const ParserShader& s) { EXPECT_TRUE(s.fallbackOff); }},
        {"root defaults", InPass(""),
         [](const ParserShader& s) {
             // An empty pass exposes the state that parsing starts from. Other rows rely on these
             // values whenever they leave a statement out, so changing a default affects more than
             // this row.
             const ParserState& st = PassAt(s, 0, 0).state;
             EXPECT_EQ(kFuncLEqual, st.zTest);
             EXPECT_EQ(kFuncDisabled, st.alphaTest);
             EXPECT_EQ(kCullBack, st.cullMode);
             EXPECT_TRUE(st.zWrite);
             EXPECT_FALSE(st.lighting);
             EXPECT_EQ(15, st.colorMask);
             EXPECT_EQ(kBlendOne, st.srcBlend);
             EXPECT_EQ(kBlendZero, st.dstBlendAlpha);
             ExpectLiteral(st.color, 0, 0, 0, 1);
             ExpectLiteral(st.diffuse, 0, 0, 0, 1);
             EXPECT_EQ(kFogUnknown, st.fogMode);
             // Fog parameters start out bound to properties instead of holding numbers, so a pass
             // without a Fog block still has a source for its fog values. A literal in a Fog block
             // has to clear the binding back to -1, which the next row checks.
             EXPECT_EQ(Prop("mirel_FogStart"), st.fogStart.property);
             EXPECT_EQ(Prop("mirel_FogEnd"), st.fogEnd.property);
             EXPECT_EQ(Prop("mirel_FogDensity"), st.fogDensity.property);
             EXPECT_EQ(Prop("mirel_FogColor"), st.fogColor.vectorProperty);
             EXPECT_TRUE(st.channels.Empty());
             EXPECT_EQ(0, st.lod);
             // A pass without Program blocks leaves each slot null, so code reading programs has
             // to test a slot before using it.
             for (int i = 0; i < kProgramTypeCount; ++i)
                 EXPECT_EQ(nullptr, PassAt(s, 0, 0).programs[i].get());
         }},
        {"every pass state",
         InPass("Name \"base\" LOD 200.9 ZWrite Off ZTest Greater Cull Front Lighting On SeparateSpecular True "
                "AlphaToMask On AlphaTest GEqual [_Cutoff] ColorMaterial AmbientAndDiffuse ColorMask RGB "
                "Blend SrcAlpha OneMinusSrcAlpha, One Zero BlendOp RevSub, Max Offset -1, -2 "
                "Color (1, 0, 0) "
                "Material { Diffuse (0.5, 0.5, 0.5, 1) Ambient [_Amb] Specular (1, 1, 1, 1) "
                "Emission (0, 0, [_Glow], 1) Shininess [_Shininess] } "
                "Fog { Mode Exp2 Color (0.1, 0.2, 0.3, 1) Density 0.5 Range 1, [_FogFar] }"),
         [](const ParserShader& s) {
             ASSERT_EQ(1u, s.subShaders.size());
             const ParserState& st = PassAt(s, 0, 0).state;
             // Pass names are stored in upper case, whatever the source spelling.
             EXPECT_EQ("BASE", st.name);
             // LOD is an integer, and the fraction is cut off rather than rounded: 200.9 becomes
             // 200.
             EXPECT_EQ(200, st.lod);
             EXPECT_FALSE(st.zWrite);
             EXPECT_EQ(kFuncGreater, st.zTest);
             EXPECT_EQ(kCullFront, st.cullMode);
             EXPECT_TRUE(st.lighting);
             EXPECT_TRUE(st.separateSpecular);
             EXPECT_TRUE(st.alphaToMask);
             EXPECT_EQ(kFuncGEqual, st.alphaTest);
             EXPECT_EQ(Prop("_Cutoff"), st.alphaRef.property);
             EXPECT_EQ(kColorMatAmbientAndDiffuse, st.colorMaterial);
             // The full mask is 15. Leaving out A clears the lowest bit, so RGB gives 15 - 1 = 14.
             EXPECT_EQ(14, st.colorMask);
             // The pair before the comma sets the colour factors and the pair after it the alpha
             // factors. BlendOp below splits its two operations in the same way.
             EXPECT_EQ(kBlendSrcAlpha, st.srcBlend);
             EXPECT_EQ(kBlendOneMinusSrcAlpha, st.dstBlend);
             EXPECT_EQ(kBlendOne, st.srcBlendAlpha);
             EXPECT_EQ(kBlendZero, st.dstBlendAlpha);
             EXPECT_EQ(kBlendOpRevSub, st.blendOp);
             EXPECT_EQ(kBlendOpMax, st.blendOpAlpha);
             EXPECT_FLOAT_EQ(-1.0f, st.offsetFactor);
             EXPECT_FLOAT_EQ(-2.0f, st.offsetUnits);
             ExpectLiteral(st.color, 1, 0, 0, 1);
             ExpectLiteral(st.diffuse, 0.5f, 0.5f, 0.5f, 1);
             EXPECT_EQ(Prop("_Amb"), st.ambient.vectorProperty);
             ExpectLiteral(st.specular, 1, 1, 1, 1);
             // Each component of a vector can be bound separately: z refers to _Glow while y stays
             // a literal with property -1.
             EXPECT_EQ(Prop("_Glow"), st.emission.z.property);
             EXPECT_EQ(-1, st.emission.y.property);
             EXPECT_EQ(Prop("_Shininess"), st.shininess.property);
             EXPECT_EQ(kFogExp2, st.fogMode);
             ExpectLiteral(st.fogColor, 0.1f, 0.2f, 0.3f, 1);
             EXPECT_FLOAT_EQ(0.5f, st.fogDensity.value);
             EXPECT_EQ(-1, st.fogDensity.property);
             // Range fills start and end independently. The literal 1 replaces the default
             // mirel_FogStart binding, while the end is rebound to _FogFar.
             EXPECT_FLOAT_EQ(1.0f, st.fogStart.value);
             EXPECT_EQ(-1, st.fogStart.property);
             EXPECT_EQ(Prop("_FogFar"), st.fogEnd.property);
         }},
        {"state switches and their other forms",
         InPass("ZTest True AlphaTest Greater 0.5 Blend ConstantColor Zero BlendOp Sub Cull Off Lighting False "
                "ColorMask 0 ColorMaterial Emission Color [_Tint]"),
         [](const ParserShader& s) {
             const ParserState& st = PassAt(s, 0, 0).state;
             // True is accepted as a depth test and means LEqual. Off, in the next row, gives
             // kFuncDisabled.
             EXPECT_EQ(kFuncLEqual, st.zTest);
             EXPECT_EQ(kFuncGreater, st.alphaTest);
             EXPECT_FLOAT_EQ(0.5f, st.alphaRef.value);
             EXPECT_EQ(-1, st.alphaRef.property);
             // ConstantColor is accepted as a blend factor but stored as kBlendOne.
             EXPECT_EQ(kBlendOne, st.srcBlend);
             EXPECT_EQ(kBlendZero, st.dstBlend);
             // Without a comma, the single pair serves alpha as well as colour, and a single
             // BlendOp is likewise copied to blendOpAlpha.
             EXPECT_EQ(kBlendOne, st.srcBlendAlpha);
             EXPECT_EQ(kBlendOpSub, st.blendOp);
             EXPECT_EQ(kBlendOpSub, st.blendOpAlpha);
             EXPECT_EQ(kCullOff, st.cullMode);
             EXPECT_FALSE(st.lighting);
             EXPECT_EQ(0, st.colorMask);
             EXPECT_EQ(kColorMatEmission, st.colorMaterial);
             EXPECT_EQ(Prop("_Tint"), st.color.vectorProperty);
         }},
        {"disabled tests and blending", InPass("Blend One One ZTest Off AlphaTest Off Blend Off"),
         [](const ParserShader& s) {
             const ParserState& st = PassAt(s, 0, 0).state;
             EXPECT_EQ(kFuncDisabled, st.zTest);
             EXPECT_EQ(kFuncDisabled, st.alphaTest);
             // Blend Off does not keep the earlier Blend One One. It restores the factors One and
             // Zero, so the destination factor goes from One back to Zero.
             EXPECT_EQ(kBlendOne, st.srcBlend);
             EXPECT_EQ(kBlendZero, st.dstBlend);
         }},
        {"material block changes only what it names",
         "Shader \"M\" { SubShader { Material { Ambient (0.2, 0.2, 0.2, 1) Shininess 0.7 } "
         "Pass { Material { Diffuse (1, 1, 1, 1) } } } }",
         [](const ParserShader& s) {
             const ParserState& st = PassAt(s, 0, 0).state;
             // The pass names Diffuse alone. Ambient 0.2 and shininess 0.7 come from the
             // subshader's Material block, and specular, which neither block names, keeps the root
             // default. A block that reset the material before filling it would fail here.
             ExpectLiteral(st.diffuse, 1, 1, 1, 1);
             ExpectLiteral(st.ambient, 0.2f, 0.2f, 0.2f, 1);
             EXPECT_FLOAT_EQ(0.7f, st.shininess.value);
             ExpectLiteral(st.specular, 0, 0, 0, 1);
         }},
        {"state inherited from category and subshader, in pass order",
         "Shader \"I\" { Category { ZWrite Off Tags { \"Queue\" = \"Transparent\" } "
         "SubShader { Tags { \"Queue\" = \"Geometry\" \"RenderType\" = \"A\" \"RenderType\" = \"B\" } LOD 300 "
         "Pass { Cull Off } Cull Front Pass { } } } SubShader { Pass { } } }",
         [](const ParserShader& s) {
             ASSERT_EQ(2u, s.subShaders.size());
             const ParserSubShader& sub = *s.subShaders[0];
             ASSERT_EQ(2u, sub.passes.size());
             EXPECT_EQ(300, sub.lod);
             // The category and the subshader both set Queue, and the outer value wins:
             // Transparent stays although the subshader says Geometry.
             EXPECT_EQ(Tag("Transparent"), sub.tags.at(Tag("Queue")));
             // Within a single Tags block the rule is reversed, and the last duplicate wins:
             // RenderType goes from A to B.
             EXPECT_EQ(Tag("B"), sub.tags.at(Tag("RenderType")));
             EXPECT_FALSE(PassAt(s, 0, 0).state.zWrite);
             EXPECT_EQ(kCullOff, PassAt(s, 0, 0).state.cullMode);
             // Cull Front stands after the first pass, so it reaches the second pass and leaves
             // the first at Cull Off. This also shows that the first pass's own Cull Off ends with
             // that pass. State has to be copied into a pass at its place in the text, not once
             // the subshader is complete.
             EXPECT_EQ(kCullFront, PassAt(s, 0, 1).state.cullMode);
             // Outside the category the defaults are back.
             EXPECT_TRUE(PassAt(s, 1, 0).state.zWrite);
             EXPECT_TRUE(s.subShaders[1]->tags.empty());
             EXPECT_EQ(0, s.subShaders[1]->lod);
         }},
        {"nested categories",
         "Shader \"N\" { Category { Lighting On Category { Cull Off SubShader { Pass { } } } "
         "SubShader { Pass { } } } }",
         [](const ParserShader& s) {
             ASSERT_EQ(2u, s.subShaders.size());
             EXPECT_TRUE(PassAt(s, 0, 0).state.lighting);
             EXPECT_EQ(kCullOff, PassAt(s, 0, 0).state.cullMode);
             // This subshader follows the inner category, so it keeps Lighting On from the outer
             // one but not the inner Cull Off. Each closing category has to restore the state of
             // the level around it.
             EXPECT_TRUE(PassAt(s, 1, 0).state.lighting);
             EXPECT_EQ(kCullBack, PassAt(s, 1, 0).state.cullMode);
         }},
        {"tags fold case and take names",
         "Shader \"T\" { SubShader { Tags { queue = TRANSPARENT } Pass { Tags { \"LIGHTMODE\" = \"always\" } } } }",
         [](const ParserShader& s) {
             // Tag names and values may be written without quotes, and both sides ignore case:
             // queue = TRANSPARENT finds the ids of Queue and Transparent.
             EXPECT_EQ(Tag("Transparent"), s.subShaders[0]->tags.at(Tag("Queue")));
             EXPECT_EQ(Tag("Always"), PassAt(s, 0, 0).state.tags.at(Tag("LightMode")));
         }},
        {"use and grab passes",
         "Shader \"U\" { SubShader { UsePass \"Other/Shader/Base\" GrabPass { } "
         "GrabPass { Name \"grab\" Tags { \"LightMode\" = \"Always\" } \"_First\" \"_GrabTex\" } Pass { } } }",
         [](const ParserShader& s) {
             const ParserSubShader& sub = *s.subShaders[0];
             ASSERT_EQ(4u, sub.passes.size());
             // The type is asserted before the static_cast below, because the cast itself checks
             // nothing at run time.
             ASSERT_EQ(kPassUse, sub.passes[0]->type);
             EXPECT_EQ("Other/Shader/Base", static_cast<const ParserUsePass&>(*sub.passes[0]).name);
             ASSERT_EQ(kPassGrab, sub.passes[1]->type);
             EXPECT_EQ("", static_cast<const ParserGrabPass&>(*sub.passes[1]).textureName);
             const ParserGrabPass& grab = static_cast<const ParserGrabPass&>(*sub.passes[2]);
             EXPECT_EQ("GRAB", grab.name);
             // When a GrabPass lists several texture names, the last one is kept, here _GrabTex
             // over _First. A GrabPass with no name, as above, holds an empty string.
             EXPECT_EQ("_GrabTex", grab.textureName);
             EXPECT_EQ(Tag("Always"), grab.tags.at(Tag("LightMode")));
             EXPECT_EQ(kPassNormal, sub.passes[3]->type);
         }},
        {"texture stages and combiners",
         InPass("SetTexture [_MainTex] "
                "SetTexture [_Second] { combine texture * previous Double, texture Alpha ConstantColor (1, 0, 0, 0.5) "
                "Matrix [_Rotation] } "
                "SetTexture [_Third] { combine One - texture + previous } "
                "SetTexture [_Fourth] { constantcolor [_Tint] combine constant lerp (texture) previous quad }"),
         [](const ParserShader& s) {
             const ParserPass& pass = PassAt(s, 0, 0);
             ASSERT_EQ(4u, pass.textureStages.size());
             const ParserTextureStage* st = pass.textureStages.data();
             EXPECT_EQ(Prop("_MainTex"), st[0].textureProperty);
             // A SetTexture without a combiner gets different defaults for colour and alpha. Read
             // against the rows of the combiner test below, the colour is the texture alone and
             // the alpha is texture alpha times previous alpha.
             EXPECT_EQ(0x01010000u, st[0].colorCombiner);
             EXPECT_EQ(0x01050104u, st[0].alphaCombiner);
             EXPECT_EQ(-1, st[0].matrixProperty);
             EXPECT_FALSE(st[0].hasConstantColor);
             // Double stands before the comma, so it scales the colour only: the top byte is 2
             // here and 1 in the alpha code.
             EXPECT_EQ(0x02010100u, st[1].colorCombiner);
             EXPECT_EQ(0x01050004u, st[1].alphaCombiner);
             EXPECT_TRUE(st[1].hasConstantColor);
             ExpectLiteral(st[1].constantColor, 1, 0, 0, 0.5f);
             EXPECT_EQ(Prop("_Rotation"), st[1].matrixProperty);
             EXPECT_EQ(0x01090200u, st[2].colorCombiner);
             // With no comma in the expression, the alpha combiner takes the same code as the
             // colour.
             EXPECT_EQ(0x01090200u, st[2].alphaCombiner);
             EXPECT_EQ(Prop("_Tint"), st[3].constantColor.vectorProperty);
             EXPECT_EQ(0x04028100u, st[3].colorCombiner);
         }},
        {"channel bindings",
         InPass("BindChannels { Bind \"Vertex\", vertex Bind \"normal\", normal Bind \"texcoord\", texcoord0 "
                "Bind \"tangent\", ATTR3 Bind \"Color\", color }"),
         [](const ParserShader& s) {
             const ParserChannels& ch = PassAt(s, 0, 0).state.channels;
             EXPECT_EQ(kShaderChannelVertex, ch.source[kVertexCompVertex]);
             EXPECT_EQ(kShaderChannelNormal, ch.source[kVertexCompNormal]);
             EXPECT_EQ(kShaderChannelTexCoord0, ch.source[kVertexCompTexCoord0]);
             EXPECT_EQ(kShaderChannelTangent, ch.source[kVertexCompAttrib0 + 3]);
             EXPECT_EQ(kShaderChannelColor, ch.source[kVertexCompColor]);
             // One bit per bound target, at the target's index. The sources have their own mask,
             // where 0x2F is bits 0 to 3 and 5, one for each of the five bindings.
             EXPECT_EQ((1u << 1) | (1u << 2) | (1u << 3) | (1u << 5) | (1u << 16), ch.targetMask);
             EXPECT_EQ(0x2Fu, ch.sourceMask);
         }},
        {"comments and directives anywhere",
         "// header\nShader /* name follows */ \"C\" {\n#warning check me\n/* nested /* comment */ */ "
         "SubShader { Pass { } } }",
         [](const ParserShader& s) {
             EXPECT_EQ("C", s.name);
             EXPECT_EQ(1u, s.subShaders.size());
         }},
    };
    for (const TreeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParsedShader parsed = ParseText(c.text);
        // Unlike the assertions inside the lambdas, this one stands in the test body, so a row
        // without a tree ends the whole test. The parser's messages are printed to show why.
        ASSERT_NE(nullptr, parsed.tree) << parsed.Messages();
        c.check(*parsed.tree);
    }
}

// The rows show the layout by their differences. The top byte is the scale, then come the first
// source, the operation and the last source. With three operands, the middle one moves into the
// low four bits of the operation byte: "texture * primary + previous" is 01, 01, A3, 00, where 3
// is primary. "One -" adds 8 to a source and "alpha" adds 4, so "one - previous alpha" is 0 + 8 +
// 4 = 0C. "+-" and "+ -" must give the same code.
TEST(ShaderGrammar, CombinerExpressionsEncodeSourcesOperationAndScale)
{
    struct Case
    {
        const char* expression;
        uint32_t colour;
    };
    const Case cases[] = {
        {"previous", 0x01000000u},
        {"texture * primary", 0x01010103u},
        {"texture + constant", 0x01010202u},
        {"texture +- previous", 0x01010300u},
        {"texture + - previous", 0x01010300u},
        {"texture - previous", 0x01010400u},
        {"texture dot3 primary", 0x01010603u},
        {"texture dot3rgba primary", 0x01010703u},
        {"texture lerp (previous alpha) primary", 0x01018403u},
        {"texture * primary + previous", 0x0101A300u},
        {"texture * primary +- previous", 0x0101C300u},
        {"texture * One - primary - previous", 0x0101EB00u},
        {"one - previous alpha quad", 0x040C0000u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        ParsedShader parsed = ParseText(InPass(std::string("SetTexture [_T] { combine ") + c.expression + " }"));
        ASSERT_NE(nullptr, parsed.tree) << parsed.Messages();
        EXPECT_EQ(c.colour, PassAt(*parsed.tree, 0, 0).textureStages[0].colorCombiner);
    }
}

TEST(ShaderGrammar, ProgramBlocksFillTheSlotsOfTheirPass)
{
    const std::string text = InPass(
        "Program \"vp\" {\n"
        "  SubProgram \"gles \" { Keywords { \"POINT\" \"SHADOWS_OFF\" } Bind \"vertex\" Vertex "
        "Bind \"texcoord\" ATTR1\n"
        "    Matrix 0 [_Object2World] Matrix 4 [_Extra] 3 Vector 8 [_Color] Vector 9 [_Two] 2 Float 10 [_F]\n"
        "    ConstBuffer \"cb\" 64 Vector 0 [_InBuffer] Matrix 1 [_MatInBuffer] BindCB \"cb\" 2 SetBuffer 3 [_Buf]\n"
        "    \"!!GLES\nvoid main() {}\"\n"
        "  }\n"
        "  SubProgram \"opengl \" { \"skipped\" }\n"
        "  SubProgram { \"always\" }\n"
        "}\n"
        "Program \"fp\" { SubProgram \"gles \" { SetTexture 0 [_MainTex] 2D 1 SetTexture 3 [_Cube] Cube "
        "SetTexture [_Third] 2D \"frag\" } }");
    // API 8 keeps the "gles " sub-programs and the unnamed one but drops "opengl ", which is why
    // two of the three vertex sub-programs remain.
    ParsedShader parsed = ParseText(text, 8);
    ASSERT_NE(nullptr, parsed.tree) << parsed.Messages();
    const ParserPass& pass = PassAt(*parsed.tree, 0, 0);
    ASSERT_NE(nullptr, pass.programs[kProgramVertex]);
    ASSERT_NE(nullptr, pass.programs[kProgramFragment]);
    const auto& vertexSubs = pass.programs[kProgramVertex]->subPrograms;
    ASSERT_EQ(2u, vertexSubs.size());
    const ParserSubProgram& vs = *vertexSubs[0];
    // A line break inside a quoted program text is kept as part of the text.
    EXPECT_EQ("!!GLES\nvoid main() {}", vs.text);
    EXPECT_TRUE(vs.keywords.IsEnabled(ShaderKeywordMap::GetOrCreate("POINT")));
    EXPECT_TRUE(vs.keywords.IsEnabled(ShaderKeywordMap::GetOrCreate("SHADOWS_OFF")));
    EXPECT_FALSE(vs.keywords.IsEnabled(ShaderKeywordMap::GetOrCreate("SPOT")));
    EXPECT_EQ(kShaderChannelVertex, vs.channels.source[kVertexCompVertex]);
    EXPECT_EQ(kShaderChannelTexCoord0, vs.channels.source[kVertexCompAttrib0 + 1]);
    // Four Matrix statements are not expected here: the one after ConstBuffer belongs to that
    // buffer, so the sub-program's own list holds two.
    ASSERT_EQ(2u, vs.matrixParams.size());
    EXPECT_EQ("_Extra", vs.matrixParams[1].name);
    EXPECT_EQ(4, vs.matrixParams[1].index);
    // The trailing number is the row count. Without it a matrix has 4 rows, as _Object2World
    // shows.
    EXPECT_EQ(3, vs.matrixParams[1].rowCount);
    EXPECT_EQ(4, vs.matrixParams[0].rowCount);
    ASSERT_EQ(3u, vs.vectorParams.size());
    // Vectors default to 4 components and take an optional smaller count. Float shares this list
    // with a dimension of 1, so _Color, _Two and _F give 4, 2 and 1.
    EXPECT_EQ(4, vs.vectorParams[0].dimension);
    EXPECT_EQ(2, vs.vectorParams[1].dimension);
    EXPECT_EQ(1, vs.vectorParams[2].dimension);
    ASSERT_EQ(1u, vs.constantBuffers.size());
    EXPECT_EQ(64, vs.constantBuffers[0].size);
    // Parameters written after ConstBuffer go into that buffer and not into the sub-program's own
    // lists, so their place in the text matters.
    ASSERT_EQ(1u, vs.constantBuffers[0].vectorParams.size());
    EXPECT_EQ("_InBuffer", vs.constantBuffers[0].vectorParams[0].name);
    ASSERT_EQ(1u, vs.constantBuffers[0].matrixParams.size());
    ASSERT_EQ(1u, vs.constantBufferBindings.size());
    EXPECT_EQ(2, vs.constantBufferBindings[0].index);
    ASSERT_EQ(1u, vs.buffers.size());
    EXPECT_EQ("_Buf", vs.buffers[0].name);
    EXPECT_EQ(3, vs.buffers[0].index);
    EXPECT_EQ("always", vertexSubs[1]->text);

    const ParserSubProgram& fs = *pass.programs[kProgramFragment]->subPrograms.at(0);
    EXPECT_EQ("frag", fs.text);
    ASSERT_EQ(3u, fs.textureParams.size());
    EXPECT_EQ(0, fs.textureParams[0].unit);
    // The number after the dimension is the sampler unit. When it is left out, the sampler unit
    // equals the texture unit, as with 3 and 3 for _Cube.
    EXPECT_EQ(1, fs.textureParams[0].samplerUnit);
    EXPECT_EQ(3, fs.textureParams[1].unit);
    EXPECT_EQ(3, fs.textureParams[1].samplerUnit);
    EXPECT_EQ(kTexDimCUBE, fs.textureParams[1].dimension);
    // A SetTexture without a unit takes its position in the list. The third entry gets 2, and does
    // not continue from the explicit 3 before it.
    EXPECT_EQ(2, fs.textureParams[2].unit);
    EXPECT_EQ(2, fs.textureParams[2].samplerUnit);
    EXPECT_TRUE(parsed.messages.empty()) << parsed.Messages();
}

TEST(ShaderGrammar, SubProgramsAreChosenByGraphicsApi)
{
    const std::string text = InPass("Program \"vp\" { SubProgram \"gles \" { \"a\" } SubProgram \"opengl\" { \"b\" } "
                                    "SubProgram { \"c\" } }");
    struct Case
    {
        int api;
        // The texts of the kept sub-programs joined in source order, so one comparison covers both
        // the choice and the order.
        const char* texts;
    };
    // Unnamed sub-programs are kept in each row. API 8 adds "gles ", API 0 adds "opengl", API 5
    // adds neither, and 4 and 11 take both.
    const Case cases[] = {{8, "ac"}, {0, "bc"}, {5, "c"}, {4, "abc"}, {11, "abc"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.api);
        ParsedShader parsed = ParseText(text, c.api);
        ASSERT_NE(nullptr, parsed.tree);
        std::string texts;
        for (const auto& sub : PassAt(*parsed.tree, 0, 0).programs[kProgramVertex]->subPrograms)
            texts += sub->text;
        EXPECT_EQ(c.texts, texts);
    }
    // A null name stands for a sub-program without one and is not skipped. The next call shows
    // that the trailing space counts: "gles" is skipped for API 8, while the table above keeps
    // "gles ".
    EXPECT_FALSE(SkipSubProgramForAPI(8, nullptr));
    EXPECT_TRUE(SkipSubProgramForAPI(8, "gles"));
    EXPECT_FALSE(SkipSubProgramForAPI(10, "glesdesktop "));
}

TEST(ShaderGrammar, ProgramTypeErrorsKeepParsing)
{
    ParsedShader unknown = ParseText(InPass("Program \"xp\" { SubProgram { \"x\" } }"));
    ASSERT_NE(nullptr, unknown.tree);
    // An unknown program type is reported but does not fail the parse. The block is dropped and no
    // slot is filled.
    EXPECT_EQ("1:Shader program had errors", unknown.Messages());
    for (const auto& slot : PassAt(*unknown.tree, 0, 0).programs)
        EXPECT_EQ(nullptr, slot.get());

    ParsedShader twice = ParseText("Shader \"T\" { SubShader { Pass {\nProgram \"vp\" { SubProgram { \"first\" } }\n"
                                   "Program \"vp\" { SubProgram { \"second\" } }\n} } }");
    ASSERT_NE(nullptr, twice.tree);
    // The duplicate is reported on the line of the second block, and that block still replaces the
    // first.
    EXPECT_EQ("3:Shader program of type 'vp' already exists", twice.Messages());
    EXPECT_EQ("second", PassAt(*twice.tree, 0, 0).programs[kProgramVertex]->subPrograms.at(0)->text);

    // A program outside a pass is dropped when the next pass opens.
    ParsedShader outside = ParseText("Shader \"T\" { SubShader { Program \"vp\" { SubProgram { \"x\" } } Pass { } } }");
    ASSERT_NE(nullptr, outside.tree);
    EXPECT_EQ(nullptr, PassAt(*outside.tree, 0, 0).programs[kProgramVertex].get());
}

TEST(ShaderGrammar, InvalidChannelBindingIsReportedAndSkipped)
{
    ParsedShader parsed = ParseText(InPass("BindChannels { Bind \"normal\", vertex Bind \"bogus\", normal "
                                           "Bind \"vertex\", vertex }"));
    ASSERT_NE(nullptr, parsed.tree);
    EXPECT_EQ("0:Invalid channel binding (-1 to 3)|0:Invalid channel binding (1 to 1)", parsed.Messages());
    const ParserChannels& ch = PassAt(*parsed.tree, 0, 0).state.channels;
    EXPECT_EQ(kShaderChannelVertex, ch.source[kVertexCompVertex]);
    // A target without a valid binding stays at -1, and its bit is missing from targetMask.
    EXPECT_EQ(-1, ch.source[kVertexCompNormal]);
    EXPECT_EQ(1u << kVertexCompVertex, ch.targetMask);
    // A tree and recorded errors can exist together, so a non-null tree does not mean that the
    // source had no errors.
    EXPECT_TRUE(parsed.messages.HasErrors());
}

struct MalformedCase
{
    const char* name;
    std::string text;
    const char* messages;
};

TEST(ShaderGrammar, MalformedSourcesGiveTheirMessageAndNoTree)
{
    const MalformedCase cases[] = {
        {"empty text", "", "1:Parse error: syntax error"},
        {"no shader keyword", "\n\nSubShader { }", "3:Parse error: syntax error"},
        {"subshader without pass", "Shader \"A\" {\n SubShader { }\n}", "2:Parse error: syntax error"},
        {"subshader with state only", "Shader \"A\" {\n SubShader {\n ZWrite Off\n }\n}", "4:Parse error: syntax error"},
        {"state after texture stage", InPass("SetTexture [_T]\nZWrite Off"), "2:Parse error: syntax error"},
        {"texture property without braces",
         "Shader \"A\" { Properties {\n _MainTex (\"T\", 2D) = \"white\"\n _Color (\"C\", Color) = (1,1,1,1)\n } }",
         "3:Parse error: syntax error"},
        {"colour mask with a stray letter", InPass("ColorMask RGBX"), "1:Parse error: syntax error"},
        {"unterminated block comment", "Shader \"A\" {\n/* open", "2:Parse error: Block comment not closed (EOF in comment)|"
                                                                 "2:Parse error: syntax error"},
        {"bare warning", "Shader \"A\" {\n#warning\n}", "2:Parse error: #warning not terminated|2:Parse error: syntax error"},
        {"unterminated string", "Shader \"A { }", "1:Parse error: syntax error"},
        {"stray character", "Shader \"A\" { @ }", "1:Parse error: syntax error"},
        {"nul byte", std::string("Shader \"A\" { }\0 ", 17), "1:Parse error: syntax error"},
        {"text after the shader", "Shader \"A\" { }\nShader \"B\" { }", "2:Parse error: syntax error"},
        {"colour with too few values", InPass("Color (1, 1)"), "1:Parse error: syntax error"},
        {"reference in a property colour", "Shader \"A\" { Properties { _C (\"c\", Color) = ([_X], 1, 1, 1) } }",
         "1:Parse error: syntax error"},
        // The break ending a directive message is not counted, so the shader line still reads 1.
        {"error directive with a syntax error later", "#error stop here\nShader \"A\" { ] }",
         "1:Parse error: syntax error|1:stop here"},
        {"line directive moves the error line", "Shader \"A\" {\n#line 40\n\nPass }", "41:Parse error: syntax error"},
    };
    for (const MalformedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParsedShader parsed = ParseText(c.text);
        EXPECT_EQ(nullptr, parsed.tree);
        EXPECT_EQ(c.messages, parsed.Messages());
    }
}

TEST(ShaderGrammar, ErrorDirectiveDoesNotFailTheParseByItself)
{
    ParsedShader parsed = ParseText("Shader \"A\" {\n#error not supported\n#warning slow\n}");
    ASSERT_NE(nullptr, parsed.tree);
    EXPECT_EQ("2:not supported|2:slow", parsed.Messages());
    EXPECT_TRUE(parsed.messages.HasErrors());
}

TEST(ShaderGrammar, CurrentShaderNameIsSetFromTheText)
{
    ParsedShader parsed = ParseText("Shader \"Custom/Named\" { SubShader { ");
    EXPECT_EQ(nullptr, parsed.tree);
    // The name is recorded as soon as it has been read, so it is available even though this parse
    // fails at the end of the text.
    EXPECT_EQ("Custom/Named", GetCurrentShaderName());
    // Run for its effect on the current name, which outlives a single parse. A source without a
    // name must clear it, or later messages could be tied to the previous shader.
    ParseText("");
    EXPECT_EQ("", GetCurrentShaderName());
}
} // namespace
