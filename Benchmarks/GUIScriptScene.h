// What the GUI frame benchmarks share: the engine with the managed runtime and the GUI manager,
// a static font that measures texts without a device, and one bench script that adds itself.
#pragma once

#include "Benchmarks/ManagedExceptions.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/ExportGenerated/GUIEventServices.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoBehaviourScriptingHost.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdarg>
#include <string>
#include <vector>

namespace gui_bench
{
inline void Silent(int, const char*, va_list) {}

// A font of 7 x 13 cells for every printable character: what measuring needs of a font.
inline Font* MakeMeasuringFont()
{
    Font* font = static_cast<Font*>(Object::Produce(Font::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->SetFontSize(13);
    font->SetLineSpacing(13);
    font->SetAscent(13);
    font->SetPixelScale(1);
    std::vector<CharacterInfo> cells;
    for (int c = 32; c < 127; ++c)
    {
        CharacterInfo cell;
        cell.index = c;
        cell.uv = Rectf(0, 0, 1, 1);
        cell.vert = Rectf(0, 0, 7, -13);
        cell.width = 7;
        cells.push_back(cell);
    }
    font->SetCharacterRects(cells);
    return font;
}

// Starts the engine, the runtime with the bench assembly and the GUI manager, then has the
// assembly's MirelBench.<className>.Create add the script; false when any step fails.
inline bool StartScriptScene(const char* assembly, const char* className)
{
    SetConsoleOutputCallback(&Silent);
    StartObjectModel();
    // Scripts are bound to their classes through the scripting host, as in the program.
    SetScriptingHost(GetMonoBehaviourScriptingHost());
    RegisterMirelEngineAOTModule();
    std::string error;
    MonoManager* manager =
        StartManagedRuntimeWithAssemblies({MIREL_BENCH_DATA_DIR, {"MirelEngine.dll", "", assembly}, &RegisterInternalCalls}, error);
    if (!manager || !manager->GetImage(2))
        return false;
    InitGUIManager();
    SetMakeMasterEventCurrentFunction(&MakeScriptingMasterEventCurrent);
    GUIStyle::SetDefaultFont(MakeMeasuringFont());
    // The skin is a scripted asset: its class needs a script before the menu makes one.
    MonoScript* skinScript = CreateMonoScriptForClass(mono_class_from_name(manager->GetImage(0), "MirelEngine", "GUISkin"));
    MonoClass* menu = mono_class_from_name(manager->GetImage(2), "MirelBench", className);
    if (!skinScript || !menu || !CreateMonoScriptForClass(menu))
        return false;
    // Added from managed code, as a script adds a component.
    MonoObject* exception = nullptr;
    mono_runtime_invoke(mono_class_get_method_from_name(menu, "Create", 0), nullptr, nullptr, &exception);
    return !bench_managed::ReportThrown(exception, "the bench script's Create");
}
} // namespace gui_bench
