// AudioClip: the audio asset. Holds a sound's stored bytes (or where they lie in the streamed
// resource file), makes the kit sound from them, hands kit channels to audio sources, and gives
// scripts length, format and sample access; a script-made clip draws its samples from a script
// reader on the kit's stream thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Animation/AnimationTransferUtility.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/dynamic_array.h"

class AudioClipScriptReader;

class AudioClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioClip, NamedObject, 83, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kDecompressOnLoad = 0, kCompressedInMemory = 1, kStreamFromDisc = 2 };
    // The script-made clip's scratch array: requests for more floats are served in pieces.
    enum { kPCMBufferFloats = 4096 };

    AudioClip(MemoryLabel label, ObjectCreationMode mode);
    ~AudioClip() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    size_t GetRuntimeMemorySize() const override;

    bool LoadSound();
    FMOD::Sound* CreateSoundInstance();
    void ReadSoundFormat();
    uint32_t CalculateMode() const;
    void FillSoundExInfo(FMOD::CREATESOUNDEXINFO& info);
    FMOD::Channel* CreateChannel();
    bool IsReadyToPlay() const { return true; }
    float GetLength() const;
    unsigned GetSampleCount() const;
    int GetChannelCount() const { return m_Channels; }
    int GetFrequency() const { return m_Frequency; }
    int GetBitsPerSample() const { return m_BitsPerSample; }
    bool IsStream() const;
    bool Is3D() const { return m_3D; }
    void GetData(float* data, unsigned frames, unsigned offsetFrames);
    void SetData(const float* data, unsigned frames, unsigned offsetFrames);
    bool InitUserClip(const std::string& name, int lengthFrames, int channels, int frequency, bool is3D, bool stream);
    void Cleanup();
    void Reload();
    size_t GetAudioMemorySize() const;
    FMOD::Sound* GetSound() const { return m_Sound; }

    // The script callbacks the kit calls for a script-made clip.
    static FMOD::RESULT PCMReadCallback(FMOD::Sound* sound, void* data, unsigned int byteCount);
    static FMOD::RESULT PCMSetPositionCallback(FMOD::Sound* sound, int subsound, unsigned int position,
                                               unsigned int unit);
    // Serves a request of byteCount bytes through the clip's script reader, in pieces of at most
    // kPCMBufferFloats; what no script filled (no reader, an exception) is silence.
    void ReadUserPCM(float* destination, unsigned byteCount);
    // Replaces the script side of a script-made clip (owned from here; null removes it).
    void SetScriptReader(AudioClipScriptReader* reader);
    AudioClipScriptReader* GetScriptReader() const { return m_ScriptReader; }
    // Stored data and type, as the data builder and tests set them.
    void SetAudioData(const uint8_t* data, size_t size, int type, int format);
    void SetStreamedResource(const std::string& path, int offset, int size);
    dynamic_array<uint8_t>& GetAudioData() { return m_AudioData; }
    void SetLoadType(int stream) { m_Stream = stream; }
    void SetUseHardware(bool on) { m_UseHardware = on; }
    void Set3D(bool on) { m_3D = on; }
    int GetType() const { return m_Type; }
    int GetFormat() const { return m_Format; }
    bool IsUserClip() const { return m_UserClip; }
    const std::string& GetResourcePath() const { return m_ResourcePath; }
    int GetResourceOffset() const { return m_ResourceOffset; }
    int GetResourceSize() const { return m_ResourceSize; }
    int GetLoadType() const { return m_Stream; }

private:
    // The byte regions of a sample lock (the second is the part wrapped to the start).
    struct SampleLock
    {
        void* regions[2] = {nullptr, nullptr};
        unsigned lengths[2] = {0, 0};
        unsigned width = 0;       // bytes per sample
        unsigned requested = 0;   // bytes asked for
    };
    bool CheckSampleAccess(unsigned& frames, bool writing);
    bool LockFrames(unsigned frames, unsigned offsetFrames, SampleLock& lock);
    FMOD::Channel* CreateStreamChannel();
    FMOD::Channel* CreateChannelFromStreamPool();
    void CacheScriptCallbacks();

    int m_Frequency;
    int m_Type;                  // kit sound type of the data; 0 lets the kit find it
    int m_Format;                // kit sample format; 0 lets the kit report it
    int m_Channels;
    bool m_3D;
    bool m_UseHardware;
    int m_BitsPerSample;
    dynamic_array<uint8_t> m_AudioData;
    int m_Stream;                // kDecompressOnLoad, kCompressedInMemory or kStreamFromDisc
    int m_ResourceOffset;
    int m_ResourceSize;
    std::string m_ResourcePath;  // non-empty: the data lie in this streamed resource file

    // Not serialized.
    bool m_UserClip;
    int m_UserLengthSamples;
    bool m_UserIsStream;
    FMOD::Sound* m_Sound;        // owned, may be null
    std::vector<std::pair<FMOD::Sound*, FMOD::Channel*>> m_StreamPool; // owned sounds
    AudioClipScriptReader* m_ScriptReader; // owned; the script side of a script-made clip
};

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    TransferNamedScalar(transfer, m_Format, "m_Format", "SInt32");
    TransferNamedScalar(transfer, m_Type, "m_Type", "SInt32");
    transfer.Transfer(m_3D, "m_3D");
    transfer.Transfer(m_UseHardware, "m_UseHardware");
    transfer.Align();
    transfer.Transfer(m_Stream, "m_Stream");
    if constexpr (std::is_same<TransferFunction, BinaryReadTransfer>::value)
    {
        // A streamed clip of a file with a streamed resource file keeps only where its bytes lie.
        if (m_Stream == kStreamFromDisc && transfer.HasResourceImage(ResourceImageGroup::kStreamed))
        {
            transfer.SetActiveResourceImage(ResourceImageGroup::kStreamed);
            StreamedResource resource;
            transfer.AssignStreamedResource(resource);
            m_ResourcePath = resource.path;
            m_ResourceOffset = resource.offset;
            m_ResourceSize = resource.size;
            return;
        }
    }
    if constexpr (std::is_same<TransferFunction, BinaryWriteTransfer>::value)
    {
        if (m_Stream == kStreamFromDisc && transfer.HasResourceImageSink(ResourceImageGroup::kStreamed))
        {
            transfer.WriteStreamedResource(m_AudioData.data(), m_AudioData.size());
            return;
        }
    }
    transfer.Transfer(m_AudioData, "m_AudioData");
    transfer.Align();
}
