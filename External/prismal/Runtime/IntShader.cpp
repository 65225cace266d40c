/*
 * Completes a compiled shader and makes it ready for selection: it appends copies of the
 * fallback's subshaders, removes those left without support, then picks the active subshader and
 * one per render path and reads queue and projector settings from the active one's tags. All steps
 * share the subShaders vector and depend on their order: ResolveFallback, ResolveDependencies,
 * ProcessTags. Pruning must cover the fallback's copies as well, and the indices ProcessTags
 * stores would go stale if subshaders were erased later.
 */
#include "External/prismal/Runtime/IntShader.h"

#include "External/prismal/Library/ShaderTags.h"
#include "External/prismal/Runtime/Pass.h"
#include "External/prismal/Runtime/SubShader.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace Prismal
{
namespace
{
struct QueueName
{
    const char* name;
    int queue;
};
// No name here is the start of another, so a value can match one entry at most. Names must be
// upper case because the value is upper-cased before comparing.
const QueueName kQueueNames[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};

// Render-path bit of each path: VERTEX 1, VERTEXLM 2, FORWARDBASE 4, PREPASS 8.
const int kPathBits[kRenderPathCount] = {1, 2, 4, 8};

Shader* FindShader(const std::string& name, ShaderLookupList& list, int mode)
{
    return Shader::FindShaderByName(name, list, mode);
}
} // namespace

// The value must not be null. On false, the output is left untouched, so the caller's preset
// default survives.
bool ParseRenderQueue(const char* value, int* queue)
{
    std::string upper = value;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const QueueName& entry : kQueueNames)
    {
        const size_t length = std::strlen(entry.name);
        if (upper.compare(0, length, entry.name) != 0)
            continue;
        if (upper.size() == length)
        {
            *queue = entry.queue;
            return true;
        }
        // The rest is a signed decimal offset; leading blanks and a sign are allowed.
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old error would
        // otherwise reject a good offset.
        errno = 0;
        const long offset = std::strtol(rest, &end, 10);
        // Halving the int range leaves room to add the queue base without overflow. "Geometry+1"
        // leaves "+1" as the rest and gives 2000 + 1 = 2001.
        if (end == rest || errno != 0 || offset < INT_MIN / 2 || offset > INT_MAX / 2)
            continue;
        *queue = entry.queue + int(offset);
        return true;
    }
    return false;
}

IntShader::IntShader() = default;

IntShader::~IntShader()
{
    // The sheet is shared by reference count and only released, while the subshaders belong to
    // this object alone and are deleted.
    if (defaultProperties != nullptr)
        defaultProperties->Release();
    for (SubShader* subShader : subShaders)
        delete subShader;
}

void IntShader::ResolveFallback(ShaderLookupList& list, int mode)
{
    if (fallback.empty())
        return;
    Shader* found = FindShader(fallback, list, mode);
    IntShader* compiled = found != nullptr ? found->GetCompiledShader() : nullptr;
    // A shader naming itself as fallback counts as not found; otherwise the loop below would
    // append to the very vector it walks.
    if (compiled == nullptr || compiled == this)
    {
        PrintfConsole("Shader '%s': fallback shader '%s' not found\n", Shader::GetCurrentShaderName().c_str(),
                      fallback.c_str());
        return;
    }
    // Copies are appended after the shader's own subshaders, so first-match searches prefer its
    // own. Each copy is owned here and deleted with this object.
    for (SubShader* subShader : compiled->subShaders)
        subShaders.push_back(SubShader::Create(*subShader));
}

void IntShader::ResolveDependencies(ShaderLookupList& list, int mode)
{
    // A missing dependency is only logged and does not stop the work below.
    for (const auto& dependency : dependencies)
        if (FindShader(dependency.second, list, mode) == nullptr)
            PrintfConsole("Shader '%s': dependency '%s' shader '%s' not found\n",
                          Shader::GetCurrentShaderName().c_str(), dependency.first.c_str(), dependency.second.c_str());
    // Walking backwards means an erase shifts only entries already visited. The vector holds raw
    // pointers, so each subshader is deleted before its slot goes.
    for (size_t i = subShaders.size(); i-- > 0;)
        if (!subShaders[i]->RemoveUnsupportedPasses(defaultProperties))
        {
            delete subShaders[i];
            subShaders.erase(subShaders.begin() + long(i));
        }
    for (SubShader* subShader : subShaders)
        subShader->UpdateSourceChannels(defaultProperties);
}

void IntShader::ProcessTags()
{
    // Every subshader is classified before the loop below reads its light mode flags.
    for (SubShader* subShader : subShaders)
        subShader->ClassifyPasses();
    const int limit = maximumLOD == -1 ? GetGlobalMaximumLOD() : maximumLOD;
    activeSubShader = -1;
    for (int path = 0; path < kRenderPathCount; ++path)
    {
        pathSubShaders[path] = -1;
        for (int i = 0; i < int(subShaders.size()); ++i)
        {
            // Subshaders above the LOD limit are passed over for both choices. The first one
            // within it becomes active, whether or not it serves a render path.
            if (subShaders[size_t(i)]->lod > limit)
                continue;
            if (activeSubShader == -1)
                activeSubShader = i;
            if (subShaders[size_t(i)]->lightModeFlags & kPathBits[path])
            {
                pathSubShaders[path] = i;
                break;
            }
        }
    }
    // A path is dropped when a lower path (the lightmapped vertex-lit path aside) already points
    // at an earlier subshader: that one serves both.
    for (int path = 0; path < kRenderPathCount; ++path)
    {
        // The lightmapped path is never dropped itself, yet it counts as a lower path for later
        // ones. With {1, -1, 0, 2}, path 2 stays as 0 is the earliest, and path 3 is dropped since
        // 0 and 1 both precede 2, giving {1, -1, 0, -1}.
        if (path == kRenderPathVertexLitLightmaps || pathSubShaders[path] == -1)
            continue;
        for (int lower = 0; lower < path; ++lower)
            if (pathSubShaders[lower] != -1 && pathSubShaders[lower] < pathSubShaders[path])
            {
                pathSubShaders[path] = -1;
                break;
            }
    }
    // When every subshader exceeds the limit, the first is used anyway, so the index is valid for
    // any non-empty list.
    if (activeSubShader == -1)
        activeSubShader = 0;

    queue = 2000;
    ignoreProjector = false;
    if (subShaders.empty())
        return;
    static const int queueTag = GetShaderTagID("QUEUE");
    static const int ignoreProjectorTag = GetShaderTagID("IGNOREPROJECTOR");
    const SubShader& active = *subShaders[size_t(activeSubShader)];
    // GetTag yields the ID of the value, or -1 without the tag; the text comes back through
    // GetShaderTagName. A missing or unreadable queue leaves 2000.
    const int queueValue = active.GetTag(queueTag);
    if (queueValue != -1)
    {
        const char* text = GetShaderTagName(queueValue);
        int parsed = 2000;
        if (ParseRenderQueue(text, &parsed))
            queue = parsed;
        else
            ErrorString(std::string("Undefined Queue: '") + text + "'");
    }
    const int projector = active.GetTag(ignoreProjectorTag);
    // The stored text has the casing first interned, so the comparison ignores case.
    ignoreProjector = projector != -1 && strcasecmp(GetShaderTagName(projector), "true") == 0;
}

int IntShader::GetTag(int tag, bool activeOnly) const
{
    if (subShaders.empty())
        return -1;
    if (activeOnly)
        return subShaders[size_t(activeSubShader)]->GetTag(tag);
    for (const SubShader* subShader : subShaders)
    {
        const int value = subShader->GetTag(tag);
        if (value != -1)
            return value;
    }
    return -1;
}

Pass* IntShader::FindPassWithLightMode(int lightMode) const
{
    // The range check protects the index into kLightModeNames. The search covers all subshaders in
    // order, not just the active one.
    if (lightMode < 0 || lightMode >= kLightModeCount)
        return nullptr;
    for (const SubShader* subShader : subShaders)
        for (Pass* pass : subShader->passes)
        {
            const int value = pass->GetLightModeTagValue();
            if (value != -1 && strcasecmp(GetShaderTagName(value), kLightModeNames[lightMode]) == 0)
                return pass;
        }
    return nullptr;
}

PropertySheet* IntShader::MakeProperties() const
{
    // Without defaults the caller still gets a new, empty sheet, never null for that reason.
    if (defaultProperties == nullptr)
        return MIREL_NEW(PropertySheet, kMemShader)();
    return MIREL_NEW(PropertySheet, kMemShader)(*defaultProperties);
}

void IntShader::ReleaseDeviceResources()
{
    for (SubShader* subShader : subShaders)
        subShader->ReleaseDeviceResources();
}
} // namespace Prismal
