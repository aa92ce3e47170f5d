#include "TMJCommandLine.h"

#include <ostream>

std::string TMJCommandLine::usage() {
    return "usage: tamber [--help | --version] <command> [arguments]\n"
           "\n"
           "Prepares Blu-ray (BD-ROM) content for replication and burning.\n"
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
    return badUsage("unknown command \"" + command + "\"");
}
