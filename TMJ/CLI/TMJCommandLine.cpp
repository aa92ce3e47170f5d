#include "TMJCommandLine.h"

#include <ostream>

#include "TMJExtractCommand.h"
#include "TMJInfoCommand.h"
#include "TMJMenuCommand.h"
#include "TMJLayoutCommand.h"
#include "TMJLsCommand.h"
#include "TMJRewriteCommand.h"

std::string TMJCommandLine::usage() {
    return "usage: tamber [--help | --version] <command> [arguments]\n"
           "\n"
           "Prepares Blu-ray (BD-ROM) content for replication and burning.\n"
           "\n"
           "commands:\n"
           "  extract SOURCE -o IMAGE   write a UDF 2.50 disc image (.iso) of a BDMV source\n"
           "  info SOURCE [--json]      show the index and the movie objects of a BDMV source\n"
           "  layout SOURCE [--json]    show the sector layout an extracted image of the source has\n"
           "  ls SOURCE [--json]        list the files of a source with their sizes, sectors and extents\n"
           "  menu SOURCE --clip N --page P --state normal|selected|activated -o FILE.png\n"
           "                            render a menu page of a clip with its buttons in a state\n"
           "  rewrite SOURCE -o DIR     write the navigation files through tamber's writers into DIR\n"
           "\n"
           "options:\n"
           "  --help       show this text\n"
           "  --version    show the version\n";
}

int TMJCommandLine::badUsage(const std::string& message) {
    err_ << "tamber: " << message << "\n" << usage();
    return 2;
}

int TMJCommandLine::run(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return badUsage("no command given");
    const std::string& command = arguments.front();
    if (command == "--help" || command == "-h" || command == "help") {
        out_ << usage();
        return 0;
    }
    if (command == "--version") {
        out_ << "tamber " << TAMBER_VERSION << "\n";
        return 0;
    }
    const std::vector<std::string> commandArguments(arguments.begin() + 1, arguments.end());
    if (command == "extract") return TMJExtractCommand(out_, err_).run(commandArguments);
    if (command == "info") return TMJInfoCommand(out_, err_).run(commandArguments);
    if (command == "layout") return TMJLayoutCommand(out_, err_).run(commandArguments);
    if (command == "ls") return TMJLsCommand(out_, err_).run(commandArguments);
    if (command == "menu") return TMJMenuCommand(out_, err_).run(commandArguments);
    if (command == "rewrite") return TMJRewriteCommand(out_, err_).run(commandArguments);
    return badUsage("unknown command \"" + command + "\"");
}
