#pragma once
// `tamber layout SOURCE [--json]`: the volume an extraction of the source would write, in sector
// order (start, length, kind and name of every node, the layer break, the postamble) with the
// arrangement's problems, as text or as one JSON object.
#include <iosfwd>
#include <string>
#include <vector>

class TMJVolumeLayout;

class TMJLayoutCommand {
public:
    static constexpr const char* usageLine = "usage: tamber layout SOURCE [--json]";

    TMJLayoutCommand(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    // Exit status: 0 shown (problems of the layout are part of the output), 1 the source could not be
    // read, 2 bad usage.
    int run(const std::vector<std::string>& arguments);

    static std::string textDescription(const TMJVolumeLayout& layout, const std::string& volumeIdentifier);
    static std::string jsonDescription(const TMJVolumeLayout& layout);

private:
    std::ostream& out_;
    std::ostream& err_;
};
