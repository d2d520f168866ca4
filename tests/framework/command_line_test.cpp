// The command line: file names open, print switches print, Linux paths are
// never taken for switches.
#include "framework_env.h"

#include <gtest/gtest.h>

namespace nobrel::test {
namespace {

// Builds a fresh application for each argument list and checks which shell command and file name
// the parser derives. A print switch is taken with a slash or dashes and in either case, as /p, -P
// and --print show; without a file it falls back to a new document.
TEST(CommandLineTest, ShellCommandAndFileFromTheArguments)
{
    const struct {
        std::vector<CString> args;
        CCommandLineInfo::ShellCommand command;
        const char* file;
    } cases[] = {
        {{}, CCommandLineInfo::FileNew, ""},
        {{"pass.nob"}, CCommandLineInfo::FileOpen, "pass.nob"},
        {{"/home/op/pass.nob"}, CCommandLineInfo::FileOpen, "/home/op/pass.nob"},
        {{"/p", "pass.nob"}, CCommandLineInfo::FilePrint, "pass.nob"},
        {{"--print", "/home/op/pass.nob"}, CCommandLineInfo::FilePrint, "/home/op/pass.nob"},
        {{"-P", "pass.nob"}, CCommandLineInfo::FilePrint, "pass.nob"},
        {{"--print"}, CCommandLineInfo::FileNew, ""},
        {{"--unknown", "pass.nob"}, CCommandLineInfo::FileOpen, "pass.nob"},
    };
    for (const auto& c : cases) {
        CWinApp app("CommandLine");
        app.m_args = c.args;
        CCommandLineInfo info;
        app.ParseCommandLine(info);
        // The last argument labels a failure; the empty list has no back() to read, so its label
        // is empty.
        EXPECT_EQ(info.m_nShellCommand, c.command) << (c.args.empty() ? "" : c.args.back().str());
        EXPECT_EQ(info.m_strFileName, c.file);
    }
}

} // namespace
} // namespace nobrel::test
