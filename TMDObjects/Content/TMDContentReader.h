#pragma once
// The reading sequence that content loading and the content digest share, so that both accept
// exactly the same directories: index.bdmv, MovieObject.bdmv, every playlist file, then every clip
// information file followed by the head of its stream file. Every byte read goes into the SHA-1
// context; subclasses build objects from the bytes.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "TMBError.h"

struct evp_md_ctx_st;
class TMBProgress;
class TMBSourceNode;
class TMBSourceVolume;

class TMDContentReader {
public:
    static constexpr const char* bdmvPath = "/BDMV";
    static constexpr const char* playlistPath = "/BDMV/PLAYLIST";
    static constexpr const char* clipInfoPath = "/BDMV/CLIPINF";
    static constexpr const char* streamPath = "/BDMV/STREAM";
    static constexpr const char* indexFileName = "index.bdmv";
    static constexpr const char* movieObjectFileName = "MovieObject.bdmv";

    TMDContentReader(TMBSourceVolume& sourceVolume, evp_md_ctx_st* shaContext, TMBProgress* progress)
        : sourceVolume_(sourceVolume), shaContext_(shaContext), progress_(progress) {}
    virtual ~TMDContentReader() = default;

    // Reads the whole sequence; false with an error naming the file when one is missing, misnamed,
    // unreadable or refused by a subclass, or when the progress asks to cancel.
    bool read(TMBErrorRef* error);
    // Reads the whole sequence like read() but goes on past a file that is missing, misnamed,
    // unreadable or refused, adding each problem to `problems` (one line naming the file). False
    // only when the progress asks to cancel.
    bool readCollectingProblems(std::vector<std::string>& problems, TMBErrorRef* error);

    // "BDMV/PLAYLIST/00001.mpls": how messages name a file of the volume.
    static std::string displayPath(const std::string& directoryPath, const std::string& fileName);

protected:
    // Called with each file's bytes; a subclass that refuses them answers false with an error.
    virtual bool readIndexFile(std::span<const uint8_t> data, TMBErrorRef* error) { return true; }
    virtual bool readMovieObjectFile(std::span<const uint8_t> data, TMBErrorRef* error) { return true; }
    virtual bool readPlaylistFile(uint32_t fileNumber, const std::string& path, std::span<const uint8_t> data,
                                  TMBErrorRef* error) { return true; }
    virtual bool readClipInfoFile(uint32_t clipNumber, const std::string& path, std::span<const uint8_t> data,
                                  TMBErrorRef* error) { return true; }

private:
    bool readSequence(TMBErrorRef* error);
    bool readNumberedFiles(const char* directoryPath, const char* extension, bool isClipInfo, TMBErrorRef* error);
    bool readNumberedFile(TMBSourceNode& node, const std::string& path, uint32_t number, bool isClipInfo, TMBErrorRef* error);
    bool readStreamHead(uint32_t clipNumber, TMBErrorRef* error);
    // After a step failed with the error: false to stop, or, while collecting problems, true to go on
    // with the problem noted (never after a cancellation).
    bool goesOnAfterProblem(TMBErrorRef* error);

    TMBSourceVolume& sourceVolume_;
    evp_md_ctx_st* shaContext_;
    TMBProgress* progress_;
    std::vector<std::string>* problems_ = nullptr;
};
