// Throughput of the data producer chain on a file with a hot page cache: source → owning producers
// against a plain pread loop, and source → owning → digest producers against `sha1sum`, all reading
// into one reused 61440-byte buffer. Prints the figures and ratios of one run.
//
// usage: producer_chain [file [size-in-MiB]]   (without a file, a 1 GiB file is generated in $TMPDIR)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TMBDigestDataProducer.h"
#include "TMBOwningDataProducer.h"
#include "TMBSourceDataProducer.h"

namespace {

constexpr std::size_t bufferLength = 61440;
constexpr int rounds = 3;

// Reads a file with pread, looping over short reads.
class FileSource : public TMBDataProductionSourceProtocol {
public:
    // Borrows the descriptor: it is never closed here, so the caller must keep it open for as long
    // as any producer reads from this source.
    explicit FileSource(int fd, uint64_t length) : fd_(fd), length_(length) {}
    bool produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer*) override {
        auto* bytes = static_cast<char*>(buffer);
        while (length > 0) {
            ssize_t got = ::pread(fd_, bytes, length, static_cast<off_t>(offset));
            // End of file (0) and an error (-1) both fail the whole request, and the buffer may
            // then be partly filled. A request for 0 bytes succeeds without reading.
            if (got <= 0) return false;
            bytes += got;
            offset += static_cast<uint64_t>(got);
            length -= static_cast<uint32_t>(got);
        }
        return true;
    }
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer*) override { return length_; }

private:
    int fd_;
    uint64_t length_;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "producer_chain: %s\n", message.c_str());
    std::exit(1);
}

// Fills the file with pseudo-random bytes (xorshift), so that nothing compresses or repeats.
void generate(const std::string& path, uint64_t length) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot create " + path + ": " + std::strerror(errno));
    // 131072 words of 8 bytes, so the file is written in blocks of 1 MiB.
    std::vector<uint64_t> block(1 << 17);
    // The seed must not be zero, since xorshift would then produce zeros forever. Being fixed, it
    // gives the same bytes on every run.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (uint64_t written = 0; written < length;) {
        for (uint64_t& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(block.size() * 8, length - written));
        // A short write counts as a failure; it is not resumed.
        if (::write(fd, block.data(), count) != static_cast<ssize_t>(count)) fail("cannot write " + path);
        written += count;
    }
    ::close(fd);
}

// Best (shortest) time of several rounds, in seconds.
double bestSeconds(const std::function<void()>& run) {
    // Larger than any real round, so the first round always replaces it. The shortest time is kept
    // because other load on the machine can only lengthen a round.
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void readPlain(int fd, uint64_t length, std::vector<char>& buffer) {
    for (uint64_t offset = 0; offset < length;) {
        std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(buffer.size(), length - offset));
        ssize_t got = ::pread(fd, buffer.data(), want, static_cast<off_t>(offset));
        if (got <= 0) fail("plain read failed");
        // Advances by what was really read, so a short read is simply continued by the next pass.
        // Each pass overwrites the start of the buffer; the data itself is not used.
        offset += static_cast<uint64_t>(got);
    }
}

void readProducer(TMBDataProducer& producer, std::vector<char>& buffer) {
    uint64_t length = producer.dataByteLength();
    for (uint64_t offset = 0; offset < length; offset += buffer.size()) {
        // Only the last request is shortened. For 1 GiB, 17476 full buffers cover 1073725440 bytes
        // and the last request asks for 16384. A producer must deliver a request completely or
        // fail, so the offset can move by whole buffers.
        uint64_t want = std::min<uint64_t>(buffer.size(), length - offset);
        if (!producer.produceDataInBuffer(buffer.data(), want, offset)) fail("producer read failed");
    }
}

std::string hex(const uint8_t* bytes, std::size_t length) {
    std::string text;
    // Two digits and the terminating zero that snprintf writes.
    char pair[3];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

std::string sha1sum(const std::string& path) {
    // The path goes to a shell inside single quotes, which is why main refuses a path that
    // contains one. Starting the shell and the tool is part of the measured time.
    std::string command = "sha1sum '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) fail("cannot run sha1sum");
    char line[256] = {};
    std::fgets(line, sizeof line, pipe);
    if (::pclose(pipe) != 0) fail("sha1sum failed on " + path);
    // A SHA-1 digest is 40 hex digits, followed in the output by the file name. The strlen bound
    // covers an empty or shorter line.
    return std::string(line, std::min<std::size_t>(40, std::strlen(line)));
}

}  // namespace

int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = argc > 1 ? argv[1] : std::string(tmp ? tmp : "/tmp") + "/tamber-producer-chain.bin";
    if (path.find('\'') != std::string::npos) fail("the file name must not contain a quote: " + path);
    uint64_t mebibytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
    struct stat st {};
    // A file of exactly the requested size is reused. If it is absent or differs in size, generate
    // creates or truncates it, and that includes a file named on the command line.
    if (::stat(path.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_size) != mebibytes << 20) {
        std::printf("generating %llu MiB in %s\n", static_cast<unsigned long long>(mebibytes), path.c_str());
        generate(path, mebibytes << 20);
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot open " + path);
    // Moving the file position to the end does no harm, as all later reads use pread with explicit
    // offsets.
    uint64_t length = static_cast<uint64_t>(::lseek(fd, 0, SEEK_END));
    std::vector<char> buffer(bufferLength);
    readPlain(fd, length, buffer);  // warm the page cache

    FileSource source(fd, length);
    // Each call builds a new chain over the one source, which must outlive them all because it is
    // passed by address.
    auto chain = [&] {
        TMBRef<TMBDataProducer> file = TMBSourceDataProducer::dataProducerWithDataByteLength(length, &source);
        return TMBOwningDataProducer::dataProducerWithDataByteLength(length, file);
    };
    double plain = bestSeconds([&] { readPlain(fd, length, buffer); });
    double producers = bestSeconds([&] {
        TMBRef<TMBOwningDataProducer> producer = chain();
        readProducer(*producer, buffer);
    });
    std::string digestHex;
    double digest = bestSeconds([&] {
        // A new digest producer for every round, so that each digest covers exactly one sequential
        // read from offset 0. Building the chain is timed too.
        TMBRef<TMBDigestDataProducer> producer = TMBDigestDataProducer::dataProducerWithDataByteLength(length, chain());
        readProducer(*producer, buffer);
        uint8_t sha1[TMBDigestDataProducer::digestLength];
        // Asked for only after the whole length has been read; a refusal ends the run.
        if (!producer->getVolumeDigest(sha1)) fail("digest invalid after a sequential read");
        digestHex = hex(sha1, sizeof sha1);
    });
    std::string reference;
    double tool = bestSeconds([&] { reference = sha1sum(path); });
    ::close(fd);

    double mib = static_cast<double>(length) / (1 << 20);
    std::printf("file: %s, %.0f MiB, buffer %zu bytes, best of %d rounds\n", path.c_str(), mib, bufferLength, rounds);
    std::printf("plain pread loop          %8.0f MiB/s\n", mib / plain);
    // The ratios divide times, with the reference on top, so higher is better: 0.50 s for pread
    // against 0.625 s for the chain gives 0.8.
    std::printf("source -> owning          %8.0f MiB/s   ratio to pread loop %.3f (goal >= 0.9)\n", mib / producers,
                plain / producers);
    std::printf("sha1sum                   %8.0f MiB/s\n", mib / tool);
    std::printf("source -> owning -> digest %7.0f MiB/s   ratio to sha1sum    %.3f (goal >= 0.9)\n", mib / digest,
                tool / digest);
    std::printf("digest %s, sha1sum %s: %s\n", digestHex.c_str(), reference.c_str(), digestHex == reference ? "equal" : "DIFFERENT");
    // The exit status reflects only whether the digests agree; a missed speed goal does not change
    // it.
    return digestHex == reference ? 0 : 1;
}
