// Property lookups by ID in a material's sheet (ordered maps) against std::unordered_map and
// boost::container::flat_map holding the same values; and one pass applied per draw through the
// device's state cache against the GL state calls of that pass sent directly.
#include "External/prismal/Runtime/IntShader.h"
#include "External/prismal/Runtime/Pass.h"
#include "External/prismal/Runtime/ShaderBuilder.h"
#include "External/prismal/Runtime/SubShader.h"
#include "Platform/EAGL/EaglContext.h"
#include "Platform/EAGL/GLESFunctions.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Thread.h"

#include <benchmark/benchmark.h>
#include <boost/container/flat_map.hpp>

#include <cstdarg>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Runs two comparisons. The first looks up the same ids in a material's property sheet and in two
// general-purpose maps, all filled by Properties. The second applies shader passes through the
// engine and sends the matching GL calls directly, either repeating one pass or alternating two.
// PassSetup brings up the graphics device and parses the shaders; if a step fails, ready stays
// false and the pass benchmarks are skipped with an error. Both setups are built on first use and
// then shared.
constexpr int kPropertyCount = 16; // a rich material's floats and colours
constexpr int kDrawsPerFrame = 64;

void Silent(int, const char*, va_list) {}

struct Properties
{
    std::vector<int> ids;
    Prismal::PropertySheet* sheet = nullptr;
    std::unordered_map<int, float> hashed;
    boost::container::flat_map<int, float> flat;

    Properties()
    {
        // Runs before the sheet is created and before any property name is turned into an id.
        Prismal::InitializeShaderGlobals();
        sheet = new Prismal::PropertySheet();
        for (int i = 0; i < kPropertyCount; ++i)
        {
            // The engine's own id is the key in all three containers, so each lookup run searches
            // for identical integers.
            const int id = FastPropertyName::GetID(("_BenchProperty" + std::to_string(i)).c_str());
            ids.push_back(id);
            sheet->SetFloat(id, float(i));
            hashed[id] = float(i);
            flat[id] = float(i);
        }
    }
};

Properties& GetProperties()
{
    // Built on the first call, not during static initialisation, and untimed because callers fetch
    // it before their loops.
    static Properties properties;
    return properties;
}

void PropertyLookupMirel(benchmark::State& state)
{
    Properties& p = GetProperties();
    for (auto _ : state)
        for (int id : p.ids)
            benchmark::DoNotOptimize(p.sheet->GetFloat(id));
    state.SetItemsProcessed(state.iterations() * kPropertyCount);
}

void PropertyLookupUnorderedMap(benchmark::State& state)
{
    Properties& p = GetProperties();
    // The result of find is used unchecked, here and in the flat_map run, because every id in
    // p.ids was inserted by the constructor.
    for (auto _ : state)
        for (int id : p.ids)
            benchmark::DoNotOptimize(p.hashed.find(id)->second);
    state.SetItemsProcessed(state.iterations() * kPropertyCount);
}

// A flat_map is a sorted array, so each lookup is a binary search over 16 adjacent entries.
void PropertyLookupFlatMap(benchmark::State& state)
{
    Properties& p = GetProperties();
    for (auto _ : state)
        for (int id : p.ids)
            benchmark::DoNotOptimize(p.flat.find(id)->second);
    state.SetItemsProcessed(state.iterations() * kPropertyCount);
}

// PassOf dereferences the shaders, which may still be null after a failed setup, so callers must
// test ready first.
struct PassSetup
{
    bool ready = false;
    Prismal::IntShader* shaders[2] = {nullptr, nullptr};
    Prismal::PropertySheet* sheets[2] = {nullptr, nullptr};

    PassSetup()
    {
        SetConsoleOutputCallback(&Silent);
        Thread::InitializeMainThreadID();
        if (!EaglContext::IsDisplayAvailable())
            return;
        // The surface size has to be in place before InitializeGfxDevice. 8 x 8 is enough, as the
        // benchmarks set state and draw nothing.
        MainSurfaceSettings settings;
        settings.systemWidth = settings.systemHeight = 8;
        SetMainSurfaceSettings(settings);
        if (!InitializeGfxDevice())
            return;
        Prismal::InitializeShaderGlobals();
        // A blends and keeps the default depth test and culling; B does not blend, always passes
        // the depth test and culls front faces. Alternating them changes all of these on every
        // draw.
        const char* texts[2] = {
            "Shader \"A\" { Properties { _Color (\"c\", Color) = (1,1,1,1) } SubShader { Pass { "
            "Blend SrcAlpha OneMinusSrcAlpha Color [_Color] } } }",
            "Shader \"B\" { Properties { _Color (\"c\", Color) = (1,0,0,1) } SubShader { Pass { "
            "ZTest Always Cull Front Color [_Color] } } }"};
        for (int i = 0; i < 2; ++i)
        {
            Prismal::ParserErrors messages;
            std::vector<Shader*> none;
            shaders[i] = Prismal::ParseShader(texts[i], std::strlen(texts[i]), none, true, nullptr, messages,
                                              kGfxRendererOpenGLES20);
            if (shaders[i] == nullptr)
                return;
            shaders[i]->ProcessTags();
            // Each shader has its own sheet, so ApplyPass must get the sheet with the same index
            // as the pass.
            sheets[i] = shaders[i]->MakeProperties();
        }
        ready = true;
    }

    Prismal::Pass& PassOf(int i) { return *shaders[i]->GetSubShader(0).passes[0]; }
};

PassSetup& GetPassSetup()
{
    static PassSetup setup;
    return setup;
}

void ApplyPassWith(benchmark::State& state, bool alternate)
{
    PassSetup& setup = GetPassSetup();
    if (!setup.ready)
    {
        state.SkipWithError("no EGL display");
        return;
    }
    for (auto _ : state)
        for (int i = 0; i < kDrawsPerFrame; ++i)
        {
            // When alternating, even draws use shader A and odd draws B, 32 each per iteration.
            // Otherwise all 64 use A, so after the first the state asked for is already set.
            const int which = alternate ? (i & 1) : 0;
            benchmark::DoNotOptimize(setup.PassOf(which).ApplyPass(setup.sheets[which]));
        }
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
}

// The GL calls the two passes amount to, sent every draw without a cache.
void DirectStateWith(benchmark::State& state, bool alternate)
{
    PassSetup& setup = GetPassSetup();
    if (!setup.ready)
    {
        state.SkipWithError("no EGL display");
        return;
    }
    GLESFunctions& gl = GLES2();
    for (auto _ : state)
        for (int i = 0; i < kDrawsPerFrame; ++i)
        {
            const bool second = alternate && (i & 1);
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            // B needs no blend function or equation, since GL ignores them while blending is off;
            // its draws therefore send two calls fewer.
            if (second)
                gl.glDisable(GL_BLEND);
            else
            {
                gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
                gl.glEnable(GL_BLEND);
            }
            gl.glDepthFunc(second ? GL_ALWAYS : GL_LEQUAL);
            // Stays enabled even for GL_ALWAYS, because GL writes no depth while the depth test is
            // off.
            gl.glEnable(GL_DEPTH_TEST);
            gl.glDepthMask(GL_TRUE);
            gl.glCullFace(second ? GL_FRONT : GL_BACK);
            gl.glEnable(GL_CULL_FACE);
            gl.glPolygonOffset(0, 0);
            gl.glDisable(GL_POLYGON_OFFSET_FILL);
            gl.glUseProgram(0);
        }
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
}

// BENCHMARK registers functions that take only the state, so these wrappers fix the alternate
// flag.
void ApplyPassSameStateMirel(benchmark::State& state) { ApplyPassWith(state, false); }
void ApplyPassSameStateDirect(benchmark::State& state) { DirectStateWith(state, false); }
void ApplyPassAlternatingMirel(benchmark::State& state) { ApplyPassWith(state, true); }
void ApplyPassAlternatingDirect(benchmark::State& state) { DirectStateWith(state, true); }
} // namespace

BENCHMARK(PropertyLookupMirel)->Name("PropertyLookup@mirel");
BENCHMARK(PropertyLookupUnorderedMap)->Name("PropertyLookup@std::unordered_map");
BENCHMARK(PropertyLookupFlatMap)->Name("PropertyLookup@boost::flat_map");
// Each engine run has a direct-gl partner with the same draw count, so their rates compare
// directly.
BENCHMARK(ApplyPassSameStateMirel)->Name("ApplyPassSameState@mirel");
BENCHMARK(ApplyPassSameStateDirect)->Name("ApplyPassSameState@direct-gl");
BENCHMARK(ApplyPassAlternatingMirel)->Name("ApplyPassAlternating@mirel");
BENCHMARK(ApplyPassAlternatingDirect)->Name("ApplyPassAlternating@direct-gl");
