#pragma once
// `tamber rewrite SOURCE -o DIR`: writes every navigation file tamber models (index, movie objects,
// playlists, clip information) through its writers into DIR under the same relative paths.
#include <iosfwd>
#include <string>
#include <vector>

#include "TMBError.h"
#include "TMBValue.h"

class TMJSourceContent;

class TMJRewriteCommand {
public:
    static constexpr const char* usageLine = "usage: tamber rewrite SOURCE -o DIR";

    TMJRewriteCommand(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    // Exit status: 0 done, 1 the source could not be read or a file not written, 2 bad usage.
    int run(const std::vector<std::string>& arguments);

private:
    // Writes one file through a temporary file in its folder, so a failure leaves no half file.
    static bool writeFile(const std::string& path, const TMBValue::Bytes& data, TMBErrorRef* error);
    bool rewrite(const TMJSourceContent& source, const std::string& outputPath, TMBErrorRef* error);

    std::ostream& out_;
    std::ostream& err_;
};
