// Test helper: while alive, records every log entry (message and severity) from any thread, so a
// failure-path test can assert that exactly one error naming the culprit was logged. Restores the
// previously installed log-entry handler when it goes away; captures may nest.
#pragma once

#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class LogCapture
{
public:
    struct Entry
    {
        std::string message;
        int severity;
    };

    LogCapture()
    {
        // For a nested capture this is Record itself, so putting it back leaves the outer capture
        // recording.
        m_PreviousHandler = GetLogEntryHandler(&m_PreviousAnyThread);
        m_Previous = s_Active.load();
        // Set before the handler is installed, so the first entry already finds its capture. While
        // a nested capture lives, entries go to it and not to the outer one.
        s_Active.store(this);
        SetLogEntryHandler(&LogCapture::Record, true);
    }

    ~LogCapture()
    {
        // Captures must end in the reverse order of their creation, because each puts back what it
        // found.
        s_Active.store(m_Previous);
        SetLogEntryHandler(m_PreviousHandler, m_PreviousAnyThread);
    }

    // A copy would restore the handler a second time, and s_Active holds the address of the
    // original.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> Entries() const
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Entries;
    }

    size_t Count() const
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Entries.size();
    }

    // Entries of the severity whose message contains the text.
    size_t CountMatching(int severity, const std::string& text) const
    {
        // An empty text matches every entry of the severity.
        std::lock_guard<std::mutex> guard(m_Mutex);
        size_t count = 0;
        for (const Entry& entry : m_Entries)
            if (entry.severity == severity && entry.message.find(text) != std::string::npos)
                ++count;
        return count;
    }

    // Exactly one entry was logged, of this severity, and its message contains the text.
    ::testing::AssertionResult ExactlyOne(int severity, const std::string& text) const
    {
        // Works on one copy, so the check and the failure text describe the same entries even if
        // another thread logs meanwhile.
        std::vector<Entry> entries = Entries();
        if (entries.size() == 1 && entries[0].severity == severity &&
            entries[0].message.find(text) != std::string::npos)
            return ::testing::AssertionSuccess();
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        failure << "expected exactly one entry of severity " << severity << " containing \"" << text << "\", got "
                << entries.size() << ":";
        for (const Entry& entry : entries)
            failure << "\n  [" << entry.severity << "] " << entry.message;
        return failure;
    }

    ::testing::AssertionResult ExactlyOneError(const std::string& text) const
    {
        return ExactlyOne(kLogTypeError, text);
    }

    ::testing::AssertionResult NothingLogged() const
    {
        std::vector<Entry> entries = Entries();
        if (entries.empty())
            return ::testing::AssertionSuccess();
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        failure << "expected no log entries, got " << entries.size() << ":";
        for (const Entry& entry : entries)
            failure << "\n  [" << entry.severity << "] " << entry.message;
        return failure;
    }

    // Lets a test drop what its set-up logged, so that ExactlyOne counts from here.
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Entries.clear();
    }

private:
    // Static, because the handler is given no object; s_Active tells it where to store. Without an
    // active capture the entry is dropped.
    static void Record(const char* message, const char*, int severity)
    {
        LogCapture* active = s_Active.load();
        if (!active)
            return;
        std::lock_guard<std::mutex> guard(active->m_Mutex);
        // A null message is stored as "", since a std::string must not be built from null.
        active->m_Entries.push_back(Entry{message ? message : "", severity});
    }

    inline static std::atomic<LogCapture*> s_Active{nullptr};

    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
    // Null for the outermost capture.
    LogCapture* m_Previous;
    LogEntryHandler m_PreviousHandler;
    bool m_PreviousAnyThread;
};
