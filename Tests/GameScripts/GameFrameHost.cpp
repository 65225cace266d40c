#include "Tests/GameScripts/GameFrameHost.h"

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/Input/TouchTable.h"
#include "Tests/TestSupport/TouchFeeding.h"
#include "Platform/Shell/DeviceProfile.h"
#include "Platform/Shell/TouchKeyboard.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/ExportGenerated/GUIEventServices.h"
#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/ExportGenerated/ScriptingRandom.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/ConfigurableJoint.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Platform/PhysicsKit/NxWheelShape.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Player/PlayerLevels.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Vector3.h"
#include "Tests/TestSupport/ManagedHostSlots.h"
#include "Tests/TestSupport/ManualClock.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"

#include <mono/metadata/object.h>
#include <mono/metadata/tokentype.h>

#include <algorithm>
#include <cstdio>
#include <climits>
#include <memory>
#include <string>

namespace
{
const int kScreenWidth = 64, kScreenHeight = 48;
ManualClock* s_Clock = nullptr;
DelayedCallManager* s_Calls = nullptr;
Object* s_Audio = nullptr;
PhysicsManager* s_Physics = nullptr;
ScriptMapper* s_Mapper = nullptr;
BuildSettings* s_Build = nullptr;   // made when a test names the loaded scene
Shader* s_Shader = nullptr;
std::unique_ptr<ScopedRecordingGfxDevice> s_Device;
std::vector<int> s_Scripts;
// Behaviours run their messages through the scripting host, as in the program.
std::unique_ptr<ScopedManagedHostSlots> s_HostSlots;

// Entries logged while watched, by mode: errors (and exceptions) and warnings apart.
struct WatchedLog
{
    int errors = 0;
    int warnings = 0;
    std::string messages; // every watched message, one a line
} s_Log;

void WatchLog(const char* message, std::string&, std::string&, int, std::string&, int*, int mode, int)
{
    // Script entries carry the engine's error or warning bit beside their own script bit.
    const int errorBits = kLogModeError | kLogModeAssert | (kLogModeScriptError & ~kLogModeScriptLog);
    if (mode & errorBits)
        ++s_Log.errors;
    else if (mode & kLogModeWarning)
        ++s_Log.warnings;
    s_Log.messages += message ? message : "";
    s_Log.messages += "\n";
}

// One frame of the player loop after the clock moved by `seconds` of real time.
void Frames_Run(int count, double seconds)
{
    for (int i = 0; i < count; ++i)
    {
        s_Clock->Advance(seconds);
        PlayerLoop();
    }
}

void Frames_WatchLog()
{
    s_Log = WatchedLog();
    SetLogPreprocessCallback(&WatchLog);
}

void Frames_UnwatchLog() { SetLogPreprocessCallback(nullptr); }
int Frames_WatchedErrors() { return s_Log.errors; }
int Frames_WatchedWarnings() { return s_Log.warnings; }
MonoString* Frames_WatchedMessages() { return CreateScriptingStringFromStdString(s_Log.messages); }

// A game object with a mesh renderer whose slots hold `count` materials of a shader with the
// colour properties the colour tweens drive and a main texture, each colour property set to `color`.
MonoObject* Frames_MakeRendererObject(int count, float r, float g, float b, float a)
{
    GameObject& gameObject = CreateGameObject("renderer", "MeshFilter", "MeshRenderer", nullptr);
    Renderer* renderer = static_cast<Renderer*>(gameObject.QueryComponentDerivedFrom(Renderer::GetClassIDStatic()));
    renderer->SetMaterialCount(count);
    for (int slot = 0; slot < count; ++slot)
    {
        Material* material = Material::CreateMaterial(s_Shader, 0);
        const ColorRGBAf color(r, g, b, a);
        material->SetColor(FastPropertyName::GetID("_Color"), color);
        material->SetColor(FastPropertyName::GetID("_SpecColor"), color);
        renderer->SetMaterial(PPtr<Material>(material), slot);
    }
    return ObjectToScriptingObject(&gameObject);
}

// How a script's texture is stored: "format F levels L readable R", or "none" without a texture.
MonoString* Frames_TextureLayout(MonoObject* wrapper)
{
    Texture2D* texture = ScriptingObjectToObjectOfClass<Texture2D>(wrapper);
    if (!texture)
        return CreateScriptingStringFromStdString("none");
    char line[80];
    std::snprintf(line, sizeof(line), "format %d levels %d readable %d", int(texture->GetTextureFormat()),
                  texture->GetMipLevelCount(), texture->IsReadable() ? 1 : 0);
    return CreateScriptingStringFromStdString(line);
}

// One pixel of a texture's stored top level, read back through an RGBA32 copy whatever its
// format; false (and the colour untouched) without readable pixels there.
bool Frames_TexturePixel(MonoObject* wrapper, int x, int y, ColorRGBAf* color)
{
    Texture2D* texture = ScriptingObjectToObjectOfClass<Texture2D>(wrapper);
    ImageReference image;
    if (!texture || !texture->GetImageReference(&image) || x < 0 || y < 0 || x >= image.GetWidth() ||
        y >= image.GetHeight())
        return false;
    uint8_t rgba[4] = {0, 0, 0, 0};
    ImageReference pixel(1, 1, 4, kTexFormatRGBA32, rgba);
    pixel.BlitImage(image.ClipImage(x, y, 1, 1), kBlitNoScale);
    *color = ColorRGBAf(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
    return true;
}

// The texture a GUI texture draws, which scripts can set but not read.
MonoObject* Frames_TextureOf(MonoObject* wrapper)
{
    GUITexture* element = ScriptingObjectToObjectOfClass<GUITexture>(wrapper);
    Texture* texture = element ? element->GetTexture() : nullptr;
    return texture ? ObjectToScriptingObject(texture) : nullptr;
}

// The one-shot channels a source has started and not yet seen end.
int Frames_OneShotsOf(MonoObject* wrapper)
{
    AudioSource* source = ScriptingObjectToObjectOfClass<AudioSource>(wrapper);
    return source ? int(source->GetOneShots().size()) : -1;
}

// The primary pointer as the platform layer reports it: held or not at a screen point (pixels,
// origin bottom left). A change of `held` is this frame's down or up, seen by the next frame run.
void Frames_SetPointer(bool held, float x, float y)
{
    InputManager& input = GetInputManager();
    input.SetMousePosition(Vector2f(x, y));
    input.SetKeyState(kKeyCodeMouse0, held);
}

// The closed input frame holds one finger per entry of the two arrays, finger i at (xs[i], ys[i])
// (pixels, origin bottom left), every one in `phase`: a Began finger is new this frame, any other phase was already down
// a frame before. The touches stay as they are until the next call; the device's tilt is kept.
void TouchFeed_Set(MonoArray* xArray, MonoArray* yArray, int phase)
{
    const int count = xArray && yArray ? int(std::min(mono_array_length(xArray), mono_array_length(yArray))) : 0;
    const float* xs = count ? mono_array_addr(xArray, float, 0) : nullptr;
    const float* ys = count ? mono_array_addr(yArray, float, 0) : nullptr;
    TouchTable& table = GetTouchTable();
    float ax, ay, az;
    table.GetAcceleration(ax, ay, az);
    FeedTouches(table, std::vector<float>(xs, xs + count), std::vector<float>(ys, ys + count), phase);
    static double timestamp = 1.0;
    table.PushAccelerationSample(ax, ay, az, timestamp += 0.016);
}

// The device's tilt from now on, in g.
void TouchFeed_SetAcceleration(float x, float y, float z)
{
    static double timestamp = 100.0;
    GetTouchTable().PushAccelerationSample(x, y, z, timestamp += 0.016);
}

// A key held or not; a change is the next frame's key down or up.
void Frames_SetKey(int key, bool held) { GetInputManager().SetKeyState(KeyCode(key), held); }

// `count` fingers touching down at once at (x, y), as the input frame the next frames read:
// every earlier touch is gone, the new ones are in their began phase; 0 lifts them all.
void Frames_SetFingers(int count, float x, float y)
{
    TouchTable& table = GetTouchTable();
    table.ResetInputQueues();
    std::vector<TouchChange> changes;
    std::vector<int64_t> down;
    for (int finger = 0; finger < count && finger < TouchTable::kSlots; ++finger)
    {
        changes.push_back(TouchChange{finger, kTouchBegan, x, y, x, y, 1, s_Clock->GetTimeSinceStartup()});
        down.push_back(finger);
    }
    if (!changes.empty())
        table.UpdateTouches(changes, down);
    table.EndTouchFrame();
}

// Whether a script asked the program to quit since the last take; the request is withdrawn.
bool QuitProbe_Take()
{
    InputManager& input = GetInputManager();
    const bool asked = input.ShouldQuit();
    input.CancelQuitApplication();
    return asked;
}

// The shell's one on-screen keyboard: text typed into it, and a fresh keyboard.
void Frames_KeyboardType(MonoString* text) { TypeIntoTouchKeyboard(ScriptingStringToCppString(text)); }
void Frames_KeyboardReset() { ResetTouchKeyboard(); }
MonoBoolean Frames_KeyboardActive() { return GetTouchKeyboardView().active; }
// Return on the on-screen keyboard: the request ends with its text kept.
void KeyboardReturn_Press() { FinishTouchKeyboard(); }

// The screen scripts read, resized in place.
void Frames_SetScreen(int width, int height) { GetScreenManager().SetWidthAndHeight(width, height); }

// Pretends to be a device of another platform code and hardware model.
void Frames_SetDevice(int platformCode, MonoString* model)
{
    DeviceProfile profile = GetDeviceProfile();
    profile.platformCode = platformCode;
    profile.machineModel = ScriptingStringToCppString(model);
    SetDeviceProfileForTests(profile);
}

void Frames_RegisterLayer(int index, MonoString* name) { RegisterLayer(index, ScriptingStringToCppString(name)); }
void Frames_RegisterTag(int tag, MonoString* name) { RegisterTag(uint32_t(tag), ScriptingStringToCppString(name)); }

// Names are only ever added to the layer table: a test that needs a name missing clears the
// table to the built-in layers and puts it back as it found it afterwards. Tags are kept.
struct TagsAndLayers
{
    std::vector<std::pair<uint32_t, std::string>> tags;
    std::string layers[kNumLayers];
};
std::unique_ptr<TagsAndLayers> s_SavedTable;

void PutBackTags(const TagsAndLayers& table)
{
    for (const auto& tag : table.tags)
        if (TagToString(tag.first) != tag.second)
            RegisterTag(tag.first, tag.second);
}

void Frames_ClearLayers()
{
    if (!s_SavedTable)
    {
        s_SavedTable.reset(new TagsAndLayers());
        std::vector<std::string> names;
        GetTagNamesInRange(0, UINT32_MAX, names);
        for (const std::string& name : names)
            s_SavedTable->tags.emplace_back(uint32_t(StringToTag(name)), name);
        for (int i = 0; i < kNumLayers; ++i)
            s_SavedTable->layers[i] = LayerToName(i);
    }
    ResetTagsAndLayersToDefaults();
    PutBackTags(*s_SavedTable);
}

void Frames_RestoreLayers()
{
    if (!s_SavedTable)
        return;
    ResetTagsAndLayersToDefaults();
    PutBackTags(*s_SavedTable);
    for (int i = 0; i < kNumLayers; ++i)
        if (!s_SavedTable->layers[i].empty() && LayerToName(i) != s_SavedTable->layers[i])
            RegisterLayer(i, s_SavedTable->layers[i]);
    s_SavedTable.reset();
}

// Makes the loaded scene the one named, as a build of that one scene would have it.
void Frames_SetLoadedLevelName(MonoString* name)
{
    if (!s_Build)
    {
        s_Build = static_cast<BuildSettings*>(Object::Produce(BuildSettings::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        SetGameManager(kBuildSettings, s_Build);
    }
    s_Build->levels = {"Scenes/" + ScriptingStringToCppString(name) + ".scene"};
    s_Build->AwakeFromLoad(kDefaultAwakeFromLoad);
    ResetPlayerLevelState(0);
    // As after a level load: the time since it starts again, whatever earlier tests ran.
    if (TimeManager* time = static_cast<TimeManager*>(GetTimeManagerIfExists()))
        time->DidFinishLoadingLevel();
}

// The shared random sequence from the state the start-up seeding gives `seed`.
void Frames_SetRandomSeed(int seed) { GetScriptingRandom().SetState(ScriptingRandom::StateFromSeed(uint32_t(seed))); }

// The gizmo calls scripts made since the last reset, one a line: "color r g b a" and
// "line x y z x y z", each number with nine significant digits.
std::string s_Gizmos;

void Gizmos_RecordLine(const Vector3f* from, const Vector3f* to)
{
    char line[160];
    std::snprintf(line, sizeof(line), "line %.9g %.9g %.9g %.9g %.9g %.9g\n", from->x, from->y, from->z, to->x, to->y, to->z);
    s_Gizmos += line;
}

void Gizmos_RecordColor(const ColorRGBAf* color)
{
    char line[120];
    std::snprintf(line, sizeof(line), "color %.9g %.9g %.9g %.9g\n", color->r, color->g, color->b, color->a);
    s_Gizmos += line;
}

void Frames_ResetGizmos() { s_Gizmos.clear(); }
MonoString* Frames_RecordedGizmos() { return CreateScriptingStringFromStdString(s_Gizmos); }

// A pass of one stand-in script around the test's own code, as a script's OnGUI sees the event:
// the test calls a dialog's drawer between the two calls.
ObjectGUIState* s_PassState = nullptr;

void Frames_GUIBeginPass(int type, float x, float y, int keyCode, int character)
{
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    event.keyCode = uint16_t(keyCode);
    event.character = uint16_t(character);
    GUIState& state = GetGUIState();
    state.SetCurrentEvent(event);
    state.m_Clip.BeginOnGUI(state.GetCurrentEvent());
    state.BeginOnGUI(*s_PassState);
}

void Frames_GUIEndPass()
{
    GUIState& state = GetGUIState();
    state.EndOnGUI();
    state.m_Clip.EndOnGUI(state.GetCurrentEvent());
}

const char kShaderSource[] =
    "Shader \"Test/TweenColours\" { Properties { _Color (\"Main Color\", Color) = (1,1,1,1) "
    "_SpecColor (\"Spec Color\", Color) = (1,1,1,1) _MainTex (\"Base\", 2D) = \"white\" {} } "
    "SubShader { Tags { \"ForceSupported\" = \"True\" } Pass { } } }";
// A screen that keeps every cursor change scripts ask for: "1" shown, "0" hidden, in order.
class CursorRecordingScreen : public ScreenManager
{
public:
    bool GetShowCursor() const override { return m_Shown; }
    void SetShowCursor(bool shown) override
    {
        m_Shown = shown;
        steps += shown ? '1' : '0';
    }
    std::string steps;

private:
    bool m_Shown = true;
};
CursorRecordingScreen* s_Screen = nullptr;

// The cursor changes since the last take.
MonoString* Frames_TakeCursorSteps()
{
    std::string steps = s_Screen ? s_Screen->steps : std::string();
    if (s_Screen)
        s_Screen->steps.clear();
    return CreateScriptingStringFromStdString(steps);
}

// What scripts may only write: a joint's angular X drive as "mode spring damper", and a
// constant force's force.
MonoString* Frames_AngularXDriveOf(MonoObject* joint)
{
    ConfigurableJoint* native = ScriptingObjectToObjectOfClass<ConfigurableJoint>(joint);
    if (!native)
        return CreateScriptingStringFromStdString("none");
    const JointDrive& drive = native->GetAngularXDrive();
    char line[96];
    std::snprintf(line, sizeof(line), "%d %g %g", drive.mode, double(drive.positionSpring), double(drive.positionDamper));
    return CreateScriptingStringFromStdString(line);
}
void Frames_ForceOf(MonoObject* push, Vector3f* force)
{
    ConstantForce* native = ScriptingObjectToObjectOfClass<ConstantForce>(push);
    *force = native ? native->GetForce() : Vector3f(-999.0f, -999.0f, -999.0f);
}
// Scripts can set a collider's trigger flag but not read it.
bool ColliderProbe_IsTrigger(MonoObject* collider)
{
    Collider* native = ScriptingObjectToObjectOfClass<Collider>(collider);
    return native && native->GetIsTrigger();
}
// Scripts cannot switch a camera's projection; scenes give the 3D level list an orthographic one.
void CameraProbe_MakeOrthographic(MonoObject* camera)
{
    if (Camera* native = ScriptingObjectToObjectOfClass<Camera>(camera))
        native->SetOrthographic(true);
}

// What scripts can only write of a wheel: its motor and brake torque (in its shape; -1 without
// one), its travel and its mass.
void WheelProbe_StateOf(MonoObject* wrapper, float* motor, float* brake, float* travel, float* mass)
{
    WheelCollider* wheel = ScriptingObjectToObjectOfClass<WheelCollider>(wrapper);
    NxWheelShape* shape = wheel ? wheel->GetWheelShape() : nullptr;
    *motor = shape ? shape->getMotorTorque() : -1.0f;
    *brake = shape ? shape->getBrakeTorque() : -1.0f;
    *travel = wheel ? wheel->GetSuspensionDistance() : -1.0f;
    *mass = wheel ? wheel->GetMass() : -1.0f;
}

// A body's freeze flags as its scene data sets them (scripts have no property for them).
void WheelProbe_Constrain(MonoObject* wrapper, int constraints)
{
    if (Rigidbody* body = ScriptingObjectToObjectOfClass<Rigidbody>(wrapper))
        body->SetConstraints(constraints);
}
} // namespace

void StartGameFrameHost(ManualClock& clock)
{
    s_Clock = &clock;
    s_HostSlots.reset(new ScopedManagedHostSlots());
    // A small screen, so that what scripts size to the screen has a size.
    CursorRecordingScreen* screen = new CursorRecordingScreen();
    s_Screen = screen;
    screen->SetWidthAndHeight(kScreenWidth, kScreenHeight);
    SetScreenManager(screen);
    s_Device.reset(new ScopedRecordingGfxDevice());
    s_Calls = static_cast<DelayedCallManager*>(
        Object::Produce(DelayedCallManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    SetGameManager(kDelayedCallManager, s_Calls);
    // The audio kit on its silent output, driven only by the frames.
    AudioKit::SetDriverCountOverride(0);
    AudioKit::SetStepLockedNoSound(true);
    s_Audio = Object::Produce(AudioManager::kClassID, 0, kMemManager, kCreateObjectDefault);
    SetGameManager(kAudioManager, s_Audio);
    s_Audio->AwakeFromLoad(kDefaultAwakeFromLoad);
    s_Physics = static_cast<PhysicsManager*>(Object::Produce(PhysicsManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    SetGameManager(kPhysicsManager, s_Physics);
    s_Mapper = static_cast<ScriptMapper*>(Object::Produce(ScriptMapper::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    SetGameManager(kScriptMapper, s_Mapper);
    s_Shader = static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
    s_Shader->Parse(kShaderSource);
    for (const Prismal::ParserError& error : s_Shader->GetMessages().Items())
        ErrorString("GameFrameHost: " + error.message);
    InitGUIManager();
    SetMakeMasterEventCurrentFunction(&MakeScriptingMasterEventCurrent);
    s_PassState = new ObjectGUIState();
}

void RegisterScriptsOfImage(MonoImage* image, MonoImage* engine)
{
    MonoClass* behaviour = mono_class_from_name(engine, "MirelEngine", "MonoBehaviour");
    const int types = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    for (int row = 1; row <= types; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | row);
        if (!klass || klass == behaviour || !mono_class_is_subclass_of(klass, behaviour, false))
            continue;
        if (MonoScript* script = CreateMonoScriptForClass(klass))
            s_Scripts.push_back(script->GetInstanceID());
    }
    // The skin tests give the GUI passes, which the engine makes as a script object.
    static bool skinRegistered = false;
    MonoClass* skin = mono_class_from_name(engine, "MirelEngine", "GUISkin");
    if (!skinRegistered && skin)
        if (MonoScript* script = CreateMonoScriptForClass(skin))
        {
            s_Scripts.push_back(script->GetInstanceID());
            skinRegistered = true;
        }
}

void StopGameFrameHost()
{
    for (int instanceID : s_Scripts)
        if (Object* script = FindObjectInIDMap(instanceID))
            DestroySingleObject(script);
    s_Scripts.clear();
    SetLogPreprocessCallback(nullptr);
    s_Calls->ClearAll();
    if (s_Build)
    {
        SetGameManager(kBuildSettings, nullptr);
        DestroySingleObject(s_Build);
        s_Build = nullptr;
    }
    SetGameManager(kScriptMapper, nullptr);
    SetGameManager(kPhysicsManager, nullptr);
    SetGameManager(kAudioManager, nullptr);
    SetGameManager(kDelayedCallManager, nullptr);
    DestroySingleObject(s_Shader);
    DestroySingleObject(s_Mapper);
    DestroySingleObject(s_Physics);
    DestroySingleObject(s_Audio);
    DestroySingleObject(s_Calls);
    SetMakeMasterEventCurrentFunction(nullptr);
    CleanupGUIManager();
    delete s_PassState;
    s_PassState = nullptr;
    s_Device.reset();
    s_HostSlots.reset();
    SetScreenManager(nullptr);
    s_Screen = nullptr;
    s_Clock = nullptr;
}

const std::vector<InternalCallEntry>& GameFrameHostCalls()
{
#define FRAME_CALL(name) {"MirelGameTests.Frames::" #name, reinterpret_cast<const void*>(&Frames_##name)}
    static const std::vector<InternalCallEntry> calls = {
        FRAME_CALL(Run),           FRAME_CALL(WatchLog),       FRAME_CALL(UnwatchLog),
        FRAME_CALL(WatchedErrors), FRAME_CALL(WatchedWarnings), FRAME_CALL(WatchedMessages),
        FRAME_CALL(MakeRendererObject), FRAME_CALL(SetScreen),      FRAME_CALL(SetDevice),
        FRAME_CALL(RegisterLayer),      FRAME_CALL(RegisterTag),    FRAME_CALL(ClearLayers),    FRAME_CALL(RestoreLayers),    FRAME_CALL(SetLoadedLevelName),
        FRAME_CALL(SetRandomSeed),      FRAME_CALL(ResetGizmos),    FRAME_CALL(RecordedGizmos),
        FRAME_CALL(TextureLayout),      FRAME_CALL(TexturePixel),   FRAME_CALL(OneShotsOf),
        FRAME_CALL(TextureOf),      FRAME_CALL(SetPointer),     FRAME_CALL(GUIBeginPass),
        FRAME_CALL(GUIEndPass),     FRAME_CALL(SetKey),
        FRAME_CALL(KeyboardType),   FRAME_CALL(KeyboardReset),  FRAME_CALL(KeyboardActive),
        FRAME_CALL(TakeCursorSteps), FRAME_CALL(AngularXDriveOf), FRAME_CALL(ForceOf),
        {"MirelGameTests.Fingers::Set", reinterpret_cast<const void*>(&Frames_SetFingers)},
        {"MirelGameTests.QuitProbe::Take", reinterpret_cast<const void*>(&QuitProbe_Take)},
        {"MirelGameTests.ColliderProbe::IsTrigger", reinterpret_cast<const void*>(&ColliderProbe_IsTrigger)},
        {"MirelGameTests.CameraProbe::MakeOrthographic", reinterpret_cast<const void*>(&CameraProbe_MakeOrthographic)},
        {"MirelGameTests.TouchFeed::Set", reinterpret_cast<const void*>(&TouchFeed_Set)},
        {"MirelGameTests.TouchFeed::SetAcceleration", reinterpret_cast<const void*>(&TouchFeed_SetAcceleration)},
        {"MirelGameTests.WheelProbe::StateOf", reinterpret_cast<const void*>(&WheelProbe_StateOf)},
        {"MirelGameTests.WheelProbe::Constrain", reinterpret_cast<const void*>(&WheelProbe_Constrain)},
        {"MirelGameTests.KeyboardReturn::Press", reinterpret_cast<const void*>(&KeyboardReturn_Press)},
        // Registered after the engine's own, so that the test bed's gizmo calls are recorded.
        {"MirelEngine.Gizmos::INTERNAL_CALL_DrawLine", reinterpret_cast<const void*>(&Gizmos_RecordLine)},
        {"MirelEngine.Gizmos::INTERNAL_set_color", reinterpret_cast<const void*>(&Gizmos_RecordColor)},
    };
#undef FRAME_CALL
    return calls;
}
