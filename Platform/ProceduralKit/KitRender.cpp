// The rendering handle: linked bytes read back into a graph, input values set by description
// index, and an output rendered by evaluating every node at each pixel centre in node order.
#include "Platform/ProceduralKit/KitGraph.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <new>

using namespace ProceduralKit;

// Counts the handles made from this context that are still alive. substanceHandleInit raises the
// count, substanceHandleRelease lowers it, and substanceContextRelease refuses to delete the
// context until it is back at zero.
struct SubstanceContext
{
    std::atomic<int> handles{0};
};

// The pixels of one image input, RGBA bytes bottom row first.
struct KitImage
{
    int width = 0, height = 0;
    // Holds width * height * 4 bytes, or nothing. Emptiness is what marks an image as unset: the
    // evaluator tests it before it uses the sides, so the sides and the bytes must change
    // together.
    std::vector<uint8_t> rgba;
};

struct SubstanceHandle
{
    // Not owned. Releasing the handle writes to the context's counter through this pointer, so the
    // context has to outlive the handle.
    SubstanceContext* context;
    Graph graph;
    std::vector<int> described;  // graph input index of each description index
    std::vector<KitImage> images; // by graph input index; empty for other inputs and unset images
};

namespace
{
struct Color
{
    float c[4];
};

// NaN (a graph whose finite constants overflow to infinities that then cancel) comes out as 0:
// the result is converted to an integer, which a NaN would make undefined.
float Clamp01(float v)
{
    // The comparison is negated on purpose: every comparison with NaN is false, so NaN takes this
    // branch, whereas `v <= 0` would let it through.
    if (!(v > 0))
        return 0;
    return v > 1 ? 1 : v;
}

// A well-mixed 32-bit hash of a lattice point, in [0, 1].
float LatticeValue(int x, int y, int seed)
{
    // The casts to unsigned make negative coordinates and overflowing products wrap around, where
    // signed overflow would be undefined.
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ uint32_t(seed) * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    // Keeps the top 24 bits, as many as a float holds exactly; the largest, 16777215, maps to the
    // top of the range.
    return float(h >> 8) * (1.0f / 16777215.0f);
}

// Float to int within bounds; out-of-range conversions would be undefined.
int ClampedInt(float value, int lowest, int highest)
{
    // Negated so that NaN gives the lowest bound. Values between the bounds are truncated: with
    // bounds 1 and 10, 0.4 gives 1 and 7.9 gives 7.
    if (!(value >= float(lowest)))
        return lowest;
    if (value >= float(highest))
        return highest;
    return int(value);
}

// Eases 0 to 1 with zero slope at both ends, so neighbouring noise cells meet without a crease.
// For example, 0.25 becomes 0.0625 * 2.5 = 0.15625.
float Smooth(float t)
{
    return t * t * (3 - 2 * t);
}

int Wrap(int value, int period)
{
    // The remainder takes the sign of the value, so -1 with period 4 gives -1 and is lifted to 3.
    // The period must be positive; the noise node clamps its cell count to at least 1.
    const int r = value % period;
    return r < 0 ? r + period : r;
}

// Bilinear value noise over `cells` lattice cells per side, tiling at the unit square's edges.
float ValueNoise(float u, float v, int cells, int seed)
{
    const float x = u * float(cells), y = v * float(cells);
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const float tx = Smooth(x - fx), ty = Smooth(y - fy);
    // Wrapping both corners is what makes the noise tile. With 4 cells and u = 0.9, x is 3.6, so
    // the corners are columns 3 and 0, the column that the left edge starts from. With a single
    // cell all four corners coincide and the noise is flat.
    const int x0 = Wrap(ix, cells), x1 = Wrap(ix + 1, cells), y0 = Wrap(iy, cells), y1 = Wrap(iy + 1, cells);
    const float a = LatticeValue(x0, y0, seed), b = LatticeValue(x1, y0, seed);
    const float c = LatticeValue(x0, y1, seed), d = LatticeValue(x1, y1, seed);
    const float bottom = a + (b - a) * tx, top = c + (d - c) * tx;
    return bottom + (top - bottom) * ty;
}

// The factor is not limited to 0-1, so a larger or negative one extrapolates past the two colours;
// clamping waits until a pixel is written.
Color Mix(const Color& a, const Color& b, float t)
{
    Color out;
    for (int i = 0; i < 4; ++i)
        out.c[i] = a.c[i] + (b.c[i] - a.c[i]) * t;
    return out;
}

// Evaluates one pixel at a time: EvaluateNodes fills m_Values, then Channel reads outputs from it,
// so Channel is meaningful only after EvaluateNodes has run for that pixel. The graph and images
// are held by reference and must outlive the evaluator.
class Evaluator
{
public:
    Evaluator(const Graph& graph, const std::vector<KitImage>& images)
        : m_Graph(graph), m_Images(images), m_Values(graph.nodes.size()), m_Sources(graph.outputs.size())
    {
        // Source identifiers are looked up once here instead of at every pixel. Entries of outputs
        // that are not shuffles stay zero and are not read, since Channel returns before reaching
        // them.
        for (size_t i = 0; i < graph.outputs.size(); ++i)
            if (graph.outputs[i].kind == kOutputShuffle)
                for (int c = 0; c < 4; ++c)
                    m_Sources[i][c] = graph.FindOutput(graph.outputs[i].shuffle.channels[c].sourceUID);
    }

    void EvaluateNodes(float u, float v)
    {
        // Order matters: a blend reads its operands from m_Values in the same pass, so an operand
        // placed after it would still hold the previous pixel's colour.
        for (size_t i = 0; i < m_Graph.nodes.size(); ++i)
            m_Values[i] = EvaluateNode(m_Graph.nodes[i], u, v);
    }

    // Shuffle sources come before the shuffle (the reader checks it), so this ends.
    float Channel(int outputIndex, int channel) const
    {
        const Output& output = m_Graph.outputs[size_t(outputIndex)];
        if (output.kind == kOutputOfNode)
            return m_Values[output.node].c[channel];
        const SubstanceChannelSource& source = output.shuffle.channels[channel];
        // The source may itself be a shuffle, hence the recursion. With useFloats, first = -1 and
        // second = 1 invert the channel: 0.25 becomes 0.75.
        const float value = Channel(m_Sources[size_t(outputIndex)][channel], source.sourceChannel);
        return output.shuffle.useFloats ? Clamp01(source.first * value + source.second) : value;
    }

private:
    Color Fetch(const Value& value) const
    {
        Color out;
        const float* from = value.source == kValueInput ? m_Graph.inputs[value.input].value : value.constant;
        std::copy(from, from + 4, out.c);
        return out;
    }

    Color EvaluateNode(const Node& node, float u, float v) const
    {
        switch (node.kind)
        {
        case SubstancePackageWriter::kUniform: return Fetch(node.values[0]);
        case SubstancePackageWriter::kGradient:
            return Mix(Fetch(node.values[0]), Fetch(node.values[1]), node.option ? v : u);
        case SubstancePackageWriter::kChecker:
        {
            const int cells = ClampedInt(Fetch(node.values[2]).c[0], 1, kMaxSide);
            // Pixel centres are positive, so truncation acts as floor. With 4 cells, u = 0.3 and v
            // = 0.6 fall in column 1, row 2; the sum 3 is odd, which picks the second colour.
            const int cx = int(u * float(cells)), cy = int(v * float(cells));
            return (cx + cy) % 2 == 0 ? Fetch(node.values[0]) : Fetch(node.values[1]);
        }
        case SubstancePackageWriter::kNoise:
        {
            const int cells = ClampedInt(Fetch(node.values[2]).c[0], 1, kMaxSide);
            const float seedValue = Fetch(node.values[3]).c[0];
            const int seed = ClampedInt(seedValue, -1000000000, 1000000000);
            float time = Fetch(node.values[4]).c[0];
            // NaN is tested first because clamp would hand it on. The limits here and on the seed
            // keep their sum near 1.001 billion at most, so the step, and the step after it, fit
            // an int.
            time = std::isnan(time) ? 0.0f : std::clamp(time, -1e6f, 1e6f);
            const float whole = std::floor(time);
            const int step = seed + int(whole);
            const float n0 = ValueNoise(u, v, cells, step);
            // Time moves through consecutive lattices: seed 7 at time 2.25 mixes lattice 9 with a
            // quarter of lattice 10. At a whole time the second lattice would have no weight, so
            // it is not computed.
            const float noise = time == whole ? n0 : n0 + (ValueNoise(u, v, cells, step + 1) - n0) * (time - whole);
            return Mix(Fetch(node.values[0]), Fetch(node.values[1]), noise);
        }
        case SubstancePackageWriter::kBlend:
        {
            const Color& a = m_Values[node.first];
            const Color& b = m_Values[node.second];
            const float factor = Fetch(node.values[0]).c[0];
            if (node.option == SubstancePackageWriter::kBlendMix)
                return Mix(a, b, factor);
            Color combined;
            for (int i = 0; i < 4; ++i)
                combined.c[i] = node.option == SubstancePackageWriter::kBlendMultiply ? a.c[i] * b.c[i] : a.c[i] + b.c[i];
            // For multiply and add, the factor fades from the first operand alone (0) to the full
            // combination (1).
            return Mix(a, combined, factor);
        }
        case SubstancePackageWriter::kImage:
        {
            const size_t input = node.values[0].input;
            // The image list is empty until the first image is set, so the index is checked before
            // the entry is looked at.
            if (input >= m_Images.size() || m_Images[input].rgba.empty())
                return Color{{0, 0, 0, 0}};
            const KitImage& image = m_Images[input];
            const int x = ClampedInt(u * float(image.width), 0, image.width - 1);
            const int y = ClampedInt(v * float(image.height), 0, image.height - 1);
            const uint8_t* texel = image.rgba.data() + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
            return Color{{texel[0] / 255.0f, texel[1] / 255.0f, texel[2] / 255.0f, texel[3] / 255.0f}};
        }
        default: return Color{{0, 0, 0, 0}};
        }
    }

    const Graph& m_Graph;
    const std::vector<KitImage>& m_Images;
    std::vector<Color> m_Values;
    std::vector<std::array<int, 4>> m_Sources; // output index of each shuffle channel's source
};
} // namespace

int substanceContextInit(SubstanceContext** context)
{
    if (!context)
        return kSubstanceInvalidArgument;
    *context = new (std::nothrow) SubstanceContext();
    return *context ? kSubstanceOK : kSubstanceOutOfRange;
}

int substanceContextRelease(SubstanceContext* context)
{
    if (!context || context->handles.load() != 0)
        return kSubstanceInvalidArgument;
    delete context;
    return kSubstanceOK;
}

int substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const void* bytes, size_t size, void* reserved)
{
    if (!handle)
        return kSubstanceInvalidArgument;
    *handle = nullptr;
    if (!context || reserved != nullptr)
        return kSubstanceInvalidArgument;
    Graph graph;
    if (int error = ReadGraph(static_cast<const uint8_t*>(bytes), size, 0, graph))
        return error;
    SubstanceHandle* made = new (std::nothrow) SubstanceHandle{context, std::move(graph), {}, {}};
    if (!made)
        return kSubstanceOutOfRange;
    // Constants are skipped, so callers' indices differ from graph indices: if the second of three
    // inputs is fixed, description index 1 means graph input 2.
    for (size_t i = 0; i < made->graph.inputs.size(); ++i)
        if (!made->graph.inputs[i].fixed)
            made->described.push_back(int(i));
    // Raised only once the handle exists, so the error returns above leave the context releasable.
    ++context->handles;
    *handle = made;
    return kSubstanceOK;
}

int substanceHandleRelease(SubstanceHandle* handle)
{
    if (!handle)
        return kSubstanceInvalidArgument;
    // Must come before the delete, because the context pointer is read from the handle.
    --handle->context->handles;
    delete handle;
    return kSubstanceOK;
}

int substanceHandleGetInputDesc(SubstanceHandle* handle, unsigned index, SubstanceInputDesc* desc)
{
    if (!handle || !desc)
        return kSubstanceInvalidArgument;
    if (index >= handle->described.size())
        return kSubstanceOutOfRange;
    const Input& input = handle->graph.inputs[size_t(handle->described[index])];
    desc->uid = input.uid;
    desc->type = input.type;
    std::copy(input.value, input.value + 4, desc->defaultValue);
    desc->name = input.name;
    return kSubstanceOK;
}

int substanceHandleSetInput(SubstanceHandle* handle, unsigned index, const float values[4])
{
    if (!handle || !values)
        return kSubstanceInvalidArgument;
    if (index >= handle->described.size())
        return kSubstanceOutOfRange;
    // All four values are checked before any is stored, whatever the input's type, so a refused
    // call leaves the old value intact.
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(values[i]))
            return kSubstanceInvalidArgument;
    std::copy(values, values + 4, handle->graph.inputs[size_t(handle->described[index])].value);
    return kSubstanceOK;
}

int substanceHandleSetImageInput(SubstanceHandle* handle, unsigned index, int width, int height, const uint8_t* rgba)
{
    if (!handle)
        return kSubstanceInvalidArgument;
    if (index >= handle->described.size())
        return kSubstanceOutOfRange;
    const size_t input = size_t(handle->described[index]);
    if (handle->graph.inputs[input].type != kSubstanceImage || width < 0 || height < 0 || width > kMaxSide ||
        height > kMaxSide)
        return kSubstanceInvalidArgument;
    if (handle->images.size() <= input)
        handle->images.resize(handle->graph.inputs.size());
    KitImage& image = handle->images[input];
    if (!rgba || width == 0 || height == 0)
    {
        image = KitImage();
        return kSubstanceOK;
    }
    image.width = width;
    image.height = height;
    image.rgba.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
    return kSubstanceOK;
}

int substanceHandleRender(SubstanceHandle* handle, unsigned outputUID, int width, int height, uint8_t* pixels)
{
    if (!handle || !pixels || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return kSubstanceInvalidArgument;
    const int output = handle->graph.FindOutput(outputUID);
    // An output that exists but was not kept is reported just like an unknown one.
    if (output < 0 || !handle->graph.outputs[size_t(output)].kept)
        return kSubstanceUnknownIdentifier;
    const Output& chosen = handle->graph.outputs[size_t(output)];
    const bool compressed = chosen.kind == kOutputShuffle && chosen.format == kKitFormatPVRTC4;
    std::vector<uint8_t> raw;
    if (compressed)
    {
        // PVRTC addresses its blocks by powers of two.
        if ((width & (width - 1)) != 0 || (height & (height - 1)) != 0)
            return kSubstanceInvalidArgument;
        raw.resize(size_t(width) * size_t(height) * 4);
    }
    // A compressed level takes far less room than its pixels (32 bytes against 256 at 8 x 8), so
    // the pixels go to a buffer of their own, not the caller's.
    uint8_t* const target = compressed ? raw.data() : pixels;
    Evaluator evaluator(handle->graph, handle->images);
    const float stepU = 1.0f / float(width), stepV = 1.0f / float(height);
    for (int y = 0; y < height; ++y)
    {
        // Centres lie strictly inside 0-1: a height of 4 gives 0.125, 0.375, 0.625 and 0.875.
        const float v = (float(y) + 0.5f) * stepV;
        uint8_t* pixel = target + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x, pixel += 4)
        {
            evaluator.EvaluateNodes((float(x) + 0.5f) * stepU, v);
            // Rounds half up, as lround does for these non-negative values.
            for (int c = 0; c < 4; ++c)
                pixel[c] = uint8_t(int(Clamp01(evaluator.Channel(output, c)) * 255.0f + 0.5f));
        }
    }
    // Runs after the whole image is rendered, since the encoder blends colours of neighbouring
    // blocks, wrapping at the edges.
    if (compressed)
        EncodePVRTC4(raw.data(), width, height, pixels);
    return kSubstanceOK;
}
