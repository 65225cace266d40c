// The kit's generators against images computed here from their closed forms, the linker's
// renames, shuffles, constants and selection, and package bytes cut or damaged anywhere.
#include "Platform/ProceduralKit/KitGraph.h"
#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/Textures/PVRTCDecompressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
typedef SubstancePackageWriter W;

// The end colours of output 12, repeated as arrays so that expected texels can be mixed channel by
// channel. They must stay equal to the colours SamplePackage gives its horizontal gradient.
const float kRed[4] = {1, 0, 0, 1};
const float kBlue[4] = {0, 0, 1, 1};

// One package: a checker (output 11), a horizontal gradient (12), a vertical gradient with
// half-transparent ends (13) and a value noise (14); inputs "cells" and "$randomseed".
std::vector<uint8_t> SamplePackage()
{
    W writer;
    const float two[4] = {2, 0, 0, 0};
    // The order of the AddInput calls fixes the indices the tests pass to the handle: 0 for
    // "cells", 1 for the seed, and 2 for the "cells" of a second pushed copy.
    const int cells = writer.AddInput(501, kSubstanceFloat1, "cells", two);
    const int seed = writer.AddInput(502, kSubstanceInteger1, "$randomseed", nullptr);
    const int checker = writer.AddChecker(W::Value::Of(1, 1, 1, 1), W::Value::Of(0, 0, 0, 1), W::Value::FromInput(cells));
    const int gradient = writer.AddGradient(W::Value::Of(1, 0, 0, 1), W::Value::Of(0, 0, 1, 1), false);
    // Green is 1 at both ends and only alpha runs, from 0 to 1, so alpha at height v is v itself.
    const int vertical = writer.AddGradient(W::Value::Of(0, 1, 0, 0), W::Value::Of(0, 1, 0, 1), true);
    // Both ends are greys, so red, green and blue stay equal at every texel. The seed comes from
    // an input, so setting that input changes the picture without a new link.
    const int noise = writer.AddNoise(W::Value::Of(0, 0, 0, 1), W::Value::Of(1, 1, 1, 1), W::Value::Of(4),
                                      W::Value::FromInput(seed), W::Value::Of(0));
    // Renames are reported in the order of these calls, so the first reported output is the copy
    // of 11 and the second the copy of 12.
    writer.AddOutput(11, checker);
    writer.AddOutput(12, gradient);
    writer.AddOutput(13, vertical);
    writer.AddOutput(14, noise);
    return writer.Write();
}

// Turns a channel into the byte a render should hold: clamped to 0..1, scaled to 255 and rounded
// to nearest, halves upward. 0.5 gives 127.5 and so 128; 0.875 gives 223.125 and so 223.
uint8_t Byte(float v)
{
    return uint8_t(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f));
}

// Holds one linker and one runtime context for a test. Bytes go in through Push, LinkAndOpen turns
// everything pushed into one open handle, and Render reads outputs from it. Shuffles, constants
// and selections must be set on the linker between Push and LinkAndOpen to reach the handle.
struct Kit
{
    SubstanceLinkerContext* linkerContext = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    SubstanceContext* context = nullptr;
    SubstanceHandle* handle = nullptr;

    Kit()
    {
        // EXPECT and not ASSERT, because the ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(substanceLinkerContextInit(&linkerContext, kSubstanceAPIVersion, kSubstancePlatformCode), 0);
        EXPECT_EQ(substanceLinkerHandleInit(&linker, linkerContext), 0);
        EXPECT_EQ(substanceContextInit(&context), 0);
    }
    ~Kit()
    {
        // The handle goes before its context, since a context refuses its release while a handle
        // is open on it. The pointer is still null in tests that never open a link.
        if (handle)
            substanceHandleRelease(handle);
        substanceContextRelease(context);
        substanceLinkerHandleRelease(linker);
        substanceLinkerContextRelease(linkerContext);
    }
    // Hands the error code back without judging it, so tests can also push bytes that must be
    // refused.
    int Push(const std::vector<uint8_t>& bytes) { return substanceLinkerHandlePushAssemblyMemory(linker, bytes.data(), bytes.size()); }
    // Returns the first error of the two steps, and leaves the handle null when the link itself
    // fails. Call it once per Kit: a second success would overwrite the handle, and the destructor
    // releases just one.
    int LinkAndOpen()
    {
        const void* bytes = nullptr;
        size_t size = 0;
        if (int error = substanceLinkerHandleLink(linker, &bytes, &size))
            return error;
        return substanceHandleInit(&handle, context, bytes, size, nullptr);
    }
    // Gives RGBA bytes, four to a texel, for raw outputs only: a PVRTC output of 1 x 1 needs 32
    // bytes where this allocates 4. The buffer starts at zero, so a refused render can look like a
    // black one; pass error where that difference matters.
    std::vector<uint8_t> Render(unsigned uid, int width, int height, int* error = nullptr)
    {
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        const int result = substanceHandleRender(handle, uid, width, height, pixels.data());
        if (error)
            *error = result;
        return pixels;
    }
};

// Old and new UIDs as reported, outputs in element 0 and inputs in element 1. The callback has no
// parameter for a test's own data, hence a global, and each test that records renames must clear
// both lists first.
std::vector<std::pair<unsigned, unsigned>> g_Renames[2];
void RecordRename(unsigned kind, unsigned oldUID, unsigned newUID)
{
    // The mask keeps the index inside the two lists whatever kind arrives.
    g_Renames[kind & 1].push_back({oldUID, newUID});
}
} // namespace

TEST(ProceduralKit, GradientsAndCheckerMatchTheirClosedForms)
{
    Kit kit;
    ASSERT_EQ(kit.Push(SamplePackage()), 0);
    ASSERT_EQ(kit.LinkAndOpen(), 0);
    const int side = 8;
    const std::vector<uint8_t> checker = kit.Render(11, side, side);
    const std::vector<uint8_t> gradient = kit.Render(12, side, side);
    const std::vector<uint8_t> vertical = kit.Render(13, side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            SCOPED_TRACE(testing::Message() << "texel " << x << "," << y);
            // Generators are sampled at texel centres. On 8 texels the first u is 0.0625, so red
            // there is 0.9375, byte 239, and neither end colour is ever reached in full.
            const float u = (x + 0.5f) / side, v = (y + 0.5f) / side;
            const size_t at = (size_t(y) * side + x) * 4;
            // Two cells a side (the input's default): white where the cell indices sum even.
            const bool white = (int(u * 2) + int(v * 2)) % 2 == 0;
            // Texel (4, 0) has u = 0.5625, which falls in cell 1, while v falls in cell 0: the sum
            // is odd and the texel black.
            EXPECT_EQ(checker[at + 0], white ? 255 : 0);
            EXPECT_EQ(checker[at + 3], 255);
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(gradient[at + c], Byte(kRed[c] + (kBlue[c] - kRed[c]) * u));
            EXPECT_EQ(vertical[at + 1], 255);
            EXPECT_EQ(vertical[at + 3], Byte(v));
        }
}

TEST(ProceduralKit, NoiseTilesStaysInRangeAndFollowsItsSeed)
{
    Kit kit;
    ASSERT_EQ(kit.Push(SamplePackage()), 0);
    ASSERT_EQ(kit.LinkAndOpen(), 0);
    const std::vector<uint8_t> first = kit.Render(14, 32, 32);
    // Two renders with the same inputs must agree byte for byte, or the comparison after the seed
    // change below would prove nothing.
    EXPECT_EQ(first, kit.Render(14, 32, 32));
    int low = 255, high = 0;
    for (size_t i = 0; i < first.size(); i += 4)
    {
        // The explicit int is needed because the arguments are an int and a byte, from which the
        // template cannot deduce one type.
        low = std::min<int>(low, first[i]);
        high = std::max<int>(high, first[i]);
        EXPECT_EQ(first[i], first[i + 1]);
    }
    EXPECT_LT(low, high - 60) << "noise spreads over the range";
    // Opposite edges meet: the last column runs into the first as any neighbours do.
    int seam = 0, inner = 0;
    for (int y = 0; y < 32; ++y)
    {
        // Compares the step across the wrap, column 31 to column 0, with the step between two
        // neighbours in the middle, columns 15 and 16.
        seam = std::max(seam, std::abs(int(first[(y * 32 + 31) * 4]) - int(first[(y * 32) * 4])));
        inner = std::max(inner, std::abs(int(first[(y * 32 + 15) * 4]) - int(first[(y * 32 + 16) * 4])));
    }
    // The floor of 40 levels keeps the check from failing when the middle columns happen to be
    // nearly flat.
    EXPECT_LE(seam, std::max(inner, 40));
    SubstanceInputDesc desc;
    ASSERT_EQ(substanceHandleGetInputDesc(kit.handle, 1, &desc), 0);
    EXPECT_EQ(desc.name, "$randomseed");
    // Values are handed over as four floats even though this input is an integer; one component is
    // used and the rest are zero.
    const float seven[4] = {7, 0, 0, 0};
    ASSERT_EQ(substanceHandleSetInput(kit.handle, 1, seven), 0);
    EXPECT_NE(first, kit.Render(14, 32, 32));
}

TEST(ProceduralKit, ShuffledOutputsWriteTheirEntriesInByteOrder)
{
    Kit kit;
    ASSERT_EQ(kit.Push(SamplePackage()), 0);
    // A, R, G, B of the gradient, alpha from the vertical gradient's green... and a level remap on B.
    SubstanceShuffleDesc desc{};
    // An entry is a source UID, a channel of it, a factor and an offset. Entry 0 is v, entries 1
    // and 2 are the gradient's red (1 - u) and green (0), and entry 3 is blue times -1 plus 1,
    // again 1 - u.
    desc.channels[0] = {13, 3, 1, 0};
    desc.channels[1] = {12, 0, 1, 0};
    desc.channels[2] = {12, 1, 1, 0};
    desc.channels[3] = {12, 2, -1, 1};
    desc.useFloats = 1;
    unsigned shuffled = 0;
    ASSERT_EQ(substanceLinkerHandleCreateShuffledOutput(kit.linker, &shuffled, 0, 0, 2, &desc), 0);
    // New UIDs are taken above the highest one in use, here 14.
    EXPECT_GT(shuffled, 14u);
    // PVRTC 4 bpp (7) is made; ETC (11) and DXT5 (17) are not.
    EXPECT_EQ(substanceLinkerHandleCreateShuffledOutput(kit.linker, &shuffled, 11, 0, 2, &desc), kSubstanceUnsupportedFormat);
    // Both refused calls get the address of the same variable, and the render below still uses it,
    // so a refusal must leave the UID from the first call untouched.
    EXPECT_EQ(substanceLinkerHandleCreateShuffledOutput(kit.linker, &shuffled, 17, 0, 2, &desc), kSubstanceUnsupportedFormat);
    // The first call empties the selection and the next two put 11 and 12 back. Output 13 stays
    // out, yet the shuffle reads its alpha, so an unselected source must still be computed for a
    // shuffle that is kept.
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(kit.linker, 2, 0), 0);
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(kit.linker, 1, 11), 0);
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(kit.linker, 1, 12), 0);
    ASSERT_EQ(kit.LinkAndOpen(), 0);
    int error = 0;
    const std::vector<uint8_t> pixels = kit.Render(shuffled, 4, 4, &error);
    ASSERT_EQ(error, 0) << "a shuffle of a kept output is kept";
    for (int x = 0; x < 4; ++x)
    {
        // Only the bottom row is compared, so v is 0.125 throughout and entry 0 is byte 32 in all
        // four texels.
        const float u = (x + 0.5f) / 4, v = 0.5f / 4;
        const uint8_t* p = &pixels[size_t(x) * 4];
        EXPECT_EQ(p[0], Byte(v));
        EXPECT_EQ(p[1], Byte(1 - u));
        EXPECT_EQ(p[2], 0);
        EXPECT_EQ(p[3], Byte(1 - u)) << "1 - blue";
    }
    kit.Render(13, 4, 4, &error);
    EXPECT_EQ(error, kSubstanceUnknownIdentifier) << "an output left out of the selection is not rendered";
}

TEST(ProceduralKit, ASecondPackageWithTheSameIdentifiersIsRenamedAndReported)
{
    g_Renames[0].clear();
    g_Renames[1].clear();
    Kit kit;
    // The callback has to be set before the pushes, because renames are reported while a package
    // is pushed and not at the link.
    ASSERT_EQ(substanceLinkerContextSetCallback(kit.linkerContext, kSubstanceCallbackIdentifierChange, &RecordRename), 0);
    ASSERT_EQ(kit.Push(SamplePackage()), 0);
    EXPECT_TRUE(g_Renames[0].empty());
    ASSERT_EQ(kit.Push(SamplePackage()), 0);
    ASSERT_EQ(g_Renames[0].size(), 4u);
    ASSERT_EQ(g_Renames[1].size(), 2u);
    EXPECT_EQ(g_Renames[0][0].first, 11u);
    EXPECT_EQ(g_Renames[1][0].first, 501u);
    ASSERT_EQ(kit.LinkAndOpen(), 0);
    SubstanceInputDesc desc;
    // The first package's inputs hold indices 0 and 1, so index 2 is the first input of the second
    // package, under its new UID.
    ASSERT_EQ(substanceHandleGetInputDesc(kit.handle, 2, &desc), 0);
    EXPECT_EQ(desc.uid, g_Renames[1][0].second);
    // The renamed copy renders as the original does.
    EXPECT_EQ(kit.Render(12, 4, 4), kit.Render(g_Renames[0][1].second, 4, 4));
}

TEST(ProceduralKit, AConstantLeavesTheDescriptionsAndKeepsItsValue)
{
    Kit kit;
    ASSERT_EQ(kit.Push(SamplePackage()), 0);
    // The input is a float but the constant is given as integers. It must be converted by value:
    // the bits of integer 4 read as a float would be almost zero, and the checker would not show
    // four cells.
    const int32_t four[4] = {4, 0, 0, 0};
    ASSERT_EQ(substanceLinkerHandleSetConstant(kit.linker, 501, four), 0);
    // The first call took the input out of those that can be set, so a second one fails just as an
    // identifier that never existed does.
    EXPECT_EQ(substanceLinkerHandleSetConstant(kit.linker, 501, four), kSubstanceUnknownIdentifier);
    EXPECT_EQ(substanceLinkerHandleSetConstant(kit.linker, 999, four), kSubstanceUnknownIdentifier);
    ASSERT_EQ(kit.LinkAndOpen(), 0);
    SubstanceInputDesc desc;
    // The remaining inputs close up: the seed was at index 1 and is now at 0, and index 1 is past
    // the end.
    ASSERT_EQ(substanceHandleGetInputDesc(kit.handle, 0, &desc), 0);
    EXPECT_EQ(desc.uid, 502u) << "only the seed is left to set";
    EXPECT_EQ(substanceHandleGetInputDesc(kit.handle, 1, &desc), kSubstanceOutOfRange);
    const std::vector<uint8_t> checker = kit.Render(11, 8, 8);
    EXPECT_EQ(checker[0], 255);
    // Texel 2 has u = 0.3125, times 4 is 1.25, so cell 1 and black. With the default of two cells
    // it would be 0.625, cell 0 and white, so this texel tells the two apart.
    EXPECT_EQ(checker[2 * 4], 0) << "four cells on eight texels: texel 2 is in the second cell";
}

TEST(ProceduralKit, DamagedPackageBytesFailTheirCallNeverTheProcess)
{
    const std::vector<uint8_t> good = SamplePackage();
    // Every truncation, and every single byte flipped: each either links or fails with an error.
    for (size_t length = 0; length < good.size(); ++length)
    {
        // A fresh Kit for each length, so nothing left by an earlier refusal can affect the next
        // push.
        Kit kit;
        EXPECT_EQ(substanceLinkerHandlePushAssemblyMemory(kit.linker, good.data(), length), kSubstanceMalformedData)
            << "truncated at " << length;
    }
    int refused = 0;
    for (size_t i = 0; i < good.size(); ++i)
    {
        std::vector<uint8_t> bad = good;
        // The mask changes four bits of the byte, so the damaged value always differs from the
        // good one.
        bad[i] ^= 0xA5;
        Kit kit;
        if (kit.Push(bad) != 0)
        {
            ++refused;
            continue;
        }
        // The results of the renders are ignored on purpose: damaged bytes that still parse may
        // give any picture or error, as long as the calls return.
        if (kit.LinkAndOpen() == 0)
            for (unsigned uid : {11u, 12u, 13u, 14u})
                kit.Render(uid, 4, 4);
    }
    // Not every flip can be refused, since one inside a colour value may simply make another valid
    // package.
    EXPECT_GT(refused, 0) << "flips in counts, kinds and references are caught";
    Kit kit;
    EXPECT_EQ(substanceLinkerHandlePushAssemblyMemory(kit.linker, nullptr, 0), kSubstanceMalformedData);
    EXPECT_EQ(substanceHandleInit(&kit.handle, kit.context, good.data(), good.size() - 1, nullptr), kSubstanceMalformedData);
    // The handle must stay null after a failed init, because the Kit's destructor releases
    // whatever it finds there.
    EXPECT_EQ(kit.handle, nullptr);
}

TEST(ProceduralKit, RenderRefusesSizesAndValuesOutsideItsRange)
{
    Kit kit;
    ASSERT_EQ(kit.Push(SamplePackage()), 0);
    ASSERT_EQ(kit.LinkAndOpen(), 0);
    // Room for a single texel, so the refusals below must come before anything is written: 5000 x
    // 1 would need 20000 bytes.
    std::vector<uint8_t> pixel(4);
    EXPECT_EQ(substanceHandleRender(kit.handle, 11, 0, 1, pixel.data()), kSubstanceInvalidArgument);
    EXPECT_EQ(substanceHandleRender(kit.handle, 11, 5000, 1, pixel.data()), kSubstanceInvalidArgument);
    const float bad[4] = {NAN, 0, 0, 0};
    EXPECT_EQ(substanceHandleSetInput(kit.handle, 0, bad), kSubstanceInvalidArgument);
    // Finite, so it is accepted where NaN is not, but far beyond any integer. The cell arithmetic
    // has to limit it before converting.
    const float huge[4] = {3e38f, 0, 0, 0};
    ASSERT_EQ(substanceHandleSetInput(kit.handle, 0, huge), 0);
    EXPECT_EQ(substanceHandleRender(kit.handle, 11, 1, 1, pixel.data()), 0) << "cell counts saturate";
    // The refused release must leave the context usable, as the destructor releases the handle and
    // then this context again.
    EXPECT_EQ(substanceContextRelease(kit.context), kSubstanceInvalidArgument) << "a handle is still open";
}

TEST(ProceduralKit, RenamesBeyondTheHighestUIDTakeFreeOnesAndTheLinkOpens)
{
    g_Renames[0].clear();
    g_Renames[1].clear();
    W writer;
    // The highest UID is already the largest 32-bit value, so highest plus one would wrap to 0.
    // Renames and the shuffle have to search for free numbers instead.
    writer.AddOutput(0xFFFFFFFFu, writer.AddUniform(W::Value::Of(1, 0, 0, 1)));
    writer.AddOutput(5, writer.AddUniform(W::Value::Of(0, 0, 1, 1)));
    const std::vector<uint8_t> package = writer.Write();
    Kit kit;
    ASSERT_EQ(substanceLinkerContextSetCallback(kit.linkerContext, kSubstanceCallbackIdentifierChange, &RecordRename), 0);
    ASSERT_EQ(kit.Push(package), 0);
    ASSERT_EQ(kit.Push(package), 0);
    // Every output keeps a UID of its own, none of them 0 (which selects nothing).
    ASSERT_EQ(g_Renames[0].size(), 2u);
    std::vector<unsigned> uids = {0xFFFFFFFFu, 5u, g_Renames[0][0].second, g_Renames[0][1].second};
    SubstanceShuffleDesc shuffle{};
    // A plain copy of output 5: each channel goes to its own place with factor 1 and offset 0.
    for (int c = 0; c < 4; ++c)
        shuffle.channels[c] = {5u, c, 1.0f, 0.0f};
    unsigned shuffled = 0;
    ASSERT_EQ(substanceLinkerHandleCreateShuffledOutput(kit.linker, &shuffled, 0, 0, 2, &shuffle), 0);
    uids.push_back(shuffled);
    // Compares each UID with those before it, which covers every pair among two originals, two
    // renamed copies and the shuffle.
    for (size_t i = 0; i < uids.size(); ++i)
    {
        EXPECT_NE(uids[i], 0u);
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(uids[i], uids[j]) << "outputs " << i << " and " << j;
    }
    // The linked bytes are ones the reader takes, and each copy renders as its original.
    ASSERT_EQ(kit.LinkAndOpen(), 0);
    EXPECT_EQ(kit.Render(0xFFFFFFFFu, 1, 1), kit.Render(g_Renames[0][0].second, 1, 1));
    EXPECT_EQ(kit.Render(5, 1, 1), kit.Render(g_Renames[0][1].second, 1, 1));
    EXPECT_EQ(kit.Render(5, 1, 1), kit.Render(shuffled, 1, 1));
}

TEST(ProceduralKit, AGraphThatOverflowsToNaNRendersZeroWhereItsValuesAreNotNumbers)
{
    // 3e38 squared is infinity, and a mix with factor 0 multiplies it by 0: NaN in every channel,
    // on the output itself and through a float shuffle of it. (Converting NaN to an integer is
    // undefined; a sanitizer build stops on it.)
    W writer;
    const int huge = writer.AddUniform(W::Value::Of(3e38f, 3e38f, 3e38f, 3e38f));
    writer.AddOutput(1, writer.AddBlend(huge, huge, W::Value::Of(0), W::kBlendMultiply));
    writer.AddOutput(2, writer.AddUniform(W::Value::Of(0.5f, 0.5f, 0.5f, 0.5f)));
    Kit kit;
    ASSERT_EQ(kit.Push(writer.Write()), 0);
    SubstanceShuffleDesc shuffle{};
    // The first two entries read the NaN output and the last two the 0.5 one, so the expected
    // bytes show that NaN in some channels does not spoil the others.
    for (int c = 0; c < 4; ++c)
        shuffle.channels[c] = {c < 2 ? 1u : 2u, c, 1.0f, 0.0f};
    shuffle.useFloats = 1;
    unsigned shuffled = 0;
    ASSERT_EQ(substanceLinkerHandleCreateShuffledOutput(kit.linker, &shuffled, 0, 0, 2, &shuffle), 0);
    ASSERT_EQ(kit.LinkAndOpen(), 0);
    int error = -1;
    EXPECT_EQ(kit.Render(1, 2, 2, &error), std::vector<uint8_t>(16, 0));
    // The zeros alone would not prove a render, because the buffer starts zeroed; the error code
    // does.
    EXPECT_EQ(error, 0);
    const std::vector<uint8_t> mixed = kit.Render(shuffled, 1, 1, &error);
    EXPECT_EQ(error, 0);
    // 0.5 times 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(mixed, (std::vector<uint8_t>{0, 0, 128, 128}));
}

TEST(ProceduralKit, AnImageNodeShowsTheNearestPixelOfItsInputAndTransparentBlackWithoutOne)
{
    W writer;
    // Placed first so that the image input has index 1 and index 0 is a float input on which
    // setting pixels must fail.
    writer.AddInput(601, kSubstanceFloat1, "scale", nullptr);
    const int picture = writer.AddInput(602, kSubstanceImage, "picture", nullptr);
    writer.AddOutput(21, writer.AddImage(W::Value::FromInput(picture)));
    Kit kit;
    ASSERT_EQ(kit.Push(writer.Write()), 0);
    ASSERT_EQ(kit.LinkAndOpen(), 0);
    // Without pixels the node reads as transparent black.
    for (uint8_t byte : kit.Render(21, 4, 4))
        EXPECT_EQ(0, byte);

    // A 2 x 2 image, bottom row first, stretched over an 8 x 4 output: texel (x, y) shows image
    // texel (x * 2 / 8, y * 2 / 4).
    const uint8_t image[16] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};
    EXPECT_EQ(substanceHandleSetImageInput(kit.handle, 1, 2, 2, image), kSubstanceOK);
    // Texel (5, 1) shows image texel (1, 0): its bytes start at (0 * 2 + 1) * 4 = 4, which gives
    // 50, 60, 70, 80.
    const std::vector<uint8_t> pixels = kit.Render(21, 8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(image[((y / 2) * 2 + x / 4) * 4 + c], pixels[(size_t(y) * 8 + x) * 4 + c]) << x << "," << y;

    // Only an image input takes pixels, and a later null clears them.
    EXPECT_EQ(substanceHandleSetImageInput(kit.handle, 0, 2, 2, image), kSubstanceInvalidArgument);
    EXPECT_EQ(substanceHandleSetImageInput(kit.handle, 2, 2, 2, image), kSubstanceOutOfRange);
    EXPECT_EQ(substanceHandleSetImageInput(kit.handle, 1, 0, 0, nullptr), kSubstanceOK);
    for (uint8_t byte : kit.Render(21, 2, 2))
        EXPECT_EQ(0, byte);
}

TEST(ProceduralKit, AnImageNodeOverAnInputThatIsNotAnImageIsMalformed)
{
    W writer;
    const int scale = writer.AddInput(601, kSubstanceFloat1, "scale", nullptr);
    writer.AddOutput(21, writer.AddImage(W::Value::FromInput(scale)));
    Kit kit;
    // The mismatch is caught when the package is pushed, before any link or render.
    EXPECT_EQ(kit.Push(writer.Write()), kSubstanceMalformedData);
}

TEST(ProceduralKit, APVRTCShuffleRendersBlocksThatDecodeCloseToTheRawRender)
{
    Kit kit;
    ASSERT_EQ(kit.Push(SamplePackage()), 0);
    // Each source twice, channels as they are: raw and as PVRTC 4 bpp. Decoded, the blocks stay
    // within 20 levels of the raw render away from the edges of images that do not tile, and
    // within 32 everywhere (6 on average) for the noise, which tiles.
    struct Source
    {
        const char* what;
        unsigned uid;
        // Whether opposite edges of the image meet, which decides if its edges and its small sizes
        // are judged.
        bool tiles;
        int worstError; // per channel, in levels of 255
        // UIDs of the two shuffles, filled in by the loop below before the link.
        unsigned raw = 0, compressed = 0;
    } sources[] = {
        {"horizontal gradient", 12, false, 20},
        {"half-transparent vertical gradient", 13, false, 20},
        {"value noise", 14, true, 32},
    };
    for (Source& source : sources)
    {
        SubstanceShuffleDesc desc{};
        for (int c = 0; c < 4; ++c)
            desc.channels[c] = {source.uid, c, 1, 0};
        ASSERT_EQ(substanceLinkerHandleCreateShuffledOutput(kit.linker, &source.raw, 0, 0, 2, &desc), 0);
        ASSERT_EQ(substanceLinkerHandleCreateShuffledOutput(kit.linker, &source.compressed, 7, 0, 2, &desc), 0);
    }
    ASSERT_EQ(kit.LinkAndOpen(), 0);

    // Square and oblong sizes, and some under the 8 x 8 minimum the blocks cover. Below 8 a source
    // that does not tile is checked only for its size, its guard bytes and that it decodes.
    const int sizes[][2] = {{32, 32}, {16, 16}, {64, 16}, {8, 32}, {4, 4}, {2, 1}, {1, 1}};
    for (const Source& source : sources)
        for (const auto& size : sizes)
        {
            const int w = size[0], h = size[1];
            SCOPED_TRACE(testing::Message() << source.what << " " << w << "x" << h);
            const std::vector<uint8_t> raw = kit.Render(source.raw, w, h);
            // Exactly one level's bytes are written: the guard after them stays.
            const size_t bytes = ProceduralKit::PVRTC4Size(w, h);
            // Four bits a texel with each side counted as at least 8: 64 x 16 takes 512 bytes, and
            // 2 x 1 takes 32, as 8 x 8 does.
            EXPECT_EQ(bytes, (size_t(std::max(w, 8)) * size_t(std::max(h, 8)) * 4 + 7) / 8);
            std::vector<uint8_t> blocks(bytes + 16, 0xA5);
            // Called directly and not through Kit::Render, whose buffer has the size of raw texels
            // and no guard.
            ASSERT_EQ(substanceHandleRender(kit.handle, source.compressed, w, h, blocks.data()), 0);
            for (size_t i = bytes; i < blocks.size(); ++i)
                ASSERT_EQ(blocks[i], 0xA5) << "byte " << i;
            std::vector<uint8_t> decoded(size_t(w) * size_t(h) * 4);
            ASSERT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGBA4, w, h, blocks.data(), decoded.data()));
            long total = 0;
            int worst = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 4; ++c)
                    {
                        const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c);
                        const int error = std::abs(int(decoded[i]) - int(raw[i]));
                        total += error;
                        // The format blends each edge with the opposite one; an image that does
                        // not tile is judged away from its edges.
                        if (source.tiles || (x >= 2 && x < w - 2 && y >= 2 && y < h - 2))
                            worst = std::max(worst, error);
                    }
            if (source.tiles)
            {
                EXPECT_LE(total / long(decoded.size()), 6);
            }
            // At 4 x 4 no texel is two away from every edge, so worst would stay 0 and the check
            // would say nothing.
            if (source.tiles || (w >= 8 && h >= 8))
            {
                EXPECT_LE(worst, source.worstError);
            }
        }

    // Blocks are addressed by powers of two: other sides are refused, raw renders take them.
    std::vector<uint8_t> blocks(ProceduralKit::PVRTC4Size(12, 8));
    // 12 is not a power of two. The buffer has the 48 bytes such a level would take, so the
    // refusal is about the sides alone.
    EXPECT_EQ(substanceHandleRender(kit.handle, sources[0].compressed, 12, 8, blocks.data()), kSubstanceInvalidArgument);
    int error = -1;
    kit.Render(sources[0].raw, 12, 8, &error);
    EXPECT_EQ(error, 0);
}

TEST(ProceduralKit, LinkedBytesWithoutOutputFormatsStillOpen)
{
    // Linked bytes of the version before shuffles carried a format: read as raw shuffles.
    Kit kit;
    ASSERT_EQ(kit.Push(SamplePackage()), 0);
    SubstanceShuffleDesc desc{};
    for (int c = 0; c < 4; ++c)
        desc.channels[c] = {12, 3 - c, 1, 0};
    unsigned shuffled = 0;
    ASSERT_EQ(substanceLinkerHandleCreateShuffledOutput(kit.linker, &shuffled, 0, 0, 2, &desc), 0);
    const void* bytes = nullptr;
    size_t size = 0;
    // Linked by hand because the test needs the bytes themselves, to read them into a graph and
    // write that graph in the older layout.
    ASSERT_EQ(substanceLinkerHandleLink(kit.linker, &bytes, &size), 0);
    ProceduralKit::Graph graph;
    ASSERT_EQ(ProceduralKit::ReadGraph(static_cast<const uint8_t*>(bytes), size, 0, graph), 0);
    const std::vector<uint8_t> older = ProceduralKit::WriteGraph(graph, ProceduralKit::kLinkedVersionWithoutFormats);
    EXPECT_EQ(older.size() + 1, size) << "one format byte for the one shuffle";
    // Opened into the Kit's own handle, so Render works on it and the destructor releases it.
    ASSERT_EQ(substanceHandleInit(&kit.handle, kit.context, older.data(), older.size(), nullptr), 0);
    const std::vector<uint8_t> pixels = kit.Render(shuffled, 4, 1);
    EXPECT_EQ(pixels[0], 255) << "alpha of the gradient first";
    EXPECT_EQ(pixels[3], Byte(1 - 0.5f / 4)) << "its red last";

    // A format byte that names no kit format is malformed.
    std::vector<uint8_t> damaged(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    // With a single shuffle, its format is the last byte of the linked data. 11 is a format number
    // the linker also refuses when a shuffle is created.
    damaged.back() = 11;
    SubstanceHandle* refused = nullptr;
    EXPECT_EQ(substanceHandleInit(&refused, kit.context, damaged.data(), damaged.size(), nullptr), kSubstanceMalformedData);
    EXPECT_EQ(refused, nullptr);
}
