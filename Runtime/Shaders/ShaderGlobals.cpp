// The globals the parser, the property sheets and the runtime shaders share, made once per process.
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "External/prismal/Library/ShaderTags.h"

#include <climits>

namespace Prismal
{
extern TexEnv* g_DefaultTexEnvs[6];

namespace
{
bool g_ShaderGlobalsInitialized = false;
int g_GlobalMaximumLOD = INT_MAX;
} // namespace

// Repeat calls return at once until CleanupShaderGlobals clears the flag. A global sheet or
// default environment that already exists is kept, so pointers taken earlier stay valid.
void InitializeShaderGlobals()
{
    if (g_ShaderGlobalsInitialized)
        return;
    g_ShaderGlobalsInitialized = true;
    // Cleanup leaves the limit alone, so a new start has to reset it here.
    g_GlobalMaximumLOD = INT_MAX;
    if (GlobalProperties == nullptr)
        GlobalProperties = MIREL_NEW(PropertySheet, kMemShader)();
    for (int dimension = 0; dimension < 6; ++dimension)
        if (g_DefaultTexEnvs[dimension] == nullptr)
        {
            TexEnv* env = MIREL_NEW(TexEnv, kMemShader)();
            env->dimension = env->declaredDimension = dimension;
            g_DefaultTexEnvs[dimension] = env;
        }
}

void CleanupShaderGlobals()
{
    // Release drops one reference only; a sheet that someone else still holds outlives the global
    // pointer.
    if (GlobalProperties != nullptr)
        GlobalProperties->Release();
    GlobalProperties = nullptr;
    // Taken by reference so that the null below lands in the array; otherwise the next
    // initialization would keep pointers to deleted environments.
    for (TexEnv*& env : g_DefaultTexEnvs)
    {
        MIREL_DELETE(env, kMemShader);
        env = nullptr;
    }
    FastPropertyName::Cleanup();
    CleanupShaderTags();
    ShaderKeywordMap::Cleanup();
    g_ShaderGlobalsInitialized = false;
}

bool AreShaderGlobalsInitialized()
{
    return g_ShaderGlobalsInitialized;
}

int GetGlobalMaximumLOD()
{
    return g_GlobalMaximumLOD;
}

void SetGlobalMaximumLOD(int lod)
{
    g_GlobalMaximumLOD = lod;
}
} // namespace Prismal
