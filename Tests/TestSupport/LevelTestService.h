/*
 * Answers HTTP requests out of in-memory tables, so a test can set up players and levels, run the
 * game and look at what it sent. Handle records each request, has Answer work out the reply and
 * change the tables, and then damages that reply if a fault is set. The test thread and the
 * server's threads share this state under m_Lock, which RegisterLocked, SecretHolds and FindLevel
 * expect to be held already.
 */
#pragma once
// A loopback online level service for game tests that run `mirel`: it speaks the service texts
// of Content/names.json (paths, keys, separator, terminator, suffix, tags), holds levels and
// players in memory, issues each registered player a secret and refuses the requests that act
// as the player (login, upload, vote) without it. Every request is recorded as it arrived (the
// raw request target and body), and a fault can be set for the replies that follow.
#include "Tests/Web/LoopbackServers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

class LevelTestService
{
public:
    // The constructor's route patterns spell this prefix out, so the two must change together.
    static constexpr const char* kRoot = "/svc/";
    static constexpr int kPageSize = 10;

    // A fault acts after Answer has run, so an upload or registration takes effect even when its
    // reply is cut, replaced or held back.
    enum class Fault { None, CutMidTag, NoTerminator, ServerError, Stall };

    struct Seen
    {
        std::string method, target, body;
    };

    // The owner is the user id that uploads and the per-user list compare; the author is the name
    // sent in records. The defaults give complete goals: goal 1 is sent with count 1 and time 100,
    // goal 5 with 5 and 60.
    struct Level
    {
        std::string id, owner, author, name, description, extra = "served", levelText;
        int counts[5] = {1, 2, 3, 4, 5};
        int times[5] = {100, 90, 80, 70, 60};
    };

    explicit LevelTestService(const std::string& namesPath)
    {
        std::ifstream file(namesPath);
        // With exceptions switched off, a missing or broken file leaves a value that is not an
        // object, and Resolve then returns "" for each entry.
        m_Table = nlohmann::json::parse(file, nullptr, false);
        (*m_Server)->set_read_timeout(2, 0);
        (*m_Server)->set_write_timeout(2, 0);
        auto handle = [this](const httplib::Request& request, httplib::Response& response) { Handle(request, response); };
        (*m_Server)->Get(R"(/svc/.*)", handle);
        (*m_Server)->Post(R"(/svc/.*)", handle);
    }
    // Members are destroyed in reverse order, so m_Lock and m_Wake would go before m_Server. The
    // server is therefore stopped here, before any member goes.
    ~LevelTestService() { Stop(); }

    void Start() { m_Server->Start(); }
    void Stop()
    {
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Stopping = true;
        }
        // Stalled handlers are woken first, since a server stop that waits for running handlers
        // would otherwise hang. The flag is not reset, so a later Stall returns at once.
        m_Wake.notify_all();
        m_Server->Stop();
    }
    int Port() const { return m_Server->Port(); }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(Port()) + kRoot; }

    // A service text by its names-table entry, "same" references followed.
    std::string Name(const std::string& entry) const { return Resolve("LevelService." + entry, 0); }

    // Stays in force until changed. It does not disarm a fault set by SetFaultFrom, nor release a
    // request already stalled, which takes Stop.
    void SetFault(Fault fault)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Fault = fault;
    }
    // From the first request whose path below the root starts with `path` on: that request is
    // answered with `fault`, and every later one with `then`.
    void SetFaultFrom(const std::string& path, Fault fault, Fault then)
    {
        // Handle disarms the path at its first match, so `fault` is given once. An empty path arms
        // nothing.
        std::lock_guard<std::mutex> guard(m_Lock);
        m_FaultPath = path;
        m_PathFault = fault;
        m_ThenFault = then;
    }
    // A copy made under the lock, so the test can go through it while requests still arrive.
    // Stalled requests are in it too.
    std::vector<Seen> Requests() const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Seen;
    }
    std::vector<Level> Levels() const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Levels;
    }
    // The last level added is the newest, first in the paged list. FindLevel takes the first
    // match, so the id must not be in use yet.
    void Add(const Level& level)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Levels.push_back(level);
    }
    // Registers a player as the test does before a run; returns the secret.
    std::string Register(const std::string& userId, const std::string& name)
    {
        // Unlike the register request, this accepts a known id and replaces its name and secret.
        std::lock_guard<std::mutex> guard(m_Lock);
        return RegisterLocked(userId, name);
    }

    // Decodes form escapes: "a+b%21" becomes "a b!". A % without two hex digits makes the whole
    // result "" and sets *ok to false, which tells bad input from an empty value.
    static std::string Unescape(const std::string& text, bool* ok = nullptr)
    {
        std::string out;
        if (ok)
            *ok = true;
        for (size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] == '+')
                out += ' ';
            else if (text[i] == '%' && i + 2 < text.size() + 0 && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                     std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            }
            else if (text[i] == '%')
            {
                if (ok)
                    *ok = false;
                return "";
            }
            else
                out += text[i];
        }
        return out;
    }

private:
    std::string Resolve(const std::string& entry, int depth) const
    {
        const size_t dot = entry.find('.');
        // Depths 0 to 8 pass, so up to eight "same" references are followed and a loop of them
        // ends in "" instead of endless recursion.
        if (depth > 8 || dot == std::string::npos || !m_Table.is_object())
            return "";
        const nlohmann::json& groups = m_Table["groups"];
        const std::string group = entry.substr(0, dot), key = entry.substr(dot + 1);
        if (!groups.contains(group) || !groups[group].contains(key))
            return "";
        const nlohmann::json& value = groups[group][key];
        if (value.is_string())
            return value.get<std::string>();
        if (value.is_object() && value.contains("same"))
            return Resolve(value["same"].get<std::string>(), depth + 1);
        return "";
    }

    // The caller must hold m_Lock, which is not recursive. Answer runs with it held and so cannot
    // call Register.
    std::string RegisterLocked(const std::string& userId, const std::string& name)
    {
        // The generator has a fixed seed, so the same sequence of registrations gives the same
        // secrets on each run.
        std::uniform_int_distribution<unsigned> digits(0, 15);
        std::string secret;
        for (int i = 0; i < 24; ++i)
            secret += "0123456789abcdef"[digits(m_Random)];
        m_Users[userId] = {name, secret};
        return secret;
    }

    std::string Element(const std::string& tag, const std::string& content) const
    {
        return "<" + tag + ">" + content + "<" + Name("Terminator") + tag + ">";
    }
    std::string Ok(const std::string& extra) const { return "<reply>" + Element(Name("SuccessTag"), Name("SuccessValue")) + extra + "</reply>"; }
    // A refusal still has HTTP status 200, so the body alone tells it from a success.
    std::string Refused(const std::string& why) const
    {
        return "<reply>" + Element(Name("ErrorOuterTag"), "<" + Name("ErrorTag") + ">" + why + "</" + Name("ErrorTag") + ">") + "</reply>";
    }
    std::string Record(const Level& level) const
    {
        std::string text = "<" + Name("LevelTag") + ">" + Element(Name("IdTag"), level.id) + Element(Name("AuthorTag"), level.author) +
                           Element(Name("NameTag"), level.name) + Element(Name("DescriptionTag"), level.description) +
                           Element(Name("ServerTextTag"), level.extra) + Element(Name("RatingTag"), "");
        for (int i = 0; i < 5; ++i)
            text += "<" + Name("GoalTag") + ">" + Element(Name("GoalIndexTag"), std::to_string(i + 1)) +
                    Element(Name("GoalMinTag"), std::to_string(level.counts[i])) + Element(Name("GoalTimeTag"), std::to_string(level.times[i])) +
                    "</" + Name("GoalTag") + ">";
        return text + "</" + Name("LevelTag") + ">";
    }

    // "key=value/.../suffix" into its parameters; false when malformed.
    bool Parameters(const std::string& rest, std::map<std::string, std::string>& found) const
    {
        // With "=" as separator, "/" as terminator and "end" as suffix, "a=1/b=2/end" gives a=1
        // and b=2. "a=1/b=2" fails, because the rest after the last terminator, "b=2", is not the
        // suffix.
        const std::string terminator = Name("Terminator"), separator = Name("Separator"), suffix = Name("RequestSuffix");
        size_t at = 0;
        while (true)
        {
            const size_t end = rest.find(terminator, at);
            if (end == std::string::npos)
                return rest.substr(at) == suffix;
            const std::string part = rest.substr(at, end - at);
            // The text is split while still escaped, so a value can carry a terminator as an
            // escape.
            const size_t split = part.find(separator);
            bool ok = false;
            if (split == std::string::npos || split == 0)
                return false;
            const std::string value = Unescape(part.substr(split + separator.size()), &ok);
            // A repeated key makes the request malformed, whereas Form keeps the last value.
            if (!ok || !found.emplace(part.substr(0, split), value).second)
                return false;
            at = end + terminator.size();
        }
    }

    static std::map<std::string, std::string> Form(const std::string& body)
    {
        std::map<std::string, std::string> found;
        std::istringstream pairs(body);
        std::string pair;
        while (std::getline(pairs, pair, '&'))
        {
            const size_t at = pair.find('=');
            // A pair without '=' becomes a key with an empty value, and so does one whose value
            // has a bad escape.
            found[Unescape(pair.substr(0, at))] = at == std::string::npos ? "" : Unescape(pair.substr(at + 1));
        }
        return found;
    }

    static const std::string* Get(const std::map<std::string, std::string>& table, const std::string& key)
    {
        auto found = table.find(key);
        return found == table.end() ? nullptr : &found->second;
    }

    // Needs a POST, a secret in the body and a known user id whose stored secret matches. A null
    // userId counts as unknown, so after true the caller may dereference it.
    bool SecretHolds(const std::string* userId, const std::map<std::string, std::string>& form, bool posted) const
    {
        const std::string* secret = Get(form, Name("SecretField"));
        auto user = userId ? m_Users.find(*userId) : m_Users.end();
        return posted && secret && user != m_Users.end() && user->second.second == *secret;
    }

    // Null for a null or unknown id. The pointer may go stale when m_Levels grows.
    Level* FindLevel(const std::string* id)
    {
        for (Level& level : m_Levels)
            if (id && level.id == *id)
                return &level;
        return nullptr;
    }

    // Returns the reply body. The status is 200 except for 404 on an unknown path or malformed
    // parameters.
    std::string Answer(const std::string& method, const std::string& target, const std::string& body, int& status)
    {
        status = 200;
        const std::string path = target.substr(std::string(kRoot).size());
        const auto form = Form(body);
        const bool posted = method == "POST";
        if (path == Name("StatusPath"))
            return Ok("");
        // Success here means that no level has the name. In NameCheckPath it means the opposite:
        // another player holds the name.
        if (path == Name("LevelNamePath"))
        {
            const std::string* wanted = Get(form, Name("NameTag"));
            for (const Level& level : m_Levels)
                if (wanted && level.name == *wanted)
                    return Refused("name taken");
            return wanted ? Ok("") : Refused("no name");
        }
        std::string kind;
        // Parameters follow these paths, so prefixes are compared. The loop goes on after a match:
        // should one path begin another, the later entry here wins.
        for (const char* entry : {"LoginPath", "NameCheckPath", "UserCheckPath", "RegisterPath", "ListPath", "LevelTextPath", "UploadPath",
                                  "RatePath", "InfoPath"})
            if (path.compare(0, Name(entry).size(), Name(entry)) == 0)
                kind = entry;
        std::map<std::string, std::string> query;
        if (kind.empty() || !Parameters(path.substr(Name(kind).size()), query))
        {
            status = 404;
            return "";
        }
        const std::string* userId = Get(query, Name("UserIdKey"));
        const std::string* userName = Get(query, Name("UserNameKey"));
        if (kind == "RegisterPath")
            return userId && userName && !m_Users.count(*userId) ? Ok(Element(Name("SecretTag"), RegisterLocked(*userId, *userName))) : Refused("not registered");
        if (kind == "LoginPath")
            return SecretHolds(userId, form, posted) ? Ok("") : Refused("not signed in");
        if (kind == "UserCheckPath")
            return userId && m_Users.count(*userId) ? Ok("") : Refused("unknown");
        if (kind == "NameCheckPath")
        {
            for (const auto& user : m_Users)
                if (userId && userName && user.first != *userId && user.second.first == *userName)
                    return Ok("");
            return Refused("free");
        }
        if (kind == "ListPath")
        {
            // A search key wins over a user id, and either one returns its matches unpaged, oldest
            // first. With neither, the levels are paged, newest first.
            std::vector<Level> chosen;
            const std::string* page = Get(query, Name("PageKey"));
            const std::string* search = Get(query, Name("SearchKey"));
            if (search)
            {
                for (const Level& level : m_Levels)
                    if (level.name.find(*search) != std::string::npos)
                        chosen.push_back(level);
            }
            else if (userId)
            {
                for (const Level& level : m_Levels)
                    if (level.owner == *userId)
                        chosen.push_back(level);
            }
            else
            {
                // One of the two order keys must be present, though both give the same order.
                if (!page || page->empty() || page->find_first_not_of("0123456789") != std::string::npos ||
                    (!query.count(Name("OrderKeyA")) && !query.count(Name("OrderKeyB"))))
                    return Refused("no page");
                // Pages count from 0: with 23 levels, page 2 starts at index 20 and holds three,
                // and page 3 is an empty list, not a refusal.
                const size_t first = std::stoul(*page) * kPageSize;
                std::vector<Level> ordered(m_Levels.rbegin(), m_Levels.rend());
                for (size_t i = first; i < ordered.size() && i < first + kPageSize; ++i)
                    chosen.push_back(ordered[i]);
            }
            std::string text = "<levels>";
            for (const Level& level : chosen)
                text += Record(level);
            return text + "</levels>";
        }
        Level* level = FindLevel(Get(query, Name("LevelIdKey")));
        if (kind == "LevelTextPath")
            return level ? level->levelText : Refused("no such level");
        if (kind == "InfoPath")
            return level ? Ok(Record(*level)) : Refused("no such level");
        if (kind == "RatePath")
            return SecretHolds(userId, form, posted) && level ? Ok(Element(Name("NewRatingTag"), "4.0")) : Refused("not signed in");
        // Upload.
        if (!SecretHolds(userId, form, posted))
            return Refused("not signed in");
        // A level id in the form means an update, allowed to the owner alone; without one a new
        // level is made. SecretHolds returned true, so userId is not null here.
        Level* uploaded = FindLevel(Get(form, Name("LevelIdKey")));
        if (Get(form, Name("LevelIdKey")) && (!uploaded || uploaded->owner != *userId))
            return Refused("not yours");
        const std::string* name = Get(form, Name("NameTag"));
        const std::string* description = Get(form, Name("DescriptionField"));
        const std::string* text = Get(form, Name("LevelTextField"));
        // The checks end before the first write, so a refused upload changes no level. The
        // description may be empty but must be present.
        if (!name || name->empty() || !description || !text)
            return Refused("incomplete");
        if (!uploaded)
        {
            Level made;
            made.id = "U" + std::to_string(++m_NextId);
            made.owner = *userId;
            made.author = m_Users[*userId].first;
            m_Levels.push_back(made);
            // Taken after push_back, which may move the levels; `level` from above must not be
            // used from here on.
            uploaded = &m_Levels.back();
        }
        uploaded->name = *name;
        uploaded->description = description->empty() ? "-" : *description;
        uploaded->levelText = *text;
        // Fields are named by tag, number from 1 and suffix. An update rewrites the five goals, so
        // a field left out or not numeric becomes 0 and does not keep its old value.
        for (int i = 0; i < 5; ++i)
        {
            const std::string goal = Name("GoalTag") + std::to_string(i + 1);
            const std::string* count = Get(form, goal + Name("GoalMinSuffix"));
            const std::string* time = Get(form, goal + Name("GoalTimeSuffix"));
            uploaded->counts[i] = count ? std::atoi(count->c_str()) : 0;
            uploaded->times[i] = time ? std::atoi(time->c_str()) : 0;
        }
        return Ok(Element(Name("NewIdTag"), uploaded->id));
    }

    void Handle(const httplib::Request& request, httplib::Response& response)
    {
        // Held through the whole request, so requests are answered one at a time.
        std::unique_lock<std::mutex> guard(m_Lock);
        m_Seen.push_back({request.method, request.target, request.body});
        int status = 200;
        std::string body = Answer(request.method, request.target, request.body, status);
        Fault fault = m_Fault;
        if (!m_FaultPath.empty() && request.target.compare(std::string(kRoot).size(), m_FaultPath.size(), m_FaultPath) == 0)
        {
            fault = m_PathFault;
            // Applies from the next request on, since the fault for this one is already chosen.
            m_Fault = m_ThenFault;
            m_FaultPath.clear();
        }
        switch (fault)
        {
        case Fault::None:
            break;
        case Fault::CutMidTag:
        {
            // Keeps the first '<' at or after the middle and one character more, so the text ends
            // like "<n". A body with no '<' there stays whole.
            const size_t at = body.find('<', body.size() / 2);
            if (at != std::string::npos)
                body = body.substr(0, at + 2);
            break;
        }
        case Fault::NoTerminator:
        {
            // Cuts ahead of the first closing tag, so the reply ends inside an open element.
            const size_t at = body.find("<" + Name("Terminator"));
            if (at != std::string::npos)
                body = body.substr(0, at);
            break;
        }
        case Fault::ServerError:
            status = 500;
            body.clear();
            break;
        // The wait gives up m_Lock, so other requests and the test go on meanwhile.
        case Fault::Stall:
            // Holds this connection (on the server's pool thread) until the service stops.
            m_Wake.wait(guard, [this] { return m_Stopping; });
            return;
        }
        response.status = status;
        response.set_content(body, "text/plain; charset=utf-8");
    }

    nlohmann::json m_Table;
    std::unique_ptr<HttpTestServer> m_Server = std::make_unique<HttpTestServer>();
    // Guards the state below and is mutable so that const readers can take it. m_Table needs no
    // lock, as it does not change after the constructor.
    mutable std::mutex m_Lock;
    std::condition_variable m_Wake;
    bool m_Stopping = false;
    Fault m_Fault = Fault::None;
    std::string m_FaultPath;
    Fault m_PathFault = Fault::None, m_ThenFault = Fault::None;
    std::vector<Seen> m_Seen;
    std::vector<Level> m_Levels;
    std::map<std::string, std::pair<std::string, std::string>> m_Users;   // id: name, secret
    std::mt19937 m_Random{97};
    int m_NextId = 0;
};
