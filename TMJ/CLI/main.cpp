/*
 * Passes the arguments after the program name to the command line and returns its status.
 */
#include <iostream>

#include "TMJCommandLine.h"

int main(int argc, char** argv) {
    TMJCommandLine commandLine(std::cout, std::cerr);
    return commandLine.run(std::vector<std::string>(argv + 1, argv + argc));
}
