// The mask under which two runs of the same reproducible drive must print the same log: only what
// measures the machine (durations), names the process (addresses) or its scratch folder is hidden.
#pragma once

#include <cctype>
#include <cstring>
#include <string>

// What of a run's log may differ between two runs: durations ("0.049 seconds", "7.94 ms"),
// addresses ("0x55f5c6394448") and the run's own scratch folder. Nothing else is masked.
inline std::string MaskTimingsAndAddresses(const std::string& log, const std::string& scratch)
{
    std::string text = log;
    if (!scratch.empty())
        for (size_t at = text.find(scratch); at != std::string::npos; at = text.find(scratch, at))
            text.replace(at, scratch.size(), "<scratch>");
    // Each mask starts only where a word starts and ends only where one ends.
    const auto isWord = [](const std::string& in, size_t at) {
        return at < in.size() && (std::isalnum(static_cast<unsigned char>(in[at])) || in[at] == '_');
    };
    const auto isDigit = [](const std::string& in, size_t at) {
        return at < in.size() && std::isdigit(static_cast<unsigned char>(in[at]));
    };
    // "<digits>[.<digits>][ ](ms|seconds)" becomes "# <unit>".
    std::string timed;
    for (size_t at = 0; at < text.size();)
    {
        size_t end = at;
        const char* unit = nullptr;
        if (isDigit(text, at) && (at == 0 || !isWord(text, at - 1)))
        {
            while (isDigit(text, end))
                ++end;
            if (text[end] == '.' && isDigit(text, end + 1))
                for (++end; isDigit(text, end);)
                    ++end;
            if (end < text.size() && text[end] == ' ')
                ++end;
            for (const char* candidate : {"ms", "seconds"})
                if (text.compare(end, std::strlen(candidate), candidate) == 0 && !isWord(text, end + std::strlen(candidate)))
                    unit = candidate;
        }
        if (!unit)
        {
            timed += text[at++];
            continue;
        }
        timed += std::string("# ") + unit;
        at = end + std::strlen(unit);
    }
    // "0x<hex digits>" becomes "0x#".
    std::string masked;
    for (size_t at = 0; at < timed.size();)
    {
        size_t end = at + 2;
        if (timed.compare(at, 2, "0x") == 0 && (at == 0 || !isWord(timed, at - 1)))
            while (end < timed.size() && std::isxdigit(static_cast<unsigned char>(timed[end])))
                ++end;
        if (end > at + 2 && !isWord(timed, end))
        {
            masked += "0x#";
            at = end;
        }
        else
            masked += timed[at++];
    }
    return masked;
}
