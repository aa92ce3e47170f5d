#pragma once
// Burning a job's output volume onto the medium of a drive: the volume's data producer feeds a libburn
// track (through TMJBurnSource and its fifo) written as one closed session from sector 0; progress
// counts the sectors written, a cancellation stops the drive and tells how far it got, and the written
// sectors are read back and their SHA-1 compared with the volume's. Runs as a background progress
// operation that holds the job model, the volume and the drive until it ends.
#include <cstdint>
#include <memory>
#include <string>

#include "TMBError.h"
#include "TMBProgress.h"
#include "TMBProgressController.h"
#include "TMBProgressOwner.h"
#include "TMBVirtualUDFVolume.h"
#include "TMJBurnReadBackProducer.h"
#include "TMJDiscImageWriter.h"

class TMJBurnDrive;
class TMJModel;

class TMJDiscBurn {
public:
    // The read-back of the verification for a drive; the drive's own reading when not given.
    using ReadBackFactory = std::function<TMJBurnReadBackProducer::ReadBack(TMJBurnDrive& drive)>;
    struct Options {
        bool verify = true;
        ReadBackFactory readBack = {};
    };
    // How far a burn got (also after a failure or a cancellation).
    struct Outcome {
        uint32_t sectors = 0;         // the volume's
        uint32_t sectorsWritten = 0;  // as the drive last reported
        bool verified = false;
        std::string verifiedDigest;  // the SHA-1 read back, in hex, once verified
    };

    // The work of the operation on the calling thread: false with the error (the cancel error when
    // cancelled); the outcome says how far it got.
    static bool burnVolume(TMJModel& model, TMBVirtualUDFVolume& volume, TMJBurnDrive& drive, const Options& options,
                           TMBProgress* progress, Outcome& outcome, TMBErrorRef* error);

    // Starts the burn as a background operation named after the drive (main thread) and answers its
    // group (null with an error when it cannot start). The outcome is filled in before the completion.
    static TMBRef<TMBProgressController> startBurn(const TMBRef<TMJModel>& model, const TMBRef<TMBVirtualUDFVolume>& volume,
                                                   const std::shared_ptr<TMJBurnDrive>& drive, const Options& options,
                                                   const std::shared_ptr<Outcome>& outcome, const TMBProgressOwner& owner,
                                                   TMBProgress::Completion completion, TMBErrorRef* error);

    // What a burn that stopped early left on the medium, in words: "“stdio:/x” holds the first 416 of
    // 9766 sectors, no complete volume: burn it again to replace them."
    static std::string leftover(const TMJBurnDrive& drive, const Outcome& outcome);

private:
    // Writes the producer's bytes as the drive's one track; polls the drive for progress and cancel.
    static bool writeTrack(TMJBurnDrive& drive, TMBDataProducer& producer, const TMJDiscImageWriter::Hooks& hooks,
                           TMBProgress* progress, Outcome& outcome, TMBErrorRef* error);
};
