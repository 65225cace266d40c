// Native side of MirelEngine.Renderer, Light, Shader, Graphics (textured GUI quads), Screen, Display and ParticleEmitter, the
// rendering shortcuts of Component and GameObject, GameObject.CreatePrimitive, and the device
// service that forgets cached render state while keeping the three matrices.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/ExportGenerated/RenderingBindingServices.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/ExportGenerated/ScriptingObjectServices.h"
#include "Runtime/ExportGenerated/ScriptingValueArrays.h"
#include "Runtime/Filters/GameObjectBounds.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/Misc/DisplayServices.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Particles/ParticleEmitter.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Textures/Assets/Texture.h"
#include "Runtime/Textures/MatrixStack.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string>

#include <cstring>

namespace
{
// These IDs go as bare numbers to the component queries, ClassIDExists and
// ClassIDToScriptingClass. They must equal the IDs the classes are registered under, and the
// compiler cannot check that.
const int kCameraClassID = 20;
const int kLightClassID = 108;
const int kParticleEmitterClassID = 88;
const int kParticleSystemClassID = 198;
const int kMaterialClassID = 21;

// The callers dereference the result at once, so they rely on the checked conversion not returning
// when self has no live native object behind it.
Renderer* SelfRenderer(MonoObject* self) { return ScriptingObjectToObjectOfClassChecked<Renderer>(self); }

MonoBoolean Renderer_get_enabled(MonoObject* self) { return SelfRenderer(self)->GetEnabled(); }
void Renderer_set_enabled(MonoObject* self, MonoBoolean enabled) { SelfRenderer(self)->SetEnabled(enabled != 0); }
MonoObject* Renderer_get_material(MonoObject* self) { return ObjectToScriptingObject(SelfRenderer(self)->GetMaterial(0)); }

// Only slot 0 changes; a renderer without slots gets one.
void Renderer_set_material(MonoObject* self, MonoObject* material)
{
    Renderer* renderer = SelfRenderer(self);
    // Slot 0 has to exist before it is assigned. A renderer with three slots keeps all three, and
    // slots 1 and 2 keep their materials.
    if (renderer->GetMaterialCount() < 1)
        renderer->SetMaterialCount(1);
    // The reference is built from the wrapper's instance ID, without first turning the wrapper
    // into a native Material as the array setter below does.
    renderer->SetMaterial(PPtr<Material>(GetInstanceIDFromScriptingWrapper(material)), 0);
}

MonoObject* Renderer_get_sharedMaterial(MonoObject* self)
{
    Renderer* renderer = SelfRenderer(self);
    // Without slots there is no slot 0 to read, so the script gets null.
    if (renderer->GetMaterialCount() == 0)
        return nullptr;
    return ObjectToScriptingObject(renderer->GetSharedMaterial(0).Get());
}

MonoArray* Renderer_get_materials(MonoObject* self)
{
    Renderer* renderer = SelfRenderer(self);
    std::vector<Material*> materials;
    // One entry is added for each slot in slot order, so an index into this list is also the slot
    // number.
    for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
        materials.push_back(renderer->GetMaterial(slot));
    return CreateScriptingObjectArray(ClassIDToScriptingClass(kMaterialClassID), materials);
}

void Renderer_set_materials(MonoObject* self, MonoArray* materials)
{
    Renderer* renderer = SelfRenderer(self);
    // The raise leaves this function as a managed exception, so the length below is not read from
    // a null array.
    if (!materials)
        RaiseNullReferenceException("material array is null");
    const int count = int(mono_array_length(materials));
    // Resizing first gives each index of the loop a slot to write to. The renderer ends up with
    // exactly as many slots as the array has elements: two elements on a renderer with five slots
    // leave two, and an empty array leaves none.
    renderer->SetMaterialCount(count);
    for (int slot = 0; slot < count; ++slot)
    {
        Material* material = ScriptingObjectToObjectOfClass<Material>(mono_array_get(materials, MonoObject*, slot));
        // A null element becomes instance ID 0, the null reference, so the slot is emptied but
        // keeps its place and later materials do not move up.
        renderer->SetMaterial(PPtr<Material>(material ? material->GetInstanceID() : 0), slot);
    }
}

// The GameObject's world bounds: the renderer's box while it is shown, else its MeshFilter's
// mesh, else zero.
void Renderer_get_bounds(MonoObject* self, AABB* bounds)
{
    *bounds = AABB();
    // The box was cleared before this test, so a renderer without a GameObject reports the default
    // box and not whatever the caller's memory held.
    if (GameObject* gameObject = SelfRenderer(self)->GetGameObject())
        GetWorldAABB(*bounds, *gameObject);
}

// Old names of the built-in shaders find their current shaders; no log for an unknown name.
MonoObject* Shader_Find(MonoString* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    // Without a script mapper the script gets null, the same answer as for a shader that was not
    // found.
    return mapper ? ObjectToScriptingObject(mapper->FindShader(ScriptingStringToCppString(name))) : nullptr;
}

// Where each field of the managed draw-texture record lies, as the runtime laid the record out.
struct DrawTextureArgumentsLayout
{
    // The class the offsets were measured on. A lookup that yields another class pointer marks
    // them as stale.
    MonoClass* klass = nullptr;
    // -1 means not found; 0 is a valid offset, that of the record's first field.
    int screenRect = -1, texture = -1, sourceRect = -1, left = -1, right = -1, top = -1, bottom = -1, color = -1,
        material = -1;
};

// Mono counts the field offsets of a value type from the start of its boxed object, header
// included, while the record arrives here unboxed. The header size is therefore taken off: with a
// 16-byte header, a field that Mono places at 16 lies at 0 in the record, and one at 32 lies at
// 16.
int RecordFieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    return field ? int(mono_field_get_offset(field)) - int(sizeof(MonoObject)) : -1;
}

// Measures the offsets once per class and returns the cached layout afterwards. The result is null
// when the class or one of its fields cannot be found, and the caller then draws nothing.
const DrawTextureArgumentsLayout* GetDrawTextureArgumentsLayout()
{
    static DrawTextureArgumentsLayout layout;
    MonoClass* klass = GetEngineValueClass("InternalDrawTextureArguments");
    if (!klass)
        return nullptr;
    // The class is looked up on each call but its fields only when the pointer has changed, which
    // spares nine lookups by name per drawn texture.
    if (layout.klass != klass)
    {
        // The offsets are collected in a local copy and stored only when all nine were found. A
        // failed attempt leaves the cache as it was, and the next call tries again.
        DrawTextureArgumentsLayout fresh;
        fresh.klass = klass;
        fresh.screenRect = RecordFieldOffset(klass, "screenRect");
        fresh.texture = RecordFieldOffset(klass, "texture");
        fresh.sourceRect = RecordFieldOffset(klass, "sourceRect");
        fresh.left = RecordFieldOffset(klass, "leftBorder");
        fresh.right = RecordFieldOffset(klass, "rightBorder");
        fresh.top = RecordFieldOffset(klass, "topBorder");
        fresh.bottom = RecordFieldOffset(klass, "bottomBorder");
        fresh.color = RecordFieldOffset(klass, "color");
        fresh.material = RecordFieldOffset(klass, "mat");
        // A single missing field rejects the whole layout, because reading at offset -1 would take
        // bytes from before the record.
        for (int offset : {fresh.screenRect, fresh.texture, fresh.sourceRect, fresh.left, fresh.right, fresh.top,
                           fresh.bottom, fresh.color, fresh.material})
            if (offset < 0)
                return nullptr;
        layout = fresh;
    }
    return &layout;
}

template<class T>
T ReadRecordField(const char* record, int offset)
{
    T value;
    // Copying the bytes works at any alignment and avoids reading the record through a pointer of
    // another type. T must be trivially copyable and as large as the managed field, since its size
    // alone decides how much is read.
    std::memcpy(&value, record + offset, sizeof(T));
    return value;
}

// Texture and material may be null; a null texture is DrawGUITexture's error to report.
void Graphics_DrawTexture(const char* record)
{
    const DrawTextureArgumentsLayout* layout = GetDrawTextureArgumentsLayout();
    if (!layout || !record)
        return;
    // The record holds references to managed objects, not native pointers. The unchecked
    // conversion is used because null is allowed for both.
    Texture* texture = ScriptingObjectToObjectOfClass<Texture>(ReadRecordField<MonoObject*>(record, layout->texture));
    Material* material = ScriptingObjectToObjectOfClass<Material>(ReadRecordField<MonoObject*>(record, layout->material));
    // The types named here must match the managed fields: an int32_t border reads four bytes, so a
    // field changed to another width would be misread without any error.
    DrawGUITexture(ReadRecordField<Rectf>(record, layout->screenRect), texture,
                   ReadRecordField<Rectf>(record, layout->sourceRect), ReadRecordField<int32_t>(record, layout->left),
                   ReadRecordField<int32_t>(record, layout->right), ReadRecordField<int32_t>(record, layout->top),
                   ReadRecordField<int32_t>(record, layout->bottom), ReadRecordField<ColorRGBA32>(record, layout->color),
                   material);
}

// The screen manager answers for the cursor; the base one has none to show or hide.
MonoBoolean Screen_get_showCursor()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager the cursor counts as shown, while the size getters answer 0 and the
    // full-screen getter false.
    return screen ? screen->GetShowCursor() : true;
}
void Screen_set_showCursor(MonoBoolean shown)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetShowCursor(shown != 0);
}
int Screen_get_width()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetWidth() : 0;
}
int Screen_get_height()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetHeight() : 0;
}
MonoBoolean Screen_get_fullScreen()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen && screen->GetFullscreen();
}
void Screen_set_fullScreen(MonoBoolean fullscreen)
{
    ScreenManager* screen = GetScreenManagerPtr();
    // The mode is changed only when it differs, so a script may assign the same value every frame
    // without requesting a switch each time. Comparing with 0 first turns the managed boolean into
    // a plain bool.
    if (screen && screen->GetFullscreen() != (fullscreen != 0))
        screen->SetFullscreen(fullscreen != 0);
}

// The managed render buffer: the render texture's instance ID, then the native buffer handle.
struct ScriptingRenderBuffer
{
    // With 8-byte pointers the compiler puts four bytes of padding after this ID, so the handle
    // lies at offset 8. The managed struct has to be laid out the same way.
    int32_t renderTextureInstanceID;
    void* bufferPtr;
};

void Display_GetSystemExtImpl(uintptr_t screen, int* width, int* height)
{
    *width = *height = 0;
    // The display services are optional function pointers, tested before each call. Without this
    // one the size stays at the 0 by 0 set above.
    if (DisplayServices& services = GetDisplayServices(); services.getSystemSize)
        services.getSystemSize(screen, width, height);
}
// The rendering size a script asked for is applied by the shell later; the answer is the
// framebuffer's size.
void Display_GetRenderingExtImpl(uintptr_t screen, int* width, int* height) { Display_GetSystemExtImpl(screen, width, height); }
void Display_GetRenderingBuffersImpl(uintptr_t screen, ScriptingRenderBuffer* color, ScriptingRenderBuffer* depth)
{
    // Starting from null means that a missing service hands null handles to the script, not stale
    // ones.
    void* colorBuffer = nullptr;
    void* depthBuffer = nullptr;
    if (DisplayServices& services = GetDisplayServices(); services.getRenderingBuffers)
        services.getRenderingBuffers(screen, &colorBuffer, &depthBuffer);
    // Only the handles are written; renderTextureInstanceID keeps the value the caller passed in.
    color->bufferPtr = colorBuffer;
    depth->bufferPtr = depthBuffer;
}
void Display_SetRenderingResolutionImpl(uintptr_t screen, int width, int height)
{
    // Without the service the request is dropped silently.
    if (DisplayServices& services = GetDisplayServices(); services.setRenderingResolution)
        services.setRenderingResolution(screen, width, height);
}

ParticleEmitter* SelfEmitter(MonoObject* self) { return ScriptingObjectToObjectOfClassChecked<ParticleEmitter>(self); }

void ParticleEmitter_set_emit(MonoObject* self, MonoBoolean emit) { SelfEmitter(self)->SetEmit(emit != 0); }
void ParticleEmitter_set_enabled(MonoObject* self, MonoBoolean enabled) { SelfEmitter(self)->SetEnabled(enabled != 0); }
void ParticleEmitter_set_minSize(MonoObject* self, float size) { SelfEmitter(self)->SetMinSize(size); }
void ParticleEmitter_set_maxSize(MonoObject* self, float size) { SelfEmitter(self)->SetMaxSize(size); }
// The emission rates and the world velocity are plain fields, read and written directly, so
// nothing here checks that the minimum stays below the maximum. The sizes go through setters
// instead.
float ParticleEmitter_get_minEmission(MonoObject* self) { return SelfEmitter(self)->minEmission; }
void ParticleEmitter_set_minEmission(MonoObject* self, float rate) { SelfEmitter(self)->minEmission = rate; }
float ParticleEmitter_get_maxEmission(MonoObject* self) { return SelfEmitter(self)->maxEmission; }
void ParticleEmitter_set_maxEmission(MonoObject* self, float rate) { SelfEmitter(self)->maxEmission = rate; }
void ParticleEmitter_INTERNAL_get_worldVelocity(MonoObject* self, Vector3f* velocity) { *velocity = SelfEmitter(self)->worldVelocity; }
void ParticleEmitter_INTERNAL_set_worldVelocity(MonoObject* self, const Vector3f* velocity) { SelfEmitter(self)->worldVelocity = *velocity; }

// A negative count is a script's mistake, not a request for the most particles there can be.
void ParticleEmitter_Emit2(MonoObject* self, int count)
{
    ParticleEmitter* emitter = SelfEmitter(self);
    // This must come before the cast below, which would turn -1 into 4294967295. A count of 0
    // passes the test and goes on to the emitter.
    if (count < 0)
    {
        ErrorStringObject("ParticleEmitter.Emit: the count " + std::to_string(count) + " is negative; nothing is emitted",
                          emitter->GetInstanceID());
        return;
    }
    emitter->EmitFromScript(uint32_t(count));
}

// An exact query does not match components of derived classes. It starts from a component and
// searches the GameObject that component belongs to, while the next function takes the GameObject
// itself.
MonoObject* ExactOnComponentsObject(MonoObject* self, int classID)
{
    return ObjectToScriptingObject(ScriptingComponentToGameObjectChecked(self)->QueryComponentExactClassID(classID));
}
MonoObject* ExactOnGameObject(MonoObject* self, int classID)
{
    return ObjectToScriptingObject(ScriptingObjectToObjectOfClassChecked<GameObject>(self)->QueryComponentExactClassID(classID));
}
// Also matches subclasses, which is needed for base classes such as Renderer: an exact query for
// the base ID would miss components of the concrete renderer classes.
MonoObject* DerivedOnGameObject(MonoObject* self, int classID)
{
    return ObjectToScriptingObject(ScriptingObjectToObjectOfClassChecked<GameObject>(self)->QueryComponentDerivedFrom(classID));
}

MonoObject* Component_get_camera(MonoObject* self) { return ExactOnComponentsObject(self, kCameraClassID); }
MonoObject* Component_get_light(MonoObject* self) { return ExactOnComponentsObject(self, kLightClassID); }
MonoObject* Component_get_renderer(MonoObject* self)
{
    return ObjectToScriptingObject(ScriptingComponentToGameObjectChecked(self)->QueryComponentDerivedFrom(Renderer::GetClassIDStatic()));
}
MonoObject* GameObject_get_camera(MonoObject* self) { return ExactOnGameObject(self, kCameraClassID); }
MonoObject* GameObject_get_light(MonoObject* self) { return ExactOnGameObject(self, kLightClassID); }
MonoObject* GameObject_get_renderer(MonoObject* self) { return DerivedOnGameObject(self, Renderer::GetClassIDStatic()); }
MonoObject* GameObject_get_particleEmitter(MonoObject* self) { return DerivedOnGameObject(self, kParticleEmitterClassID); }
// Only a program that registers the particle system class can have GameObjects holding one.
MonoObject* GameObject_get_particleSystem(MonoObject* self)
{
    // The registration is tested first, so a program without the class answers null without
    // querying for an unknown ID.
    return Object::ClassIDExists(kParticleSystemClassID) ? DerivedOnGameObject(self, kParticleSystemClassID) : nullptr;
}
MonoObject* GameObject_CreatePrimitive(int type) { return ObjectToScriptingObject(CreatePrimitive(type)); }

Light* SelfLight(MonoObject* self) { return ScriptingObjectToObjectOfClassChecked<Light>(self); }
void Light_INTERNAL_get_color(MonoObject* self, ColorRGBAf* color) { *color = SelfLight(self)->GetColor(); }
void Light_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* color) { SelfLight(self)->SetColor(*color); }

// Filled by PushGfxMatrices and emptied by PopGfxMatrices, one entry per stack each time. The
// calls must be paired, or a later pop restores the wrong matrices.
MatrixStack g_WorldStack, g_ViewStack, g_ProjectionStack;

// Builds the table key and the function name from the same two words: RENDERER_CALL(Screen,
// get_width) registers "MirelEngine.Screen::get_width" with &Screen_get_width. Renaming a function
// therefore changes the name the managed side is bound by. The macro expects a variable called
// table in scope.
#define RENDERER_CALL(klass, name) table.push_back({"MirelEngine." #klass "::" #name, reinterpret_cast<const void*>(&klass##_##name)})
} // namespace

// Saves the device's current matrices without changing them, so the device can be used as before
// until the matching pop.
void PushGfxMatrices()
{
    GfxDevice& device = GetGfxDevice();
    g_ViewStack.Push(device.GetViewMatrix());
    g_WorldStack.Push(device.GetWorldMatrix());
    g_ProjectionStack.Push(device.GetProjectionMatrix());
}

// The view comes first: setting it resets the world matrix.
void PopGfxMatrices()
{
    // All three stacks are popped before anything is set, and the code relies on GetMatrix then
    // returning what the matching push saved.
    g_ViewStack.Pop();
    g_WorldStack.Pop();
    g_ProjectionStack.Pop();
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(g_ViewStack.GetMatrix().GetPtr());
    device.SetWorldMatrix(g_WorldStack.GetMatrix().GetPtr());
    device.SetProjectionMatrix(g_ProjectionStack.GetMatrix().GetPtr());
}

void InvalidateGfxStateKeepMatricesInternal()
{
    PushGfxMatrices();
    // The matrices have to be read before this call and set after it, since the device may no
    // longer hold them once its state is invalidated.
    GetGfxDevice().InvalidateState();
    PopGfxMatrices();
}

// Appends to the table and leaves earlier entries alone. As the casts drop the signatures, each
// function's parameters must be kept equal to its managed declaration by hand.
void AppendRendererBindings(std::vector<InternalCallEntry>& table)
{
    RENDERER_CALL(Renderer, get_enabled);
    RENDERER_CALL(Renderer, set_enabled);
    RENDERER_CALL(Renderer, get_material);
    RENDERER_CALL(Renderer, set_material);
    // Both material setters share one function, so they act alike on slot 0; only the getters
    // differ. The macro cannot express this, as it would look for a function named
    // Renderer_set_sharedMaterial.
    table.push_back({"MirelEngine.Renderer::set_sharedMaterial", reinterpret_cast<const void*>(&Renderer_set_material)});
    RENDERER_CALL(Renderer, get_sharedMaterial);
    RENDERER_CALL(Renderer, get_materials);
    RENDERER_CALL(Renderer, set_materials);
    RENDERER_CALL(Renderer, get_bounds);
    RENDERER_CALL(Shader, Find);
    RENDERER_CALL(Graphics, DrawTexture);
    RENDERER_CALL(Screen, get_showCursor);
    RENDERER_CALL(Screen, set_showCursor);
    RENDERER_CALL(Screen, get_width);
    RENDERER_CALL(Screen, get_height);
    RENDERER_CALL(Screen, get_fullScreen);
    RENDERER_CALL(Screen, set_fullScreen);
    RENDERER_CALL(Display, GetSystemExtImpl);
    RENDERER_CALL(Display, GetRenderingExtImpl);
    RENDERER_CALL(Display, GetRenderingBuffersImpl);
    RENDERER_CALL(Display, SetRenderingResolutionImpl);
    RENDERER_CALL(ParticleEmitter, set_emit);
    RENDERER_CALL(ParticleEmitter, set_minSize);
    RENDERER_CALL(ParticleEmitter, set_maxSize);
    RENDERER_CALL(ParticleEmitter, get_minEmission);
    RENDERER_CALL(ParticleEmitter, set_minEmission);
    RENDERER_CALL(ParticleEmitter, get_maxEmission);
    RENDERER_CALL(ParticleEmitter, set_maxEmission);
    RENDERER_CALL(ParticleEmitter, INTERNAL_get_worldVelocity);
    RENDERER_CALL(ParticleEmitter, INTERNAL_set_worldVelocity);
    RENDERER_CALL(ParticleEmitter, Emit2);
    RENDERER_CALL(ParticleEmitter, set_enabled);
    RENDERER_CALL(Light, INTERNAL_get_color);
    RENDERER_CALL(Light, INTERNAL_set_color);
    RENDERER_CALL(Component, get_camera);
    RENDERER_CALL(Component, get_light);
    RENDERER_CALL(Component, get_renderer);
    RENDERER_CALL(GameObject, get_camera);
    RENDERER_CALL(GameObject, get_light);
    RENDERER_CALL(GameObject, get_renderer);
    RENDERER_CALL(GameObject, get_particleEmitter);
    RENDERER_CALL(GameObject, get_particleSystem);
    RENDERER_CALL(GameObject, CreatePrimitive);
}
