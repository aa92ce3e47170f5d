#pragma once
// `tamber extract SOURCE -o IMAGE.iso`: writes a UDF 2.50 image of a BDMV source with a progress line
// on a terminal. An interrupt cancels; the image file is replaced only once it is complete.
#include <iosfwd>
#include <string>
#include <vector>

class TMJExtractCommand {
public:
    static constexpr const char* usageLine = "usage: tamber extract SOURCE -o IMAGE.iso";

    TMJExtractCommand(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    // Exit status: 0 written, 1 not written (the reason on one line), 2 bad usage, 130 interrupted.
    int run(const std::vector<std::string>& arguments);

private:
    int badUsage(const std::string& message);

    std::ostream& out_;
    std::ostream& err_;
};
