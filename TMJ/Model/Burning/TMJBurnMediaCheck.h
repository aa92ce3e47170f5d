#pragma once
// The checks a medium passes before anything is burned on it: it must be there, be a recordable BD or
// DVD (or a pseudo-medium), be blank or rewritable, hold the whole volume, and hold the layer break in
// its layer 0 where the break can be placed at all; a medium of another kind, layer count or size than
// the job's asks first. Also says in one sentence what the burn will do.
#include <cstdint>
#include <optional>
#include <string>

#include "TMJBurnMedia.h"

class TMJModel;
class TMBVirtualUDFVolume;

class TMJBurnMediaCheck {
public:
    // What the job asks of the medium.
    struct Job {
        std::string volumeIdentifier;
        bool isBDMedia = true;
        uint32_t layerCount = 1;
        uint32_t diameterCm = 12;
        uint32_t volumeSectors = 0;
        // The sector of the layer break when the volume changes layers before its end.
        std::optional<uint32_t> layerBreakSector;
    };
    enum class Verdict {
        proceed,  // the medium is what the job asks for
        ask,      // it differs from the job's media: burn only when the user says so
        refuse    // it cannot take the volume: nothing is written
    };
    struct Result {
        Verdict verdict = Verdict::proceed;
        std::string reason;  // why it asks or refuses
    };

    // The job's media settings and its output volume's size and layer break.
    static Job jobWithVolume(const TMJModel& model, TMBVirtualUDFVolume& volume);
    static Result checkMedia(const Job& job, const std::optional<TMJBurnMedia>& media, const std::string& device);
    // "Burn "VOLUME" (N sectors) to "DEVICE" (MEDIA, F free sectors), then read it back ...".
    static std::string plan(const Job& job, const TMJBurnMedia& media, const std::string& device, bool verify);

private:
    static Result refusal(std::string reason) { return {Verdict::refuse, std::move(reason)}; }
    static std::optional<Result> refusalOfLayerBreak(const Job& job, const TMJBurnMedia& media, const std::string& device);
    static std::string jobMediaSummary(const Job& job);
};
