// `mirel` headless on the LevelService scene against the loopback level service the test starts
// on a free port and hands to the run through the settings file: a script lists page 0, downloads
// a level whose id holds '&' and uploads a level with the secret the test registered; the
// service's recorded requests are escaped and carry no secret, and the records the script logs
// are the service's. Broken replies and a stalled service each end in one failure or refusal.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/TestSupport/LevelTestService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Keeps the order of the log and cuts the 13-character prefix, so "LevelService list 4" becomes
// "list 4". A line with the prefix anywhere but at its start is dropped, and the result is empty
// when the scene logged nothing.
std::vector<std::string> SceneLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
        if (line.compare(0, 13, "LevelService ") == 0)
            lines.push_back(line.substr(13));
    return lines;
}

// Counts matches that don't overlap, since each search resumes after the whole of the last match.
// The part must not be empty: an empty one would match at the same place forever.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The scene's files linked into a scratch Data folder, and a home whose settings file points the
// game at the service.
struct ServiceRunFolder
{
    // Stays empty if the folder could not be made, which the destructor checks before it removes
    // anything.
    std::string scratch;
    // Set as the constructor's last step, so a non-empty value means the links and the settings
    // file are in place.
    std::string data;

    explicit ServiceRunFolder(const std::string& base, int noProgressSeconds = 30)
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char folder[] = "/tmp/mirel-levelservice-XXXXXX";
        if (!mkdtemp(folder))
            return;
        scratch = folder;
        const fs::path scene = fs::path(MIREL_TEST_DATA) / "LevelService";
        const fs::path dataPath = fs::path(scratch) / "Data";
        fs::create_directories(dataPath);
        // The stream that writes the settings creates no folders, so home has to exist before it
        // opens.
        fs::create_directories(fs::path(scratch) / "home");
        for (const fs::directory_entry& entry : fs::directory_iterator(scene))
            fs::create_symlink(entry.path(), dataPath / entry.path().filename());
        fs::create_directory_symlink(fs::path(MIREL_TEST_DATA) / "Managed", dataPath / "Managed");
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // a run can read the file. The base goes into the JSON unescaped, so it must hold no
        // quotes or backslashes.
        std::ofstream(fs::path(scratch) / "home" / "services.json")
            << "{\"web\": {\"connectTimeout\": 2, \"noProgressTimeout\": " << noProgressSeconds
            << "}, \"credentials\": {\"LevelService\": {\"Base\": \"" << base << "\"}}}";
        data = dataPath.string();
    }
    // Removal deletes the symlinks themselves and not what they point to, so the shared test data
    // survives. The error code keeps a failed removal from throwing out of the destructor.
    ~ServiceRunFolder()
    {
        std::error_code ignored;
        if (!scratch.empty())
            fs::remove_all(scratch, ignored);
    }

    // The environment is a list of NAME=value settings separated by spaces, appended after the two
    // fixed ones.
    MirelRun Run(int frames, const std::string& environment) const
    {
        return RunMirelHeadless(data, frames, scratch, "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy " + environment);
    }
};

std::string NamesTable()
{
    return std::string(MIREL_SOURCE_DIR_FOR_TESTS) + "/Content/names.json";
}

// Adds four levels, the odd one last. Their owner, G:9, is not the player G:1 who uploads, so the
// uploaded level can be told apart by its owner.
void AddLevels(LevelTestService& service)
{
    for (int i = 1; i <= 3; ++i)
    {
        LevelTestService::Level level;
        level.id = "L" + std::to_string(i);
        level.owner = "G:9";
        level.author = "Bo";
        level.name = "Level " + std::to_string(i);
        level.description = "about " + std::to_string(i);
        level.levelText = "<Level Name=\"Level " + std::to_string(i) + "\"/>";
        service.Add(level);
    }
    LevelTestService::Level odd;
    odd.id = "5&UserId=x";
    odd.owner = "G:9";
    odd.author = "Bo";
    odd.name = "Odd id";
    odd.description = "has an ampersand";
    odd.levelText = "<Level Name=\"Odd id\"/>";
    service.Add(odd);
}
} // namespace

TEST(LevelServiceScene, AScriptListsDownloadsAndUploadsAndTheServiceSeesEscapedRequestsWithoutTheSecret)
{
    LevelTestService service(NamesTable());
    ASSERT_EQ("/", service.Name("Terminator"));
    AddLevels(service);
    const std::string secret = service.Register("G:1", "Ann");
    service.Start();

    ServiceRunFolder folder(service.Base());
    ASSERT_FALSE(folder.data.empty());
    const MirelRun run = folder.Run(20000, "MIREL_TEST_STEPS=list,text,upload MIREL_TEST_LEVEL_ID='5&UserId=x' MIREL_TEST_PLAYER='G:1' "
                                         "MIREL_TEST_SECRET='" + secret + "'");
    ASSERT_EQ(0, run.status) << run.output;
    const std::vector<std::string> lines = SceneLines(run.output);
    // The list comes back in the reverse of the order AddLevels used, so the odd level is first
    // and L1 last.
    const std::vector<std::string> expected = {
        "list 4",
        "level 5&UserId=x|Bo|Odd id|has an ampersand|served|1/100 2/90 3/80 4/70 5/60",
        "level L3|Bo|Level 3|about 3|served|1/100 2/90 3/80 4/70 5/60",
        "level L2|Bo|Level 2|about 2|served|1/100 2/90 3/80 4/70 5/60",
        "level L1|Bo|Level 1|about 1|served|1/100 2/90 3/80 4/70 5/60",
        "text <Level Name=\"Odd id\"/>",
        "uploaded U1",
        "done",
    };
    EXPECT_EQ(expected, lines) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(secret)) << "the secret is never logged";

    const std::vector<LevelTestService::Seen> seen = service.Requests();
    // One request for each step, in step order. The assertion guards the fixed indexes below.
    ASSERT_EQ(3u, seen.size());
    EXPECT_EQ("GET /svc/list/page=0/newest=/send", seen[0].method + " " + seen[0].target);
    // Escaping turns '&' into %26 and '=' into %3d, so "5&UserId=x" stays one value and adds no
    // UserId parameter of its own.
    EXPECT_EQ("GET /svc/leveltext/level=5%26UserId%3dx/send", seen[1].method + " " + seen[1].target);
    EXPECT_EQ("POST /svc/upload/user=G%3a1/send", seen[2].method + " " + seen[2].target);
    for (const LevelTestService::Seen& request : seen)
        EXPECT_EQ(std::string::npos, request.target.find(secret)) << request.target;
    // The secret does have to reach the service, but in the body of the POST and not in its
    // target.
    EXPECT_NE(std::string::npos, seen[2].body.find("secret=" + secret)) << seen[2].body;

    const std::vector<LevelTestService::Level> held = service.Levels();
    // The four levels from AddLevels plus the upload, which is stored last.
    ASSERT_EQ(5u, held.size());
    const LevelTestService::Level& uploaded = held.back();
    EXPECT_EQ("U1", uploaded.id);
    EXPECT_EQ("G:1", uploaded.owner);
    EXPECT_EQ("Uphill & down", uploaded.name);
    EXPECT_EQ("made here", uploaded.description);
    EXPECT_EQ("<Level Name=\"Uphill\"/>", uploaded.levelText);
    // The counts run upward from 10 to 14 and the times downward from 200 to 196, so swapped
    // arrays or shifted entries would show.
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(10 + i, uploaded.counts[i]) << i;
        EXPECT_EQ(200 - i, uploaded.times[i]) << i;
    }
    service.Stop();
}

TEST(LevelServiceScene, AnUploadWithoutTheSecretIsRefusedAndStoresNothing)
{
    LevelTestService service(NamesTable());
    AddLevels(service);
    // The returned secret is ignored on purpose: the player is known to the service, and only the
    // secret sent below is wrong.
    service.Register("G:1", "Ann");
    service.Start();
    ServiceRunFolder folder(service.Base());
    const MirelRun run = folder.Run(20000, "MIREL_TEST_STEPS=upload MIREL_TEST_PLAYER='G:1' MIREL_TEST_SECRET=guessed");
    ASSERT_EQ(0, run.status) << run.output;
    // A refusal is an ordinary outcome for the script, which still reaches "done" and exits with
    // status 0.
    const std::vector<std::string> expected = {"upload refused not signed in", "done"};
    EXPECT_EQ(expected, SceneLines(run.output)) << run.output;
    EXPECT_EQ(4u, service.Levels().size());
    service.Stop();
}

TEST(LevelServiceScene, BrokenRepliesAndAStalledServiceEachEndInOneFailureOrRejection)
{
    struct Case
    {
        LevelTestService::Fault fault;
        const char* line;        // the script's outcome
        const char* logged;      // the one line that says what went wrong
    };
    // Both cut replies log the same message but differ in what they keep, two records against
    // none. The stall's text is only the common start of the failure message, so it pins no
    // reason.
    const Case cases[] = {
        // Cut two characters into the third record's opening tag: the two before it stand.
        {LevelTestService::Fault::CutMidTag, "list 2", "ServerResponse: the reply ends inside a tag"},
        {LevelTestService::Fault::NoTerminator, "list 0", "ServerResponse: the reply ends inside a tag"},
        {LevelTestService::Fault::ServerError, "list failed", "URLLoader: the request failed: 500"},
        {LevelTestService::Fault::Stall, "list failed", "URLLoader: the request failed"},
    };
    for (const Case& c : cases)
    {
        // A new service for each case keeps one fault's requests and state out of the next.
        LevelTestService service(NamesTable());
        AddLevels(service);
        service.SetFault(c.fault);
        service.Start();
        // Two seconds without progress instead of the default 30, so the stalled case gives up
        // soon.
        ServiceRunFolder folder(service.Base(), 2);
        const MirelRun run = folder.Run(20000, "MIREL_TEST_STEPS=list");
        EXPECT_EQ(0, run.status) << run.output;
        const std::vector<std::string> lines = SceneLines(run.output);
        ASSERT_FALSE(lines.empty()) << run.output;
        // Only the first and last lines are compared, because the cut reply also lists the records
        // it kept between them.
        EXPECT_EQ(c.line, lines.front()) << run.output;
        EXPECT_EQ("done", lines.back()) << run.output;
        EXPECT_EQ(1u, Count(run.output, c.logged)) << run.output;
        // The record that was cut off is dropped without also being reported as a rejected one.
        EXPECT_EQ(std::string::npos, run.output.find("ServerResponse: level record rejected")) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
        service.Stop();
    }
}
