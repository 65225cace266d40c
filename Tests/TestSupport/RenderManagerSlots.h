// The render manager's slots filled for one scope with the providers the program's wiring gives
// them, for suites that boot the engine's classes without the shell and render through the loop,
// the texture pool or OnRenderObject. Each slot gets back what it held when the scope ends.
#pragma once

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Textures/Assets/TemporaryRenderTexturePool.h"
#include "Tests/TestSupport/ScopedSlot.h"

class ScopedRenderManagerSlots
{
    ScopedSlot m_Offscreen{GetPlayerLoopSteps().renderOffscreenCameras, &RenderManagerCalls::RenderOffscreenCameras};
    ScopedSlot m_Cameras{GetPlayerLoopSteps().renderCameras, &RenderManagerCalls::RenderCameras};
    ScopedSlot m_Intermediate{GetPlayerLoopSteps().clearIntermediateRenderers,
                              &RenderManagerCalls::ClearIntermediateRenderers};
    ScopedSlot m_PixelSize{&GetCurrentCameraPixelSizeQuery, &SetCurrentCameraPixelSizeQuery,
                           &RenderManagerCalls::CurrentCameraPixelSize};
    ScopedSlot m_BackBuffer{&GetBackBufferRectQuery, &SetBackBufferRectQuery, &RenderManagerCalls::BackBufferRect};
    ScopedSlot m_RenderObject{&GetAddRenderObjectBehaviourFunction, &SetAddRenderObjectBehaviourFunction,
                              &RenderManagerCalls::AddRenderObjectBehaviour};
    ScopedSlot m_Finish{GetEngineInitializationSteps().finishRendering, &RenderManagerCalls::FinishRendering};
};
