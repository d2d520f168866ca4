/*
 * Checks a test's text against a stored file or, when an environment variable names a folder,
 * writes the text there and reports success without comparing. That one variable decides both the
 * folder and the mode and is read anew on each call, so it must stay unchanged during a run. Files
 * are read and written in binary, so the comparison sees the exact bytes, line ends included.
 */
#include "golden_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace golden {
namespace {

// Line ends are dropped: "a\nb" and "a\nb\n" both give two lines, so equal lists do not prove
// equal texts.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Null when the variable is unset or empty; an empty value must not turn writing on.
const char* WriteDir()
{
    const char* dir = std::getenv("NOBREL_GOLDEN_WRITE");
    return dir && *dir ? dir : nullptr;
}

// The first line that differs, counting from 1, and both sides of it;
// empty when the texts are equal.
std::string FirstDifference(const std::string& expected, const std::string& actual)
{
    const std::vector<std::string> want = Lines(expected);
    const std::vector<std::string> got = Lines(actual);
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const bool has_want = i < want.size(), has_got = i < got.size();
        if (has_want && has_got && want[i] == got[i])
            continue;
        return std::to_string(i + 1) + ":\n- " + (has_want ? want[i] : "(no such line)") + "\n+ " +
               (has_got ? got[i] : "(no such line)");
    }
    // The lines are equal; the texts may still differ in a last line end.
    return expected == actual ? std::string() : std::to_string(want.size()) + ": the end of the last line differs";
}

} // namespace

std::string PathOf(const std::string& name)
{
    return std::string(WriteDir() ? WriteDir() : GOLDEN_DIR) + "/" + name;
}

bool Writing()
{
    return WriteDir() != nullptr;
}

::testing::AssertionResult Matches(const std::string& name, const std::string& text)
{
    const std::string path = PathOf(name);
    if (Writing()) {
        std::ofstream(path, std::ios::binary) << text;
        std::printf("wrote %s\n", path.c_str());
        return ::testing::AssertionSuccess();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ::testing::AssertionFailure() << path << ": cannot be read";
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Starts with the line number, so the message below reads path:line.
    const std::string difference = FirstDifference(expected, text);
    if (difference.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << ":" << difference
                                         << "\n(tools/dev/record-golden writes the golden files anew when the "
                                            "change is meant)";
}

} // namespace golden
