/*
 * Checks the text format that stores integer, float and string preferences as small XML. Write
 * turns a map of entries into text, and Read parses text back into a map or returns false with a
 * reason and a byte position. The tests go round trip with awkward values, pin the exact output,
 * accept hand-edited variants, and refuse damaged or cut-off input. Read is all or nothing: when
 * it fails, the caller's entries stay as they were.
 */
#include "Platform/Shell/PlayerPrefsFileFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace
{
// Uses EXPECT because ASSERT can't be used in a function that returns a value. After a failed read
// the result is an empty map, so the callers' size checks fail too where they expect entries.
PlayerPrefsEntries ReadBack(const std::string& text)
{
    PlayerPrefsEntries entries;
    std::string error;
    EXPECT_TRUE(PlayerPrefsFileFormat::Read(text.data(), text.size(), entries, error)) << error << "\n" << text;
    return entries;
}
}

// Writes one map holding the hard cases of each kind, reads it back, and compares entry by entry
// before writing it again.
TEST(PlayerPrefsFileFormat, EveryKindAndAwkwardTextSurvivesAWriteAndRead)
{
    PlayerPrefsEntries entries;
    entries["MirelGraphicsQuality"] = PlayerPrefsValue::Int(3);
    entries["min"] = PlayerPrefsValue::Int(INT_MIN);
    entries["max"] = PlayerPrefsValue::Int(INT_MAX);
    // 0.1 has no exact binary form, so the text needs enough digits to lead back to the very same
    // float.
    entries["tenth"] = PlayerPrefsValue::Float(0.1f);
    entries["negative zero"] = PlayerPrefsValue::Float(-0.0f);
    entries["tiny"] = PlayerPrefsValue::Float(std::numeric_limits<float>::denorm_min());
    entries["huge"] = PlayerPrefsValue::Float(std::numeric_limits<float>::max());
    entries["infinite"] = PlayerPrefsValue::Float(-std::numeric_limits<float>::infinity());
    // A NaN is unequal to itself under the plain float comparison, so the check in the loop below
    // holds only while the value type's == counts two NaNs as equal.
    entries["not a number"] = PlayerPrefsValue::Float(std::numeric_limits<float>::quiet_NaN());
    entries["markup"] = PlayerPrefsValue::String("<level name=\"a&b\">x > y</level>");
    // The carriage return must come back as well, although ordinary XML line-end handling would
    // fold "\r\n" into "\n".
    entries["lines"] = PlayerPrefsValue::String("one\r\ntwo\tthree\n");
    // The length 6 is given because the second byte is NUL; without it the string would end after
    // "a".
    entries["controls"] = PlayerPrefsValue::String(std::string("a\0b\x01\x1f\x7f", 6));
    // Holds sequences of two, three and four bytes. The literal is split before the "e" because a
    // hex escape takes in every hex digit that follows it.
    entries["utf-8"] = PlayerPrefsValue::String("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x9a\x9a");
    // 0xff and 0xfe never occur in UTF-8 and 0x80 can't stand alone, so the format must carry raw
    // bytes and not only valid text.
    entries["not utf-8"] = PlayerPrefsValue::String("\xff\xfe\x80");
    entries["empty"] = PlayerPrefsValue::String("");
    entries[""] = PlayerPrefsValue::String("empty key");
    // Keys go into a quoted attribute, so quotes and a line break there need escaping just as
    // markup does in a value.
    entries["key with \"quotes\" & <angles>\n"] = PlayerPrefsValue::Int(-7);

    const std::string text = PlayerPrefsFileFormat::Write(entries);
    const PlayerPrefsEntries read = ReadBack(text);
    ASSERT_EQ(entries.size(), read.size());
    for (const auto& entry : entries)
    {
        SCOPED_TRACE(entry.first);
        const auto found = read.find(entry.first);
        ASSERT_NE(read.end(), found);
        EXPECT_TRUE(entry.second == found->second);
    }
    // -0.0 and 0.0 compare equal as floats, so the sign needs a check of its own.
    EXPECT_TRUE(std::signbit(read.at("negative zero").floatValue));
    // Written twice, the same bytes: files differ only when their contents do.
    EXPECT_EQ(text, PlayerPrefsFileFormat::Write(read));
}

TEST(PlayerPrefsFileFormat, WritesReadableTextWithOneEntryPerLine)
{
    PlayerPrefsEntries entries;
    // Inserted out of order on purpose: the output is sorted by key, which keeps equal maps giving
    // equal files.
    entries["b"] = PlayerPrefsValue::String("x&y");
    entries["a"] = PlayerPrefsValue::Int(5);
    entries["c"] = PlayerPrefsValue::Float(0.75f);
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<prefs version=\"1\">\n"
              "  <int key=\"a\">5</int>\n"
              "  <string key=\"b\">x&amp;y</string>\n"
              "  <float key=\"c\">0.75</float>\n"
              "</prefs>\n",
              PlayerPrefsFileFormat::Write(entries));
}

// The rows vary what Write always does the same way: the declaration may be missing, CRLF and tabs
// may surround elements, and a bare ">" may stand in text. References may be decimal or hex, and
// &#x20AC; must become the three UTF-8 bytes e2 82 ac.
TEST(PlayerPrefsFileFormat, AcceptsWhatAHandEditLeavesWellFormed)
{
    const struct
    {
        const char* text;
        const char* key;
        PlayerPrefsValue value;
    } cases[] = {
        {"<prefs version=\"1\"><int key=\"k\">-12</int></prefs>", "k", PlayerPrefsValue::Int(-12)},
        {"\r\n  <prefs version=\"1\">\r\n\t<string key=\"k\">a&#10;&#x41;&apos;</string>\r\n</prefs>\r\n\r\n", "k",
         PlayerPrefsValue::String("a\nA'")},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><prefs version=\"1\"><string key=\"k\">1 > 0</string></prefs>",
         "k", PlayerPrefsValue::String("1 > 0")},
        {"<prefs version=\"1\"><string key=\"k\">&#x20AC;</string></prefs>", "k",
         PlayerPrefsValue::String("\xe2\x82\xac")},
        {"<prefs version=\"1\"><float key=\"k\">1e-3</float></prefs>", "k", PlayerPrefsValue::Float(0.001f)},
        {"<prefs version=\"1\"><string key=\"k\"></string></prefs>", "k", PlayerPrefsValue::String("")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const PlayerPrefsEntries read = ReadBack(c.text);
        ASSERT_EQ(1u, read.size());
        ASSERT_EQ(1u, read.count(c.key));
        EXPECT_TRUE(c.value == read.at(c.key));
    }
    EXPECT_TRUE(ReadBack("<prefs version=\"1\"></prefs>").empty());
}

// Each row pairs a damaged text with a fragment of the error it must give. Numbers are refused,
// not clamped: 2147483648 is one past the largest int, and 1e99 is beyond the float range.
// &#xD800; is half of a surrogate pair and &#x110000; is one past the last code point, so neither
// has a UTF-8 form.
TEST(PlayerPrefsFileFormat, RefusesDamagedFilesWholeAndLeavesTheEntriesAlone)
{
    const struct
    {
        const char* text;
        const char* reason;
    } cases[] = {
        {"", "expected <prefs"},
        {"<prefs version=\"2\"></prefs>", "unsupported version"},
        {"<prefs version=\"1\"><int key=\"a\">1</int>", "file ends before </prefs>"},
        {"<prefs version=\"1\"><int key=\"a\">1</in", "element not closed"},
        {"<prefs version=\"1\"><string key=\"a\">unterminated", "text runs to the end"},
        {"<prefs version=\"1\"><int key=\"a\">1</string></prefs>", "element not closed by its own name"},
        {"<prefs version=\"1\"><bool key=\"a\">1</bool></prefs>", "expected <int, <float or <string"},
        {"<prefs version=\"1\"><int name=\"a\">1</int></prefs>", "expected key"},
        {"<prefs version=\"1\"><int key=\"a\">2147483648</int></prefs>", "not a 32-bit integer"},
        {"<prefs version=\"1\"><int key=\"a\">1.5</int></prefs>", "not a 32-bit integer"},
        {"<prefs version=\"1\"><int key=\"a\">+3</int></prefs>", "not a 32-bit integer"},
        {"<prefs version=\"1\"><int key=\"a\"> 3</int></prefs>", "not a 32-bit integer"},
        {"<prefs version=\"1\"><int key=\"a\"></int></prefs>", "not a 32-bit integer"},
        {"<prefs version=\"1\"><float key=\"a\">fast</float></prefs>", "not a float"},
        {"<prefs version=\"1\"><float key=\"a\">1e99</float></prefs>", "not a float"},
        {"<prefs version=\"1\"><int key=\"a\">1</int><int key=\"a\">2</int></prefs>", "duplicate key"},
        {"<prefs version=\"1\"><string key=\"a\">&nbsp;</string></prefs>", "unknown entity"},
        {"<prefs version=\"1\"><string key=\"a\">&#xD800;</string></prefs>", "surrogate"},
        {"<prefs version=\"1\"><string key=\"a\">&#x110000;</string></prefs>", "out of range"},
        {"<prefs version=\"1\"><string key=\"a\">&#;</string></prefs>", "unterminated character reference"},
        {"<prefs version=\"1\"><string key=\"a\">&#x4G;</string></prefs>", "bad digit"},
        {"<prefs version=\"1\"><string key=\"a<b\">x</string></prefs>", "unexpected '<'"},
        {"<prefs version=\"1\"></prefs>trailing", "bytes after </prefs>"},
        {"<prefs version=\"1\"></prefs><prefs version=\"1\"></prefs>", "bytes after </prefs>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        PlayerPrefsEntries entries;
        // Shows that a failed read changes nothing. In the duplicate-key row the first "a" parses
        // well, and yet it must not reach this map.
        entries["kept"] = PlayerPrefsValue::Int(1);
        std::string error;
        const std::string text = c.text;
        EXPECT_FALSE(PlayerPrefsFileFormat::Read(text.data(), text.size(), entries, error));
        EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
        // The position is part of the message, so that someone editing the file by hand can find
        // the damage.
        EXPECT_NE(std::string::npos, error.find("at byte")) << error;
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ(1, entries.at("kept").intValue);
    }
}

TEST(PlayerPrefsFileFormat, RefusesEveryTruncationOfAValidFile)
{
    PlayerPrefsEntries entries;
    entries["a"] = PlayerPrefsValue::Int(1);
    // The ampersand is written as an entity, so some of the cuts below fall in the middle of one.
    entries["b"] = PlayerPrefsValue::String("two & three");
    const std::string text = PlayerPrefsFileFormat::Write(entries);
    // The last byte is the final newline, which the reader does not need.
    for (size_t length = 0; length + 1 < text.size(); ++length)
    {
        PlayerPrefsEntries read;
        std::string error;
        // The pointer still leads to the whole text and only the length is short, so a reader that
        // looked past its length would find the missing bytes and wrongly succeed.
        EXPECT_FALSE(PlayerPrefsFileFormat::Read(text.data(), length, read, error)) << "length " << length;
    }
}
