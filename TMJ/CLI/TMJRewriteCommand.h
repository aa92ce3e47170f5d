#pragma once
// `tamber rewrite SOURCE -o DIR`: writes every navigation file tamber models (index, movie objects,
// playlists, clip information) through its writers into DIR under the same relative paths.
#include <string>

#include "TMBError.h"
#include "TMBValue.h"
#include "TMJCommand.h"

class TMJSourceContent;

class TMJRewriteCommand : public TMJCommand {
public:
    using TMJCommand::TMJCommand;
    CLI::App& declare(CLI::App& tamber) override;
    // Exit status: 0 done, 1 the source could not be read or a file not written.
    int run() override;
    bool writesOutput() const override { return true; }

private:
    // Writes one file through a temporary file in its folder, so a failure leaves no half file.
    static bool writeFile(const std::string& path, const TMBValue::Bytes& data, TMBErrorRef* error);
    bool rewrite(const TMJSourceContent& source, TMBErrorRef* error);

    std::string sourcePath_;
    std::string outputPath_;
};
