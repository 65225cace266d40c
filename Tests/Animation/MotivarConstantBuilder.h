// Test-only builder of Motivar constants (skeletons, humans, values, blend trees, state machines
// and clips): no shipped asset class carries them, so tests make them here. Everything lives in
// one chained allocator, so the offset pointers between records stay short; the constants live as
// long as the builder.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Animation/motivar/AnimatorConstants.h"
#include "Runtime/Animation/motivar/BlendTree.h"
#include "Runtime/Animation/motivar/ChainedAllocator.h"
#include "Runtime/Animation/motivar/ClipMuscleConstant.h"
#include "Runtime/Animation/motivar/Human.h"
#include "Runtime/Animation/motivar/RuntimeNameTable.h"
#include "Runtime/Animation/motivar/Skeleton.h"
#include "Runtime/Animation/motivar/StateMachine.h"
#include "Runtime/Animation/motivar/VectorMath.h"

// Turns plain vectors and numbers into linked constant records, built from the bottom up. Leaves
// go into trees, conditions into transitions, trees and transitions into states, states into
// machines, and machines and layers into a controller, so a callee's result is the next call's
// argument. The vectors passed in are scratch: Array and Pointers copy their contents into the
// shared allocator, and the matching count field is set beside them. Sizes and indices are not
// checked, so callers must keep them consistent.
class MotivarConstantBuilder
{
public:
    MotivarConstantBuilder() : m_Allocator(1u << 20) {}

    // Callers fill in the fields they need and leave the rest as T's construction set them. The
    // allocator keeps ownership, so the result must not be deleted.
    template<class T>
    T* New()
    {
        T* record = m_Allocator.Construct<T>(alignof(T));
        return record;
    }
    // Copies by assignment, element after element, so a T with pointer members goes through its
    // own assignment operator. Callers with an optional list skip this call when the list is
    // empty, which leaves the record's pointer as constructed.
    template<class T>
    T* Array(const std::vector<T>& values)
    {
        // Alignment is raised to at least 4: a one-byte type gets 4, while a type aligned to 16
        // keeps 16.
        T* array = m_Allocator.ConstructDefaultArray<T>(uint32_t(values.size()), alignof(T) < 4 ? 4 : alignof(T));
        for (size_t i = 0; i < values.size(); ++i)
            array[i] = values[i];
        return array;
    }
    // An offset pointer is relative to where it is stored, so the array is placed first and its
    // elements are then assigned where they will stay.
    template<class T>
    OffsetPtr<T>* Pointers(const std::vector<T*>& targets)
    {
        OffsetPtr<T>* array = m_Allocator.ConstructDefaultArray<OffsetPtr<T> >(uint32_t(targets.size()));
        for (size_t i = 0; i < targets.size(); ++i)
            array[i] = targets[i];
        return array;
    }

    // parents[i] < i; ids default to 100 + i; axes (optional) per node index, -1 for none.
    motivar::Skeleton* MakeSkeleton(const std::vector<int32_t>& parents, std::vector<uint32_t> ids = {},
                                    const std::vector<motivar::Axes>& axes = {}, const std::vector<int32_t>& axesOfNode = {})
    {
        motivar::Skeleton* skeleton = New<motivar::Skeleton>();
        skeleton->m_Count = uint32_t(parents.size());
        std::vector<motivar::SkeletonNode> nodes(parents.size());
        for (size_t i = 0; i < parents.size(); ++i)
        {
            nodes[i].m_ParentId = parents[i];
            // A short axesOfNode is allowed: nodes past its end get -1, as if they had no axes.
            nodes[i].m_AxesId = i < axesOfNode.size() ? axesOfNode[i] : -1;
        }
        // Three nodes get ids 100, 101 and 102. Ids that are passed in must number one per node,
        // because m_Count comes from parents alone.
        if (ids.empty())
            for (size_t i = 0; i < parents.size(); ++i)
                ids.push_back(uint32_t(100 + i));
        skeleton->m_Node = Array(nodes);
        skeleton->m_ID = Array(ids);
        skeleton->m_AxesCount = uint32_t(axes.size());
        if (!axes.empty())
            skeleton->m_AxesArray = Array(axes);
        return skeleton;
    }

    // An empty list gives a valid constant with count 0 and no array, which MakeController relies
    // on when it has no parameters.
    motivar::ValueArrayConstant* MakeValues(const std::vector<motivar::ValueConstant>& entries)
    {
        motivar::ValueArrayConstant* constant = New<motivar::ValueArrayConstant>();
        constant->m_Count = uint32_t(entries.size());
        if (!entries.empty())
            constant->m_ValueArray = Array(entries);
        return constant;
    }
    // Named parameters of one type, slots in order.
    motivar::ValueArrayConstant* MakeParameters(const std::vector<std::pair<const char*, uint32_t> >& named)
    {
        std::vector<motivar::ValueConstant> entries;
        // One counter per value type, indexed by the type itself, so types must be below 5. A
        // float followed by a bool both get slot 0, and a second float would get slot 1.
        uint32_t slots[5] = {};
        for (const auto& n : named)
        {
            motivar::ValueConstant v;
            v.m_ID = motivar::ComputeNameId(n.first);
            v.m_Type = n.second;
            v.m_Index = slots[n.second]++;
            entries.push_back(v);
        }
        return MakeValues(entries);
    }

    // The clip id is local to the tree; State maps it to a motion through its leaf ids and first
    // motion.
    motivar::BlendTreeNodeConstant* Leaf(int32_t clipId, float duration, float cycleOffset = 0.0f, bool mirror = false)
    {
        motivar::BlendTreeNodeConstant* node = New<motivar::BlendTreeNodeConstant>();
        node->m_ClipID = clipId;
        node->m_Duration = duration;
        node->m_CycleOffset = cycleOffset;
        node->m_Mirror = mirror;
        return node;
    }
    // Child indices in the nodes refer to positions in this vector, so its order must match them.
    // The parameters may be null for a tree that blends by none.
    motivar::BlendTreeConstant* Tree(const std::vector<motivar::BlendTreeNodeConstant*>& nodes, motivar::ValueArrayConstant* parameters)
    {
        motivar::BlendTreeConstant* tree = New<motivar::BlendTreeConstant>();
        tree->m_NodeCount = uint32_t(nodes.size());
        tree->m_NodeArray = Pointers(nodes);
        tree->m_BlendEventArrayConstant = parameters;
        return tree;
    }
    // Root over one leaf per threshold (nodes 1..n), motion ids 0..n-1.
    motivar::BlendTreeConstant* Make1dTree(const char* parameter, const std::vector<float>& thresholds, const std::vector<float>& durations)
    {
        motivar::BlendTreeNodeConstant* root = New<motivar::BlendTreeNodeConstant>();
        root->m_BlendType = motivar::kSimple1D;
        root->m_BlendEventID = motivar::ComputeNameId(parameter);
        root->m_ChildCount = uint32_t(thresholds.size());
        std::vector<uint32_t> children;
        // The root takes index 0, which puts the leaf of threshold i at node i + 1. Two thresholds
        // give children 1 and 2 with motion ids 0 and 1.
        std::vector<motivar::BlendTreeNodeConstant*> nodes{root};
        for (size_t i = 0; i < thresholds.size(); ++i)
        {
            children.push_back(uint32_t(i + 1));
            // Durations are read by threshold index, so there must be at least as many of them as
            // thresholds.
            nodes.push_back(Leaf(int32_t(i), durations[i]));
        }
        root->m_ChildIndices = Array(children);
        motivar::Blend1dDataConstant* data = New<motivar::Blend1dDataConstant>();
        data->m_ChildCount = uint32_t(thresholds.size());
        data->m_ChildThresholdArray = Array(thresholds);
        root->m_Blend1dData = data;
        // The name is hashed the same way here as for m_BlendEventID, so the root's id matches the
        // tree's single parameter.
        return Tree(nodes, MakeParameters({{parameter, motivar::kFloatType}}));
    }
    // Precomputes the tables over children and pairs of children for a 2D blend. The caller
    // attaches the result to a node.
    motivar::Blend2dDataConstant* Make2dData(const std::vector<motivar::float2>& positions)
    {
        const uint32_t n = uint32_t(positions.size());
        motivar::Blend2dDataConstant* data = New<motivar::Blend2dDataConstant>();
        data->m_ChildCount = n;
        data->m_ChildPositionArray = Array(positions);
        std::vector<float> magnitudes;
        std::vector<motivar::float2> pairs(n * n);
        // Pair tables are n by n with pair (i, j) at n * j + i: for n = 3, i = 1 and j = 2 that is
        // entry 7. The diagonal is never written in the loop and keeps its initial value.
        std::vector<float> scalars(n * n, 0.0f);
        std::vector<motivar::MotionNeighborList> neighbours(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            magnitudes.push_back(std::sqrt(positions[i].x * positions[i].x + positions[i].y * positions[i].y));
            std::vector<uint32_t> list;
            for (uint32_t j = 0; j < n; ++j)
            {
                if (i == j)
                    continue;
                // Cartesian bands: 1 at child i, 0 at child j.
                const motivar::float2 d{positions[j].x - positions[i].x, positions[j].y - positions[i].y};
                pairs[n * j + i] = d;
                // Scales a projection onto d to run from 0 at child i to 1 at child j. For d = (2,
                // 0) the factor is 0.25, and at child j the dot product 4 times 0.25 is 1.
                // Positions must differ, since equal ones would divide by zero.
                scalars[n * j + i] = 1.0f / (d.x * d.x + d.y * d.y);
                list.push_back(j);
            }
            // All other children count as neighbours, with no pruning: for n = 3, child 0 lists 1
            // and 2.
            neighbours[i].m_Count = uint32_t(list.size());
            neighbours[i].m_NeighborArray = Array(list);
        }
        data->m_ChildMagnitudeArray = Array(magnitudes);
        data->m_ChildPairVectorArray = Array(pairs);
        data->m_ChildPairAvgMagInvArray = Array(scalars);
        data->m_ChildNeighborListArray = Array(neighbours);
        return data;
    }

    motivar::ConditionConstant* Condition(uint32_t mode, const char* parameter, float threshold, float exitTime = 0.0f)
    {
        motivar::ConditionConstant* c = New<motivar::ConditionConstant>();
        c->m_ConditionMode = mode;
        // A null name gives id 0, for conditions such as exit time that read no parameter.
        c->m_EventID = parameter ? motivar::ComputeNameId(parameter) : 0;
        c->m_EventThreshold = threshold;
        c->m_ExitTime = exitTime;
        return c;
    }
    // The destination is a plain index into the states later given to StateMachine, not a pointer.
    // That lets a transition name a state that does not exist yet, so two states can lead to each
    // other.
    motivar::TransitionConstant* Transition(uint32_t destination, float duration, float offset, const std::vector<motivar::ConditionConstant*>& conditions,
                                            bool atomic = false)
    {
        motivar::TransitionConstant* t = New<motivar::TransitionConstant>();
        t->m_DestinationState = destination;
        t->m_TransitionDuration = duration;
        t->m_TransitionOffset = offset;
        t->m_Atomic = atomic;
        t->m_ConditionConstantCount = uint32_t(conditions.size());
        if (!conditions.empty())
            t->m_ConditionConstantArray = Pointers(conditions);
        return t;
    }
    // One motion set whose tree's leaves (ids 0..) map to motions firstMotion.. in leaf order.
    motivar::StateConstant* State(motivar::BlendTreeConstant* tree, uint32_t firstMotion, const std::vector<motivar::TransitionConstant*>& transitions,
                                  float speed = 1.0f, std::vector<uint32_t> leafIds = {})
    {
        motivar::StateConstant* state = New<motivar::StateConstant>();
        state->m_TransitionConstantCount = uint32_t(transitions.size());
        if (!transitions.empty())
            state->m_TransitionConstantArray = Pointers(transitions);
        state->m_MotionSetCount = 1;
        // The single motion set uses tree 0, or -1 when the state has no tree.
        state->m_BlendTreeConstantIndexArray = Array(std::vector<int32_t>{tree ? 0 : -1});
        // Without explicit ids, nodes whose clip id is not -1 are taken as leaves, in node order.
        // A tree from Make1dTree with two thresholds gives ids 0 and 1.
        if (leafIds.empty() && tree)
            for (uint32_t i = 0; i < tree->m_NodeCount; ++i)
                if (tree->m_NodeArray[i]->m_ClipID != -1)
                    leafIds.push_back(uint32_t(tree->m_NodeArray[i]->m_ClipID));
        motivar::MotionSetLeafInfo info;
        info.m_Count = uint32_t(leafIds.size());
        // The position in the id list is added to this offset: a lone leaf with id 0 and
        // firstMotion 2 plays motion 2.
        info.m_IndexOffset = firstMotion;
        if (!leafIds.empty())
            info.m_IDArray = Array(leafIds);
        state->m_LeafInfoArray = Array(std::vector<motivar::MotionSetLeafInfo>{info});
        if (tree)
            state->m_BlendTreeConstantArray = Pointers(std::vector<motivar::BlendTreeConstant*>{tree});
        state->m_Speed = speed;
        return state;
    }
    // The order of states fixes the indices that transitions and defaultState use. The motion set
    // count of 1 matches what State builds.
    motivar::StateMachineConstant* StateMachine(const std::vector<motivar::StateConstant*>& states, const std::vector<motivar::TransitionConstant*>& anyState = {},
                                                uint32_t defaultState = 0)
    {
        motivar::StateMachineConstant* machine = New<motivar::StateMachineConstant>();
        machine->m_StateConstantCount = uint32_t(states.size());
        if (!states.empty())
            machine->m_StateConstantArray = Pointers(states);
        machine->m_AnyStateTransitionConstantCount = uint32_t(anyState.size());
        if (!anyState.empty())
            machine->m_AnyStateTransitionConstantArray = Pointers(anyState);
        machine->m_DefaultState = defaultState;
        machine->m_MotionSetCount = 1;
        return machine;
    }

    // Curves bound by a binding of curveCount float entries (curve i in slot i).
    motivar::ClipMuscleConstant* ClipWith(motivar::Clip* clip, uint32_t curveCount)
    {
        std::vector<motivar::ValueConstant> binding(curveCount);
        for (uint32_t i = 0; i < curveCount; ++i)
        {
            binding[i].m_ID = 1000 + i;
            binding[i].m_Type = motivar::kFloatType;
            binding[i].m_Index = i;
        }
        clip->m_Binding = MakeValues(binding);
        motivar::ClipMuscleConstant* constant = New<motivar::ClipMuscleConstant>();
        constant->m_Clip = clip;
        return constant;
    }
    // frames[f][c]: sample of curve c in frame f.
    motivar::ClipMuscleConstant* DenseClip(const std::vector<std::vector<float> >& frames, float sampleRate, float beginTime = 0.0f)
    {
        motivar::Clip* clip = New<motivar::Clip>();
        // The first frame alone sets the curve count, so all frames must be equally long. No
        // frames means no curves.
        const uint32_t curves = frames.empty() ? 0 : uint32_t(frames[0].size());
        std::vector<float> samples;
        // Samples are stored frame after frame, so curve c of frame f is at f * curves + c: with
        // nine curves, curve 1 of frame 1 is sample 10.
        for (const auto& frame : frames)
            samples.insert(samples.end(), frame.begin(), frame.end());
        clip->m_DenseClip.m_FrameCount = int32_t(frames.size());
        clip->m_DenseClip.m_CurveCount = curves;
        clip->m_DenseClip.m_SampleRate = sampleRate;
        clip->m_DenseClip.m_BeginTime = beginTime;
        clip->m_DenseClip.m_SampleArraySize = uint32_t(samples.size());
        clip->m_DenseClip.m_SampleArray = Array(samples);
        return ClipWith(clip, curves);
    }
    struct StreamKey
    {
        uint32_t curve;
        float c[4];
    };
    struct StreamFrame
    {
        float time;
        std::vector<StreamKey> keys;
    };
    // Flattens the frames into 32-bit words: time, key count, then for each key its curve index
    // and four floats. A frame with two keys takes 2 + 2 * 5 = 12 words. No closing frame is
    // added, so the caller must supply any that the evaluation needs.
    motivar::ClipMuscleConstant* StreamedClip(const std::vector<StreamFrame>& frames, uint32_t curveCount)
    {
        std::vector<uint32_t> words;
        // Copies the bit pattern instead of converting the value: 1.0f becomes 0x3F800000, not 1.
        auto bits = [](float f) {
            uint32_t u;
            std::memcpy(&u, &f, 4);
            return u;
        };
        for (const StreamFrame& frame : frames)
        {
            words.push_back(bits(frame.time));
            words.push_back(uint32_t(frame.keys.size()));
            for (const StreamKey& key : frame.keys)
            {
                words.push_back(key.curve);
                for (float c : key.c)
                    words.push_back(bits(c));
            }
        }
        motivar::Clip* clip = New<motivar::Clip>();
        // Counted in words, not bytes.
        clip->m_StreamedClip.dataSize = uint32_t(words.size());
        clip->m_StreamedClip.data = Array(words);
        clip->m_StreamedClip.curveCount = curveCount;
        return ClipWith(clip, curveCount);
    }

    // A humanoid: node 0 the root, human bone b at node b + 1, then 15 finger bones per hand; every
    // node but the root has Axes of the given type with limits -0.6 .. 0.8 and turned pre- and
    // post-rotations, so that muscle conversions do real work.
    motivar::Human* MakeHuman(uint32_t axesType = 1)
    {
        // These 25 entries are nodes 0 to 24; the finger nodes follow from 25, so adding an entry
        // here shifts all of them.
        std::vector<int32_t> parents = {-1, 0, 1, 1, 2, 3, 4, 5, 1, 8, 9, 10, 9, 9, 12, 13, 14, 15, 16, 17, 6, 7, 11, 11, 11};
        std::vector<int32_t> handBones[2];
        for (int hand = 0; hand < 2; ++hand)
            for (int finger = 0; finger < 5; ++finger)
                for (int phalanx = 0; phalanx < 3; ++phalanx)
                {
                    // The first phalanx hangs from node 18 or 19, the others from the node pushed
                    // just before. On hand 0, finger 0 is nodes 25, 26 and 27, and finger 1 starts
                    // at 28 with parent 18 again.
                    const int32_t parent = phalanx == 0 ? (hand == 0 ? 18 : 19) : int32_t(parents.size()) - 1;
                    handBones[hand].push_back(int32_t(parents.size()));
                    parents.push_back(parent);
                }
        std::vector<motivar::Axes> axes;
        std::vector<int32_t> axesOfNode(parents.size(), -1);
        // Starting at 1 leaves the root at -1. Node n therefore gets axes entry n - 1.
        for (size_t node = 1; node < parents.size(); ++node)
        {
            motivar::Axes a;
            // Varies the rotations between neighbouring nodes: node 10 gives 10 % 7 = 3, so k is
            // 0.15.
            const float k = 0.05f * float(node % 7);
            a.m_PreQ = motivar::math::NormalizeQuat(motivar::float4(k, 0.1f, -k, 1.0f));
            a.m_PostQ = motivar::math::NormalizeQuat(motivar::float4(-0.1f, k, 0.2f, 1.0f));
            // Mixes mirrored and plain axes: node 2 has no negative sign, node 3 has x and z
            // negative, node 6 has z alone.
            a.m_Sgn = motivar::float4(node % 2 ? -1.0f : 1.0f, 1.0f, node % 3 ? 1.0f : -1.0f, 1.0f);
            a.m_LimitMin = motivar::float4(-0.6f, -0.6f, -0.6f, 0.0f);
            a.m_LimitMax = motivar::float4(0.8f, 0.8f, 0.8f, 0.0f);
            a.m_Type = axesType;
            axesOfNode[node] = int32_t(axes.size());
            axes.push_back(a);
        }
        motivar::Human* human = New<motivar::Human>();
        human->m_Skeleton = MakeSkeleton(parents, {}, axes, axesOfNode);
        for (int32_t bone = 0; bone < motivar::kHumanBoneCount; ++bone)
        {
            human->m_HumanBoneIndex[bone] = bone + 1;
            human->m_HumanBoneMass[bone] = 1.0f + 0.1f * float(bone);
        }
        motivar::Hand* hands[2] = {New<motivar::Hand>(), New<motivar::Hand>()};
        // Hand bones run finger by finger, three phalanges each, so finger 1, phalanx 2 is entry
        // 5, which is node 30 on the left hand.
        for (int hand = 0; hand < 2; ++hand)
            for (int i = 0; i < motivar::Hand::kBoneCount; ++i)
                hands[hand]->m_HandBoneIndex[i] = handBones[hand][size_t(i)];
        human->m_LeftHand = hands[0];
        human->m_RightHand = hands[1];
        human->m_HasLeftHand = human->m_HasRightHand = true;
        return human;
    }

    // An avatar over the skeleton; its default pose identity unless given.
    motivar::AvatarConstant* MakeAvatar(motivar::Skeleton* skeleton, motivar::Human* human = nullptr, int32_t rootMotionNode = -1,
                                        const std::vector<motivar::xform>& defaultPose = {})
    {
        motivar::AvatarConstant* avatar = New<motivar::AvatarConstant>();
        avatar->m_AvatarSkeleton = skeleton;
        motivar::SkeletonPose* pose = New<motivar::SkeletonPose>();
        pose->m_Count = skeleton->m_Count;
        std::vector<motivar::xform> x(skeleton->m_Count);
        // A shorter pose leaves the remaining nodes at their default, and a longer one is cut at
        // the node count.
        for (size_t i = 0; i < defaultPose.size() && i < x.size(); ++i)
            x[i] = defaultPose[i];
        pose->m_X = Array(x);
        avatar->m_DefaultPose = pose;
        avatar->m_Human = human;
        avatar->m_RootMotionBoneIndex = rootMotionNode;
        return avatar;
    }
    // The first argument is an index into the machines passed to MakeController. Without a mask,
    // m_SkeletonMask is left as constructed.
    motivar::LayerConstant* Layer(uint32_t stateMachine, uint32_t blendingMode = motivar::kLayerBlendingOverride,
                                  const std::vector<motivar::SkeletonMaskConstantElement>& mask = {})
    {
        motivar::LayerConstant* layer = New<motivar::LayerConstant>();
        layer->m_StateMachineIndex = stateMachine;
        layer->m_LayerBlendingMode = blendingMode;
        if (!mask.empty())
        {
            motivar::SkeletonMaskConstant* m = New<motivar::SkeletonMaskConstant>();
            m->m_Count = uint32_t(mask.size());
            m->m_Data = Array(mask);
            layer->m_SkeletonMask = m;
        }
        return layer;
    }
    // Default values zero unless filled in afterwards through m_DefaultValues.
    motivar::ControllerConstant* MakeController(const std::vector<motivar::LayerConstant*>& layers, const std::vector<motivar::StateMachineConstant*>& machines,
                                                motivar::ValueArrayConstant* parameters = nullptr)
    {
        motivar::ControllerConstant* controller = New<motivar::ControllerConstant>();
        controller->m_LayerCount = uint32_t(layers.size());
        controller->m_LayerArray = Pointers(layers);
        controller->m_StateMachineCount = uint32_t(machines.size());
        controller->m_StateMachineArray = Pointers(machines);
        // CreateValueArray below takes a reference, so a missing list is replaced by an empty one.
        if (!parameters)
            parameters = MakeValues({});
        controller->m_Values = parameters;
        // Made from the same constants as m_Values, so the slots agree, and in the same allocator,
        // so the offset pointer can reach it.
        controller->m_DefaultValues = motivar::CreateValueArray(*parameters, m_Allocator);
        return controller;
    }

    // For tests that add records of their own: taking them from here keeps them near the builder's
    // records and gives them the same lifetime.
    motivar::memory::ChainedAllocator& Allocator() { return m_Allocator; }

private:
    motivar::memory::ChainedAllocator m_Allocator;
};
