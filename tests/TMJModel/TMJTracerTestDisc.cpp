/*
 * Opens a disc as a model, prepares its content and runs a tracer over it, while a recorder turns
 * the tracer's callbacks into text lines that tests compare. The constructor does its work in a
 * fixed order: open the model, read the content, load the menus, replace the movie objects, apply
 * the test's edit, close the transaction, and only then create the tracer. If the model or the
 * content cannot be read it stops early and no tracer exists, so a test has to check isOpen()
 * before it uses the tracer. After that, tests move the execution by single steps or by the
 * virtual clock and read the recorded lines in the order they came.
 */
#include "TMJTracerTestDisc.h"

#include "TMBFormat.h"
#include "TMBSourceVolume.h"
#include "TMDClipInfoFile.h"
#include "TMDIGStream.h"
#include "TMDIndexFile.h"
#include "TMDMovieObject.h"
#include "TMDMovieObjectFile.h"
#include "TMDTitle.h"
#include "TMJTracerExecution.h"
#include "TMJTracerRegisterStore.h"

void TMJTracerEventRecorder::tracerDidStartTitle(uint32_t n) { events.push_back(TMBFormat("title %lu", n)); }
void TMJTracerEventRecorder::tracerDidStartPlaylist(uint32_t n) { events.push_back(TMBFormat("playlist %lu", n)); }
void TMJTracerEventRecorder::tracerDidShowPlayitem(uint32_t n) { events.push_back(TMBFormat("playItem %lu", n)); }
void TMJTracerEventRecorder::tracerDidReachChapter(uint32_t n) { events.push_back(TMBFormat("chapter %lu", n)); }

// Commands of movie objects and of buttons get different first words, so a test can pick out one
// kind by prefix. The numbers are the owner and the index of the command within it.
void TMJTracerEventRecorder::tracerWillExecuteCommand(const TMJTracerExecution& execution, std::size_t index, const TMDCommand&) {
    events.push_back(TMBFormat("%@ %lu:%lu", execution.isMovieExecution() ? "command" : "button", execution.ownerNumber(), index));
}

// Values are written unsigned, so a register going from 0 to -1 reads 0->4294967295.
void TMJTracerEventRecorder::tracerDidChangeRegister(uint32_t id, int32_t oldValue, int32_t newValue) {
    events.push_back(TMBFormat("register %@ %lu->%lu", TMJTracerRegisterStore::registerName(id), static_cast<uint32_t>(oldValue),
                               static_cast<uint32_t>(newValue)));
}

void TMJTracerEventRecorder::tracerDidShowMenu(uint32_t clip, uint32_t page, uint32_t button, bool isPopup) {
    events.push_back(TMBFormat("menu %lu %lu %lu%@", clip, page, button, isPopup ? " popup" : ""));
}

void TMJTracerEventRecorder::tracerDidTurnMenuOff() { events.push_back("menuOff"); }

void TMJTracerEventRecorder::tracerDidHandleUserOperation(uint32_t operation, bool accepted) {
    events.push_back(TMBFormat("key %lu %@", operation, accepted ? "accepted" : "refused"));
}

void TMJTracerEventRecorder::tracerDidRecordError(const std::string& text) { events.push_back("error " + text); }

// The match is on plain text from the first character: the prefix "title 1" also finds "title 12",
// and an empty prefix returns every line.
std::vector<std::string> TMJTracerEventRecorder::eventsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& event : events)
        if (event.rfind(prefix, 0) == 0) found.push_back(event);
    return found;
}

namespace {
// Needs at least one command list, because the last index is computed as size - 1; the constructor
// calls it only with a list that is not empty.
void replaceMovieObjects(TMDContent& content, const std::vector<TMJTracerTestDisc::CommandList>& movieObjects) {
    const TMBRef<TMDMovieObjectFile> file = content.movieObjectFile();
    while (file->countOfMovieObjects() > 0) file->removeObjectFromMovieObjectsAtIndex(file->countOfMovieObjects() - 1);
    for (std::size_t i = 0; i < movieObjects.size(); ++i)
        file->insertObjectInMovieObjectsAtIndex(
            TMDMovieObject::movieObjectWithCommands(movieObjects[i], false, false, false, &content), i);
    // Targets beyond the last movie object are clamped to it. With three objects the first title
    // gets object 2 and the second, min(3, 2), gets object 2 as well; with a single object first
    // play, top menu and titles all share object 0. BD-J titles are left as they are.
    const std::size_t last = movieObjects.size() - 1;
    const TMBRef<TMDIndexFile> index = content.indexFile();
    index->firstPlayTitle()->setMovieObject(file->objectInMovieObjectsAtIndex(0));
    index->topMenuTitle()->setMovieObject(file->objectInMovieObjectsAtIndex(std::min<std::size_t>(1, last)));
    for (std::size_t t = 0; t < index->countOfTitles(); ++t)
        if (!index->objectInTitlesAtIndex(t)->isBdj())
            index->objectInTitlesAtIndex(t)->setMovieObject(file->objectInMovieObjectsAtIndex(std::min<std::size_t>(2 + t, last)));
}
// The menu stream of every clip that declares one, kept in its clip information.
void loadMenus(TMDContent& content, TMBSourceVolume& volume) {
    for (const auto& [key, value] : content.clipInfos()->entries()) {
        const TMBRef<TMDClipInfoFile> clipInfo = TMBCast<TMDClipInfoFile>(value.objectValue());
        if (!clipInfo->objectInClipStreamsForKey(TMBValue(TMDIGStream::streamPid))) continue;
        TMBErrorRef error;
        // A menu that cannot be read is passed over and its error dropped: the clip then keeps its
        // declared stream but gets no elementary stream.
        if (TMBRef<TMDIGStream> stream = content.igStreamForClipNumber(clipInfo->clipNumber(), volume, nullptr, &error))
            clipInfo->mutableElementaryStreams()->setObject(stream, TMBValue(TMDIGStream::streamPid));
    }
}
}  // namespace

TMJTracerTestDisc::TMJTracerTestDisc(const std::string& disc, const std::vector<CommandList>& movieObjects,
                                     const std::function<void(TMDContent&)>& edit) {
    TMBErrorRef error;
    const std::string path = disc.front() == '/' ? disc : std::string(TAMBER_TEST_DATA) + "/" + disc;
    model_ = TMJModel::modelWithDiscPath(path, nullptr, &error);
    // Leaves tracer_ null, which is what isOpen() reports.
    if (!model_) return;
    TMBValue::Bytes digest;
    content_ = TMJModel::contentWithSourceVolume(*model_->sourceVolume(), nullptr, &digest, &error, model_.get());
    if (!content_) {
        // The model's transaction is still open at this point and is closed here without keeping
        // anything.
        model_->cancelTransaction();
        return;
    }
    loadMenus(*content_, *model_->sourceVolume());
    // The replacement comes before the edit, so titles that the edit adds are not assigned a movie
    // object here; the edit has to do that itself.
    if (!movieObjects.empty()) replaceMovieObjects(*content_, movieObjects);
    if (edit) edit(*content_);
    model_->endTransactionWithUndoAction("");
    tracer_ = std::make_unique<TMJTracer>(content_, model_->sourceVolume().get(), clock_);
    // A fixed seed, so that runs using random numbers repeat exactly.
    tracer_->setRandomSeed(1);
    tracer_->setObserver(&recorder_);
}

TMJTracerTestDisc::~TMJTracerTestDisc() {
    // tracer_ is the last member declared and so the first destroyed. Detaching the recorder
    // beforehand keeps the teardown out of the recorded lines.
    if (tracer_) tracer_->setObserver(nullptr);
}

void TMJTracerTestDisc::startCycling() { tracer_->executeCycling(true); }

void TMJTracerTestDisc::step(int count) {
    for (int i = 0; i < count; ++i) {
        // Fetched again for every step, since a step may end this execution or put another in its
        // place. The shared pointer keeps the execution alive while it steps, and without a
        // current one the remaining steps are dropped.
        const std::shared_ptr<TMJTracerExecution> execution = tracer_->currentExecution();
        if (!execution) return;
        execution->stepExecution();
    }
}

std::string TMJTracerTestDisc::errorText() const {
    const std::shared_ptr<TMJTracerExecution> execution = tracer_->currentExecution();
    return execution && execution->currentExecutionError() ? execution->currentExecutionError()->localizedDescription() : "";
}
