#include "Tests/GameScripts/PresentationHost.h"

#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Vector2.h"

#include <string>

namespace
{
Shader* s_SheetShader = nullptr; // made on first use, destroyed by StopPresentationHost

const char kSheetShaderSource[] =
    "Shader \"Test/PresentationSheet\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} "
    "_Color (\"Main Color\", Color) = (1,1,1,1) } "
    "SubShader { Tags { \"ForceSupported\" = \"True\" } Pass { } } }";

Shader* SheetShader()
{
    if (!s_SheetShader)
    {
        s_SheetShader = static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
        s_SheetShader->Parse(kSheetShaderSource);
        for (const Prismal::ParserError& error : s_SheetShader->GetMessages().Items())
            ErrorString("PresentationHost: " + error.message);
    }
    return s_SheetShader;
}

// A material named `name` of a shader with a main texture and a colour.
MonoObject* Presentation_MakeMaterial(MonoString* name)
{
    Material* material = Material::CreateMaterial(SheetShader(), 0);
    material->SetName(ScriptingStringToCppString(name).c_str());
    return ObjectToScriptingObject(material);
}

// The render queue a script gave the material, or -1 where none did (the top bit marks it).
int Presentation_ScriptRenderQueue(MonoObject* wrapper)
{
    Material* material = ScriptingObjectToObjectOfClass<Material>(wrapper);
    if (!material)
        return -2;
    const unsigned raw = unsigned(material->GetRawRenderQueue());
    return (raw & 0x80000000u) ? int(raw & 0x7fffffffu) : -1;
}

// The main texture's offset as the material's properties hold it; false without a material or
// a main texture property.
bool Presentation_MainTextureOffset(MonoObject* wrapper, Vector2f* offset)
{
    Material* material = ScriptingObjectToObjectOfClass<Material>(wrapper);
    Prismal::TexEnv* env = material ? material->GetProperties().FindTexEnv(FastPropertyName::GetID("_MainTex")) : nullptr;
    if (!env)
        return false;
    *offset = Vector2f(env->offset[0], env->offset[1]);
    return true;
}

// The font a text mesh draws with, or null.
MonoObject* Presentation_FontOf(MonoObject* wrapper)
{
    TextMesh* text = ScriptingObjectToObjectOfClass<TextMesh>(wrapper);
    Font* font = text ? text->GetFont() : nullptr;
    return font ? ObjectToScriptingObject(font) : nullptr;
}

// An empty font with a name, to tell fonts apart by.
MonoObject* Presentation_MakeFont(MonoString* name)
{
    Font* font = static_cast<Font*>(Object::Produce(Font::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->SetName(ScriptingStringToCppString(name).c_str());
    return ObjectToScriptingObject(font);
}
} // namespace

void StopPresentationHost()
{
    if (s_SheetShader)
        DestroySingleObject(s_SheetShader);
    s_SheetShader = nullptr;
}

const std::vector<InternalCallEntry>& PresentationHostCalls()
{
#define PRESENTATION_CALL(name) {"MirelGameTests.Presentation::" #name, reinterpret_cast<const void*>(&Presentation_##name)}
    static const std::vector<InternalCallEntry> calls = {
        PRESENTATION_CALL(MakeMaterial), PRESENTATION_CALL(ScriptRenderQueue), PRESENTATION_CALL(MainTextureOffset),
        PRESENTATION_CALL(FontOf),       PRESENTATION_CALL(MakeFont),
    };
#undef PRESENTATION_CALL
    return calls;
}
