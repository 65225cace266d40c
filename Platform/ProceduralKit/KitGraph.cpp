/*
 * Converts a graph of inputs, nodes and outputs to and from its byte form, and builds new
 * packages. ReadGraph pulls the fields through Reader and refuses bytes that break the graph's
 * rules, so after kSubstanceOK the stored positions and shuffle sources can be followed without
 * further tests. WriteGraph emits the same fields in the same order and checks nothing, so a
 * change of layout has to be made in both. SubstancePackageWriter collects items in lists and
 * hands out their positions as references; its Write copies them into a Graph for WriteGraph.
 */
#include "Platform/ProceduralKit/KitGraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace ProceduralKit
{
namespace
{
// Opens both packages and linked bytes; the version byte that follows tells them apart.
const uint8_t kMagic[4] = {'M', 'P', 'K', 'G'};

// Bounded little-endian reads: a read past the end marks the reader failed and yields zero.
class Reader
{
public:
    // The bytes are not copied, so they must outlive the reader.
    Reader(const uint8_t* bytes, size_t size) : m_Bytes(bytes), m_Size(size) {}
    bool Take(void* out, size_t count)
    {
        // m_Position never exceeds m_Size, so the subtraction cannot wrap, while m_Position +
        // count could for a huge count. After one failure later reads fail too, which lets callers
        // read a whole item and test Failed once.
        if (m_Failed || count > m_Size - m_Position)
        {
            m_Failed = true;
            std::memset(out, 0, count);
            return false;
        }
        std::memcpy(out, m_Bytes + m_Position, count);
        m_Position += count;
        return true;
    }
    uint8_t U8()
    {
        uint8_t v;
        Take(&v, 1);
        return v;
    }
    uint16_t U16()
    {
        uint8_t b[2];
        Take(b, 2);
        return uint16_t(b[0] | (b[1] << 8));
    }
    uint32_t U32()
    {
        uint8_t b[4];
        Take(b, 4);
        return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    }
    float F32()
    {
        // The bit pattern may be NaN or infinity, so values from here need an isfinite test.
        uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    bool Failed() const { return m_Failed; }
    bool AtEnd() const { return m_Position == m_Size; }

private:
    const uint8_t* m_Bytes;
    size_t m_Size;
    size_t m_Position = 0;
    bool m_Failed = false;
};

void PutU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    // Lowest byte first whatever the machine's own order: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void PutF32(std::vector<uint8_t>& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU32(out, bits);
}

bool IsKnownInputType(unsigned type)
{
    return type <= 5 || (type >= 8 && type <= 10);
}

// Non-finite constants would only ever render as garbage; a package carrying them is malformed.
bool AllFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}
} // namespace

int Graph::FindOutput(uint32_t uid) const
{
    // Linear search; ReadGraph calls it while the list is still growing and so finds only outputs
    // already read.
    for (size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i].uid == uid)
            return int(i);
    return -1;
}

int Graph::FindInput(uint32_t uid) const
{
    for (size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i].uid == uid)
            return int(i);
    return -1;
}

int ValueCountOfKind(int kind)
{
    // ReadGraph compares this with the count in the bytes. No count exceeds 5, the size of
    // Node::values, and -1 never equals a stored byte, so unknown kinds are refused by the same
    // test.
    switch (kind)
    {
    case SubstancePackageWriter::kUniform: return 1;
    case SubstancePackageWriter::kGradient: return 2;
    case SubstancePackageWriter::kChecker: return 3;
    case SubstancePackageWriter::kNoise: return 5;
    case SubstancePackageWriter::kBlend: return 1;
    case SubstancePackageWriter::kImage: return 1;
    default: return -1;
    }
}

int ReadGraph(const uint8_t* bytes, size_t size, int version, Graph& graph)
{
    // The old content goes first, and a failed read may leave a partly filled graph, so use it
    // only after kSubstanceOK.
    graph = Graph();
    if (!bytes || size < 5)
        return kSubstanceMalformedData;
    Reader in(bytes, size);
    uint8_t magic[4];
    in.Take(magic, 4);
    if (std::memcmp(magic, kMagic, 4) != 0)
        return kSubstanceMalformedData;
    const int stored = in.U8();
    if (stored != kPackageVersion && stored != kLinkedVersionWithoutFormats && stored != kLinkedVersion)
        return kSubstanceMalformedData;
    if (version != 0 && stored != version)
        return kSubstanceMalformedData;

    const unsigned inputCount = in.U16();
    if (inputCount > kMaxItems)
        return kSubstanceMalformedData;
    std::set<uint32_t> uids;
    // A failed reader ends the loop; the zeros it gave are not accepted, since the test after the
    // outputs turns the failure into an error.
    for (unsigned i = 0; i < inputCount && !in.Failed(); ++i)
    {
        Input input;
        input.uid = in.U32();
        input.type = in.U8();
        input.fixed = in.U8() != 0;
        const unsigned nameLength = in.U8();
        input.name.resize(nameLength);
        if (nameLength)
            in.Take(&input.name[0], nameLength);
        for (float& v : input.value)
            v = in.F32();
        // insert reports false in second for a repeated UID. Fixing an input belongs to linking,
        // so a package may not contain a fixed one.
        if (!IsKnownInputType(input.type) || !uids.insert(input.uid).second || !AllFinite(input.value, 4) ||
            (input.fixed && stored == kPackageVersion))
            return kSubstanceMalformedData;
        graph.inputs.push_back(input);
    }

    const unsigned nodeCount = in.U16();
    if (nodeCount > kMaxItems)
        return kSubstanceMalformedData;
    // When the inputs were cut short nodeCount reads as zero, so this loop either has the full
    // input list or does not run, and an index below inputCount is valid in graph.inputs.
    for (unsigned i = 0; i < nodeCount && !in.Failed(); ++i)
    {
        Node node;
        node.kind = in.U8();
        node.option = in.U8();
        node.first = in.U16();
        node.second = in.U16();
        node.valueCount = in.U8();
        // This must come before the value loop, which uses valueCount as its bound for values.
        if (ValueCountOfKind(node.kind) != node.valueCount)
            return kSubstanceMalformedData;
        for (int k = 0; k < node.valueCount; ++k)
        {
            Value& value = node.values[k];
            value.source = in.U8();
            if (value.source == kValueConstant)
            {
                for (float& c : value.constant)
                    c = in.F32();
                if (!AllFinite(value.constant, 4))
                    return kSubstanceMalformedData;
            }
            else if (value.source == kValueInput)
            {
                value.input = in.U16();
                if (value.input >= inputCount)
                    return kSubstanceMalformedData;
            }
            else
                return kSubstanceMalformedData;
        }
        // A graph is evaluated in node order, so a blend may only read nodes before it.
        if (node.kind == SubstancePackageWriter::kBlend && (node.first >= i || node.second >= i || node.option > 2))
            return kSubstanceMalformedData;
        if (node.kind == SubstancePackageWriter::kGradient && node.option > 1)
            return kSubstanceMalformedData;
        // An image node reads the pixels of an image input, nothing else.
        if (node.kind == SubstancePackageWriter::kImage &&
            (node.values[0].source != kValueInput || graph.inputs[node.values[0].input].type != kSubstanceImage))
            return kSubstanceMalformedData;
        graph.nodes.push_back(node);
    }

    const unsigned outputCount = in.U16();
    if (outputCount > kMaxItems)
        return kSubstanceMalformedData;
    // Input and output UIDs are separate sets, so an input and an output may share a number.
    uids.clear();
    for (unsigned i = 0; i < outputCount && !in.Failed(); ++i)
    {
        Output output;
        output.uid = in.U32();
        output.kind = in.U8();
        output.kept = in.U8() != 0;
        if (output.kind == kOutputOfNode)
        {
            output.node = in.U16();
            if (output.node >= nodeCount)
                return kSubstanceMalformedData;
        }
        else if (output.kind == kOutputShuffle && stored != kPackageVersion)
        {
            // Shuffles exist only in linked bytes; in a package this kind falls through to the
            // error.
            for (SubstanceChannelSource& channel : output.shuffle.channels)
            {
                channel.sourceUID = in.U32();
                // Values from 0x80000000 up become negative here and fail the range test below.
                channel.sourceChannel = int32_t(in.U32());
                channel.first = in.F32();
                channel.second = in.F32();
                // Sources come before the shuffle, so resolution always ends.
                const int source = graph.FindOutput(channel.sourceUID);
                // The shuffle itself is not in graph.outputs yet, so naming its own UID fails just
                // like naming a later one.
                if (source < 0 || channel.sourceChannel < 0 || channel.sourceChannel > 3 ||
                    !std::isfinite(channel.first) || !std::isfinite(channel.second))
                    return kSubstanceMalformedData;
            }
            output.shuffle.useFloats = int32_t(in.U32());
            // Version 2 has no format byte; its shuffles keep the default kKitFormatRaw.
            if (stored == kLinkedVersion)
            {
                output.format = in.U8();
                if (output.format != kKitFormatRaw && output.format != kKitFormatPVRTC4)
                    return kSubstanceMalformedData;
            }
        }
        else
            return kSubstanceMalformedData;
        if (!uids.insert(output.uid).second)
            return kSubstanceMalformedData;
        graph.outputs.push_back(output);
    }
    // Bytes left over are refused just like missing ones.
    if (in.Failed() || !in.AtEnd())
        return kSubstanceMalformedData;
    return kSubstanceOK;
}

std::vector<uint8_t> WriteGraph(const Graph& graph, int version)
{
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    PutU8(out, uint8_t(version));
    PutU16(out, uint16_t(graph.inputs.size()));
    for (const Input& input : graph.inputs)
    {
        PutU32(out, input.uid);
        PutU8(out, input.type);
        PutU8(out, input.fixed ? 1 : 0);
        // The length has one byte, so a longer name is cut to its first 255 bytes.
        const size_t length = std::min<size_t>(input.name.size(), 255);
        PutU8(out, uint8_t(length));
        out.insert(out.end(), input.name.begin(), input.name.begin() + long(length));
        for (float v : input.value)
            PutF32(out, v);
    }
    PutU16(out, uint16_t(graph.nodes.size()));
    for (const Node& node : graph.nodes)
    {
        PutU8(out, node.kind);
        PutU8(out, node.option);
        PutU16(out, node.first);
        PutU16(out, node.second);
        PutU8(out, node.valueCount);
        for (int k = 0; k < node.valueCount; ++k)
        {
            const Value& value = node.values[k];
            PutU8(out, value.source);
            // A constant takes 17 bytes with its source byte, an input reference 3; the reader
            // needs the source to know which follows.
            if (value.source == kValueConstant)
                for (float c : value.constant)
                    PutF32(out, c);
            else
                PutU16(out, value.input);
        }
    }
    PutU16(out, uint16_t(graph.outputs.size()));
    for (const Output& output : graph.outputs)
    {
        PutU32(out, output.uid);
        PutU8(out, output.kind);
        PutU8(out, output.kept ? 1 : 0);
        if (output.kind == kOutputOfNode)
            PutU16(out, output.node);
        else
        {
            for (const SubstanceChannelSource& channel : output.shuffle.channels)
            {
                PutU32(out, channel.sourceUID);
                PutU32(out, uint32_t(channel.sourceChannel));
                PutF32(out, channel.first);
                PutF32(out, channel.second);
            }
            PutU32(out, uint32_t(output.shuffle.useFloats));
            // Written only for version 3, matching the reader; an extra byte in version 2 would
            // shift the fields after it.
            if (version == kLinkedVersion)
                PutU8(out, output.format);
        }
    }
    return out;
}
} // namespace ProceduralKit

// ---------------------------------------------------------------------------------------------
// Package writer

using namespace ProceduralKit;

namespace
{
Value ToKitValue(const SubstancePackageWriter::Value& value)
{
    Value out;
    // A negative input marks a constant, and out.source then keeps its default kValueConstant.
    // Otherwise the constant is ignored and input is a position in the writer's input list.
    if (value.input >= 0)
    {
        out.source = kValueInput;
        out.input = uint16_t(value.input);
    }
    else
        std::memcpy(out.constant, value.constant, sizeof(out.constant));
    return out;
}
} // namespace

int SubstancePackageWriter::AddInput(uint32_t uid, unsigned type, const std::string& name, const float defaultValue[4])
{
    // The returned position is what a Value names in its input field. Without defaults the four
    // values stay zero.
    Input input{uid, type, name, {0, 0, 0, 0}};
    if (defaultValue)
        std::memcpy(input.defaultValue, defaultValue, sizeof(input.defaultValue));
    inputs.push_back(input);
    return int(inputs.size()) - 1;
}

int SubstancePackageWriter::AddUniform(const Value& color)
{
    // The initializer order is kind, values, value count, first, second, option. The count has to
    // match ValueCountOfKind or ReadGraph refuses the package.
    nodes.push_back(Node{kUniform, {color}, 1, 0, 0, 0});
    return int(nodes.size()) - 1;
}

int SubstancePackageWriter::AddGradient(const Value& from, const Value& to, bool vertical)
{
    nodes.push_back(Node{kGradient, {from, to}, 2, 0, 0, vertical ? 1 : 0});
    return int(nodes.size()) - 1;
}

int SubstancePackageWriter::AddChecker(const Value& a, const Value& b, const Value& cells)
{
    nodes.push_back(Node{kChecker, {a, b, cells}, 3, 0, 0, 0});
    return int(nodes.size()) - 1;
}

int SubstancePackageWriter::AddNoise(const Value& a, const Value& b, const Value& cells, const Value& seed, const Value& time)
{
    nodes.push_back(Node{kNoise, {a, b, cells, seed, time}, 5, 0, 0, 0});
    return int(nodes.size()) - 1;
}

int SubstancePackageWriter::AddBlend(int first, int second, const Value& factor, BlendMode mode)
{
    // first and second must be positions returned by earlier Add calls: with two nodes present the
    // new blend is node 2 and may read 0 and 1, but ReadGraph refuses 2.
    nodes.push_back(Node{kBlend, {factor}, 1, first, second, int(mode)});
    return int(nodes.size()) - 1;
}

int SubstancePackageWriter::AddImage(const Value& image)
{
    nodes.push_back(Node{kImage, {image}, 1, 0, 0, 0});
    return int(nodes.size()) - 1;
}

int SubstancePackageWriter::AddOutput(uint32_t uid, int node)
{
    // Several outputs may show the same node, as long as their UIDs differ.
    outputs.push_back({uid, node});
    return int(outputs.size()) - 1;
}

std::vector<uint8_t> SubstancePackageWriter::Write() const
{
    Graph graph;
    for (const Input& input : inputs)
    {
        // The Graph types have narrower fields than the writer's, so numbers are cut to 8 or 16
        // bits here, and the checks are left to ReadGraph.
        ProceduralKit::Input out;
        out.uid = input.uid;
        out.type = uint8_t(input.type);
        out.name = input.name;
        std::memcpy(out.value, input.defaultValue, sizeof(out.value));
        graph.inputs.push_back(out);
    }
    for (const Node& node : nodes)
    {
        ProceduralKit::Node out;
        out.kind = uint8_t(node.kind);
        out.option = uint8_t(node.option);
        out.first = uint16_t(node.first);
        out.second = uint16_t(node.second);
        out.valueCount = uint8_t(node.valueCount);
        for (int k = 0; k < node.valueCount && k < 5; ++k)
            out.values[k] = ToKitValue(node.values[k]);
        graph.nodes.push_back(out);
    }
    for (const auto& output : outputs)
    {
        // kind and kept stay at their defaults, a visible output of a node, which is the one kind
        // a package may hold.
        ProceduralKit::Output out;
        out.uid = output.first;
        out.node = uint16_t(output.second);
        graph.outputs.push_back(out);
    }
    return WriteGraph(graph, kPackageVersion);
}
