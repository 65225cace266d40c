// The linker: packages pushed into one handle are merged into one graph (colliding identifiers of
// a later package are renamed and reported), shuffled outputs re-channel existing ones, constants
// fix inputs, and the link writes the merged graph with the selected outputs kept.
#include "Platform/ProceduralKit/KitGraph.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

using namespace ProceduralKit;

struct SubstanceLinkerContext
{
    SubstanceIdentifierCallback identifierChanged = nullptr;
    // Live handles; the context can be released only at zero, because each handle keeps a plain
    // pointer to it.
    int handles = 0;
};

struct SubstanceLinkerHandle
{
    SubstanceLinkerContext* context;
    Graph graph;
    // Separates no selection made, where every output is kept, from an empty selection, where none
    // is.
    bool hasSelection = false;
    std::vector<uint32_t> selected;
    std::vector<uint8_t> linked;
};

namespace
{
// A UID for a new or renamed item: the one after the highest in use, or, when that would wrap
// past 0xFFFFFFFF, the lowest free one above 0 (0 means "no output" to the selection call). The
// items are at most kMaxItems, so a free UID always exists.
template<class Items>
uint32_t NextUID(const Items& items)
{
    std::vector<uint32_t> used;
    used.reserve(items.size());
    for (const auto& item : items)
        used.push_back(item.uid);
    std::sort(used.begin(), used.end());
    // UIDs 1, 2 and 5 give 6, and an empty list gives 1.
    if (used.empty() || used.back() != std::numeric_limits<uint32_t>::max())
        return used.empty() ? 1 : used.back() + 1;
    uint32_t candidate = 1;
    // The list is sorted, so the first gap ends the search: for 1, 2 and 0xFFFFFFFF candidate
    // moves to 3 and the loop stops at the last entry. A UID of 0 matches neither test and is
    // passed over.
    for (uint32_t uid : used)
    {
        if (uid > candidate)
            break;
        if (uid == candidate)
            ++candidate;
    }
    return candidate;
}
} // namespace

int substanceLinkerContextInit(SubstanceLinkerContext** context, unsigned apiVersion, unsigned platform)
{
    if (!context)
        return kSubstanceInvalidArgument;
    *context = nullptr;
    // From here on a failure leaves *context null; a failed allocation is reported as
    // kSubstanceOutOfRange.
    if (apiVersion != kSubstanceAPIVersion || platform != kSubstancePlatformCode)
        return kSubstanceInvalidArgument;
    *context = new (std::nothrow) SubstanceLinkerContext();
    return *context ? kSubstanceOK : kSubstanceOutOfRange;
}

int substanceLinkerContextSetCallback(SubstanceLinkerContext* context, unsigned kind, SubstanceIdentifierCallback callback)
{
    if (!context || kind != kSubstanceCallbackIdentifierChange)
        return kSubstanceInvalidArgument;
    // Null is accepted and turns the reports off. The callback is looked up at each push, so a
    // change reaches handles that already exist.
    context->identifierChanged = callback;
    return kSubstanceOK;
}

int substanceLinkerContextRelease(SubstanceLinkerContext* context)
{
    if (!context || context->handles != 0)
        return kSubstanceInvalidArgument;
    delete context;
    return kSubstanceOK;
}

int substanceLinkerHandleInit(SubstanceLinkerHandle** handle, SubstanceLinkerContext* context)
{
    if (!handle || !context)
        return kSubstanceInvalidArgument;
    *handle = new (std::nothrow) SubstanceLinkerHandle{context, Graph(), false, {}, {}};
    if (!*handle)
        return kSubstanceOutOfRange;
    // Counted only after the allocation succeeded, so each count has a release to match.
    ++context->handles;
    return kSubstanceOK;
}

int substanceLinkerHandleRelease(SubstanceLinkerHandle* handle)
{
    if (!handle)
        return kSubstanceInvalidArgument;
    --handle->context->handles;
    delete handle;
    return kSubstanceOK;
}

int substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const void* bytes, size_t size)
{
    if (!handle)
        return kSubstanceInvalidArgument;
    // Parsed into a local graph and measured before merging, so a refused package leaves the
    // handle's graph as it was.
    Graph package;
    if (int error = ReadGraph(static_cast<const uint8_t*>(bytes), size, kPackageVersion, package))
        return error;
    Graph& merged = handle->graph;
    if (merged.inputs.size() + package.inputs.size() > kMaxItems || merged.nodes.size() + package.nodes.size() > kMaxItems ||
        merged.outputs.size() + package.outputs.size() > kMaxItems)
        return kSubstanceOutOfRange;
    const SubstanceIdentifierCallback report = handle->context->identifierChanged;
    const uint16_t inputBase = uint16_t(merged.inputs.size());
    const uint16_t nodeBase = uint16_t(merged.nodes.size());
    for (Input input : package.inputs)
    {
        // A new UID can collide with a later item of the same package: with 1 and 2 present,
        // pushing 2 and 3 turns 2 into 3, and then 3 into 4. Nodes refer to inputs by position, so
        // renaming breaks no reference.
        if (merged.FindInput(input.uid) >= 0)
        {
            const uint32_t renamed = NextUID(merged.inputs);
            // The first argument is 1 for an input and 0 for an output.
            if (report)
                report(1, input.uid, renamed);
            input.uid = renamed;
        }
        merged.inputs.push_back(input);
    }
    for (Node node : package.nodes)
    {
        // Positions in a package count from its own start, so they move by what was there before:
        // with 3 inputs merged, input 1 becomes 4.
        for (int k = 0; k < node.valueCount; ++k)
            if (node.values[k].source == kValueInput)
                node.values[k].input = uint16_t(node.values[k].input + inputBase);
        if (node.kind == SubstancePackageWriter::kBlend)
        {
            node.first = uint16_t(node.first + nodeBase);
            node.second = uint16_t(node.second + nodeBase);
        }
        merged.nodes.push_back(node);
    }
    // Outputs read from a package are always outputs of a node, so node can be moved without
    // looking at kind, and there are no shuffle sources to follow a rename.
    for (Output output : package.outputs)
    {
        output.node = uint16_t(output.node + nodeBase);
        if (merged.FindOutput(output.uid) >= 0)
        {
            const uint32_t renamed = NextUID(merged.outputs);
            if (report)
                report(0, output.uid, renamed);
            output.uid = renamed;
        }
        merged.outputs.push_back(output);
    }
    return kSubstanceOK;
}

int substanceLinkerHandleCreateShuffledOutput(SubstanceLinkerHandle* handle, unsigned* newUID, unsigned kitFormat,
                                              unsigned reserved, unsigned mode, const SubstanceShuffleDesc* desc)
{
    if (!handle || !newUID || !desc || reserved != 0 || mode != 2)
        return kSubstanceInvalidArgument;
    // Raw 4-byte pixels or PVRTC 4 bpp; the other compressed kit formats (11 ETC, 17 DXT5) are not made here.
    if (kitFormat != kKitFormatRaw && kitFormat != kKitFormatPVRTC4)
        return kSubstanceUnsupportedFormat;
    // A source may itself be a shuffle. Because it must exist already, it stands before the new
    // output, the order ReadGraph and the link pass need.
    for (const SubstanceChannelSource& channel : desc->channels)
        if (handle->graph.FindOutput(channel.sourceUID) < 0 || channel.sourceChannel < 0 || channel.sourceChannel > 3)
            return kSubstanceUnknownIdentifier;
    if (handle->graph.outputs.size() >= kMaxItems)
        return kSubstanceOutOfRange;
    Output output;
    output.uid = NextUID(handle->graph.outputs);
    output.kind = kOutputShuffle;
    output.shuffle = *desc;
    output.format = uint8_t(kitFormat);
    // An existing selection is not extended; the link then keeps this output only if it is
    // selected or one of its sources is kept.
    handle->graph.outputs.push_back(output);
    *newUID = output.uid;
    return kSubstanceOK;
}

int substanceLinkerHandleSetConstant(SubstanceLinkerHandle* handle, unsigned inputUID, const int32_t values[4])
{
    if (!handle || !values)
        return kSubstanceInvalidArgument;
    const int index = handle->graph.FindInput(inputUID);
    // An input can be fixed once; a second call gets the same error as an unknown UID.
    if (index < 0 || handle->graph.inputs[size_t(index)].fixed)
        return kSubstanceUnknownIdentifier;
    Input& input = handle->graph.inputs[size_t(index)];
    for (int i = 0; i < 4; ++i)
        input.value[i] = float(values[i]);
    input.fixed = true;
    return kSubstanceOK;
}

int substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, unsigned mode, unsigned uid)
{
    if (!handle)
        return kSubstanceInvalidArgument;
    // Mode 2 with UID 0 starts an empty selection: linking right after it hides every output,
    // while mode 1 calls add outputs one at a time.
    if (mode == 2 && uid == 0)
    {
        handle->hasSelection = true;
        handle->selected.clear();
        return kSubstanceOK;
    }
    if (mode != 1)
        return kSubstanceInvalidArgument;
    if (handle->graph.FindOutput(uid) < 0)
        return kSubstanceUnknownIdentifier;
    handle->hasSelection = true;
    handle->selected.push_back(uid);
    return kSubstanceOK;
}

int substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const void** bytes, size_t* size)
{
    if (!handle || !bytes || !size)
        return kSubstanceInvalidArgument;
    if (handle->graph.outputs.empty())
        return kSubstanceUnknownIdentifier;
    // The kept flags go into a copy, so the handle can be changed and linked again.
    Graph linked = handle->graph;
    // Outputs left out stay in the graph, hidden, since kept shuffles may draw from them. A
    // shuffle is kept with any output it draws from; sources come first, so one pass settles it.
    for (Output& output : linked.outputs)
    {
        output.kept = !handle->hasSelection ||
                      std::find(handle->selected.begin(), handle->selected.end(), output.uid) != handle->selected.end();
        // With outputs 1 and 2 and a shuffle 3 of both, selecting only 1 keeps 1 and 3 and hides
        // 2. FindOutput finds each source: it was checked at creation, and merged outputs are not
        // removed or renamed afterwards.
        if (output.kind == kOutputShuffle)
            for (const SubstanceChannelSource& channel : output.shuffle.channels)
                output.kept = output.kept || linked.outputs[size_t(linked.FindOutput(channel.sourceUID))].kept;
    }
    // The handle owns this buffer, so the caller's pointer lasts only until the next link or the
    // release of the handle.
    handle->linked = WriteGraph(linked, kLinkedVersion);
    *bytes = handle->linked.data();
    *size = handle->linked.size();
    return kSubstanceOK;
}
