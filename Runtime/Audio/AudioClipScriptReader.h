// The script side of a script-made clip: fills pieces of the kit's PCM requests and hears of
// position changes. The managed one calls the clip wrapper's reader methods on the kit's stream
// thread, attached to the domain the clip was made in, through a pinned array of its own.
#pragma once

class AudioClip;

class AudioClipScriptReader
{
public:
    virtual ~AudioClipScriptReader() {}
    virtual bool IsManaged() const { return false; }
    // Fills count floats (at most AudioClip::kPCMBufferFloats). False when the reader failed (an
    // exception was logged); the caller then leaves the rest of the request silent.
    virtual bool Read(float* destination, int count) = 0;
    virtual void SetPosition(int position) = 0;
};

// The reader over the clip's managed wrapper, or null when the clip has none (no runtime).
AudioClipScriptReader* CreateManagedScriptReader(AudioClip& clip);
