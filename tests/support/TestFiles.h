#pragma once
// Whole-file reads and writes for tests that compare or prepare file contents.
#include <cstdint>
#include <filesystem>
#include <vector>

// The file's bytes; empty when it cannot be read.
std::vector<uint8_t> readFile(const std::filesystem::path& path);
// Replaces the file with the bytes, creating its folder when missing.
void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
