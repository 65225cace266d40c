// A frame of small fixed-function draws on the OpenGL ES 1.1 device, each preceded by its full
// state (blend, depth, raster, material, fog, colour, texture): through the device's cache, and
// with every state call sent straight to the GL.
#include "Platform/EAGL/EaglContext.h"
#include "Platform/EAGL/GLESFunctions.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GLES/gl.h>
#include <GLES/glext.h>
#include <benchmark/benchmark.h>

#include <cstdarg>

namespace
{
constexpr int kDrawsPerFrame = 64;
// Four corners in triangle-strip order. It has to outlive the draw call because glVertexPointer
// stores only its address.
const float kQuad[8] = {-0.1f, -0.1f, 0.1f, -0.1f, -0.1f, 0.1f, 0.1f, 0.1f};
const float kAmbient[4] = {0.1f, 0.1f, 0.1f, 1};
const float kDiffuse[4] = {0.8f, 0.7f, 0.6f, 1};
const float kBlack[4] = {0, 0, 0, 1};
const float kColor[4] = {1, 0.5f, 0.25f, 1};

void Silent(int, const char*, va_list) {}

// The device, its state objects and the inputs that both benchmarks use. A null device marks a
// failed setup; once it is set, the constructor has no further early return, so a non-null device
// means the rest was filled in too.
struct DrawSetupGLES
{
    GfxDeviceGLES* device = nullptr;
    TextureID texture = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    // Only mode, start and end are set below. Density and colour keep their defaults, and the raw
    // benchmark reads them from here, so both sides send the same fog.
    GfxFogParams fog;

    DrawSetupGLES()
    {
        SetConsoleOutputCallback(&Silent);
        if (!EaglContext::IsDisplayAvailable())
            return;
        MainSurfaceSettings settings;
        // Asks for the ES 1.1 interface, and must be set before the device is initialised. The
        // cast below then checks which device was really made.
        settings.api = 1;
        settings.systemWidth = settings.systemHeight = 8;
        SetMainSurfaceSettings(settings);
        if (!InitializeGfxDevice())
            return;
        // Gives null when the running device is of another class, and the benchmarks then skip
        // rather than call ES 1.1 functions on it.
        device = dynamic_cast<GfxDeviceGLES*>(&GetGfxDevice());
        if (device == nullptr)
            return;
        texture = GfxDevice::CreateTextureID();
        const uint8_t texel[4] = {255, 255, 255, 255};
        // A single white texel: enough for a complete texture, with next to no cost in sampling.
        device->UploadTexture2D(texture, kTexDim2D, texel, 1, 1, kTexFormatRGBA32, 1, 0, 0);
        GfxBlendState blendDesc;
        blendDesc.srcBlend = blendDesc.srcBlendAlpha = kBlendSrcAlpha;
        blendDesc.dstBlend = blendDesc.dstBlendAlpha = kBlendOneMinusSrcAlpha;
        blend = device->CreateBlendState(blendDesc);
        depth = device->CreateDepthState(GfxDepthState());
        raster = device->CreateRasterState(GfxRasterState());
        // Linear fog falls from no fog at distance 1 to full fog at 10; at 5.5 the factor is (10 -
        // 5.5) / (10 - 1) = 0.5.
        fog.mode = kFogLinear;
        fog.start = 1.0f;
        fog.end = 10.0f;
    }

    // Both benchmarks draw through here, so the vertex array setup costs the same on each side and
    // the difference between them comes from the state calls. The array is switched off again
    // after each draw.
    void Draw() const
    {
        GLESFunctions& gl = GLES2();
        gl.glEnableClientState(GL_VERTEX_ARRAY);
        gl.glVertexPointer(2, GL_FLOAT, 0, kQuad);
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        gl.glDisableClientState(GL_VERTEX_ARRAY);
    }
};

// One setup for the whole process, made on first use. A failure is remembered too, so both
// benchmarks then skip.
DrawSetupGLES& Setup()
{
    static DrawSetupGLES setup;
    return setup;
}

void FixedFunctionDrawsMirel(benchmark::State& state)
{
    DrawSetupGLES& s = Setup();
    if (s.device == nullptr)
    {
        state.SkipWithError("no ES 1.1 context");
        return;
    }
    for (auto _ : state)
    {
        // The full state is requested again for each draw with unchanged values. No item count is
        // set here, so the reported time is for a frame of 64 draws.
        for (int i = 0; i < kDrawsPerFrame; ++i)
        {
            s.device->SetBlendState(s.blend, 0.0f);
            s.device->SetDepthState(s.depth);
            s.device->SetRasterState(s.raster);
            s.device->SetFFLighting(false, false, 0);
            s.device->SetMaterial(kAmbient, kDiffuse, kBlack, kBlack, 0.5f);
            s.device->EnableFog(s.fog);
            s.device->SetColor(kColor);
            s.device->SetTexture(0, 0, 0, s.texture, kTexDim2D, 0.0f);
            // Comes after the setters and before the draw, because Draw calls the GL directly and
            // the device gets no other notice of it.
            s.device->BeforeDrawCall(false);
            s.Draw();
        }
        GLES2().glFinish();
    }
}

void FixedFunctionDrawsRawGL(benchmark::State& state)
{
    DrawSetupGLES& s = Setup();
    if (s.device == nullptr)
    {
        state.SkipWithError("no ES 1.1 context");
        return;
    }
    GLESFunctions& gl = GLES2();
    for (auto _ : state)
    {
        for (int i = 0; i < kDrawsPerFrame; ++i)
        {
            // From here to the draw, 31 state calls are sent each time, 1984 per frame. The values
            // repeat those given to the device in the other benchmark; change them in both places.
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            gl.glEnable(GL_BLEND);
            gl.glDisable(GL_ALPHA_TEST);
            gl.glDepthFunc(GL_LEQUAL);
            gl.glEnable(GL_DEPTH_TEST);
            gl.glDepthMask(GL_TRUE);
            gl.glCullFace(GL_BACK);
            gl.glEnable(GL_CULL_FACE);
            gl.glPolygonOffset(0, 0);
            gl.glDisable(GL_POLYGON_OFFSET_FILL);
            gl.glDisable(GL_LIGHTING);
            gl.glDisable(GL_COLOR_MATERIAL);
            gl.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kAmbient);
            gl.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kDiffuse);
            gl.glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kBlack);
            gl.glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, kBlack);
            // GL shininess runs from 0 to 128, so 64 is the counterpart of the 0.5 passed to
            // SetMaterial.
            gl.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 64.0f);
            // The mode is an enum, which the fixed-point call takes as it is, without scaling by
            // 65536.
            gl.glFogx(GL_FOG_MODE, GL_LINEAR);
            gl.glEnable(GL_FOG);
            gl.glFogf(GL_FOG_START, s.fog.start);
            gl.glFogf(GL_FOG_END, s.fog.end);
            gl.glFogf(GL_FOG_DENSITY, s.fog.density);
            gl.glFogfv(GL_FOG_COLOR, s.fog.color);
            gl.glColor4f(kColor[0], kColor[1], kColor[2], kColor[3]);
            gl.glActiveTexture(GL_TEXTURE0);
            gl.glEnable(GL_TEXTURE_2D);
            gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(s.texture));
            gl.glMatrixMode(GL_TEXTURE);
            gl.glLoadIdentity();
            // The matrix mode is context state: left on the texture matrix, later matrix calls
            // would change the wrong one.
            gl.glMatrixMode(GL_MODELVIEW);
            s.Draw();
        }
        gl.glFinish();
    }
    // The calls above went past the device, so what it remembers of the GL state may no longer
    // hold. This makes it start afresh before another benchmark uses it.
    s.device->InvalidateState();
}
} // namespace

BENCHMARK(FixedFunctionDrawsMirel)->Name("FixedFunctionDraws@mirel")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(FixedFunctionDrawsRawGL)->Name("FixedFunctionDraws@rawgl")->Repetitions(5)->ReportAggregatesOnly(true);
