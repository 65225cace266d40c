// The audio clip: the kit mode of its sound, creation from stored bytes, a streamed resource range
// or script callbacks, the stream pool, and sample transfer between floats and the sound's format.
#include "Runtime/Audio/AudioClip.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Audio/AudioClipScriptReader.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// For these types CalculateMode asks for ACCURATETIME, since the kit otherwise only estimates the
// length of such files.
bool IsTrackerOrMpeg(int type)
{
    return type == FMOD::SOUND_TYPE_IT || type == FMOD::SOUND_TYPE_MOD || type == FMOD::SOUND_TYPE_MPEG ||
           type == FMOD::SOUND_TYPE_S3M || type == FMOD::SOUND_TYPE_XM;
}

// Types the kit keeps compressed in memory and decodes as it plays.
bool KeepsCompressedSample(int type)
{
    switch (type)
    {
    case FMOD::SOUND_TYPE_AIFF:
    case FMOD::SOUND_TYPE_GCADPCM:
    case FMOD::SOUND_TYPE_IT:
    case FMOD::SOUND_TYPE_MOD:
    case FMOD::SOUND_TYPE_MPEG:
    case FMOD::SOUND_TYPE_S3M:
    case FMOD::SOUND_TYPE_WAV:
    case FMOD::SOUND_TYPE_XM:
    case FMOD::SOUND_TYPE_XMA: return true;
    // Other types, Ogg Vorbis among them, take the memory stream branch of CalculateMode when the
    // clip is kept compressed.
    default: return false;
    }
}

// A manager whose kit system is not running counts as no manager, so callers need a single null
// test before they create or play sounds.
AudioManager* RunningManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager && manager->GetSystem() ? manager : nullptr;
}
} // namespace

// Type and format start at 0, which ReadSoundFormat takes as not yet known and fills from the
// created sound.
AudioClip::AudioClip(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Frequency(0), m_Type(0), m_Format(0), m_Channels(0), m_3D(true),
      m_UseHardware(false), m_BitsPerSample(0), m_AudioData(kMemAudioData), m_Stream(kDecompressOnLoad),
      m_ResourceOffset(0), m_ResourceSize(0), m_UserClip(false), m_UserLengthSamples(0), m_UserIsStream(true),
      m_Sound(nullptr), m_ScriptReader(nullptr)
{
}

AudioClip::~AudioClip()
{
    // The sounds go first: their read callbacks use m_ScriptReader, which must outlive them.
    Cleanup();
    delete m_ScriptReader;
}

void AudioClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & 2) == 0)
        LoadSound();
}

void AudioClip::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    LoadSound();
}

// Derives the creation flags from the clip's fields. The source is tested in the order script
// callbacks, resource path, embedded bytes; FillSoundExInfo and CreateSoundInstance use the same
// order, and all three must agree or the flags would describe another source than the one opened.
// Within embedded bytes, anything but kCompressedInMemory becomes a fully decoded sample, and
// kCompressedInMemory becomes a compressed sample or a memory stream depending on the type.
uint32_t AudioClip::CalculateMode() const
{
    uint32_t mode = FMOD::LOOP_NORMAL | FMOD::SOFTWARE | FMOD::MPEGSEARCH | FMOD::_3D_CUSTOMROLLOFF;
    mode |= m_3D ? FMOD::MODE_3D : FMOD::MODE_2D;
    if (m_UserClip)
    {
        mode |= FMOD::OPENUSER;
        if (m_UserIsStream)
            mode |= FMOD::CREATESTREAM;
    }
    else if (!m_ResourcePath.empty())
        mode |= FMOD::CREATESTREAM;
    else if (m_Stream != kCompressedInMemory)
        mode |= FMOD::OPENMEMORY;
    else if (KeepsCompressedSample(m_Type))
        mode |= FMOD::OPENMEMORY | FMOD::CREATECOMPRESSEDSAMPLE;
    else
        mode |= FMOD::OPENMEMORY | FMOD::CREATESTREAM;
    if (IsTrackerOrMpeg(m_Type))
        mode |= FMOD::ACCURATETIME;
    return mode;
}

void AudioClip::FillSoundExInfo(FMOD::CREATESOUNDEXINFO& info)
{
    std::memset(&info, 0, sizeof(info));
    // The kit checks the structure's size to know its layout, so cbsize must be set; fields left
    // at 0 mean the kit's defaults.
    info.cbsize = int(sizeof(info));
    info.suggestedsoundtype = m_Type;
    info.format = m_Format;
    info.length = unsigned(m_AudioData.size());
    info.defaultfrequency = m_Frequency;
    info.numchannels = m_Channels;
    // The static callbacks find their clip through this pointer, so the clip must outlive each
    // sound made from this record.
    info.userdata = this;
    if (m_UserClip)
    {
        // The length is in bytes, with 4 for each float sample: 2 channels of 44100 frames give
        // 352800.
        info.length = unsigned(m_Channels) * unsigned(m_UserLengthSamples) * 4u;
        info.pcmreadcallback = &AudioClip::PCMReadCallback;
        info.pcmsetposcallback = &AudioClip::PCMSetPositionCallback;
    }
    else if (!m_ResourcePath.empty())
    {
        // The clip is one byte range inside a larger file, so offset and size replace the length
        // of the embedded data.
        info.length = unsigned(m_ResourceSize);
        info.fileoffset = unsigned(m_ResourceOffset);
    }
}

// Makes a new sound and hands its ownership to the caller; m_Sound is not touched. Null comes back
// without a running audio system, without any source, or when the kit fails.
FMOD::Sound* AudioClip::CreateSoundInstance()
{
    AudioManager* manager = RunningManager();
    if (!manager)
        return nullptr;
    FMOD::CREATESOUNDEXINFO info;
    FillSoundExInfo(info);
    uint32_t mode = CalculateMode();
    if (m_UserClip)
        return manager->CreateSoundFromInfo(GetName(), mode, &info, m_UseHardware);
    if (!m_ResourcePath.empty())
        return manager->CreateSoundFromInfo(m_ResourcePath.c_str(), mode, &info, m_UseHardware);
    if (m_AudioData.empty())
        return nullptr;
    FMOD::Sound* sound =
        manager->CreateSoundFromInfo(reinterpret_cast<const char*>(m_AudioData.data()), mode, &info, m_UseHardware);
    // A decoded or compressed sample no longer needs the bytes; a memory stream keeps reading them.
    if (sound && !(mode & FMOD::CREATESTREAM))
    {
        // From here on the clip cannot be built again from memory: LoadSound would find no bytes,
        // so Reload then goes to the persistent manager. Clearing alone would keep the capacity
        // allocated, hence shrink_to_fit.
        m_AudioData.clear();
        m_AudioData.shrink_to_fit();
    }
    return sound;
}

// Replaces the current sound. Samples live in m_Sound alone, while software streams are also
// entered in the pool with a null channel, meaning not played yet.
bool AudioClip::LoadSound()
{
    Cleanup();
    m_Sound = CreateSoundInstance();
    if (!m_Sound)
        return false;
    // Asked before ReadSoundFormat, which may fill m_Type: for a kCompressedInMemory clip of type
    // 0 that could change the answer from stream to compressed sample, no longer matching the
    // sound just created.
    const bool stream = (CalculateMode() & FMOD::CREATESTREAM) != 0;
    if (stream && !m_UseHardware)
        m_StreamPool.emplace_back(m_Sound, nullptr);
    ReadSoundFormat();
    // A hardware stream is opened here just to learn its format. CreateStreamChannel opens a new
    // instance for each play, so the result is true although m_Sound is null.
    if (m_UseHardware && stream)
    {
        m_Sound->release();
        m_Sound = nullptr;
    }
    return true;
}

// Type and format given beforehand are kept and only a 0 is filled in, whereas channels, bits,
// frequency and the 3D flag always follow the sound.
void AudioClip::ReadSoundFormat()
{
    if (!m_Sound)
        return;
    int type = 0, format = 0, channels = 0, bits = 0;
    m_Sound->getFormat(&type, &format, &channels, &bits);
    if (m_Type == 0)
        m_Type = type;
    if (m_Format == 0)
        m_Format = format;
    m_Channels = channels;
    m_BitsPerSample = bits;
    float frequency = 0.0f;
    m_Sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    m_Frequency = int(frequency);
    uint32_t mode = 0;
    m_Sound->getMode(&mode);
    m_3D = (mode & FMOD::MODE_3D) != 0;
}

FMOD::Channel* AudioClip::CreateChannel()
{
    AudioManager* manager = RunningManager();
    if (!manager)
        return nullptr;
    FMOD::Channel* channel = nullptr;
    if (!(CalculateMode() & FMOD::CREATESTREAM))
        channel = manager->PlaySound(m_Sound, true);
    else
        channel = CreateStreamChannel();
    // The channel gets its 3D or 2D mode from the clip's own flag on each play.
    if (channel)
        channel->setMode(m_3D ? FMOD::MODE_3D : FMOD::MODE_2D);
    return channel;
}

// Software streams come from the pool and can overlap. A hardware stream has a single instance:
// the old one is released before the new one is opened, which ends a play still running on it.
FMOD::Channel* AudioClip::CreateStreamChannel()
{
    if (!m_UseHardware)
        return CreateChannelFromStreamPool();
    AudioManager* manager = RunningManager();
    if (m_Sound)
    {
        m_Sound->release();
        m_Sound = nullptr;
    }
    m_Sound = CreateSoundInstance();
    return manager ? manager->PlaySound(m_Sound, true) : nullptr;
}

// A kit stream can play only once at a time, so the pool holds one instance per simultaneous play.
// A second play while the first still runs adds a second entry; once the first has ended, the next
// play takes its entry again.
FMOD::Channel* AudioClip::CreateChannelFromStreamPool()
{
    AudioManager* manager = RunningManager();
    if (!manager)
        return nullptr;
    for (auto& entry : m_StreamPool)
    {
        // m_Sound follows the entry being tried, so length and format queries answer for the
        // instance last used. It is an alias here, not a second owner.
        m_Sound = entry.first;
        if (entry.second)
        {
            bool playing = false, paused = false;
            entry.second->isPlaying(&playing);
            entry.second->getPaused(&paused);
            // A paused channel still belongs to its source and may resume, so its stream is not
            // taken.
            if (playing || paused)
                continue;
            // The source that last used this entry must let go of the finished channel before the
            // stream gets a new one.
            if (AudioSource* owner = AudioSource::SourceFromChannel(entry.second))
                owner->StopChannel(entry.second);
        }
        entry.second = manager->PlaySound(entry.first, true);
        if (entry.second)
            return entry.second;
    }
    FMOD::Sound* sound = CreateSoundInstance();
    if (!sound)
        return nullptr;
    FMOD::Channel* channel = manager->PlaySound(sound, true);
    if (!channel)
    {
        // The new sound is not in the pool yet, so nothing else would release it.
        sound->release();
        return nullptr;
    }
    m_StreamPool.emplace_back(sound, channel);
    m_Sound = sound;
    return channel;
}

float AudioClip::GetLength() const
{
    unsigned milliseconds = 0;
    if (!m_Sound || m_Sound->getLength(&milliseconds, FMOD::TIMEUNIT_MS) != FMOD::OK)
        return 0.0f;
    return float(milliseconds) / 1000.0f;
}

// Counts frames, not single samples: one second of stereo at 44100 Hz gives 44100. It is 0 without
// a sound.
unsigned AudioClip::GetSampleCount() const
{
    unsigned frames = 0;
    if (!m_Sound || m_Sound->getLength(&frames, FMOD::TIMEUNIT_PCM) != FMOD::OK)
        return 0;
    return frames;
}

// Asks the sound itself instead of CalculateMode, so the answer fits what was really created;
// without a sound it is false.
bool AudioClip::IsStream() const
{
    uint32_t mode = 0;
    return m_Sound && m_Sound->getMode(&mode) == FMOD::OK && (mode & FMOD::CREATESTREAM) != 0;
}

// Turns frames into bytes and locks that range; needs a non-null m_Sound, which CheckSampleAccess
// ensures. A range running past the end wraps to the start as a second region: in a 1000-frame
// 16-bit stereo clip, 200 frames from frame 900 give two regions of 400 bytes. After true the
// caller must unlock.
bool AudioClip::LockFrames(unsigned frames, unsigned offsetFrames, SampleLock& lock)
{
    lock.width = unsigned(m_BitsPerSample / 8);
    const unsigned channels = unsigned(std::max(m_Channels, 0));
    // Formats without a whole number of bytes per sample, such as compressed ones reporting 0
    // bits, stop here, so callers can divide by the width.
    if (lock.width == 0 || channels == 0 || frames == 0)
        return false;
    lock.requested = frames * channels * lock.width;
    FMOD::RESULT result = m_Sound->lock(offsetFrames * channels * lock.width, lock.requested, &lock.regions[0],
                                        &lock.regions[1], &lock.lengths[0], &lock.lengths[1]);
    if (result != FMOD::OK)
    {
        ErrorStringObject(GetAudioErrorString(result), GetInstanceID());
        return false;
    }
    return true;
}

// Streamed sounds have no samples to lock; more frames than the clip holds are cut.
bool AudioClip::CheckSampleAccess(unsigned& frames, bool writing)
{
    if (!m_Sound)
        return false;
    if (IsStream())
    {
        ErrorStringObject(writing ? "Cannot set data on streamed sample" : "Cannot get data from streamed sample",
                          GetInstanceID());
        return false;
    }
    unsigned total = GetSampleCount();
    // Compared with the whole clip, regardless of the offset. The cut goes back through the
    // reference, so LockFrames sees the reduced number.
    if (frames > total)
    {
        if (writing)
            WarningStringObject(Format("Data too long to fit the audioclip: %s. %i sample(s) discarded", GetName(),
                                       int(frames - total)),
                                GetInstanceID());
        else
            WarningStringObject(Format("Data longer than the AudioClip: %s. %i sample(s) copied", GetName(), int(total)),
                                GetInstanceID());
        frames = total;
    }
    return true;
}

// data holds interleaved samples and must supply frames times channels floats, after frames was
// cut to the clip's length. A failed check or lock leaves the sound unchanged.
void AudioClip::SetData(const float* data, unsigned frames, unsigned offsetFrames)
{
    SampleLock lock;
    if (!CheckSampleAccess(frames, true) || !LockFrames(frames, offsetFrames, lock))
        return;
    const float* source = data;
    for (int r = 0; r < 2; ++r)
    {
        unsigned samples = lock.lengths[r] / lock.width;
        uint8_t* out = static_cast<uint8_t*>(lock.regions[r]);
        if (!out)
            continue;
        switch (m_Format)
        {
        case FMOD::SOUND_FORMAT_PCM8:
            // PCM 8 is signed: 0.5 becomes 64, and -0.5 becomes -64, stored as the byte 192.
            for (unsigned i = 0; i < samples; ++i)
                out[i] = uint8_t(int8_t(int(source[i] * 128.0f)));
            break;
        case FMOD::SOUND_FORMAT_PCM16:
            for (unsigned i = 0; i < samples; ++i)
            {
                // 0.5 becomes 16384 and -1.0 becomes -32768; memcpy stores the value without
                // assuming an aligned region.
                int16_t v = int16_t(int(source[i] * 32768.0f));
                std::memcpy(out + 2 * i, &v, 2);
            }
            break;
        case FMOD::SOUND_FORMAT_PCM32:
            for (unsigned i = 0; i < samples; ++i)
            {
                int32_t v = int32_t(double(source[i]) * 2147483648.0);
                std::memcpy(out + 4 * i, &v, 4);
            }
            break;
        case FMOD::SOUND_FORMAT_PCMFLOAT:
            std::memcpy(out, source, size_t(samples) * sizeof(float));
            break;
        default:
            // PCM 24 and the compressed formats are not written.
            break;
        }
        // The second region continues where the first stopped in the caller's array.
        source += samples;
    }
    // The kit needs the same pointers and lengths it returned from the lock.
    m_Sound->unlock(lock.regions[0], lock.regions[1], lock.lengths[0], lock.lengths[1]);
}

void AudioClip::GetData(float* data, unsigned frames, unsigned offsetFrames)
{
    SampleLock lock;
    if (!CheckSampleAccess(frames, false) || !LockFrames(frames, offsetFrames, lock))
        return;
    // Compares the bytes the kit handed out with those asked for. If a split lock returned more,
    // copying would run past the caller's array, so the lock is given back and nothing is copied.
    if (lock.regions[1] && lock.lengths[0] + lock.lengths[1] > lock.requested)
    {
        WarningStringObject(
            Format("Array can not hold the number of samples (%d)", int(lock.lengths[0] + lock.lengths[1] - lock.requested)),
            GetInstanceID());
        m_Sound->unlock(lock.regions[0], lock.regions[1], lock.lengths[0], lock.lengths[1]);
        return;
    }
    float* out = data;
    for (int r = 0; r < 2; ++r)
    {
        if (!lock.regions[r])
            continue;
        unsigned samples = lock.lengths[r] / lock.width;
        if (!AudioKit::ConvertSamplesToFloat(lock.regions[r], m_Format, samples, out))
            ErrorStringObject("Conversion from this format NOT supported", GetInstanceID());
        // Advances even when the conversion failed, so the second region keeps its place and the
        // unlock below is still reached.
        out += samples;
    }
    m_Sound->unlock(lock.regions[0], lock.regions[1], lock.lengths[0], lock.lengths[1]);
}

bool AudioClip::InitUserClip(const std::string& name, int lengthFrames, int channels, int frequency, bool is3D,
                             bool stream)
{
    // Old state is cleared before the new fields are set, and Cleanup releases the sounds of the
    // former clip.
    Reset();
    Cleanup();
    m_UserClip = true;
    m_UserLengthSamples = lengthFrames;
    m_UserIsStream = stream;
    m_Channels = channels;
    m_Frequency = frequency;
    m_3D = is3D;
    // Script clips are always 32-bit float. ReadSoundFormat is not run for them, so LockFrames
    // depends on the bit count set here, and FillSoundExInfo on the same 4 bytes per sample.
    m_Format = FMOD::SOUND_FORMAT_PCMFLOAT;
    m_BitsPerSample = 32;
    SetName(name.c_str());
    // Must precede the creation: the kit may call the read callback while it opens the sound, and
    // without a reader it would get silence.
    CacheScriptCallbacks();
    m_Sound = CreateSoundInstance();
    // The stream instance joins the pool as a loaded one does; outside it, the first play would
    // make a second instance and the first would never be released.
    if (m_Sound && m_UserIsStream && !m_UseHardware)
        m_StreamPool.emplace_back(m_Sound, nullptr);
    return true;
}

void AudioClip::CacheScriptCallbacks()
{
    // A clip made by a script reads through its wrapper; one set by a test keeps its reader.
    if (m_ScriptReader && !m_ScriptReader->IsManaged())
        return;
    delete m_ScriptReader;
    m_ScriptReader = CreateManagedScriptReader(*this);
}

// Takes ownership of the reader and deletes the former one. Null is allowed and makes the clip
// silent.
void AudioClip::SetScriptReader(AudioClipScriptReader* reader)
{
    delete m_ScriptReader;
    m_ScriptReader = reader;
}

void AudioClip::ReadUserPCM(float* destination, unsigned byteCount)
{
    const size_t floats = byteCount / sizeof(float);
    // What no script writes is silence, never what the kit's buffer held before.
    std::fill(destination, destination + floats, 0.0f);
    if (!m_ScriptReader)
        return;
    for (size_t done = 0; done < floats;)
    {
        // The script gets at most kPCMBufferFloats at once: a request 100 floats longer than that
        // takes two reads, the second of 100. When a read returns false, the rest stays silent.
        int piece = int(std::min<size_t>(kPCMBufferFloats, floats - done));
        if (!m_ScriptReader->Read(destination + done, piece))
            return;
        done += size_t(piece);
    }
}

// Called by the kit, for streams from its own thread, so the reader must be ready for calls
// outside the main thread.
FMOD::RESULT AudioClip::PCMReadCallback(FMOD::Sound* sound, void* data, unsigned int byteCount)
{
    void* userData = nullptr;
    sound->getUserData(&userData);
    if (AudioClip* clip = static_cast<AudioClip*>(userData))
        clip->ReadUserPCM(static_cast<float*>(data), byteCount);
    else
        std::memset(data, 0, byteCount);
    return FMOD::OK;
}

FMOD::RESULT AudioClip::PCMSetPositionCallback(FMOD::Sound* sound, int, unsigned int position, unsigned int)
{
    void* userData = nullptr;
    sound->getUserData(&userData);
    AudioClip* clip = static_cast<AudioClip*>(userData);
    if (clip && clip->m_ScriptReader)
        clip->m_ScriptReader->SetPosition(int(position));
    return FMOD::OK;
}

// With pool entries, m_Sound is an alias of one of them and is released through the pool; it is
// released on its own only when the pool is empty. The test must therefore run before the pool is
// cleared, or the same sound would be released twice. Channels stop before their sounds go.
void AudioClip::Cleanup()
{
    for (auto& entry : m_StreamPool)
    {
        if (entry.second)
            entry.second->stop();
        if (entry.first)
            entry.first->release();
    }
    if (m_StreamPool.empty() && m_Sound)
        m_Sound->release();
    m_StreamPool.clear();
    m_Sound = nullptr;
}

// Bytes still in memory are enough to rebuild the sound. Otherwise, as after a decoded sample
// dropped them, the object is read from disk again.
void AudioClip::Reload()
{
    if (!m_AudioData.empty())
        LoadSound();
    else if (PathNamePersistentManager* persistent = GetPersistentManager())
        persistent->ReloadFromDisk(this);
}

// What counts depends on the load mode: the kit's memory for decoded clips, the stream buffer for
// disc streams. Capacity is used rather than size because it is what the vector really holds.
size_t AudioClip::GetAudioMemorySize() const
{
    unsigned kitMemory = 0;
    if (m_Sound)
        m_Sound->getMemoryInfo(0xFFFFFFFFu, 0, &kitMemory, nullptr);
    switch (m_Stream)
    {
    case kDecompressOnLoad: return kitMemory;
    case kStreamFromDisc:
    {
        unsigned size = 0;
        if (AudioManager* manager = RunningManager())
            manager->GetSystem()->getStreamBufferSize(&size, nullptr);
        return size;
    }
    case kCompressedInMemory:
        if (m_Type == FMOD::SOUND_TYPE_GCADPCM || m_Type == FMOD::SOUND_TYPE_XMA)
            return m_AudioData.capacity();
        // Ogg Vorbis plays as a memory stream, which keeps reading the clip's bytes, so both the
        // bytes and the kit's memory are in use.
        if (m_Type == FMOD::SOUND_TYPE_OGGVORBIS)
            return m_AudioData.capacity() + kitMemory;
        return kitMemory;
    default: return 0;
    }
}

size_t AudioClip::GetRuntimeMemorySize() const
{
    return Super::GetRuntimeMemorySize() + GetAudioMemorySize();
}

// Copies the bytes and creates no sound; that takes a later LoadSound. A type or format of 0 is
// filled in by ReadSoundFormat.
void AudioClip::SetAudioData(const uint8_t* data, size_t size, int type, int format)
{
    m_AudioData.assign(data, data + size);
    m_Type = type;
    m_Format = format;
}

// Only records the range. A non-empty path takes precedence over embedded bytes the next time a
// sound is created.
void AudioClip::SetStreamedResource(const std::string& path, int offset, int size)
{
    m_ResourcePath = path;
    m_ResourceOffset = offset;
    m_ResourceSize = size;
}
