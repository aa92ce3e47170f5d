#pragma once
// The checks every undoable commit of a job runs on the whole disc: button command lists that grew
// beyond their original length (button commands are patched into the stream in place) and play items
// whose repeat count their clip cannot carry. Each problem becomes a permanent reportable error.
#include <cstdint>
#include <string>

class TMJAuthoringInfo;
class TMJModel;
class TMDPlayitem;
class TMJCommandSetEditor;

class TMJCommitChecks {
public:
    // A repeated clip's segments must hold at least this many bytes (629145.6 off BD media).
    static constexpr uint64_t minimumRepeatSegmentBytes = 524288;
    static constexpr uint32_t maximumRepeatClipSectorsBD = 640000;
    static constexpr uint32_t maximumRepeatClipSectors = 128000;
    // A repeated play item spans at least 3 seconds (45 kHz ticks).
    static constexpr uint32_t minimumRepeatTicks = 135000;

    TMJCommitChecks(TMJAuthoringInfo& info, TMJModel& model) : info_(info), model_(model) {}

    void checkCommandLengths();
    // The problem of a button whose command list grew beyond the original one, naming the button.
    static std::string buttonCommandsTooLongText(const TMJCommandSetEditor& editor);
    void checkRepeatCounts();

private:
    void checkButtonCommandLength(const TMJCommandSetEditor& editor);
    bool isEligibleToRepeat(const TMDPlayitem& playitem) const;
    void checkRepeatedClip(uint32_t clipNumber, uint64_t playitemNumber, uint32_t playlistNumber);
    bool isSegmentTooSmall(uint32_t sectorLength) const;
    void addError(const std::string& text);

    TMJAuthoringInfo& info_;
    TMJModel& model_;
};
