#pragma once

// What a benchmark records of each run (times, ratios) by name, for the summary of medians it
// prints at its end beside the machine's load.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace quorlin::bench {

inline std::map<std::string, std::vector<double>> &recordedRuns()
{
    static std::map<std::string, std::vector<double>> all;
    return all;
}

// The middle value (the upper one of an even count); 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace quorlin::bench
