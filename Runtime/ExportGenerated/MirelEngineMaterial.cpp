// Native side of MirelEngine.Texture, RenderTexture, Texture2D and Material: texture sizes,
// script-made textures and their pixels, and material properties set by name.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/ExportGenerated/ScriptingValueArrays.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Utilities/Vector2.h"

namespace
{
// Raises NullReferenceException when the managed object is null or its engine object has been
// destroyed, so callers use the result without a null test.
Texture2D* SelfTexture2D(MonoObject* self) { return ScriptingObjectToObjectOfClassChecked<Texture2D>(self); }
// The same checked conversion for materials; the material calls below resolve their target here
// before touching a property.
Material* SelfMaterial(MonoObject* self) { return ScriptingObjectToObjectOfClassChecked<Material>(self); }

// A texture whose pixels are gone (or were never kept) refuses every pixel write with the same
// exception, before anything is written.
Texture2D& ReadableTexture(MonoObject* self)
{
    // The conversion comes first, so a destroyed texture raises NullReferenceException rather than
    // the not-readable message.
    Texture2D* texture = SelfTexture2D(self);
    // The raise leaves the function, so a reference is returned just for a readable texture.
    // SetPixel, SetPixels and Apply depend on this and make no test of their own.
    if (!texture->IsReadable())
        RaiseMirelException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can "
                            "make the texture readable in the Texture Import Settings.",
                            texture->GetName());
    return *texture;
}

int PropertyID(MonoString* name)
{
    // The converted string is a temporary that lives until the end of this statement, long enough
    // for GetID to read its characters. The pointer must not be kept beyond it.
    return FastPropertyName::GetID(ScriptingStringToCppString(name).c_str());
}

int Texture_Internal_GetWidth(MonoObject* texture)
{
    // Converts to the base class Texture, so a wrapper of a derived texture type is accepted here
    // as well.
    return ScriptingObjectToObjectOfClassChecked<Texture>(texture)->GetImageWidth();
}
int Texture_Internal_GetHeight(MonoObject* texture)
{
    return ScriptingObjectToObjectOfClassChecked<Texture>(texture)->GetImageHeight();
}
int RenderTexture_Internal_GetWidth(MonoObject* texture)
{
    // Converts to RenderTexture itself and asks for GetWidth, where the general call above asks
    // for GetImageWidth.
    return ScriptingObjectToObjectOfClassChecked<RenderTexture>(texture)->GetWidth();
}
int RenderTexture_Internal_GetHeight(MonoObject* texture)
{
    return ScriptingObjectToObjectOfClassChecked<RenderTexture>(texture)->GetHeight();
}

// The texture initialises its storage itself, logging the precise reason of a refusal; a
// refused texture is destroyed again and the managed object stays unconnected.
void Texture2D_Internal_Create(MonoObject* managed, int width, int height, int format, MonoBoolean mipmap,
                               MonoBoolean linear)
{
    // Produce makes the bare engine object. It has no storage yet and no tie to the managed object
    // until the steps below have succeeded.
    Object* object = Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault);
    if (!object)
        RaiseMirelException("Failed to create texture because of invalid parameters.");
    Texture2D* texture = static_cast<Texture2D*>(object);
    texture->Reset();
    // Width, height and format arrive from the script unchecked, so this result is what decides
    // whether the texture can exist. The mipmap switch becomes a flag: kMipMapFlag when set, 0
    // when not.
    if (!texture->InitTexture(width, height, TextureFormat(format), mipmap ? Texture2D::kMipMapFlag : 0, 1))
    {
        // Destroyed before the raise, because the raise does not come back and the unconnected
        // texture would otherwise be left without an owner.
        DestroySingleObject(texture);
        RaiseMirelException("Failed to create texture because of invalid parameters.");
    }
    // The script's flag is inverted: linear true stores colour space 0, linear false stores 1.
    texture->SetColorSpace(linear ? 0 : 1);
    // Connected after the storage is ready, so the managed object is not tied to a half-made
    // texture. AwakeFromLoad follows last, when size, format and colour space are settled.
    ConnectScriptingWrapperToObject(managed, texture);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void Texture2D_INTERNAL_CALL_SetPixel(MonoObject* self, int x, int y, const ColorRGBAf* color)
{
    // The coordinates go on as the script gave them; no range test is made here.
    ReadableTexture(self).SetPixel(0, x, y, *color);
}

// The texture checks the block against the array's length and the level's size.
void Texture2D_SetPixels(MonoObject* self, int x, int y, int blockWidth, int blockHeight, MonoArray* colors,
                         int mipLevel)
{
    Texture2D& texture = ReadableTexture(self);
    // The array length travels along with the block size because the element pointer alone says
    // nothing about how many colours are there.
    texture.SetPixels(x, y, blockWidth, blockHeight, int(ScriptingArrayLength(colors)),
                      ScriptingArrayElements<ColorRGBAf>(colors), mipLevel, 0);
}

void Texture2D_Apply(MonoObject* self, MonoBoolean updateMipmaps, MonoBoolean makeNoLongerReadable)
{
    // Apply passes the same readability test as the pixel writes, so calling it on an unreadable
    // texture raises instead of doing nothing.
    ReadableTexture(self).Apply(updateMipmaps != 0, makeNoLongerReadable != 0);
}

void Material_set_shader(MonoObject* self, MonoObject* shader)
{
    // Uses the unchecked conversion: a null or destroyed shader reaches SetShader as null, while a
    // missing material still raises.
    SelfMaterial(self)->SetShader(ScriptingObjectToObjectOfClass<Shader>(shader));
}
void Material_INTERNAL_CALL_SetColor(MonoObject* self, MonoString* name, const ColorRGBAf* color)
{
    SelfMaterial(self)->SetColor(PropertyID(name), *color);
}
void Material_GetColor(MonoObject* self, MonoString* name, ColorRGBAf* color)
{
    *color = SelfMaterial(self)->GetColor(PropertyID(name));
}
void Material_SetTexture(MonoObject* self, MonoString* name, MonoObject* texture)
{
    Texture* value = ScriptingObjectToObjectOfClass<Texture>(texture);
    // The material is given an instance ID and not a pointer. A null or destroyed texture becomes
    // ID 0, which is how a script clears the property.
    SelfMaterial(self)->SetTexture(PropertyID(name), value ? value->GetInstanceID() : 0);
}
MonoObject* Material_GetTexture(MonoObject* self, MonoString* name)
{
    return ObjectToScriptingObject(SelfMaterial(self)->GetTexture(PropertyID(name)));
}
void Material_Internal_GetTextureScale(MonoObject* material, MonoString* name, Vector2f* scale)
{
    *scale = SelfMaterial(material)->GetTextureScale(PropertyID(name));
}
void Material_INTERNAL_CALL_SetTextureOffset(MonoObject* self, MonoString* name, const Vector2f* offset)
{
    // The vector arrives by pointer from managed code and is split into its two components for the
    // material.
    SelfMaterial(self)->SetTextureOffset(PropertyID(name), offset->x, offset->y);
}
void Material_INTERNAL_CALL_SetTextureScale(MonoObject* self, MonoString* name, const Vector2f* scale)
{
    SelfMaterial(self)->SetTextureScale(PropertyID(name), scale->x, scale->y);
}
MonoBoolean Material_HasProperty(MonoObject* self, MonoString* name)
{
    return SelfMaterial(self)->HasProperty(PropertyID(name));
}
// Marked as the script's choice, the queue survives later shader changes.
void Material_set_renderQueue(MonoObject* self, int queue)
{
    SelfMaterial(self)->SetCustomRenderQueue(queue);
}

// Builds the managed name and the function name from the same two words: MATERIAL_CALL(Texture,
// Apply) would give "MirelEngine.Texture::Apply" and &Texture_Apply. Renaming a function therefore
// changes the name scripts are bound by. The macro expects a variable called table in scope.
#define MATERIAL_CALL(klass, name) table.push_back({"MirelEngine." #klass "::" #name, reinterpret_cast<const void*>(&klass##_##name)})
} // namespace

// The cast to const void* drops the signatures, so the compiler cannot compare a function with its
// managed declaration. Parameter lists have to be kept in step by hand.
void AppendMaterialBindings(std::vector<InternalCallEntry>& table)
{
    MATERIAL_CALL(Texture, Internal_GetWidth);
    MATERIAL_CALL(Texture, Internal_GetHeight);
    MATERIAL_CALL(RenderTexture, Internal_GetWidth);
    MATERIAL_CALL(RenderTexture, Internal_GetHeight);
    MATERIAL_CALL(Texture2D, Internal_Create);
    MATERIAL_CALL(Texture2D, INTERNAL_CALL_SetPixel);
    MATERIAL_CALL(Texture2D, SetPixels);
    MATERIAL_CALL(Texture2D, Apply);
    MATERIAL_CALL(Material, set_shader);
    MATERIAL_CALL(Material, INTERNAL_CALL_SetColor);
    MATERIAL_CALL(Material, GetColor);
    MATERIAL_CALL(Material, SetTexture);
    MATERIAL_CALL(Material, GetTexture);
    MATERIAL_CALL(Material, Internal_GetTextureScale);
    MATERIAL_CALL(Material, INTERNAL_CALL_SetTextureOffset);
    MATERIAL_CALL(Material, INTERNAL_CALL_SetTextureScale);
    MATERIAL_CALL(Material, HasProperty);
    MATERIAL_CALL(Material, set_renderQueue);
}
