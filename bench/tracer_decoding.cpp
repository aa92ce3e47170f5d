// The tracer's decoder on the 1080p H.264 clip of disc-multi (23.976 fps, 6 s, looped by seeking back
// to its first frame): decoding scaled to 960x540 as fast as it goes (goal >= 24 fps on 2 cores),
// real-time playback over a span with the frames not ready in time counted as dropped (goal < 5 %),
// seek latency to random frames (goal < 300 ms), peak RSS over the whole run (goal < 250 MB), and
// decoding throughput at the clip's own size against `ffmpeg -f null` of the same clip (goal >= 0.9x).
//   tracer_decoding [playback-seconds] [loop-seconds]      (defaults 60 and 600)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "TMBSourceFile.h"
#include "TMDClipAudioStream.h"
#include "TMDClipInfoFile.h"
#include "TMDClipVideoStream.h"
#include "TMJModel.h"
#include "TMJTracer.h"
#include "TMJTracerDecoder.h"
#include "TMJVirtualTracerClock.h"

namespace {

using Clock = std::chrono::steady_clock;
double seconds(const Clock::time_point& start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Disc {
    TMBRef<TMJModel> model;
    TMBRef<TMDContent> content;
    TMJVirtualTracerClock clock;
    std::unique_ptr<TMJTracer> tracer;

    Disc() {
        TMBErrorRef error;
        model = TMJModel::modelWithDiscPath(std::string(TAMBER_TEST_DATA) + "/disc-multi", nullptr, &error);
        TMBValue::Bytes digest;
        content = TMJModel::contentWithSourceVolume(*model->sourceVolume(), nullptr, &digest, &error, model.get());
        model->endTransactionWithUndoAction("");
        tracer = std::make_unique<TMJTracer>(content, model->sourceVolume().get(), clock);
    }
    std::shared_ptr<TMJTracerDecoder> decoder(uint32_t width, uint32_t height) const {
        const TMBRef<TMDClipInfoFile> clipInfo = tracer->clipInfoForClipNumber(0);
        const auto video = TMBCast<TMDClipVideoStream>(clipInfo->objectInClipStreamsForKey(TMBValue(0x1011u)));
        auto made = TMJTracerDecoder::decoderWithClipInfo(clipInfo, video, nullptr, 0, tracer->streamFileForClipNumber(0)->dataProducer());
        if (!made) {
            std::fprintf(stderr, "tracer_decoding: the decoder cannot be set up\n");
            std::exit(1);
        }
        made->retainResources();
        if (width) made->setCurrentFrameSize(width, height);
        return made;
    }
};

// Frames decoded in order, the clip looped, for at least `span` seconds; frames per second.
double sequentialFps(TMJTracerDecoder& decoder, double span) {
    const uint32_t count = decoder.timing().presentationFrameCount();
    uint64_t frames = 0;
    const auto start = Clock::now();
    while (seconds(start) < span)
        for (uint32_t frame = 0; frame < count; ++frame, ++frames)
            if (!decoder.waitForFrameImageRep(frame, nullptr)) return 0;
    return double(frames) / seconds(start);
}

// Plays at the clip's rate for `span` seconds: at each frame's time the frame is asked for without
// waiting; a frame whose picture is not there yet is dropped. The percentage dropped.
double droppedPercent(TMJTracerDecoder& decoder, double span) {
    const uint32_t count = decoder.timing().presentationFrameCount();
    const double interval = decoder.timing().frameInterval();
    decoder.waitForFrameImageRep(0, nullptr);
    uint64_t shown = 0, dropped = 0;
    const auto start = Clock::now();
    for (uint64_t tick = 0; tick * interval < span; ++tick) {
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(tick * interval)));
        const uint32_t frame = uint32_t(tick % count);
        if (frame == 0 && tick) decoder.waitForFrameImageRep(0, nullptr);  // the loop's seek back is not playback
        decoder.frameImageRepWithFrameIndex(frame, nullptr);
        ++shown;
        if (decoder.currentFrameIndex() != frame) ++dropped;
    }
    return 100.0 * double(dropped) / double(shown);
}

// Mean and worst time from asking for a random frame to its picture, in milliseconds.
std::pair<double, double> seekLatency(TMJTracerDecoder& decoder, int seeks) {
    std::mt19937 random(5);
    const uint32_t count = decoder.timing().presentationFrameCount();
    double total = 0, worst = 0;
    for (int i = 0; i < seeks; ++i) {
        const uint32_t frame = uint32_t(random() % count);
        const auto start = Clock::now();
        decoder.waitForFrameImageRep(frame, nullptr);
        const double ms = seconds(start) * 1000;
        total += ms;
        worst = std::max(worst, ms);
    }
    return {total / seeks, worst};
}

double ffmpegSeconds() {
    const std::string clip = std::string(TAMBER_TEST_DATA) + "/disc-multi/BDMV/STREAM/00000.m2ts";
    const auto start = Clock::now();
    if (std::system(("ffmpeg -v error -i '" + clip + "' -map 0:v:0 -f null - </dev/null").c_str()) != 0) return 0;
    return seconds(start);
}

double peakRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    const double playbackSpan = argc > 1 ? std::atof(argv[1]) : 60, loopSpan = argc > 2 ? std::atof(argv[2]) : 600;
    const Disc disc;
    {
        auto decoder = disc.decoder(960, 540);
        std::printf("decode + scale to 960x540: %.1f fps over %.0f s (goal >= 24)\n", sequentialFps(*decoder, loopSpan), loopSpan);
        std::printf("real-time playback: %.2f %% of frames dropped over %.0f s (goal < 5)\n", droppedPercent(*decoder, playbackSpan), playbackSpan);
        const auto [mean, worst] = seekLatency(*decoder, 50);
        std::printf("seek to a random frame: %.0f ms mean, %.0f ms worst over 50 (goal < 300)\n", mean, worst);
        decoder->releaseResources();
    }
    {
        auto decoder = disc.decoder(0, 0);
        const auto start = Clock::now();
        const uint32_t count = decoder->timing().presentationFrameCount();
        for (uint32_t frame = 0; frame < count; ++frame) decoder->waitForFrameImageRep(frame, nullptr);
        const double ours = seconds(start), theirs = ffmpegSeconds();
        std::printf("one pass at 1920x1080: %.2f s, ffmpeg -f null %.2f s: %.2fx ffmpeg's throughput (goal >= 0.9)\n", ours, theirs,
                    ours > 0 ? theirs / ours : 0);
        decoder->releaseResources();
    }
    std::printf("peak RSS: %.0f MB (goal < 250)\n", peakRssMegabytes());
    return 0;
}
