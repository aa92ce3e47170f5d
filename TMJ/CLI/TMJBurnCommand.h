#pragma once
// `tamber burn JOB --drive DEVICE [--yes] [--no-verify]`: reopens a saved job against its source, lays
// out its output volume, checks the drive's medium and says what it will burn; asks before burning
// unless --yes; burns with a progress line on a terminal, then reads the sectors back and compares
// their SHA-1. An interrupt cancels and says what the medium was left holding.
#include <iosfwd>
#include <string>
#include <vector>

#include "TMBError.h"
#include "TMJCommand.h"

class TMJBurnCommand : public TMJCommand {
public:
    TMJBurnCommand(std::ostream& out, std::ostream& err, std::istream& in) : TMJCommand(out, err), in_(in) {}
    CLI::App& declare(CLI::App& tamber) override;
    // Exit status: 0 burned (and verified), 1 refused, declined, failed or not verified, 128 + the
    // signal's number when a signal cancelled it.
    int run() override;
    bool writesOutput() const override { return true; }

private:
    int fail(const std::string& text) const;

    std::istream& in_;
    std::string jobPath_;
    std::string device_;
    bool yes_ = false;
    bool noVerify_ = false;
};
