// A 200-character label laid out on a cache miss (glyphs already in the texture) against the same
// glyphs shaped with FreeType directly (glyph load, advance, one quad each); 500 glyphs rendered
// and packed into a fresh dynamic font texture against the same glyphs rendered and packed with
// stb_rect_pack; and cache hits among 10, 100 and 1,000 cached texts against a hash map lookup.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>

#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"

namespace
{
// Most benchmarks here come in pairs: one half drives the engine through the single TextWorld that
// World() builds on first use, the other does comparable work with a plain library or container.
// DirectFace opens the same font bytes at the same size, so both sides of a glyph comparison read
// the same outlines. The font texture and the TextMeshGenerator cache outlive each benchmark, so
// the engine benchmarks warm, reset or flush them before measuring.
const int kFontSize = 16;

// Takes the uploads without keeping them, so that repeated resets do not grow memory.
class NullUploadDevice : public RecordingGfxDevice
{
public:
    void UploadTexture2D(TextureID, int, const uint8_t*, int, int, TextureFormat, int, int, int) override {}
};

std::vector<char> ReadFixture(const char* name)
{
    // Binary mode keeps the font bytes untranslated. A file that cannot be opened gives an empty
    // vector; no error is raised here.
    std::ifstream input(std::string(MIREL_FONT_FIXTURES) + "/" + name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

struct TextWorld
{
    NullUploadDevice device;
    Font* font = nullptr;
    std::vector<char> bytes;

    TextWorld()
    {
        // The empty handler swallows log entries. The object model starts before the texture and
        // font are created, and the texture limit is set after InitializeGraphicsCaps so that
        // initialisation cannot replace it.
        SetLogEntryHandler([](const char*, const char*, int) {}, true);
        StartObjectModel();
        InitializeGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 4096;
        SetGfxDevice(&device);
        bytes = ReadFixture("LiberationSans-Regular.ttf");
        Texture2D* texture = CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad);
        font = static_cast<Font*>(Object::Produce(Font::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        font->Reset();
        font->SetConvertCase(Font::kDynamicFont);
        font->SetFontSize(kFontSize);
        font->SetTexture(PPtr<Texture>(texture));
        // This assignment leaves bytes filled, which the benchmarks using DirectFace rely on.
        // Data, size, texture and names are all in place before AwakeFromLoad runs.
        font->GetFontData() = bytes;
        font->GetFontNamesForWriting().push_back("Liberation Sans");
        font->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
};

TextWorld& World()
{
    // The function-local static makes set-up run once, on the first call, which the benchmarks
    // make outside their timed loops. It also keeps the device alive after SetGfxDevice has taken
    // its address.
    static TextWorld world;
    return world;
}

// The fixture face opened with FreeType directly, at the benchmark's size.
struct DirectFace
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    explicit DirectFace(const std::vector<char>& bytes)
    {
        FT_Init_FreeType(&library);
        // FreeType does not copy a memory face's data, so the vector must outlive this object;
        // callers pass the static world's bytes.
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0, &face);
        // Sizes are in 1/64 point: 16 * 64 = 1024 at 72 dpi gives 16 pixels per em. A width of 0
        // means the same as the height.
        FT_Set_Char_Size(face, 0, kFontSize * 64, 72, 72);
    }
    ~DirectFace()
    {
        // The face goes first, because FT_Done_FreeType also destroys the faces still open in the
        // library.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
};

std::string Label200()
{
    const std::string words = "The quick brown fox jumps over the lazy dog while seven trucks carry passengers ";
    std::string text;
    while (text.size() < 200)
        text += words;
    // The phrase is 80 characters with its trailing space, so the loop ends at 240 after three
    // passes and the cut leaves exactly 200.
    return text.substr(0, 200);
}

void Label200_Mirel(benchmark::State& state)
{
    TextWorld& world = World();
    const UTF16String text(Label200().c_str());
    TextMeshGenerator::Get(text, world.font, 0, 0, 0, 4, 1, false, false);  // glyphs into the texture
    for (auto _ : state)
    {
        // Without this flush, Get would find the mesh of the previous iteration and the loop would
        // time a cache hit.
        TextMeshGenerator::Flush();
        benchmark::DoNotOptimize(&TextMeshGenerator::Get(text, world.font, 0, 0, 0, 4, 1, false, false));
    }
    state.SetItemsProcessed(state.iterations() * 200);
}

void Label200_FreeType(benchmark::State& state)
{
    TextWorld& world = World();
    DirectFace direct(world.bytes);
    FT_Face face = direct.face;
    const std::string text = Label200();
    // Each glyph gets eight floats, of which the loop fills the first four: left, top, right and
    // bottom, with y pointing up.
    std::vector<float> quads(text.size() * 8);
    for (auto _ : state)
    {
        float penX = 0;
        for (size_t i = 0; i < text.size(); ++i)
        {
            FT_Load_Glyph(face, FT_Get_Char_Index(face, FT_ULong(text[i])), FT_LOAD_NO_HINTING);
            // This refers into the face's single glyph slot, so the values last only until the
            // next FT_Load_Glyph.
            const FT_Glyph_Metrics& metrics = face->glyph->metrics;
            float* quad = &quads[i * 8];
            // Metrics are in 1/64 pixel. With the pen at 10, a bearing of 64, a width of 512 and
            // an advance of 640, left is 11, right is 19 and the pen moves to 20.
            quad[0] = penX + float(metrics.horiBearingX) / 64.0f;
            quad[1] = float(metrics.horiBearingY) / 64.0f;
            quad[2] = quad[0] + float(metrics.width) / 64.0f;
            quad[3] = quad[1] - float(metrics.height) / 64.0f;
            penX += float(metrics.horiAdvance) / 64.0f;
        }
        benchmark::DoNotOptimize(quads.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
}

std::vector<uint16_t> FiveHundredCodes()
{
    std::vector<uint16_t> codes;
    // Codes 33 to 126 give 94 and 0xC0 to 0x24F give 400; the last six are 0x391 to 0x396, so the
    // range from 0x410 is not reached at this count.
    for (uint16_t code = 33; codes.size() < 500; ++code)
        if (code < 127 || (code >= 0xC0 && code < 0x250) || (code >= 0x391 && code < 0x3CA) || code >= 0x410)
            codes.push_back(code);
    return codes;
}

void Pack500_Mirel(benchmark::State& state)
{
    TextWorld& world = World();
    const std::vector<uint16_t> codes = FiveHundredCodes();
    for (auto _ : state)
    {
        // The reset makes the following request render and pack the codes again, and its own cost
        // is part of the measured time.
        world.font->ResetCachedTexture();
        benchmark::DoNotOptimize(world.font->RequestCharactersInTexture(codes.data(), int(codes.size())));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(codes.size()));
}

void Pack500_StbRectPack(benchmark::State& state)
{
    TextWorld& world = World();
    DirectFace direct(world.bytes);
    FT_Face face = direct.face;
    const std::vector<uint16_t> codes = FiveHundredCodes();
    const int side = int(world.font->GetTexWidth());
    // stb_rect_pack needs at least as many nodes as the target is wide to pack without rounding
    // widths up; this gives twice that.
    std::vector<stbrp_node> nodes(size_t(side) * 2);
    std::vector<stbrp_rect> rects(codes.size());
    std::vector<std::vector<uint8_t>> pixels(codes.size());
    std::vector<uint8_t> atlas(size_t(side) * size_t(world.font->GetTexHeight()));
    for (auto _ : state)
    {
        for (size_t i = 0; i < codes.size(); ++i)
        {
            FT_Load_Glyph(face, FT_Get_Char_Index(face, codes[i]), FT_LOAD_NO_HINTING);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            // The bitmap belongs to the glyph slot and is overwritten by the next glyph, hence the
            // copy. A glyph without pixels leaves an empty vector.
            pixels[i].assign(bitmap.buffer, bitmap.buffer + size_t(bitmap.rows) * size_t(bitmap.pitch));
            rects[i].id = int(i);
            // One extra column and row separate neighbours: an 8x11 bitmap reserves 9x12.
            rects[i].w = int(bitmap.width) + 1;
            rects[i].h = int(bitmap.rows) + 1;
        }
        stbrp_context context;
        stbrp_init_target(&context, side, int(world.font->GetTexHeight()), nodes.data(), int(nodes.size()));
        stbrp_pack_rects(&context, rects.data(), int(rects.size()));
        // One byte per glyph is written at its packed place, tying the atlas to the packing
        // result. Rectangles that did not fit are skipped, as are empty bitmaps, which have no
        // element 0.
        for (const stbrp_rect& rect : rects)
            if (rect.was_packed && !pixels[size_t(rect.id)].empty())
                atlas[size_t(rect.y) * size_t(side) + size_t(rect.x)] = pixels[size_t(rect.id)][0];
        benchmark::DoNotOptimize(atlas.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(codes.size()));
}

std::vector<UTF16String> CachedTexts(int count)
{
    std::vector<UTF16String> texts;
    // The multiplier keeps the texts distinct ("Score 0", "Score 7919", "Score 15838"), so the
    // cache is filled with count different strings.
    for (int i = 0; i < count; ++i)
        texts.emplace_back(("Score " + std::to_string(i * 7919)).c_str());
    return texts;
}

void CacheHit_Mirel(benchmark::State& state)
{
    TextWorld& world = World();
    TextMeshGenerator::Flush();
    const std::vector<UTF16String> texts = CachedTexts(int(state.range(0)));
    for (const UTF16String& text : texts)
        TextMeshGenerator::Get(text, world.font, 0, 0, 0, 4, 1, false, false);
    size_t next = 0;
    for (auto _ : state)
    {
        // The arguments repeat those of the warm-up pass above, so each lookup asks for a text
        // already generated; next cycles through all of them in order.
        benchmark::DoNotOptimize(&TextMeshGenerator::Get(texts[next], world.font, 0, 0, 0, 4, 1, false, false));
        next = (next + 1) % texts.size();
    }
    TextMeshGenerator::Flush();
}

void CacheHit_UnorderedMap(benchmark::State& state)
{
    const std::vector<UTF16String> texts = CachedTexts(int(state.range(0)));
    std::unordered_map<std::u16string, int> cache;
    for (size_t i = 0; i < texts.size(); ++i)
        cache[texts[i].ToU16String()] = int(i);
    // Keys are converted ahead of the loop, so it times hashing and comparing but not ToU16String.
    std::vector<std::u16string> keys;
    for (const UTF16String& text : texts)
        keys.push_back(text.ToU16String());
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(cache.find(keys[next]));
        next = (next + 1) % keys.size();
    }
}
} // namespace

BENCHMARK(Label200_Mirel)->Name("label200@mirel");
BENCHMARK(Label200_FreeType)->Name("label200@freetype");
BENCHMARK(Pack500_Mirel)->Name("pack500@mirel");
BENCHMARK(Pack500_StbRectPack)->Name("pack500@stb_rect_pack");
// Each Arg becomes state.range(0), the number of cached texts.
BENCHMARK(CacheHit_Mirel)->Name("cachehit@mirel")->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(CacheHit_UnorderedMap)->Name("cachehit@unordered_map")->Arg(10)->Arg(100)->Arg(1000);
