// Native side of MirelEngine.AudioClip, AudioListener and AudioSource: clip queries and sample
// access, script-made clips, the listener's master volume and pause, and source playback.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include <cmath>
#include <string>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"

namespace
{
// Each binding turns the managed handle into its native object, makes the call on it, and hands
// back plain values or wrappers; AppendAudioBindings lists the functions under their managed
// names. Clip and Source do the checked conversion for instance calls, while the unchecked one
// serves where null has an answer of its own: a refused pitch, a clip argument, the id in a
// warning. The listener calls have no handle and go to the audio manager, which may be absent. A
// script-made clip takes two calls: Construct_Internal produces the object and its wrapper, then
// Init_Internal gives it a name and format.
AudioClip* Clip(MonoObject* self) { return ScriptingObjectToObjectOfClassChecked<AudioClip>(self); }
AudioSource* Source(MonoObject* self) { return ScriptingObjectToObjectOfClassChecked<AudioSource>(self); }

// Frames a float array holds for a clip; 0 channels (a clip without sound) asks for nothing.
unsigned FramesOf(MonoArray* data, AudioClip& clip)
{
    int channels = clip.GetChannelCount();
    // Guards the division below against zero channels and treats a null array as an empty one.
    if (!data || channels <= 0)
        return 0;
    // Rounds down to whole frames: 1001 floats for a stereo clip give 500 frames, and the last
    // float is left out.
    return unsigned(mono_array_length(data)) / unsigned(channels);
}

float AudioClip_get_length(MonoObject* self) { return Clip(self)->GetLength(); }
int AudioClip_get_samples(MonoObject* self) { return int(Clip(self)->GetSampleCount()); }
int AudioClip_get_channels(MonoObject* self) { return Clip(self)->GetChannelCount(); }
int AudioClip_get_frequency(MonoObject* self) { return Clip(self)->GetFrequency(); }
MonoBoolean AudioClip_get_isReadyToPlay(MonoObject* self) { return Clip(self)->IsReadyToPlay(); }

// The clip writes straight into the managed array's storage, so nothing has to be copied back. A
// null array, or one too short for a single frame, returns without a call.
void AudioClip_GetData(MonoObject* self, MonoArray* data, int offsetSamples)
{
    AudioClip* clip = Clip(self);
    unsigned frames = FramesOf(data, *clip);
    if (frames)
        clip->GetData(reinterpret_cast<float*>(mono_array_addr_with_size(data, sizeof(float), 0)), frames, unsigned(offsetSamples));
}

// The reverse of GetData under the same rules: the clip reads its samples directly from the
// array's storage.
void AudioClip_SetData(MonoObject* self, MonoArray* data, int offsetSamples)
{
    AudioClip* clip = Clip(self);
    unsigned frames = FramesOf(data, *clip);
    if (frames)
        clip->SetData(reinterpret_cast<const float*>(mono_array_addr_with_size(data, sizeof(float), 0)), frames,
                      unsigned(offsetSamples));
}

MonoObject* AudioClip_Construct_Internal()
{
    Object* clip = Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault);
    // A failed production comes back to managed code as null, not as an exception, and no wrapper
    // is made for it.
    if (!clip)
        return nullptr;
    return GetScriptingWrapperForObject(clip);
}

void AudioClip_Init_Internal(MonoObject* self, MonoString* name, int lengthSamples, int channels, int frequency,
                             MonoBoolean is3D, MonoBoolean stream)
{
    AudioClip* clip = Clip(self);
    // A null name becomes an empty one and never reaches the string conversion. In the call below
    // the channel count is narrowed: 65538 (0x10002) arrives as 2, and 40000 as -25536.
    std::string text = name ? ScriptingStringToCppString(name) : std::string();
    // Only the low 16 bits of the channel count count.
    clip->InitUserClip(text, lengthSamples, int(int16_t(channels)), frequency, is3D != 0, stream != 0);
}

// Without an audio manager the volume reads as 1.0, and the two setters below do nothing, so a
// value set then is not kept.
float AudioListener_get_volume()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->GetVolume() : 1.0f;
}

void AudioListener_set_volume(float volume)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetVolume(volume);
}

void AudioListener_set_pause(MonoBoolean pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(pause != 0);
}

float AudioSource_get_volume(MonoObject* self) { return Source(self)->GetVolume(); }
void AudioSource_set_volume(MonoObject* self, float volume) { Source(self)->SetVolume(volume); }
float AudioSource_get_pitch(MonoObject* self) { return Source(self)->GetPitch(); }

void AudioSource_set_pitch(MonoObject* self, float pitch)
{
    // Refused without an exception, even for a destroyed source.
    AudioSource* source = ScriptingObjectToObjectOfClass<AudioSource>(self);
    // Both warnings carry this id; 0 stands for a source that is gone.
    int instanceID = source ? source->GetInstanceID() : 0;
    // The two refusals must stay ahead of the checked conversion at the end: a destroyed source
    // raises only when the pitch is a finite number.
    if (std::isinf(pitch))
    {
        DebugLogMessage("Attempt to set pitch to infinite value from script ignored!", 0, "", 0, kLogModeWarning, instanceID);
        return;
    }
    if (std::isnan(pitch))
    {
        DebugLogMessage("Attempt to set pitch to NaN value from script ignored!", 0, "", 0, kLogModeWarning, instanceID);
        return;
    }
    Source(self)->SetPitch(pitch);
}

MonoObject* AudioSource_get_clip(MonoObject* self)
{
    AudioClip* clip = Source(self)->GetAudioClip();
    return clip ? GetScriptingWrapperForObject(clip) : nullptr;
}

// The source must exist but the clip need not: a null or destroyed clip is passed on as null.
void AudioSource_set_clip(MonoObject* self, MonoObject* clip)
{
    Source(self)->SetAudioClip(ScriptingObjectToObjectOfClass<AudioClip>(clip));
}

void AudioSource_Play(MonoObject* self, uint64_t delay)
{
    // The warning is logged before the source is checked, so a call with a delay on a destroyed
    // source first logs with id 0 and then raises. A delay of 22050 samples gives 22050 * (-1 /
    // 44100) = -0.5, half a second from now.
    if (delay != 0)
    {
        AudioSource* source = ScriptingObjectToObjectOfClass<AudioSource>(self);
        DebugLogMessage("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!", 0, "",
                        0, kLogModeWarning, source ? source->GetInstanceID() : 0);
    }
    // A relative start: the samples, at 44100 Hz, from now. (A positive delay would be an
    // absolute time on the DSP time line, long past in a running game.)
    Source(self)->Play(double(delay) * (-1.0 / 44100.0));
}

void AudioSource_Stop(MonoObject* self) { Source(self)->Stop(true); }
MonoBoolean AudioSource_get_isPlaying(MonoObject* self) { return Source(self)->IsPlaying(); }

// A null or destroyed clip is ignored before the source is looked at, so such a call does not
// raise even on a destroyed source.
void AudioSource_PlayOneShot(MonoObject* self, MonoObject* clip, float volumeScale)
{
    if (!ScriptingObjectToObjectOfClass<AudioClip>(clip))
        return;
    AudioClip* checkedClip = Clip(clip);
    Source(self)->PlayOneShot(*checkedClip, volumeScale);
}

void AudioSource_set_loop(MonoObject* self, MonoBoolean loop) { Source(self)->SetLoop(loop != 0); }
void AudioSource_set_playOnAwake(MonoObject* self, MonoBoolean play) { Source(self)->SetPlayOnAwake(play != 0); }
void AudioSource_set_velocityUpdateMode(MonoObject* self, int mode) { Source(self)->SetVelocityUpdateMode(mode); }

// Builds the managed name and the function's address from the same two words:
// AUDIO_CALL(AudioClip, GetData) pairs "MirelEngine.AudioClip::GetData" with AudioClip_GetData.
// The functions above must therefore keep the class_member form, and the caller needs a vector
// named table.
#define AUDIO_CALL(klass, name) table.push_back({"MirelEngine." #klass "::" #name, reinterpret_cast<const void*>(&klass##_##name)})
} // namespace

void AppendAudioBindings(std::vector<InternalCallEntry>& table)
{
    AUDIO_CALL(AudioClip, get_length);
    AUDIO_CALL(AudioClip, get_samples);
    AUDIO_CALL(AudioClip, get_channels);
    AUDIO_CALL(AudioClip, get_frequency);
    AUDIO_CALL(AudioClip, get_isReadyToPlay);
    AUDIO_CALL(AudioClip, GetData);
    AUDIO_CALL(AudioClip, SetData);
    AUDIO_CALL(AudioClip, Construct_Internal);
    AUDIO_CALL(AudioClip, Init_Internal);
    AUDIO_CALL(AudioListener, get_volume);
    AUDIO_CALL(AudioListener, set_volume);
    AUDIO_CALL(AudioListener, set_pause);
    AUDIO_CALL(AudioSource, get_volume);
    AUDIO_CALL(AudioSource, set_volume);
    AUDIO_CALL(AudioSource, get_pitch);
    AUDIO_CALL(AudioSource, set_pitch);
    AUDIO_CALL(AudioSource, get_clip);
    AUDIO_CALL(AudioSource, set_clip);
    AUDIO_CALL(AudioSource, Play);
    AUDIO_CALL(AudioSource, Stop);
    AUDIO_CALL(AudioSource, get_isPlaying);
    AUDIO_CALL(AudioSource, PlayOneShot);
    AUDIO_CALL(AudioSource, set_loop);
    AUDIO_CALL(AudioSource, set_playOnAwake);
    AUDIO_CALL(AudioSource, set_velocityUpdateMode);
}
