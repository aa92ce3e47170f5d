#pragma once
// The job model: the root of a job's transaction tree. It holds the source (its file alias and the
// source volume opened from it), the BDMV content read at import with the SHA-1 digest that proves the
// source unchanged, the registers listed to the user and the problems found; it is built by the import
// (TMJJobImport), saved and read back as a job document (TMJJobDocument) and reopened against its source.
#include <optional>
#include <string>

#include "TMBError.h"
#include "TMBFileAlias.h"
#include "TMBSourceVolume.h"
#include "TMBTransactionRootObject.h"
#include "TMDContent.h"
#include "TMJAuthoringInfo.h"
#include "TMJCommandSetEditor.h"
#include "TMJMenuEpochEditor.h"
#include "TMJMovieObjectSetEditor.h"
#include "TMJPlaylistFileEditor.h"
#include "UDFDriver.h"

class TMBProgress;
class TMJTracer;

class TMJModel : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(TMJModel, TMBTransactionRootObject)
public:
    static constexpr uint32_t objectVersion = 3;
    static constexpr std::size_t digestLength = 20;
    // Register identifiers: 0 to 4095 name GPR n, 4096 + n names PSR n (n below 128).
    static constexpr uint32_t firstPsrIdentifier = 4096;
    static constexpr uint32_t registerIdentifierLimit = firstPsrIdentifier + 128;

    uint32_t transactionObjectVersion() const override { return objectVersion; }
    bool acceptsArchiveVersion(uint32_t version) const override { return version == objectVersion; }
    // A job read from an archive needs its alias, its content and a 20-byte digest; its register list
    // may hold numbers only, and each button command editor edits a button of its content's menus.
    bool acceptsDecodedValues() const override;

    // The opened source volume; not archived, opened again on every reopen.
    TMB_OBJECT_PROPERTY_READONLY(TMBSourceVolume, sourceVolume, SourceVolume, TMBProperty::transient)
    // The tracer of the job over its content, on the main thread's clock; made at import and at every
    // reopen.
    TMB_OBJECT_PROPERTY_READONLY(TMBObject, bdmvTracer, BdmvTracer, TMBProperty::transient)
    TMJTracer* tracer() const;
    // The source: the folder that holds BDMV or the image file.
    TMB_OBJECT_PROPERTY_READONLY(TMBFileAlias, volumeAlias, VolumeAlias)
    TMB_OBJECT_PROPERTY_READONLY(TMDContent, bdmvContent, BdmvContent)
    // SHA-1 of every byte the content read at import (navigation files whole, the head of each stream).
    TMB_PROPERTY_READONLY(TMBValue::Bytes, bdmvDataDigest, BdmvDataDigest)
    // Register identifiers shown in the register list, in order.
    TMB_ARRAY_PROPERTY_READONLY(TMBValue, bdmvRegisters, BdmvRegisters)
    // The authoring information: volume identifier, layout and premaster settings (made by the import in
    // openBdmvAuthoringInfo). It names the job through its own reference "model", so that the property
    // reads as it always was in saved jobs.
    TMB_OBJECT_PROPERTY_READONLY(TMJAuthoringInfo, authoringInfo, AuthoringInfo)
    // The editors every change of the navigation goes through: one command set editor per movie object
    // and per menu button (movie objects first, then buttons by clip, epoch, page, update page), the
    // movie object set editor, one playlist file editor per playlist (keyed by playlist number), and a
    // menu epoch editor for each epoch whose menu type was changed.
    TMB_ARRAY_PROPERTY_READONLY(TMJCommandSetEditor, bdmvCommandSetEditors, BdmvCommandSetEditors, TMBProperty::inverse("model"))
    TMB_OBJECT_PROPERTY_READONLY(TMJMovieObjectSetEditor, bdmvMovieObjectSetEditor, BdmvMovieObjectSetEditor,
                                 TMBProperty::inverse("model"))
    TMB_DICTIONARY_PROPERTY_READONLY(TMJPlaylistFileEditor, bdmvPlaylistFileEditors, BdmvPlaylistFileEditors,
                                     TMBProperty::inverse("model"))
    TMB_ARRAY_PROPERTY_READONLY(TMJMenuEpochEditor, bdmvMenuEpochEditors, BdmvMenuEpochEditors, TMBProperty::inverse("model"))
    // Reportable errors (TMBError) of the latest layout refresh and of the latest commit-time rearrangement.
    TMB_ARRAY_PROPERTY_READONLY(TMBValue, temporaryReportableErrors, TemporaryReportableErrors, TMBProperty::transient)
    TMB_ARRAY_PROPERTY_READONLY(TMBValue, permanentReportableErrors, PermanentReportableErrors, TMBProperty::transient)
    // Window state of the job window.
    TMB_DICTIONARY_PROPERTY(TMBValue, states, States, TMBProperty::transient | TMBProperty::nonOwning)

    // The register list of a new job: PSR 4, 6, 7, 5, 1, 0, 10, 11, 2.
    static TMBValue::Array defaultRegisters();
    // The name mapping that lets a source with short names (index.bdm, .mpl, .cpi, .mts) read as BDMV.
    static TMBValue shortNameMapping();

    // The source a user named, normalised: a folder holding a BDMV folder is itself, a folder named BDMV
    // (any case) gives its parent, any other folder nothing; a file or device is itself. Absolute.
    static std::string volumePathForDiscPath(const std::string& discPath);
    // volumeAliasForChosenPath:driver:error: the alias of the normalised path and the driver that reads
    // it (none for a folder; for an image the alias names the image file). False with an error naming
    // the path.
    static bool volumeAliasForChosenPath(const std::string& chosenPath, TMBRef<TMBFileAlias>* alias,
                                         TMBRef<UDFDriver>* driver, TMBErrorRef* error);
    // False with an error naming the path when nothing is there, it is a link loop, or it is something
    // a source cannot be (a FIFO, a socket, a character device), found without opening it, so that
    // nothing blocks.
    static bool verifySourceKind(const std::string& chosenPath, TMBErrorRef* error);
    // Puts the source's path in front of an error that does not name the source yet.
    static void nameSourceInError(const std::string& sourcePath, TMBErrorRef* error);
    // modelWithVolume:driver:progress:error: a new model over the source, its construction transaction
    // still open (the caller ends or cancels it). Null with the source volume's error.
    static TMBRef<TMJModel> modelWithVolume(const TMBRef<TMBFileAlias>& alias, const TMBRef<UDFDriver>& driver,
                                            TMBProgress* progress, TMBErrorRef* error);
    // The same for a path a user named (a folder, a disc image or a drive).
    static TMBRef<TMJModel> modelWithDiscPath(const std::string& discPath, TMBProgress* progress, TMBErrorRef* error);

    // Reads the BDMV data of a new model: the content, every menu stream, and the digest
    // (bdmvDataDigest), then the default register list and the authoring information, named after the
    // source, with every editor registered as its change producer. Once per model, in its construction
    // transaction.
    bool openBdmvAuthoringInfo(TMBProgress* progress, TMBErrorRef* error);
    // Reads the content into bdmvContent (short names mapped) and answers the digest of what it read;
    // menu streams are not read. None with an error naming the file.
    std::optional<TMBValue::Bytes> readBdmvContent(TMBProgress* progress, TMBErrorRef* error);
    // The same for any source volume, building the content in the tree of the root object (inside its
    // open transaction) and giving the digest through `digest`.
    static TMBRef<TMDContent> contentWithSourceVolume(TMBSourceVolume& volume, TMBProgress* progress, TMBValue::Bytes* digest,
                                                      TMBErrorRef* error, const TMBTransactionObject* rootObject);
    // Every problem loading the source volume's navigation meets, loaded as contentWithSourceVolume
    // does (short names read as BDMV names), one line each naming the file; none for sound content.
    // The volume's names are left as they were (inside the open transaction).
    std::vector<std::string> contentProblems();
    // Reads the interactive graphics stream of every clip whose clip information declares PID 0x1400 and
    // keeps it in the clip information's elementary streams; progress counts the bytes of those stream
    // files only, sized before the first is read.
    bool importMenuStreams(TMBProgress* progress, TMBErrorRef* error);

    // reopenWithVolume:driver:error: a model read from an archive (inside its decoding transaction)
    // opens its source again; its authoring information arranges the volume and follows its commits.
    bool reopenWithVolume(const TMBRef<TMBFileAlias>& alias, const TMBRef<UDFDriver>& driver, TMBErrorRef* error);
    // verifyDigestForBdmvData: the source's BDMV data still has the digest of the import.
    bool verifyDigestForBdmvData(TMBErrorRef* error) const;
    // Drops register identifiers that name no register (a job archive is outside input).
    void removeInvalidRegisters();

    // Every editor, in the order they are registered as change producers: the command set editors, the
    // movie object set editor, the playlist file editors (by playlist number), the menu epoch editors.
    std::vector<TMBRef<TMJChangeProducer>> changeProducers() const;
    // How the content differs from its source: the absolute change tokens of every editor, each once,
    // ordered by type and number.
    std::vector<TMJChangeTokenRef> absoluteChangeTokens() const;
    // The editor of a command list (none when no editor edits it).
    TMBRef<TMJCommandSetEditor> commandSetEditorForCommandSet(const TMBRef<TMDCommandSet>& commandSet) const;
    // The editor of an epoch's menu type: the one the job has, or a new one added to the job and
    // registered with the authoring information (mutable twin, inside a transaction).
    TMBRef<TMJMenuEpochEditor> menuEpochEditorForEpoch(const TMBRef<TMDIGEpoch>& epoch);

    // The path of the source as recorded by its alias.
    std::string volumePath() const;
    // The source's name without extension (folder or image file name).
    std::string sourceName() const;
    // The volume identifier a new job's volume gets: the UDF volume identifier of an image source,
    // else (and when that is empty) the source's name.
    std::string defaultVolumeIdentifier() const;

    // Reportable errors: the reason on one line (blank lines and line breaks become one space each),
    // with the type (1 warning, 2 error, 3 disaster) and, when given, the node name and first sector.
    static TMBErrorRef reportableErrorWithType(uint32_t type, const std::string& reason);
    static TMBErrorRef reportableErrorWithType(uint32_t type, const std::string& reason, const std::string& nodeName);
    static TMBErrorRef reportableErrorWithType(uint32_t type, const std::string& reason, const std::string& nodeName,
                                               uint32_t sectorStart);
    // The text on one line: each blank line ("\n\n") and each other line break becomes one space.
    static std::string singleLineText(const std::string& text);
    static constexpr const char* errorIgnoredKey = "TMBVirtualUDFErrorIgnored";
    bool hasReportableErrorTypeWarning() const;
    // Some disaster, or some error not marked ignored.
    bool hasReportableErrorTypeError() const;
    bool hasReportableErrorTypeDisaster() const;
    // The two lists of reportable errors (mutable twin, inside a transaction).
    void addTemporaryReportableError(const TMBErrorRef& error);
    void clearTemporaryReportableErrors();
    void addPermanentReportableError(const TMBErrorRef& error);
    void clearPermanentReportableErrors();
    // Every reportable error, the permanent ones first.
    std::vector<TMBErrorRef> reportableErrors() const;

private:
    bool openBdmvTracer(TMBErrorRef* error);
    bool openSourceVolume(const TMBRef<TMBFileAlias>& alias, const TMBRef<UDFDriver>& driver, TMBErrorRef* error);
    bool preflightSourceFile(const std::string& fileName, const std::string& directoryPath, TMBProgress* progress,
                             TMBErrorRef* error) const;
    std::vector<uint32_t> clipNumbersWithMenus() const;
    // The editors of a new job, built from its content in their nesting order.
    bool buildEditors();
    bool buildMovieObjectCommandSetEditors(const TMDContent& content);
    bool buildButtonCommandSetEditors(const TMDContent& content);
    bool buildButtonCommandSetEditorsForPage(const TMDIGPage& page);
    bool buildPlaylistFileEditors(const TMDContent& content);
    bool appendCommandSetEditor(const TMBRef<TMJCommandSetEditor>& editor);
    template <class Test>
    bool hasReportableError(Test test) const;
};
