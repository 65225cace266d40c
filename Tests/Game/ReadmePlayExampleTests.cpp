// The README's Play section gives a drive of the shipped game and the line its log ends the level
// with. The test reads both out of README.md itself (the input script of its "cat > drive.input"
// block, the settings of the command under it and the line after "The log says"), runs that very
// command headless and checks the quoted line, and that the load stayed on the bed as the README
// says: every passenger the level started with is delivered. So the README cannot drift again.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/TextScanning.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string Trimmed(const std::string& line)
{
    const size_t first = line.find_first_not_of(" \t");
    const size_t last = line.find_last_not_of(" \t\r");
    return first == std::string::npos ? "" : line.substr(first, last - first + 1);
}

struct ReadmeExample
{
    std::string input;                 // the input script, without the block's indentation
    std::vector<std::string> settings; // the command's NAME=value words, in order
    std::string program;               // the word that runs the game
    std::string quotedLine;            // the log line the README quotes
    std::string error;                 // what could not be found
};

// The example as the README's Play section gives it.
ReadmeExample ReadExample(const std::string& readme)
{
    ReadmeExample example;
    const size_t play = readme.find("\n## Play\n");
    const size_t heredoc = readme.find("cat > drive.input <<'END'\n", play == std::string::npos ? 0 : play);
    if (play == std::string::npos || heredoc == std::string::npos)
    {
        example.error = "no \"cat > drive.input <<'END'\" block in the Play section";
        return example;
    }
    std::istringstream lines(readme.substr(readme.find('\n', heredoc) + 1));
    std::string line;
    bool ended = false;
    while (std::getline(lines, line))
    {
        if (Trimmed(line) == "END")
        {
            ended = true;
            break;
        }
        example.input += Trimmed(line) + "\n";
    }
    // The command: the lines up to the block's end, joined at their continuation marks, less the
    // comment after them.
    std::string command;
    while (ended && std::getline(lines, line) && Trimmed(line).compare(0, 3, "```") != 0)
        command += Trimmed(line) + " ";
    for (size_t at = command.find(" \\ "); at != std::string::npos; at = command.find(" \\ "))
        command.replace(at, 3, " ");
    if (const size_t comment = command.find(" #"); comment != std::string::npos)
        command.erase(comment);
    std::istringstream words(command);
    std::string word;
    while (words >> word)
    {
        if (word.find('=') != std::string::npos && example.program.empty())
            example.settings.push_back(word);
        else if (example.program.empty())
            example.program = word;
    }
    const std::string says = "The log says `";
    const size_t quote = readme.find(says, heredoc);
    const size_t close = quote == std::string::npos ? std::string::npos : readme.find('`', quote + says.size());
    if (!ended || example.program.empty() || close == std::string::npos)
    {
        example.error = "the block's END, its command or the quoted log line is missing";
        return example;
    }
    example.quotedLine = readme.substr(quote + says.size(), close - quote - says.size());
    return example;
}

bool HasLine(const std::string& text, const std::string& wanted)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (line == wanted)
            return true;
    return false;
}

// The passengers aboard in the first traced frame of the level and in the last one before the
// level's world went ("aboard -1" outside a level).
bool AboardAtStartAndFinish(const std::string& trace, int& start, int& finish)
{
    start = finish = -1;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line))
    {
        const size_t found = line.find(" aboard ");
        if (found == std::string::npos)
            continue;
        size_t at = found + 8;
        int aboard = -1;
        if (!ScanNumber(line, at, true, aboard) || aboard < 0)
            continue;
        if (start < 0)
            start = aboard;
        finish = aboard;
    }
    return start >= 0;
}
} // namespace

TEST(ReadmePlayExample, TheReadmesDriveKeepsTheLoadOnTheBedAndEndsWithTheLineItQuotes)
{
    if (TestProfileName() != "ipad")
    {
        GTEST_SKIP() << "the README's drive is written for the iPad's touch zones";
    }
    const ReadmeExample example = ReadExample(ReadFile(fs::path(MIREL_SOURCE_DIR_FOR_TESTS) / "README.md"));
    ASSERT_EQ("", example.error);
    EXPECT_EQ("build/mirel", example.program);
    ASSERT_NE(std::string::npos, example.input.find(" touch ")) << example.input;

    char folder[] = "/tmp/mirel-readme-play-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string scratch(folder);
    std::ofstream(scratch + "/drive.input") << example.input;
    // The README's own settings, with its input file and data folder found from here.
    std::string settings;
    bool fixedFrameTime = false;
    for (const std::string& setting : example.settings)
    {
        const std::string name = setting.substr(0, setting.find('='));
        fixedFrameTime = fixedFrameTime || name == "MIREL_FRAME_TIME";
        if (name == "MIREL_INPUT")
            settings += "MIREL_INPUT='" + scratch + "/drive.input' ";
        else if (name == "MIREL_DATA_PATH")
            settings += "MIREL_DATA_PATH='" MIREL_BUILT_DATA "' ";
        else
            settings += setting + " ";
    }
    EXPECT_TRUE(fixedFrameTime) << "the example is a reproducible run";
    const MirelRun run = RunCapturingOutput("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "
                                            "MIREL_PROFILE=ipad " + settings + "MIREL_HOME='" + scratch + "/home' MIREL_SHOTS='" +
                                            scratch + "/shots' MIREL_TRACE='" + scratch + "/trace.txt' timeout 600 '" MIREL_EXECUTABLE
                                            "' 2>&1");
    const std::string trace = ReadFile(scratch + "/trace.txt");
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_TRUE(HasLine(run.output, example.quotedLine)) << "the README quotes \"" << example.quotedLine << "\"\n" << run.output;

    int start = -1, finish = -1;
    ASSERT_TRUE(AboardAtStartAndFinish(trace, start, finish)) << trace;
    EXPECT_GT(start, 0);
    EXPECT_EQ(start, finish) << "passengers lost on the way";
    EXPECT_TRUE(HasLine(run.output, "Recording metadata: passengers " + std::to_string(start))) << run.output;
}
