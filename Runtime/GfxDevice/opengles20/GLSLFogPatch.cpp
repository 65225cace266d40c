/*
 * Adds fog to shaders by plain text search and insertion, with no GLSL parsing. PatchFogIntoGLSL
 * prepends the declarations, computes the fog factor behind the first gl_Position statement, then
 * redirects the fragment output into a temporary and writes the fogged result to the real output.
 * CanAddTwoVaryings is a separate test that PatchFogIntoGLSL does not make itself.
 */
#include "Runtime/GfxDevice/opengles20/GLSLFogPatch.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cstring>

namespace
{
const char* const kVertexDeclOne = "uniform highp vec4 _mirel_FogParams;\nvarying lowp float _mirel_FogVar;\n";
const char* const kFragmentDeclOne = "uniform lowp vec4 _mirel_FogColor;\nvarying lowp float _mirel_FogVar;\n";
const char* const kVertexDeclTwo = "uniform highp vec4 _mirel_FogParams;\nuniform lowp vec4 _mirel_FogColor;\n"
                                   "varying lowp vec4 _mirel_FogColorPreMul;\nvarying lowp vec4 _mirel_FogVar;\n";
const char* const kFragmentDeclTwo = "varying lowp vec4 _mirel_FogColorPreMul;\nvarying lowp vec4 _mirel_FogVar;\n";

// Reads _mirel_FogVar, so it must follow that assignment. With alpha forced to 1.0 there, the
// premultiplied alpha is 0 and the fragment's alpha passes through unchanged.
const char* const kPreMul = "  _mirel_FogColorPreMul = _mirel_FogColor * (vec4(1.0)-_mirel_FogVar);\n";

std::string VertexFogCode(int mode, bool twoVaryings)
{
    std::string code;
    const char* factor = nullptr;
    // A factor of 1 leaves the colour unfogged and 0 gives pure fog colour.
    switch (mode)
    {
    case 1:
        factor = "clamp (_mirel_FogParams.z * gl_Position.z + _mirel_FogParams.w, 0.0, 1.0)";
        break;
    case 2:
        code = "  float _patchFog = _mirel_FogParams.y * gl_Position.z;\n";
        factor = "clamp (exp2(-_patchFog), 0.0, 1.0)";
        break;
    case 3:
        // Squaring steepens the falloff: a product of 2 becomes 4, giving a factor of 2^-4 =
        // 0.0625, where mode 2 would give 0.25.
        code = "  float _patchFog = _mirel_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n";
        factor = "clamp (exp2(-_patchFog), 0.0, 1.0)";
        break;
    default:
        return code;
    }
    if (twoVaryings)
        code += std::string("  _mirel_FogVar = vec4(") + factor + "); _mirel_FogVar.a = 1.0;\n" + kPreMul;
    else
        code += std::string("  _mirel_FogVar = ") + factor + ";\n";
    return code;
}

bool IsGLSLSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

bool SkipPastStatement(const std::string& text, size_t& position)
{
    const size_t semicolon = text.find(';', position);
    if (semicolon == std::string::npos)
        return false;
    // The position moves even when the result is false because nothing follows the statement.
    position = semicolon + 1;
    while (position < text.size() && (text[position] == '\r' || text[position] == '\n'))
        ++position;
    return position < text.size();
}

void ReplaceAllInString(std::string& text, const std::string& oldText, const std::string& newText)
{
    // An empty search string matches at every position, so the loop would never end.
    if (oldText.empty())
        return;
    size_t position = 0;
    while ((position = text.find(oldText, position)) != std::string::npos)
    {
        text.replace(position, oldText.size(), newText);
        position += newText.size();
    }
}

bool CanAddTwoVaryings(const std::string& vertexSource)
{
    int count = 0;
    for (size_t position = vertexSource.find("varying "); position != std::string::npos;
         position = vertexSource.find("varying ", position + 1))
        ++count;
    // With three matches the device must offer at least five varyings.
    return GetGraphicsCaps().maxVaryings >= count + 2;
}

bool PatchFogIntoGLSL(std::string& vertexSource, std::string& fragmentSource, int fogMode, bool twoVaryings)
{
    vertexSource.insert(0, twoVaryings ? kVertexDeclTwo : kVertexDeclOne);
    fragmentSource.insert(0, twoVaryings ? kFragmentDeclTwo : kFragmentDeclOne);

    size_t position = vertexSource.find("gl_Position");
    if (position == std::string::npos || !SkipPastStatement(vertexSource, position))
        return false;
    // The inserted code reads gl_Position.z, so it has to come after the write.
    vertexSource.insert(position, VertexFogCode(fogMode, twoVaryings));

    const char* output = nullptr;
    if (fragmentSource.find("gl_FragData[0]") != std::string::npos)
        output = "gl_FragData[0]";
    else if (fragmentSource.find("gl_FragColor") != std::string::npos)
        output = "gl_FragColor";
    else
        return false;
    const size_t outputPos = fragmentSource.find(output);
    // The first match is replaced in place, so outputPos stays valid. This must precede the
    // insertion of the final code, which names the real output.
    ReplaceAllInString(fragmentSource, output, "_patchFragColor");

    size_t end = outputPos;
    if (!SkipPastStatement(fragmentSource, end))
        return false;

    // The temporary is declared at the start of the statement that first writes the output.
    size_t start = outputPos;
    // Stopping behind the previous ';' or '{' puts the declaration ahead of the whole statement,
    // in the same block.
    while (start > 0 && fragmentSource[start - 1] != ';' && fragmentSource[start - 1] != '{')
        --start;
    while (start < fragmentSource.size() && IsGLSLSpace(fragmentSource[start]))
        ++start;
    const char* declaration = "lowp vec4 _patchFragColor;\n";
    fragmentSource.insert(start, declaration);
    // The declaration went in before end, so end shifts by its length.
    end += std::strlen(declaration);

    std::string code = twoVaryings
                           ? "  _patchFragColor = _patchFragColor * _mirel_FogVar + _mirel_FogColorPreMul; "
                           : "  _patchFragColor.rgb = mix (_mirel_FogColor.rgb, _patchFragColor.rgb, _mirel_FogVar); ";
    code += output;
    code += " = _patchFragColor;\n";
    fragmentSource.insert(end, code);
    return true;
}
