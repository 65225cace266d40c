// Our procedural-texture kit: a package is a small graph of generator nodes (uniform colour,
// gradient, checker, value noise, blend) with typed, named inputs; the linker merges packages,
// re-channels their outputs into the layouts the engine asks for, fixes inputs as constants and
// keeps the selected outputs; a rendering handle over linked bytes takes input values and renders
// an output into 4-byte pixels.
// Supports: package bytes ("MPKG", read and written here), linker context, identifier-change
// callback (kind 4), push, shuffled outputs (kit output format 0, raw, or 7, PVRTC 4 bpp),
// integer constants, output selection, link; rendering handle with input descriptions, input
// values and rendering. Every call returns 0 on success and a kit error code otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SubstanceLinkerContext;
struct SubstanceLinkerHandle;
struct SubstanceContext;
struct SubstanceHandle;

enum SubstanceError
{
    kSubstanceOK = 0,
    kSubstanceInvalidArgument = 1,
    kSubstanceMalformedData = 2, // package or linked bytes truncated or inconsistent
    kSubstanceUnknownIdentifier = 3,
    kSubstanceUnsupportedFormat = 4,
    kSubstanceOutOfRange = 5,
};

enum { kSubstanceAPIVersion = 0x10001, kSubstanceCallbackIdentifierChange = 4 };

// Input types as packages store them: 0-3 one to four floats, 4 one integer, 8-10 two to four
// integers, 5 an image (its pixels are set with substanceHandleSetImageInput; until then an image
// node over it reads as transparent black).
enum SubstanceInputType
{
    kSubstanceFloat1 = 0, kSubstanceFloat2 = 1, kSubstanceFloat3 = 2, kSubstanceFloat4 = 3,
    kSubstanceInteger1 = 4, kSubstanceImage = 5, kSubstanceInteger2 = 8, kSubstanceInteger3 = 9,
    kSubstanceInteger4 = 10,
};

// Called when a push renames an identifier that collides with one of an earlier package:
// kind 0 an output, kind 1 an input.
typedef void (*SubstanceIdentifierCallback)(unsigned kind, unsigned oldUID, unsigned newUID);

// One channel of a shuffled output: channel `sourceChannel` (0-3) of output `sourceUID`. With the
// description's `useFloats` set the value v (0-1) becomes first * v + second, clamped to 0-1.
struct SubstanceChannelSource
{
    uint32_t sourceUID;
    int32_t sourceChannel;
    float first;
    float second;
};
// Entry k fills byte k of every pixel of the shuffled output.
struct SubstanceShuffleDesc
{
    SubstanceChannelSource channels[4];
    int32_t useFloats;
};

struct SubstanceInputDesc
{
    uint32_t uid; // first word: the input's identifier
    uint32_t type;
    float defaultValue[4];
    std::string name;
};

// Linker.
int substanceLinkerContextInit(SubstanceLinkerContext** context, unsigned apiVersion, unsigned platform);
int substanceLinkerContextSetCallback(SubstanceLinkerContext* context, unsigned kind, SubstanceIdentifierCallback callback);
int substanceLinkerContextRelease(SubstanceLinkerContext* context);
int substanceLinkerHandleInit(SubstanceLinkerHandle** handle, SubstanceLinkerContext* context);
int substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const void* bytes, size_t size);
// mode must be 2 (a shuffle of existing outputs); reserved must be 0.
int substanceLinkerHandleCreateShuffledOutput(SubstanceLinkerHandle* handle, unsigned* newUID, unsigned kitFormat,
                                              unsigned reserved, unsigned mode, const SubstanceShuffleDesc* desc);
int substanceLinkerHandleSetConstant(SubstanceLinkerHandle* handle, unsigned inputUID, const int32_t values[4]);
// Mode 2 with UID 0 clears the selection; mode 1 keeps one output and every shuffled output drawn
// from it. Without any selection every output is kept.
int substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, unsigned mode, unsigned uid);
// The bytes stay valid until the handle is released.
int substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const void** bytes, size_t* size);
int substanceLinkerHandleRelease(SubstanceLinkerHandle* handle);

// Rendering.
int substanceContextInit(SubstanceContext** context);
int substanceContextRelease(SubstanceContext* context);
// Copies what it needs of the bytes; reserved must be null.
int substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const void* bytes, size_t size, void* reserved);
int substanceHandleRelease(SubstanceHandle* handle);
// Inputs that are not constants, in linked order; kSubstanceOutOfRange past the last.
int substanceHandleGetInputDesc(SubstanceHandle* handle, unsigned index, SubstanceInputDesc* desc);
int substanceHandleSetInput(SubstanceHandle* handle, unsigned index, const float values[4]);
// The pixels of an image input: width x height RGBA bytes, bottom row first, copied; null (or a
// size of 0) clears them. kSubstanceInvalidArgument for an input that is not an image.
int substanceHandleSetImageInput(SubstanceHandle* handle, unsigned index, int width, int height, const uint8_t* rgba);
// Renders a kept output into width x height pixels of 4 bytes, bottom row first; a shuffle of
// kit format 7 into one PVRTC 4 bpp level instead ((max(w, 8) x max(h, 8) x 4 + 7) / 8 bytes,
// sides powers of two, else kSubstanceInvalidArgument).
int substanceHandleRender(SubstanceHandle* handle, unsigned outputUID, int width, int height, uint8_t* pixels);

// Package bytes, as the data builder and tests compose them.
struct SubstancePackageWriter
{
    // A node parameter: a constant, or the value of an input (by the order inputs were added).
    struct Value
    {
        float constant[4] = {0, 0, 0, 0};
        int input = -1;
        static Value Of(float x, float y = 0, float z = 0, float w = 0)
        {
            Value v;
            v.constant[0] = x, v.constant[1] = y, v.constant[2] = z, v.constant[3] = w;
            return v;
        }
        static Value FromInput(int index)
        {
            Value v;
            v.input = index;
            return v;
        }
    };
    enum NodeKind { kUniform = 0, kGradient = 1, kChecker = 2, kNoise = 3, kBlend = 4, kImage = 5 };
    enum BlendMode { kBlendMix = 0, kBlendMultiply = 1, kBlendAdd = 2 };

    // Each returns the index of what it added.
    int AddInput(uint32_t uid, unsigned type, const std::string& name, const float defaultValue[4]);
    // A flat colour.
    int AddUniform(const Value& color);
    // From `from` at the left (vertical: bottom) edge to `to` at the right (top) edge.
    int AddGradient(const Value& from, const Value& to, bool vertical);
    // cells.x cells on each side, `a` in the bottom-left cell.
    int AddChecker(const Value& a, const Value& b, const Value& cells);
    // Smooth value noise on cells.x lattice cells, tiling; seed.x picks the lattice, time.x blends
    // towards the next lattice.
    int AddNoise(const Value& a, const Value& b, const Value& cells, const Value& seed, const Value& time);
    // Earlier nodes only; factor.x weighs `second` in the mix.
    int AddBlend(int first, int second, const Value& factor, BlendMode mode);
    // The pixels of an image input (a Value::FromInput of an input of type 5), the nearest texel
    // to each pixel centre, stretched over the output.
    int AddImage(const Value& image);
    int AddOutput(uint32_t uid, int node);
    std::vector<uint8_t> Write() const;

    struct Node
    {
        int kind;
        Value values[5];
        int valueCount;
        int first, second, option;
    };
    struct Input
    {
        uint32_t uid;
        unsigned type;
        std::string name;
        float defaultValue[4];
    };
    std::vector<Input> inputs;
    std::vector<Node> nodes;
    std::vector<std::pair<uint32_t, int>> outputs;
};

// The kit's linker identifier for this platform.
enum { kSubstancePlatformCode = 19 };
