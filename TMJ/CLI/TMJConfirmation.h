#pragma once
// A yes/no question before a command does something that cannot be undone (burning, erasing): asked on
// the error stream, answered by a line on the input; only "y" or "yes" (any case) is yes, and an input
// that ends or cannot be read is no.
#include <iosfwd>
#include <string>

class TMJConfirmation {
public:
    // Prints "QUESTION [y/N] " and reads the answer.
    static bool ask(const std::string& question, std::istream& in, std::ostream& err);
};
