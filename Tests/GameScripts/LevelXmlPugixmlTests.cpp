// The level writer's texts read by another parser: pugixml takes each text the game's writer
// made of a few records (non-ASCII, markup characters, control characters, empty and missing
// lists) and finds in it, element by element in writing order, the values the records hold.
#include "Runtime/Mono/MonoManager.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <mono/metadata/object.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Slot of the managed test image; if no image is loaded there, WrittenCases returns an empty list.
const int kTestImageSlot = 3;

// mono_string_to_utf8 hands back a buffer the caller owns, so it is copied and then released with
// mono_free. A null result becomes an empty string.
std::string Utf8(MonoString* text)
{
    char* bytes = mono_string_to_utf8(text);
    std::string result = bytes ? bytes : "";
    mono_free(bytes);
    return result;
}

// Looks up the managed static method and runs it. A missing image, class or method, an exception
// or a null array all give an empty vector, which the test's size check turns into a failure.
std::vector<std::string> WrittenCases()
{
    MonoImage* image = GetMonoManager().GetImage(kTestImageSlot);
    MonoClass* cases = image ? mono_class_from_name(image, "MirelGameTests", "LevelTextCases") : nullptr;
    MonoMethod* written = cases ? mono_class_get_method_from_name(cases, "Written", 0) : nullptr;
    std::vector<std::string> result;
    if (!written)
        return result;
    MonoObject* exception = nullptr;
    // A managed exception is stored in `exception` instead of unwinding through this code, so it
    // has to be checked before the returned array is used.
    MonoArray* array = reinterpret_cast<MonoArray*>(mono_runtime_invoke(written, nullptr, nullptr, &exception));
    if (exception || !array)
        return result;
    for (uintptr_t i = 0; i < mono_array_length(array); ++i)
        result.push_back(Utf8(mono_array_get(array, MonoString*, i)));
    return result;
}

// Splits at commas: "1,2.5" gives {1, 2.5}, and empty text gives no values and true. On false,
// `values` still holds the parts read so far, including the bad one.
bool Floats(const std::string& text, std::vector<double>& values)
{
    values.clear();
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ','))
    {
        char* end = nullptr;
        values.push_back(std::strtod(part.c_str(), &end));
        // Either no number was read, as in the empty middle of "1,,2", or characters follow it, as
        // in "1x".
        if (end == part.c_str() || *end)
            return false;
    }
    return true;
}

// "<element number> <element> <attribute>\t<kind>\t<value>" lines of what pugixml finds.
struct Found
{
    std::string key, value;
};

// Numbers elements in document order, parent before children. `number` is shared by the whole
// recursion: a root is 0, its first child 1, that child's own child 2, and the root's second child
// 3. An element without attributes still uses up a number.
void Walk(const pugi::xml_node& node, int& number, std::vector<Found>& found)
{
    for (pugi::xml_node child : node.children())
    {
        if (child.type() != pugi::node_element)
            continue;
        const int at = number++;
        for (pugi::xml_attribute attribute : child.attributes())
            found.push_back({std::to_string(at) + " " + child.name() + " " + attribute.name(), attribute.value()});
        Walk(child, number, found);
    }
}
} // namespace

TEST(LevelXmlPugixml, EveryWrittenTextReadsToTheRecordsValues)
{
    const std::vector<std::string> cases = WrittenCases();
    // Strings come in pairs, the XML text and then its expected lines, so eight strings are four
    // cases.
    ASSERT_EQ(8u, cases.size()) << "LevelTextCases.Written did not run";
    for (size_t c = 0; c < cases.size(); c += 2)
    {
        SCOPED_TRACE("case " + std::to_string(c / 2));
        const std::string& text = cases[c];
        for (unsigned char byte : text)
            ASSERT_LT(byte, 128u) << "the text is 7-bit";
        pugi::xml_document document;
        // Attribute whitespace as written: the writer puts tabs and newlines out as references.
        const unsigned flags = (pugi::parse_default & ~pugi::parse_wconv_attribute) | pugi::parse_declaration;
        const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size(), flags);
        ASSERT_TRUE(parsed) << parsed.description() << " at " << parsed.offset << "\n" << text;
        // With parse_declaration set, pugixml would keep a declaration as a node named "xml"; by
        // default it drops it and this check could not fail.
        EXPECT_FALSE(document.child("xml")) << "no declaration";
        int number = 0;
        std::vector<Found> found;
        Walk(document, number, found);

        std::stringstream lines(cases[c + 1]);
        std::string line;
        size_t index = 0;
        while (std::getline(lines, line))
        {
            // The kind is one character between two tabs, so it sits at tab + 1 and the value
            // starts at tab + 3.
            const size_t tab = line.find('\t');
            const std::string key = line.substr(0, tab);
            const char kind = line[tab + 1];
            const std::string expected = line.substr(tab + 3);
            // This must stop the test, because found[index] is read next; a wrong key only records
            // a failure and the comparison goes on.
            ASSERT_LT(index, found.size()) << "missing " << key;
            EXPECT_EQ(key, found[index].key);
            const std::string& value = found[index].value;
            if (kind == 's' || kind == 'i')
                EXPECT_EQ(expected, value) << key;
            else
            {
                // Numbers are compared by value, not spelling. Kind 'v' may be off by half of the
                // third decimal; other kinds by a millionth of the wanted value, so 250 allows
                // 0.00025 and 0 must match exactly.
                std::vector<double> want, got;
                ASSERT_TRUE(Floats(expected, want)) << expected;
                ASSERT_TRUE(Floats(value, got)) << key << " = " << value;
                ASSERT_EQ(want.size(), got.size()) << key;
                for (size_t i = 0; i < want.size(); ++i)
                {
                    // Vectors keep three decimals; lengths seven significant digits.
                    const double tolerance = kind == 'v' ? 0.0005 : std::fabs(want[i]) * 1e-6;
                    EXPECT_NEAR(want[i], got[i], tolerance) << key;
                }
            }
            ++index;
        }
        // The loop catches missing attributes; this catches extra ones after the last expected
        // line.
        EXPECT_EQ(index, found.size()) << "attributes the record does not hold";
    }
}
