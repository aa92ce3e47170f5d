#pragma once
// Shared by the disc-object tests: a transaction root to build disc objects in, a fixture holding one,
// fixture file reading and a big-endian field reader for checking written bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TMBTransactionRootObject.h"
#include "TestFiles.h"

class TMDDiscFileTestRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(TMDDiscFileTestRoot, TMBTransactionRootObject)
};

// A test with a new tree; whatever transaction the test leaves open is cancelled at the end.
class TMDDiscFileTest : public testing::Test {
protected:
    void SetUp() override { root = TMBTransactionRootObject::createRoot<TMDDiscFileTestRoot>(); }
    void TearDown() override {
        if (root && root->hasAnyTransactionBegun()) root->cancelTransaction();
    }
    TMBRef<TMDDiscFileTestRoot> root;
};

inline std::vector<uint8_t> readTestFile(const std::string& relativePath) {
    return readFile(std::string(TAMBER_TEST_DATA) + "/" + relativePath);
}

inline uint32_t bigEndian(const std::vector<uint8_t>& bytes, std::size_t offset, unsigned width) {
    uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i) value = value << 8 | bytes.at(offset + i);
    return value;
}
