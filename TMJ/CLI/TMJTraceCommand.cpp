/*
 * Plays a disc's navigation without a viewer by alternating between turns of a virtual clock and
 * scripted remote keys. The declared options fill the fields, then the source is opened, its menu
 * streams are loaded and the tracer is started. The event writer is registered as the tracer's
 * observer, so lines come out while the loop turns the clock, and the loop itself writes a line
 * just for a key it does not send. The reason the loop returns becomes the final line.
 */
#include "TMJTraceCommand.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <ostream>

#include "TMDClipInfoFile.h"
#include "TMDIGStream.h"
#include "TMJSourceContent.h"
#include "TMJTraceEventWriter.h"
#include "TMJTracer.h"
#include "TMJTracerPlayback.h"
#include "TMJVirtualTracerClock.h"

const std::vector<std::string>& TMJTraceCommand::keyNames() {
    // Both the help text and the option check use this list, so a name added here is accepted on
    // the command line. It is still refused in the trace until userOperationForKey maps it, as
    // with "red".
    static const std::vector<std::string> names{"up", "down", "left", "right", "enter", "menu", "popup", "0", "1", "2", "3",
                                                "4",  "5",    "6",    "7",     "8",     "9",    "red",   "green", "yellow", "blue"};
    return names;
}

uint32_t TMJTraceCommand::userOperationForKey(const std::string& key) {
    if (key == "left") return TMJTracerPlayback::left;
    if (key == "right") return TMJTracerPlayback::right;
    if (key == "up") return TMJTracerPlayback::up;
    if (key == "down") return TMJTracerPlayback::down;
    if (key == "enter") return TMJTracerPlayback::enter;
    if (key == "popup") return TMJTracerPlayback::popup;
    if (key == "menu") return TMJTracerPlayback::topMenu;
    return TMJTracerPlayback::noOperation;
}

CLI::App& TMJTraceCommand::declare(CLI::App& tamber) {
    CLI::App& command = *tamber.add_subcommand("trace", "run a source's navigation in the tracer from First Play");
    command.add_option("SOURCE", sourcePath_, "the folder that holds BDMV, the BDMV folder itself, a disc image or a job file (.tamber)")
        ->required();
    command.add_option("--keys", keys_, "remote keys sent whenever the tracer waits: " + [] {
        // Joins the names with blanks, "up down left ...", with no blank before the first because
        // the list is still empty then.
        std::string list;
        for (const std::string& name : keyNames()) list += (list.empty() ? "" : " ") + name;
        return list;
    }())
        ->delimiter(',')
        ->check(oneOf(keyNames()))
        ->type_name("KEY,KEY,...");
    command.add_flag("--fast", fast_, "a playing play item jumps to its last frame at once (no chapters)");
    command.add_option("--max-commands", maximumCommands_, "stop after N commands (default 100000)")
        ->check(numberUpTo(0xFFFFFFFF, "a number of commands"))
        ->type_name("N");
    command.add_flag("--json", json_, "print one JSON object per line instead of text");
    return command;
}

void TMJTraceCommand::loadMenus(const TMJSourceContent& source) {
    for (const auto& [key, value] : source.content().clipInfos()->entries()) {
        const TMBRef<TMDClipInfoFile> clipInfo = TMBCast<TMDClipInfoFile>(value.objectValue());
        // Skips a clip whose menu stream is already loaded, which avoids a second read, and a clip
        // that has no entry under the menu stream's PID.
        if (!clipInfo || clipInfo->igStream() || !clipInfo->objectInClipStreamsForKey(TMBValue(TMDIGStream::streamPid))) continue;
        TMBErrorRef error;
        // A failed read does not end the loop: the error is local to this pass and the remaining
        // clips are still tried.
        source.igStreamForClipNumber(clipInfo->clipNumber(), &error);
    }
}

int TMJTraceCommand::run() {
    TMJSourceContent source;
    TMBErrorRef error;
    if (!source.openSourceOrJob(sourcePath_, &error)) {
        err_ << "tamber: " << error->localizedDescription() << "\n";
        return 1;
    }
    loadMenus(source);
    // Locals are destroyed in reverse order, so the tracer goes before the clock and the source it
    // was built with. Keep these declarations in this order.
    TMJVirtualTracerClock clock;
    TMJTracer tracer(TMBRef<TMDContent>(&source.content()), &source.sourceVolume(), clock);
    // The variable's presence counts, not its value. A fixed seed makes a trace that uses random
    // numbers repeatable.
    if (std::getenv("SOURCE_DATE_EPOCH")) tracer.setRandomSeed(0);
    tracer.setFastPlayback(fast_);
    TMJTraceEventWriter writer(out_, json_);
    tracer.setObserver(&writer);
    // The argument is evaluated first, so the whole trace has been printed before the end line.
    writer.writeEnd(runKeys(tracer, clock, writer, keys_, maximumCommands_));
    // The writer is destroyed before the tracer, so the tracer must let go of it here.
    tracer.setObserver(nullptr);
    return 0;
}

bool TMJTraceCommand::isMenuAvailable(const TMJTracer& tracer) {
    const std::shared_ptr<TMJTracerPlayback> playback = tracer.movieExecutionPlayback();
    return playback && playback->isMenuAvailable();
}

bool TMJTraceCommand::isMenuTimeoutPending(const TMJTracer& tracer) {
    const std::shared_ptr<TMJTracerPlayback> playback = tracer.movieExecutionPlayback();
    return playback && playback->isMenuTimeoutPending();
}

// The tracer waits for the user when it idles (an infinite still, an execution error, nothing left to
// run) and when a menu is shown or can be popped up while no key is pending and no button commands run.
bool TMJTraceCommand::isWaitingForUser(const TMJTracer& tracer) {
    const std::shared_ptr<TMJTracerPlayback> playback = tracer.movieExecutionPlayback();
    const bool isKeyPending = playback && playback->pendingUO() != TMJTracerPlayback::noOperation;
    // An idle tracer with a key pending is not waiting, because the clock still has to turn for
    // that key. If a button program is present while it idles, that program is not advancing, so
    // this counts as waiting even with a key pending.
    if (tracer.schedule() == TMJCycleSchedule::idle) return !isKeyPending || tracer.buttonExecution();
    return !isKeyPending && !tracer.buttonExecution() && isMenuAvailable(tracer);
}

std::string TMJTraceCommand::runKeys(TMJTracer& tracer, TMJVirtualTracerClock& clock, TMJTraceEventWriter& writer,
                                     const std::vector<std::string>& keys, uint64_t maximumCommands) {
    tracer.executeCycling(true);
    tracer.executeCommands(true);
    std::size_t nextKey = 0;
    // The limit is tested between clock turns, so a turn that runs several commands can pass it. A
    // limit of 0 ends the trace before a key is sent.
    while (tracer.executedCommandCount() < maximumCommands) {
        if (!isWaitingForUser(tracer)) {
            // Ends the trace when the clock has nothing to run; going round again could spin
            // without end.
            if (!clock.runOnce()) return "idle";
            continue;
        }
        if (nextKey == keys.size()) {
            // Out of keys, the user does nothing: a pending time-out still changes the menu.
            if (isMenuTimeoutPending(tracer)) {
                if (!clock.runOnce()) return "idle";
                continue;
            }
            // "keys" means a menu or a still would have taken another key, "idle" that neither was
            // there.
            return isMenuAvailable(tracer) || tracer.isRunningStill() ? "keys" : "idle";
        }
        const std::string& key = keys[nextKey++];
        const uint32_t userOperation = userOperationForKey(key);
        // Keys wait while button commands run; a button program stopped by an error takes none.
        if (userOperation == TMJTracerPlayback::noOperation || tracer.buttonExecution()) {
            // A refused key is used up without turning the clock. With the keys red,enter at a
            // menu, red is reported as refused and enter is sent in the same wait.
            writer.writeKey(key, false);
            continue;
        }
        // Must come before the operation is sent, because the tracer's report carries no key name
        // and the writer prints the stored one.
        writer.setSentKey(key);
        tracer.sendUserOperation(userOperation);
        if (tracer.isTracingEnabled()) tracer.enableTracing(false);
        else if (!tracer.isRunningCommands()) tracer.executeCommands(true);
        // One turn lets the tracer act on the key before the loop asks again whether it waits. The
        // result can be ignored since the loop tests the state afresh.
        clock.runOnce();
    }
    return "maxCommands";
}
