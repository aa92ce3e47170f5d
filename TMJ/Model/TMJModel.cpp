/*
 * Builds and maintains the job model of one disc source. A chosen path becomes an alias and, for
 * an image or a drive, a driver; these open the source volume, from which the disc content, its
 * digest, the menu streams and the editors are made in that order. A decoded job takes a shorter
 * way: reopenWithVolume attaches a source to content it already holds, and the digest can then be
 * checked separately. Later parts of the model rely on earlier ones, so the sequence in
 * openBdmvAuthoringInfo matters. The rest answers questions about the editors, their change tokens
 * and the collected errors.
 */
#include "TMJModel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <strings.h>
#include <filesystem>
#include <memory>
#include <openssl/evp.h>

#include "TMBFailure.h"
#include "TMBProgress.h"
#include "TMBShared.h"
#include "TMBSourceFolderVolume.h"
#include "TMBSourceUDFVolume.h"
#include "TMBTransactionValueCoding.h"
#include "TMBVirtualUDFVolume.h"
#include "TMDContentReader.h"
#include "TMDIGStream.h"
#include "TMDMovieObjectFile.h"
#include "TMJMainThreadTracerClock.h"
#include "TMJTracer.h"
#include "TMJStrings.h"

namespace fs = std::filesystem;

TMB_TRANSACTION_CLASS_DEFINE(TMJModel)

namespace {
bool isBdmvName(const std::string& name) {
    return strcasecmp(name.c_str(), "BDMV") == 0;
}

// The pages of an update, by page number.
std::vector<TMBRef<TMDIGPage>> pagesByNumber(const TMDIGUpdate& update) {
    // The dictionary's own order is not relied on. Its keys are distinct, so comparing the numbers
    // alone gives one definite order.
    std::vector<std::pair<uint64_t, TMBRef<TMDIGPage>>> numbered;
    for (const auto& [key, page] : update.pages()->entries()) numbered.emplace_back(key.uint64Value(), page.object<TMDIGPage>());
    std::sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TMBRef<TMDIGPage>> pages;
    for (auto& entry : numbered) pages.push_back(std::move(entry.second));
    return pages;
}

bool holdsBdmvFolder(const fs::path& folder) {
    std::error_code code;
    // A folder that cannot be listed yields the end iterator at once and counts as holding none. A
    // plain file named BDMV does not count either.
    for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code))
        if (isBdmvName(it->path().filename().string()) && fs::is_directory(it->path(), code)) return true;
    return false;
}

// The job keeps its source's alias as {"data": the record's bytes}; anything else in an archive is refused.
constexpr const char* aliasDataKey = "data";
// The variable exists for its initialiser, which registers the coder when the program's statics
// are set up; nothing needs to read it.
[[maybe_unused]] const bool aliasRegisteredForArchiving = [] {
    TMBTransactionValueCoding::registerObjectCoder(
        "TMBFileAlias",
        [](const TMBObject& object) {
            TMBValue archived = TMBValue::Dictionary{};
            archived.set(TMBValue(aliasDataKey), TMBValue(static_cast<const TMBFileAlias&>(object).data()));
            return archived;
        },
        [](const TMBValue& archived) -> TMBRef<TMBObject> {
            // Null is the answer for an archive of the wrong shape. The types are checked first
            // because dataValue() is meant for a data value only.
            if (archived.type() != TMBValue::Type::Dictionary) return nullptr;
            const TMBValue& data = archived[TMBValue(aliasDataKey)];
            if (data.type() != TMBValue::Type::Data) return nullptr;
            return TMBFileAlias::aliasWithData(data.dataValue());
        });
    return true;
}();

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

// Null when the context cannot be allocated or SHA-1 cannot be started, so callers test one
// pointer for both failures.
DigestContext newSha1Context() {
    DigestContext context(EVP_MD_CTX_new());
    if (context && EVP_DigestInit_ex(context.get(), EVP_sha1(), nullptr) != 1) context.reset();
    return context;
}

// Ends the hash: the context takes no more data afterwards. The buffer has room for the longest
// digest OpenSSL knows, and the returned length, 20 bytes for SHA-1, cuts it to size.
TMBValue::Bytes finishedDigest(EVP_MD_CTX* context) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    return TMBValue::Bytes(digest, digest + length);
}

// Without a progress object there is nobody to cancel, so the work goes on.
bool shouldStop(TMBProgress* progress) {
    return progress && (progress->progressShouldCancel() || progress->progressIsCancelled());
}

// A reportable error's type; none for an error without one.
std::optional<uint64_t> reportableTypeOf(const TMBValue& value) {
    // A value that is no error, or an error whose type is not a number, gives no type. An empty
    // optional equals none of the type constants, so callers can compare without testing it first.
    TMBRef<TMBError> error = value.object<TMBError>();
    if (!error) return std::nullopt;
    const TMBValue& type = error->objectForKey(TMBVirtualUDFVolume::errorTypeKey);
    if (!type.isNumber()) return std::nullopt;
    return type.uint64Value();
}
}  // namespace

// Gate for a decoded archive: the parts that later methods use without asking must be there. Upper
// limits of registers are not checked here, since removeInvalidRegisters drops those entries
// without refusing the job.
bool TMJModel::acceptsDecodedValues() const {
    if (!volumeAlias() || !bdmvContent() || bdmvDataDigest().size() != digestLength) return false;
    for (std::size_t i = 0, count = countOfBdmvRegisters(); i < count; ++i) {
        const TMBValue identifier = objectInBdmvRegistersAtIndex(i);
        // A negative number has to be caught while it is read as signed; removeInvalidRegisters
        // compares unsigned values.
        if (!identifier.isNumber() || identifier.int64Value() < 0) return false;
    }
    for (std::size_t i = 0, count = countOfBdmvCommandSetEditors(); i < count; ++i) {
        TMBRef<TMJCommandSetEditor> editor = objectInBdmvCommandSetEditorsAtIndex(i);
        // An editor for a button must know the number of the stream that the button belongs to;
        // one for a movie object has no button and passes.
        if (!editor || (editor->button() && !editor->buttonStreamNumber())) return false;
    }
    return true;
}

TMBValue::Array TMJModel::defaultRegisters() {
    TMBValue::Array registers;
    // The order is that of the resulting list and not numeric: the first entry is
    // firstPsrIdentifier + 4, the last firstPsrIdentifier + 2.
    for (uint32_t psr : {4u, 6u, 7u, 5u, 1u, 0u, 10u, 11u, 2u}) registers.push_back(TMBValue(firstPsrIdentifier + psr));
    return registers;
}

TMBValue TMJModel::shortNameMapping() {
    // Names are mapped per folder. An entry such as "index.bdm" stands for a whole name, one that
    // begins with a dot for an extension, so 00001.mts in /BDMV/STREAM answers to 00001.m2ts. The
    // readers ask for the long names.
    const TMBValue navigation = TMBValue::Dictionary{{TMBValue("index.bdm"), TMBValue("index.bdmv")},
                                                     {TMBValue("movieobj.bdm"), TMBValue("MovieObject.bdmv")}};
    const TMBValue playlists = TMBValue::Dictionary{{TMBValue(".mpl"), TMBValue(".mpls")}};
    const TMBValue clipInfos = TMBValue::Dictionary{{TMBValue(".cpi"), TMBValue(".clpi")}};
    return TMBValue::Dictionary{{TMBValue("/BDMV"), navigation},
                                {TMBValue("/BDMV/BACKUP"), navigation},
                                {TMBValue("/BDMV/PLAYLIST"), playlists},
                                {TMBValue("/BDMV/BACKUP/PLAYLIST"), playlists},
                                {TMBValue("/BDMV/CLIPINF"), clipInfos},
                                {TMBValue("/BDMV/BACKUP/CLIPINF"), clipInfos},
                                {TMBValue("/BDMV/STREAM"), TMBValue::Dictionary{{TMBValue(".mts"), TMBValue(".m2ts")}}}};
}

// Finds the path to open for whatever the user pointed at, or an empty string. A folder that holds
// BDMV stands for itself, and the BDMV folder stands for its parent: /media/disc/BDMV/ gives
// /media/disc.
std::string TMJModel::volumePathForDiscPath(const std::string& discPath) {
    std::error_code code;
    if (discPath.empty()) return {};
    fs::path path = fs::absolute(discPath, code).lexically_normal();
    if (code) return {};
    // A trailing slash leaves the path without a file name, and the test for the name BDMV below
    // would miss it. The root path stays as it is.
    if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) path = path.parent_path();
    fs::file_status status = fs::status(path, code);
    if (code || !fs::exists(status)) return {};
    // Anything that exists and is not a folder is passed on unexamined; whether it is an image is
    // for the driver lookup to find out.
    if (!fs::is_directory(status)) return path.string();
    // Tested before the folder's own name, so a folder called BDMV that itself holds a BDMV folder
    // is taken as the source and not replaced by its parent.
    if (holdsBdmvFolder(path)) return path.string();
    if (isBdmvName(path.filename().string()) && path.has_parent_path() && path.parent_path() != path)
        return path.parent_path().string();
    return {};
}

// Runs before anything opens the path: opening a FIFO for reading, for one, can block until a
// writer appears. Regular files, folders and block devices pass.
bool TMJModel::verifySourceKind(const std::string& chosenPath, TMBErrorRef* error) {
    struct stat status;
    // stat follows links, so the kind is that of the target, and a dangling link is reported as
    // missing through ENOENT.
    if (::stat(chosenPath.c_str(), &status) != 0) {
        if (errno == ELOOP) return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::sourceLinkLoop, chosenPath));
        if (errno == ENOENT || errno == ENOTDIR) return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::sourceMissing, chosenPath));
        return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::sourceNotOpened, chosenPath, std::strerror(errno)));
    }
    const char* kind = S_ISFIFO(status.st_mode)  ? "FIFO"
                       : S_ISSOCK(status.st_mode) ? "socket"
                       : S_ISCHR(status.st_mode)  ? "character device"
                                                  : nullptr;
    if (kind) return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::sourceOfWrongKind, chosenPath, kind));
    return true;
}

// The out parameters are written on success alone. The driver is then null for a folder; otherwise
// the caller holds it and must hand it to a model or release its resources.
bool TMJModel::volumeAliasForChosenPath(const std::string& chosenPath, TMBRef<TMBFileAlias>* alias,
                                        TMBRef<UDFDriver>* driver, TMBErrorRef* error) {
    if (!verifySourceKind(chosenPath, error)) return false;
    std::string volumePath = volumePathForDiscPath(chosenPath);
    if (volumePath.empty()) return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::notDiscSource, chosenPath));
    TMBErrorRef problem;
    TMBRef<UDFDriver> foundDriver;
    if (!UDFDriver::getDriverForReadingVolume(volumePath, &foundDriver, &problem))
        return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::sourceNotOpened, volumePath,
                                                                         problem ? problem->localizedDescription() : ""));
    // For image media the driver's own image file replaces the chosen path, so the alias records
    // the file and not the place through which it was reached.
    if (foundDriver && foundDriver->isImgMedia() && !foundDriver->imgFilePath().empty()) volumePath = foundDriver->imgFilePath();
    // Finding no driver is not a failure of the lookup. It is right for a folder, but a file
    // without a driver is no source.
    if (!foundDriver && !TMBShared::isDirectory(volumePath))
        return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::notDiscSource, chosenPath));
    TMBRef<TMBFileAlias> found = TMBFileAlias::aliasWithPath(volumePath, &problem);
    if (!found) {
        // The caller never sees this driver when the alias fails, so it has to be released here.
        if (foundDriver) foundDriver->releaseResources();
        return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::sourceNotRecorded, volumePath, problem->localizedDescription()));
    }
    *alias = found;
    *driver = foundDriver;
    return true;
}

// The returned model has its source open but no disc content yet, and its construction transaction
// is still open. The caller goes on with openBdmvAuthoringInfo or cancels.
TMBRef<TMJModel> TMJModel::modelWithVolume(const TMBRef<TMBFileAlias>& alias, const TMBRef<UDFDriver>& driver,
                                           TMBProgress* progress, TMBErrorRef* error) {
    if (progress) {
        progress->setProgressIsIndeterminate(true);
        progress->setActionName(TMJStrings::table().text(TMJMessage::readingSource));
    }
    TMBRef<TMJModel> model = createRoot<TMJModel>();
    model->setPrimitiveVolumeAlias(alias);
    if (!model->openSourceVolume(alias, driver, error)) {
        // The half-built model is not returned, so its transaction has to end here.
        model->cancelTransaction();
        return nullptr;
    }
    return model;
}

TMBRef<TMJModel> TMJModel::modelWithDiscPath(const std::string& discPath, TMBProgress* progress, TMBErrorRef* error) {
    TMBRef<TMBFileAlias> alias;
    TMBRef<UDFDriver> driver;
    if (!volumeAliasForChosenPath(discPath, &alias, &driver, error)) return nullptr;
    return modelWithVolume(alias, driver, progress, error);
}

bool TMJModel::openSourceVolume(const TMBRef<TMBFileAlias>& alias, const TMBRef<UDFDriver>& driver, TMBErrorRef* error) {
    TMBRef<TMBSourceVolume> volume;
    // The driver decides the kind of volume: with one the source is read as UDF, without one as a
    // folder at the alias's path.
    if (driver) volume = TMBSourceUDFVolume::sourceVolumeWithDriver(driver, this, error);
    else volume = TMBSourceFolderVolume::sourceVolumeWithBaseDirectoryPath(alias->path(), this, error);
    if (!volume) {
        // A failed opening ends the driver's use in either caller, import or reopening, so they
        // need not release it themselves.
        if (driver) driver->releaseResources();
        nameSourceInError(alias->path(), error);
        return false;
    }
    setPrimitiveSourceVolume(volume);
    return true;
}

// The cast relies on openBdmvTracer, which stores a TMJTracer. Before that call the result is
// null.
TMJTracer* TMJModel::tracer() const { return static_cast<TMJTracer*>(bdmvTracer().get()); }

// Needs both the content and the source volume, so it comes after reading on import and after
// openSourceVolume on reopening.
bool TMJModel::openBdmvTracer(TMBErrorRef* error) {
    if (!bdmvContent()) return TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::tracerNotCreated));
    // The tracer reads committed content: the immutable twins.
    setPrimitiveBdmvTracer(TMBMake<TMJTracer>(bdmvContent()->immutableTwin(), sourceVolume()->immutableTwin().get(),
                                              std::make_unique<TMJMainThreadTracerClock>()));
    return true;
}

// An error about the volume of an image names the image, as every error about a source does.
void TMJModel::nameSourceInError(const std::string& sourcePath, TMBErrorRef* error) {
    // A cancel stays untouched, since wrapping it would turn it into an ordinary failure.
    if (!error || !*error || (*error)->isCancel()) return;
    const std::string text = (*error)->localizedDescription();
    // A text that already has the path or the file name is kept, which avoids naming the source
    // twice.
    if (text.find(sourcePath) != std::string::npos || text.find(fs::path(sourcePath).filename().string()) != std::string::npos) return;
    *error = TMBShared::appError(TMJStrings::table().format(TMJMessage::sourceNotOpened, sourcePath, text));
}

// Fills a model fresh from modelWithVolume, once. Content is read first, then the menu streams are
// put into it, and the editors are built over both. On false the model is partly filled and the
// caller cancels its transaction.
bool TMJModel::openBdmvAuthoringInfo(TMBProgress* progress, TMBErrorRef* error) {
    if (bdmvContent()) TMB_FAIL("TMJModel", "openBdmvAuthoringInfoWithProgress:error:", "Cannot reopen BDMV info");
    // Stored in advance because buildEditors fails without setting an error. More precise errors
    // replace it. After success it may still be there, so callers must go by the result and not by
    // the error.
    TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::contentNotInitialized));
    std::optional<TMBValue::Bytes> digest = readBdmvContent(progress, error);
    if (!digest || !importMenuStreams(progress, error)) return false;
    if (progress) {
        progress->setActionName(TMJStrings::table().text(TMJMessage::finishingImport));
        progress->setProgressIsIndeterminate(true);
    }
    // The last point in this method that looks for a cancel; the steps below run to their end.
    if (shouldStop(progress)) return TMBShared::returnCancel(error);
    if (!buildEditors()) return false;
    setPrimitiveBdmvDataDigest(*digest);
    if (!openBdmvTracer(error)) return false;
    // These are the registers of a new job. A reopened job keeps the ones from its archive.
    setPrimitiveValue(TMBValue(defaultRegisters()), "bdmvRegisters");
    TMBRef<TMJAuthoringInfo> info = TMJAuthoringInfo::authoringInfoWithSourceVolume(*sourceVolume(), *this, error);
    if (!info) return false;
    info->setVolumeIdentifier(defaultVolumeIdentifier());
    setPrimitiveAuthoringInfo(info);
    // Connects the editors that exist by now. Menu epoch editors are made later, on demand, and
    // are registered in menuEpochEditorForEpoch.
    for (const TMBRef<TMJChangeProducer>& producer : changeProducers()) info->registerChangeProducer(producer);
    return true;
}

// Attaches the content but returns the digest, which the caller stores only after the menu streams
// and editors have succeeded.
std::optional<TMBValue::Bytes> TMJModel::readBdmvContent(TMBProgress* progress, TMBErrorRef* error) {
    TMBValue::Bytes digest;
    TMBRef<TMDContent> content = contentWithSourceVolume(*sourceVolume(), progress, &digest, error, this);
    if (!content) return std::nullopt;
    setPrimitiveBdmvContent(content);
    return digest;
}

TMBRef<TMDContent> TMJModel::contentWithSourceVolume(TMBSourceVolume& volume, TMBProgress* progress, TMBValue::Bytes* digest,
                                                     TMBErrorRef* error, const TMBTransactionObject* rootObject) {
    if (progress) progress->setProgressIsIndeterminate(true);
    // Must precede the reading, which looks files up by their long names.
    volume.applyNodeNameMapping(shortNameMapping());
    DigestContext shaContext = newSha1Context();
    if (!shaContext) {
        TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::contentNotInitialized));
        return nullptr;
    }
    // The hash context goes along with the reading, so content and digest come from the same pass
    // over the source.
    TMBRef<TMDContent> content = TMDContent::contentWithSourceVolume(volume, shaContext.get(), progress, error, rootObject);
    // Finished only after a complete reading; on failure the caller's digest is left as it was.
    if (content) *digest = finishedDigest(shaContext.get());
    return content;
}

std::vector<std::string> TMJModel::contentProblems() {
    TMBSourceVolume& volume = *sourceVolume();
    volume.applyNodeNameMapping(shortNameMapping());
    std::vector<std::string> problems = TMDContent::contentProblemsWithSourceVolume(volume, this);
    // The mapping is replaced by an empty one and not by whichever was set before. Code that needs
    // the long names after this call has to apply shortNameMapping again.
    volume.applyNodeNameMapping(TMBValue(TMBValue::Dictionary{}));
    return problems;
}

// A clip has a menu when its information lists a stream under the menu stream identifier. Sorting
// makes the order independent of the dictionary, and with it the order of the button editors.
std::vector<uint32_t> TMJModel::clipNumbersWithMenus() const {
    std::vector<uint32_t> clips;
    for (const auto& [key, value] : bdmvContent()->clipInfos()->entries()) {
        TMBRef<TMDClipInfoFile> clipInfo = value.object<TMDClipInfoFile>();
        if (clipInfo && clipInfo->objectInClipStreamsForKey(TMBValue(TMDIGStream::streamPid))) clips.push_back(static_cast<uint32_t>(key.uint64Value()));
    }
    std::sort(clips.begin(), clips.end());
    return clips;
}

// Works in two passes: the first finds every menu stream file and adds up the lengths, the second
// reads them. Files of 300 and 500 bytes give a maximum of 800 before any reading starts, and a
// missing file ends the import early.
bool TMJModel::importMenuStreams(TMBProgress* progress, TMBErrorRef* error) {
    if (progress) {
        progress->setProgressMinimum(0);
        progress->setProgressMaximum(0);
        progress->setProgressCurrent(0);
    }
    const std::vector<uint32_t> clips = clipNumbersWithMenus();
    for (uint32_t clip : clips)
        if (!preflightSourceFile(TMDContent::fileNameWithFileNumber(clip, "m2ts"), TMDContentReader::streamPath, progress, error))
            return false;
    // The total is known from here on, so progress can show a proportion.
    if (progress) progress->setProgressIsIndeterminate(false);
    TMBRef<TMDContent> content = bdmvContent();
    for (uint32_t clip : clips) {
        TMBRef<TMDIGStream> stream = content->igStreamForClipNumber(clip, *sourceVolume(), progress, error);
        if (!stream) return false;
        // The stream goes into the clip information's mutable side under its identifier.
        // buildButtonCommandSetEditors gets its buttons from there, so this has to happen before
        // the editors are built.
        content->objectInClipInfosForKey(TMBValue(clip))->mutableElementaryStreams()->setObject(stream, TMBValue(TMDIGStream::streamPid));
    }
    return true;
}

bool TMJModel::preflightSourceFile(const std::string& fileName, const std::string& directoryPath, TMBProgress* progress,
                                   TMBErrorRef* error) const {
    TMBRef<TMBSourceNode> node = sourceVolume()->nodeForPath(directoryPath, fileName);
    TMBSourceFile* file = node ? node->asFile() : nullptr;
    // A folder with the file's name counts as not found too.
    if (!file) return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::fileNotFound, TMDContentReader::displayPath(directoryPath, fileName)));
    // Adds to the maximum, which the caller must have set to 0 before the first file.
    if (progress) progress->setProgressMaximum(progress->progressMaximum() + static_cast<double>(file->byteLength()));
    return true;
}

// Gives a decoded model its source back. The digest is not compared here: a caller that needs the
// source unchanged calls verifyDigestForBdmvData afterwards.
bool TMJModel::reopenWithVolume(const TMBRef<TMBFileAlias>& alias, const TMBRef<UDFDriver>& driver, TMBErrorRef* error) {
    if (!openSourceVolume(alias, driver, error)) return false;
    sourceVolume()->applyNodeNameMapping(shortNameMapping());
    if (!openBdmvTracer(error)) return false;
    // Recorded only after the volume and the tracer are open, so a failed reopening leaves the
    // alias from the archive in place.
    setPrimitiveVolumeAlias(alias);
    if (TMBRef<TMJAuthoringInfo> info = authoringInfo()) info->reopenInModel();
    return true;
}

bool TMJModel::verifyDigestForBdmvData(TMBErrorRef* error) const {
    DigestContext shaContext = newSha1Context();
    TMBErrorRef problem;
    // The digest can match only if this reading feeds the same bytes in the same order as the
    // import did. A change to what the import hashes would make existing jobs fail this check.
    if (!shaContext || !TMDContent::getDigestWithSourceVolume(*sourceVolume(), shaContext.get(), &problem))
        return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::sourceNotVerified, problem ? problem->localizedDescription() : ""));
    if (finishedDigest(shaContext.get()) != bdmvDataDigest()) return TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::sourceFilesChanged));
    return true;
}

void TMJModel::removeInvalidRegisters() {
    // Goes from the end so that a removal does not shift the entries still to be tested. The
    // decrement inside the condition also copes with an empty list, where an unsigned index must
    // not fall below 0.
    for (std::size_t i = countOfBdmvRegisters(); i-- > 0;)
        if (objectInBdmvRegistersAtIndex(i).uint64Value() >= registerIdentifierLimit) removePrimitiveObjectFromKey("bdmvRegisters", i);
}

std::string TMJModel::volumePath() const {
    TMBRef<TMBFileAlias> alias = volumeAlias();
    return alias ? alias->path() : std::string();
}

// The name without its last extension: /discs/Movie.iso gives "Movie". A folder is treated alike,
// so one named Disc.1 gives "Disc".
std::string TMJModel::sourceName() const { return fs::path(volumePath()).stem().string(); }

std::string TMJModel::defaultVolumeIdentifier() const {
    TMBRef<TMBSourceVolume> volume = sourceVolume();
    // A UDF volume's own identifier comes first. A folder, or a volume with an empty identifier,
    // takes the source's name.
    if (volume && volume->asUDFVolume() && !volume->volumeIdentifier().empty()) return volume->volumeIdentifier();
    return sourceName();
}

std::string TMJModel::singleLineText(const std::string& text) {
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') {
            line += text[i];
            continue;
        }
        line += ' ';
        // A second line break directly after the first is swallowed, so a blank line becomes one
        // space: "a\n\nb" gives "a b". Three breaks in a row give two spaces.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return line;
}

// Puts the type on the error under the key that reportableTypeOf reads. Without it the error would
// be listed but would match none of the type tests.
TMBErrorRef TMJModel::reportableErrorWithType(uint32_t type, const std::string& reason) {
    return TMBShared::errorWithError(TMBShared::appError(singleLineText(reason)), TMBValue(type), TMBVirtualUDFVolume::errorTypeKey);
}

TMBErrorRef TMJModel::reportableErrorWithType(uint32_t type, const std::string& reason, const std::string& nodeName) {
    // Each longer form wraps the error of the shorter one and adds one key, so the type and the
    // single-line text are kept.
    return TMBShared::errorWithError(reportableErrorWithType(type, reason), TMBValue(nodeName), TMBVirtualUDFVolume::errorNodeNameKey);
}

TMBErrorRef TMJModel::reportableErrorWithType(uint32_t type, const std::string& reason, const std::string& nodeName,
                                              uint32_t sectorStart) {
    return TMBShared::errorWithError(reportableErrorWithType(type, reason, nodeName), TMBValue(sectorStart),
                                     TMBVirtualUDFVolume::errorSectorStartKey);
}

template <class Test>
bool TMJModel::hasReportableError(Test test) const {
    // Both lists are searched, the permanent one first, and the search ends at the first match.
    for (const char* key : {"permanentReportableErrors", "temporaryReportableErrors"})
        for (std::size_t i = 0, count = primitiveCountOfKey(key); i < count; ++i)
            if (test(primitiveObjectInKey(key, i))) return true;
    return false;
}

bool TMJModel::hasReportableErrorTypeWarning() const {
    return hasReportableError([](const TMBValue& error) { return reportableTypeOf(error) == TMBVirtualUDFVolume::errorWarning; });
}

bool TMJModel::hasReportableErrorTypeError() const {
    return hasReportableError([](const TMBValue& error) {
        const std::optional<uint64_t> type = reportableTypeOf(error);
        if (type == TMBVirtualUDFVolume::errorDisaster) return true;
        // An error that the user chose to ignore no longer counts, but a disaster was already
        // answered above and cannot be ignored this way.
        return type == TMBVirtualUDFVolume::errorError && !error.object<TMBError>()->objectForKey(errorIgnoredKey).boolValue();
    });
}

void TMJModel::addTemporaryReportableError(const TMBErrorRef& error) {
    insertPrimitiveObject(TMBValue(error), "temporaryReportableErrors", countOfTemporaryReportableErrors());
}

void TMJModel::clearTemporaryReportableErrors() {
    // An empty list is left alone, so clearing again writes nothing to the model.
    if (countOfTemporaryReportableErrors() > 0) setPrimitiveTemporaryReportableErrors({});
}

void TMJModel::addPermanentReportableError(const TMBErrorRef& error) {
    insertPrimitiveObject(TMBValue(error), "permanentReportableErrors", countOfPermanentReportableErrors());
}

void TMJModel::clearPermanentReportableErrors() {
    if (countOfPermanentReportableErrors() > 0) setPrimitivePermanentReportableErrors({});
}

// Permanent errors come before temporary ones, each group in the order it was added. Values that
// are no errors are left out.
std::vector<TMBErrorRef> TMJModel::reportableErrors() const {
    std::vector<TMBErrorRef> errors;
    for (const char* key : {"permanentReportableErrors", "temporaryReportableErrors"})
        for (std::size_t i = 0, count = primitiveCountOfKey(key); i < count; ++i)
            if (TMBErrorRef error = primitiveObjectInKey(key, i).object<TMBError>()) errors.push_back(error);
    return errors;
}

bool TMJModel::hasReportableErrorTypeDisaster() const {
    return hasReportableError([](const TMBValue& error) { return reportableTypeOf(error) == TMBVirtualUDFVolume::errorDisaster; });
}

// The command set editors of movie objects are appended before those of buttons, which fixes their
// order in the shared list. False comes without an error, so the caller must have one ready.
bool TMJModel::buildEditors() {
    TMBRef<TMDContent> content = bdmvContent();
    if (!buildMovieObjectCommandSetEditors(*content) || !buildButtonCommandSetEditors(*content)) return false;
    TMBRef<TMDMovieObjectFile> movieObjects = content->movieObjectFile();
    TMBRef<TMJMovieObjectSetEditor> movieObjectSetEditor = TMJMovieObjectSetEditor::movieObjectSetEditorWithCount(
        movieObjects ? static_cast<uint32_t>(movieObjects->countOfMovieObjects()) : 0, this);
    if (!movieObjectSetEditor) return false;
    setPrimitiveBdmvMovieObjectSetEditor(movieObjectSetEditor);
    return buildPlaylistFileEditors(*content);
}

bool TMJModel::appendCommandSetEditor(const TMBRef<TMJCommandSetEditor>& editor) {
    // Takes a factory's null as its failure, so the build methods can pass a new editor straight
    // in.
    if (!editor) return false;
    insertPrimitiveObject(TMBValue(editor), "bdmvCommandSetEditors", countOfBdmvCommandSetEditors());
    return true;
}

bool TMJModel::buildMovieObjectCommandSetEditors(const TMDContent& content) {
    TMBRef<TMDMovieObjectFile> file = content.movieObjectFile();
    for (std::size_t i = 0, count = file ? file->countOfMovieObjects() : 0; i < count; ++i)
        if (!appendCommandSetEditor(TMJCommandSetEditor::commandSetEditorWithMovieObject(file->objectInMovieObjectsAtIndex(i), this)))
            return false;
    return true;
}

bool TMJModel::buildButtonCommandSetEditors(const TMDContent& content) {
    // Goes by clip number, then epoch, then the epoch's pages, then the pages of its updates. The
    // same content therefore gives the same order of editors.
    for (uint32_t clip : clipNumbersWithMenus()) {
        TMBRef<TMDIGStream> stream = content.objectInClipInfosForKey(TMBValue(clip))->igStream();
        for (std::size_t e = 0, epochs = stream ? stream->countOfEpochs() : 0; e < epochs; ++e) {
            TMBRef<TMDIGEpoch> epoch = stream->igEpochAtIndex(e);
            for (std::size_t p = 0, pages = epoch->countOfPages(); p < pages; ++p)
                if (!buildButtonCommandSetEditorsForPage(*epoch->objectInPagesAtIndex(p))) return false;
            for (std::size_t u = 0, updates = epoch->countOfUpdates(); u < updates; ++u)
                for (TMBRef<TMDIGPage> page : pagesByNumber(*epoch->objectInUpdatesAtIndex(u)))
                    if (!buildButtonCommandSetEditorsForPage(*page)) return false;
        }
    }
    return true;
}

bool TMJModel::buildButtonCommandSetEditorsForPage(const TMDIGPage& page) {
    for (TMBRef<TMDIGButton> button : page.buttonsByID())
        if (!appendCommandSetEditor(TMJCommandSetEditor::commandSetEditorWithButton(button, this))) return false;
    return true;
}

bool TMJModel::buildPlaylistFileEditors(const TMDContent& content) {
    // Editors are stored under the playlist's own key, so the order of the keys does not matter
    // here; changeProducers sorts them when it needs an order.
    for (const TMBValue& key : content.playlists()->allKeys()) {
        TMBRef<TMJPlaylistFileEditor> editor =
            TMJPlaylistFileEditor::playlistFileEditorWithPlaylistNumber(static_cast<uint32_t>(key.uint64Value()), this);
        if (!editor) return false;
        setPrimitiveObject(TMBValue(editor), key, "bdmvPlaylistFileEditors");
    }
    return true;
}

// Command sets come first, then the movie object set, the playlists by ascending number, and the
// menu epochs in the order they were first asked for.
std::vector<TMBRef<TMJChangeProducer>> TMJModel::changeProducers() const {
    std::vector<TMBRef<TMJChangeProducer>> producers;
    for (std::size_t i = 0, count = countOfBdmvCommandSetEditors(); i < count; ++i)
        producers.push_back(objectInBdmvCommandSetEditorsAtIndex(i));
    if (TMBRef<TMJMovieObjectSetEditor> editor = bdmvMovieObjectSetEditor()) producers.push_back(editor);
    TMBValue::Array playlists = bdmvPlaylistFileEditors()->allKeys();
    std::sort(playlists.begin(), playlists.end(), [](const TMBValue& a, const TMBValue& b) { return a.uint64Value() < b.uint64Value(); });
    for (const TMBValue& key : playlists) producers.push_back(objectInBdmvPlaylistFileEditorsForKey(key));
    for (std::size_t i = 0, count = countOfBdmvMenuEpochEditors(); i < count; ++i)
        producers.push_back(objectInBdmvMenuEpochEditorsAtIndex(i));
    return producers;
}

std::vector<TMJChangeTokenRef> TMJModel::absoluteChangeTokens() const {
    // The set drops tokens that several producers report alike. Its own order is not used:
    // sortedTokens sets the order of the result.
    TMBValue::Set tokens;
    for (const TMBRef<TMJChangeProducer>& producer : changeProducers())
        for (const TMJChangeTokenRef& token : producer->absoluteChangeTokens()) tokens.insert(TMBValue(token));
    std::vector<TMJChangeTokenRef> distinct;
    for (const TMBValue& token : tokens) distinct.push_back(token.object<TMJChangeToken>());
    return TMJChangeToken::sortedTokens(std::move(distinct));
}

TMBRef<TMJCommandSetEditor> TMJModel::commandSetEditorForCommandSet(const TMBRef<TMDCommandSet>& commandSet) const {
    // Both sides are taken to their mutable selves before comparing, so the caller may pass either
    // the mutable or the immutable twin. Null when no editor has this command set.
    for (std::size_t i = 0, count = countOfBdmvCommandSetEditors(); i < count; ++i)
        if (TMBRef<TMJCommandSetEditor> editor = objectInBdmvCommandSetEditorsAtIndex(i); editor->commandSet()->mutableSelf() == commandSet->mutableSelf()) return editor;
    return nullptr;
}

// Returns the epoch's editor, making it on first use; an import creates none. Asking for either
// twin of an epoch gives the same editor, because the search compares mutable selves.
TMBRef<TMJMenuEpochEditor> TMJModel::menuEpochEditorForEpoch(const TMBRef<TMDIGEpoch>& epoch) {
    TMBRef<TMDIGEpoch> edited = epoch->mutableTwin();
    for (std::size_t i = 0, count = countOfBdmvMenuEpochEditors(); i < count; ++i)
        if (TMBRef<TMJMenuEpochEditor> editor = objectInBdmvMenuEpochEditorsAtIndex(i); editor->epoch()->mutableSelf() == edited.get()) return editor;
    TMBRef<TMJMenuEpochEditor> editor = TMJMenuEpochEditor::menuEpochEditorWithEpoch(edited, this);
    insertPrimitiveObject(TMBValue(editor), "bdmvMenuEpochEditors", countOfBdmvMenuEpochEditors());
    // This editor missed the registration at the end of the import, so it is registered now.
    // Without authoring information it is only added to the list.
    if (TMBRef<TMJAuthoringInfo> info = authoringInfo()) info->registerChangeProducer(editor);
    return editor;
}
