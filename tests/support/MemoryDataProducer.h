#pragma once
// A data producer over bytes held in memory, for tests that feed whole or damaged stream files.
#include <cstdint>
#include <cstring>
#include <vector>

#include "TMBDataProducer.h"

class MemoryDataProducer : public TMBDataProducer {
public:
    explicit MemoryDataProducer(std::vector<uint8_t> bytes) : TMBDataProducer(bytes.size(), {}), bytes_(std::move(bytes)) {}
    bool produceDataInBuffer(void* buffer, uint64_t length, uint64_t offset) override {
        if (!isValidRequest(length, offset)) return false;
        std::memcpy(buffer, bytes_.data() + offset, length);
        return true;
    }

private:
    std::vector<uint8_t> bytes_;
};
