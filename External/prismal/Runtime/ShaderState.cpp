/*
 * Holds the render state of a pass and sends it to the device. BuildShaderState copies the parsed
 * values, notes the properties they refer to and creates the blend, depth and raster objects once,
 * so that Apply only has to set them. Values that refer to properties stay references and are
 * resolved against a sheet at draw time. SetProgram must have filled the slots before IsSupported
 * or Apply can take programs into account; a refused program makes the whole state unsupported.
 */
#include "External/prismal/Runtime/ShaderState.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "External/prismal/Library/ShaderParserTree.h"
#include "External/prismal/Runtime/Program.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/PropertySheet.h"

#include <algorithm>
#include <cstring>

namespace Prismal
{
namespace
{
// While this is null, Apply uses mode 0 for states that leave fog to the scene.
SceneFogModeQuery g_SceneFogMode = nullptr;

void AddUsed(std::vector<int>& used, int id)
{
    if (id != -1 && std::find(used.begin(), used.end(), id) == used.end())
        used.push_back(id);
}

void AddUsed(std::vector<int>& used, const PropertyRefValue& value)
{
    AddUsed(used, value.property);
}

void AddUsed(std::vector<int>& used, const VectorRefValue& value)
{
    // Both the whole-vector property and the four components are offered; the overload for IDs
    // drops every -1 and every repeat.
    AddUsed(used, value.vectorProperty);
    AddUsed(used, value.x);
    AddUsed(used, value.y);
    AddUsed(used, value.z);
    AddUsed(used, value.w);
}

// A scalar copies its literal or its property; a colour its whole vector or its four scalars.
PropertyRefValue CopyRef(const PropertyRefValue& value)
{
    // Only the part that counts is carried over: the number for a literal, the property ID for a
    // reference.
    return value.IsLiteral() ? PropertyRefValue::Literal(value.value) : PropertyRefValue::Reference(value.property);
}

VectorRefValue CopyRef(const VectorRefValue& value)
{
    // A whole-vector reference makes the components meaningless, so they are not copied.
    if (value.vectorProperty != -1)
        return VectorRefValue::WholeVector(value.vectorProperty);
    VectorRefValue copy = value;
    copy.x = CopyRef(value.x);
    copy.y = CopyRef(value.y);
    copy.z = CopyRef(value.z);
    copy.w = CopyRef(value.w);
    copy.vectorProperty = -1;
    return copy;
}

bool UsesColorFactor(int source, int destination)
{
    // Looks for a side that is scaled by its own colour. Multiplying by the other side's colour
    // does not count: source factor kBlendDstColor with destination factor kBlendSrcColor gives
    // false.
    return source == kBlendSrcColor || source == kBlendOneMinusSrcColor || destination == kBlendDstColor ||
           destination == kBlendOneMinusDstColor;
}
} // namespace

const float* MatrixRefValue::Resolve(const PropertySheet* sheet) const
{
    // The stored matrix serves when there is no property, and also when there is no sheet to look
    // it up in.
    if (property == -1 || sheet == nullptr)
        return values;
    int count = 0;
    // 16 floats make up a 4x4 matrix. The count is asked for by the call but not used.
    return sheet->GetArray(property, 16, &count);
}

// The order is literal, given sheet, global properties, then 0. When a sheet is given its answer
// is final, and the global properties are not asked here.
float ResolvePropertyRef(const PropertyRefValue& value, const PropertySheet* sheet)
{
    if (value.IsLiteral())
        return value.value;
    if (sheet != nullptr)
        return sheet->GetFloat(value.property);
    return GlobalProperties != nullptr ? GlobalProperties->GetFloat(value.property) : 0.0f;
}

void ResolveVectorRef(const VectorRefValue& value, const PropertySheet* sheet, float out[4])
{
    // A whole-vector property overrides all four components, which are not looked at in that case.
    if (value.vectorProperty != -1)
    {
        const PropertySheet* from = sheet != nullptr ? sheet : GlobalProperties;
        const Vector4f v = from != nullptr ? from->GetVector(value.vectorProperty) : Vector4f();
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
        out[3] = v.w;
        return;
    }
    // Each component is resolved by itself, so literals and properties can be mixed in one vector.
    out[0] = ResolvePropertyRef(value.x, sheet);
    out[1] = ResolvePropertyRef(value.y, sheet);
    out[2] = ResolvePropertyRef(value.z, sheet);
    out[3] = ResolvePropertyRef(value.w, sheet);
}

DECLARE_ENGINE_HOOK(Prismal::SetSceneFogModeQuery);
void SetSceneFogModeQuery(SceneFogModeQuery query)
{
    g_SceneFogMode = query;
}

SceneFogModeQuery GetSceneFogModeQuery()
{
    return g_SceneFogMode;
}

ShaderState::ShaderState() = default;

uint32_t ShaderState::SetProgram(int slot, Program* program)
{
    if (program == nullptr || slot < 0 || slot >= kProgramSlotCount)
        return 0;
    // The failure flag makes IsSupported refuse the state from then on. The slot keeps the program
    // it had.
    if (!program->IsSupported())
    {
        programFailed = true;
        return 0;
    }
    // The new reference is taken before the old one is dropped. If the same program is set again,
    // the reverse order could destroy it in between.
    program->AddRef();
    if (programs[slot] != nullptr)
        programs[slot]->Release();
    programs[slot] = program;
    return program->GetSourceChannels();
}

void ShaderState::ReleasePrograms()
{
    // Iterates by reference, so that the null below lands in the slot itself. The slots can then
    // be filled again or released twice.
    for (Program*& program : programs)
    {
        if (program != nullptr)
            program->Release();
        program = nullptr;
    }
}

bool ShaderState::IsSupported() const
{
    if (programFailed)
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Without a blend state the default description is tested in its place.
    const GfxBlendState blend = blendState != nullptr ? blendState->sourceState : GfxBlendState();
    if (UsesColorFactor(blend.srcBlend, blend.dstBlend) && !caps.hasBlendColorFactors)
        return false;
    // A device with one blend setting for colour and alpha can run the state only if both factors
    // and the operation are the same for the two.
    if (!caps.hasSeparateAlphaBlend &&
        (blend.srcBlend != blend.srcBlendAlpha || blend.dstBlend != blend.dstBlendAlpha || blend.blendOp != blend.blendOpAlpha))
        return false;
    // Colour and alpha operations are tested alike, since either one alone can need a feature the
    // device does not have.
    for (int op : {blend.blendOp, blend.blendOpAlpha})
    {
        if ((op == kBlendOpSub || op == kBlendOpRevSub) && !caps.hasBlendSub)
            return false;
        if ((op == kBlendOpMin || op == kBlendOpMax) && !caps.hasBlendMinMax)
            return false;
    }
    return true;
}

const ChannelAssigns* ShaderState::Apply(const PropertySheet* sheet) const
{
    GfxDevice& device = GetGfxDevice();
    // -1 leaves the choice to the scene; another value is the shader's own and wins over it.
    const int mode = fogMode == -1 ? (g_SceneFogMode != nullptr ? g_SceneFogMode() : 0) : fogMode;
    // The mode just resolved is passed as a literal, so the device sees the scene's choice and not
    // the -1 stored in the state.
    if (mode != kFogDisabled)
        device.ApplyFogFromSheet(PropertyRefValue::Literal(float(mode)), fogStart, fogEnd, fogDensity, fogColor, sheet);
    else
        device.DisableFog();

    SubProgram* variants[kProgramSlotCount] = {};
    // Variants are picked at each Apply, because the enabled keywords may have changed since the
    // last draw.
    for (int slot = 0; slot < kProgramSlotCount; ++slot)
        if (programs[slot] != nullptr)
            variants[slot] = programs[slot]->GetMatchingSubProgram();
    GpuProgram* gpuPrograms[kShaderTypeCount] = {};
    // The slot number doubles as the shader type, so the two numberings have to agree. The loop
    // stops at the shorter of the two arrays.
    for (int slot = 0; slot < kShaderTypeCount && slot < kProgramSlotCount; ++slot)
        gpuPrograms[slot] = variants[slot] != nullptr ? variants[slot]->GetGpuProgram() : nullptr;
    device.SetShaders(gpuPrograms, const_cast<PropertySheet*>(sheet));

    device.SetFFLighting(lighting, separateSpecular, colorMaterial);
    const SubProgram* vertex = variants[kProgramVertex];
    // Material colours are needed by fixed-function lighting and may be read by a vertex program.
    // An unlit pass without one skips them.
    if (lighting || programs[kProgramVertex] != nullptr)
        device.SetMaterialFromSheet(ambient, diffuse, specular, emission, shininess, sheet);
    device.SetColorFromSheet(color, sheet);
    // The alpha reference goes along with the blend state, as that is where the alpha test is
    // kept, but it may come from a property and so is resolved per draw.
    device.SetBlendStateFromSheet(blendState, alphaRef, sheet);
    device.SetDepthState(depthState);
    device.SetRasterState(rasterState);
    // Null tells Pass::ApplyPass to draw with the pass's own channels.
    return vertex != nullptr ? &vertex->GetChannels() : nullptr;
}

bool ShaderState::HasShadowVariants() const
{
    for (Program* program : programs)
        if (program != nullptr)
        {
            // The flag is refreshed before it is read, since variants may have been added after it
            // was last set.
            program->UpdateShadowFlag();
            if (program->UsesShadowKeywords())
                return true;
        }
    return false;
}

void BuildShaderState(ShaderState& state, const ParserState& parsed, std::vector<int>& usedProperties)
{
    state.alphaRef = CopyRef(parsed.alphaRef);
    state.shininess = CopyRef(parsed.shininess);
    state.color = CopyRef(parsed.color);
    state.diffuse = CopyRef(parsed.diffuse);
    state.ambient = CopyRef(parsed.ambient);
    state.specular = CopyRef(parsed.specular);
    state.emission = CopyRef(parsed.emission);
    state.separateSpecular = parsed.separateSpecular;
    state.fogStart = CopyRef(parsed.fogStart);
    state.fogEnd = CopyRef(parsed.fogEnd);
    state.fogDensity = CopyRef(parsed.fogDensity);
    state.fogColor = CopyRef(parsed.fogColor);
    state.fogMode = parsed.fogMode;
    state.colorMaterial = parsed.colorMaterial;
    state.lighting = parsed.lighting;
    state.alphaToMask = parsed.alphaToMask;
    // Scalars come before vectors, and that sets the order of first use in usedProperties. The
    // copies are listed, so a vector reduced to one property adds only that one.
    for (const PropertyRefValue* value : {&state.alphaRef, &state.shininess, &state.fogStart, &state.fogEnd, &state.fogDensity})
        AddUsed(usedProperties, *value);
    for (const VectorRefValue* value : {&state.color, &state.diffuse, &state.ambient, &state.specular, &state.emission, &state.fogColor})
        AddUsed(usedProperties, *value);

    // From here on a device must exist. The objects made below are kept by the state and set
    // unchanged by Apply.
    GfxDevice& device = GetGfxDevice();
    GfxBlendState blend;
    blend.srcBlend = parsed.srcBlend;
    blend.dstBlend = parsed.dstBlend;
    blend.srcBlendAlpha = parsed.srcBlendAlpha;
    blend.dstBlendAlpha = parsed.dstBlendAlpha;
    blend.blendOp = parsed.blendOp;
    blend.blendOpAlpha = parsed.blendOpAlpha;
    blend.renderTargetWriteMask = parsed.colorMask;
    blend.alphaTest = parsed.alphaTest;
    blend.alphaToMask = parsed.alphaToMask ? 1 : 0;
    state.blendState = device.CreateBlendState(blend);
    GfxDepthState depth;
    depth.depthWrite = parsed.zWrite ? 1 : 0;
    depth.depthFunc = parsed.zTest;
    state.depthState = device.CreateDepthState(depth);
    GfxRasterState raster;
    raster.cullMode = parsed.cullMode;
    // The units lose their fraction, so 1.7 becomes 1 and -1.7 becomes -1, while the slope factor
    // below keeps it.
    raster.depthBias = float(int(parsed.offsetUnits));
    raster.slopeScaledDepthBias = parsed.offsetFactor;
    state.rasterState = device.CreateRasterState(raster);
}
} // namespace Prismal
