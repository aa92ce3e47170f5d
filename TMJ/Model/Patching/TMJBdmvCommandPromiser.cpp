/*
 * Overlays edited button commands and menu type bytes on the bytes of a stream file as they are
 * read. The factory gathers one clip's edits from the model, turns each into ranges with
 * replacement data plus an expectation of what the source holds there, and sorts the ranges. A
 * read fetches the source bytes through the reader's own context, then lets the overlapping ranges
 * overwrite them. verifySourceBytes is a separate pass that compares the expectations with the
 * source.
 */
#include "TMJBdmvCommandPromiser.h"

#include <algorithm>

#include "TMBShared.h"
#include "TMDIGEpoch.h"
#include "TMJChangeToken.h"
#include "TMJCommandSetEditor.h"
#include "TMJCommitChecks.h"
#include "TMJMenuEpochEditor.h"
#include "TMJModel.h"
#include "TMJStrings.h"

namespace {
constexpr uint8_t popUpModelBit = 0x40;

// The menu type byte with bit 6 saying pop-up, every other bit as read; a multiplexed menu's byte
// stays as read (its type cannot change).
uint8_t menuTypeByte(uint8_t sourceByte, uint32_t menuType) {
    // Only bit 6 moves: 0x81 becomes 0xC1 for a pop-up menu, and 0xC1 becomes 0x81 for an
    // always-on one.
    if (menuType == TMDIGEpoch::popUpMenu) return sourceByte | popUpModelBit;
    if (menuType == TMDIGEpoch::alwaysOnMenu) return sourceByte & ~popUpModelBit;
    return sourceByte;
}

// Integer division drops the part of the number below the clip. Without a stream number the result
// is empty, which compares unequal to every clip number, so the factory passes that edit over.
std::optional<uint32_t> clipOfStreamNumber(std::optional<uint64_t> streamNumber) {
    if (!streamNumber) return std::nullopt;
    return static_cast<uint32_t>(*streamNumber / TMJChangeToken::pidsPerClip);
}
}  // namespace

// The state each byte producer of the file carries: its own producer of the source file and where the
// search for the ranges of its next request starts.
class TMJBdmvCommandPromiser::ProductionContext : public TMBObject {
public:
    explicit ProductionContext(TMBRef<TMBDataProducer> transportDataProducer)
        : transportDataProducer(std::move(transportDataProducer)) {}
    std::string className() const override { return "TMJBdmvCommandPromiserContext"; }

    TMBRef<TMBDataProducer> transportDataProducer;
    std::size_t rangeIndex = 0;
};

TMBRef<TMJBdmvCommandPromiser> TMJBdmvCommandPromiser::promiserWithClipNumber(uint32_t clipNumber, TMBRef<TMBSourceFile> sourceFile,
                                                                              const TMJModel& model, const std::string& fileName,
                                                                              TMBErrorRef* error) {
    if (!sourceFile) return nullptr;
    TMBRef<TMJBdmvCommandPromiser> promiser(new TMJBdmvCommandPromiser(std::move(sourceFile), fileName));
    for (const TMBRef<TMJCommandSetEditor>& editor : model.bdmvCommandSetEditors()) {
        if (!editor->button() || !editor->hasBeenEdited() || clipOfStreamNumber(editor->buttonStreamNumber()) != clipNumber) continue;
        if (!promiser->addButton(*editor, error)) return nullptr;
    }
    for (const TMBRef<TMJMenuEpochEditor>& editor : model.bdmvMenuEpochEditors()) {
        TMJChangeTokenRef token = editor->epochChangeToken();
        // An epoch with no recorded place for its type byte has nothing to overwrite.
        if (!token || editor->epoch()->menuTypeSourceRange().isNone()) continue;
        if (clipOfStreamNumber(token->changeNumber()) != clipNumber) continue;
        if (!promiser->addMenuType(*editor, error)) return nullptr;
    }
    if (!promiser->sortRanges(error)) return nullptr;
    return promiser;
}

bool TMJBdmvCommandPromiser::addButton(const TMJCommandSetEditor& editor, TMBErrorRef* error) {
    const std::vector<TMDCommandRef> commands = editor.commands();
    Expectation expectation{editor.button()->commandSourceRangeList(), editor.originalCommands().vector(), std::nullopt};
    if (commands.size() > expectation.commands.size())
        return TMBShared::returnError(error, TMJCommitChecks::buttonCommandsTooLongText(editor));
    // The data is sized by the original commands, not the edited ones: 3 edited commands over 5
    // originals leave slots 3 and 4 to the no-operation command.
    auto data = std::make_shared<std::vector<uint8_t>>(expectation.commands.size() * TMDCommand::byteLength);
    for (std::size_t i = 0; i < expectation.commands.size(); ++i) {
        const TMDCommandRef command = i < commands.size() ? commands[i] : TMDCommand::commandNop();
        command->getCommandBytes(std::span<uint8_t>(*data).subspan(i * TMDCommand::byteLength, TMDCommand::byteLength));
    }
    // This comes before any range is made, because the range constructor treats a stretch reaching
    // past its data as a programming error.
    if (!acceptsStretches(expectation.stretches, data->size(), error)) return false;
    // Stretches take consecutive parts of the shared data: two of 20 and 16 bytes read it from
    // offsets 0 and 20.
    uint32_t commandOffset = 0;
    for (const TMBRange64& stretch : expectation.stretches) {
        commandRanges_.emplace_back(stretch, commandOffset, data);
        commandOffset += static_cast<uint32_t>(stretch.length);
    }
    expectations_.push_back(std::move(expectation));
    return true;
}

bool TMJBdmvCommandPromiser::addMenuType(const TMJMenuEpochEditor& editor, TMBErrorRef* error) {
    const TMDIGEpoch& epoch = *editor.epoch();
    const TMBRange64 stretch = epoch.menuTypeSourceRange().range64Value();
    if (!acceptsStretches({stretch}, 1, error)) return false;
    auto data = std::make_shared<const std::vector<uint8_t>>(1, menuTypeByte(epoch.menuTypeSourceByte(), epoch.menuType()));
    commandRanges_.emplace_back(stretch, 0, data);
    // The expectation keeps the byte as first read, not the new one. Its presence sends
    // verifyExpectation down the single-byte path.
    expectations_.push_back({{stretch}, {}, epoch.menuTypeSourceByte()});
    return true;
}

bool TMJBdmvCommandPromiser::acceptsStretches(const std::vector<TMBRange64>& stretches, uint64_t dataLength, TMBErrorRef* error) const {
    const uint64_t fileLength = byteLength_;
    uint64_t total = 0;
    for (const TMBRange64& stretch : stretches) {
        // Subtracting the location keeps the test from overflowing. A 10-byte stretch at 95 in a
        // 100-byte file is refused, as only 5 bytes remain.
        if (stretch.length == 0 || stretch.location > fileLength || stretch.length > fileLength - stretch.location)
            return refusePlace(stretch.location, error);
        total += stretch.length;
    }
    return total == dataLength || refusePlace(stretches.empty() ? 0 : stretches.front().location, error);
}

bool TMJBdmvCommandPromiser::sortRanges(TMBErrorRef* error) {
    // Once sorted, each range needs comparing only with the one before it. Ranges that merely
    // touch, one ending at 50 and the next beginning there, are accepted. The index search in
    // produceDataInBuffer relies on this order.
    std::stable_sort(commandRanges_.begin(), commandRanges_.end(), TMJBdmvCommandPromiserRange::precedes);
    for (std::size_t i = 1; i < commandRanges_.size(); ++i)
        if (commandRanges_[i].transportByteOffset() < commandRanges_[i - 1].transportByteEnd())
            return refusePlace(commandRanges_[i].transportByteOffset(), error);
    return true;
}

bool TMJBdmvCommandPromiser::refusePlace(uint64_t offset, TMBErrorRef* error) const {
    return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::menuPlaceInvalid, fileName_, offset));
}

bool TMJBdmvCommandPromiser::verifySourceBytes(TMBErrorRef* error) const {
    TMBRef<TMBDataProducer> source = sourceFile_->dataProducer();
    if (!source) return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::menuBytesUnreadable, fileName_));
    bool verified = true;
    for (const Expectation& expectation : expectations_)
        if (!verifyExpectation(*source, expectation, error)) {
            verified = false;
            break;
        }
    // Reached after a mismatch too, since the loop breaks instead of returning.
    source->releaseDataProducer();
    return verified;
}

bool TMJBdmvCommandPromiser::verifyExpectation(TMBDataProducer& source, const Expectation& expectation, TMBErrorRef* error) const {
    std::vector<uint8_t> bytes;
    std::vector<uint64_t> positions;  // the stream file position of each gathered byte
    for (const TMBRange64& stretch : expectation.stretches) {
        std::vector<uint8_t> part(stretch.length);
        if (!source.produceDataInBuffer(part.data(), part.size(), stretch.location))
            return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::menuBytesChanged, fileName_, stretch.location));
        bytes.insert(bytes.end(), part.begin(), part.end());
        for (uint64_t i = 0; i < stretch.length; ++i) positions.push_back(stretch.location + i);
    }
    if (expectation.byte) {
        if (bytes.front() == *expectation.byte) return true;
        return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::menuBytesChanged, fileName_, positions.front()));
    }
    // A command may cross from one stretch into the next, so commands are decoded from the joined
    // bytes, and positions leads back to the file. With 20 bytes at 1000 followed by a stretch at
    // 3000, joined byte 24 is reported as 3004. acceptsStretches made the stretches add up to
    // whole commands, so each subspan lies inside the bytes.
    for (std::size_t i = 0; i < expectation.commands.size(); ++i) {
        const std::size_t start = i * TMDCommand::byteLength;
        std::string warning;
        TMDCommandRef read = TMDCommand::commandWithBytes(std::span<const uint8_t>(bytes).subspan(start, TMDCommand::byteLength), &warning);
        if (!read || !read->isEqualToCommand(*expectation.commands[i]))
            return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::menuBytesChanged, fileName_, positions[start]));
    }
    return true;
}

TMBValue TMJBdmvCommandPromiser::dataProducerContext() {
    TMBRef<TMBDataProducer> producer = sourceFile_->dataProducer();
    // Without a source producer the value is empty; produceDataInBuffer then finds no context and
    // refuses the read.
    return producer ? TMBValue(TMBRef<ProductionContext>(new ProductionContext(producer))) : TMBValue();
}

bool TMJBdmvCommandPromiser::produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer* dataProducer) {
    TMBRef<ProductionContext> context = dataProducer ? dataProducer->context().object<ProductionContext>() : nullptr;
    // The source bytes must be in the buffer before the overlay, or they would cover the new ones.
    if (!context || !context->transportDataProducer->produceDataInBuffer(buffer, length, offset)) return false;
    if (commandRanges_.empty()) return true;
    const std::size_t count = commandRanges_.size();
    // The stored index is only a starting point. The search steps forward over ranges ending at or
    // before the offset, then back while the previous range still reaches past it, so reads may
    // jump either way. With ranges 100 to 112 and 500 to 512, offset 112 moves index 0 to 1. The
    // last range is kept even when it lies before the offset; overlayBuffer then copies nothing.
    std::size_t index = context->rangeIndex < count ? context->rangeIndex : 0;
    while (index + 1 < count && commandRanges_[index].transportByteEnd() <= offset) ++index;
    while (index > 0 && commandRanges_[index - 1].transportByteEnd() > offset) --index;
    const std::size_t first = index;
    for (; index < count && commandRanges_[index].transportByteOffset() < offset + length; ++index)
        commandRanges_[index].overlayBuffer(static_cast<uint8_t*>(buffer), offset, length);
    // The last range overlaid may continue into the next read, so the index stays on it.
    context->rangeIndex = index > first ? index - 1 : first;
    return true;
}

uint64_t TMJBdmvCommandPromiser::dataByteLengthWithDataProducer(TMBDataProducer*) { return byteLength_; }
