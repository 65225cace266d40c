/*
 * Builds and checks the data of the parse tree: channel bindings, default render state, property
 * records and the graphics API filter. A binding goes from a channel name to a number, past an
 * optional validity check and into a table indexed by target, and one such table can be laid over
 * another. Property records all go through one append helper and differ only in their type and in
 * which value fields they fill.
 */
#include "External/prismal/Library/ShaderParserTree.h"

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

int ShaderChannelFromName(const char* name)
{
    // The index found here is returned as the ShaderChannel value, so the order must match that
    // enum: "texcoord1" becomes "TEXCOORD1", index 4, which is kShaderChannelTexCoord1.
    static const char* const kNames[kShaderChannelCount] = {"VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1",
                                                             "TANGENT"};
    if (name == nullptr)
        return kShaderChannelNone;
    std::string upper(name);
    for (char& c : upper)
        c = ToUpper(c);
    for (int i = 0; i < kShaderChannelCount; ++i)
        if (upper == kNames[i])
            return i;
    return kShaderChannelNone;
}

namespace Prismal
{
int ValidateChannelBinding(int sourceChannel, int target, ParserErrors& messages)
{
    bool allowed = false;
    // Generic attributes take whatever source is given, so they are tested first. Position, normal
    // and color feed only their own input, while both texture coordinates and the tangent may feed
    // targets 4 to 12. For example, source 4 to target 7 passes, but source 1 to target 2 is
    // reported.
    if (target >= kVertexCompAttrib0 && target <= kVertexCompAttrib15)
        allowed = true;
    else if (sourceChannel == kShaderChannelVertex)
        allowed = target == kVertexCompVertex;
    else if (sourceChannel == kShaderChannelNormal)
        allowed = target == kVertexCompNormal;
    else if (sourceChannel == kShaderChannelColor)
        allowed = target == kVertexCompColor;
    else if (sourceChannel == kShaderChannelTexCoord0 || sourceChannel == kShaderChannelTexCoord1 ||
             sourceChannel == kShaderChannelTangent)
        allowed = target >= kVertexCompTexCoord && target <= kVertexCompTexCoord7;
    if (!allowed)
        messages.Add(Format("Invalid channel binding (%d to %d)", sourceChannel, target), 0, false);
    return allowed ? 1 : 0;
}

void ParserChannels::AddBinding(int sourceChannel, int target, bool validate, ParserErrors& messages)
{
    // Targets outside the table, kVertexCompNone included, are dropped without a message. The
    // check also keeps the shift below within 32 bits, as the highest target is 28.
    if (target < 0 || target >= kVertexCompCount)
        return;
    if (validate && !ValidateChannelBinding(sourceChannel, target, messages))
        return;
    // A second binding to the same target replaces the first. Binding source 3 to target 5 stores
    // source[5] = 3 and sets bit 5 of targetMask and bit 3 of sourceMask.
    source[target] = sourceChannel;
    targetMask |= 1u << target;
    if (sourceChannel >= 0 && sourceChannel < 32)
        sourceMask |= 1u << sourceChannel;
}

// Bindings of the other table win where both bind a target; its unbound entries (-1) leave the
// present ones alone. Nothing is validated again here.
void ParserChannels::Merge(const ParserChannels& other)
{
    for (int target = 0; target < kVertexCompCount; ++target)
    {
        const int sourceChannel = other.source[target];
        if (sourceChannel == -1)
            continue;
        source[target] = sourceChannel;
        targetMask |= 1u << target;
        if (sourceChannel >= 0 && sourceChannel < 32)
            sourceMask |= 1u << sourceChannel;
    }
}

void ParserState::SetDefaults(ParserState& state)
{
    // The reset has to come first: it clears tags and channels too, and puts literal zeros into
    // the fog fields that the references then replace.
    state = ParserState();
    state.fogStart = PropertyRefValue::Reference(FastPropertyName::GetID("mirel_FogStart"));
    state.fogEnd = PropertyRefValue::Reference(FastPropertyName::GetID("mirel_FogEnd"));
    state.fogDensity = PropertyRefValue::Reference(FastPropertyName::GetID("mirel_FogDensity"));
    state.fogColor = VectorRefValue::WholeVector(FastPropertyName::GetID("mirel_FogColor"));
}

namespace
{
// The reference points into the vector and holds only until the next append, so callers fill in
// the value at once. Names are not compared, so a repeated name gives a second record.
ParserProperty& AppendProperty(ParserShader& shader, const std::string& name, const std::string& description,
                               int flags, int type)
{
    shader.properties.emplace_back();
    ParserProperty& property = shader.properties.back();
    property.name = name;
    property.description = description;
    property.flags = flags;
    property.type = type;
    return property;
}
} // namespace

void ParserShader::AddColorProperty(ParserShader& shader, const std::string& name, const std::string& description,
                                    int flags, const float value[4])
{
    std::memcpy(AppendProperty(shader, name, description, flags, kPropColor).value, value, 4 * sizeof(float));
}

void ParserShader::AddVectorProperty(ParserShader& shader, const std::string& name, const std::string& description,
                                     int flags, const float value[4])
{
    std::memcpy(AppendProperty(shader, name, description, flags, kPropVector).value, value, 4 * sizeof(float));
}

void ParserShader::AddFloatProperty(ParserShader& shader, const std::string& name, const std::string& description,
                                    int flags, float value)
{
    AppendProperty(shader, name, description, flags, kPropFloat).value[0] = value;
}

void ParserShader::AddRangeProperty(ParserShader& shader, const std::string& name, const std::string& description,
                                    int flags, float value, float minimum, float maximum)
{
    // The default is stored as given, without clamping it to the limits: 0.5 in a range of 0 to 1
    // gives {0.5, 0, 1, 0}.
    ParserProperty& property = AppendProperty(shader, name, description, flags, kPropRange);
    property.value[0] = value;
    property.value[1] = minimum;
    property.value[2] = maximum;
}

void ParserShader::AddTextureProperty(ParserShader& shader, const std::string& name, const std::string& description,
                                      int flags, const ParserTextureOptions& options)
{
    AppendProperty(shader, name, description, flags, kPropTexture).texture = options;
}

bool SkipSubProgramForAPI(int api, const char* apiString)
{
    // A subprogram without an API text is kept on every API, even on 5, which skips those that
    // have one.
    if (apiString == nullptr)
        return false;
    const char* required = nullptr;
    switch (api)
    {
    case 0: required = "opengl"; break;
    case 1: required = "d3d9"; break;
    case 2: required = "d3d11"; break;
    case 3: required = "ps3"; break;
    case 6: required = "xbox360"; break;
    // The trailing space keeps "glesdesktop" from matching, so the text needs a space after "gles"
    // even at its end.
    case 8: required = "gles "; break;
    case 9: required = "flash"; break;
    case 10: required = "glesdesktop "; break;
    case 5: return true;
    default: return false;
    }
    // The text may list several APIs, as this is a substring search: "d3d9 d3d11" is kept for API
    // 2, "opengl" is skipped.
    return std::strstr(apiString, required) == nullptr;
}
} // namespace Prismal
