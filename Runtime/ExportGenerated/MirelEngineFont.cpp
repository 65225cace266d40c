// Native side of MirelEngine.Font and TextMesh: the font's material, family names, character
// records, glyph requests and glyph queries, a text mesh's text and font, and the screen-space GUI
// elements: a GUITexture's colour, texture and pixel inset, a GUIText's material and the GUILayer's
// hit test, and the GUI shortcuts of Component and GameObject.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/ExportGenerated/ScriptingValueArrays.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Most calls convert the handle with a check, make one native call and wrap the result. The
// involved part is the character record: GetCharacterInfoLayout asks Mono where the fields of the
// managed CharacterInfo lie and keeps the answer in a static, and WriteCharacterInfo and
// ReadCharacterInfo use it to move fields between native records and raw managed memory. The
// font's record getter, setter and single-glyph query all depend on that layout and must cope with
// its absence. The GUI shortcuts search a GameObject for a component by class id.
Font* SelfFont(MonoObject* self) { return ScriptingObjectToObjectOfClassChecked<Font>(self); }

// Where the fields of the managed CharacterInfo lie within one array element or boxed value's
// data, as the runtime laid the record out.
struct CharacterInfoLayout
{
    // The class the offsets were read from; null until the first successful lookup.
    MonoClass* klass = nullptr;
    // Byte offsets from the start of the value's data, with the object header already taken off.
    int index = 0, uv = 0, vert = 0, width = 0, size = 0, style = 0, flipped = 0;
    // Distance in bytes from one array element to the next.
    int elementSize = 0;
};

// Mono counts a value type's field offsets from the start of the boxed object, header included,
// but array elements have no header, so its size is subtracted. With a 16-byte header, a field
// reported at 20 lies at 4. A missing field gives -1, which no real field can have.
int ValueFieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    return field ? int(mono_field_get_offset(field)) - int(sizeof(MonoObject)) : -1;
}

// Returns null when the class or one of its fields is not found. Otherwise the pointer refers to
// the static, whose contents are replaced when the class changes, so callers should fetch it for
// each call and not keep it.
const CharacterInfoLayout* GetCharacterInfoLayout()
{
    static CharacterInfoLayout layout;
    MonoClass* klass = GetEngineValueClass("CharacterInfo");
    if (!klass)
        return nullptr;
    // Offsets belong to one class pointer; a different pointer means they must be read again.
    if (layout.klass != klass)
    {
        // The new layout is built aside and stored only when complete. If a field is missing, the
        // old layout and its class pointer stay, so the next call sees the mismatch and tries
        // again.
        CharacterInfoLayout fresh;
        fresh.klass = klass;
        fresh.index = ValueFieldOffset(klass, "index");
        fresh.uv = ValueFieldOffset(klass, "uv");
        fresh.vert = ValueFieldOffset(klass, "vert");
        fresh.width = ValueFieldOffset(klass, "width");
        fresh.size = ValueFieldOffset(klass, "size");
        fresh.style = ValueFieldOffset(klass, "style");
        fresh.flipped = ValueFieldOffset(klass, "flipped");
        // Only there to receive the second result of mono_class_value_size; the value is not used.
        uint32_t alignment = 0;
        fresh.elementSize = mono_class_value_size(klass, &alignment);
        for (int offset : {fresh.index, fresh.uv, fresh.vert, fresh.width, fresh.size, fresh.style, fresh.flipped})
            if (offset < 0)
                return nullptr;
        layout = fresh;
    }
    return &layout;
}

// Copies bytes because a record is raw memory with offsets known only at run time. The size comes
// from the type of the value, so that type must be as wide as the managed field.
template<class T>
void Put(char* record, int offset, const T& value) { std::memcpy(record + offset, &value, sizeof(T)); }
// The counterpart of Put. The caller has to name T, since no argument tells it.
template<class T>
T Take(const char* record, int offset)
{
    T value;
    std::memcpy(&value, record + offset, sizeof(T));
    return value;
}

// Sets just the seven mapped fields; lastUsedFrame has no managed field and is not passed on. The
// fields are numbers and rects without object references, so plain copies need no write barrier of
// the garbage collector.
void WriteCharacterInfo(const CharacterInfoLayout& layout, char* record, const CharacterInfo& info)
{
    Put(record, layout.index, info.index);
    Put(record, layout.uv, info.uv);
    Put(record, layout.vert, info.vert);
    Put(record, layout.width, info.width);
    Put(record, layout.size, info.size);
    Put(record, layout.style, info.style);
    // A managed bool field is a single byte, so the flag is written as 0 or 1 in a uint8_t.
    Put(record, layout.flipped, uint8_t(info.flipped ? 1 : 0));
}

CharacterInfo ReadCharacterInfo(const CharacterInfoLayout& layout, const char* record)
{
    CharacterInfo info;
    info.index = Take<int32_t>(record, layout.index);
    info.uv = Take<Rectf>(record, layout.uv);
    info.vert = Take<Rectf>(record, layout.vert);
    info.width = Take<float>(record, layout.width);
    info.size = Take<int32_t>(record, layout.size);
    info.style = Take<int32_t>(record, layout.style);
    // Any byte other than 0 counts as true.
    info.flipped = Take<uint8_t>(record, layout.flipped) != 0;
    // Not part of the managed record, so a record from script starts with 0.
    info.lastUsedFrame = 0;
    return info;
}

MonoObject* Font_get_material(MonoObject* self) { return ObjectToScriptingObject(SelfFont(self)->GetMaterial().Get()); }
// Only the reference is stored; nothing else learns of the change.
void Font_set_material(MonoObject* self, MonoObject* material)
{
    // The reference is made from the instance id, without converting the wrapper to a native
    // material.
    SelfFont(self)->SetMaterial(PPtr<Material>(GetInstanceIDFromScriptingWrapper(material)));
}
MonoBoolean Font_HasCharacter(MonoObject* self, uint16_t character) { return SelfFont(self)->HasCharacter(character); }

MonoArray* Font_get_fontNames(MonoObject* self)
{
    const std::vector<std::string>& names = SelfFont(self)->GetFontNames();
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_string_class(), names.size());
    // Strings are references, so each is stored with mono_array_setref, which tells the garbage
    // collector of the store; a plain write could hide the string from it.
    for (size_t i = 0; i < names.size(); ++i)
        mono_array_setref(array, i, CreateScriptingStringFromStdString(names[i]));
    return array;
}

// The font refuses names unless it is dynamic, with its own error.
void Font_set_fontNames(MonoObject* self, MonoArray* names)
{
    Font* font = SelfFont(self);
    std::vector<std::string> list;
    for (size_t i = 0; i < ScriptingArrayLength(names); ++i)
        list.push_back(ScriptingStringToCppString(mono_array_get(names, MonoString*, i)));
    font->SetFontNames(list);
}

MonoArray* Font_get_characterInfo(MonoObject* self)
{
    Font* font = SelfFont(self);
    const CharacterInfoLayout* layout = GetCharacterInfoLayout();
    // Without a layout the records cannot be written, so managed code gets null and not an empty
    // array.
    if (!layout)
        return nullptr;
    const std::vector<CharacterInfo>& rects = font->GetCharacterRects();
    MonoArray* array = mono_array_new(mono_domain_get(), layout->klass, rects.size());
    // The element size is the stride: if it were 52, record 3 would start at byte 156 of the
    // array's data.
    for (size_t i = 0; i < rects.size(); ++i)
        WriteCharacterInfo(*layout, mono_array_addr_with_size(array, layout->elementSize, i), rects[i]);
    return array;
}

void Font_set_characterInfo(MonoObject* self, MonoArray* infos)
{
    Font* font = SelfFont(self);
    const CharacterInfoLayout* layout = GetCharacterInfoLayout();
    std::vector<CharacterInfo> rects;
    // The layout is tested in the loop condition, so without one no record is read and the list
    // stays empty.
    for (size_t i = 0; layout && i < ScriptingArrayLength(infos); ++i)
        rects.push_back(ReadCharacterInfo(*layout, mono_array_addr_with_size(infos, layout->elementSize, i)));
    font->SetCharacterRects(rects);
}

// Managed strings are UTF-16 already: the units go to the font as they are.
void Font_RequestCharactersInTexture(MonoObject* self, MonoString* characters, int size, int style)
{
    Font* font = SelfFont(self);
    // Counts UTF-16 units, not characters: a letter followed by a character outside the basic
    // plane gives 3. A null string gives length 0 and a null pointer, which together form a valid
    // empty range for the copy below.
    const int length = characters ? mono_string_length(characters) : 0;
    const uint16_t* units = characters ? reinterpret_cast<const uint16_t*>(mono_string_chars(characters)) : nullptr;
    // The font works on this copy, so the managed string's own storage is not handed out.
    std::vector<uint16_t> copy(units, units + length);
    font->RequestCharactersInTexture(copy.data(), length, size, unsigned(style));
}

// A glyph that is not in the texture leaves the caller's record as it was.
MonoBoolean Font_GetCharacterInfo(MonoObject* self, uint16_t character, char* info, int size, int style)
{
    Font* font = SelfFont(self);
    if (!font->HasCharacterInTexture(character, size, unsigned(style)))
        return false;
    const CharacterInfoLayout* layout = GetCharacterInfoLayout();
    if (!layout)
        return false;
    CharacterInfo record;
    // Index, size and style repeat the request; the rects, the flipped flag and the width are
    // filled in by the font.
    record.index = character;
    record.size = size;
    record.style = style;
    font->GetCharacterRenderInfo(character, size, unsigned(style), record.vert, record.uv, record.flipped);
    record.width = font->GetCharacterWidth(character, size, unsigned(style));
    // The caller's memory is written once, after the record is complete, so both early returns
    // leave it alone. The pointer must be to the value's data without an object header, as the
    // offsets assume.
    WriteCharacterInfo(*layout, info, record);
    return true;
}

TextMesh* SelfTextMesh(MonoObject* self) { return ScriptingObjectToObjectOfClassChecked<TextMesh>(self); }
MonoString* TextMesh_get_text(MonoObject* self) { return CreateScriptingStringFromStdString(SelfTextMesh(self)->GetText()); }
void TextMesh_set_text(MonoObject* self, MonoString* text) { SelfTextMesh(self)->SetText(ScriptingStringToCppString(text)); }
// As with the font's material, the mesh gets a reference made from the instance id.
void TextMesh_set_font(MonoObject* self, MonoObject* font)
{
    SelfTextMesh(self)->SetFont(PPtr<Font>(GetInstanceIDFromScriptingWrapper(font)));
}

GUITexture* SelfGUITexture(MonoObject* self) { return ScriptingObjectToObjectOfClassChecked<GUITexture>(self); }
void GUITexture_INTERNAL_get_color(MonoObject* self, ColorRGBAf* color) { *color = SelfGUITexture(self)->GetColor(); }
void GUITexture_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* color) { SelfGUITexture(self)->SetColor(*color); }
void GUITexture_set_texture(MonoObject* self, MonoObject* texture)
{
    GUITexture* element = SelfGUITexture(self);
    // Unlike the font and material setters this passes a native pointer. The conversion is
    // unchecked, so a null or destroyed texture arrives as null; only the element itself has to
    // exist.
    element->SetTexture(ScriptingObjectToObjectOfClass<Texture>(texture));
}
void GUITexture_INTERNAL_get_pixelInset(MonoObject* self, Rectf* inset) { *inset = SelfGUITexture(self)->GetPixelInset(); }
void GUITexture_INTERNAL_set_pixelInset(MonoObject* self, const Rectf* inset) { SelfGUITexture(self)->SetPixelInset(*inset); }

MonoObject* GUIText_get_material(MonoObject* self)
{
    return ObjectToScriptingObject(ScriptingObjectToObjectOfClassChecked<GUIText>(self)->GetScriptMaterial());
}

// The GUI shortcuts of Component and GameObject find derived classes.
MonoObject* DerivedOnComponentsObject(MonoObject* self, int classID)
{
    // Here the handle is a component, so the search first moves to its GameObject; in
    // DerivedOnGameObject below the handle is the GameObject itself.
    return ObjectToScriptingObject(ScriptingComponentToGameObjectChecked(self)->QueryComponentDerivedFrom(classID));
}
MonoObject* DerivedOnGameObject(MonoObject* self, int classID)
{
    return ObjectToScriptingObject(ScriptingObjectToObjectOfClassChecked<GameObject>(self)->QueryComponentDerivedFrom(classID));
}
MonoObject* Component_get_guiText(MonoObject* self) { return DerivedOnComponentsObject(self, GUIText::GetClassIDStatic()); }
MonoObject* Component_get_guiTexture(MonoObject* self)
{
    return DerivedOnComponentsObject(self, GUITexture::GetClassIDStatic());
}
MonoObject* GameObject_get_guiText(MonoObject* self) { return DerivedOnGameObject(self, GUIText::GetClassIDStatic()); }
MonoObject* GameObject_get_guiTexture(MonoObject* self) { return DerivedOnGameObject(self, GUITexture::GetClassIDStatic()); }
// Asks for the base class id, so an element of a class derived from GUIElement is a match too.
MonoObject* GameObject_get_guiElement(MonoObject* self) { return DerivedOnGameObject(self, GUIElement::GetClassIDStatic()); }

// Only x and y of the position count.
MonoObject* GUILayer_INTERNAL_CALL_HitTest(MonoObject* self, const Vector3f* position)
{
    GUILayer* layer = ScriptingObjectToObjectOfClassChecked<GUILayer>(self);
    // When no element is hit, the null result is passed back as a null object.
    return ObjectToScriptingObject(GUILayer::HitTest(*layer, Vector2f(position->x, position->y)));
}

// Takes the class as well as the member because the table covers several managed classes:
// FONT_CALL(TextMesh, set_font) pairs "MirelEngine.TextMesh::set_font" with TextMesh_set_font.
#define FONT_CALL(klass, name) table.push_back({"MirelEngine." #klass "::" #name, reinterpret_cast<const void*>(&klass##_##name)})
} // namespace

void AppendFontBindings(std::vector<InternalCallEntry>& table)
{
    FONT_CALL(Font, get_material);
    FONT_CALL(Font, set_material);
    FONT_CALL(Font, HasCharacter);
    FONT_CALL(Font, get_fontNames);
    FONT_CALL(Font, set_fontNames);
    FONT_CALL(Font, get_characterInfo);
    FONT_CALL(Font, set_characterInfo);
    FONT_CALL(Font, RequestCharactersInTexture);
    FONT_CALL(Font, GetCharacterInfo);
    FONT_CALL(TextMesh, get_text);
    FONT_CALL(TextMesh, set_text);
    FONT_CALL(TextMesh, set_font);
    FONT_CALL(GUITexture, INTERNAL_get_color);
    FONT_CALL(GUITexture, INTERNAL_set_color);
    FONT_CALL(GUITexture, set_texture);
    FONT_CALL(GUITexture, INTERNAL_get_pixelInset);
    FONT_CALL(GUITexture, INTERNAL_set_pixelInset);
    FONT_CALL(GUIText, get_material);
    FONT_CALL(GUILayer, INTERNAL_CALL_HitTest);
    // These shortcuts belong to the managed Component and GameObject classes but are bound here,
    // next to the GUI classes they look for.
    FONT_CALL(Component, get_guiText);
    FONT_CALL(Component, get_guiTexture);
    FONT_CALL(GameObject, get_guiText);
    FONT_CALL(GameObject, get_guiTexture);
    FONT_CALL(GameObject, get_guiElement);
}
