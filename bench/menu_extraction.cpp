// Menu extraction scan against `cat FILE > /dev/null` on a generated 2 GiB clip (hot cache): the
// authored menu clip followed by video packets, so a few PID 0x1400 packets in a large stream. The
// scan goes through a folder source volume's file producer, as `tamber info` does. Prints both
// throughputs, their ratio and the resident memory before and after the scan.
//   menu_extraction [WORK_FOLDER] [GIB]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TMBSourceFolderVolume.h"
#include "TMBTransactionRootObject.h"
#include "TMBTransportPacket.h"
#include "TMDIGStreamReader.h"

namespace fs = std::filesystem;

namespace {

// Reads the resident size Linux reports for this process. The 6 skips the label "VmRSS:"; strtol
// then passes over the blanks and stops before the unit, so "VmRSS:  5120 kB" gives 5120. Without
// such a line the result is 0.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// Puts the menu clip first and fills up with one repeated video packet. A menu clip already longer
// than byteLength is written whole, with no filler.
void writeClip(const fs::path& path, uint64_t byteLength) {
    std::ifstream menuFile(std::string(TAMBER_TEST_DATA) + "/ig-menu-stream/menu.m2ts", std::ios::binary);
    std::vector<uint8_t> menu((std::istreambuf_iterator<char>(menuFile)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> block;
    std::vector<uint8_t> payload(184, 0x55);
    auto filler = TMBTransportPacket::packetWithPayloadData(payload, false, 0x1011);
    while (block.size() < (6u << 20)) block.insert(block.end(), filler->bytes().begin(), filler->bytes().end());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(menu.data()), std::streamsize(menu.size()));
    for (uint64_t written = menu.size(); written < byteLength;) {
        // The last piece is cut short so that the file ends exactly at byteLength.
        uint64_t count = std::min<uint64_t>(block.size(), byteLength - written);
        out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(count));
        written += count;
    }
}

double seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tamber-menu-bench";
    double gib = argc > 2 ? std::atof(argv[2]) : 2.0;
    // Rounded down to a multiple of 6144: 2 GiB, 2147483648 bytes, becomes 2147481600.
    uint64_t byteLength = uint64_t(gib * 1024 * 1024 * 1024) / 6144 * 6144;
    fs::create_directories(work / "BDMV/STREAM");
    fs::path clip = work / "BDMV/STREAM/00001.m2ts";
    std::error_code code;
    // A missing file sets the error code and returns the largest value instead of throwing, so it
    // is written like one of another length. Only the length is compared; a clip that matches is
    // reused.
    if (fs::file_size(clip, code) != byteLength) writeClip(clip, byteLength);
    std::string cat = "cat '" + clip.string() + "' > /dev/null";
    if (std::system(cat.c_str()) != 0) return 1;  // warm the cache

    auto start = std::chrono::steady_clock::now();
    if (std::system(cat.c_str()) != 0) return 1;
    double catSeconds = seconds(start);

    TMBRef<TMBTransactionRootObject> root = TMBTransactionRootObject::createRoot<TMBTransactionRootObject>();
    TMBErrorRef error;
    TMBRef<TMBSourceFolderVolume> volume = TMBSourceFolderVolume::sourceVolumeWithBaseDirectoryPath(work.string(), root.get(), &error);
    if (!volume) {
        std::fprintf(stderr, "%s\n", error ? error->localizedDescription().c_str() : "no volume");
        return 1;
    }
    long before = residentKiB();
    start = std::chrono::steady_clock::now();
    // Clip number 1 is the 00001.m2ts written above. The volume is opened before the clock starts,
    // so its set-up does not count.
    TMBRef<TMDIGStream> stream = TMDIGStreamReader::igStreamForClipNumber(1, *volume, nullptr, &error, root.get());
    double scanSeconds = seconds(start);
    long after = residentKiB();
    // Exactly one menu epoch must have been found for the times to be printed; error may be null
    // when only the count is wrong.
    if (!stream || stream->countOfEpochs() != 1) {
        std::fprintf(stderr, "extraction failed: %s\n", error ? error->localizedDescription().c_str() : "");
        return 1;
    }
    double mib = double(byteLength) / (1024 * 1024);
    // Both passes cover the same bytes, so the ratio of throughputs is cat time over scan time:
    // 1.0 s against 1.25 s prints 0.80, and higher is better.
    std::printf("stream %.0f MiB\ncat:        %.3f s  %.0f MiB/s\nextraction: %.3f s  %.0f MiB/s\nratio extraction/cat: %.2f\n"
                "resident memory: %ld KiB before, %ld KiB after the scan\n",
                mib, catSeconds, mib / catSeconds, scanSeconds, mib / scanSeconds, catSeconds / scanSeconds, before, after);
    root->cancelTransaction();
    return 0;
}
