#pragma once
// One authoring setting of `tamber set` (--volume-id, --isan, --media, --layers, ...) with its value,
// applied to a job's authoring information as the change of one transaction with the undo name the
// job window gives the same change.
#include <string>
#include <vector>

class TMJModel;

class TMJJobSetting {
public:
    enum class Kind { media, diameter, layers, format, avchd, lockOffsets, volumeIdentifier, isan, author, studio, managedCopyURI };
    enum class Outcome { applied, unchanged, refused };

    TMJJobSetting(Kind kind, std::string option, std::string value) : kind_(kind), option_(std::move(option)), value_(std::move(value)) {}

    // "--layers 2".
    std::string text() const { return option_ + " " + value_; }
    // Makes the change in the model's open transaction. Applied: `undoName` names it; unchanged: the
    // job already is so; refused: `problem` says why, and the caller cancels the transaction.
    Outcome applyTo(TMJModel& model, std::string* undoName, std::string* problem) const;

private:
    Outcome applyMedia(TMJModel& model, std::string* undoName) const;
    Outcome applyDiameter(TMJModel& model, std::string* undoName, std::string* problem) const;
    Outcome applyLayers(TMJModel& model, std::string* undoName) const;
    Outcome applyFormat(TMJModel& model, std::string* undoName) const;
    Outcome applyAvchd(TMJModel& model, std::string* undoName) const;
    Outcome applyLockOffsets(TMJModel& model, std::string* undoName, std::string* problem) const;
    Outcome applyVolumeIdentifier(TMJModel& model, std::string* undoName, std::string* problem) const;
    Outcome applyISAN(TMJModel& model, std::string* undoName, std::string* problem) const;
    Outcome applyText(TMJModel& model, std::string* undoName) const;

    Kind kind_;
    std::string option_;
    std::string value_;
};
