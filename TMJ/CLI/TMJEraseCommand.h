#pragma once
// `tamber erase --drive DEVICE [--yes]`: checks that the drive's medium can be erased, says so and asks
// unless --yes, then has the drive blank it, with a progress line on a terminal.
#include <iosfwd>
#include <string>

#include "TMJCommand.h"

class TMJEraseCommand : public TMJCommand {
public:
    TMJEraseCommand(std::ostream& out, std::ostream& err, std::istream& in) : TMJCommand(out, err), in_(in) {}
    CLI::App& declare(CLI::App& tamber) override;
    // Exit status: 0 erased, 1 refused, declined or failed.
    int run() override;
    bool writesOutput() const override { return true; }

private:
    int fail(const std::string& text) const;

    std::istream& in_;
    std::string device_;
    bool yes_ = false;
};
