// Draw submission through the device's state cache against the same draws with every state call
// sent to the GL, on a headless llvmpipe context; and the CPU texture decoders per megapixel.
#include "Benchmarks/RawGLProgram.h"
#include "Platform/EAGL/EaglContext.h"
#include "Platform/EAGL/GLESFunctions.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/GfxDevice/DXTDecompressor.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/PVRTCDecompressor.h"
#include "Runtime/Utilities/LogAssert.h"

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <vector>

namespace
{
// Draws per benchmark iteration, on the cached side and the raw side alike. The item count is
// multiplied by it, so changing it keeps the per-draw rates comparable.
constexpr int kDrawsPerFrame = 64;

// An empty sink: whatever is sent to the console callback is dropped. It is installed before the
// display check and the device start, so their output through it does not reach the benchmark's
// report.
void Silent(int, const char*, va_list) {}

// The device objects and raw GL names that both draw benchmarks use. An early return from the
// constructor leaves ready false, and the benchmarks then skip instead of touching null states.
struct DrawSetup
{
    bool ready = false;
    GLuint program = 0;
    GLuint texture = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;

    DrawSetup()
    {
        SetConsoleOutputCallback(&Silent);
        if (!EaglContext::IsDisplayAvailable())
            return;
        MainSurfaceSettings settings;
        // The draws fill a single pixel, so an 8 by 8 surface is enough. The settings are in place
        // before the device is initialised.
        settings.systemWidth = settings.systemHeight = 8;
        SetMainSurfaceSettings(settings);
        if (!InitializeGfxDevice())
            return;
        GLESFunctions& gl = GLES2();
        // Scaling by 0.1 shrinks the corners from -1..1 to -0.1..0.1. On the 1x1 viewport of
        // BeginDraws that is a tenth of a pixel wide, but it surrounds the pixel's centre, so the
        // pixel is still filled.
        const char* vs = "attribute vec2 p; void main() { gl_Position = vec4(p * 0.1, 0.0, 1.0); }";
        const char* fs = "precision mediump float; void main() { gl_FragColor = vec4(1.0); }";
        program = LinkRawProgram(gl, vs, fs, {"p"});
        // The name never gets an image, and the fragment shader samples nothing. It only gives
        // both benchmarks something to bind.
        gl.glGenTextures(1, &texture);
        GfxDevice& device = GetGfxDevice();
        GfxBlendState blendDesc;
        // Source alpha over one minus source alpha, for colour and alpha both. The raw benchmark
        // passes the same four factors to glBlendFuncSeparate, and the two must change together.
        blendDesc.srcBlend = blendDesc.srcBlendAlpha = kBlendSrcAlpha;
        blendDesc.dstBlend = blendDesc.dstBlendAlpha = kBlendOneMinusSrcAlpha;
        blend = device.CreateBlendState(blendDesc);
        depth = device.CreateDepthState(GfxDepthState());
        raster = device.CreateRasterState(GfxRasterState());
        // Warm up: llvmpipe compiles its pipeline variants on the first draws with these states.
        static const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        gl.glUseProgram(program);
        gl.glEnableVertexAttribArray(0);
        gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        device.SetBlendState(blend, 0.0f);
        device.SetDepthState(depth);
        device.SetRasterState(raster);
        for (int i = 0; i < 256; ++i)
            gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // Waits until the warm-up draws have really run, so none of their work spills into the
        // first timed iteration.
        gl.glFinish();
        ready = true;
    }
};

// Built on the first call and shared by both draw benchmarks, so the device starts once. A failed
// start is kept as well: later calls see ready false and do not try again.
DrawSetup& Setup()
{
    static DrawSetup setup;
    return setup;
}

void BeginDraws(const DrawSetup& setup)
{
    // Static because GL keeps the address, not the values: the draws read these corners after this
    // function has returned. The pointer counts as client memory only while no array buffer is
    // bound.
    static const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLESFunctions& gl = GLES2();
    // One pixel to fill per draw: the measure is submission, not rasterisation.
    GetGfxDevice().SetViewport(0, 0, 1, 1);
    gl.glUseProgram(setup.program);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
}

void RedundantStateDrawsMirel(benchmark::State& state)
{
    DrawSetup& setup = Setup();
    if (!setup.ready)
    {
        state.SkipWithError("no EGL display");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    BeginDraws(setup);
    for (auto _ : state)
    {
        // Each draw asks for the same blend, depth, raster and texture again, so after the first
        // one the requests change nothing. What is timed is the device's handling of repeated
        // state plus the draw.
        for (int i = 0; i < kDrawsPerFrame; ++i)
        {
            device.SetBlendState(setup.blend, 0.0f);
            device.SetDepthState(setup.depth);
            device.SetRasterState(setup.raster);
            device.SetTexture(0, 0, 0, static_cast<TextureID>(setup.texture), kTexDim2D, 0.0f);
            GLES2().glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        // Waits for the 64 draws inside the timed region. Without it an iteration could end with
        // work still queued, to be paid for by a later one.
        GLES2().glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
}

void RedundantStateDrawsRawGL(benchmark::State& state)
{
    DrawSetup& setup = Setup();
    if (!setup.ready)
    {
        state.SkipWithError("no EGL display");
        return;
    }
    GLESFunctions& gl = GLES2();
    BeginDraws(setup);
    for (auto _ : state)
    {
        for (int i = 0; i < kDrawsPerFrame; ++i)
        {
            // Thirteen state calls go to the GL before each draw, 832 per iteration of 64 draws,
            // whether or not the value differs from the current one.
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            gl.glEnable(GL_BLEND);
            gl.glDepthFunc(GL_LEQUAL);
            gl.glEnable(GL_DEPTH_TEST);
            gl.glDepthMask(GL_TRUE);
            gl.glCullFace(GL_BACK);
            gl.glEnable(GL_CULL_FACE);
            gl.glPolygonOffset(0.0f, 0.0f);
            gl.glDisable(GL_POLYGON_OFFSET_FILL);
            gl.glActiveTexture(GL_TEXTURE0);
            gl.glBindTexture(GL_TEXTURE_2D, setup.texture);
            gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        gl.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
}

void DecodePVRTC4PerMegapixel(benchmark::State& state)
{
    const int side = 1024;
    // Four bits per pixel, hence half a byte: 1024 * 1024 / 2 = 524288 bytes.
    std::vector<uint8_t> source(side * side / 2);
    // Fills the source with a fixed, scattered pattern, so every run decodes the same data. The
    // multiplication binds before the shift and the cast keeps the low byte: index 0 gives 0 and
    // index 1 gives 187.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    std::vector<uint8_t> pixels(side * side * 4);
    for (auto _ : state)
    {
        DecompressPVRTC(kTexFormatPVRTC_RGBA4, side, side, source.data(), pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    // The iteration count is 64 bits wide and comes first, so the product does not overflow; in
    // int it would from 2048 iterations on.
    state.SetItemsProcessed(state.iterations() * side * side);
}

void DecodeDXT5PerMegapixel(benchmark::State& state)
{
    const int side = 1024;
    // DXT5 stores a 4x4 block in 16 bytes, one byte per pixel, so the source is twice the size of
    // the PVRTC one.
    std::vector<uint8_t> source(side * side);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    std::vector<uint8_t> pixels(side * side * 4);
    for (auto _ : state)
    {
        DecompressDXT(kTexFormatDXT5, side, side, source.data(), pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
} // namespace

// The part of the name before the @ is the same for both variants, which pairs them in the report.
// Five repetitions run, and only their aggregates are printed, not the single runs.
BENCHMARK(RedundantStateDrawsMirel)->Name("RedundantStateDraws@mirel")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(RedundantStateDrawsRawGL)->Name("RedundantStateDraws@rawgl")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(DecodePVRTC4PerMegapixel)->Name("DecodePVRTC4_1MPix@mirel")->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeDXT5PerMegapixel)->Name("DecodeDXT5_1MPix@mirel")->Unit(benchmark::kMillisecond);
