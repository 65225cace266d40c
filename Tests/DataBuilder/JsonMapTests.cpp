/*
 * Checks how JsonReadTransfer fills map fields from JSON arrays of "first"/"second" objects, and
 * what it reports when the JSON has another shape. Fill parses the text, lets a MapHolder pull its
 * two maps through the transfer, then asks for a check that no given field was left over. A
 * DescriptionError raised on the way comes back as text, so both tests compare strings, with ""
 * meaning success. References go through ResolveByNumber, which needs no built objects.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Tools/DataBuilder/JsonReadTransfer.h"

namespace
{
struct MapHolder
{
    // The unsigned value type is what makes -2 out of range and 4294967295, its largest value,
    // acceptable.
    std::map<int32_t, uint32_t> hashes;
    std::map<std::string, PPtr<Object>> named;

    // The names passed here are the keys looked for in the JSON and the start of the path in an
    // error, as in 'hashes[0].second'.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(hashes, "hashes");
        transfer.Transfer(named, "named");
    }
};

// Turns a reference value into an instance ID: null gives 0, an integer stands for itself,
// anything else throws. The thrown text carries no path; the expected 'named[0].second' is put
// before it by the transfer.
int ResolveByNumber(const nlohmann::json& value)
{
    if (value.is_null())
        return 0;
    if (!value.is_number_integer())
        throw DescriptionError("not a reference");
    return value.get<int>();
}

// Fills a holder from the JSON text; the error text, empty on success.
std::string Fill(const char* text, MapHolder& holder)
{
    try
    {
        nlohmann::json fields = nlohmann::json::parse(text);
        JsonReadTransfer transfer(fields, ResolveByNumber);
        holder.Transfer(transfer);
        // Has to come after the transfer, since until then the holder has asked for no field and
        // none could count as used.
        transfer.CheckAllFieldsUsed();
        return "";
    }
    catch (const DescriptionError& error)
    {
        return error.what();
    }
}

TEST(JsonMap, EntriesAreFirstSecondObjectsReplacingWhatWasThere)
{
    MapHolder holder;
    // This entry must be gone afterwards: reading replaces the map and does not merge into it. The
    // JSON's second entry also gives "second" before "first", so the order of the two members does
    // not matter.
    holder.hashes = {{99, 99}};
    ASSERT_EQ(Fill(R"({"hashes": [{"first": 141, "second": 4294967295}, {"second": 7, "first": 1}],
                       "named": [{"first": "truck", "second": 12}, {"first": "none", "second": null}]})",
                   holder),
              "");
    EXPECT_EQ(holder.hashes, (std::map<int32_t, uint32_t>{{1, 7}, {141, 4294967295u}}));
    ASSERT_EQ(holder.named.size(), 2u);
    EXPECT_EQ(holder.named["truck"].GetInstanceID(), 12);
    EXPECT_EQ(holder.named["none"].GetInstanceID(), 0);
}

TEST(JsonMap, MalformedEntriesNameTheFieldPath)
{
    struct Case
    {
        const char* json;
        const char* error;
    };
    // An index in the path counts from 0, so the repeated key 1 is reported at 'hashes[1]', the
    // later of the two entries. A surplus member such as "third" is refused even when the pair
    // itself is complete.
    const Case cases[] = {
        {R"({"hashes": {"1": 2}})", "field 'hashes': expected an array"},
        {R"({"hashes": [[1, 2]]})", "field 'hashes[0]': expected an object with \"first\" and \"second\""},
        {R"({"hashes": [{"first": 1}]})", "field 'hashes[0]': expected an object with \"first\" and \"second\""},
        {R"({"hashes": [{"first": 1, "second": 2}, {"first": 1, "second": 3}]})", "field 'hashes[1]': duplicate key"},
        {R"({"hashes": [{"first": 1, "second": -2}]})", "field 'hashes[0].second': value -2 is out of range"},
        {R"({"hashes": [{"first": 1, "second": 2, "third": 3}]})", "field 'hashes[0].third': the class has no such field"},
        {R"({"named": [{"first": "a", "second": "b"}]})", "field 'named[0].second': not a reference"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        MapHolder holder;
        // The second Fill runs only when the check fails, to put the full error text into the
        // report.
        EXPECT_NE(Fill(c.json, holder).find(c.error), std::string::npos) << Fill(c.json, holder);
    }
}
} // namespace
