// The compiled form of one shader text: its subshaders in order (its own, then its fallback's),
// the active one and one per render path, the render queue and the property defaults.
#pragma once

#include <string>
#include <utility>
#include <vector>

class Shader;

namespace Prismal
{
class Pass;
class PropertySheet;
class SubShader;

enum RenderPath
{
    kRenderPathVertexLit = 0, kRenderPathVertexLitLightmaps, kRenderPathForward, kRenderPathPrePass,
    kRenderPathCount
};

// Shaders named by a shader text are looked up in `list` only (mode 1), or by name with the found
// ones appended to it (mode 0), or by name alone (other modes).
typedef std::vector<Shader*> ShaderLookupList;

class IntShader
{
public:
    IntShader();
    ~IntShader();
    IntShader(const IntShader&) = delete;
    IntShader& operator=(const IntShader&) = delete;

    void ResolveFallback(ShaderLookupList& list, int mode);
    void ResolveDependencies(ShaderLookupList& list, int mode);
    void ProcessTags();
    // The value ID of a tag in the active subshader (activeOnly) or the first subshader holding it.
    int GetTag(int tag, bool activeOnly) const;
    Pass* FindPassWithLightMode(int lightMode) const;
    // A copy of the defaults, owned by the caller.
    PropertySheet* MakeProperties() const;
    void ReleaseDeviceResources();

    SubShader& GetSubShader(int index) { return *subShaders[size_t(index)]; }
    SubShader& GetActiveSubShader() { return *subShaders[size_t(activeSubShader)]; }
    int GetSubShaderCount() const { return int(subShaders.size()); }

    std::vector<SubShader*> subShaders; // owned
    int pathSubShaders[kRenderPathCount] = {-1, -1, -1, -1};
    int activeSubShader = 0;
    int queue = 2000;
    int maximumLOD = -1; // -1: the global maximum
    bool ignoreProjector = false;
    PropertySheet* defaultProperties = nullptr; // one reference held
    std::string customEditor;
    std::string fallback;
    std::vector<std::pair<std::string, std::string>> dependencies;
};

// The render queue of a "QUEUE" tag value ("Transparent-10" is 2990), false when none fits.
bool ParseRenderQueue(const char* value, int* queue);
} // namespace Prismal
