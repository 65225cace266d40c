/*
 * Writes the GLSL ES source of a vertex and a fragment shader that reproduce fixed-function
 * rendering for a given state. Both builders append text piece by piece and must be given the same
 * state, because their varyings have to agree; shared helpers for the unit count and the texture
 * coordinate varyings keep them in step. The vertex side computes lighting, texture coordinates
 * and the fog factor. The fragment side runs one combiner block per texture unit, each decoded
 * from a packed word by WriteCombinerOperationGLES20, then applies fog and the alpha test.
 */
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
typedef FixedFunctionStateGLES20 State;

// These values are compared directly with the operation byte of a two-argument combiner word, so
// they can't be renumbered freely.
enum
{
    kOpReplace = 0,
    kOpModulate = 1,
    kOpAdd = 2,
    kOpAddSigned = 3,
    kOpSubtract = 4,
    kOpLerp = 5,
    kOpDot3 = 6,
    kOpDot3RGBA = 7,
    kOpMulAdd = 8,
    kOpMulSub = 9
};

enum
{
    kTexGenObject = 2,
    kTexGenCubeReflect = 4
};

const char* const kMVP = "glstate_matrix_mvp";
const char* const kMV = "glstate_matrix_modelview0";

std::string N(int i)
{
    return Format("%d", i);
}
std::string TexMatrix(int i)
{
    return Format("glstate_matrix_texture%d", i);
}

// Clamps to 0..kMaxTextureUnits so that the loops never index past the per-unit arrays.
int UnitCount(const State& state)
{
    return state.texUnitCount < 0 ? 0 : (state.texUnitCount > State::kMaxTextureUnits ? State::kMaxTextureUnits : state.texUnitCount);
}

// True when main() will read eyePosition: for non-directional lights, fog or a reflecting unit.
// The modelview uniform and the local variable are both emitted on this answer, so a new use of
// eyePosition needs a condition here.
bool NeedsEyePosition(const State& state)
{
    if (state.lightingEnabled && state.lightCount > 0 && !state.onlyDirectionalLights)
        return true;
    if (state.fogMode > 0)
        return true;
    for (int i = 0; i < UnitCount(state); ++i)
        if (state.texUnitGen[i] == kTexGenCubeReflect)
            return true;
    return false;
}

// Used by both stages, since a varying whose type differs between them fails to link. A cube unit
// takes precedence over its generation mode here, and the two main() bodies test in the same
// order.
std::string TexCoordVarying(const State& state, int i)
{
    if (state.texUnitCube[i])
        return "varying highp vec3 v_texCoord" + N(i) + ";\n";
    if (state.texUnitGen[i] == kTexGenObject)
        return "varying highp vec4 v_texGenObjCoord" + N(i) + ";\n";
    return "varying highp vec2 v_texCoord" + N(i) + ";\n";
}

// Builds one operand as GLSL text. Modifiers 0 and 1 select colour and alpha, 2 and 3 their
// complements: source 1 with modifier 3 in RGB mode gives "(vec4(1.0) - texture).aaa". The
// parentheses make the swizzle apply to the whole difference.
std::string CombinerSource(int unit, int channelMode, int modifier, int source)
{
    std::string text = "(";
    if (modifier == 2 || modifier == 3)
        text += "vec4(1.0) - ";
    switch (source)
    {
    case 0: text += "prev"; break;
    case 1: text += "texture"; break;
    case 2: text += "_glesTextureEnvColor" + N(unit); break;
    case 3: text += "v_color"; break;
    default:
        PrintfConsole("Error: Unsupported combiner source %d\n", source);
        text += "vec4(1.0)";
        break;
    }
    text += ")";
    if (modifier >= 0 && modifier <= 3)
    {
        const bool alpha = modifier == 1 || modifier == 3;
        // The swizzle gives the operand as many components as the channels written; in alpha mode
        // colour and alpha modifiers both reduce to ".a".
        if (channelMode == kCombinerChannelsRGBA)
            text += alpha ? ".aaaa" : ".rgba";
        else if (channelMode == kCombinerChannelsRGB)
            text += alpha ? ".aaa" : ".rgb";
        else
            text += ".a";
    }
    return text;
}
} // namespace

// Decodes one combiner word and appends one assignment to "color". Operand B sits in bits 0-7, the
// operation or operand C in bits 8-15, operand A in bits 16-23 and the scale in bits 24-31. For
// example 0x01010103 has B = v_color, operation 1, A = texture and scale 1, so in RGBA mode it
// writes "color = (texture).rgba * (v_color).rgba;".
void WriteCombinerOperationGLES20(std::string& text, int unit, uint32_t combiner, int channelMode)
{
    const int sourceB = combiner & 3;
    const int modifierB = (combiner >> 2) & 0x3F;
    const int sourceA = (combiner >> 16) & 3;
    const int modifierA = (combiner >> 18) & 0x3F;
    const int scale = (combiner >> 24) & 0xFF;
    int operation;
    int sourceC = 0;
    int modifierC = 1;
    // Bit 15 marks a three-argument word: bits 8-9 then hold source C, bits 11-12 its modifier and
    // bits 13-14 the function. Function 1 is multiply-add, 3 multiply-subtract, and the rest
    // interpolate.
    if (combiner & 0x8000)
    {
        sourceC = (combiner >> 8) & 3;
        modifierC = static_cast<int>((combiner >> 11) & 3) * 2 + 1;
        const int function = (combiner >> 13) & 3;
        if (function == 2)
            ErrorString("Combiner function not supported by OpenGLES, defaulting to LERP!");
        operation = function == 1 ? kOpMulAdd : (function == 3 ? kOpMulSub : kOpLerp);
    }
    else
    {
        operation = (combiner >> 8) & 0xFF;
        // Two-argument words with a three-argument code blend by the previous stage's alpha.
        if (operation == kOpLerp || operation == kOpMulAdd || operation == kOpMulSub)
            sourceC = 0;
    }
    // A dot product writes all four channels at once, so the colour pass is widened to RGBA and an
    // alpha pass asking for one emits nothing.
    if (operation == kOpDot3 || operation == kOpDot3RGBA)
    {
        if (channelMode == kCombinerChannelsAlpha)
            return;
        channelMode = kCombinerChannelsRGBA;
    }

    // Indexed by channelMode, so the entries must stay in the order of the channel constants.
    static const char* const kSuffix[3] = {"", ".rgb", ".a"};
    static const char* const kType[3] = {"vec4", "vec3", "float"};
    const std::string T = kType[channelMode];
    const std::string A = CombinerSource(unit, channelMode, modifierA, sourceA);
    const std::string B = CombinerSource(unit, channelMode, modifierB, sourceB);
    // The third operand is a blend weight, so it is built in alpha mode whichever channels are
    // written.
    const std::string C = CombinerSource(unit, kCombinerChannelsAlpha, modifierC, sourceC);

    text += "        color";
    text += kSuffix[channelMode];
    text += " = ";
    switch (operation)
    {
    case kOpReplace: text += A; break;
    case kOpModulate: text += A + " * " + B; break;
    case kOpAdd: text += "(" + A + " + " + B + ")"; break;
    case kOpAddSigned: text += "(" + A + " + " + B + " - " + T + "(0.5)" + ")"; break;
    case kOpSubtract: text += "(" + A + " - " + B + ")"; break;
    // mix() returns its first argument at weight 0, so C = 0 yields B and C = 1 yields A.
    case kOpLerp: text += "mix(" + B + ", " + A + ", " + C + ")"; break;
    case kOpDot3:
    case kOpDot3RGBA:
    {
        const std::string rgbA = CombinerSource(unit, kCombinerChannelsRGB, modifierA, sourceA);
        const std::string rgbB = CombinerSource(unit, kCombinerChannelsRGB, modifierB, sourceB);
        // Expands operands from 0..1 to signed values around 0.5; the factor 4 stands for doubling
        // each side. With A = B = (1.0, 0.5, 0.5) the result is 4 * 0.25 = 1.
        const std::string dot = "4.0 * dot(" + rgbA + " - vec3(0.5), " + rgbB + " - vec3(0.5))";
        // This variant spreads the dot product over RGB and takes alpha from operand A; the other
        // one fills all four channels with it.
        if (operation == kOpDot3)
            text += T + "(vec3(" + dot + "), " + CombinerSource(unit, kCombinerChannelsAlpha, modifierA, sourceA) + ")";
        else
            text += T + "(" + dot + ")";
        break;
    }
    case kOpMulAdd: text += "(" + A + " * " + C + " + " + B + ")"; break;
    case kOpMulSub: text += "(" + A + " * " + C + " - " + B + ")"; break;
    default:
        ErrorString(Format("Error: Unsupported combiner operation %d\n", operation));
        text += T + "(1.0)";
        break;
    }
    // Multiplies the whole result, which is why the sums and differences above are wrapped in
    // parentheses.
    if (scale != 1)
        text += Format(" * float(%d.0)", scale);
    text += ";\n";
}

// Emits declarations first, then the lighting functions if there are lights, then main(). What
// main() reads has to be declared under matching conditions above it.
std::string BuildFixedFunctionVertexShaderGLES20(const State& state)
{
    const bool eyePosition = NeedsEyePosition(state);
    const bool lighting = state.lightingEnabled;
    const bool lights = lighting && state.lightCount > 0;
    const int units = UnitCount(state);
    // These strings are pasted into the shader as expressions. "vertexColor" resolves to a local
    // in main() and to a parameter in computeLighting, so that name has to stay the same in both.
    const std::string E = state.useVertexColorAsEmission ? "vertexColor" : "_glesFrontMaterial.emission";
    const std::string Am = state.useVertexColorAsAmbientAndDiffuse ? "vertexColor" : "_glesFrontMaterial.ambient";
    const std::string D = state.useVertexColorAsAmbientAndDiffuse ? "vertexColor" : "_glesFrontMaterial.diffuse";

    std::string s;
    s.reserve(4096);
    s += std::string("uniform highp mat4 ") + kMVP + ";\n";
    if (eyePosition)
        s += std::string("uniform highp mat4 ") + kMV + ";\n";
    s += "attribute highp vec4 _glesVertex;\n";
    s += "attribute mediump vec3 _glesNormal;\n";
    s += state.useUniformInsteadOfVertexColor ? "uniform lowp vec4 _glesFFColor;\n" : "attribute lowp vec4 _glesColor;\n";
    s += "varying lowp vec4 v_color;\n";
    if (state.fogMode > 0)
        s += "uniform highp vec4 _glesFogParams;\nvarying lowp float _glesFogFactor;\n";
    for (int i = 0; i < units; ++i)
    {
        s += "attribute highp vec4 _glesMultiTexCoord" + N(i) + ";\n";
        s += TexCoordVarying(state, i);
        s += "uniform highp mat4 " + TexMatrix(i) + ";\n";
    }
    if (lighting)
    {
        s += "struct LightModelParameters {\n    vec4 ambient;\n};\n";
        s += "struct MaterialParameters {\n    vec4 emission;\n    vec4 ambient;\n    vec4 diffuse;\n"
             "    vec4 specular;\n    float shininess;\n};\n";
        s += "uniform LightModelParameters _glesLightModel;\n";
        s += "uniform MaterialParameters _glesFrontMaterial;\n";
        if (lights)
        {
            s += "struct LightSourceParameters {\n    vec4 diffuse;\n    vec4 position;\n    vec3 spotDirection;\n"
                 "    vec4 atten;\n};\n";
            s += "uniform vec4 glstate_lightmodel_ambient;\n";
            // All four sets are declared whatever the light count; main() reads only those in use.
            for (int i = 0; i < 4; ++i)
            {
                s += "uniform vec4 mirel_LightColor" + N(i) + ";\n";
                s += "uniform vec4 mirel_LightPosition" + N(i) + ";\n";
                s += "uniform vec4 glstate_light" + N(i) + "_spotDirection;\n";
                s += "uniform vec4 mirel_LightAtten" + N(i) + ";\n";
            }
            s += "uniform mat3 _glesNormalMatrix;\n";
            // Homogeneous difference that serves both kinds of light: with w = 1 on both sides it
            // is to - from, while a light with w = 0 yields its xyz as a pure direction,
            // independent of the vertex.
            s += "\nvec3 direction (vec4 from, vec4 to)\n{\n    return (to.xyz * from.w - from.xyz * to.w);\n}\n";
            s += "\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 vertexColor)\n";
            s += "{\n    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n";
            s += "    vec3 color = NdotL * " + D + ".rgb * light.diffuse.rgb;\n";
            if (state.specularEnabled)
            {
                // The half vector uses the fixed view direction (0, 0, 1) instead of the real one,
                // so specular needs no eye position.
                s += "    if (NdotL > 0.0)\n    {\n        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n";
                s += "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n";
                s += "        color += pow(HdotN, _glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * "
                     "light.diffuse.rgb;\n    }\n";
            }
            s += "    return color;\n}\n";
            s += "\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n{\n";
            // The position is used as the direction without normalising, so a directional light
            // must be supplied with unit length.
            s += "    vec3 dirToLight = light.position.xyz;\n";
            s += "    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n}\n";
            s += "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)\n{\n";
            s += "    vec3 dirToLight = direction(eyePosition, light.position);\n";
            s += "    float distSqr = dot(dirToLight, dirToLight);\n";
            // Distance falloff: with atten.z = 0.25 and a light 2 units away, distSqr is 4 and the
            // factor is 1 / (1 + 1) = 0.5. It has to be taken before dirToLight is normalised in
            // the next step.
            s += "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n";
            s += "    dirToLight *= inversesqrt(distSqr);\n";
            s += "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n";
            // A linear ramp across the cone edge: with atten.x = 0.5 and atten.y = 4, rho 0.75
            // gives 1, 0.6 gives 0.4 and 0.5 gives 0. Values of -1 and 1 give full strength at any
            // rho, which switches the cone off.
            s += "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n";
            s += "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n";
            s += "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n}\n";
        }
    }

    s += "\nvoid main()\n{\n";
    s += std::string("    gl_Position = ") + kMVP + " * _glesVertex;\n";
    s += state.useUniformInsteadOfVertexColor ? "    vec4 vertexColor = _glesFFColor;\n" : "    vec4 vertexColor = _glesColor;\n";
    if (eyePosition)
        s += std::string("    highp vec4 eyePosition  = ") + kMV + " * _glesVertex;\n";
    for (int i = 0; i < units; ++i)
    {
        const std::string n = N(i);
        if (state.texUnitCube[i])
        {
            s += "    v_texCoord" + n + " = vec3(" + TexMatrix(i) + " * _glesMultiTexCoord" + n + ");\n";
            if (state.texUnitGen[i] == kTexGenCubeReflect)
            {
                // The transformed coordinate serves as the normal for the reflection. The braces
                // in the generated text limit "n" to this unit, so several reflecting units don't
                // redeclare it.
                s += "{\n    vec3 n = v_texCoord" + n + ".xyz;\n";
                s += "    v_texCoord" + n + " = reflect(eyePosition.xyz * eyePosition.w, n);\n}\n";
            }
        }
        else if (state.texUnitGen[i] == kTexGenObject)
            s += "    v_texGenObjCoord" + n + " = (" + TexMatrix(i) + " * _glesMultiTexCoord" + n + ").xyzw;\n";
        else
        {
            // Other 2D units divide by w here, once per vertex, and hand over just two components.
            s += "    vec4 tmpTexCoord" + n + " = (" + TexMatrix(i) + " * _glesMultiTexCoord" + n + ").xyzw;\n";
            s += "    v_texCoord" + n + " = tmpTexCoord" + n + ".xy / tmpTexCoord" + n + ".w;\n";
        }
    }
    // The factor is 1 for no fog and 0 for full fog. For an argument of 2, mode 3 gives 2^-4 =
    // 0.0625 and mode 2 gives 2^-2 = 0.25. Mode 1 is linear: z = -0.01 and w = 1.5 give 0.5 at
    // distance 100.
    if (state.fogMode >= 1 && state.fogMode <= 3)
    {
        s += "\tfloat fogFragCoord = length(eyePosition.xyz);\n";
        if (state.fogMode == 3)
        {
            s += "\tfloat _fogArg = _glesFogParams.x * fogFragCoord;\n";
            s += "\t_glesFogFactor = clamp(exp2(-_fogArg*_fogArg), 0.0, 1.0);\n";
        }
        else if (state.fogMode == 2)
        {
            s += "\tfloat _fogArg = _glesFogParams.y * fogFragCoord;\n";
            s += "\t_glesFogFactor = clamp(exp2(-_fogArg), 0.0, 1.0);\n";
        }
        else
            s += "\t_glesFogFactor = clamp(_glesFogParams.z * fogFragCoord + _glesFogParams.w, 0.0, 1.0);\n";
    }
    if (lighting)
    {
        s += "    vec3 color        = " + E + ".rgb + " + Am + ".rgb * _glesLightModel.ambient.rgb;\n";
        if (lights)
        {
            s += "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n";
            // Lights beyond the fourth are ignored, as there are uniforms for four only. Each
            // light's separate uniforms are gathered into a local struct to be passed to the
            // lighting functions.
            for (int i = 0; i < state.lightCount && i < 4; ++i)
            {
                const std::string n = N(i);
                s += "    LightSourceParameters light" + n + ";\n";
                s += "    light" + n + ".diffuse = mirel_LightColor" + n + ";\n";
                s += "    light" + n + ".position = mirel_LightPosition" + n + ";\n";
                s += "    light" + n + ".spotDirection = glstate_light" + n + "_spotDirection.xyz;\n";
                s += "    light" + n + ".atten = mirel_LightAtten" + n + ";\n";
                if (state.onlyDirectionalLights)
                    s += "    color += computeDirLight(light" + n + ", eyeNormal, vertexColor);\n";
                else
                    s += "    color += computeSpotLight(light" + n + ", eyePosition, eyeNormal, vertexColor);\n";
            }
        }
        // Alpha comes from the diffuse colour alone; lights add to RGB only.
        s += "    float alpha = " + D + ".a;\n";
        s += "    v_color = vec4(color, alpha);\n";
    }
    else
        s += "    v_color = vertexColor;\n";
    s += "}\n";
    return s;
}

// Fragment shaders have no default float precision in GLSL ES, so each float variable emitted here
// carries an explicit qualifier.
std::string BuildFixedFunctionFragmentShaderGLES20(const State& state)
{
    const int units = UnitCount(state);
    std::string s;
    s.reserve(2048);
    s += "varying lowp vec4 v_color;\n";
    if (state.alphaTest != 0 && state.alphaTest != 8)
        s += "uniform lowp float _glesAlphaTestReference;\n";
    if (state.fogMode > 0)
        s += "uniform lowp vec4 _glesFogColor;\nvarying lowp float _glesFogFactor;\n";
    for (int i = 0; i < units; ++i)
    {
        s += TexCoordVarying(state, i);
        s += std::string(state.texUnitCube[i] ? "uniform samplerCube u_sampler" : "uniform sampler2D u_sampler") + N(i) + ";\n";
        s += "uniform lowp vec4 _glesTextureEnvColor" + N(i) + ";\n";
    }
    s += "\nvoid main()\n{\n    lowp vec4 color = v_color;\n";
    // Declares a local under the usual coordinate name after the divide by w, so the sampling line
    // below works the same for these units.
    for (int i = 0; i < units; ++i)
        if (!state.texUnitCube[i] && state.texUnitGen[i] == kTexGenObject)
            s += "\thighp vec2 v_texCoord" + N(i) + " = v_texGenObjCoord" + N(i) + ".xy / v_texGenObjCoord" + N(i) + ".w;\n";
    for (int i = 0; i < units; ++i)
    {
        s += "    {\n        /* Combiner " + N(i) + " */\n";
        s += std::string("        lowp vec4 texture = ") + (state.texUnitCube[i] ? "textureCube" : "texture2D") + "(u_sampler" +
             N(i) + ", v_texCoord" + N(i) + ");\n";
        // "prev" is a copy taken before the combiner writes, so when RGB and alpha are emitted
        // separately the alpha expression still sees the earlier stage's value. The block braces
        // let each unit declare its own "texture" and "prev".
        s += std::string("        lowp vec4 prev = ") + (i == 0 ? "v_color" : "color") + ";\n";
        // Equal words need just one RGBA assignment. Otherwise RGB goes first and alpha second, so
        // that the alpha word has the last say even after a dot product that wrote all four
        // channels.
        if (state.texUnitColorCombiner[i] == state.texUnitAlphaCombiner[i])
            WriteCombinerOperationGLES20(s, i, state.texUnitColorCombiner[i], kCombinerChannelsRGBA);
        else
        {
            WriteCombinerOperationGLES20(s, i, state.texUnitColorCombiner[i], kCombinerChannelsRGB);
            WriteCombinerOperationGLES20(s, i, state.texUnitAlphaCombiner[i], kCombinerChannelsAlpha);
        }
        s += "    }\n";
    }
    // Fog blends RGB only and keeps the combiner's alpha, which the alpha test below also reads.
    if (state.fogMode > 0)
        s += "    gl_FragColor = vec4 (mix(_glesFogColor.rgb, color.rgb, _glesFogFactor), color.a);\n";
    else
        s += "    gl_FragColor = color;\n";
    // Holds the negation of each test, because the shader discards what fails: mode 7 writes "<",
    // so with a reference of 0.5 an alpha of 0.4 is dropped and 0.5 is kept. The first two entries
    // are null, and the range check keeps them from being appended to the string.
    static const char* const kFailingComparison[8] = {nullptr, nullptr, ">=", "!=", ">", "<=", "==", "<"};
    if (state.alphaTest >= 2 && state.alphaTest <= 7)
    {
        s += std::string("    if (color.a ") + kFailingComparison[state.alphaTest] + "_glesAlphaTestReference)\n";
        s += "        discard;\n";
    }
    s += "}\n";
    return s;
}
