/*
 * Sets up and maintains a job's authoring state: the media parameters, the virtual volume over the
 * source and the change producers whose tokens tell what was edited. The factory builds and
 * verifies these in a fixed order and subscribes to the model's undoable commits last. Each such
 * commit then runs one pass that checks the volume identifier, replaces or restores edited files
 * and rearranges the volume. Tokens are merged from the producers on demand and widened step by
 * step until they name whole files.
 */
#include "TMJAuthoringInfo.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

#include "TMBFailure.h"
#include "TMBNotificationCenter.h"
#include "TMBShared.h"
#include "TMBSourceVolume.h"
#include "TMBTransactionRootObject.h"
#include "TMDIndexFile.h"
#include "TMDMovieObjectFile.h"
#include "TMJBdmvArrangement.h"
#include "TMJBdmvStructure.h"
#include "TMJCommitChecks.h"
#include "TMJEditedFiles.h"
#include "TMJModel.h"
#include "TMJOutputVolume.h"
#include "TMJStrings.h"

TMB_TRANSACTION_CLASS_DEFINE(TMJAuthoringInfo)

namespace {
// Guards the studio preference, which the whole process shares; both accessors take it, and the
// getter returns a copy made under the lock.
std::mutex preferenceLock;
std::string& studioPreference() {
    static std::string studio = TMJAuthoringInfo::defaultAuthoringStudio;
    return studio;
}

bool isIdentifierCharacter(unsigned char c) { return c == ' ' || c == '_' || std::isalnum(c); }
bool isTrimmed(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Compares mutableSelf() instead of the references, so different twins of one object count as the
// same producer.
bool containsProducer(const std::vector<TMBRef<TMJChangeProducer>>& producers, const TMJChangeProducer& producer) {
    return std::any_of(producers.begin(), producers.end(),
                       [&](const TMBRef<TMJChangeProducer>& p) { return p->mutableSelf() == producer.mutableSelf(); });
}
}  // namespace

const std::vector<std::string>& TMJAuthoringInfo::excludedSourcePaths() {
    static const std::vector<std::string> paths{"/AACS",
                                                "/SLY!",
                                                "/CERTIFICATE/BACKUP",
                                                "/BDMV/BACKUP/PLAYLIST",
                                                "/BDMV/BACKUP/CLIPINF",
                                                "/BDMV/BACKUP/BDJO",
                                                "/BDMV/BACKUP/JAR",
                                                "/BDMV/BACKUP/INDEX.BDMV",
                                                "/BDMV/BACKUP/MOVIEOBJECT.BDMV"};
    return paths;
}

std::string TMJAuthoringInfo::authoringStudioPreference() {
    std::lock_guard lock(preferenceLock);
    return studioPreference();
}

void TMJAuthoringInfo::setAuthoringStudioPreference(const std::string& studio) {
    std::lock_guard lock(preferenceLock);
    studioPreference() = studio;
}

std::string TMJAuthoringInfo::currentUserFullName() {
    struct passwd entry {};
    struct passwd* found = nullptr;
    // Holds the strings that entry points to, so it must live until the name has been copied out.
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
    std::string fullName = found->pw_gecos ? found->pw_gecos : "";
    // The full name is the part of the field before the first comma: "Full Name,Room 12" gives
    // "Full Name". Without a comma find returns npos and the whole field is kept.
    fullName = fullName.substr(0, fullName.find(','));
    // An account with no full name falls back to its login name.
    return fullName.empty() && found->pw_name ? found->pw_name : fullName;
}

TMBRef<TMJAuthoringInfo> TMJAuthoringInfo::authoringInfoWithSourceVolume(TMBSourceVolume& sourceVolume, TMJModel& model,
                                                                         TMBErrorRef* error) {
    // A general error is stored up front, and later steps can replace it with a specific one.
    // Callers tell success by the returned reference.
    TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::authoringInfoNotInitialized));
    TMBRef<TMJAuthoringInfo> info = createWithRootObject<TMJAuthoringInfo>(&model);
    info->setPrimitiveValue(TMBValue(TMBRef<TMJModel>(&model)), "model");
    info->setDefaults();
    // The info is a change producer too, so the tokens it records in the next step are collected
    // along with those of the others.
    info->registerChangeProducer(info);
    info->markNavigationFilesForRewriting(model);
    if (!info->createVirtualVolume(sourceVolume, model, error)) return nullptr;
    // Asked of the source because the JAR backup is among the excluded paths, so the virtual
    // volume cannot answer this.
    const bool hasJarBackup = sourceVolume.nodeForPath("/BDMV/BACKUP", "JAR") != nullptr;
    if (!TMJBdmvStructure(*info).verifyBdmvFiles(hasJarBackup, error)) return nullptr;
    // The defaults were stored before a volume existed; this setter now passes the layer count and
    // sector limits on to it, ahead of the first arrangement.
    info->setMediaLayerCount(1);
    if (!TMJBdmvArrangement(*info, model).arrangeInitially()) {
        TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::initialArrangementFailed));
        return nullptr;
    }
    // Comes last, so an info that failed on the way never reacts to commits.
    info->observeModelCommits();
    return info;
}

void TMJAuthoringInfo::setDefaults() {
    setPrimitiveMediaDiameterCm(diameter12cm);
    setPrimitiveIsBDMedia(true);
    setHasMediaEncryption(true);
    setPrimitiveMediaLayerCount(1);
    setAuthoringStudio(authoringStudioPreference());
    setAuthor(currentUserFullName());
}

void TMJAuthoringInfo::markNavigationFilesForRewriting(TMJModel& model) {
    TMBRef<TMDContent> content = model.bdmvContent();
    if (TMBRef<TMDIndexFile> index = content ? content->indexFile() : nullptr) index->setVersionNumber(TMDIndexFile::version0200);
    if (TMBRef<TMDMovieObjectFile> movieObjects = content ? content->movieObjectFile() : nullptr)
        movieObjects->setVersionNumber(TMDMovieObjectFile::version0200);
    // Both tokens are recorded even if the content lacks the file. They go into both sets because
    // clearing the relative tokens leaves the absolute ones in place.
    for (uint32_t type : {TMJChangeToken::indexFile, TMJChangeToken::movieObjectFile}) {
        const TMBValue token(TMJChangeToken::changeTokenWithType(type));
        addPrimitiveKeyObject("relativeChangeTokens", token);
        addPrimitiveKeyObject("absoluteChangeTokens", token);
    }
}

bool TMJAuthoringInfo::createVirtualVolume(TMBSourceVolume& sourceVolume, TMJModel& model, TMBErrorRef* error) {
    TMBRef<TMBVirtualUDFVolume> volume = TMBVirtualUDFVolume::virtualVolumeWithSourceVolume(
        &sourceVolume, true, sectorAlignment, excludedSourcePaths(), &model);
    if (!volume) return TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::virtualVolumeNotCreated));
    setPrimitiveVirtualVolume(volume);
    return true;
}

void TMJAuthoringInfo::setVolumeIdentifier(const std::string& volumeIdentifier) {
    setPrimitiveVolumeIdentifier(volumeIdentifier);
    if (TMBRef<TMBVirtualUDFVolume> volume = virtualVolume()) volume->setVolumeIdentifier(volumeIdentifier);
}

void TMJAuthoringInfo::setIsBDMedia(bool isBDMedia) {
    // The media setters store first and push afterwards, because setVirtualVolumeParameters reads
    // all three values back from the properties.
    setPrimitiveIsBDMedia(isBDMedia);
    setVirtualVolumeParameters();
}

void TMJAuthoringInfo::setMediaDiameterCm(uint32_t mediaDiameterCm) {
    setPrimitiveMediaDiameterCm(mediaDiameterCm);
    setVirtualVolumeParameters();
}

void TMJAuthoringInfo::setMediaLayerCount(uint32_t mediaLayerCount) {
    if (mediaLayerCount != 1 && mediaLayerCount != 2) TMB_FAIL(className(), "setMediaLayerCount:", "Invalid BD layer count");
    setPrimitiveMediaLayerCount(mediaLayerCount);
    setVirtualVolumeParameters();
}

uint32_t TMJAuthoringInfo::maximumLayerSectors(bool isBDMedia, uint32_t mediaDiameterCm, uint32_t mediaLayerCount) {
    // For BD media neither diameter nor layer count matters. For other media the limit applies per
    // layer and is lower with two layers, 649424 against 712896 at 8 cm; any diameter but 8 cm
    // takes the 12 cm values.
    if (isBDMedia) return 12200000;
    const bool dualLayer = mediaLayerCount >= 2;
    if (mediaDiameterCm == diameter8cm) return dualLayer ? 649424 : 712896;
    return dualLayer ? 2084960 : 2294912;
}

void TMJAuthoringInfo::setVirtualVolumeParameters() {
    TMBRef<TMBVirtualUDFVolume> volume = virtualVolume();
    // Before the volume is created the values are only stored.
    if (!volume) return;
    volume->setLayerCount(mediaLayerCount());
    volume->setMinimumLayerSectors(minimumLayerSectors);
    volume->setMaximumLayerSectors(maximumLayerSectors(isBDMedia(), mediaDiameterCm(), mediaLayerCount()));
}

std::string TMJAuthoringInfo::trimmedVolumeIdentifier(const std::string& volumeIdentifier) {
    std::size_t first = 0, end = volumeIdentifier.size();
    while (first < end && isTrimmed(static_cast<unsigned char>(volumeIdentifier[first]))) ++first;
    while (end > first && isTrimmed(static_cast<unsigned char>(volumeIdentifier[end - 1]))) --end;
    // For a string of nothing but blanks, first has run up to end and the result is empty.
    return volumeIdentifier.substr(first, end - first);
}

std::string TMJAuthoringInfo::volumeIdentifierProblem(const std::string& volumeIdentifier) {
    // Outer blanks are not a problem here, since checkVolumeIdentifier removes them; an empty
    // result means the identifier is acceptable.
    const std::string trimmed = trimmedVolumeIdentifier(volumeIdentifier);
    if (trimmed.empty()) return TMJStrings::table().text(TMJMessage::volumeIdentifierMissing);
    // The 0x80 test comes first because isalnum depends on the locale and could accept bytes
    // outside ASCII.
    for (unsigned char c : trimmed)
        if (c >= 0x80 || !isIdentifierCharacter(c)) return TMJStrings::table().text(TMJMessage::volumeIdentifierCharacters);
    return {};
}

std::string TMJAuthoringInfo::isanProblem(const std::string& isan) {
    switch (TMJISAN::validate(isan)) {
    case TMJISAN::Validity::valid: return {};
    case TMJISAN::Validity::malformed: return TMJStrings::table().format(TMJMessage::isanMalformed, isan);
    case TMJISAN::Validity::wrongCheckCharacter: return TMJStrings::table().format(TMJMessage::isanCheckCharacterWrong, isan);
    }
    return {};
}

std::vector<TMBRef<TMJChangeProducer>> TMJAuthoringInfo::registeredProducers() const { return changeProducers().vector(); }

void TMJAuthoringInfo::registerChangeProducer(const TMBRef<TMJChangeProducer>& producer) {
    if (!producer || containsProducer(registeredProducers(), *producer)) return;
    // The mutable twin is appended, so producers keep their order of registration.
    insertPrimitiveObject(TMBValue(producer->mutableTwin()), "changeProducers", countOfChangeProducers());
}

void TMJAuthoringInfo::unregisterChangeProducer(const TMBRef<TMJChangeProducer>& producer) {
    // Runs backwards so that a removal does not shift the indexes still to be visited; a null
    // producer ends the loop at once.
    for (std::size_t i = countOfChangeProducers(); producer && i-- > 0;)
        if (objectInChangeProducersAtIndex(i)->mutableSelf() == producer->mutableSelf()) removePrimitiveObjectFromKey("changeProducers", i);
}

void TMJAuthoringInfo::addChangeToken(const TMJChangeTokenRef& token, TMBValue::Set& tokens) {
    // A token already present stops the recursion, as the tokens it implies were added with it the
    // first time. This relies on the callers starting from an empty set.
    if (!token || !tokens.insert(TMBValue(token)).second) return;
    // Each case adds the next wider change until a file token reaches the default. buttonCommands
    // with number n leads to elementaryStream n, then to streamLength and streamFile with number n
    // / pidsPerClip.
    switch (token->changeType()) {
    case TMJChangeToken::indexVersion:
    case TMJChangeToken::indexLength: addChangeToken(TMJChangeToken::changeTokenWithType(TMJChangeToken::indexFile), tokens); break;
    case TMJChangeToken::movieObjectVersion:
    case TMJChangeToken::movieObjectAttributes:
    case TMJChangeToken::movieObjectLength:
        addChangeToken(TMJChangeToken::changeTokenWithType(TMJChangeToken::movieObjectFile), tokens);
        break;
    case TMJChangeToken::movieObjectCommands:
        addChangeToken(TMJChangeToken::changeTokenWithType(TMJChangeToken::movieObjectLength), tokens);
        break;
    case TMJChangeToken::playlistLength:
        addChangeToken(TMJChangeToken::changeTokenWithType(TMJChangeToken::playlistFile, token->changeNumber()), tokens);
        break;
    case TMJChangeToken::clipLength:
        addChangeToken(TMJChangeToken::changeTokenWithType(TMJChangeToken::clipFile, token->changeNumber()), tokens);
        break;
    case TMJChangeToken::streamLength:
        addChangeToken(TMJChangeToken::changeTokenWithType(TMJChangeToken::streamFile, token->changeNumber()), tokens);
        break;
    // The number holds the clip times pidsPerClip plus a remainder, and the integer division
    // leaves the clip.
    case TMJChangeToken::elementaryStream:
        addChangeToken(TMJChangeToken::changeTokenWithType(TMJChangeToken::streamLength, token->changeNumber() / TMJChangeToken::pidsPerClip),
                       tokens);
        break;
    case TMJChangeToken::buttonCommands:
        addChangeToken(TMJChangeToken::changeTokenWithType(TMJChangeToken::elementaryStream, token->changeNumber()), tokens);
        break;
    default: break;
    }
}

// Computed afresh on each call, so nothing has to be invalidated when a producer's tokens change.
TMBValue::Set TMJAuthoringInfo::fileChangeTokens() const {
    TMBValue::Set tokens;
    for (const TMBRef<TMJChangeProducer>& producer : registeredProducers())
        for (const TMJChangeTokenRef& token : producer->absoluteChangeTokens()) addChangeToken(token, tokens);
    return tokens;
}

// The same merge over the relative tokens, which start again from nothing after
// clearRelativeChangeTokens.
TMBValue::Set TMJAuthoringInfo::editChangeTokens() const {
    TMBValue::Set tokens;
    for (const TMBRef<TMJChangeProducer>& producer : registeredProducers())
        for (const TMJChangeTokenRef& token : producer->relativeChangeTokens()) addChangeToken(token, tokens);
    return tokens;
}

void TMJAuthoringInfo::clearRelativeChangeTokens() {
    // Producers without relative tokens are skipped and so are not modified; absolute tokens stay
    // untouched.
    for (const TMBRef<TMJChangeProducer>& producer : registeredProducers())
        if (producer->countOfRelativeChangeTokens() > 0) producer->setRelativeChangeTokens({});
}

void TMJAuthoringInfo::replaceOrRestoreEditedFiles() { TMJEditedFiles(*this, *model()).replaceOrRestoreEditedFiles(); }

TMBRef<TMBVirtualUDFVolume> TMJAuthoringInfo::virtualVolumeForDuplication() {
    TMBRef<TMJModel> job = model();
    return job ? TMJOutputVolume::volumeForDuplication(*job) : nullptr;
}

void TMJAuthoringInfo::observeModelCommits() {
    TMBRef<TMJAuthoringInfo> self = mutableTwin();
    // The observation belongs to the mutable twin, so a call on another twin is passed on and the
    // handler's this refers to the mutable one.
    if (self.get() != this) return self->observeModelCommits();
    // Dropping the earlier observation keeps repeated calls from running the commit pass twice.
    if (commitObservation_) TMBNotificationCenter::defaultCenter().removeObserver(commitObservation_);
    // Reset before the early return below, so the destructor does not remove the same observation
    // again.
    commitObservation_ = 0;
    TMBRef<TMJModel> job = model();
    if (!job) return;
    // Only commits of this job's model are observed. The handler holds a plain this, so the
    // observation must not outlive the object.
    commitObservation_ = TMBNotificationCenter::defaultCenter().addObserver(
        TMBTransactionRootObject::CommitUndoableNotification, job->mutableSelf(),
        [this](const TMBNotification&) { rearrangeVirtualVolumeAtCommit(); });
}

void TMJAuthoringInfo::reopenInModel() {
    TMBRef<TMJModel> job = model();
    if (!job) return;
    // Rearranges at once instead of waiting for a commit, without the checks and file replacement
    // of the commit pass.
    TMJBdmvArrangement(*mutableTwin(), *job->mutableTwin()).rearrange();
    observeModelCommits();
}

TMJAuthoringInfo::~TMJAuthoringInfo() {
    // Ends the observation before the pointer captured by its handler becomes invalid.
    if (commitObservation_) TMBNotificationCenter::defaultCenter().removeObserver(commitObservation_);
}

void TMJAuthoringInfo::checkVolumeIdentifier() {
    TMBRef<TMJModel> job = model();
    const std::string problem = volumeIdentifierProblem(volumeIdentifier());
    if (!problem.empty()) job->addPermanentReportableError(TMJModel::reportableErrorWithType(TMBVirtualUDFVolume::errorError, problem));
    const std::string trimmed = trimmedVolumeIdentifier(volumeIdentifier());
    // An identifier that trims to nothing has been reported above and stays as it is. Otherwise "
    // DISC " is stored as "DISC", and an unchanged value is not set again.
    if (!trimmed.empty() && trimmed != volumeIdentifier()) setVolumeIdentifier(trimmed);
}

void TMJAuthoringInfo::rearrangeVirtualVolumeAtCommit() {
    TMBRef<TMJModel> job = model();
    if (!job || !virtualVolume()) return;
    // Cleared first, so the errors reported afterwards come from this pass and resolved ones
    // disappear.
    job->clearPermanentReportableErrors();
    checkVolumeIdentifier();
    TMJCommitChecks checks(*this, *job);
    checks.checkCommandLengths();
    // Precedes the rearrangement, so that the layout is made with the replaced or restored files
    // in place.
    TMJEditedFiles(*this, *job).replaceOrRestoreEditedFiles();
    TMJBdmvArrangement(*this, *job).rearrange();
    checks.checkRepeatCounts();
}
