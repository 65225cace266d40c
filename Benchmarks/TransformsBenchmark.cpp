// World-matrix update of a 10,000-node hierarchy, flat (one root, 9,999 children) and deep (one
// chain). Each iteration moves the root, which invalidates every cache below it, then asks every
// node for its local-to-world matrix. The reference composes the same local TRS matrices with
// plain Matrix4x4f products over parent-ordered arrays.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Runtime/BaseClasses/Transform.h"

namespace
{
const int kNodeCount = 10000;

struct LocalPose
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

LocalPose PoseOf(int i)
{
    LocalPose pose;
    pose.position = Vector3f(0.01f * float(i % 17), 0.5f, -0.02f * float(i % 5));
    pose.rotation = AxisAngleToQuaternion(Normalize(Vector3f(1.0f, float(i % 3), 0.5f)), 0.001f * float(i % 31));
    // Mostly unit scale, as in scenes; every seventh node scaled.
    pose.scale = (i % 7 == 0) ? Vector3f(1.0f, 1.02f, 1.0f) : Vector3f(1.0f, 1.0f, 1.0f);
    return pose;
}

// Parent index of node i (-1 for the root).
int ParentOf(int i, bool deep)
{
    return i == 0 ? -1 : (deep ? i - 1 : 0);
}

class Hierarchy
{
public:
    explicit Hierarchy(bool deep)
    {
        for (int i = 0; i < kNodeCount; ++i)
        {
            std::unique_ptr<Transform> t(new Transform(kMemTransform, kCreateObjectDefault));
            t->Reset();
            LocalPose pose = PoseOf(i);
            t->SetLocalPosition(pose.position);
            t->SetLocalRotation(pose.rotation);
            t->SetLocalScale(pose.scale);
            int parent = ParentOf(i, deep);
            if (parent >= 0)
            {
                // Linked directly: SetParent's cycle check and pose bookkeeping would make set-up
                // quadratic in the depth.
                t->SetParentInternal(m_Nodes[size_t(parent)].get());
                m_Nodes[size_t(parent)]->GetChildrenInternal().push_back(Transform::TransformRef(t.get()));
            }
            m_Nodes.push_back(std::move(t));
        }
    }
    ~Hierarchy()
    {
        for (auto& node : m_Nodes)
        {
            node->GetChildrenInternal().clear();
            node->SetParentInternal(nullptr);
        }
    }

    float Update(float step)
    {
        m_Nodes[0]->SetLocalPosition(Vector3f(step, 0.0f, 0.0f));
        float sum = 0.0f;
        Matrix4x4f world;
        for (auto& node : m_Nodes)
        {
            node->CalculateTransformMatrix(world);
            sum += world[12];
        }
        return sum;
    }

private:
    std::vector<std::unique_ptr<Transform>> m_Nodes;
};

void WorldMatrixUpdateMirel(benchmark::State& state, bool deep)
{
    Hierarchy hierarchy(deep);
    float step = 0.0f;
    for (auto _ : state)
    {
        step += 0.001f;
        benchmark::DoNotOptimize(hierarchy.Update(step));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodeCount);
}

void WorldMatrixUpdatePlain(benchmark::State& state, bool deep)
{
    std::vector<LocalPose> poses;
    std::vector<int> parents;
    for (int i = 0; i < kNodeCount; ++i)
    {
        poses.push_back(PoseOf(i));
        parents.push_back(ParentOf(i, deep));
    }
    std::vector<Matrix4x4f> world(kNodeCount);
    float step = 0.0f;
    for (auto _ : state)
    {
        step += 0.001f;
        poses[0].position = Vector3f(step, 0.0f, 0.0f);
        float sum = 0.0f;
        Matrix4x4f local;
        for (int i = 0; i < kNodeCount; ++i)
        {
            local.SetTRS(poses[size_t(i)].position, poses[size_t(i)].rotation, poses[size_t(i)].scale);
            if (parents[size_t(i)] < 0)
                world[size_t(i)] = local;
            else
                MultiplyMatrices4x4(world[size_t(parents[size_t(i)])].GetPtr(), local.GetPtr(), world[size_t(i)].GetPtr());
            sum += world[size_t(i)][12];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodeCount);
}

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("WorldMatrixUpdate@mirel/flat", WorldMatrixUpdateMirel, false);
    benchmark::RegisterBenchmark("WorldMatrixUpdate@plain/flat", WorldMatrixUpdatePlain, false);
    benchmark::RegisterBenchmark("WorldMatrixUpdate@mirel/deep", WorldMatrixUpdateMirel, true);
    benchmark::RegisterBenchmark("WorldMatrixUpdate@plain/deep", WorldMatrixUpdatePlain, true);
    return true;
}();
} // namespace
