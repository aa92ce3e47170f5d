// Reassembles the PES packets of real streams, written by FFmpeg's muxer or by a third-party authoring
// tool, and compares them with what ffprobe reads from the same files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TMBPesPacket.h"
#include "TMBTransportPacket.h"
#include "TestFiles.h"

namespace {
struct ProbedPacket {
    bool hasPts = false;
    uint64_t pts = 0, size = 0, pos = 0;
};

std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    pclose(pipe);
    return output;
}

bool hasTool(const char* name) { return std::system((std::string(name) + " -version >/dev/null 2>&1").c_str()) == 0; }

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// One line per packet of the stream with that PID: "pts=..|size=..|pos=..|..." (pts "N/A" when absent).
std::vector<ProbedPacket> probePackets(const std::filesystem::path& file, uint32_t pid) {
    char selector[32];
    std::snprintf(selector, sizeof selector, "i:0x%x", pid);
    std::istringstream lines(run("ffprobe -v error -select_streams " + std::string(selector) +
                                 " -show_packets -show_entries packet=pts,size,pos -of compact=p=0 " + quoted(file)));
    std::vector<ProbedPacket> packets;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("pts=", 0) != 0) continue;
        ProbedPacket packet;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '|');) {
            std::string key = field.substr(0, field.find('=')), value = field.substr(field.find('=') + 1);
            if (key == "pts" && value != "N/A") packet.hasPts = true, packet.pts = std::stoull(value);
            if (key == "size") packet.size = std::stoull(value);
            if (key == "pos") packet.pos = std::stoull(value);
        }
        packets.push_back(packet);
    }
    return packets;
}

// Reassembles every PES packet of `pid` from a file of `packetSize`-byte packets (188-byte transport
// packets get a zero arrival header). A new payload unit start ends the packet before it.
std::vector<TMBRef<TMBPesPacket>> reassemble(const std::vector<uint8_t>& file, uint32_t packetSize, uint32_t pid) {
    std::vector<TMBRef<TMBPesPacket>> packets;
    TMBRef<TMBPesPacket> current;
    uint8_t source[192] = {};
    for (std::size_t index = 0; (index + 1) * packetSize <= file.size(); ++index) {
        std::copy_n(file.data() + index * packetSize, packetSize, source + 192 - packetSize);
        if (TMBTransportPacket::pidFromBytes(source) != pid) continue;
        TMBErrorRef error;
        if (TMBTransportPacket::payloadUnitStartIndicatorFromBytes(source)) {
            if (current) {
                EXPECT_TRUE(current->appendTransportPacket(nullptr, &error)) << error->localizedDescription();
            }
            current = TMBPesPacket::packetFromTransportPacketBytes(source, uint32_t(index), &error);
            EXPECT_TRUE(current) << error->localizedDescription();
            if (current) packets.push_back(current);
        } else if (current) {
            EXPECT_TRUE(current->appendTransportPacketBytes(source, uint32_t(index), &error)) << error->localizedDescription();
        }
    }
    if (current) {
        EXPECT_TRUE(current->appendTransportPacket(nullptr));
    }
    return packets;
}

// ffprobe reports the packets its demuxer hands to decoders. The MPEG-TS demuxer makes one packet of
// each PES payload (PES header removed); FFmpeg's muxer and BD authoring tools put one access unit (or
// one graphics segment) in each PES packet, so no parser merges or splits them. Hence ffprobe's size is
// our payload length, its pts our PTS, and its pos the byte position of the packet that started the PES.
void expectSameAsProbe(const std::filesystem::path& file, uint32_t packetSize, uint32_t pid) {
    std::vector<ProbedPacket> probed = probePackets(file, pid);
    std::vector<TMBRef<TMBPesPacket>> packets = reassemble(readFile(file), packetSize, pid);
    ASSERT_FALSE(probed.empty());
    ASSERT_EQ(packets.size(), probed.size());
    for (std::size_t i = 0; i < packets.size(); ++i) {
        SCOPED_TRACE(i);
        const TMBPesPacket& packet = *packets[i];
        ASSERT_TRUE(packet.isComplete());
        EXPECT_EQ(packet.payloadByteLength(), probed[i].size);
        EXPECT_EQ(packet.ptsFlag(), probed[i].hasPts);
        EXPECT_EQ(packet.pts(), probed[i].pts);
        ASSERT_FALSE(packet.packetSourceRanges().empty());
        EXPECT_EQ(packet.packetSourceRanges().front().location / 192 * packetSize, probed[i].pos);
        uint64_t carried = 0;
        for (const TMBRange64& range : packet.packetSourceRanges()) carried += range.length;
        EXPECT_EQ(carried, packet.packetData().size());
    }
}

class TMBPacketsStream : public testing::Test {
protected:
    void SetUp() override {
        if (!hasTool("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
        directory_ = std::filesystem::path(TAMBER_BINARY_DIR) / "TMBPacketsStream" /
                     testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(directory_);
    }
    // A one-second MPEG-2 video clip with B-frames (so PTS and DTS differ), muxed by FFmpeg.
    std::filesystem::path generate(const char* name, bool m2ts) {
        if (!hasTool("ffmpeg")) return {};
        std::filesystem::path file = directory_ / name;
        std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=25 -t 1 "
                              "-c:v mpeg2video -g 5 -bf 2 -f mpegts -mpegts_m2ts_mode " +
                              std::string(m2ts ? "1 " : "0 ") + quoted(file);
        return std::system(command.c_str()) == 0 ? file : std::filesystem::path();
    }

    std::filesystem::path directory_;
};
}  // namespace

TEST_F(TMBPacketsStream, FfmpegSourcePacketStreamMatchesFfprobe) {
    std::filesystem::path file = generate("clip.m2ts", true);
    if (file.empty()) GTEST_SKIP() << "ffmpeg could not make a clip";
    ASSERT_EQ(std::filesystem::file_size(file) % 192, 0u);
    expectSameAsProbe(file, 192, 0x1011);
}

TEST_F(TMBPacketsStream, FfmpegTransportStreamMatchesFfprobe) {
    std::filesystem::path file = generate("clip.ts", false);
    if (file.empty()) GTEST_SKIP() << "ffmpeg could not make a clip";
    ASSERT_EQ(std::filesystem::file_size(file) % 188, 0u);
    expectSameAsProbe(file, 188, 0x100);
}

TEST_F(TMBPacketsStream, AuthoredClipVideoAndMenuMatchFfprobe) {
    std::filesystem::path file = std::filesystem::path(TAMBER_TEST_DATA) / "ig-menu-stream" / "menu.m2ts";
    expectSameAsProbe(file, 192, 0x1011);
    expectSameAsProbe(file, 192, TMBTransportPacket::interactiveGraphicsPid);
}

// The authoring tool also wrote the menu's segments without PES headers (menu.xml.ies): the payloads of
// the reassembled IG PES packets, in order, must be exactly those bytes.
TEST(TMBPacketsAuthoredStream, MenuPesPayloadsAreTheMenuSegments) {
    std::filesystem::path folder = std::filesystem::path(TAMBER_TEST_DATA) / "ig-menu-stream";
    std::vector<TMBRef<TMBPesPacket>> packets =
        reassemble(readFile(folder / "menu.m2ts"), 192, TMBTransportPacket::interactiveGraphicsPid);
    std::vector<uint8_t> payloads;
    for (const TMBRef<TMBPesPacket>& packet : packets) {
        ASSERT_TRUE(packet->isComplete());
        EXPECT_EQ(packet->streamID(), TMBPesPacket::privateStream1ID);
        payloads.insert(payloads.end(), packet->payloadData().begin(), packet->payloadData().end());
    }
    EXPECT_EQ(packets.size(), 12u);
    EXPECT_EQ(payloads, readFile(folder / "menu.xml.ies"));
}
