// Sampling an Animation of N playing states over M bound Transforms (one position binding each):
// Animation::SampleAnimations, cached (N <= 32) or generic (N = 33, 40), against a plain loop that
// evaluates the same clip curves at the same times and writes the weighted sums into the same
// Transforms' positions.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Registration/ObjectModelStartup.h"

namespace
{
Transform* MakeObject(const std::string& name, Transform* parent)
{
    GameObject* gameObject = static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name.c_str());
    Transform* transform = static_cast<Transform*>(AddComponent(*gameObject, 4));
    if (parent)
        transform->SetParent(parent);
    gameObject->Activate();
    return transform;
}

AnimationCurve Line(float v0, float v1)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, v0, v1 - v0, v1 - v0));
    curve.AddKey(Keyframe(0.5f, (v0 + v1) * 0.5f, v1 - v0, v1 - v0));
    curve.AddKey(Keyframe(1.0f, v1, v1 - v0, v1 - v0));
    return curve;
}

// N clips, each moving every one of M children; all N states play on one layer with different
// weights and times.
struct Scene
{
    Transform* root = nullptr;
    Animation* animation = nullptr;
    std::vector<Transform*> children;
    std::vector<AnimationClip*> clips;
    std::vector<float> weights, times;

    Scene(int states, int bindings)
    {
        StartObjectModel();
        root = MakeObject("Root", nullptr);
        for (int j = 0; j < bindings; ++j)
            children.push_back(MakeObject("C" + std::to_string(j), root));
        animation = static_cast<Animation*>(AddComponent(*root->GetGameObject(), Animation::GetClassIDStatic()));
        animation->SetPlayAutomatically(false);
        Animation::Clips list;
        for (int k = 0; k < states; ++k)
        {
            AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            clip->SetName(("S" + std::to_string(100 + k)).c_str());
            for (int j = 0; j < bindings; ++j)
            {
                const std::string path = "C" + std::to_string(j);
                const char* lanes[] = {"m_LocalPosition.x", "m_LocalPosition.y", "m_LocalPosition.z"};
                for (int lane = 0; lane < 3; ++lane)
                {
                    const AnimationCurve curve = Line(float(k + lane), float(j - k));
                    clip->SetCurve(path, 4, PPtr<MonoScript>(), lanes[lane], &curve);
                }
            }
            clips.push_back(clip);
            list.push_back(PPtr<AnimationClip>(clip));
        }
        animation->SetClips(list);
        for (int k = 0; k < states; ++k)
        {
            AnimationState* state = animation->GetStateAtIndex(k);
            state->SetEnabled(true);
            state->SetWeightImmediate(0.5f + 0.01f * float(k), false);
            state->SetTime(0.1 + 0.02 * k);
        }
        animation->SampleAnimations(); // binds once, as the first frame would
        for (int k = 0; k < states; ++k)
        {
            weights.push_back(0.5f + 0.01f * float(k));
            times.push_back(float(0.1 + 0.02 * k));
        }
        // The plain loop's weights: normalised over the one layer, as the blend does.
        float total = 0.0f;
        for (float w : weights)
            total += w;
        for (float& w : weights)
            w /= total;
    }
};

Scene& SceneFor(int states, int bindings)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Scene>& scene = scenes[{states, bindings}];
    if (!scene)
        scene.reset(new Scene(states, bindings));
    return *scene;
}

void SampleMirel(benchmark::State& state)
{
    Scene& scene = SceneFor(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        scene.animation->SampleAnimations();
    benchmark::DoNotOptimize(scene.children.back()->GetLocalPosition());
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1));
}

void SamplePlain(benchmark::State& state)
{
    Scene& scene = SceneFor(int(state.range(0)), int(state.range(1)));
    const size_t states = scene.clips.size();
    for (auto _ : state)
    {
        for (size_t j = 0; j < scene.children.size(); ++j)
        {
            Vector3f sum(0.0f, 0.0f, 0.0f);
            for (size_t k = 0; k < states; ++k)
                sum += scene.clips[k]->GetPositionCurves()[j].curve.EvaluateClamp(scene.times[k]) * scene.weights[k];
            // Written through the Transform's field, as the blend writes through its bound address.
            *const_cast<Vector3f*>(&scene.children[j]->GetLocalPosition()) = sum;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1));
}

void Arguments(benchmark::internal::Benchmark* benchmark)
{
    for (int states : {1, 8, 32, 33, 40})
        for (int bindings : {10, 100, 500})
            benchmark->Args({states, bindings});
}
} // namespace

BENCHMARK(SampleMirel)->Name("Sample@mirel")->Apply(Arguments);
BENCHMARK(SamplePlain)->Name("Sample@plain")->Apply(Arguments);
