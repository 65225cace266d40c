// Host helpers of the rendering binding tests: the native objects and engine state that scripts
// cannot make themselves (shaders, materials, renderers, a screen, displays), and readers of the
// native state the bindings change.
#include "Tests/ExportGenerated/BindingsTestHost.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Misc/DisplayServices.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Particles/ParticleEmitter.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Utilities/Gradient.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
// The mapper lives in the manager slot, so the one made on the first call is found again by every
// later call and keeps the shaders added to it.
ScriptMapper& HostScriptMapper()
{
    ScriptMapper* mapper = GetScriptMapper();
    if (!mapper)
    {
        mapper = static_cast<ScriptMapper*>(Object::Produce(ScriptMapper::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        SetGameManager(kScriptMapper, mapper);
    }
    return *mapper;
}

// A shader compiled from the text, findable by the name the text gives it.
MonoObject* Native_MakeShader(MonoString* source)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
    shader->Parse(ScriptingStringToCppString(source));
    // Parse errors are logged, not thrown, and the shader is registered and returned all the same.
    // A test notices bad source through the log.
    for (const Prismal::ParserError& error : shader->GetMessages().Items())
        ErrorString("MakeShader: " + error.message);
    // Must follow Parse, because the name under which the shader is registered comes out of the
    // parsed text.
    HostScriptMapper().AddShader(shader, shader->GetName());
    return ObjectToScriptingObject(shader);
}

MonoObject* Native_MakeMaterial(MonoObject* shader, MonoString* name)
{
    Material* material = Material::CreateMaterial(ScriptingObjectToObjectOfClass<Shader>(shader), 0);
    // Named after creation, so the given name replaces any that the material started with.
    material->SetName(ScriptingStringToCppString(name).c_str());
    return ObjectToScriptingObject(material);
}

int Native_RawRenderQueue(MonoObject* material)
{
    return ScriptingObjectToObjectOfClassChecked<Material>(material)->GetRawRenderQueue();
}

// A game object with a mesh filter and a mesh renderer of that many material slots.
MonoObject* Native_MakeRendererObject(int materialSlots)
{
    // The class names are a variadic list that the final nullptr ends; without it the call would
    // read past its arguments.
    GameObject& gameObject = CreateGameObject("renderer", "MeshFilter", "MeshRenderer", nullptr);
    // Looked up by the base class, which a MeshRenderer satisfies.
    Renderer* renderer = static_cast<Renderer*>(gameObject.QueryComponentDerivedFrom(Renderer::GetClassIDStatic()));
    renderer->SetMaterialCount(materialSlots);
    // Every slot is set to an empty reference, so a slot holds a material only after a script has
    // assigned one. With a count of 0 the loop does nothing.
    for (int slot = 0; slot < materialSlots; ++slot)
        renderer->SetMaterial(PPtr<Material>(), slot);
    return ObjectToScriptingObject(&gameObject);
}

// Reads the ID from the stored reference without following it. The slot is passed on unchecked, so
// it should be below the count given to Native_MakeRendererObject.
int Native_MaterialSlotID(MonoObject* renderer, int slot)
{
    return ScriptingObjectToObjectOfClassChecked<Renderer>(renderer)->GetSharedMaterial(slot).GetInstanceID();
}

void Native_SetMeshReadable(MonoObject* mesh, bool readable)
{
    ScriptingObjectToObjectOfClassChecked<Mesh>(mesh)->SetIsReadable(readable);
}

int Native_TextureColorSpace(MonoObject* texture)
{
    return ScriptingObjectToObjectOfClassChecked<Texture2D>(texture)->GetStoredColorSpace();
}

// The 32-bit pixel (x, y) of a mip level of a four-byte texture, bytes in memory order.
uint32_t Native_TexturePixel(MonoObject* wrapper, int mipLevel, int x, int y)
{
    Texture2D* texture = ScriptingObjectToObjectOfClassChecked<Texture2D>(wrapper);
    const uint8_t* data = texture->GetRawImageData(0);
    // Textures without pixel data or with another pixel size yield 0. A black pixel with zero
    // alpha reads as 0 too, so tests tell more with a non-zero expected value.
    if (!data || GetBytesFromTextureFormat(texture->GetTextureFormat()) != 4)
        return 0;
    // Each level halves the width but never goes below one pixel: a width of 8 gives 2 at level 2,
    // and at level 5 the shift gives 0, which is raised to 1.
    const int levelWidth = std::max(1, texture->GetImageWidth() >> mipLevel);
    const size_t offset = CalculateMipMapOffset(texture->GetImageWidth(), texture->GetImageHeight(),
                                                texture->GetTextureFormat(), mipLevel);
    uint32_t pixel = 0;
    // Rows are packed without padding. Pixel (1, 1) at level 1 of a texture 8 wide lies (1 * 4 +
    // 1) * 4 = 20 bytes after the start of that level. The coordinates are not checked against the
    // level's size.
    std::memcpy(&pixel, data + offset + (size_t(y) * size_t(levelWidth) + size_t(x)) * 4, 4);
    return pixel;
}

int Native_CountObjectsOfClass(int classID)
{
    // Counts objects of derived classes as well; the null list means that only the number is
    // wanted.
    return Object::FindAllDerivedObjects(classID, nullptr, false);
}

// A screen that switches to fullscreen when asked, as a platform with windows does.
class SwitchingScreen : public ScreenManager
{
public:
    // Ignores the size and keeps just the mode. Returning true reports the switch as done.
    bool SetResolution(int, int, bool fullscreen, int) override
    {
        m_IsFullscreen = fullscreen;
        return true;
    }
};

void Native_SetScreen(int width, int height, bool fullscreen)
{
    ScreenManager* screen = new SwitchingScreen();
    screen->SetWidthAndHeight(width, height);
    if (fullscreen)
    {
        // SetFullscreen only files a request, which Update then carries out through SetResolution.
        // Both run before the screen is installed, so a test starts in fullscreen with that
        // request already dealt with.
        screen->SetFullscreen(true);
        screen->Update();
    }
    SetScreenManager(screen);
}

// -1 none, 0 windowed, 1 fullscreen: what the next screen update applies.
int Native_RequestedFullscreenChange() { return GetScreenManager().GetRequestedFullscreenChange(); }

// Fake displays: screen handle h has a system framebuffer of (100 h) x (10 h) and buffers at the
// addresses h + 1 and h + 2; the last resolution request is kept.
int g_RequestedScreen = -1, g_RequestedWidth = 0, g_RequestedHeight = 0;
// The hooks capture nothing and report through the globals above. Handle 3, for example, answers
// 300 x 30 with the buffers 4 and 5.
void Native_InstallFakeDisplays()
{
    DisplayServices& services = GetDisplayServices();
    services.getSystemSize = [](uintptr_t screen, int* width, int* height) {
        *width = int(screen) * 100;
        *height = int(screen) * 10;
        return true;
    };
    // These addresses are markers to compare and must not be dereferenced.
    services.getRenderingBuffers = [](uintptr_t screen, void** color, void** depth) {
        *color = reinterpret_cast<void*>(screen + 1);
        *depth = reinterpret_cast<void*>(screen + 2);
        return true;
    };
    services.setRenderingResolution = [](uintptr_t screen, int width, int height) {
        // Each request overwrites the one before, so the readers below show the latest only.
        g_RequestedScreen = int(screen);
        g_RequestedWidth = width;
        g_RequestedHeight = height;
    };
}
// Stays -1 until a resolution has been requested.
int Native_RequestedDisplay() { return g_RequestedScreen; }
int Native_RequestedDisplayWidth() { return g_RequestedWidth; }
int Native_RequestedDisplayHeight() { return g_RequestedHeight; }

// The native gradient of a managed Gradient: two colour keys (0 at time 0, 255 at 65535 in every
// channel) and opaque alpha, evaluated natively.
uint32_t Native_EvaluateGradient(MonoObject* gradient, float time)
{
    // The native pointer is read out of the managed object by field lookup. For a class, Mono's
    // field offset already counts the object header, so it is added straight to the object's
    // address.
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(gradient), "m_Ptr");
    Gradient* native = nullptr;
    std::memcpy(&native, reinterpret_cast<char*>(gradient) + mono_field_get_offset(field), sizeof(native));
    // A managed gradient without a native one gives 0, which differs from any opaque colour.
    if (!native)
        return 0;
    const ColorRGBA32 color = native->Evaluate(time);
    uint32_t packed = 0;
    // The bytes are copied in memory order, so on a little-endian machine opaque black reads as
    // 0xFF000000.
    std::memcpy(&packed, &color, 4);
    return packed;
}
void Native_SetGradientRamp(MonoObject* gradient)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(gradient), "m_Ptr");
    Gradient* native = nullptr;
    std::memcpy(&native, reinterpret_cast<char*>(gradient) + mono_field_get_offset(field), sizeof(native));
    if (!native)
        return;
    // Writes the key arrays directly. Times are 16-bit fractions, with 65535 standing for 1.0, so
    // evaluating at 0.5 gives a middle grey. The count is set to 2 so that exactly these two
    // colour keys are used.
    native->m_Keys[0] = ColorRGBA32(0, 0, 0, 255);
    native->m_Keys[1] = ColorRGBA32(255, 255, 255, 255);
    native->m_ColorTimes[0] = 0;
    native->m_ColorTimes[1] = 65535;
    native->m_NumColorKeys = 2;
}

// A static font with 8 x 10 cells for the characters, advance 8.
MonoObject* Native_MakeStaticFont(MonoString* characters)
{
    Font* font = static_cast<Font*>(Object::Produce(Font::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->SetFontSize(10);
    font->SetLineSpacing(10.0f);
    font->SetAscent(10.0f);
    const std::string text = ScriptingStringToCppString(characters);
    std::vector<CharacterInfo> records;
    // One record per byte of the text, so the characters should be ASCII: a character encoded in
    // several bytes would become several records.
    for (size_t i = 0; i < text.size(); ++i)
    {
        CharacterInfo record;
        // The cast keeps bytes above 127 from turning into negative indices where char is signed.
        record.index = static_cast<unsigned char>(text[i]);
        // All glyphs share one row of the texture in equal parts: among four characters the third
        // starts at 0.5 and is 0.25 wide.
        record.uv = Rectf(float(i) / float(text.size()), 0, 1.0f / float(text.size()), 1);
        // The negative height makes the cell run from 0 down to -10.
        record.vert = Rectf(0, 0, 8, -10);
        record.width = 8;
        records.push_back(record);
    }
    font->SetCharacterRects(records);
    return ObjectToScriptingObject(font);
}

// A dynamic font over the fixture font file, with its own Alpha8 texture.
MonoObject* Native_MakeDynamicFont(int fontSize)
{
    // Without the variable the path is taken relative to the working directory.
    const char* source = std::getenv("MIREL_SOURCE_DIR");
    std::ifstream file(std::string(source ? source : ".") + "/Tests/Fixtures/Fonts/LiberationSans-Regular.ttf", std::ios::binary);
    // An unreadable font file gives the script a null before any object has been created.
    if (!file)
        return nullptr;
    Texture2D* texture = CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad);
    Font* font = static_cast<Font*>(Object::Produce(Font::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(fontSize);
    font->SetTexture(PPtr<Texture>(texture));
    // Copies the whole file byte for byte, which is why the stream was opened in binary mode.
    font->GetFontData().assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    font->GetFontNamesForWriting().push_back("Fixture Font");
    // Comes last, so that the font wakes up with its mode, size, texture, data and name already in
    // place.
    font->AwakeFromLoad(kDefaultAwakeFromLoad);
    return ObjectToScriptingObject(font);
}

MonoObject* Native_MakeTextMeshObject()
{
    GameObject& gameObject = CreateGameObject("text", "MeshRenderer", "TextMesh", nullptr);
    // Hands back the TextMesh component, not the game object that owns it.
    return ObjectToScriptingObject(gameObject.QueryComponentDerivedFrom(TextMesh::GetClassIDStatic()));
}

int Native_TextMeshVertexCount(MonoObject* textMesh)
{
    Mesh* mesh = ScriptingObjectToObjectOfClassChecked<TextMesh>(textMesh)->GetMesh();
    // -1 stands for no mesh at all, as opposed to 0 for a mesh without vertices.
    return mesh ? int(mesh->GetVertexCount()) : -1;
}

// A render manager in its slot with a window of the size (made once).
void Native_EnsureRenderManager(float width, float height)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (!manager)
    {
        manager = static_cast<RenderManager*>(Object::Produce(RenderManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        SetGameManager(kRenderManager, manager);
    }
    // Applied on every call, so a later test can change the window size of a manager that already
    // exists.
    manager->SetWindowRect(Rectf(0, 0, width, height));
}

// The engine's own answer, for comparison with the managed call.
void Native_ScreenToWorldPoint(MonoObject* camera, const Vector3f* point, Vector3f* result)
{
    *result = ScriptingObjectToObjectOfClassChecked<Camera>(camera)->ScreenToWorldPoint(*point);
}

// A game object with the named legacy emitter (and an animator when asked).
MonoObject* Native_MakeEmitterObject(MonoString* className, MonoBoolean withAnimator)
{
    // Held in a local because the c_str() pointer passed below must stay valid during the call.
    const std::string name = ScriptingStringToCppString(className);
    GameObject& gameObject = withAnimator ? CreateGameObject("emitter", name.c_str(), "ParticleAnimator", nullptr)
                                          : CreateGameObject("emitter", name.c_str(), nullptr);
    return ObjectToScriptingObject(&gameObject);
}

// Shared by the emitter readers below. Each call converts the wrapper afresh, so they report the
// emitter's state at that moment.
ParticleEmitter* HostEmitter(MonoObject* emitter)
{
    return ScriptingObjectToObjectOfClassChecked<ParticleEmitter>(emitter);
}
int Native_EmitterParticleCount(MonoObject* emitter) { return int(HostEmitter(emitter)->GetParticles().size()); }
float Native_EmitterMinSize(MonoObject* emitter) { return HostEmitter(emitter)->minSize; }
float Native_EmitterMaxSize(MonoObject* emitter) { return HostEmitter(emitter)->maxSize; }
MonoBoolean Native_EmitterEmits(MonoObject* emitter) { return HostEmitter(emitter)->GetEmit(); }
MonoBoolean Native_EmitterEnabled(MonoObject* emitter) { return HostEmitter(emitter)->GetEnabled(); }
// The index is not checked and must be below Native_EmitterParticleCount. The vector goes back
// through the pointer, not as a return value.
void Native_EmitterParticleVelocity(MonoObject* emitter, int index, Vector3f* velocity)
{
    *velocity = HostEmitter(emitter)->GetParticles()[size_t(index)].velocity;
}

// The skinned renderer's native fields, as the engine holds them:
// "quality=Q offscreen=0|1 mesh=ID root=ID bones=ID,ID,...".
MonoString* Native_SkinnedRendererState(MonoObject* wrapper)
{
    // One string lets a test compare all the fields at once. References appear as instance IDs and
    // are not followed.
    SkinnedMeshRenderer* renderer = ScriptingObjectToObjectOfClassChecked<SkinnedMeshRenderer>(wrapper);
    std::string state = "quality=" + std::to_string(renderer->GetQuality()) +
                        " offscreen=" + std::to_string(renderer->GetUpdateWhenOffscreen() ? 1 : 0) +
                        " mesh=" + std::to_string(renderer->GetMeshReference().GetInstanceID()) +
                        " root=" + std::to_string(renderer->GetRootBone().GetInstanceID()) + " bones=";
    const dynamic_array<PPtr<Transform>>& bones = renderer->GetBones();
    // The comma goes before every bone but the first: the IDs 12 and 14 give "bones=12,14", and no
    // bones leave the text ending in "bones=".
    for (size_t i = 0; i < bones.size(); ++i)
        state += (i ? "," : "") + std::to_string(bones[i].GetInstanceID());
    return CreateScriptingStringFromStdString(state);
}

// Builds both sides of an entry from one name: MakeShader becomes "MirelTests.Native::MakeShader"
// and &Native_MakeShader. The cast drops the signature, so the compiler cannot check that the
// managed declaration agrees with the function.
#define HOST_CALL(name) {"MirelTests.Native::" #name, reinterpret_cast<const void*>(&Native_##name)}
} // namespace

const std::vector<InternalCallEntry>& RenderingHostCalls()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. A new helper needs its own entry here to be part of the table.
    static const std::vector<InternalCallEntry> calls = {
        HOST_CALL(MakeShader),           HOST_CALL(MakeMaterial),          HOST_CALL(RawRenderQueue),
        HOST_CALL(MakeRendererObject),   HOST_CALL(MaterialSlotID),        HOST_CALL(SetMeshReadable),
        HOST_CALL(TextureColorSpace),    HOST_CALL(TexturePixel),          HOST_CALL(CountObjectsOfClass),
        HOST_CALL(SetScreen),            HOST_CALL(InstallFakeDisplays),   HOST_CALL(RequestedDisplay),
        HOST_CALL(RequestedDisplayWidth), HOST_CALL(RequestedDisplayHeight), HOST_CALL(EvaluateGradient),
        HOST_CALL(SetGradientRamp), HOST_CALL(RequestedFullscreenChange), HOST_CALL(MakeStaticFont), HOST_CALL(MakeDynamicFont),
        HOST_CALL(MakeTextMeshObject), HOST_CALL(TextMeshVertexCount), HOST_CALL(EnsureRenderManager),
        HOST_CALL(ScreenToWorldPoint), HOST_CALL(MakeEmitterObject), HOST_CALL(EmitterParticleCount),
        HOST_CALL(EmitterMinSize), HOST_CALL(EmitterMaxSize), HOST_CALL(EmitterEmits), HOST_CALL(EmitterEnabled),
        HOST_CALL(EmitterParticleVelocity), HOST_CALL(SkinnedRendererState),
    };
    return calls;
}
