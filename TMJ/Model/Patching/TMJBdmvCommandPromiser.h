#pragma once
// Promiser of a clip's stream file with the job's menu edits patched in place: the commands of every
// edited button (padded with no-operation commands to the original count) and the menu type byte of
// every epoch the job has an editor for overwrite the stream file bytes that held them, so nothing
// changes length. Not persistent: outputs set it on their copy of the volume.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TMBError.h"
#include "TMBObject.h"
#include "TMBRef.h"
#include "TMBSourceFile.h"
#include "TMBVirtualUDFPromiserProtocol.h"
#include "TMDCommand.h"
#include "TMJBdmvCommandPromiserRange.h"

class TMJModel;
class TMJCommandSetEditor;
class TMJMenuEpochEditor;

class TMJBdmvCommandPromiser : public TMBObject, public TMBVirtualUDFPromiserProtocol {
public:
    // promiserWithClipNumber:sourceFile:inModel: the promiser of the clip's stream file, `fileName`
    // naming it in errors. Null with an error when an edited button holds more commands than its stream
    // has room for (naming the button), or when a recorded place does not fit the file (a damaged job).
    static TMBRef<TMJBdmvCommandPromiser> promiserWithClipNumber(uint32_t clipNumber, TMBRef<TMBSourceFile> sourceFile,
                                                                 const TMJModel& model, const std::string& fileName,
                                                                 TMBErrorRef* error);

    // Reads the source file at every place the promiser overwrites and checks that it still holds what
    // the job read there (the job's digest covers only the head of a stream file). False with an error
    // naming the file and the offset of the first place that changed.
    bool verifySourceBytes(TMBErrorRef* error) const;

    const TMBRef<TMBSourceFile>& sourceFile() const { return sourceFile_; }
    // Sorted by stream file position; no two overlap.
    const std::vector<TMJBdmvCommandPromiserRange>& commandRanges() const { return commandRanges_; }

    bool hasDataProducerContext() const override { return true; }
    // A fresh producer of the source file and the range index the next search starts at; none when the
    // source file gives no producer.
    TMBValue dataProducerContext() override;
    bool produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer* dataProducer) override;
    // The source file's byte length when the promiser was made.
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer* dataProducer) override;

    std::string className() const override { return "TMJBdmvCommandPromiser"; }

private:
    // What the source holds where the promiser writes: a button's original commands over its stretches,
    // or a menu type byte.
    struct Expectation {
        std::vector<TMBRange64> stretches;
        std::vector<TMDCommandRef> commands;
        std::optional<uint8_t> byte;
    };
    class ProductionContext;

    TMJBdmvCommandPromiser(TMBRef<TMBSourceFile> sourceFile, std::string fileName)
        : sourceFile_(std::move(sourceFile)), byteLength_(sourceFile_->byteLength()), fileName_(std::move(fileName)) {}

    bool addButton(const TMJCommandSetEditor& editor, TMBErrorRef* error);
    bool addMenuType(const TMJMenuEpochEditor& editor, TMBErrorRef* error);
    // Stretches that lie inside the file and add up to the data's length; else an error naming the place.
    bool acceptsStretches(const std::vector<TMBRange64>& stretches, uint64_t dataLength, TMBErrorRef* error) const;
    bool sortRanges(TMBErrorRef* error);
    bool refusePlace(uint64_t offset, TMBErrorRef* error) const;
    bool verifyExpectation(TMBDataProducer& source, const Expectation& expectation, TMBErrorRef* error) const;

    TMBRef<TMBSourceFile> sourceFile_;
    uint64_t byteLength_;
    std::string fileName_;
    std::vector<TMJBdmvCommandPromiserRange> commandRanges_;
    std::vector<Expectation> expectations_;
};
