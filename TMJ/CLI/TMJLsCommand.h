#pragma once
// `tamber ls SOURCE [--json]`: the tree of a source (a UDF image or disc, or a folder) with each
// file's size, first sector and extent count, as aligned text or as one JSON object.
#include <iosfwd>
#include <string>
#include <vector>

class TMBSourceVolume;

class TMJLsCommand {
public:
    static constexpr const char* usageLine = "usage: tamber ls SOURCE [--json]";

    TMJLsCommand(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    // Exit status: 0 done, 1 the source could not be opened, 2 bad usage.
    int run(const std::vector<std::string>& arguments);

    static std::string textListing(TMBSourceVolume& volume);
    static std::string jsonListing(TMBSourceVolume& volume, const std::string& sourcePath);

private:
    std::ostream& out_;
    std::ostream& err_;
};
