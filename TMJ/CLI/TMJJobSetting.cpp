/*
 * Applies one command-line setting to a job's authoring information. applyTo picks a method by
 * kind_, and that method compares the stored value with what the job already has, so an equal
 * value comes back as unchanged before a setter is called. Otherwise the method either refuses
 * with a text in *problem or calls the setters and fetches the undo name from the string table.
 * Nothing here opens, ends or cancels a transaction: the caller does that according to the
 * outcome.
 */
#include "TMJJobSetting.h"

#include "TMJAuthoringInfo.h"
#include "TMJModel.h"
#include "TMJStrings.h"

namespace {
using Outcome = TMJJobSetting::Outcome;

// Undo names and refusal texts that this code picks itself come from the one string table by key,
// so wording is changed there and not here.
std::string messageText(TMJMessage::Key key) { return TMJStrings::table().text(key); }

// Names the change when the value differs, else reports it unchanged.
Outcome change(bool differs, TMJMessage::Key undoName, std::string* name) {
    // *name is written only on the applied path, so a caller must not read it after unchanged or
    // refused. The methods below have already returned when nothing differs and therefore pass
    // true.
    if (!differs) return Outcome::unchanged;
    *name = messageText(undoName);
    return Outcome::applied;
}
}  // namespace

Outcome TMJJobSetting::applyTo(TMJModel& model, std::string* undoName, std::string* problem) const {
    // The three free-text kinds share applyText, which looks at kind_ again to choose the field. A
    // new kind needs a case here and, if it goes to applyText, a branch there as well.
    switch (kind_) {
    case Kind::media: return applyMedia(model, undoName);
    case Kind::diameter: return applyDiameter(model, undoName, problem);
    case Kind::layers: return applyLayers(model, undoName);
    case Kind::format: return applyFormat(model, undoName);
    case Kind::avchd: return applyAvchd(model, undoName);
    case Kind::lockOffsets: return applyLockOffsets(model, undoName, problem);
    case Kind::volumeIdentifier: return applyVolumeIdentifier(model, undoName, problem);
    case Kind::isan: return applyISAN(model, undoName, problem);
    case Kind::author:
    case Kind::studio:
    case Kind::managedCopyURI: return applyText(model, undoName);
    }
    // Reached only if kind_ holds no enumerator, since each one has a case that returns; *problem
    // is then left as it was.
    return Outcome::refused;
}

Outcome TMJJobSetting::applyMedia(TMJModel& model, std::string* undoName) const {
    TMJAuthoringInfo& info = *model.authoringInfo();
    // The value is not checked here: any text other than "bd" counts as not BD.
    const bool isBD = value_ == "bd";
    if (info.isBDMedia() == isBD) return Outcome::unchanged;
    // The diameter goes back to 12 cm before the medium changes, because applyDiameter refuses to
    // change it once the job is BD. An 8 cm job set to "bd" therefore ends as 12 cm BD under one
    // undo name.
    if (info.mediaDiameterCm() != TMJAuthoringInfo::diameter12cm) info.setMediaDiameterCm(TMJAuthoringInfo::diameter12cm);
    info.setIsBDMedia(isBD);
    return change(true, TMJMessage::changeMediaFormat, undoName);
}

Outcome TMJJobSetting::applyDiameter(TMJModel& model, std::string* undoName, std::string* problem) const {
    TMJAuthoringInfo& info = *model.authoringInfo();
    // Only "8" selects the small disc; any other text, "12" included, means 12 cm.
    const uint32_t diameter = value_ == "8" ? TMJAuthoringInfo::diameter8cm : TMJAuthoringInfo::diameter12cm;
    if (info.mediaDiameterCm() == diameter) return Outcome::unchanged;
    // The equality test above comes first, so asking a 12 cm BD job for "12" is unchanged and not
    // refused. Only a real change of size on BD gets here.
    if (info.isBDMedia()) {
        *problem = messageText(TMJMessage::mediaSizeOnlyForDVD);
        return Outcome::refused;
    }
    info.setMediaDiameterCm(diameter);
    return change(true, TMJMessage::changeMediaFormat, undoName);
}

Outcome TMJJobSetting::applyLayers(TMJModel& model, std::string* undoName) const {
    TMJAuthoringInfo& info = *model.authoringInfo();
    // Only "2" gives two layers; any other text gives one.
    const uint32_t layers = value_ == "2" ? 2 : 1;
    if (info.mediaLayerCount() == layers) return Outcome::unchanged;
    info.setMediaLayerCount(layers);
    return change(true, TMJMessage::changeMediaFormat, undoName);
}

Outcome TMJJobSetting::applyFormat(TMJModel& model, std::string* undoName) const {
    TMJAuthoringInfo& info = *model.authoringInfo();
    const bool encrypted = value_ == "replication";
    // Choosing a format also leaves AVCHD, so equal encryption alone is not enough for unchanged.
    // A job with encryption and AVCHD both on that is given "replication" is changed: encryption
    // stays on and AVCHD goes off.
    if (info.hasMediaEncryption() == encrypted && !info.isAVCHDFormat()) return Outcome::unchanged;
    info.setHasMediaEncryption(encrypted);
    info.setIsAVCHDFormat(false);
    return change(true, TMJMessage::changeOutputFormat, undoName);
}

Outcome TMJJobSetting::applyAvchd(TMJModel& model, std::string* undoName) const {
    TMJAuthoringInfo& info = *model.authoringInfo();
    const bool avchd = value_ == "on";
    if (info.isAVCHDFormat() == avchd) return Outcome::unchanged;
    // Unlike applyFormat, this touches one flag only; the encryption flag keeps its value when
    // AVCHD is switched on or off.
    info.setIsAVCHDFormat(avchd);
    return change(true, TMJMessage::changeOutputFormat, undoName);
}

Outcome TMJJobSetting::applyLockOffsets(TMJModel& model, std::string* undoName, std::string* problem) const {
    // Needs a job that has both authoring information and a virtual volume, as neither is tested
    // before use.
    TMBVirtualUDFVolume& volume = *model.authoringInfo()->virtualVolume();
    const bool locked = value_ == "on";
    if (volume.areSectorOffsetsLocked() == locked) return Outcome::unchanged;
    // The states differ at this point, so an unlocked volume means the request is to lock. Only
    // that direction can be refused; unlocking needs no lockable offsets.
    if (!volume.areSectorOffsetsLocked() && !volume.hasLockableSectorOffsets()) {
        *problem = messageText(TMJMessage::noOriginalLocations);
        return Outcome::refused;
    }
    volume.setAreSectorOffsetsLocked(locked);
    return change(true, locked ? TMJMessage::preserveOriginalLocations : TMJMessage::ignoreOriginalLocations, undoName);
}

Outcome TMJJobSetting::applyVolumeIdentifier(TMJModel& model, std::string* undoName, std::string* problem) const {
    TMJAuthoringInfo& info = *model.authoringInfo();
    *problem = TMJAuthoringInfo::volumeIdentifierProblem(value_);
    // An empty text stands for an acceptable value. *problem is overwritten in either case, so a
    // text left in it from an earlier setting is gone.
    if (!problem->empty()) return Outcome::refused;
    // Comparison and storage both use the trimmed form, so a value that differs from the job's
    // only by what trimming removes is unchanged and makes no undo step. The check above sees the
    // value as it was typed.
    const std::string identifier = TMJAuthoringInfo::trimmedVolumeIdentifier(value_);
    if (info.volumeIdentifier() == identifier) return Outcome::unchanged;
    info.setVolumeIdentifier(identifier);
    return change(true, TMJMessage::changeVolumeIdentifier, undoName);
}

Outcome TMJJobSetting::applyISAN(TMJModel& model, std::string* undoName, std::string* problem) const {
    TMJAuthoringInfo& info = *model.authoringInfo();
    *problem = TMJAuthoringInfo::isanProblem(value_);
    if (!problem->empty()) return Outcome::refused;
    // The ISAN is compared and stored exactly as given, with no trimming as for the volume
    // identifier. The same number written differently is therefore a change.
    if (info.volumeISAN() == value_) return Outcome::unchanged;
    info.setVolumeISAN(value_);
    return change(true, TMJMessage::changeISAN, undoName);
}

Outcome TMJJobSetting::applyText(TMJModel& model, std::string* undoName) const {
    TMJAuthoringInfo& info = *model.authoringInfo();
    // Text fields are never refused, and an empty value is stored like any other, which is why
    // this method takes no problem argument.
    if (kind_ == Kind::author) {
        if (info.author() == value_) return Outcome::unchanged;
        info.setAuthor(value_);
        return change(true, TMJMessage::changeAuthor, undoName);
    }
    if (kind_ == Kind::studio) {
        if (info.authoringStudio() == value_) return Outcome::unchanged;
        info.setAuthoringStudio(value_);
        return change(true, TMJMessage::changeAuthoringStudio, undoName);
    }
    // Only the managed copy URI is left here, because applyTo sends just three kinds to this
    // method. Another kind routed here without its own branch would overwrite the URI.
    if (info.managedCopyURI() == value_) return Outcome::unchanged;
    info.setManagedCopyURI(value_);
    return change(true, TMJMessage::changeManagedCopyURI, undoName);
}
