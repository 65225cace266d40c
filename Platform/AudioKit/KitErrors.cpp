// The texts of the kit's 96 result codes. Callers append them to their own step messages, so
// most end in one blank.
#include "Platform/AudioKit/AudioKit.h"

namespace FMOD
{
namespace
{
// The position in this table is the result code, so the order must match the RESULT values
// exactly, and a new code needs its text at the same index. The trailing numbers are only an aid
// for the reader. A comma left out would join two neighbouring texts and shift all later ones down
// by one without a compile error, leaving a null pointer in the last slot. Too many texts for
// kResultCount, on the other hand, don't compile. Texts need not be unique: 60 and 63 read the
// same, so a code can't be recovered from its text.
const char* const kErrorTexts[kResultCount] = {
    "No errors.",                                                                                   // 0
    "Tried to call lock a second time before unlock was called. ",                                  // 1
    "Tried to call a function on a data type that does not allow this type of functionality. ",    // 2
    "Error trying to allocate a channel. ",                                                         // 3
    "The specified channel has been reused to play another sound. ",                                // 4
    "A Channel was given to a group that has already been released. ",                              // 5
    "DMA Failure.  See debug output for more information. ",                                        // 6
    "DSP connection error.  Connection possibly caused a cyclic dependency. ",                      // 7
    "DSP Format error.  A DSP unit may have attempted to connect to this network with the wrong format. ", // 8
    "DSP connection error.  Couldn't find the DSP unit specified. ",                                // 9
    "DSP error.  Cannot perform this operation while the network is in the middle of running. ",    // 10
    "DSP connection error.  The unit being connected or disconnected has too many inputs or outputs. ", // 11
    "The DSP unit could not be used because it has been released. ",                               // 12
    "Error loading hardware plugin. ",                                                              // 13
    "Hardware sample rate does not match the sample rate the output was opened with. ",             // 14
    "Error loading file. ",                                                                         // 15
    "Couldn't perform seek operation.  The file could not be positioned. ",                         // 16
    "Media was ejected while reading. ",                                                            // 17
    "End of file unexpectedly reached while trying to read essential data (truncated data?). ",     // 18
    "A file was found to be damaged while reading it. ",                                            // 19
    "Couldn't perform seek operation.  This is a limitation of the medium (ie netstreams) or the file format. ", // 20
    "Media was changed while reading. ",                                                            // 21
    "End of the file was reached. ",                                                                // 22
    "File not found. ",                                                                             // 23
    "The file is not in a format the kit can interpret. ",                                          // 24
    "Unsupported file or audio format. ",                                                           // 25
    "A stream of the sound was missing while an operation needed it. ",                             // 26
    "The HTTP server could not be reached. ",                                                       // 27
    "The HTTP server refused access to the resource. ",                                             // 28
    "The HTTP server asked for a login. ",                                                          // 29
    "The HTTP proxy asked for a login. ",                                                           // 30
    "The HTTP server did not answer in time. ",                                                     // 31
    "The kit was not initialized correctly to support this function. ",                             // 32
    "Cannot call this command after System::init. ",                                                // 33
    "An error occurred inside the kit that should not have happened. ",                             // 34
    "An interface the kit needs was not available on this system. ",                                // 35
    "An invalid object handle was used. ",                                                          // 36
    "An invalid parameter was passed to this function. ",                                           // 37
    "An invalid seek position was passed to this function. ",                                       // 38
    "An invalid speaker was passed to this function based on the current speaker mode. ",           // 39
    "The syncpoint did not come from this sound handle. ",                                          // 40
    "The vectors passed in are not unit length, or perpendicular. ",                                // 41
    "Reached maximum audible playback count for this sound's sound group. ",                        // 42
    "Not enough memory or resources. ",                                                             // 43
    "Can't use OPENMEMORY_POINT on non PCM source data, or non mp3/xma/adpcm data if CREATECOMPRESSEDSAMPLE was used. ", // 44
    "Tried to call a command on a 2d sound when the command was meant for 3d sound. ",              // 45
    "Tried to call a command on a 3d sound when the command was meant for 2d sound. ",              // 46
    "The channel needs hardware, but none is free. ",                                               // 47
    "The channel needs software, but the software mixer is not running. ",                          // 48
    "Couldn't connect to the specified host. ",                                                     // 49
    "A socket error occurred. ",                                                                    // 50
    "The specified URL couldn't be resolved. ",                                                     // 51
    "Operation on a non-blocking socket could not complete immediately. ",                          // 52
    "A network socket was not ready for the operation. ",                                           // 53
    "Operation could not be performed because specified sound/DSP connection is not ready. ",       // 54
    "Error initializing output device, but more specifically, the output device is already in use and cannot be reused. ", // 55
    "Error creating hardware sound buffer. ",                                                       // 56
    "A call to a standard soundcard driver failed. ",                                               // 57
    "Error enumerating the available driver list. ",                                                // 58
    "The output device has too few channels for the requested mode. ",                              // 59
    "Error initializing output device. ",                                                           // 60
    "The output device could not be started in the requested format. ",                             // 61
    "The output device could not take more data. ",                                                 // 62
    "Error initializing output device. ",                                                           // 63
    "The output device could not be stopped. ",                                                     // 64
    "The output device did not answer. ",                                                           // 65
    "Unsupported output buffer size for this output. ",                                             // 66
    "The plugin of the output does not support this operation. ",                                   // 67
    "The requested plugin could not be loaded. ",                                                   // 68
    "A plugin the kit relies on could not be found. ",                                              // 69
    "A plugin of an incompatible version was found. ",                                              // 70
    "An error occurred while recording. ",                                                          // 71
    "Reverb properties cannot be set on this channel because a parent channelgroup owns the reverb connection. ", // 72
    "The subsound of the sound is already in use. ",                                                // 73
    "The subsound is already in use by another sound. ",                                            // 74
    "The subsound's format does not match the parent sound. ",                                      // 75
    "The tag could not be found. ",                                                                 // 76
    "The sound created exceeds the allowable input channel count. ",                                // 77
    "Not enough memory to finish the operation. ",                                                  // 78
    "This command failed because System::init was not called. ",                                    // 79
    "A command issued was not supported by this object.  Possibly a plugin without certain callbacks specified. ", // 80
    "An update could not be completed. ",                                                           // 81
    "The version number of this file format is not supported. ",                                    // 82
    "An error was given by an event of the kit. ",                                                  // 83
    "An internal error of the event system. ",                                                      // 84
    "The event could not be started because the limit was reached. ",                               // 85
    "The event infomation does not match its file. ",                                               // 86
    "The event project file could not be read. ",                                                   // 87
    "The event was not found. ",                                                                    // 88
    "The event system file does not match the one the project was built with. ",                    // 89
    "The music system has not finished loading. ",                                                  // 90
    "The music system had an error. ",                                                              // 91
    "The music entity could not be found. ",                                                        // 92
    "The music system reported that a cue is already in use. ",                                     // 93
    "The music system could not find its sound. ",                                                  // 94
    "The music callback is required, but it has not been set. ",                                    // 95
};
} // namespace

// Turns a result code into a text by direct lookup. The OpenDecoder result ERR_FORMAT, which is
// 25, gives "Unsupported file or audio format. ", for example. The returned pointer refers to a
// string literal that lives as long as the program, so callers may keep it but must not free or
// change it. Nothing is allocated or written here, so the function can be called from several
// threads at once and still works when memory has run out.
const char* ResultText(RESULT result)
{
    // A RESULT can hold a number outside the table, for instance after a cast from an int, so both
    // ends are checked before it is used as an index. The upper test uses >= because the last
    // valid index is kResultCount - 1: with 96 codes, 95 is looked up and 96 gets the fallback.
    // The fallback is a real text rather than null, so callers can append it without a check of
    // their own. Like the text for code 0, it ends without a blank.
    if (result < 0 || result >= kResultCount)
        return "Unknown error.";
    // Safe to index only after the range check above. The blank at the end of most texts is part
    // of the result, so a caller that compares or trims these strings has to allow for it.
    return kErrorTexts[result];
}
} // namespace FMOD
