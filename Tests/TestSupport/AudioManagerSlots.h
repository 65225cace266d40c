// The audio manager's slots filled for one scope with the providers the program's wiring gives
// them, for suites that run audio through the player loop or script filters without the shell.
// Each slot gets back what it held when the scope ends.
#pragma once

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Tests/TestSupport/ScopedSlot.h"

class ScopedAudioManagerSlots
{
    ScopedSlot m_FixedUpdate{GetPlayerLoopSteps().audioFixedUpdate, &AudioManagerCalls::FixedUpdate};
    ScopedSlot m_Update{GetPlayerLoopSteps().audioUpdate, &AudioManagerCalls::Update};
    ScopedSlot m_Pause{GetPlayerServices().audioSetPause, &AudioManagerCalls::SetPause};
    ScopedSlot m_Filters{GetAudioFilterServices(), AudioFilterScriptServices()};
};
