/*
 * Puts the process id in the folder path so that test processes running in parallel stay apart.
 */
#include "TestFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

std::filesystem::path freshTestFolder(const std::string& prefix) {
    // current_test_info() is null outside a running test, so call this only within one.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
        (prefix + "-" + std::to_string(getpid()) + "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}
