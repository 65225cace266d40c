// Dynamic-geometry fill and static-batch submission through the ES 2.0 device (its generated
// fixed-function program, attribute cache and buffers) against raw GL issuing the same draws with
// a minimal program, on a 1x1 viewport so that submission, not rasterisation, is measured.
#include "Benchmarks/RawGLProgram.h"
#include "Platform/EAGL/EaglContext.h"
#include "Platform/EAGL/GLESFunctions.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "External/prismal/Library/ShaderParserTree.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Utilities/LogAssert.h"

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstring>
#include <vector>

namespace
{
// 256 quads make 1024 vertices and 1536 indices, well within 16-bit indices.
constexpr int kQuads = 256;     // per dynamic fill
constexpr int kMeshes = 64;     // per static batch
// With 64 meshes this gives 1024 vertices and 1536 indices per batch, 16 and 24 per mesh.
constexpr int kMeshQuads = 4;   // quads per batched mesh

void Silent(int, const char*, va_list) {}

// Three floats take bytes 0 to 11 and the colour bytes 12 to 15. The device's chunk, the static
// vertex buffer and the raw attribute pointers all rely on these offsets and on the stride of 16.
struct PackedVertex
{
    float position[3];
    uint8_t color[4];
};
static_assert(sizeof(PackedVertex) == 16, "the chunk layout of position and colour");

// Holds the same static geometry twice, in a device VBO and in raw GL buffers, along with the raw
// program and the quad indices for the dynamic case. Everything is valid only when ready is true.
struct Setup
{
    bool ready = false;
    GLuint program = 0;
    GLuint quadIndexBuffer = 0;
    ChannelAssigns channels;
    VBO* meshes = nullptr;
    GLuint rawVertexBuffer = 0;
    GLuint rawIndexBuffer = 0;
    // Kept after the upload because the batching benchmark hands the device a pointer into it for
    // every mesh.
    std::vector<uint16_t> meshIndices;

    Setup()
    {
        SetConsoleOutputCallback(&Silent);
        if (!EaglContext::IsDisplayAvailable())
            return;
        MainSurfaceSettings settings;
        settings.systemWidth = settings.systemHeight = 8;
        SetMainSurfaceSettings(settings);
        if (!InitializeGfxDevice())
            return;
        GLESFunctions& gl = GLES2();
        // The minimal program: positions are already in clip space and the colour passes straight
        // through, so there are no uniforms to set.
        const char* vs = "attribute vec4 p; attribute vec4 c; varying lowp vec4 v; "
                         "void main() { v = c; gl_Position = p; }";
        const char* fs = "varying lowp vec4 v; void main() { gl_FragColor = v; }";
        program = LinkRawProgram(gl, vs, fs, {"p", "c"});

        std::vector<uint16_t> quadIndices;
        // Six indices per quad, offset by four vertices each: quad 1 gives 5, 6, 4, 6, 7, 4. The
        // highest index is 255 * 4 + 3 = 1023.
        for (int q = 0; q < kQuads; ++q)
            for (int i : {1, 2, 0, 2, 3, 0})
                quadIndices.push_back(static_cast<uint16_t>(q * 4 + i));
        gl.glGenBuffers(1, &quadIndexBuffer);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexBuffer);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadIndices.size() * 2), quadIndices.data(),
                        GL_STATIC_DRAW);
        // Leaves no index buffer bound, since the device works on the same context and a bound
        // buffer would turn index pointers into offsets.
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelColor, kVertexCompColor);

        // kMeshes small meshes of kMeshQuads quads each, in one buffer.
        std::vector<PackedVertex> vertices;
        // Indices count from the start of the shared buffer, not from the mesh. Mesh 1 begins at
        // vertex 16, so its first quad is 16, 17, 18, 18, 17, 19. That lets any run of meshes be
        // drawn without rebinding or a base vertex.
        for (int m = 0; m < kMeshes; ++m)
            for (int q = 0; q < kMeshQuads; ++q)
            {
                const int first = static_cast<int>(vertices.size());
                // Bit 0 of the corner selects x and bit 1 selects y, so corner 2 lies at (0,
                // 0.01).
                for (int corner = 0; corner < 4; ++corner)
                    vertices.push_back(PackedVertex{{corner & 1 ? 0.01f : 0.0f, corner & 2 ? 0.01f : 0.0f, 0.0f},
                                                    {255, 255, 255, 255}});
                for (int i : {0, 1, 2, 2, 1, 3})
                    meshIndices.push_back(static_cast<uint16_t>(first + i));
            }
        VertexBufferData data;
        data.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        // The colour starts at byte 12, right after the three position floats in the same stream.
        data.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
        data.streams[0].channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
        data.streams[0].stride = sizeof(PackedVertex);
        data.buffer = reinterpret_cast<uint8_t*>(vertices.data());
        data.bufferSize = static_cast<int>(vertices.size() * sizeof(PackedVertex));
        data.vertexCount = static_cast<int>(vertices.size());
        GfxDevice& device = GetGfxDevice();
        meshes = device.CreateVBO();
        meshes->UpdateVertexData(data);
        IndexBufferData indices;
        indices.indices = meshIndices.data();
        indices.count = static_cast<int>(meshIndices.size());
        meshes->UpdateIndexData(indices);

        gl.glGenBuffers(1, &rawVertexBuffer);
        gl.glBindBuffer(GL_ARRAY_BUFFER, rawVertexBuffer);
        // Uploads the very bytes given to the device's VBO, 1024 * 16 = 16384 of them. The GL
        // copies them here, so the local vector may go when the constructor ends.
        gl.glBufferData(GL_ARRAY_BUFFER, data.bufferSize, data.buffer, GL_STATIC_DRAW);
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl.glGenBuffers(1, &rawIndexBuffer);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, rawIndexBuffer);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(meshIndices.size() * 2), meshIndices.data(),
                        GL_STATIC_DRAW);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        device.SetViewport(0, 0, 1, 1);
        // Set last, so an early return above leaves it false and the benchmarks skip.
        ready = true;
    }
};

// Built on first use and shared by the five benchmarks, which is why each raw one has to put the
// GL state back when it is done.
Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

// Writes all 1024 vertices, so out must have room for them. Both dynamic benchmarks call it inside
// the timed loop, and the cost of producing the data is therefore equal on each side.
void FillQuads(PackedVertex* out, int frame)
{
    for (int q = 0; q < kQuads; ++q)
        for (int corner = 0; corner < 4; ++corner)
        {
            PackedVertex& v = out[q * 4 + corner];
            // The shift repeats every eight frames: frame 9 moves x by 0.001, as frame 1 does. The
            // contents thus differ from one frame to the next while the geometry stays within
            // 0.017.
            v.position[0] = (corner & 1 ? 0.01f : 0.0f) + static_cast<float>(frame & 7) * 0.001f;
            v.position[1] = corner & 2 ? 0.01f : 0.0f;
            v.position[2] = 0.0f;
            v.color[0] = v.color[1] = v.color[2] = v.color[3] = 255;
        }
}

void DynamicGeometryFillMirel(benchmark::State& state)
{
    Setup& setup = TheSetup();
    if (!setup.ready)
    {
        state.SkipWithError("no EGL display");
        return;
    }
    DynamicVBO& dynamic = GetGfxDevice().GetDynamicVBO();
    // Position and colour only, which is what makes the chunk's vertices match PackedVertex.
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    int frame = 0;
    for (auto _ : state)
    {
        void* vertices = nullptr;
        // Asks for 1024 vertices and no indices, hence the 0 and the null index pointer: in quad
        // mode the caller supplies only corners. A refused chunk ends the benchmark with an error.
        if (!dynamic.GetChunk(mask, kQuads * 4, 0, DynamicVBO::kDrawQuads, &vertices, nullptr))
        {
            state.SkipWithError("no chunk");
            return;
        }
        FillQuads(static_cast<PackedVertex*>(vertices), frame++);
        // The order is get, fill, release, draw. The release states how much was really written,
        // here the full 1024 vertices and no indices.
        dynamic.ReleaseChunk(kQuads * 4, 0);
        dynamic.DrawChunk(setup.channels);
        GLES2().glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}

void DynamicGeometryFillRawGL(benchmark::State& state)
{
    Setup& setup = TheSetup();
    if (!setup.ready)
    {
        state.SkipWithError("no EGL display");
        return;
    }
    GLESFunctions& gl = GLES2();
    std::vector<PackedVertex> vertices(kQuads * 4);
    int frame = 0;
    for (auto _ : state)
    {
        FillQuads(vertices.data(), frame++);
        gl.glUseProgram(setup.program);
        // With no array buffer bound, the attribute pointers below are addresses in the client's
        // vector; with one bound they would be read as offsets into it.
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, setup.quadIndexBuffer);
        gl.glEnableVertexAttribArray(0);
        gl.glEnableVertexAttribArray(1);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(PackedVertex), vertices[0].position);
        // GL_TRUE maps the bytes to 0..1, so 255 arrives in the shader as 1.0.
        gl.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(PackedVertex), vertices[0].color);
        // The null pointer is offset 0 in the bound index buffer. 256 quads * 6 = 1536 indices.
        gl.glDrawElements(GL_TRIANGLES, kQuads * 6, GL_UNSIGNED_SHORT, nullptr);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl.glFinish();
    }
    // The device's attribute cache must not believe arrays this benchmark left enabled are off.
    gl.glDisableVertexAttribArray(0);
    gl.glDisableVertexAttribArray(1);
    // The program and the buffer bindings were also changed past the device, so all of its
    // remembered state is dropped, not just the arrays.
    GetGfxDevice().InvalidateState();
    state.SetItemsProcessed(state.iterations() * kQuads);
}

void StaticBatchMirel(benchmark::State& state)
{
    Setup& setup = TheSetup();
    if (!setup.ready)
    {
        state.SkipWithError("no EGL display");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int indicesPerMesh = kMeshQuads * 6;
    for (auto _ : state)
    {
        device.BeginStaticBatching(setup.channels, kPrimitiveTriangles);
        // Each mesh names its vertex range and the byte offset of its 16-bit indices. Mesh 1
        // starts at vertex 16 and byte 1 * 24 * 2 = 48, mesh 63 at vertex 1008 and byte 3024.
        for (int m = 0; m < kMeshes; ++m)
            device.StaticBatchMesh(static_cast<uint32_t>(m * kMeshQuads * 4), kMeshQuads * 4,
                                   setup.meshIndices.data(), static_cast<uint32_t>(m * indicesPerMesh * 2),
                                   indicesPerMesh);
        // Ends the batch and names the VBO whose vertices the gathered ranges refer to. The
        // identity matrix leaves the positions as they are.
        device.EndStaticBatching(*setup.meshes, identity, 0);
        GLES2().glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kMeshes);
}

// Sets everything the raw static draws need. Both raw variants call it once per iteration inside
// the timed loop, so its seven calls weigh equally on each.
void BindRawMeshes(const Setup& setup)
{
    GLESFunctions& gl = GLES2();
    gl.glUseProgram(setup.program);
    gl.glBindBuffer(GL_ARRAY_BUFFER, setup.rawVertexBuffer);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, setup.rawIndexBuffer);
    gl.glEnableVertexAttribArray(0);
    gl.glEnableVertexAttribArray(1);
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(PackedVertex), nullptr);
    // With an array buffer bound the pointer is an offset: 12 bytes, past the position.
    gl.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(PackedVertex), reinterpret_cast<void*>(12));
}

// Runs once after the timed loop. It undoes the arrays and bindings, then has the device forget
// its remembered state, which the raw calls bypassed.
void UnbindRawMeshes()
{
    GLESFunctions& gl = GLES2();
    gl.glDisableVertexAttribArray(0);
    gl.glDisableVertexAttribArray(1);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GetGfxDevice().InvalidateState();
}

// What batching saves: one draw call per mesh.
void StaticBatchRawGLSeparateDraws(benchmark::State& state)
{
    Setup& setup = TheSetup();
    if (!setup.ready)
    {
        state.SkipWithError("no EGL display");
        return;
    }
    GLESFunctions& gl = GLES2();
    const int indicesPerMesh = kMeshQuads * 6;
    for (auto _ : state)
    {
        BindRawMeshes(setup);
        // The offset is in bytes, two per index: mesh 2 starts at 2 * 24 * 2 = 96. The indices are
        // absolute, so the attribute pointers stay put between draws.
        for (int m = 0; m < kMeshes; ++m)
            gl.glDrawElements(GL_TRIANGLES, indicesPerMesh, GL_UNSIGNED_SHORT,
                              reinterpret_cast<void*>(static_cast<uintptr_t>(m * indicesPerMesh * 2)));
        gl.glFinish();
    }
    UnbindRawMeshes();
    state.SetItemsProcessed(state.iterations() * kMeshes);
}

// The floor: the batch's indices already concatenated in a GL buffer, one draw.
void StaticBatchRawGLOneDraw(benchmark::State& state)
{
    Setup& setup = TheSetup();
    if (!setup.ready)
    {
        state.SkipWithError("no EGL display");
        return;
    }
    GLESFunctions& gl = GLES2();
    for (auto _ : state)
    {
        BindRawMeshes(setup);
        // All 1536 indices at once. The meshes lie one after another in the buffer, so this draws
        // the same triangles as the 64 separate calls.
        gl.glDrawElements(GL_TRIANGLES, kMeshes * kMeshQuads * 6, GL_UNSIGNED_SHORT, nullptr);
        gl.glFinish();
    }
    UnbindRawMeshes();
    // Counts meshes, not draw calls, so the rate can be set beside those of the other two static
    // variants.
    state.SetItemsProcessed(state.iterations() * kMeshes);
}
} // namespace

// The sizes in these names are plain text: changing kQuads or kMeshes means changing the names
// too.
BENCHMARK(DynamicGeometryFillMirel)->Name("DynamicGeometryFill256Quads@mirel")->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(DynamicGeometryFillRawGL)->Name("DynamicGeometryFill256Quads@rawgl")->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(StaticBatchMirel)->Name("StaticBatch64Meshes@mirel")->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(StaticBatchRawGLSeparateDraws)->Name("StaticBatch64Meshes@rawgl_64draws")->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(StaticBatchRawGLOneDraw)->Name("StaticBatch64Meshes@rawgl_1draw")->Repetitions(3)->ReportAggregatesOnly(true);
