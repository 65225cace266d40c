/*
 * Builds the runtime shader from source text in one pass over the parse tree. ParseShader parses,
 * then BuildIntShader makes the property defaults and calls down through subshaders, passes and
 * programs to single variants. Failure travels upwards: an unusable variant comes back as null and
 * is skipped, and a UsePass that adds nothing drops its whole subshader. A shader left with no
 * subshader after its fallback is resolved gives null. Property IDs met on the way are collected
 * in the subshader's usedProperties.
 */
#include "External/prismal/Runtime/ShaderBuilder.h"

#include "External/prismal/Library/ShaderParserInterm.h"
#include "External/prismal/Runtime/Pass.h"
#include "External/prismal/Runtime/Program.h"
#include "External/prismal/Runtime/SubShader.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

namespace Prismal
{
namespace
{
const int kGpuProgramImplGLSLType = 6;

int PropertyIDOrNone(const std::string& name)
{
    // -1 stands for no property here, and AddUsed skips that value.
    return name.empty() ? -1 : FastPropertyName::GetID(name.c_str());
}

void AddUsed(std::vector<int>& used, int id)
{
    // Keeps the order of first use without duplicates: adding 7, 9, 7 and -1 leaves 7 and 9.
    if (id != -1 && std::find(used.begin(), used.end(), id) == used.end())
        used.push_back(id);
}

// The constant colour of a stage: a whole-vector reference stays one; otherwise each component
// keeps its literal or its property.
void CopyConstantColor(const ParserTextureStage& parsed, TextureStage& stage, std::vector<int>& used)
{
    stage.constantColor = parsed.constantColor;
    stage.hasConstantColor = true;
    AddUsed(used, parsed.constantColor.vectorProperty);
    // The four components count as used only when no whole-vector property replaces them.
    if (parsed.constantColor.vectorProperty == -1)
        for (const PropertyRefValue* c : {&parsed.constantColor.x, &parsed.constantColor.y, &parsed.constantColor.z,
                                          &parsed.constantColor.w})
            AddUsed(used, c->property);
}
} // namespace

IntShader* ParseShader(const char* text, size_t length, ShaderLookupList& shaderList, bool useListOnly,
                       ParserShaderPtr* parseTreeOut, ParserErrors& messages, int api)
{
    // Cleared first, so a caller never sees an old tree after one of the early returns.
    if (parseTreeOut != nullptr)
        parseTreeOut->reset();
    if (!CurrentThreadIsMainThread())
    {
        // Building creates device state objects and GPU programs, which only the main thread may.
        messages.Add("ParseShader: shaders are built on the main thread only", -1, false);
        return nullptr;
    }
    ParserErrors::RemoveTransient(messages);
    ParserShaderPtr tree = ParseShaderSource(text, length, api, messages);
    if (!tree)
        return nullptr;
    // Refers to the tree object and not to the pointer, so it stays valid when the pointer is
    // moved to the caller below.
    const ParserShader& parsed = *tree;
    Shader::SetCurrentShaderName(parsed.name);
    // Handed over before the error check, so the caller gets the tree even when nothing is built
    // from it.
    if (parseTreeOut != nullptr)
        *parseTreeOut = std::move(tree);
    if (messages.HasErrors())
        return nullptr;
    IntShader* shader = BuildIntShader(parsed, shaderList, useListOnly, messages);
    if (!shader->subShaders.empty())
        return shader;
    // The message is left out when the shader has switched its fallback off; the result is null
    // either way.
    if (!parsed.fallbackOff)
        messages.Add("No subshaders can run on this graphics card", -1, true);
    delete shader;
    return nullptr;
}

IntShader* BuildIntShader(const ParserShader& tree, ShaderLookupList& shaderList, bool useListOnly,
                          ParserErrors& messages)
{
    // With useListOnly the list is the caller's input and has to survive. Otherwise entries from
    // an earlier build are dropped before the lookups of this one.
    if (!useListOnly)
        shaderList.clear();
    IntShader* shader = new IntShader();
    // A shader that names itself gets a message and keeps an empty fallback, so ResolveFallback is
    // not sent back to the same shader.
    if (!tree.fallbackName.empty() && tree.fallbackName == tree.name)
        messages.Add(Format("can't fallback to the same shader name '%s'", tree.name.c_str()), 0, true);
    else
        shader->fallback = tree.fallbackName;
    shader->customEditor = tree.customEditor;
    for (const auto& dependency : tree.dependencies)
        shader->dependencies.emplace_back(dependency.first, dependency.second);

    PropertySheet* defaults = MIREL_NEW(PropertySheet, kMemShader)();
    for (const ParserProperty& property : tree.properties)
    {
        const int id = FastPropertyName::GetID(property.name.c_str());
        switch (property.type)
        {
        case kPropColor:
            // Colours are stored as vectors like the next case; the tag is what tells the two
            // apart in the sheet.
            defaults->AddColorTag(id);
            defaults->SetVectorFrom(id, property.value);
            break;
        case kPropVector: defaults->SetVectorFrom(id, property.value); break;
        case kPropFloat:
        // Only the first value goes into the sheet, for a range as for a plain float.
        case kPropRange: defaults->SetFloat(id, property.value[0]); break;
        case kPropTexture:
            defaults->CreateTextureProperty(id, property.texture.dimension, PropertyIDOrNone(property.texture.defaultTexture),
                                            property.texture.texGenMode, PropertyIDOrNone(property.texture.matrixName));
            break;
        default: break;
        }
    }
    shader->defaultProperties = defaults;

    // Subshaders that fail to build leave no gap: if the second of three gives null, the first and
    // third end up at indices 0 and 1.
    for (const auto& parsedSubShader : tree.subShaders)
        if (SubShader* subShader = BuildSubShader(*parsedSubShader, shaderList, useListOnly, messages))
            shader->subShaders.push_back(subShader);
    const int mode = useListOnly ? 1 : 0;
    // Runs after the shader's own subshaders are built, and also when none of them could be, so
    // ParseShader judges the list only after the fallback had its turn.
    shader->ResolveFallback(shaderList, mode);
    shader->ResolveDependencies(shaderList, mode);
    return shader;
}

SubShader* BuildSubShader(const ParserSubShader& parsed, ShaderLookupList& shaderList, bool useListOnly,
                          ParserErrors& messages)
{
    SubShader* subShader = new SubShader();
    // Only a first guess, since one UsePass may add several passes.
    subShader->passes.reserve(parsed.passes.size());
    for (const auto& basePass : parsed.passes)
    {
        switch (basePass->type)
        {
        case kPassGrab: subShader->AddPass(BuildGrabPass(static_cast<const ParserGrabPass&>(*basePass))); break;
        case kPassNormal:
            subShader->AddPass(BuildPass(static_cast<const ParserPass&>(*basePass), messages, subShader->usedProperties));
            break;
        case kPassUse:
        {
            const std::string& text = static_cast<const ParserUsePass&>(*basePass).name;
            // The last slash splits the text, as shader names may contain slashes:
            // "Effects/Glass/BASE" asks for pass "BASE" of shader "Effects/Glass". A slash at the
            // start would leave no shader name and is refused.
            const size_t slash = text.rfind('/');
            int added = 0;
            if (slash == std::string::npos || slash == 0)
                messages.Add("UsePass: unable to separate shader/passname part in '" + text + "'", -1, false);
            else
            {
                // The lookup may compile another shader; the name of the one being built stays.
                Shader* found = Shader::FindShaderByName(text.substr(0, slash), shaderList, useListOnly ? 1 : 0);
                IntShader* compiled = found != nullptr ? found->GetCompiledShader() : nullptr;
                // Passes are taken from the first subshader of the other shader only.
                if (compiled != nullptr && compiled->GetSubShaderCount() > 0)
                    added = compiled->GetSubShader(0).AddPassesNamed(text.substr(slash + 1), *subShader);
            }
            // A bad name, an unknown shader and a pass that is not there all end here. The
            // subshader is given up as a whole, because drawing it without one of its passes would
            // change the picture.
            if (added == 0)
            {
                delete subShader;
                return nullptr;
            }
            break;
        }
        }
    }
    subShader->tags = parsed.tags;
    subShader->lod = parsed.lod;
    return subShader;
}

Pass* BuildGrabPass(const ParserGrabPass& parsed)
{
    Pass* pass = new Pass(kPassGrab);
    pass->name = parsed.name;
    pass->tags = parsed.tags;
    // Without a name grabTextureName keeps its default of -1.
    if (!parsed.textureName.empty())
        pass->grabTextureName = FastPropertyName::GetID(parsed.textureName.c_str());
    return pass;
}

Pass* BuildPass(const ParserPass& parsed, ParserErrors& messages, std::vector<int>& usedProperties)
{
    Pass* pass = new Pass(kPassNormal);
    BuildShaderState(pass->state, parsed.state, usedProperties);
    // The target mask may be empty here; Pass::GetSourceChannels then computes the channels from
    // the state and stages.
    pass->channels.Assign(parsed.state.channels.source, parsed.state.channels.targetMask,
                          parsed.state.channels.sourceMask);
    pass->tags = parsed.state.tags;
    pass->name = parsed.state.name;
    for (int slot = 0; slot < kProgramTypeCount; ++slot)
    {
        if (!parsed.programs[slot])
            continue;
        Program* program = BuildProgram(*parsed.programs[slot], messages);
        // SetProgram takes its own reference to a supported program and returns the mesh channels
        // it reads. For an unsupported one it marks the state as failed and returns 0.
        pass->programChannels |= pass->state.SetProgram(slot, program);
        // Drops the builder's reference. A program that SetProgram refused has no other owner and
        // goes away here.
        program->Release();
    }
    pass->stageCount = int(parsed.textureStages.size());
    pass->stages = pass->stageCount > 0 ? new TextureStage[size_t(pass->stageCount)] : nullptr;
    for (int i = 0; i < pass->stageCount; ++i)
    {
        const ParserTextureStage& from = parsed.textureStages[size_t(i)];
        TextureStage& stage = pass->stages[i];
        // The stage is copied field by field, because its constant colour needs its properties
        // recorded as well.
        stage.textureProperty = from.textureProperty;
        stage.matrixProperty = from.matrixProperty;
        AddUsed(usedProperties, from.matrixProperty);
        stage.colorCombiner = from.colorCombiner;
        stage.alphaCombiner = from.alphaCombiner;
        if (from.hasConstantColor)
            CopyConstantColor(from, stage, usedProperties);
    }
    return pass;
}

Program* BuildProgram(const ParserProgram& parsed, ParserErrors& messages)
{
    static const ShaderKeyword nativeShadows = ShaderKeywordMap::GetOrCreate("SHADOWS_NATIVE");
    // The parsed count is an upper limit, so no variant can be rejected for lack of room, even
    // though some may be skipped below.
    Program* program = new Program(int(parsed.subPrograms.size()));
    const bool deviceHasNativeShadows = GetGraphicsCaps().hasNativeShadowMap;
    // Variants for native shadow maps are left out on a device without them. Skipping is not
    // rejecting: of two variants one remains, and the program still counts as supported, which it
    // would not if the device refused the other.
    for (const auto& subProgram : parsed.subPrograms)
        if (deviceHasNativeShadows || !subProgram->keywords.IsEnabled(nativeShadows))
            program->AddSubProgram(BuildSubProgram(*subProgram, messages), subProgram->keywords);
    return program;
}

SubProgram* BuildSubProgram(const ParserSubProgram& parsed, ParserErrors& messages)
{
    if (!CheckGpuProgramUsable(parsed.text.c_str()))
        return nullptr;
    SubProgram* subProgram = new SubProgram(parsed.text, messages);
    ChannelAssigns& channels = subProgram->GetChannels();
    // Channels found while the sub-program was made come first, then those of the parse tree, and
    // at last the position alone, so the target mask does not stay empty.
    if (channels.GetTargetMask() == 0)
        channels.Assign(parsed.channels.source, parsed.channels.targetMask, parsed.channels.sourceMask);
    if (channels.GetTargetMask() == 0)
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    GpuProgram* gpu = subProgram->GetGpuProgram();
    // Returned rather than dropped, so that AddSubProgram records the rejection and deletes it.
    // Null would be ignored and the failure lost.
    if (gpu == nullptr)
        return subProgram;
    // GLSL programs take their parameters from the linked program's uniforms, one list per fog
    // mode; the parsed lists describe register-based program kinds.
    if (gpu->GetImplType() == kGpuProgramImplGLSLType)
        return subProgram;
    // Register-based programs use a single parameter list, number 0, which is also the one
    // Pass::ComputeChannels reads textures from.
    GpuProgramParameters& parameters = subProgram->GetParameters(0);
    for (const ParserVectorParam& vector : parsed.vectorParams)
        parameters.AddVectorParam(vector.index, vector.dimension, vector.name.c_str());
    for (const ParserMatrixParam& matrix : parsed.matrixParams)
        parameters.AddMatrixParam(matrix.index, matrix.name.c_str(), matrix.rowCount, 4);
    parameters.MakeReady();
    for (const ParserTextureParam& texture : parsed.textureParams)
        parameters.AddTextureParam(texture.unit, texture.samplerUnit, texture.name.c_str(), texture.dimension);
    for (const ParserBufferParam& buffer : parsed.buffers)
        parameters.AddBufferParam(buffer.index, buffer.name.c_str());
    return subProgram;
}
} // namespace Prismal
