/*
 * Decodes one clip's video into scaled RGBA pictures by frame index and feeds its audio to a sink.
 * The main thread sets the desired frame, picks a seek point from the entry point map and takes
 * finished pictures; a worker thread reads source packets, assembles PES packets per PID, and
 * decodes them in small self-rescheduling steps up to a limit just past the desired frame. The
 * picture queue, its generation count, the idle flag and the output size are shared under lock_,
 * while codec, reading and audio state is touched by the worker's requests. Seeking halts the
 * worker, picks a range, then restarts it at that range's packet. Times are in 90 kHz ticks.
 */
#include "TMJTracerDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "TMBFailure.h"
#include "TMBPesPacket.h"
#include "TMBTransportPacket.h"
#include "TMDClipAudioStream.h"
#include "TMDClipInfoFile.h"
#include "TMDClipVideoStream.h"
#include "TMDEntryPointMap.h"
#include "TMJTracerDecoderInput.h"
#include "TMJTracerDecoderThread.h"
#include "TMJTracerNullAudioSink.h"

namespace {
// Coding type in the clip information that lets openVideo choose MPEG-2 when FFmpeg's probing
// named no codec.
constexpr uint32_t mpeg2VideoCodingType = 0x02;
constexpr int h264Threads = 3;

// FFmpeg's log goes quiet once per process.
void silenceFFmpeg() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Rounds to the nearest tick: at 24 frames a second one frame is 3750 ticks, at 24000/1001 it is
// 3753.75 and becomes 3754. frameIndexForPts rounds too, so a frame index survives the trip to
// ticks and back.
uint64_t framesInTicks(double frames, double frameRate) { return uint64_t(std::llround(frames * 90000.0 / frameRate)); }
}  // namespace

// Set-up.

TMJTracerDecoder::TMJTracerDecoder(TMBRef<TMDClipInfoFile> clipInfo, TMJTracerClipTiming timing, TMBRef<TMBDataProducer> dataProducer,
                                   std::shared_ptr<TMJTracerAudioSink> audioSink)
    : clipInfo_(std::move(clipInfo)), timing_(timing), dataProducer_(std::move(dataProducer)), audioSink_(std::move(audioSink)) {
    // Pictures come out at the clip's own size until setCurrentFrameSize asks for a smaller one.
    outputWidth_ = timing_.frameWidth();
    outputHeight_ = timing_.frameHeight();
}

// Returns null when a required argument is missing, the timing can't be worked out or set-up
// fails; a decoder that was only partly set up is cleaned up by its destructor. The audio stream
// may be null, and a missing sink is replaced by a null sink, so the rest of the class never has
// to test audioSink_.
std::shared_ptr<TMJTracerDecoder> TMJTracerDecoder::decoderWithClipInfo(const TMBRef<TMDClipInfoFile>& clipInfo,
                                                                         const TMBRef<TMDClipVideoStream>& videoStream,
                                                                         const TMBRef<TMDClipAudioStream>& audioStream, uint32_t stcID,
                                                                         TMBRef<TMBDataProducer> dataProducer,
                                                                         std::shared_ptr<TMJTracerAudioSink> audioSink) {
    silenceFFmpeg();
    if (!clipInfo || !videoStream || !dataProducer) return nullptr;
    const std::optional<TMJTracerClipTiming> timing = TMJTracerClipTiming::timingWithClipInfo(*clipInfo, *videoStream, stcID);
    if (!timing) return nullptr;
    if (!audioSink) audioSink = std::make_shared<TMJTracerNullAudioSink>();
    auto decoder = std::make_shared<TMJTracerDecoder>(clipInfo, *timing, std::move(dataProducer), std::move(audioSink));
    if (!decoder->setUp(*videoStream, audioStream.get())) return nullptr;
    return decoder;
}

// Builds everything the worker needs before the worker exists. The thread comes last, so no
// request can see half-made state and a failure before that leaves freeResources no thread to
// stop.
bool TMJTracerDecoder::setUp(const TMDClipVideoStream& videoStream, const TMDClipAudioStream* audioStream) {
    videoPid_ = videoStream.streamPid();
    dataPacketCount_ = dataProducer_->dataByteLength() / sourcePacketByteLength;
    // Without a map for the video PID set-up fails, because each seek takes its start packet from
    // this map.
    for (std::size_t i = 0; i < clipInfo_->countOfEntryPointMaps(); ++i)
        if (clipInfo_->objectInEntryPointMapsAtIndex(i)->streamPid() == videoPid_) entryPointMap_ = clipInfo_->objectInEntryPointMapsAtIndex(i);
    if (!entryPointMap_) return false;
    input_ = std::make_unique<TMJTracerDecoderInput>(dataProducer_);
    if (!input_->open() || !openVideo(videoStream)) return false;
    // Audio that can't be opened doesn't fail set-up: its context is freed and the clip goes on
    // with pictures alone.
    if (audioStream && !openAudio(*audioStream)) avcodec_free_context(&audioContext_);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) return false;
    readBuffer_.resize(readBufferByteLength);
    thread_ = std::make_unique<TMJTracerDecoderThread>();
    // Queued as the worker's first request, so the sink is open before any decoding step or audio
    // start runs.
    thread_->perform([this] { initializeAudio(); });
    return true;
}

// Opens the video codec from the parameters the input probed. On failure a context already
// allocated stays in videoContext_, and freeResources frees it.
bool TMJTracerDecoder::openVideo(const TMDClipVideoStream& videoStream) {
    AVStream* stream = input_->streamWithPid(videoPid_, AVMEDIA_TYPE_VIDEO);
    if (!stream) return false;
    AVCodecID codecID = stream->codecpar->codec_id;
    // The clip information decides only where probing came up empty; a codec that FFmpeg did
    // identify is kept.
    if (videoStream.streamCodingType() == mpeg2VideoCodingType && (codecID == AV_CODEC_ID_PROBE || codecID == AV_CODEC_ID_NONE))
        codecID = AV_CODEC_ID_MPEG2VIDEO;
    const AVCodec* codec = avcodec_find_decoder(codecID);
    if (!codec) return false;
    videoContext_ = avcodec_alloc_context3(codec);
    if (!videoContext_ || avcodec_parameters_to_context(videoContext_, stream->codecpar) < 0) return false;
    videoContext_->codec_id = codecID;
    // decodePending hands over PES time stamps unchanged, so the codec has to be told that they
    // count in 90 kHz ticks.
    videoContext_->pkt_timebase = AVRational{1, 90000};
    // Lets the codec use speed-ups that don't strictly follow the specification.
    videoContext_->flags2 |= AV_CODEC_FLAG2_FAST;
    if (codecID == AV_CODEC_ID_H264) videoContext_->thread_count = h264Threads;
    return avcodec_open2(videoContext_, codec, nullptr) >= 0;
}

// Finds and opens the audio codec. A false return leaves audioPid_ at notFound; setUp then frees
// the context.
bool TMJTracerDecoder::openAudio(const TMDClipAudioStream& audioStream) {
    audioPid_ = audioStream.streamPid();
    AVStream* stream = input_->streamWithPid(audioPid_, AVMEDIA_TYPE_AUDIO);
    // The second lookup changes only where the codec parameters come from: audioPid_ keeps the
    // clip's PID, and that is what routeSourcePacket compares with.
    if (!stream) stream = input_->streamWithPid(0, AVMEDIA_TYPE_AUDIO);
    const AVCodec* codec = stream ? avcodec_find_decoder(stream->codecpar->codec_id) : nullptr;
    if (!codec) {
        audioPid_ = notFound;
        return false;
    }
    audioContext_ = avcodec_alloc_context3(codec);
    // Rate and channel count must be positive, since buffer sizes and tick conversions later
    // multiply and divide by them.
    if (!audioContext_ || avcodec_parameters_to_context(audioContext_, stream->codecpar) < 0 ||
        avcodec_open2(audioContext_, codec, nullptr) < 0 || audioContext_->sample_rate <= 0 || audioContext_->ch_layout.nb_channels <= 0) {
        audioPid_ = notFound;
        return false;
    }
    return true;
}

TMJTracerDecoder::~TMJTracerDecoder() { freeResources(); }

void TMJTracerDecoder::retainResources() { ++resourceUsage_; }

// The last release frees the codecs and the worker while the object itself may live on; frame
// requests then return null because thread_ is gone. One release more than was retained is a hard
// failure, not ignored.
void TMJTracerDecoder::releaseResources() {
    if (resourceUsage_ == 0) TMB_FAIL("TMJTracerDecoder", "releaseResources", "Tracer decoder resource usage underflowed");
    if (--resourceUsage_ == 0) freeResources();
}

// Runs from the last releaseResources and again from the destructor, so freed pointers must end up
// null.
void TMJTracerDecoder::freeResources() {
    // The worker goes first. Audio is closed on the worker, which owns the audio state, and only
    // once the thread is dropped are the queues, codecs and input it uses taken apart.
    if (thread_) {
        thread_->performAndWait([this] { terminateAudio(); });
        thread_->cancel();
        thread_.reset();
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        pictureQueue_.clear();
        currentError_ = true;  // no more pictures
    }
    // Wakes a waitForFrameImageRep, which sees the error flag and returns null.
    pictureSignal_.notify_all();
    videoQueue_.clear();
    audioQueue_.clear();
    assemblingVideo_ = assemblingAudio_ = nullptr;
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    sws_freeContext(scaler_);
    // sws_freeContext takes the pointer by value, unlike the av_ and swr_ calls around it that
    // null it through its address. Without this line a second run would free the scaler twice.
    scaler_ = nullptr;
    swr_free(&resampler_);
    avcodec_free_context(&videoContext_);
    avcodec_free_context(&audioContext_);
    input_.reset();
    if (dataProducer_) dataProducer_->releaseDataProducer();
}

// Timing.

std::optional<uint32_t> TMJTracerDecoder::frameIndexForPts(uint64_t pts) const {
    if (pts < timing_.presentationInPts()) return std::nullopt;
    const double frames = std::round(double(pts - timing_.presentationInPts()) / 90000.0 * timing_.frameRate());
    // Converting a double beyond the range of uint32_t is undefined, so the value is capped before
    // the cast.
    return uint32_t(std::min(frames, 4294967295.0));
}

uint64_t TMJTracerDecoder::ptsForFrameIndex(uint32_t frameIndex) const {
    return timing_.presentationInPts() + framesInTicks(frameIndex, timing_.frameRate());
}

// Finds the stretch between two entry points that holds pts: start included, end excluded, with
// UINT64_MAX as the end when no later entry exists. With entries at 90000, 135000 and 180000, pts
// 150000 gives 135000 to 180000, and packetNumber gets the packet of the 135000 entry.
std::optional<TMJTracerDecoder::PtsRange> TMJTracerDecoder::finePointerRangeForPts(uint64_t pts, uint64_t* packetNumber) const {
    if (pts < timing_.presentationInPts()) return std::nullopt;
    std::optional<uint64_t> startPts, endPts;
    uint64_t startPacket = 0;
    bool first = true;
    for (std::size_t coarse = 0; coarse < entryPointMap_->coarseEntryCount() && !endPts; ++coarse) {
        for (std::size_t fine = 0; fine < entryPointMap_->fineEntryCountForCoarseIndex(coarse); ++fine) {
            uint64_t entryPts = 0;
            uint32_t entryPacket = 0;
            entryPointMap_->getEntryPoint(coarse, fine, &entryPts, &entryPacket);
            // Entries are filtered by packet and not by time; only those inside the presentation's
            // packet range count.
            if (entryPacket < timing_.presentationInPacket() || entryPacket >= timing_.presentationOutPacket()) continue;
            // Raising or lowering the first entry to the presentation start means that every pts
            // from there on finds a start, even if the entry itself carries a slightly different
            // time.
            if (first) entryPts = timing_.presentationInPts();  // the first usable entry starts the presentation
            first = false;
            if (entryPts <= pts) {
                startPts = entryPts;
                startPacket = entryPacket;
            } else {
                // The first entry later than pts closes the range, and setting endPts also ends
                // the outer loop.
                if (startPts) endPts = entryPts;
                break;
            }
        }
    }
    if (!startPts) return std::nullopt;
    if (packetNumber) *packetNumber = startPacket;
    return PtsRange{*startPts, endPts.value_or(UINT64_MAX)};
}

// Pictures, on the main thread.

std::shared_ptr<const TMJTracerDemuxerImageRep> TMJTracerDecoder::frameImageRepWithFrameIndex(uint32_t frameIndex, uint64_t* packetNumber) {
    // The test for zero frames also keeps the subtraction on the next line from wrapping round.
    if (timing_.presentationFrameCount() == 0 || currentError_ || !thread_) return nullptr;
    frameIndex = std::min(frameIndex, timing_.presentationFrameCount() - 1);
    // The same frame asked for again comes from the cached picture, as it has already left the
    // queue.
    if (frameIndex == currentFrameIndex_ && currentFrameImageRep_) {
        if (packetNumber) *packetNumber = currentFramePacketNumber_;
        return currentFrameImageRep_;
    }
    desiredFrameIndex_ = frameIndex;
    const uint64_t target = ptsForFrameIndex(frameIndex);
    // No picture taken since the last seek counts as ahead. Asking again for a frame that is still
    // being decoded therefore doesn't seek a second time.
    const bool isAhead = !lastPicturePts_ || target > *lastPicturePts_;
    auto contains = [target](const std::optional<PtsRange>& range) { return range && target >= range->first && target < range->second; };
    if (isAhead && contains(currentRange_)) {
        // Decoding goes on forward.
    } else if (isAhead && contains(nextRange_)) {
        // The data of the next range follows directly in the stream, so moving on needs no
        // restart, only new bounds. The excluded end of a range is the start of the one after it,
        // which is why it serves as the lookup key.
        currentRange_ = nextRange_;
        nextRange_ = currentRange_->second == UINT64_MAX ? std::nullopt : finePointerRangeForPts(currentRange_->second, nullptr);
    } else if (!seekForPts(target)) {
        return nullptr;
    }
    return nextFrameImageRep(packetNumber);
}

// Halts the worker, chooses the range, then restarts at its first packet. Both worker calls wait,
// so no picture from the old position can be queued after this returns. A target with no range
// sets the error flag and wakes waiters.
bool TMJTracerDecoder::seekForPts(uint64_t targetPts) {
    thread_->performAndWait([this] { stop(); });
    lastPicturePts_.reset();
    uint64_t packet = 0;
    currentRange_ = finePointerRangeForPts(targetPts, &packet);
    if (!currentRange_) {
        currentError_ = true;
        pictureSignal_.notify_all();
        return false;
    }
    nextRange_ = currentRange_->second == UINT64_MAX ? std::nullopt : finePointerRangeForPts(currentRange_->second, nullptr);
    thread_->performAndWait([this, packet] { restartAtPacketNumber(packet); });
    return true;
}

// Clears the idle flag and posts the requests under one hold of lock_. markIdleUnlessAsked checks
// for pending requests under the same lock, so it can't report idle between the two and make a
// waiter give up on a request just made.
void TMJTracerDecoder::requestDecoding() {
    std::lock_guard<std::mutex> hold(lock_);
    isIdle_ = false;
    // Must come before the decoding step, which derives its read limit from desiredPts_.
    thread_->perform([this] { updateDesiredPts(); });
    thread_->perform([this] { scheduleDecodeOnce(); });
}

// Takes every queued picture up to the desired frame and returns the last one taken. With 10, 11
// and 13 queued and 12 desired, 10 and 11 leave the queue, 11 is returned and 13 stays. The
// currentFrame fields are filled only on an exact match, which is how waitForFrameImageRep tells
// the two cases apart.
std::shared_ptr<const TMJTracerDemuxerImageRep> TMJTracerDecoder::nextFrameImageRep(uint64_t* packetNumber) {
    currentFrameImageRep_ = nullptr;
    currentFrameIndex_ = notFound;
    currentFramePts_ = 0;
    const uint32_t desired = desiredFrameIndex_;
    std::optional<Picture> last;
    {
        std::lock_guard<std::mutex> hold(lock_);
        while (!pictureQueue_.empty()) {
            const std::optional<uint32_t> index = frameIndexForPts(pictureQueue_.front().pts);
            if (!index || *index > desired) break;
            last = std::move(pictureQueue_.front());
            pictureQueue_.pop_front();
            lastPicturePts_ = last->pts;
            if (*index == desired) {
                currentFrameImageRep_ = last->imageRep;
                currentFrameIndex_ = desired;
                currentFramePts_ = last->pts;
                currentFramePacketNumber_ = last->packetNumber;
                break;
            }
        }
    }
    // Asked for after the lock is released, because requestDecoding takes the same non-recursive
    // mutex.
    requestDecoding();
    if (!last) return nullptr;
    if (packetNumber) *packetNumber = last->packetNumber;
    return last->imageRep;
}

// Repeats the non-waiting request until it gives exactly the frame asked for, sleeping between
// tries until a picture arrives, the worker goes idle or an error is set.
std::shared_ptr<const TMJTracerDemuxerImageRep> TMJTracerDecoder::waitForFrameImageRep(uint32_t frameIndex, uint64_t* packetNumber) {
    for (;;) {
        // Read before asking: a picture queued between the request and the wait then changes the
        // number, and the wait ends at once instead of missing it.
        const uint64_t generation = pictureGeneration();
        std::shared_ptr<const TMJTracerDemuxerImageRep> imageRep = frameImageRepWithFrameIndex(frameIndex, packetNumber);
        if (currentError_ || !thread_) return nullptr;
        // Compared with the clamped index, since a request past the end is served with the last
        // frame.
        if (currentFrameIndex_ != notFound && currentFrameIndex_ == std::min(frameIndex, timing_.presentationFrameCount() - 1))
            return imageRep;
        // The main thread waits for the worker, never the other way round.
        std::unique_lock<std::mutex> hold(lock_);
        pictureSignal_.wait(hold, [&] { return pictureGeneration_ != generation || isIdle_ || currentError_; });
        if (pictureGeneration_ == generation && !currentError_) return nullptr;  // the worker has nothing more to give
    }
}

uint64_t TMJTracerDecoder::pictureGeneration() const {
    std::lock_guard<std::mutex> hold(lock_);
    return pictureGeneration_;
}

// Fits the output into the given box with the clip's proportions and never enlarges. A 1920x1080
// clip in a 960x1080 box has ratios 0.5 and 1 and becomes 960x540; a 3840x2160 box or a zero side
// leaves the clip's size. Pictures already queued keep the size they were scaled to.
void TMJTracerDecoder::setCurrentFrameSize(uint32_t width, uint32_t height) {
    const uint32_t clipWidth = timing_.frameWidth(), clipHeight = timing_.frameHeight();
    uint32_t outputWidth = clipWidth, outputHeight = clipHeight;
    if (width >= 1 && height >= 1 && clipWidth >= 1 && clipHeight >= 1) {
        const double d = double(width) / clipWidth, e = double(height) / clipHeight;
        if (d > 0 && d <= 1 && d <= e) {
            outputWidth = width;
            outputHeight = uint32_t(std::floor(d * clipHeight));
        } else if (e > 0 && e <= 1) {
            outputWidth = uint32_t(std::floor(e * clipWidth));
            outputHeight = height;
        }
    }
    std::lock_guard<std::mutex> hold(lock_);
    // Rounding down can give 0 for a very flat or narrow box, and the scaler needs at least one
    // pixel each way.
    outputWidth_ = std::max<uint32_t>(outputWidth, 1);
    outputHeight_ = std::max<uint32_t>(outputHeight, 1);
}

void TMJTracerDecoder::getCurrentFrameSize(uint32_t* width, uint32_t* height) const {
    std::lock_guard<std::mutex> hold(lock_);
    *width = outputWidth_;
    *height = outputHeight_;
}

// Maps a packet position to a frame through the nearest video time stamp in the scan direction.
// Positions before the presentation give 0, those at or past its end give the frame count, and a
// scan that finds nothing gives the end it was heading for.
uint32_t TMJTracerDecoder::frameIndexWithPacketNumber(uint64_t packetNumber, bool reversing) {
    if (packetNumber < timing_.presentationInPacket()) return 0;
    if (packetNumber >= timing_.presentationOutPacket() || !thread_) return timing_.presentationFrameCount();
    std::optional<uint64_t> pts;
    // Runs on the worker, so the scan's reads from the data producer never overlap those of
    // readSourcePacket.
    thread_->performAndWait([&] { pts = scanPts(packetNumber, reversing); });
    if (!pts) return reversing ? 0 : timing_.presentationFrameCount();
    if (*pts < timing_.presentationInPts()) return 0;
    // Rounds down, unlike frameIndexForPts: at 24 frames a second, 9000 ticks is 2.4 frames and
    // gives 2.
    const double frames = std::trunc(double(*pts - timing_.presentationInPts()) * timing_.frameRate() / 90000.0);
    return uint32_t(std::min<double>(frames, timing_.presentationFrameCount()));
}

void TMJTracerDecoder::startPlayingAudio() {
    if (hasAudio() && thread_) thread_->performAndWait([this] { startAudio(); });
}

void TMJTracerDecoder::stopPlayingAudio() {
    if (hasAudio() && thread_) thread_->performAndWait([this] { stopAudio(); });
}

// The worker: seeking and the decoding step.

void TMJTracerDecoder::fail() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        currentError_ = true;
    }
    pictureSignal_.notify_all();
}

// Tells waiters that no more pictures will come for now. With requests still pending it stays
// silent, because one of them may be a new frame to decode.
void TMJTracerDecoder::markIdleUnlessAsked() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (thread_->hasPendingRequests()) return;
        isIdle_ = true;
    }
    pictureSignal_.notify_all();
}

// Worker half of a seek: drops everything that belongs to the old position, in codecs, queues and
// buffers, and sets the reader to the given packet.
void TMJTracerDecoder::restartAtPacketNumber(uint64_t packetNumber) {
    stop();
    packetNumber_ = packetNumber;
    {
        std::lock_guard<std::mutex> hold(lock_);
        pictureQueue_.clear();
        isIdle_ = false;
    }
    // The codec must forget its reference pictures and delayed output, or frames from before the
    // jump would appear after it.
    avcodec_flush_buffers(videoContext_);
    packetNumbersByPts_.clear();
    if (hasAudio()) {
        // A running sink is stopped and started so that it also drops what it already holds; a
        // sink that isn't running only needs the filled buffers returned.
        if (audioStarted_) {
            stopAudio();
            startAudio();
        } else {
            discardFilledAudioBuffers();
        }
        avcodec_flush_buffers(audioContext_);
        nextAudioPts_.reset();
    }
    // A position past the data is clamped and counts as the end at once, so decodeOnce reads
    // nothing.
    endOfData_ = packetNumber >= dataPacketCount_;
    packetNumber_ = std::min(packetNumber, dataPacketCount_);
    readOffset_ = packetNumber_ * sourcePacketByteLength;
    readBuffer_.clear();
    readPosition_ = 0;
    videoQueue_.clear();
    audioQueue_.clear();
    // A PES packet cut by the jump is dropped; routeSourcePacket then ignores its PID until a new
    // packet starts.
    assemblingVideo_ = assemblingAudio_ = nullptr;
    videoDrained_ = false;
    // With nothing produced yet, decodeOnce uses the larger catch-up limit until the desired frame
    // is reached.
    lastProducedPts_.reset();
    currentIsPrimed_ = false;
    // Set last, as decodeOnce does nothing without it.
    started_ = true;
}

// Gives the worker its own tick value for the desired frame, the reference for the decoding limit
// and for stale audio. A change goes through the audio queue at once, so buffers that are now too
// old are recycled.
void TMJTracerDecoder::updateDesiredPts() {
    const uint32_t desired = desiredFrameIndex_;
    const uint64_t pts = desired == notFound ? timing_.presentationInPts() : ptsForFrameIndex(desired);
    if (pts == desiredPts_) return;
    desiredPts_ = pts;
    if (hasAudio()) enqueueAudioBuffers(false);
}

// Keeps at most one decoding step queued. Each step is a request of its own, so seeks, audio
// completions and new frame requests get their turn in between.
void TMJTracerDecoder::scheduleDecodeOnce() {
    if (decodeScheduled_) return;
    decodeScheduled_ = true;
    thread_->perform([this] {
        // Cleared before the step runs, since decodeOnce schedules its own successor and would
        // otherwise be turned away.
        decodeScheduled_ = false;
        decodeOnce();
    });
}

// A side may decode once its stream was read past the limit (the newest PES packet of its PID starts
// after it), at the end of the data, or when a queue is full.
bool TMJTracerDecoder::mayDecodeSide(const TMBPesPacket* newest, uint64_t limit) const {
    // Either queue being over-full releases both sides, so a stream with few packets can't make
    // the reader pile up the other one without end.
    return endOfData_ || (newest && newest->dts() > limit) || videoQueue_.size() > maximumQueuedPesPackets ||
           audioQueue_.size() > maximumQueuedPesPackets;
}

const TMBPesPacket* TMJTracerDecoder::newestPacket(const TMBRef<TMBPesPacket>& assembling, const std::deque<PesEntry>& queue) {
    // A packet still being assembled started after every queued one of its PID, so it is the
    // newest.
    if (assembling) return assembling.get();
    return queue.empty() ? nullptr : queue.back().packet.get();
}

// The front packet if it is due by the limit, else null. The pointer goes into the queue and is
// dead once that entry is popped.
const TMJTracerDecoder::PesEntry* TMJTracerDecoder::candidate(const std::deque<PesEntry>& queue, uint64_t limit) const {
    return !queue.empty() && queue.front().packet->dts() <= limit ? &queue.front() : nullptr;
}

// One decoding step: reads until both streams reach the limit, then decodes the single packet with
// the lowest decoding time and schedules the next step. With nothing due it stalls; with the data
// used up it drains the codec and reports idle, or an error for data cut short.
void TMJTracerDecoder::decodeOnce() {
    if (thread_->isCancelled() || currentError_ || !started_) return;
    // An empty optional compares below any index, so a last picture from before the presentation
    // counts as not reached.
    const bool hasReachedDesired = lastProducedPts_ && frameIndexForPts(*lastProducedPts_) >= desiredFrameIndex_.load();
    const uint32_t frames = framesAhead + (hasReachedDesired ? 0 : catchUpFrames);
    // At 24 frames a second, a lead of 4 frames would put the limit 15000 ticks past the desired
    // frame.
    const uint64_t limit = desiredPts_ + framesInTicks(frames, timing_.frameRate());
    // Source packets are read until both sides may decode, a read buffer at a time at most.
    auto mayDecode = [&] {
        return mayDecodeSide(newestPacket(assemblingVideo_, videoQueue_), limit) &&
               (!hasAudio() || mayDecodeSide(newestPacket(assemblingAudio_, audioQueue_), limit));
    };
    for (uint32_t read = 0; !mayDecode(); ++read) {
        // After one buffer's worth of packets the step gives way and is queued again, so a long
        // stretch of other PIDs can't hold up the worker's other requests.
        if (read == readBufferByteLength / sourcePacketByteLength) return scheduleDecodeOnce();
        if (!readSourcePacket()) return;
    }
    const PesEntry* video = candidate(videoQueue_, limit);
    const PesEntry* audio = candidate(audioQueue_, limit);
    // Audio goes first when both are due at the same time.
    if (audio && (!video || audio->packet->dts() <= video->packet->dts())) {
        // Copied because pop_front destroys the entry that the pointer refers to.
        const PesEntry entry = *audio;
        audioQueue_.pop_front();
        decodePending(entry);
    } else if (video) {
        const PesEntry entry = *video;
        videoQueue_.pop_front();
        decodePending(entry);
    } else if (!endOfData_ || !videoQueue_.empty() || !audioQueue_.empty()) {
        return stall();
    } else {
        // Draining can still bring out the last pictures, so it has to come before the check for
        // the desired frame. The flag limits it to once per restart.
        if (!videoDrained_) drainVideo();
        if (hasAudio()) enqueueAudioBuffers(true);
        currentIsPrimed_ = true;
        // Data that ends before the packets its clip information counts is cut short: a frame asked
        // for beyond what it holds is a decode error.
        const bool hasDesiredFrame = lastProducedPts_ && frameIndexForPts(*lastProducedPts_) >= desiredFrameIndex_.load();
        if (dataPacketCount_ < timing_.presentationOutPacket() && !hasDesiredFrame) return fail();
        return markIdleUnlessAsked();
    }
    scheduleDecodeOnce();
}

// Reached when every waiting packet lies past the limit. No step is scheduled here: decoding
// resumes with the next frame request or audio completion that asks for one.
void TMJTracerDecoder::stall() {
    if (hasAudio()) enqueueAudioBuffers(true);
    currentIsPrimed_ = true;
    markIdleUnlessAsked();
}

// Hands the next source packet to routeSourcePacket and refills the read buffer when it is used
// up. False means that the decoder has failed; reaching the end normally returns true without a
// packet, and endOfData_ then ends the caller's loop.
bool TMJTracerDecoder::readSourcePacket() {
    if (readPosition_ + sourcePacketByteLength > readBuffer_.size()) {
        const uint64_t total = dataProducer_->dataByteLength();
        const uint64_t remaining = total > readOffset_ ? total - readOffset_ : 0;
        if (remaining < sourcePacketByteLength) {
            finishAtEndOfData();
            return !currentError_;
        }
        // Whole packets only; a partial one at the end of the data is never read.
        const uint64_t length = std::min<uint64_t>(readBufferByteLength, remaining / sourcePacketByteLength * sourcePacketByteLength);
        readBuffer_.resize(length);
        if (!dataProducer_->produceDataInBuffer(readBuffer_.data(), length, readOffset_)) {
            fail();
            return false;
        }
        readOffset_ += length;
        readPosition_ = 0;
    }
    const uint8_t* bytes = readBuffer_.data() + readPosition_;
    readPosition_ += sourcePacketByteLength;
    if (!routeSourcePacket(bytes)) {
        fail();
        return false;
    }
    // Counted after routing, so during routing packetNumber_ is the number of the packet in hand.
    ++packetNumber_;
    return true;
}

// Adds one source packet to the PES packet being assembled for its PID and queues that packet once
// complete. PIDs other than the chosen video and audio are passed over. False, for a lost sync
// byte or a packet that can't be assembled, fails the decoder.
bool TMJTracerDecoder::routeSourcePacket(const uint8_t* data) {
    const std::span<const uint8_t> bytes(data, sourcePacketByteLength);
    if (TMBTransportPacket::syncByteFromBytes(bytes) != TMBTransportPacket::syncByteValue) return false;
    const uint32_t pid = TMBTransportPacket::pidFromBytes(bytes);
    const bool isVideo = pid == videoPid_, isAudio = hasAudio() && pid == audioPid_;
    if (!isVideo && !isAudio) return true;
    TMBRef<TMBPesPacket>& assembling = isVideo ? assemblingVideo_ : assemblingAudio_;
    std::deque<PesEntry>& queue = isVideo ? videoQueue_ : audioQueue_;
    if (TMBTransportPacket::payloadUnitStartIndicatorFromBytes(bytes)) {
        // The start of a new packet is also the end of the one before, which matters for packets
        // that didn't report themselves complete.
        if (!finishAssembling(assembling, queue)) return false;
        assembling = TMBPesPacket::packetFromTransportPacketBytes(bytes, uint32_t(std::min<uint64_t>(packetNumber_, UINT32_MAX)));
        if (!assembling) return false;
    } else if (assembling) {
        if (TMBTransportPacket::payloadLengthFromBytes(bytes) == 0) return true;
        if (!assembling->appendTransportPacketBytes(bytes, uint32_t(std::min<uint64_t>(packetNumber_, UINT32_MAX)))) return false;
    } else {
        return true;  // the rest of a packet that started before the seek
    }
    // Bounds the memory one PES packet may take if its end never comes.
    if (assembling->pendingData().size() > (isVideo ? maximumVideoPesByteLength : maximumAudioPesByteLength)) return false;
    if (assembling->isComplete()) {
        // The number stored is that of the source packet that completed the PES packet, not the
        // one it began in.
        queue.push_back({assembling, packetNumber_});
        assembling = nullptr;
    }
    return true;
}

bool TMJTracerDecoder::finishAssembling(TMBRef<TMBPesPacket>& assembling, std::deque<PesEntry>& queue) {
    if (!assembling) return true;
    // Moved out first, so the slot is empty for the next packet even when finishing this one
    // fails.
    TMBRef<TMBPesPacket> packet = std::move(assembling);
    assembling = nullptr;
    if (!packet->appendTransportPacketBytes({}, 0)) return false;
    queue.push_back({packet, packetNumber_});
    return true;
}

// No further start will close the last packets, so both are finished here.
void TMJTracerDecoder::finishAtEndOfData() {
    endOfData_ = true;
    if (!finishAssembling(assemblingVideo_, videoQueue_) || !finishAssembling(assemblingAudio_, audioQueue_)) fail();
}

// Decoding.

void TMJTracerDecoder::decodePending(const PesEntry& entry) {
    const std::span<const uint8_t> payload = entry.packet->payloadData();
    // av_new_packet adds the zeroed padding that FFmpeg's bitstream readers need past the end; the
    // PES payload itself can't promise that.
    if (av_new_packet(packet_, int(payload.size())) < 0) return fail();
    std::memcpy(packet_->data, payload.data(), payload.size());
    packet_->pts = entry.packet->ptsFlag() ? int64_t(entry.packet->pts()) : AV_NOPTS_VALUE;
    // A PES packet without a decoding time is decoded at its presentation time.
    packet_->dts = entry.packet->dtsFlag() ? int64_t(entry.packet->dts()) : packet_->pts;
    const bool decoded = entry.packet->streamPid() == videoPid_ ? decodeVideoPacket(packet_, entry.packetNumber) : decodeAudioPacket(packet_);
    av_packet_unref(packet_);
    if (!decoded) fail();
}

bool TMJTracerDecoder::decodeVideoPacket(AVPacket* packet, uint64_t packetNumber) {
    // Before the frame asked for, pictures no other picture refers to are not decoded.
    const uint32_t desired = desiredFrameIndex_;
    // A time stamp before the presentation counts as frame 0, so it is skipped only when a later
    // frame is wanted. With frame 48 desired, a packet for frame 40 is decoded only if other
    // pictures refer to it.
    const bool isBeforeDesired =
        packet->pts != AV_NOPTS_VALUE && desired != notFound && frameIndexForPts(uint64_t(packet->pts)).value_or(0) < desired;
    videoContext_->skip_frame = isBeforeDesired ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    // Pictures leave the codec later than their packets and in display order, so the packet number
    // is kept by pts for queuePicture to find.
    if (packet->pts != AV_NOPTS_VALUE) packetNumbersByPts_[packet->pts] = packetNumber;
    const int sent = avcodec_send_packet(videoContext_, packet);
    // A damaged packet the codec refuses is skipped like a player skips it; the codec goes on.
    if (sent < 0 && sent != AVERROR_INVALIDDATA) return false;
    return receiveVideoFrames();
}

// A null packet makes the codec give out the pictures it still holds back. Afterwards it takes no
// input until flushed, hence the flush at the end.
void TMJTracerDecoder::drainVideo() {
    videoDrained_ = true;
    if (avcodec_send_packet(videoContext_, nullptr) < 0 || !receiveVideoFrames()) return;
    avcodec_flush_buffers(videoContext_);
}

// Takes pictures until the codec wants more input. Emptying it each time means the next send isn't
// refused for lack of room, which decodeVideoPacket would treat as a failure.
bool TMJTracerDecoder::receiveVideoFrames() {
    for (;;) {
        const int received = avcodec_receive_frame(videoContext_, frame_);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
        if (received == AVERROR_INVALIDDATA) continue;
        if (received < 0) return false;
        queuePicture(*frame_);
        av_frame_unref(frame_);
    }
}

// Records progress for each decoded picture, but scales and queues only those from the desired
// frame on. Runs on the worker; only the final push holds the lock, so scaling never blocks the
// main thread.
void TMJTracerDecoder::queuePicture(const AVFrame& frame) {
    const int64_t pts = frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE || pts < 0) return;
    uint64_t packetNumber = packetNumber_;
    if (auto found = packetNumbersByPts_.find(pts); found != packetNumbersByPts_.end()) packetNumber = found->second;
    // Removes this entry and all earlier ones: with 3750, 7500 and 11250 stored, a picture at 7500
    // leaves only 11250. Entries of skipped pictures would otherwise pile up.
    packetNumbersByPts_.erase(packetNumbersByPts_.begin(), packetNumbersByPts_.upper_bound(pts));
    // Updated before the early return below, so pictures that are decoded but not shown still
    // count towards reaching the desired frame.
    lastProducedPts_ = std::max(lastProducedPts_.value_or(0), uint64_t(pts));
    currentIsPrimed_ = true;
    // Only pictures from the frame asked for on are scaled and queued: earlier ones are never shown.
    const std::optional<uint32_t> index = frameIndexForPts(uint64_t(pts));
    const uint32_t desired = desiredFrameIndex_;
    if (!index || (desired != notFound && *index < desired)) return;
    uint32_t width, height;
    getCurrentFrameSize(&width, &height);
    // Keeps the existing scaler while sizes and format stay the same and builds a new one when
    // they change.
    scaler_ = sws_getCachedContext(scaler_, frame.width, frame.height, AVPixelFormat(frame.format), int(width), int(height),
                                   AV_PIX_FMT_RGBA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) return fail();
    if (frame.colorspace != AVCOL_SPC_UNSPECIFIED) {
        const int* coefficients = sws_getCoefficients(frame.colorspace);
        // Uses the frame's own colour matrix and range with full-range output. The last three
        // values are neutral: brightness 0, and contrast and saturation of 1.0 in 16.16 fixed
        // point.
        sws_setColorspaceDetails(scaler_, coefficients, frame.color_range == AVCOL_RANGE_JPEG, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 0, 1 << 16, 1 << 16);
    }
    auto imageRep = std::make_shared<TMJTracerDemuxerImageRep>(width, height);
    uint8_t* planes[4] = {imageRep->mutablePixelData(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(imageRep->bytesPerRow()), 0, 0, 0};
    sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, planes, strides);
    {
        std::lock_guard<std::mutex> hold(lock_);
        pictureQueue_.push_back({std::move(imageRep), uint64_t(pts), packetNumber});
        // Changes with each queued picture, which is what waitForFrameImageRep watches for.
        ++pictureGeneration_;
    }
    pictureSignal_.notify_all();
}

// Audio.

bool TMJTracerDecoder::decodeAudioPacket(AVPacket* packet) {
    // Starting time for decoded frames that carry no time stamp of their own.
    if (packet->pts != AV_NOPTS_VALUE) nextAudioPts_ = uint64_t(packet->pts);
    const int sent = avcodec_send_packet(audioContext_, packet);
    if (sent < 0 && sent != AVERROR_INVALIDDATA) return false;
    for (;;) {
        const int received = avcodec_receive_frame(audioContext_, frame_);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
        if (received == AVERROR_INVALIDDATA) continue;
        if (received < 0) return false;
        const bool appended = appendAudioFrame(*frame_);
        av_frame_unref(frame_);
        if (!appended) return false;
        // Passed on after each frame, so full buffers reach the sink and stale ones become free
        // before the next frame needs room.
        enqueueAudioBuffers(false);
    }
    return true;
}

// Converts one decoded frame to interleaved 16-bit samples and spreads it over the buffers. Rate
// and channel count must match what the sink was opened with; only the sample format may change,
// and that rebuilds the resampler.
bool TMJTracerDecoder::appendAudioFrame(const AVFrame& frame) {
    const int rate = audioContext_->sample_rate, channels = audioContext_->ch_layout.nb_channels;
    if (frame.sample_rate != rate || frame.ch_layout.nb_channels != channels || frame.nb_samples <= 0) return false;
    if (!resampler_ || resamplerFormat_ != frame.format) {
        swr_free(&resampler_);
        AVChannelLayout layout{};
        if (av_channel_layout_copy(&layout, &frame.ch_layout) < 0) return false;
        const int allocated = swr_alloc_set_opts2(&resampler_, &layout, AV_SAMPLE_FMT_S16, rate, &layout, AVSampleFormat(frame.format), rate, 0, nullptr);
        av_channel_layout_uninit(&layout);
        if (allocated < 0 || swr_init(resampler_) < 0) return false;
        resamplerFormat_ = frame.format;
    }
    audioSamples_.resize(std::size_t(frame.nb_samples) * channels);
    uint8_t* output[1] = {reinterpret_cast<uint8_t*>(audioSamples_.data())};
    const int converted = swr_convert(resampler_, output, frame.nb_samples, const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    if (converted < 0) return false;
    const uint64_t pts = frame.pts != AV_NOPTS_VALUE ? uint64_t(frame.pts) : nextAudioPts_.value_or(0);
    // Running time for a next frame without a stamp: 1536 samples at 48000 Hz move it on by 2880
    // ticks.
    nextAudioPts_ = pts + uint64_t(converted) * 90000 / uint64_t(rate);
    uint32_t done = 0;
    while (done < uint32_t(converted)) {
        // Goes on filling the newest buffer, so a frame can span two. At 48000 Hz a buffer holds
        // 4800 samples: after three frames of 1536, the fourth puts 192 into it and 1344 into the
        // next, whose time is 360 ticks later.
        std::shared_ptr<TMJTracerAudioBuffer> buffer = filledAudioBuffers_.empty() || filledAudioBuffers_.back()->isFull() ? nullptr
                                                                                                                          : filledAudioBuffers_.back();
        if (!buffer) {
            if (!freeAudioBuffers_.empty()) {
                buffer = freeAudioBuffers_.front();
                freeAudioBuffers_.pop_front();
            } else if (audioBufferCount_ < maximumAudioBuffers) {
                buffer = std::make_shared<TMJTracerAudioBuffer>(uint32_t(rate / 10), uint32_t(channels));
                ++audioBufferCount_;
            } else {
                return false;  // every buffer is in use
            }
            filledAudioBuffers_.push_back(buffer);
        }
        done += buffer->appendFrames(audioSamples_.data() + std::size_t(done) * channels, uint32_t(converted) - done,
                                     pts + uint64_t(done) * 90000 / uint64_t(rate), uint32_t(rate));
    }
    return true;
}

// Recycles buffers that are too old, then hands filled ones to the sink, which holds two at most.
// Before playback has started only full buffers go, unless priming allows a partly filled one.
void TMJTracerDecoder::enqueueAudioBuffers(bool priming) {
    const uint64_t interval = framesInTicks(1, timing_.frameRate());
    while (!filledAudioBuffers_.empty()) {
        std::shared_ptr<TMJTracerAudioBuffer> buffer = filledAudioBuffers_.front();
        // One frame of tolerance keeps audio that ends just before the desired picture.
        if (buffer->lastPts() + interval < desiredPts_) {  // stale: played before the frame asked for
            filledAudioBuffers_.pop_front();
            buffer->clear();
            freeAudioBuffers_.push_back(buffer);
            continue;
        }
        if (queuedAudioBuffers_ > 1 || (!audioStarted_ && !priming && !buffer->isFull())) break;
        std::optional<uint64_t> startTime;
        // Only a running sink with nothing queued needs an explicit start: now, or later by the
        // gap to the desired time. A buffer starting 9000 ticks after it begins 4800 samples from
        // now at 48000 Hz. In all other cases no time is given.
        if (audioStarted_ && queuedAudioBuffers_ == 0) {
            const uint64_t rate = uint64_t(audioContext_->sample_rate);
            startTime = audioSink_->currentSampleTime() +
                        (buffer->firstPts() > desiredPts_ ? (buffer->firstPts() - desiredPts_) * rate / 90000 : 0);
        }
        filledAudioBuffers_.pop_front();
        ++queuedAudioBuffers_;
        // A refused buffer goes back to the front, so the order is kept and it is tried again on
        // the next call.
        if (!audioSink_->enqueue(buffer, startTime)) {
            --queuedAudioBuffers_;
            filledAudioBuffers_.push_front(buffer);
            break;
        }
    }
}

// Recycles a buffer the sink has finished with and sends the next one while playback runs. If no
// buffer was free before, a decoding step is scheduled as well.
void TMJTracerDecoder::audioBufferDone(const std::shared_ptr<TMJTracerAudioBuffer>& buffer) {
    buffer->clear();
    const bool wasEmpty = freeAudioBuffers_.empty();
    freeAudioBuffers_.push_front(buffer);
    if (queuedAudioBuffers_ > 0) --queuedAudioBuffers_;
    if (audioStarted_) enqueueAudioBuffers(false);
    if (wasEmpty) scheduleDecodeOnce();
}

void TMJTracerDecoder::discardFilledAudioBuffers() {
    for (const std::shared_ptr<TMJTracerAudioBuffer>& buffer : filledAudioBuffers_) {
        buffer->clear();
        freeAudioBuffers_.push_back(buffer);
    }
    filledAudioBuffers_.clear();
}

// Opens the sink with the codec's rate and channel count; a sink that won't open fails the
// decoder.
void TMJTracerDecoder::initializeAudio() {
    if (!hasAudio()) return;
    audioSamples_.reserve(192000 / sizeof(int16_t));
    const TMJTracerAudioFormat format{uint32_t(audioContext_->sample_rate), uint32_t(audioContext_->ch_layout.nb_channels)};
    // The sink's completions come back as requests of this thread.
    if (!audioSink_->open(format, [this](const std::shared_ptr<TMJTracerAudioBuffer>& buffer) {
            // The audio queues and counters have no lock, so a completion must be passed to the
            // worker and not handled on the thread it arrives on.
            thread_->perform([this, buffer] { audioBufferDone(buffer); });
        }))
        fail();
}

void TMJTracerDecoder::terminateAudio() {
    if (!hasAudio()) return;
    // Cleared before the sink stops, so that a completion caused by stopping doesn't send it new
    // buffers.
    audioStarted_ = false;
    audioSink_->stop();
    audioSink_->close();
    freeAudioBuffers_.clear();
    filledAudioBuffers_.clear();
}

// Fills the sink before starting it. audioStarted_ stays false meanwhile, so these buffers are
// queued without a start time and a partly filled one is accepted.
void TMJTracerDecoder::startAudio() {
    audioStarted_ = false;
    enqueueAudioBuffers(true);
    if (!audioSink_->start()) return fail();
    audioStarted_ = true;
}

// Buffers not yet handed over are emptied and returned, so a later start doesn't play old sound.
void TMJTracerDecoder::stopAudio() {
    audioStarted_ = false;
    audioSink_->stop();
    discardFilledAudioBuffers();
}

// Packet scans.

std::optional<uint64_t> TMJTracerDecoder::scanPts(uint64_t packetNumber, bool reversing) {
    uint8_t bytes[sourcePacketByteLength];
    const uint64_t first = timing_.presentationInPacket(), end = std::min(timing_.presentationOutPacket(), dataPacketCount_);
    // Going back past packet 0 wraps the unsigned number to its maximum, which fails the test
    // against end and stops the loop.
    for (uint64_t packet = packetNumber; packet >= first && packet < end; reversing ? --packet : ++packet) {
        if (!dataProducer_->produceDataInBuffer(bytes, sourcePacketByteLength, packet * sourcePacketByteLength)) return std::nullopt;
        const std::span<const uint8_t> span(bytes, sourcePacketByteLength);
        if (TMBTransportPacket::syncByteFromBytes(span) != TMBTransportPacket::syncByteValue ||
            TMBTransportPacket::pidFromBytes(span) != videoPid_ || !TMBTransportPacket::payloadUnitStartIndicatorFromBytes(span))
            continue;
        const TMBRef<TMBPesPacket> pes = TMBPesPacket::packetFromTransportPacketBytes(span, uint32_t(std::min<uint64_t>(packet, UINT32_MAX)));
        if (pes && pes->ptsFlag()) return pes->pts();
    }
    return std::nullopt;
}
