#include "Runtime/Utilities/CompressedFileStreamMemory.h"
#include "Tests/TestSupport/WebContainerWriter.h"

#include <gtest/gtest.h>

#include <string>

// Bodies of at least 8 MB coded with an 8 MB dictionary take the shared dictionary; a second
// stream decoding at the same time gets its own, and both decode correctly.
TEST(SharedDecompressionDictionary, TwoStreamsDecodingAtOnceBothSucceed)
{
    // Mostly repetitive, so that coding 9 MB twice stays quick, with enough variation that
    // matches reach far back into the dictionary.
    std::string data;
    const std::string block = webcontainer::PatternBytes(64 * 1024, 5);
    for (int i = 0; data.size() < 9u * 1024 * 1024; ++i)
    {
        data += block;
        data += webcontainer::PatternBytes(4096, 100 + i);
    }
    const std::string body = webcontainer::BuildBody({{"large", data}});
    const std::string coded = webcontainer::CompressLzma(body, CompressedFileStream::kSharedDictionarySize);

    CompressedFileStreamMemory first, second;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(coded.data());
    const size_t piece = 256 * 1024;
    for (size_t at = 0; at < coded.size(); at += piece)
    {
        const size_t length = std::min(piece, coded.size() - at);
        first.ProcessData(bytes + at, length);
        second.ProcessData(bytes + at, length);
    }
    for (CompressedFileStreamMemory* stream : {&first, &second})
    {
        stream->End();
        EXPECT_EQ("", stream->GetError());
        ASSERT_EQ(1u, stream->GetFiles().size());
        std::string decoded;
        ASSERT_TRUE(FileStream::ReadFile(stream->GetFiles()[0], decoded));
        EXPECT_TRUE(decoded == data);
    }

    // Once both are done the shared dictionary is free again for the next download.
    CompressedFileStreamMemory third;
    third.ProcessData(bytes, coded.size());
    third.End();
    EXPECT_EQ("", third.GetError());
    CleanupSharedDecompressionDictionary();
}
