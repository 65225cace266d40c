// Starts the object model once per test program with the audio kit on its step-locked no-sound
// output, and offers a fixture with an audio manager made fresh per test, clips made from
// synthesised WAV bytes and GameObjects carrying sources.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/LogAssert.h"

class AudioTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the manager in slot 3 by a new one with default settings, before its awake.
    AudioManager& NewManager();
    // A new manager, awake: the kit runs.
    AudioManager& StartedManager();
    AudioManager& Manager() { return GetAudioManager(); }

    AudioClip* NewClip(const std::vector<uint8_t>& bytes, int stream = AudioClip::kDecompressOnLoad, bool is3D = false);
    AudioClip* NewWavClip(const std::vector<float>& interleaved, int channels, int rate = 44100);
    GameObject* NewObject(const char* name);
    AudioSource* NewSource(AudioClip* clip = nullptr);
    // Renders frames on the step-locked output (interleaved stereo).
    std::vector<float> Render(unsigned frames);

    std::vector<int> m_Created;
};

std::vector<float> ConstantSignal(size_t samples, float value);
float Quantised16(float x);

inline int ErrorSeverity() { return LogModeToSeverity(kLogModeError); }
inline int WarningSeverity() { return LogModeToSeverity(kLogModeWarning); }
