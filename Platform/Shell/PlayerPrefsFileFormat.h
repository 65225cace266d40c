#pragma once
// The preferences file's text form: a small XML-like document of typed entries, written and read
// only by us. The reader takes the file as outside input: it accepts a whole, well-formed file or
// nothing.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <prefs version="1">
//     <int key="MirelGraphicsQuality">3</int>
//     <float key="volume">0.75</float>
//     <string key="name">Tom &amp; Jerry&#xA;</string>
//   </prefs>
//
// Keys and strings escape & < > " as entities and control bytes as &#xHH;; other bytes are kept
// as they are. Floats are written in the shortest form that reads back to the same bits.

#include <cstddef>
#include <map>
#include <string>

struct PlayerPrefsValue
{
    enum Kind
    {
        kInt,
        kFloat,
        kString
    };

    Kind kind = kInt;
    int intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;

    static PlayerPrefsValue Int(int value);
    static PlayerPrefsValue Float(float value);
    static PlayerPrefsValue String(const std::string& value);
    // Same kind and same value: floats bit for bit (so 0 and -0 differ), any two NaNs of one sign
    // equal (the file keeps no NaN payload).
    bool operator==(const PlayerPrefsValue& other) const;
    bool operator!=(const PlayerPrefsValue& other) const { return !(*this == other); }
};

// Ordered by key, so that a file's bytes depend only on its contents.
typedef std::map<std::string, PlayerPrefsValue> PlayerPrefsEntries;

class PlayerPrefsFileFormat
{
public:
    static std::string Write(const PlayerPrefsEntries& entries);
    // False, with the reason and its byte offset in `error`, unless the bytes are one complete
    // file; `entries` is replaced only on success.
    static bool Read(const char* data, size_t size, PlayerPrefsEntries& entries, std::string& error);
};
