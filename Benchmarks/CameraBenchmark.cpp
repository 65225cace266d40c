// One camera's frame on the headless ES 2.0 device, through the engine's own classes: Camera::Cull,
// then Camera::Render with the forward loop (queue building, light culling and ranking, the pass
// sort, material set-up and one quad per visible object).
//   CameraFrame@mirel  - renderers whose Render is empty, so only the CPU side of the camera counts;
//   CameraFrame@glm    - a GLM loop doing the same kinds of work by hand: spheres against six planes,
//                        one key per visible object, lights by distance, std::sort over the keys.
//   ForwardDraws@mirel - the same frame with every visible renderer drawing an immediate quad;
//   ForwardDraws@rawgl - raw GL issuing the same quads with one program and one matrix per draw.
// Counters: visible objects, ns per object or per draw, and GL calls per draw (counted in one
// extra frame outside the timed loop, by wrapping the GL table). Arguments: renderers, lights.
#include "Benchmarks/RawGLProgram.h"
#include "Platform/EAGL/EaglContext.h"
#include "Platform/EAGL/GLESFunctions.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Times one camera frame through the engine and through hand-written loops over boxes from the
// same seeded generator. DeviceReady has to succeed before an engine scene is built or GL is
// called. EngineScene then creates the objects, its Frame culls and renders, and its destructor
// takes everything down again. GLCallCounter replaces the global GL table for one more frame after
// the timed loop, so the counting wrappers do not slow the measured frames. Planes gives the
// reference loops their visibility test, and Arguments gives every benchmark the same sizes.
void Silent(int, const char*, va_list) {}

// Counts every call through the GL table while alive.
class GLCallCounter
{
public:
    // Saves the table, then points every entry at its counting twin, which forwards through the
    // saved copy. Saving has to come first. Keep one counter alive at a time: a second would save
    // the twins as the originals, and each would then call itself without end.
    GLCallCounter()
    {
        s_Original = GLES2();
        s_Calls = 0;
#define MIREL_GLES2_FUNCTION(ret, name, params, args) GLES2().name = &Count_##name;
#include "Platform/EAGL/GLESFunctionList.h"
#undef MIREL_GLES2_FUNCTION
    }
    ~GLCallCounter() { GLES2() = s_Original; }
    GLCallCounter(const GLCallCounter&) = delete;
    GLCallCounter& operator=(const GLCallCounter&) = delete;
    static uint64_t Calls() { return s_Calls; }

private:
// The function list is included a second time to define one twin per entry. Returning the result
// of a void call is legal C++, so one macro body serves void and value functions alike.
#define MIREL_GLES2_FUNCTION(ret, name, params, args)                                                                  \
    static ret GL_APIENTRY Count_##name params                                                                         \
    {                                                                                                                  \
        ++s_Calls;                                                                                                     \
        return s_Original.name args;                                                                                   \
    }
#include "Platform/EAGL/GLESFunctionList.h"
#undef MIREL_GLES2_FUNCTION
    static inline GLESFunctions s_Original;
    // A plain integer, so the count holds only while GL is called from one thread.
    static inline uint64_t s_Calls = 0;
};

// A renderer with fixed bounds and one material. Its transform data is filled in once by the
// constructor and the box never moves, so the update hooks have nothing to do.
class BoxRenderer : public BaseRenderer
{
public:
    BoxRenderer(const AABB& box, int material, bool draws) : BaseRenderer(::kRendererMesh), m_Material(material), m_Draws(draws)
    {
        // The local box is centred on the origin and the matrix carries the translation, so local
        // bounds moved by the matrix equal the world bounds.
        m_TransformInfo.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), box.GetExtent());
        m_TransformInfo.worldAABB = box;
        m_TransformInfo.worldMatrix.SetTranslate(box.GetCenter());
    }
    // Emits a 1 x 1 quad in local space whatever the box's extent, so box size affects culling but
    // not the geometry drawn.
    void Render(int, const ChannelAssigns&) override
    {
        if (!m_Draws)
            return;
        GfxDevice& device = GetGfxDevice();
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateVertex(-0.5f, -0.5f, 0.0f);
        device.ImmediateVertex(-0.5f, 0.5f, 0.0f);
        device.ImmediateVertex(0.5f, 0.5f, 0.0f);
        device.ImmediateVertex(0.5f, -0.5f, 0.0f);
        device.ImmediateEnd();
    }
    void UpdateTransformInfo() override {}
    void SendWillRenderObject() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    // Gives the material's instance ID, not a pointer. The material must outlive the renderer's
    // use in the scene.
    int32_t GetMaterialPPtr(int) const override { return m_Material; }

private:
    int m_Material;
    bool m_Draws;
};

struct Box
{
    glm::vec3 center, half;
};

// Boxes in front of a camera at the origin, about three in four inside its view.
std::vector<Box> MakeBoxes(int count)
{
    // The fixed seed makes each call with the same count return the same boxes, which is what lets
    // separate benchmarks be compared.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> lateral(-20.0f, 20.0f), depth(5.0f, 60.0f), extent(0.2f, 1.5f);
    std::vector<Box> boxes;
    for (int i = 0; i < count; ++i)
        boxes.push_back({glm::vec3(lateral(random), lateral(random) * 0.4f, depth(random)),
                         glm::vec3(extent(random), extent(random), extent(random))});
    return boxes;
}

// xyz is the position and w the range, 12 for every light. The seed is fixed here too.
std::vector<glm::vec4> MakeLights(int count)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> lateral(-15.0f, 15.0f), depth(5.0f, 60.0f);
    std::vector<glm::vec4> lights;
    for (int i = 0; i < count; ++i)
        lights.push_back(glm::vec4(lateral(random), 2.0f, depth(random), 12.0f));
    return lights;
}

struct Device
{
    bool ready = false;
    Device()
    {
        SetConsoleOutputCallback(&Silent);
        // Leaves ready false, and the benchmarks that need the device then skip with an error.
        if (!EaglContext::IsDisplayAvailable())
            return;
        InitializeGraphicsCaps();
        MainSurfaceSettings settings;
        settings.systemWidth = settings.systemHeight = 8;
        SetMainSurfaceSettings(settings);
        ready = InitializeGfxDevice();
    }
};

// Set-up runs once, on the first call, and a failure is remembered as well: later calls return the
// same answer without trying again.
bool DeviceReady()
{
    static Device device;
    return device.ready;
}

// Renderers, lights and a camera in the engine's scene; undone at the end of a benchmark.
class EngineScene
{
public:
    // Managers that already exist are kept, as the library may run a benchmark function several
    // times in one process. The renderer scene and LOD manager are made anew each time because the
    // destructor destroys them.
    EngineScene(const std::vector<Box>& boxes, const std::vector<glm::vec4>& lights, bool draws)
    {
        StartObjectModel();
        if (GetGameManagerIfExists(kScriptMapper) == nullptr)
            SetGameManager(kScriptMapper,
                           Object::Produce(ScriptMapper::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        CreateRendererScene();
        CreateLODGroupManager();
        if (GetRenderManagerPtr() == nullptr)
            SetGameManager(kRenderManager, Object::Produce(RenderManager::GetClassIDStatic(), 0, kMemManager,
                                                           kCreateObjectDefault));
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 8.0f, 8.0f));

        m_Shader = static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
        m_Shader->SetText("Shader \"Bench/Plain\" { SubShader { Pass { Color (1,1,1,1) } } }");
        // Eight materials, so that the pass sort has material keys to order by.
        for (int i = 0; i < 8; ++i)
            m_Materials.push_back(Material::CreateMaterial(m_Shader, 0));

        for (size_t i = 0; i < boxes.size(); ++i)
        {
            const AABB box(Vector3f(boxes[i].center.x, boxes[i].center.y, boxes[i].center.z),
                           Vector3f(boxes[i].half.x, boxes[i].half.y, boxes[i].half.z));
            // Materials are dealt out in turn, so box 9 gets material 1. The GLM loop's i % 8
            // follows the same pattern.
            m_Renderers.emplace_back(new BoxRenderer(box, m_Materials[i % m_Materials.size()]->GetInstanceID(), draws));
            GetRendererScene().AddRenderer(*m_Renderers.back());
        }
        for (size_t i = 0; i < lights.size(); ++i)
        {
            GameObject& gameObject = NewObject(Vector3f(lights[i].x, lights[i].y, lights[i].z));
            Light* light = static_cast<Light*>(AddComponent(gameObject, Light::GetClassIDStatic()));
            // Reset comes before the setters, which would otherwise be overwritten by the
            // defaults. The object is activated once the light is complete.
            light->Reset();
            light->SetType(kLightPoint);
            light->SetRange(lights[i].w);
            // Each light is a little stronger than the one before: 0.5, 0.55 and so on up to 0.85
            // for the eighth.
            light->SetIntensity(0.5f + 0.05f * float(i));
            gameObject.Activate();
        }
        GameObject& cameraObject = NewObject(Vector3f(0.0f, 0.0f, 0.0f));
        m_Camera = static_cast<Camera*>(AddComponent(cameraObject, Camera::GetClassIDStatic()));
        // The same far distance as in Projection, so neither side culls boxes by depth that the
        // other keeps.
        m_Camera->SetFar(500.0f);
        cameraObject.Activate();
    }
    // Takes things down against their dependencies: game objects newest first, then materials
    // before the shader they were made from, and the renderer scene before the renderers it refers
    // to.
    ~EngineScene()
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectHighLevel(*it, true);
        for (Material* material : m_Materials)
            DestroySingleObject(material);
        DestroySingleObject(m_Shader);
        // The scene goes with its nodes; the renderers are only referenced by it.
        DestroyLODGroupManager();
        DestroyRendererScene();
        m_Renderers.clear();
    }

    // Render draws from the visible set that Cull has just built, so the order matters. Visible
    // reports that same set and needs a Frame to have run.
    void Frame()
    {
        Camera::Cull(*m_Camera);
        Camera::Render(*m_Camera, kRenderFlagSetRenderTarget, nullptr, "");
    }
    size_t Visible() { return m_Camera->GetVisibleNodes().size(); }

private:
    // Makes an object with a Transform and records it for the destructor. It is returned inactive:
    // the caller adds its components and then calls Activate.
    GameObject& NewObject(const Vector3f& position)
    {
        GameObject* gameObject =
            static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->Reset();
        AddComponent(*gameObject, Transform::GetClassIDStatic());
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        m_Objects.push_back(gameObject);
        return *gameObject;
    }

    Shader* m_Shader = nullptr;
    std::vector<Material*> m_Materials;
    std::vector<std::unique_ptr<BoxRenderer>> m_Renderers;
    std::vector<GameObject*> m_Objects;
    Camera* m_Camera = nullptr;
};

void EngineFrame(benchmark::State& state, bool draws)
{
    if (!DeviceReady())
    {
        state.SkipWithError("no headless display");
        return;
    }
    EngineScene scene(MakeBoxes(int(state.range(0))), MakeLights(int(state.range(1))), draws);
    for (auto _ : state)
        scene.Frame();
    uint64_t calls;
    {
        // The scope puts the real GL table back before the counters are worked out and the scene
        // is destroyed.
        GLCallCounter counter;
        scene.Frame();
        calls = GLCallCounter::Calls();
    }
    // At least 1, so an empty view does not divide by zero.
    const double visible = double(std::max<size_t>(scene.Visible(), 1));
    state.counters["visible"] = double(scene.Visible());
    // The rate is items times iterations over total time, and the inversion turns it into time per
    // item. With 750 visible objects and a 1.5 ms frame that is 500,000 a second, hence 2
    // microseconds each.
    state.counters[draws ? "ns/draw" : "ns/object"] =
        benchmark::Counter(visible, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["GL/draw"] = double(calls) / visible;
}

void CameraFrameMirel(benchmark::State& state) { EngineFrame(state, false); }
void ForwardDrawsMirel(benchmark::State& state) { EngineFrame(state, true); }

// A 60 degree square view from 0.3 to 500. GLM expects the angle in radians.
const glm::mat4& Projection()
{
    static const glm::mat4 m = glm::perspective(glm::radians(60.0f), 1.0f, 0.3f, 500.0f);
    return m;
}

// Six inward-facing planes taken from the combined matrix: a point is inside when its dot product
// with xyz, plus w, is not negative.
struct Planes
{
    glm::vec4 p[6];
    Planes()
    {
        // Looking down +z: the view flips z.
        const glm::mat4 m = Projection() * glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f));
        for (int i = 0; i < 6; ++i)
        {
            // Planes come in pairs, 0 and 1 for x, 2 and 3 for y, 4 and 5 for z, with the even one
            // on the side where the coordinate equals -w.
            const int axis = i / 2;
            const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
            for (int c = 0; c < 4; ++c)
                p[i][c] = m[c][3] + sign * m[c][axis];
            // With a unit normal the plane equation gives a true distance, which the sphere tests
            // can compare with a radius.
            p[i] /= glm::length(glm::vec3(p[i]));
        }
    }
};

struct Key
{
    uint64_t key; // queue, material, then depth
    int object;
};

// Does by hand what a camera frame needs: cull, choose and rank lights per object, then build and
// sort keys. The vectors live outside the loop and are only cleared inside it, so they keep their
// memory between iterations.
void CameraFrameGlm(benchmark::State& state)
{
    const std::vector<Box> boxes = MakeBoxes(int(state.range(0)));
    const std::vector<glm::vec4> lights = MakeLights(int(state.range(1)));
    const Planes planes;
    std::vector<int> visible;
    std::vector<Key> keys;
    std::vector<std::pair<float, int>> candidates;
    std::vector<int> picked;
    visible.reserve(boxes.size());
    keys.reserve(boxes.size());
    // Worst case: every light reaches every box.
    picked.reserve(boxes.size() * lights.size());
    for (auto _ : state)
    {
        visible.clear();
        keys.clear();
        picked.clear();
        for (int i = 0; i < int(boxes.size()); ++i)
        {
            const Box& b = boxes[size_t(i)];
            // Radius of the sphere around the whole box: half extents 0.3, 0.4 and 1.2 give 1.3.
            const float radius = glm::length(b.half);
            bool inside = true;
            for (int p = 0; p < 6 && inside; ++p)
                inside = glm::dot(glm::vec3(planes.p[p]), b.center) + planes.p[p].w >= -radius;
            if (inside)
                visible.push_back(i);
        }
        for (int i : visible)
        {
            const Box& b = boxes[size_t(i)];
            candidates.clear();
            for (size_t l = 0; l < lights.size(); ++l)
            {
                const glm::vec3 position(lights[l]);
                const float range = lights[l].w;
                // The clamp finds the point of the box nearest the light. If the light is inside
                // the box the offset is zero and it always counts. With range 12, a nearest point
                // 9 away passes (81 against 144) and one 13 away does not (169).
                const glm::vec3 offset = glm::clamp(position, b.center - b.half, b.center + b.half) - position;
                if (glm::dot(offset, offset) > range * range)
                    continue;
                const glm::vec3 toCenter = b.center - position;
                // Ranks by squared distance to the centre relative to squared range: 6 away with
                // range 12 scores 36 / 144 = 0.25. Pairs compare by score first, so the light
                // index settles ties.
                candidates.push_back({glm::dot(toCenter, toCenter) / (range * range), int(l)});
            }
            std::sort(candidates.begin(), candidates.end());
            for (const auto& candidate : candidates)
                picked.push_back(candidate.second);
            // Squared distance from the camera at the origin. It is never negative, and the bits
            // of non-negative floats sort as integers in the same order as their values, so they
            // can serve as the low half of the key.
            const float distance = glm::dot(b.center, b.center);
            uint32_t depthBits;
            std::memcpy(&depthBits, &distance, sizeof depthBits);
            // The queue sits above bit 48, the material from bit 32 and depth below. Box 10 has
            // material 2, so it sorts after all of material 1 however near it is, and by distance
            // among its own.
            keys.push_back({(uint64_t(2000) << 48) | (uint64_t(i % 8) << 32) | depthBits, i});
        }
        std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& c) { return a.key < c.key; });
        benchmark::DoNotOptimize(keys.data());
        benchmark::DoNotOptimize(picked.data());
    }
    // visible still holds the last iteration's result, and every iteration culls the same boxes.
    const double count = double(std::max<size_t>(visible.size(), 1));
    state.counters["visible"] = double(visible.size());
    state.counters["ns/object"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same visible quads as ForwardDraws@mirel (culled once, outside the loop), drawn with one
// program, a matrix uniform per draw and client-side positions.
void ForwardDrawsRawGL(benchmark::State& state)
{
    if (!DeviceReady())
    {
        state.SkipWithError("no headless display");
        return;
    }
    const std::vector<Box> boxes = MakeBoxes(int(state.range(0)));
    const Planes planes;
    std::vector<glm::mat4> matrices;
    // The same sphere test as in CameraFrameGlm, run before timing starts, so the loop below does
    // no culling.
    for (const Box& b : boxes)
    {
        const float radius = glm::length(b.half);
        bool inside = true;
        for (int p = 0; p < 6 && inside; ++p)
            inside = glm::dot(glm::vec3(planes.p[p]), b.center) + planes.p[p].w >= -radius;
        if (inside)
            matrices.push_back(Projection() * glm::translate(glm::mat4(1.0f), b.center));
    }
    // This must stay a reference to the global table. A copy would bypass the counter's wrappers
    // and the GL count would come out as zero.
    GLESFunctions& gl = GLES2();
    const char* vs = "attribute vec4 p; uniform mat4 m; void main() { gl_Position = m * p; }";
    const char* fs = "void main() { gl_FragColor = vec4(1.0); }";
    const GLuint program = LinkRawProgram(gl, vs, fs, {"p"});
    const GLint matrix = gl.glGetUniformLocation(program, "m");
    // Corners run around the edge, so a four-vertex fan covers the quad. GL reads this array at
    // each draw, so it has to outlive the frames.
    const float quad[4][3] = {{-0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}};
    auto frame = [&]() {
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.glUseProgram(program);
        // With no buffer bound, the pointer given to glVertexAttribPointer is a client address.
        // With one bound it would be read as an offset into that buffer.
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl.glEnableVertexAttribArray(0);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, quad);
        for (const glm::mat4& m : matrices)
        {
            gl.glUniformMatrix4fv(matrix, 1, GL_FALSE, glm::value_ptr(m));
            gl.glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        }
        gl.glFlush();
    };
    for (auto _ : state)
        frame();
    uint64_t calls;
    {
        // A frame makes 6 fixed calls and 2 per draw, so 100 draws count 206 calls, or 2.06 per
        // draw.
        GLCallCounter counter;
        frame();
        calls = GLCallCounter::Calls();
    }
    gl.glDeleteProgram(program);
    const double visible = double(std::max<size_t>(matrices.size(), 1));
    state.counters["visible"] = double(matrices.size());
    state.counters["ns/draw"] =
        benchmark::Counter(visible, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["GL/draw"] = double(calls) / visible;
}

// Nine combinations. The order within Args matters, as the benchmarks read renderers from range(0)
// and lights from range(1).
void Arguments(benchmark::internal::Benchmark* benchmark)
{
    for (int renderers : {100, 1000, 5000})
        for (int lights : {1, 4, 8})
            benchmark->Args({renderers, lights});
}
} // namespace

// The text before the @ and the arguments together form the workload, so both sides of a pair need
// the same prefix and argument list to be compared. CameraFrame/1000/4, for example, gets one row
// from each.
BENCHMARK(CameraFrameMirel)->Name("CameraFrame@mirel")->Apply(Arguments);
BENCHMARK(CameraFrameGlm)->Name("CameraFrame@glm")->Apply(Arguments);
BENCHMARK(ForwardDrawsMirel)->Name("ForwardDraws@mirel")->Apply(Arguments);
BENCHMARK(ForwardDrawsRawGL)->Name("ForwardDraws@rawgl")->Apply(Arguments);
