#pragma once
// The decoder of one clip for the tracer's player: finds the picture of a frame of the presentation by
// seeking through the clip's entry point map, demultiplexes the clip's source packets and decodes
// video and audio with FFmpeg on a worker thread of its own, scales pictures to RGBA at the player's
// size and plays the audio into an audio sink in step with the frames asked for. The clip's bytes come
// from a data producer, never from a file directly. All requests come from the main thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "TMBDataProducer.h"
#include "TMBRef.h"
#include "TMJTracerAudioSink.h"
#include "TMJTracerClipTiming.h"
#include "TMJTracerDemuxerImageRep.h"

class TMBPesPacket;
class TMDClipAudioStream;
class TMDClipInfoFile;
class TMDClipVideoStream;
class TMDEntryPointMap;
class TMJTracerDecoderInput;
class TMJTracerDecoderThread;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

class TMJTracerDecoder {
public:
    static constexpr uint32_t notFound = 0x7FFFFFFF;
    static constexpr uint32_t sourcePacketByteLength = 192;
    static constexpr uint32_t readBufferByteLength = 6144;
    // Decoding runs at most this many frames ahead of the frame asked for.
    static constexpr uint32_t framesAhead = 6;
    // Frames decoded past the limit while the frame asked for has not come out of the codec yet
    // (reordering and frame threads hold pictures back).
    static constexpr uint32_t catchUpFrames = 24;
    static constexpr std::size_t maximumQueuedPesPackets = 200;
    static constexpr std::size_t maximumAudioBuffers = 100;
    // A PES packet without length that grows past this is a decode error.
    static constexpr std::size_t maximumVideoPesByteLength = 8u << 20;
    static constexpr std::size_t maximumAudioPesByteLength = 1u << 20;

    // None when the decoder cannot be set up (no STC sequence or entry point map, the data not
    // recognised, no video decoder). A null audio stream, or one that cannot be decoded, leaves the
    // decoder without audio; a null sink gets the null sink.
    static std::shared_ptr<TMJTracerDecoder> decoderWithClipInfo(const TMBRef<TMDClipInfoFile>& clipInfo,
                                                                 const TMBRef<TMDClipVideoStream>& videoStream,
                                                                 const TMBRef<TMDClipAudioStream>& audioStream, uint32_t stcID,
                                                                 TMBRef<TMBDataProducer> dataProducer,
                                                                 std::shared_ptr<TMJTracerAudioSink> audioSink = nullptr);
    ~TMJTracerDecoder();
    TMJTracerDecoder(const TMJTracerDecoder&) = delete;
    TMJTracerDecoder& operator=(const TMJTracerDecoder&) = delete;

    // Users (decoder infos) take and give back the decoder; the last one to give it back ends the
    // worker and frees the codecs.
    void retainResources();
    void releaseResources();
    uint32_t resourceUsage() const { return resourceUsage_; }

    // The picture of a presentation frame (clamped to the last frame) and its packet number, or the
    // latest earlier picture while decoding catches up, or null (none yet, or an error).
    std::shared_ptr<const TMJTracerDemuxerImageRep> frameImageRepWithFrameIndex(uint32_t frameIndex, uint64_t* packetNumber);
    // Asks for the frame and waits until its picture is there; null when the decoder fails or runs out
    // of data without it.
    std::shared_ptr<const TMJTracerDemuxerImageRep> waitForFrameImageRep(uint32_t frameIndex, uint64_t* packetNumber);
    // The frame shown at a source packet of the clip: searched backward (reversing) or forward for the
    // next video PES packet start and its PTS.
    uint32_t frameIndexWithPacketNumber(uint64_t packetNumber, bool reversing);

    void startPlayingAudio();
    void stopPlayingAudio();
    bool hasAudio() const { return audioContext_ != nullptr; }

    // The size the player wants: pictures are scaled down to fit it, keeping the aspect, never up.
    void setCurrentFrameSize(uint32_t width, uint32_t height);
    void getCurrentFrameSize(uint32_t* width, uint32_t* height) const;

    bool currentError() const { return currentError_; }
    bool currentIsPrimed() const { return currentIsPrimed_; }
    uint32_t currentFrameIndex() const { return currentFrameIndex_; }
    // The PTS of the current frame's picture (0 without one).
    uint64_t currentFramePts() const { return currentFramePts_; }
    const TMJTracerClipTiming& timing() const { return timing_; }
    uint64_t decoderDataPacketCount() const { return dataPacketCount_; }
    const TMBRef<TMDClipInfoFile>& clipInfo() const { return clipInfo_; }

    // The frame index of a picture's PTS; none for a PTS before the presentation.
    std::optional<uint32_t> frameIndexForPts(uint64_t pts) const;
    // The PTS a frame index starts at.
    uint64_t ptsForFrameIndex(uint32_t frameIndex) const;
    // The PTS range from the last usable entry point at or before the PTS to the next one, and the
    // entry point's packet number; none before the presentation or without a usable entry point.
    std::optional<std::pair<uint64_t, uint64_t>> finePointerRangeForPts(uint64_t pts, uint64_t* packetNumber) const;

    TMJTracerDecoder(TMBRef<TMDClipInfoFile> clipInfo, TMJTracerClipTiming timing, TMBRef<TMBDataProducer> dataProducer,
                     std::shared_ptr<TMJTracerAudioSink> audioSink);

private:
    struct Picture {
        std::shared_ptr<const TMJTracerDemuxerImageRep> imageRep;
        uint64_t pts = 0;
        uint64_t packetNumber = 0;
    };
    struct PesEntry {
        TMBRef<TMBPesPacket> packet;
        uint64_t packetNumber = 0;
    };
    using PtsRange = std::pair<uint64_t, uint64_t>;

    bool setUp(const TMDClipVideoStream& videoStream, const TMDClipAudioStream* audioStream);
    bool openVideo(const TMDClipVideoStream& videoStream);
    bool openAudio(const TMDClipAudioStream& audioStream);
    void freeResources();

    // Main thread.
    std::shared_ptr<const TMJTracerDemuxerImageRep> nextFrameImageRep(uint64_t* packetNumber);
    void requestDecoding();
    uint64_t pictureGeneration() const;
    bool seekForPts(uint64_t targetPts);

    // Worker thread.
    void initializeAudio();
    void terminateAudio();
    void restartAtPacketNumber(uint64_t packetNumber);
    void stop() { started_ = false; }
    void updateDesiredPts();
    void decodeOnce();
    void scheduleDecodeOnce();
    bool mayDecodeSide(const TMBPesPacket* newest, uint64_t limit) const;
    static const TMBPesPacket* newestPacket(const TMBRef<TMBPesPacket>& assembling, const std::deque<PesEntry>& queue);
    const PesEntry* candidate(const std::deque<PesEntry>& queue, uint64_t limit) const;
    void stall();
    bool readSourcePacket();
    bool routeSourcePacket(const uint8_t* bytes);
    bool finishAssembling(TMBRef<TMBPesPacket>& assembling, std::deque<PesEntry>& queue);
    void finishAtEndOfData();
    void decodePending(const PesEntry& entry);
    bool decodeVideoPacket(AVPacket* packet, uint64_t packetNumber);
    void drainVideo();
    bool receiveVideoFrames();
    void queuePicture(const AVFrame& frame);
    bool decodeAudioPacket(AVPacket* packet);
    bool appendAudioFrame(const AVFrame& frame);
    void enqueueAudioBuffers(bool priming);
    void audioBufferDone(const std::shared_ptr<TMJTracerAudioBuffer>& buffer);
    void discardFilledAudioBuffers();
    void startAudio();
    void stopAudio();
    void fail();
    void markIdleUnlessAsked();
    std::optional<uint64_t> scanPts(uint64_t packetNumber, bool reversing);

    // Set-up, then read-only.
    TMBRef<TMDClipInfoFile> clipInfo_;
    TMBRef<TMDEntryPointMap> entryPointMap_;
    TMJTracerClipTiming timing_;
    TMBRef<TMBDataProducer> dataProducer_;
    std::shared_ptr<TMJTracerAudioSink> audioSink_;
    uint64_t dataPacketCount_ = 0;
    uint32_t videoPid_ = 0, audioPid_ = notFound;
    std::unique_ptr<TMJTracerDecoderInput> input_;
    AVCodecContext* videoContext_ = nullptr;
    AVCodecContext* audioContext_ = nullptr;
    std::unique_ptr<TMJTracerDecoderThread> thread_;
    uint32_t resourceUsage_ = 0;

    // Main thread.
    uint32_t currentFrameIndex_ = notFound;
    uint64_t currentFramePts_ = 0;
    std::shared_ptr<const TMJTracerDemuxerImageRep> currentFrameImageRep_;
    uint64_t currentFramePacketNumber_ = 0;
    std::optional<uint64_t> lastPicturePts_;
    std::optional<PtsRange> currentRange_, nextRange_;

    // Shared: the picture queue, the output size and the idle flag under the lock; flags atomic.
    mutable std::mutex lock_;
    std::condition_variable pictureSignal_;
    std::deque<Picture> pictureQueue_;
    uint32_t outputWidth_ = 0, outputHeight_ = 0;
    bool isIdle_ = false;
    uint64_t pictureGeneration_ = 0;  // counts the pictures queued
    std::atomic<uint32_t> desiredFrameIndex_{notFound};
    std::atomic<bool> currentError_{false};
    std::atomic<bool> currentIsPrimed_{false};

    // Worker thread.
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    SwrContext* resampler_ = nullptr;
    int resamplerFormat_ = -1;
    bool started_ = false;
    bool decodeScheduled_ = false;
    bool endOfData_ = false;
    bool videoDrained_ = false;
    uint64_t desiredPts_ = 0;
    std::optional<uint64_t> lastProducedPts_;
    uint64_t readOffset_ = 0;
    std::vector<uint8_t> readBuffer_;
    std::size_t readPosition_ = 0;
    uint64_t packetNumber_ = 0;
    TMBRef<TMBPesPacket> assemblingVideo_, assemblingAudio_;
    std::deque<PesEntry> videoQueue_, audioQueue_;
    std::map<int64_t, uint64_t> packetNumbersByPts_;
    std::optional<uint64_t> nextAudioPts_;
    std::deque<std::shared_ptr<TMJTracerAudioBuffer>> freeAudioBuffers_, filledAudioBuffers_;
    std::size_t audioBufferCount_ = 0, queuedAudioBuffers_ = 0;
    bool audioStarted_ = false;
    std::vector<int16_t> audioSamples_;
};
