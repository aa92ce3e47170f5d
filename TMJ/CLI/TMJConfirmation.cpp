/*
 * Asks a question and accepts only a clear yes, treating everything else as no.
 */
#include "TMJConfirmation.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <ostream>

bool TMJConfirmation::ask(const std::string& question, std::istream& in, std::ostream& err) {
    err << question << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(in, answer)) {
        // Ends the question's line, since no typed newline did.
        err << "\n";
        return false;
    }
    // Removes whitespace anywhere, including a trailing carriage return; an empty answer is no.
    answer.erase(std::remove_if(answer.begin(), answer.end(), [](unsigned char c) { return std::isspace(c); }), answer.end());
    std::transform(answer.begin(), answer.end(), answer.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return answer == "y" || answer == "yes";
}
