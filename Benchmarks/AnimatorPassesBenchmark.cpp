// One Animator pass's work over n Animators: each evaluates its state machine, two blended clips
// and its root motion ("evaluate"), and a humanoid also retargets, solves and writes back its
// pose ("humanoid"). "@mirel" runs one job per Animator on the engine's job scheduler with one
// worker per processor but one, "@mirel0" with no workers (all on the calling thread), "@tbb"
// calls the same functions from tbb::parallel_for.
#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>

#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Animation/motivar/AnimatorRecords.h"
#include "Runtime/Animation/motivar/ClipEvaluation.h"
#include "Runtime/Animation/motivar/ControllerEvaluation.h"
#include "Runtime/Animation/motivar/HumanApply.h"
#include "Runtime/Animation/motivar/MirelMotivarAllocator.h"
#include "Runtime/Utilities/JobScheduler.h"
#include "Tests/Animation/MotivarConstantBuilder.h"

using namespace motivar;

namespace
{
// One Animator's records, made and bound as the Animator makes them.
struct Records
{
    // The constants and the allocator are kept by reference and must outlive this object. What is
    // created here belongs to it alone, so separate Records can be evaluated at the same time.
    Records(const ControllerConstant& controller, const AvatarConstant& avatar, ClipMuscleConstant* clip, memory::Allocator& a)
        : controller(controller), avatar(avatar), allocator(a)
    {
        input = CreateAvatarInput(avatar, a);
        output = CreateAvatarOutput(avatar, a);
        memory = CreateAvatarMemory(avatar, a);
        workspace = CreateAvatarWorkspace(avatar, a);
        // The evaluation calls receive only the avatar's workspace and memory, so the controller's
        // workspace and memory have to be linked into them here.
        workspace->m_ControllerWorkspace = CreateControllerWorkspace(controller, avatar, a);
        controllerMemory = CreateControllerMemory(controller, avatar, a);
        memory->m_ControllerMemory = controllerMemory;
        clips = CreateAnimatorClipTable(controller, a);
        clipMemories = CreateAnimatorClipMemoryTable(controller, a);
        controllerMemory->m_LayerWeights[0] = 1.0f;
        // One slot for each of the two children of the blend tree that Scene builds. Both use the
        // same clip constant, but each has its own memory and output. A change to the tree's child
        // count must be matched here and in the destructor.
        for (uint32_t m = 0; m < 2; ++m)
        {
            clips->m_Layers[0][m].m_Constant = clip;
            clipMemories->m_Layers[0][m] = CreateClipMemory(*clip, false, nullptr, a);
            // Spreads the curves over bindings: curves 0 to 3 get {1, 0}, {2, 1}, {1, 2} and {2,
            // 0}, and the pattern repeats after six.
            for (uint32_t c = 0; c < clip->m_Clip->GetCurveCount(); ++c)
                clipMemories->m_Layers[0][m]->curveMemory->m_Bindings[c] = CurveBinding{int32_t(1 + c % 2), int32_t(c % 3)};
            workspace->m_ControllerWorkspace->m_LayerClipOutputs[0][m] = CreateClipOutput(*clip, a);
        }
        // Set once, as a 60 Hz frame; the jobs reuse this input on every pass.
        input->m_DeltaTime = 1.0f / 60.0f;
    }
    // Frees from the inside out: the clip memories and outputs are reached through the tables and
    // the controller workspace, and that workspace through the avatar's, so each holder goes after
    // what it leads to. The clip, avatar and controller constants are shared and stay.
    ~Records()
    {
        for (uint32_t m = 0; m < 2; ++m)
        {
            DestroyClipMemory(clipMemories->m_Layers[0][m], allocator);
            DestroyClipOutput(workspace->m_ControllerWorkspace->m_LayerClipOutputs[0][m], allocator);
        }
        DestroyAnimatorClipMemoryTable(clipMemories, allocator);
        DestroyAnimatorClipTable(clips, allocator);
        DestroyControllerMemory(controllerMemory, allocator);
        DestroyControllerWorkspace(workspace->m_ControllerWorkspace, allocator);
        DestroyAvatarWorkspace(workspace, allocator);
        DestroyAvatarMemory(memory, allocator);
        DestroyAvatarOutput(output, allocator);
        DestroyAvatarInput(input, allocator);
    }
    const ControllerConstant& controller;
    const AvatarConstant& avatar;
    memory::Allocator& allocator;
    AvatarInput* input;
    AvatarOutput* output;
    AvatarMemory* memory;
    AvatarWorkspace* workspace;
    ControllerMemory* controllerMemory;
    AnimatorClipTable* clips;
    AnimatorClipMemoryTable* clipMemories;
};

// Has the JobFunction form, so the scheduler and TBB can run the same code. The steps hand their
// results on through the Records alone, and so must keep this order; one Records must not be in
// two jobs at once.
int EvaluateJob(void* data)
{
    Records& r = *static_cast<Records*>(data);
    EvaluateStateMachines(r.avatar, *r.input, *r.output, *r.memory, *r.workspace, r.controller);
    EvaluateLayers(r.avatar, *r.input, *r.output, *r.memory, *r.workspace, r.controller, *r.clips, *r.clipMemories);
    IntegrateRootMotion(r.avatar, *r.input, *r.output, *r.memory, *r.workspace);
    return 0;
}

// Runs the whole evaluate pass first, because the human steps continue from the output and
// workspace it filled. The humanoid timings therefore contain the evaluate work.
int HumanoidJob(void* data)
{
    EvaluateJob(data);
    Records& r = *static_cast<Records*>(data);
    ApplyHumanPose(r.avatar, *r.input, *r.output, *r.memory, *r.workspace, &r.controller);
    ApplyHumanIK(r.avatar, *r.input, *r.output, *r.memory, *r.workspace, &r.controller);
    ApplyHumanToAvatar(r.avatar, *r.input, *r.output, *r.memory, *r.workspace, &r.controller);
    return 0;
}

struct Scene
{
    explicit Scene(bool humanoid, int count) : allocator(kMemAnimation)
    {
        Human* human = humanoid ? b.MakeHuman() : nullptr;
        // Without a human, a chain of three nodes: node 0 is the root (parent -1), 1 hangs from 0
        // and 2 from 1.
        std::vector<int32_t> parents = {-1, 0, 1};
        if (human)
        {
            // Copies the human skeleton's hierarchy, giving the avatar the same node count and
            // order. The shared pose and the index table below depend on that match.
            parents.clear();
            for (uint32_t i = 0; i < human->m_Skeleton->m_Count; ++i)
                parents.push_back(human->m_Skeleton->m_Node[i].m_ParentId);
        }
        avatar = b.MakeAvatar(b.MakeSkeleton(parents), human);
        if (human)
        {
            // The avatar's default pose can serve as the human's, since both skeletons have the
            // same nodes in the same order.
            human->m_SkeletonPose = avatar->m_DefaultPose.Get();
            std::vector<int32_t> table;
            // An identity table: human node i is avatar node i.
            for (size_t i = 0; i < parents.size(); ++i)
                table.push_back(int32_t(i));
            avatar->m_HumanSkeletonIndexCount = uint32_t(table.size());
            avatar->m_HumanSkeletonIndexArray = b.Array(table);
        }
        clip = b.DenseClip({{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.5f, 0.25f, 0.5f}, {0.0f, 1.0f, 0.5f, 0.0f}}, 2.0f);
        // Has to be in place before the Records loop, which creates clip memories and outputs from
        // this clip.
        if (human)
            clip->m_IndexArray[kBodyDoFSlot] = 3;
        controller = b.MakeController({b.Layer(0)}, {b.StateMachine({b.State(b.Make1dTree("Blend", {0.0f, 1.0f}, {1.0f, 1.0f}), 0, {})})},
                                      b.MakeParameters({{"Blend", kFloatType}}));
        // A value between the thresholds 0 and 1 keeps both children in the blend; at either end
        // one clip would be enough. It is set before the Records are made, as their controller
        // memory is created from this controller.
        controller->m_DefaultValues->m_FloatValues[0] = 0.3f;
        for (int i = 0; i < count; ++i)
            records.emplace_back(new Records(*controller, *avatar, clip, allocator));
    }
    // Declaration order matters: members are destroyed in reverse, so the records go first, while
    // the allocator they free into and the constants they refer to still exist.
    MotivarConstantBuilder b;
    MirelMotivarAllocator allocator;
    AvatarConstant* avatar = nullptr;
    ControllerConstant* controller = nullptr;
    ClipMuscleConstant* clip = nullptr;
    std::vector<std::unique_ptr<Records> > records;
};

// Scene and scheduler are built before the timed loop, so neither record creation nor thread
// start-up is measured. The scheduler, declared last, is destroyed before the records its jobs
// used.
void RunOnScheduler(benchmark::State& state, bool humanoid, int workers)
{
    Scene scene(humanoid, int(state.range(0)));
    JobScheduler scheduler(workers, 4);
    const JobFunction job = humanoid ? &HumanoidJob : &EvaluateJob;
    for (auto _ : state)
    {
        // The group is opened with the number of jobs to expect, which must equal the number
        // submitted below.
        const int group = scheduler.BeginGroup(int(scene.records.size()));
        for (auto& r : scene.records)
            scheduler.SubmitJob(group, job, r.get(), nullptr);
        // Ends the pass before the next begins; otherwise two jobs could work on the same Records.
        scheduler.WaitForGroup(group);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void RunOnTbb(benchmark::State& state, bool humanoid)
{
    Scene scene(humanoid, int(state.range(0)));
    const JobFunction job = humanoid ? &HumanoidJob : &EvaluateJob;
    // parallel_for returns only when every index is done, which gives the same barrier between
    // passes as WaitForGroup. TBB may run several Animators in one task, where the scheduler gets
    // a job for each.
    for (auto _ : state)
        tbb::parallel_for(size_t(0), scene.records.size(), [&](size_t i) { job(scene.records[i].get()); });
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

int Workers() { return JobScheduler::WorkerCountForProcessorCount(int(std::thread::hardware_concurrency())); }

void EvaluateMirel(benchmark::State& state) { RunOnScheduler(state, false, Workers()); }
void EvaluateMirel0(benchmark::State& state) { RunOnScheduler(state, false, 0); }
void EvaluateTbb(benchmark::State& state) { RunOnTbb(state, false); }
void HumanoidMirel(benchmark::State& state) { RunOnScheduler(state, true, Workers()); }
void HumanoidMirel0(benchmark::State& state) { RunOnScheduler(state, true, 0); }
void HumanoidTbb(benchmark::State& state) { RunOnTbb(state, true); }
} // namespace

// Runs with 1, 10, 100 and 1000 Animators.
BENCHMARK(EvaluateMirel)->Name("evaluate@mirel")->RangeMultiplier(10)->Range(1, 1000);
BENCHMARK(EvaluateMirel0)->Name("evaluate@mirel0")->RangeMultiplier(10)->Range(1, 1000);
BENCHMARK(EvaluateTbb)->Name("evaluate@tbb")->RangeMultiplier(10)->Range(1, 1000);
BENCHMARK(HumanoidMirel)->Name("humanoid@mirel")->RangeMultiplier(10)->Range(1, 1000);
BENCHMARK(HumanoidMirel0)->Name("humanoid@mirel0")->RangeMultiplier(10)->Range(1, 1000);
BENCHMARK(HumanoidTbb)->Name("humanoid@tbb")->RangeMultiplier(10)->Range(1, 1000);
