// Hands arbitrary bytes to a dynamic font as its font file: the face is opened from memory (or
// refused with one logged error) and one glyph is rendered and packed into the font's texture.
#include "Runtime/Filters/Misc/DynamicFontData.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Tests/Fuzz/FuzzObjectModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzObjectModel();
    Texture2D* texture = CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad);
    Font* font = static_cast<Font*>(Object::Produce(Font::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(16);
    font->SetTexture(PPtr<Texture>(texture));
    font->GetFontNamesForWriting().push_back("Fuzzed");
    font->GetFontData().assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    font->AwakeFromLoad(kDefaultAwakeFromLoad);
    if (font->GetFaces().Count() != 0)
        FuzzInputAccepted();
    RenderedGlyph glyph;
    if (DynamicFontData::RenderGlyph(*font, 'A', 0, kFontStyleBold, glyph) && glyph.pixels)
        if (glyph.width <= 0 || glyph.rows <= 0)
            std::abort();
    const uint16_t text[] = {'A', 'g', 0x4E2D};
    font->RequestCharactersInTexture(text, 3);
    DestroySingleObject(font);
    DestroySingleObject(texture);
    return 0;
}
