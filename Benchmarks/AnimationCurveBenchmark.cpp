// AnimationCurve::Evaluate at advancing and at random times against a plain evaluator (binary
// search and Hermite basis on every call), and the curve-ID lookup against google::dense_hash_set.
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationCurve.h"

#include <benchmark/benchmark.h>
#include <sparsehash/dense_hash_set>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{
// Keys lie at whole seconds 0 to keys - 1, added in ascending order, with values and slopes in
// [-1, 1). The fixed seed gives EvaluateMirel and EvaluatePlain the same curve for the same key
// count, though each builds its own.
AnimationCurve MakeCurve(int keys)
{
    AnimationCurve curve;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < keys; ++i)
        curve.AddKey(Keyframe(float(i), unit(random), unit(random), unit(random)));
    return curve;
}

// The plain form: the segment by binary search, then the Hermite basis.
float PlainEvaluate(const std::vector<Keyframe>& keys, float t)
{
    // The two end tests also protect the search below: past them t lies strictly between the first
    // and last key, so `right` is neither begin() nor end(). The vector must hold at least one
    // key.
    if (t <= keys.front().time)
        return keys.front().value;
    if (t >= keys.back().time)
        return keys.back().value;
    // Finds the first key later than t, so a time equal to a key's starts that key's segment: t =
    // 2 gives l = key 2, r = key 3 and s = 0, which yields l.value.
    const auto right = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
    const Keyframe& r = *right;
    const Keyframe& l = *(right - 1);
    const float dx = r.time - l.time;
    const float s = (t - l.time) / dx, s2 = s * s, s3 = s2 * s;
    // Slopes are per second, hence the factor dx. At s = 0.5 the four weights are 0.5, 0.125 * dx,
    // -0.125 * dx and 0.5.
    return (2 * s3 - 3 * s2 + 1) * l.value + (s3 - 2 * s2 + s) * dx * l.outSlope + (s3 - s2) * dx * r.inSlope + (3 * s2 - 2 * s3) * r.value;
}

std::vector<float> Times(int keys, bool advancing)
{
    std::vector<float> times(4096);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> any(0.0f, float(keys - 1));
    // Advancing times climb evenly and stop short of the last key. With 4 keys about 1365
    // successive times share a segment; with 1000 keys about four do.
    for (size_t i = 0; i < times.size(); ++i)
        times[i] = advancing ? float(keys - 1) * float(i) / float(times.size()) : any(random);
    return times;
}

void EvaluateMirel(benchmark::State& state, bool advancing)
{
    const AnimationCurve curve = MakeCurve(int(state.range(0)));
    const std::vector<float> times = Times(int(state.range(0)), advancing);
    for (auto _ : state)
        for (float t : times)
            benchmark::DoNotOptimize(curve.Evaluate(t));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(times.size()));
}

void EvaluatePlain(benchmark::State& state, bool advancing)
{
    const AnimationCurve curve = MakeCurve(int(state.range(0)));
    const std::vector<Keyframe> keys(curve.GetKeys().begin(), curve.GetKeys().end());
    const std::vector<float> times = Times(int(state.range(0)), advancing);
    for (auto _ : state)
        for (float t : times)
            benchmark::DoNotOptimize(PlainEvaluate(keys, t));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(times.size()));
}

void AdvancingMirel(benchmark::State& state) { EvaluateMirel(state, true); }
void AdvancingPlain(benchmark::State& state) { EvaluatePlain(state, true); }
void RandomMirel(benchmark::State& state) { EvaluateMirel(state, false); }
void RandomPlain(benchmark::State& state) { EvaluatePlain(state, false); }

std::vector<CurveID> MakeIDs(int count)
{
    std::vector<CurveID> ids;
    // The numbered field name makes the IDs distinct, although paths repeat after 37, so no
    // insertion meets a duplicate.
    for (int i = 0; i < count; ++i)
        ids.emplace_back("Root/Body" + std::to_string(i % 37), i % 3 == 0 ? 4 : 114, "m_Field" + std::to_string(i), PPtr<MonoScript>());
    return ids;
}

void CurveIDLookupMirel(benchmark::State& state)
{
    const std::vector<CurveID> ids = MakeIDs(int(state.range(0)));
    for (auto _ : state)
    {
        // Built afresh per iteration, so its construction and destruction are timed too, as for
        // the set below.
        CurveIDLookup lookup;
        for (const CurveID& id : ids)
            benchmark::DoNotOptimize(lookup.Insert(id));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void CurveIDDenseHashSet(benchmark::State& state)
{
    const std::vector<CurveID> ids = MakeIDs(int(state.range(0)));
    // dense_hash_set reserves two different key values that no inserted ID may equal; here only
    // the hash sets them apart. The empty key must be set before the first insertion.
    CurveID empty, deleted;
    deleted.hash = 1;
    for (auto _ : state)
    {
        google::dense_hash_set<CurveID, CurveIDHasher> set;
        set.set_empty_key(empty);
        set.set_deleted_key(deleted);
        // Makes room for the largest argument, 1024, so no run regrows the table while inserting;
        // the one-ID run pays for the same table.
        set.resize(1024);
        for (const CurveID& id : ids)
            benchmark::DoNotOptimize(set.insert(id));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
} // namespace

BENCHMARK(AdvancingMirel)->Name("CurveAdvancing@mirel")->Arg(4)->Arg(64)->Arg(1000);
BENCHMARK(AdvancingPlain)->Name("CurveAdvancing@plain")->Arg(4)->Arg(64)->Arg(1000);
BENCHMARK(RandomMirel)->Name("CurveRandom@mirel")->Arg(4)->Arg(64)->Arg(1000);
BENCHMARK(RandomPlain)->Name("CurveRandom@plain")->Arg(4)->Arg(64)->Arg(1000);
BENCHMARK(CurveIDLookupMirel)->Name("CurveIDLookup@mirel")->Arg(1)->Arg(32)->Arg(1024);
BENCHMARK(CurveIDDenseHashSet)->Name("CurveIDLookup@dense_hash_set")->Arg(1)->Arg(32)->Arg(1024);
