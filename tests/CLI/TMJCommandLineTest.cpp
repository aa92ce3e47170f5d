/*
 * Runs the command line inside the test process and compares the exact words it prints. Requested
 * help and version text goes to standard output with status 0, while bad usage goes to standard
 * error with status 2. Help is fetched again through the same entry point to serve as the expected
 * text, so the usage line shown after an error cannot drift from the one in the help. Sources such
 * as "disc" are only words here, as each of those cases is refused over its arguments.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "CliTestSupport.h"

TEST(TMJCommandLine, HelpVersionAndBadUsage) {
    CliRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: tamber"), std::string::npos);
    CliRun version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can match only at the very start, which makes it a prefix test; the
    // version after the word stays open.
    EXPECT_EQ(version.out.rfind("tamber ", 0), 0u);
    CliRun unknown = run({"frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown command \"frobnicate\""), std::string::npos);
    EXPECT_NE(unknown.err.find("usage:"), std::string::npos);
    // No arguments at all counts as bad usage, unlike an explicit --help.
    EXPECT_EQ(run({}).status, 2);
}

namespace {
// The loop below demands that SOURCE directly follows the name in the usage line, so a command
// with another first argument does not fit in this list.
const char* const commandNames[] = {"extract", "info", "layout", "ls", "menu", "rewrite"};

// The line ends are dropped and a final one adds no empty line: "a\nb\n" gives two lines. Empty
// text gives an empty list, so callers that take front() rely on the command having printed
// something.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}
}  // namespace

// Besides comparing both ways of asking, this checks that the general help lists the command. The
// newline and two spaces in the searched texts tie each match to the start of an indented line.
TEST(TMJCommandLine, HelpOfACommandIsTheSameAskedEitherWay) {
    for (const std::string name : commandNames) {
        CliRun help = run({"help", name});
        CliRun flag = run({name, "--help"});
        EXPECT_EQ(help.status, 0) << name;
        EXPECT_EQ(flag.status, 0) << name;
        EXPECT_TRUE(help.err.empty() && flag.err.empty()) << name << ": " << help.err << flag.err;
        EXPECT_EQ(help.out, flag.out) << name;
        EXPECT_EQ(help.out.rfind("usage: tamber " + name + " SOURCE", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("\n  SOURCE "), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("\n  -h, --help "), std::string::npos) << help.out;
        EXPECT_NE(run({"--help"}).out.find("\n  " + name + " SOURCE"), std::string::npos) << name;
    }
    CliRun unknown = run({"help", "frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err.rfind("tamber: unknown command \"frobnicate\"\n", 0), 0u) << unknown.err;
    EXPECT_EQ(run({"help"}).out, run({"--help"}).out);
}

TEST(TMJCommandLine, UsageListsEveryOptionACommandTakes) {
    const std::string menuHelp = run({"help", "menu"}).out;
    EXPECT_EQ(linesOf(menuHelp).front(),
              "usage: tamber menu SOURCE --clip N --page P --state normal|selected|activated -o FILE.png [--epoch E]");
    // Each entry must start its own indented line, so an option that appears only in the usage
    // line does not pass.
    for (const char* option : {"--clip N", "--page P", "--state normal|selected|activated", "-o, --output FILE.png", "--epoch E"})
        EXPECT_NE(menuHelp.find("\n  " + std::string(option)), std::string::npos) << option << " in " << menuHelp;
    EXPECT_EQ(linesOf(run({"help", "info"}).out).front(), "usage: tamber info SOURCE [--json]");
    EXPECT_EQ(linesOf(run({"help", "extract"}).out).front(), "usage: tamber extract SOURCE -o IMAGE.iso");
    EXPECT_EQ(linesOf(run({"help", "rewrite"}).out).front(), "usage: tamber rewrite SOURCE -o DIR");
}

// Bad usage: status 2, one line naming the option or value that is wrong, then the command's usage line.
TEST(TMJCommandLine, BadUsageNamesTheOptionOrValueOnOneLine) {
    // A complete command line, in which index 3 is the clip, 5 the page and 7 the state. Inserting
    // a word before these shifts the indices used below.
    const std::vector<std::string> menu = {"menu", "disc", "--clip", "1", "--page", "0", "--state", "normal", "-o", "page.png"};
    // Works on a copy and replaces one value, so exactly one thing is wrong: menuWith(3, "100000")
    // asks for a clip one above the highest number, 99999.
    auto menuWith = [&](std::size_t index, const std::string& value) {
        std::vector<std::string> arguments = menu;
        arguments[index] = value;
        return arguments;
    };
    // The expected line is compared whole. An option given as -o is reported under its long name,
    // and -o and --output count as the same option when repeated.
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    } cases[] = {
        {{"info", "disc", "--tree"}, "tamber: info: unknown option \"--tree\""},
        {{"ls", "a.iso", "b.iso"}, "tamber: ls: more than one SOURCE given"},
        {{"layout"}, "tamber: layout: no SOURCE given"},
        {{"extract", "disc"}, "tamber: extract: no output given (-o IMAGE.iso)"},
        {{"extract", "disc", "-o"}, "tamber: extract: --output needs a value (IMAGE.iso)"},
        {{"rewrite", "disc", "-o", "a", "--output", "b"}, "tamber: rewrite: --output given more than once"},
        {menuWith(3, "100000"), "tamber: menu: --clip takes a clip number 0 to 99999, not \"100000\""},
        {menuWith(5, "x1"), "tamber: menu: --page takes a page id 0 to 254, not \"x1\""},
        {menuWith(7, "pressed"), "tamber: menu: --state takes normal, selected or activated, not \"pressed\""},
        {{"menu", "disc", "--clip", "1", "--page", "0", "-o", "page.png"}, "tamber: menu: --clip, --page, --state and -o are required"},
        {[&] {
             // The option is appended to a command that is otherwise complete, so only its value
             // can be refused. "-1" is read as that value although it starts with a dash.
             std::vector<std::string> arguments = menu;
             arguments.insert(arguments.end(), {"--epoch", "-1"});
             return arguments;
         }(),
         "tamber: menu: --epoch takes an epoch number, not \"-1\""},
    };
    for (const Case& c : cases) {
        CliRun result = run(c.arguments);
        EXPECT_EQ(result.status, 2) << c.line;
        EXPECT_TRUE(result.out.empty()) << c.line;
        const std::vector<std::string> lines = linesOf(result.err);
        // Must stop the test on failure, since both lines are indexed next.
        ASSERT_EQ(lines.size(), 2u) << result.err;
        EXPECT_EQ(lines[0], c.line);
        EXPECT_EQ(lines[1], linesOf(run({"help", c.arguments.front()}).out).front());
    }
}
