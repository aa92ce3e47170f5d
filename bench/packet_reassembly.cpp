// Throughput of the packet layer on a synthetic 6 MiB stream of source packets (one video PID with
// 64 KiB PES packets, interleaved with packets of two other PIDs): scanning PIDs with the raw byte
// operations, normalising every packet as an object, and reassembling the video PES packets.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "TMBPesPacket.h"
#include "TMBTransportPacket.h"

namespace {
// With 32768 packets of 192 bytes the stream is 6291456 bytes. Three of every four packets carry
// this PID, 24576 in all; the other two PIDs get 4096 each.
constexpr uint32_t videoPid = 0x1011;
constexpr std::size_t packetCount = 32768;

std::vector<uint8_t> makeStream() {
    std::vector<uint8_t> stream;
    std::vector<uint8_t> pes;
    std::size_t pesOffset = 0;
    for (std::size_t index = 0; index < packetCount; ++index) {
        uint32_t pid = index % 4 == 3 ? (index % 8 == 3 ? 0x1100 : 0x1400) : videoPid;
        bool start = false;
        std::vector<uint8_t> payload(184, uint8_t(index));
        if (pid == videoPid) {
            // Both values are 0 on the first pass, so the first packet already starts a PES
            // packet. Later a new one begins only once the previous one is used up.
            if (pesOffset == pes.size()) {
                pes.assign(65536, 0x55);
                // Start code, stream id 0xE0, then a PES length of 0, which leaves the length
                // open: a reader finds the end only when the next unit starts. The last five bytes
                // are a PTS of 0 with its marker bits set.
                uint8_t header[14] = {0, 0, 1, 0xE0, 0, 0, 0x80, 0x80, 5, 0x21, 0, 1, 0, 1};
                std::copy(header, header + 14, pes.begin());
                pesOffset = 0;
                start = true;
            }
            // 65536 bytes fill 356 payloads of 184 and leave 32 for a 357th, so a PES packet never
            // shares a transport packet with the next one.
            std::size_t length = std::min<std::size_t>(184, pes.size() - pesOffset);
            payload.assign(pes.begin() + pesOffset, pes.begin() + pesOffset + length);
            pesOffset += length;
        }
        // The benchmarks step through the stream by 192, so every packet must come out at that
        // size, even the one with a 32-byte payload.
        auto packet = TMBTransportPacket::packetWithPayloadData(payload, start, pid);
        stream.insert(stream.end(), packet->bytes().begin(), packet->bytes().end());
    }
    return stream;
}

const std::vector<uint8_t>& stream() {
    // Built on the first call and then shared. Each benchmark calls this before its timed loop, so
    // building is not measured.
    static const std::vector<uint8_t> bytes = makeStream();
    return bytes;
}

void ScanPidsWithRawOperations(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = stream();
    for (auto _ : state) {
        std::size_t starts = 0;
        for (std::size_t offset = 0; offset < bytes.size(); offset += 192)
            if (TMBTransportPacket::pidFromBytes(std::span(bytes).subspan(offset, 192)) == videoPid &&
                TMBTransportPacket::payloadUnitStartIndicatorFromBytes(std::span(bytes).subspan(offset, 192)))
                ++starts;
        benchmark::DoNotOptimize(starts);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(ScanPidsWithRawOperations);

void NormaliseEveryPacket(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = stream();
    for (auto _ : state) {
        uint64_t payload = 0;
        for (std::size_t offset = 0; offset < bytes.size(); offset += 192)
            payload += TMBTransportPacket::packetFromData(std::span(bytes).subspan(offset, 192))->payloadByteLength();
        // Keeps the compiler from dropping the sum, and with it the work being timed.
        benchmark::DoNotOptimize(payload);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(NormaliseEveryPacket);

void ReassembleVideoPesPackets(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = stream();
    for (auto _ : state) {
        std::size_t complete = 0;
        TMBRef<TMBPesPacket> current;
        for (std::size_t offset = 0; offset < bytes.size(); offset += 192) {
            std::span<const uint8_t> packet = std::span(bytes).subspan(offset, 192);
            if (TMBTransportPacket::pidFromBytes(packet) != videoPid) continue;
            auto number = uint32_t(offset / 192);
            if (TMBTransportPacket::payloadUnitStartIndicatorFromBytes(packet)) {
                // Runs before current is replaced: the empty append tells the old PES packet that
                // no more data follows, and its result decides whether it counts. The 69th PES
                // packet, cut off by the end of the stream, has no following start and is never
                // counted.
                if (current && current->appendTransportPacketBytes({}, 0)) ++complete;
                current = TMBPesPacket::packetFromTransportPacketBytes(packet, number);
            } else if (current) {
                // Packets seen while there is no current PES packet are skipped until the next
                // start.
                current->appendTransportPacketBytes(packet, number);
            }
        }
        benchmark::DoNotOptimize(complete);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(ReassembleVideoPesPackets);
}  // namespace

BENCHMARK_MAIN();
