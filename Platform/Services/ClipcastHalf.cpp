/*
 * Acts out a recording session without capturing video. The C entry points forward to the one
 * ClipcastHalf, which logs each request as a line in m_Calls, moves its recording flags under
 * m_Lock and posts the matching event to the managed object after a scripted number of frames.
 * Stopping a recording also reads the presented frame through the installed reader, shrinks it and
 * writes it as a PNG, whose path is posted as a further message. The frame reader has to be
 * installed before the first stop for a thumbnail to appear.
 */
#include "Platform/Services/ClipcastHalf.h"
#include "Platform/Services/ServiceCallRecord.h"

#include "Platform/Services/LocalServiceFrame.h"
#include "Platform/Services/ServiceSectionReader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlatformFolders.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace
{
const char kSection[] = "clipcast";
const char kObject[] = "Clipcast";
const char kCaptureFolder[] = "Captures";
// Each side is divided by this, so a 1920 by 1080 frame gives a 480 by 270 thumbnail.
const int kThumbnailShrink = 4;

void Post(const char* method, const std::string& text, int frames)
{
    GetLocalServiceFrame().Answer(kObject, method, text, frames);
}

// True for a string that is neither null nor empty. The null test has to come first, as the second
// half reads the character.
bool Given(const char* text)
{
    return text && *text;
}

// Writes plain 8-bit RGBA with no colour-space chunk, so that a reader takes the bytes as they are.
// The rows are kept bottom first; the file holds them top first.
bool WritePNG(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
    {
        ErrorString("Clipcast: cannot create the thumbnail '" + path + "'");
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Built before setjmp, so that a jump back from libpng does not skip the construction or
    // destruction of a C++ object.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    // Points each file row at its source row instead of copying pixels. With a height of 3, rows
    // 0, 1 and 2 of the file point at rows 2, 1 and 0 of the buffer.
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(&rgba[size_t(height - 1 - y) * size_t(width) * 4]);
    // Volatile because it changes between setjmp and a possible longjmp; an ordinary local could
    // have an indeterminate value after the jump.
    volatile bool written = false;
    // No error handler was given, so libpng reports a failure by jumping back here with a non-zero
    // value. The block is then left with written still false, and the clean-up below runs for
    // success and failure alike.
    if (png && info && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        written = true;
    }
    // Covers each stage of creation: no write struct, a write struct without an info struct, or
    // both.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // Closing flushes the buffered bytes, so a full disk may show only here. A failed close
    // therefore counts as a failed write.
    if (std::fclose(file) != 0)
        written = false;
    if (!written)
    {
        ErrorString("Clipcast: cannot write the thumbnail '" + path + "'");
        // Removes the partial file, so a path that was not reported does not hold half an image.
        // The file has to be closed first, since some platforms refuse to remove an open one.
        std::remove(path.c_str());
    }
    return written;
}
} // namespace

// The outputs are emptied before the checks, so on failure they read as an empty image. For the
// same reason rgba and out must be different vectors. A 10 by 9 image with factor 4 gives 2 by 2,
// leaving out the last two columns and the last row.
bool ShrinkRGBA(const std::vector<uint8_t>& rgba, int width, int height, int factor, std::vector<uint8_t>& out,
                int& outWidth, int& outHeight)
{
    outWidth = outHeight = 0;
    out.clear();
    // The factor is tested first. Once it is at least 1, the next two tests also reject zero and
    // negative sizes, so the casts to size_t see positive numbers only.
    if (factor < 1 || width < factor || height < factor || rgba.size() < size_t(width) * size_t(height) * 4)
        return false;
    outWidth = width / factor;
    outHeight = height / factor;
    out.resize(size_t(outWidth) * size_t(outHeight) * 4);
    const unsigned count = unsigned(factor * factor);
    for (int y = 0; y < outHeight; ++y)
        for (int x = 0; x < outWidth; ++x)
            for (int c = 0; c < 4; ++c)
            {
                unsigned sum = 0;
                for (int dy = 0; dy < factor; ++dy)
                {
                    // Start of one block row inside the source. With width 10, factor 4, x = 1, y
                    // = 1 and dy = 2 it is row 6, column 4: (60 + 4) * 4 = byte 256.
                    const uint8_t* row = &rgba[(size_t(y * factor + dy) * size_t(width) + size_t(x * factor)) * 4];
                    for (int dx = 0; dx < factor; ++dx)
                        sum += row[dx * 4 + c];
                }
                // Adding half the count rounds to nearest. For factor 4 the count is 16: a sum of
                // 40 (mean 2.5) gives 48 / 16 = 3, and the largest sum, 4080, gives 4088 / 16 =
                // 255, which still fits a byte.
                out[(size_t(y) * size_t(outWidth) + size_t(x)) * 4 + size_t(c)] = uint8_t((sum + count / 2) / count);
            }
    return true;
}

// Reset locks m_Lock itself and so runs before the lock here. It also ends a recording in progress
// and forgets the initialisation, so this belongs before Init.
void ClipcastHalf::Configure(const std::string& sectionText)
{
    Reset();
    const nlohmann::json section = ServiceSection::Parse(kSection, sectionText);
    if (section.is_discarded())
        return;
    std::lock_guard<std::mutex> hold(m_Lock);
    ServiceSection::ReadBool(kSection, section, "supported", m_Supported);
    ServiceSection::ReadTicks(kSection, section, "startTicks", m_StartTicks);
    ServiceSection::ReadTicks(kSection, section, "stopTicks", m_StopTicks);
    ServiceSection::ReadTicks(kSection, section, "hiddenTicks", m_HiddenTicks);
    ServiceSection::ReadBool(kSection, section, "paused", m_StartsPaused);
}

// The thumbnail number is left alone on purpose of uniqueness: recordings made after a Reset
// continue the numbering and do not overwrite earlier files of this run.
void ClipcastHalf::Reset()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Supported = false;
    m_StartTicks = 1;
    m_StopTicks = 1;
    m_HiddenTicks = 2;
    m_StartsPaused = false;
    m_Recording = false;
    m_Paused = false;
    m_HasLastRecording = false;
    m_Initialised = false;
    m_InitCount = 0;
    m_Metadata.clear();
    m_Calls.clear();
}

void ClipcastHalf::InstallFrameReader(ClipcastFrameReader reader)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Reader = reader;
}

// The caller must already hold m_Lock; taking it here would lock the same mutex twice.
void ClipcastHalf::Record(const std::string& line)
{
    if (m_Calls.size() >= 1024) // a long run keeps the latest only
        m_Calls.erase(m_Calls.begin());
    m_Calls.push_back(line);
}

// The state follows the latest call, so a call with an empty setting undoes an earlier complete
// one. m_InitCount counts every call, complete or not.
void ClipcastHalf::Init(const char* clientId, const char* clientSecret, const char* redirectUri)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    // Only whether each setting is there is kept; none of them is logged.
    m_Initialised = Given(clientId) && Given(clientSecret) && Given(redirectUri);
    ++m_InitCount;
    Record(std::string("InitClipcast id ") + (Given(clientId) ? "given" : "empty") + ", secret " +
           (Given(clientSecret) ? "given" : "empty") + ", redirect " + (Given(redirectUri) ? "given" : "empty"));
}

// A null path means the plain screen; any other pointer, even to "", is logged as "ShowWithPath".
// The closing message follows after the hidden ticks without any user action.
void ClipcastHalf::Show(const char* path)
{
    int ticks;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        Record(path ? "ShowWithPath" : "Show");
        ticks = m_HiddenTicks;
    }
    PrintfConsole("Clipcast: the sharing screen is shown%s%s\n", path ? " for " : "", path ? path : "");
    Post("ClipcastHidden", "", ticks);
}

// The request is logged before it is judged, so Calls shows refused ones too. When unsupported or
// already recording, nothing changes and no message is posted.
void ClipcastHalf::StartRecording()
{
    int ticks;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        Record("StartRecording");
        if (!m_Supported || m_Recording)
            return;
        m_Recording = true;
        // A script may start the recording paused; IsPaused is then true until ResumeRecording.
        m_Paused = m_StartsPaused;
        ticks = m_StartTicks;
    }
    PrintfConsole("Clipcast: recording started\n");
    Post("ClipcastRecordingStarted", "", ticks);
}

// Without a running recording this only logs the call, so a second stop posts no second message
// and writes no second thumbnail.
void ClipcastHalf::StopRecording()
{
    int ticks;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        Record("StopRecording");
        if (!m_Recording)
            return;
        m_Recording = false;
        m_Paused = false;
        // Set whether or not the thumbnail succeeds, so the recording can be played even if no
        // frame could be read.
        m_HasLastRecording = true;
        ticks = m_StopTicks;
    }
    PrintfConsole("Clipcast: recording stopped\n");
    Post("ClipcastRecordingStopped", "", ticks);
    // Has to be outside the block above, because WriteThumbnail takes m_Lock itself. The stopped
    // message is posted first, and an empty path means there is no thumbnail message.
    const std::string thumbnail = WriteThumbnail();
    if (!thumbnail.empty())
        Post("ClipcastThumbnailReadyAtFilePath", thumbnail, ticks);
}

// Goes through reading, shrinking, finding the folder and writing, and gives up with a logged
// message and "" at the first step that fails.
std::string ClipcastHalf::WriteThumbnail()
{
    ClipcastFrameReader reader;
    int number;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        reader = m_Reader;
        // The number is used up even when a later step fails, so the file names can have gaps.
        number = ++m_ThumbnailNumber;
    }
    int width = 0, height = 0;
    std::vector<uint8_t> frame;
    // The reader is called without the lock, so other threads can use the half while the frame is
    // fetched.
    if (!reader || !reader(width, height, frame))
    {
        WarningString("Clipcast: there is no presented frame; the recording has no thumbnail");
        return "";
    }
    std::vector<uint8_t> small;
    int smallWidth = 0, smallHeight = 0;
    if (!ShrinkRGBA(frame, width, height, kThumbnailShrink, small, smallWidth, smallHeight))
    {
        WarningString("Clipcast: the presented frame is too small for a thumbnail");
        return "";
    }
    const std::string folder = CaptureFolder();
    if (folder.empty() || !CreateDirectoryRecursive(folder))
    {
        ErrorString("Clipcast: there is no capture folder; the recording has no thumbnail");
        return "";
    }
    char name[40];
    // Padded to at least four digits: number 7 gives "thumbnail0007.png". Larger numbers simply
    // get longer, and the buffer has room for the longest int.
    std::snprintf(name, sizeof(name), "thumbnail%04d.png", number);
    const std::string path = AppendPathName(folder, name);
    return WritePNG(path, small, smallWidth, smallHeight) ? path : std::string();
}

// Pausing counts only during a recording, as does resuming, which keeps m_Paused false whenever
// m_Recording is false.
void ClipcastHalf::PauseRecording()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    Record("PauseRecording");
    if (m_Recording)
        m_Paused = true;
}

void ClipcastHalf::ResumeRecording()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    Record("ResumeRecording");
    if (m_Recording)
        m_Paused = false;
}

bool ClipcastHalf::IsRecording() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Recording;
}

bool ClipcastHalf::IsPaused() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Paused;
}

void ClipcastHalf::SnapshotRenderbuffer()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    Record("SnapshotRenderbuffer");
}

// Needs a recording that was stopped since the last Reset. Playback reuses the hidden ticks and
// ends with the same "ClipcastHidden" message as the sharing screen.
void ClipcastHalf::PlayLastRecording()
{
    int ticks;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        Record("PlayLastRecording");
        if (!m_HasLastRecording)
        {
            WarningString("Clipcast: there is no recording to play");
            return;
        }
        ticks = m_HiddenTicks;
    }
    PrintfConsole("Clipcast: playing the last recording\n");
    Post("ClipcastHidden", "", ticks);
}

void ClipcastHalf::SetMetadata(const char* json)
{
    // The false argument turns off exceptions: bad text, including the "" used for null, gives a
    // discarded value, which then fails the object test below.
    const nlohmann::json value = nlohmann::json::parse(json ? json : "", nullptr, false);
    std::lock_guard<std::mutex> hold(m_Lock);
    Record("SetMetadata");
    if (!value.is_object())
    {
        ErrorString("Clipcast: the metadata is not a JSON object; ignored");
        return;
    }
    // Stored re-serialised, so spacing may differ from the text received. Rejected input leaves
    // the previous metadata in place.
    m_Metadata = value.dump();
}

// Settings have no effect on the simulated recording; they exist only as log lines such as
// "SetTargetFPS 30".
void ClipcastHalf::SetInt(const char* setting, int value)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    Record(std::string(setting) + " " + std::to_string(value));
}

void ClipcastHalf::SetBool(const char* setting, bool value)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    Record(std::string(setting) + (value ? " true" : " false"));
}

bool ClipcastHalf::IsSupported() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Supported;
}

// A copy taken under the lock, oldest line first.
std::vector<std::string> ClipcastHalf::Calls() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Calls;
}

void ClipcastHalf::ClearCalls()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Calls.clear();
}

std::string ClipcastHalf::Metadata() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Metadata;
}

int ClipcastHalf::InitCount() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_InitCount;
}

bool ClipcastHalf::Initialised() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Initialised;
}

// Only builds the path. The folder itself is created by WriteThumbnail when it is first needed.
std::string ClipcastHalf::CaptureFolder()
{
    const std::string caches = GetCachesDirectory();
    return caches.empty() ? std::string() : AppendPathName(caches, kCaptureFolder);
}

ClipcastHalf& GetClipcastHalf()
{
    static ClipcastHalf half;
    return half;
}

extern "C" {
void ClipcastHalfInit(const char* clientId, const char* clientSecret, const char* redirectUri)
{
    RecordServiceCall("InitClipcast");
    GetClipcastHalf().Init(clientId, clientSecret, redirectUri);
}
void ClipcastHalfShow()
{
    RecordServiceCall("ClipcastShow");
    GetClipcastHalf().Show(nullptr);
}
void ClipcastHalfShowWithPath(const char* path)
{
    RecordServiceCall("ClipcastShowWithPath");
    // Null becomes "" here, because Show would take a null pointer for the call without a path.
    GetClipcastHalf().Show(path ? path : "");
}
void ClipcastHalfStartRecording()
{
    RecordServiceCall("ClipcastStartRecording");
    GetClipcastHalf().StartRecording();
}
void ClipcastHalfStopRecording()
{
    RecordServiceCall("ClipcastStopRecording");
    GetClipcastHalf().StopRecording();
}
void ClipcastHalfPauseRecording()
{
    RecordServiceCall("ClipcastPauseRecording");
    GetClipcastHalf().PauseRecording();
}
void ClipcastHalfResumeRecording()
{
    RecordServiceCall("ClipcastResumeRecording");
    GetClipcastHalf().ResumeRecording();
}
int ClipcastHalfIsRecording()
{
    RecordServiceCall("ClipcastIsRecording");
    return GetClipcastHalf().IsRecording() ? 1 : 0;
}
int ClipcastHalfIsPaused()
{
    RecordServiceCall("ClipcastIsPaused");
    return GetClipcastHalf().IsPaused() ? 1 : 0;
}
void ClipcastHalfSnapshotRenderbuffer()
{
    RecordServiceCall("ClipcastSnapshotRenderbuffer");
    GetClipcastHalf().SnapshotRenderbuffer();
}
void ClipcastHalfPlayLastRecording()
{
    RecordServiceCall("ClipcastPlayLastRecording");
    GetClipcastHalf().PlayLastRecording();
}
void ClipcastHalfSetMetadata(const char* json)
{
    RecordServiceCall("ClipcastSetMetadata");
    GetClipcastHalf().SetMetadata(json);
}
void ClipcastHalfSetTargetFPS(int fps)
{
    RecordServiceCall("ClipcastSetTargetFPS");
    GetClipcastHalf().SetInt("SetTargetFPS", fps);
}
void ClipcastHalfSetMotionFactor(int factor)
{
    RecordServiceCall("ClipcastSetMotionFactor");
    GetClipcastHalf().SetInt("SetMotionFactor", factor);
}
void ClipcastHalfSetMaxRecordingMinutesLength(int minutes)
{
    RecordServiceCall("ClipcastSetMaxRecordingMinutesLength");
    GetClipcastHalf().SetInt("SetMaxRecordingMinutesLength", minutes);
}
// The flag arrives as an int, and any non-zero value counts as true.
void ClipcastHalfSetLowMemoryDevice(int lowMemory)
{
    RecordServiceCall("ClipcastSetLowMemoryDevice");
    GetClipcastHalf().SetBool("SetLowMemoryDevice", lowMemory != 0);
}
void ClipcastHalfSetDisableSingleCoreDevices(int disable)
{
    RecordServiceCall("ClipcastSetDisableSingleCoreDevices");
    GetClipcastHalf().SetBool("SetDisableSingleCoreDevices", disable != 0);
}
int ClipcastHalfIsSupported()
{
    RecordServiceCall("ClipcastIsSupported");
    return GetClipcastHalf().IsSupported() ? 1 : 0;
}
}
