/*
 * Gives the model tests scratch folders on disk, repeatable byte patterns and blocking wrappers
 * around work that runs in the background. A wrapper starts an operation group, then turns the
 * main run loop until the completion has stored its result in captured locals and no progress
 * operation is left. runExtraction goes through runImageOperation, while importedJob builds on
 * runImport and closes the transaction that runImport leaves open.
 */
#include "TMJModelTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>

#include "TMBProgressOperation.h"
#include "TMBProgressResult.h"
#include "TMBRunLoop.h"
#include "TMJDiscImageExtraction.h"
#include "TMJJobImport.h"
#include "TMJStrings.h"

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const std::string& name) {
    static std::atomic<unsigned> counter{0};
    // The process id keeps test processes running at once apart, and the counter keeps folders of
    // one process apart even when their names are equal.
    path_ = fs::temp_directory_path() / ("tamber-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code code;
    fs::remove_all(path_, code);
}

std::vector<std::string> ScratchFolder::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    return names;
}

std::vector<uint8_t> patternBytes(std::size_t length, uint32_t seed) {
    std::vector<uint8_t> bytes(length);
    // The seed advances modulo 2^32 and the top byte is taken, since the low bits of such a
    // generator repeat quickly.
    for (auto& byte : bytes) byte = static_cast<uint8_t>((seed = seed * 1664525 + 1013904223) >> 24);
    return bytes;
}


TMBErrorRef runImageOperation(const ImageOperationStart& start, bool cancel) {
    bool done = false;
    TMBErrorRef lastError, startError;
    TMBRef<TMBProgressController> group = start(
        [&](const TMBProgressResult& result) {
            lastError = result.lastError();
            done = true;
        },
        &startError);
    if (!group) return startError;
    if (cancel) {
        // Cancel while the image is being written.
        const std::string writing = TMJStrings::table().text(TMJMessage::writingVolumeData);
        // Testing done as well ends the wait when the group finishes before it reaches the writing
        // step.
        TMBRunLoop::main().runUntil([&] { return done || group->progressOperations().front()->actionName() == writing; }, 60);
        for (const auto& operation : group->progressOperations()) operation->setProgressShouldCancel(true);
    }
    // The completion writes to locals of this call, so returning before it has run would leave it
    // dangling references.
    EXPECT_TRUE(TMBRunLoop::main().runUntil([&] { return done && !TMBProgress::hasOperations(); }, 300));
    return lastError;
}

TMBErrorRef runExtraction(const std::string& discPath, const std::string& imageFilePath, bool cancel) {
    return runImageOperation(
        [&](TMBProgress::Completion completion, TMBErrorRef* error) {
            return TMJDiscImageExtraction::startExtraction(discPath, imageFilePath, std::move(completion), error);
        },
        cancel);
}

TMBRef<TMJModel> runImport(const std::string& chosenPath, TMBErrorRef* error) {
    bool done = false;
    TMBRef<TMJModel> model;
    TMBRef<TMBProgressController> group = TMJJobImport::startImport(
        chosenPath,
        [&](TMBRef<TMJModel> imported, TMBErrorRef failure) {
            model = imported;
            if (error) *error = failure;
            done = true;
        },
        error);
    if (!group) return nullptr;
    EXPECT_TRUE(TMBRunLoop::main().runUntil([&] { return done && !TMBProgress::hasOperations(); }, 300));
    return model;
}

TMBRef<TMJModel> importedJob(const std::string& chosenPath, TMBErrorRef* error) {
    TMBRef<TMJModel> model = runImport(chosenPath, error);
    if (model) EXPECT_TRUE(model->endTransactionWithUndoAction(""));
    return model;
}
