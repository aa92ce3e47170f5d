// The job's editors and their change tokens: token texts, equality and archives; Go to line targets kept
// on insert and delete; Jump and Call object renumbering when a movie object goes; reverts; the token
// sets after an edit, its undo and its redo; repeat counts (255/256, the 999 play items of a playlist
// written out); menu type refusals; the editors an import builds and a saved job reopened with its edits.
#include <gtest/gtest.h>

#include <functional>

#include "MenuDiscFixture.h"
#include "TMBTransactionArchiver.h"
#include "TMBTransactionUnarchiver.h"
#include "TMBUndoManager.h"
#include "TMDIGStream.h"
#include "TMDMovieObjectFile.h"
#include "TMDPlaylistFile.h"
#include "TMJJobDocument.h"
#include "TMJModelTestSupport.h"

namespace {
std::string fixture(const std::string& name) { return std::string(TAMBER_TEST_DATA) + "/" + name; }

// Commands in a compact form: "G5" Go to line 5, "GR3" Go to the line in GPR 3, "J5"/"C5" Jump/Call
// object 5, "JR5" Jump object GPR 5, "N" no operation.
TMDCommandRef commandNamed(const std::string& name) {
    std::string warning;
    // An R in second place marks a register operand: "GR3" is read from its third character as 3,
    // "G5" from its second as 5. "N" has no operand, so std::stoi is not called for it.
    const bool isRegister = name.size() > 1 && name[1] == 'R';
    const int32_t operand = name.size() > 1 ? std::stoi(name.substr(isRegister ? 2 : 1)) : 0;
    switch (name[0]) {
    case 'G': return TMDCommand::commandGoTo(operand, !isRegister, &warning);
    case 'J': return TMDCommand::commandJumpToObject(operand, !isRegister, &warning);
    case 'C': return TMDCommand::commandCallObject(operand, !isRegister, &warning);
    default: return TMDCommand::commandNop();
    }
}

std::vector<TMDCommandRef> commandsNamed(const std::vector<std::string>& names) {
    std::vector<TMDCommandRef> commands;
    for (const std::string& name : names) commands.push_back(commandNamed(name));
    return commands;
}

std::vector<std::string> descriptionsOf(const std::vector<TMDCommandRef>& commands) {
    std::vector<std::string> texts;
    for (const TMDCommandRef& command : commands) texts.push_back(command->commandDescription());
    return texts;
}

// Expected commands go through the same factories and descriptions as the actual ones, so the
// tests compare content without fixing the wording of a description.
std::vector<std::string> descriptionsOfNamed(const std::vector<std::string>& names) { return descriptionsOf(commandsNamed(names)); }

// Sorting makes the result independent of the order inside the set. The order is that of
// sortedTokens and not alphabetical: "MO Commands" (type 4) comes before "MO Attributes" (type 5).
std::vector<std::string> textsOf(const TMBTransactionSetRange<TMJChangeToken>& tokens) {
    std::vector<std::string> texts;
    for (const TMJChangeTokenRef& token : TMJChangeToken::sortedTokens(tokens.vector())) texts.push_back(token->changeText());
    return texts;
}

using Texts = std::vector<std::string>;

// An imported job with an undo manager, edited in named transactions.
class TMJEditorsTest : public testing::Test {
protected:
    void open(const std::string& source) {
        TMBErrorRef error;
        job = importedJob(source, &error);
        ASSERT_TRUE(job) << error->localizedDescription();
        ASSERT_TRUE(job->setUndoManager(&undo));
    }
    // The job was given the address of the fixture's undo manager, so it has to let go of it
    // before the members are destroyed. The job is null when the import failed.
    void TearDown() override {
        if (job) job->setUndoManager(nullptr);
    }
    // Runs the change in one transaction that ends as one undo action, so a single undo.undo()
    // takes back everything done in it, however many calls the change makes.
    template <class Change>
    void edit(const std::string& name, Change change) {
        ASSERT_TRUE(job->beginTransaction());
        change();
        ASSERT_TRUE(job->endTransactionWithUndoAction(name));
    }
    // Looks the editor up anew through the movie object that is at this index now. After a removal
    // the same index can therefore give another editor. The result is the changeable one: edit it
    // inside a transaction and read committed state through its immutableTwin().
    TMBRef<TMJCommandSetEditor> movieObjectEditor(std::size_t index) const {
        TMBRef<TMDMovieObject> movieObject = job->bdmvContent()->movieObjectFile()->objectInMovieObjectsAtIndex(index);
        return job->commandSetEditorForCommandSet(movieObject->commandSet());
    }
    // Sets the commands of movie object 0 as if the source held them: a new editor over them.
    void startMovieObjectWith(const std::vector<std::string>& names) {
        edit("", [&] {
            TMBRef<TMJCommandSetEditor> editor = movieObjectEditor(0);
            // Set on the command set itself and not through the editor, because the old editor
            // would record this as an edit.
            editor->commandSet()->setCommands(commandsNamed(names));
            TMBRef<TMJCommandSetEditor> fresh =
                TMJCommandSetEditor::commandSetEditorWithMovieObject(editor->movieObject(), job.get());
            // Place 0 of the list belongs to movie object 0, since the import puts the movie
            // objects' editors first, in index order. The fresh editor takes the commands it finds
            // as its originals.
            job->replacePrimitiveObjectInKey("bdmvCommandSetEditors", 0, TMBValue(fresh));
        });
        // Drops the preparation from the history, so that the next undo can only take back the
        // edit under test.
        undo.removeAllActions();
    }

    // Declared before the job and so destroyed after it.
    TMBUndoManager undo;
    TMBRef<TMJModel> job;
};
}  // namespace

TEST(TMJChangeToken, TextsEqualityAndHash) {
    struct Case {
        uint32_t type;
        // Empty for a token without a number, which is not the same as a token with the number 0.
        std::optional<uint64_t> number;
        const char* text;
    } cases[] = {
        {0, {}, "Index Version"},        {3, {}, "MO Version"},          {4, {}, "MO Commands"},
        {5, {}, "MO Attributes"},        {6, {}, "MO Length"},           {7, {}, "MO File"},
        {8, 3, "PL Length 3"},           {9, 12, "PL File 12"},          {11, 99999, "Clip File 99999"},
        {13, 1, "Stream File 1"},        {14, 1 * 8192 + 0x1400, "Elementary 1 PID 0x1400"},
        {15, 1 * 8192 + 0x1400, "Button Commands 1 PID 0x1400"},         {15, 0x1FFF, "Button Commands 0 PID 0x1fff"},
        {16, {}, "Type 16"},             {40, 2, "Type 40 2"},
    };
    // Types 14 and 15 pack two values into one number, clip * 8192 + PID: 1 * 8192 + 0x1400 gives
    // clip 1 and PID 0x1400. A PID has 13 bits, so 0x1FFF is the highest one and still belongs to
    // clip 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TMJChangeTokenRef token = c.number ? TMJChangeToken::changeTokenWithType(c.type, *c.number) : TMJChangeToken::changeTokenWithType(c.type);
        EXPECT_EQ(token->changeText(), c.text);
        // Compares only the end of the description, the text and the space before it, and leaves
        // open what stands in front.
        EXPECT_EQ(token->description().substr(token->description().size() - std::string(c.text).size() - 1), std::string(" ") + c.text);
        // A numbered token is built a second time through the TMBValue overload, so both ways of
        // passing the number have to give equal tokens and hashes.
        TMJChangeTokenRef same = c.number ? TMJChangeToken::changeTokenWithType(c.type, TMBValue(*c.number)) : TMJChangeToken::changeTokenWithType(c.type);
        EXPECT_TRUE(token->isEqual(*same));
        EXPECT_EQ(token->hash(), same->hash());
        // The low five bits of the hash are those of the type. Type 40 gives 40 & 31 = 8, the same
        // as type 8, so types above 31 share these bits with lower ones and only isEqual tells
        // them apart.
        EXPECT_EQ(token->hash() & 31, c.type & 31);
    }
    // Equality needs the same type and the same number, and a missing number differs from 0.
    EXPECT_FALSE(TMJChangeToken::changeTokenWithType(8, 1)->isEqual(*TMJChangeToken::changeTokenWithType(8, 2)));
    EXPECT_FALSE(TMJChangeToken::changeTokenWithType(8, 1)->isEqual(*TMJChangeToken::changeTokenWithType(9, 1)));
    EXPECT_FALSE(TMJChangeToken::changeTokenWithType(8)->isEqual(*TMJChangeToken::changeTokenWithType(8, 0)));
    EXPECT_EQ(TMJChangeToken::changeTokenWithType(8, 7)->changeNumber(), 7u);
    EXPECT_THROW(TMJChangeToken::changeTokenWithType(4)->changeNumber(), std::exception);
}

TEST_F(TMJEditorsTest, TheImportBuildsOneEditorPerMovieObjectButtonAndPlaylist) {
    ScratchFolder folder("editors-import");
    ASSERT_TRUE(writeMenuDisc(folder / "menu-disc"));
    open((folder / "menu-disc").string());
    TMBRef<TMJModel> shown = job->immutableTwin();
    TMBRef<TMDContent> content = shown->bdmvContent();
    const std::size_t movieObjects = content->movieObjectFile()->countOfMovieObjects();
    // One editor for each movie object, followed by one for each of the menu's three buttons.
    // Other tests rely on this order when they use the number of movie objects as the index of the
    // first button's editor.
    ASSERT_EQ(shown->countOfBdmvCommandSetEditors(), movieObjects + 3);
    for (std::size_t i = 0; i < movieObjects; ++i) EXPECT_EQ(shown->objectInBdmvCommandSetEditorsAtIndex(i)->movieObject()->movieObjectIndex(), i);
    for (uint32_t id = 0; id < 3; ++id) {
        TMBRef<TMJCommandSetEditor> editor = shown->objectInBdmvCommandSetEditorsAtIndex(movieObjects + id);
        ASSERT_TRUE(editor->button());
        EXPECT_EQ(editor->button()->buttonID(), id);
        // The token names the stream that holds the button, clip 1 and PID 0x1400, and not the
        // button, so all three buttons share it.
        EXPECT_EQ(editor->commandsChangeToken()->changeText(), "Button Commands 1 PID 0x1400");
        EXPECT_EQ(editor->countOfOriginalCommands(), editor->countOfCommands());
    }
    EXPECT_EQ(shown->bdmvMovieObjectSetEditor()->originalMovieObjectCount(), movieObjects);
    EXPECT_EQ(shown->countOfBdmvPlaylistFileEditors(), content->countOfPlaylists());
    for (const TMBValue& key : content->playlists()->allKeys())
        EXPECT_EQ(shown->objectInBdmvPlaylistFileEditorsForKey(key)->playlistNumber(), key.uint64Value());
    // Editors for menu epochs are not built by the import: menuEpochEditorForEpoch makes one when
    // it is first asked.
    EXPECT_EQ(shown->countOfBdmvMenuEpochEditors(), 0u);
    EXPECT_TRUE(shown->absoluteChangeTokens().empty());
}

TEST_F(TMJEditorsTest, GoToLineTargetsFollowInsertedAndDeletedCommands) {
    // Inserting at index i adds one to each target at or after i: with i = 0, "G0" becomes "G1".
    // Deleting at i takes one from targets after i only: with i = 1, "G5" becomes "G4" and "G1"
    // stays, now naming the command that moved up. The rule also applies to the command being
    // inserted, so "G4" put in at 2 is stored as "G5".
    struct Case {
        const char* name;
        std::vector<std::string> before;
        const char* inserted;  // none: the command at the index is deleted
        std::size_t index;
        std::vector<std::string> after;
    } cases[] = {
        // The inserted Go to line 4 moves too; Go to line 1 lies before the insertion; a GPR target never moves.
        {"insert at 2", {"G5", "G1", "N", "GR3"}, "G4", 2, {"G6", "G1", "G5", "N", "GR3"}},
        {"insert at 0", {"G0", "G2"}, "N", 0, {"N", "G1", "G3"}},
        {"insert at the end", {"G2", "N"}, "G1", 2, {"G3", "N", "G1"}},
        // Targets after the deleted line move down; a target at the deleted line stays.
        {"delete at 1", {"G1", "N", "G2", "G5", "GR7"}, nullptr, 1, {"G1", "G1", "G4", "GR7"}},
        {"delete the last", {"G0", "G1"}, nullptr, 1, {"G0"}},
    };
    open(fixture("disc-simple"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startMovieObjectWith(c.before);
        edit(c.inserted ? "Insert Command" : "Delete Command", [&] {
            if (c.inserted)
                movieObjectEditor(0)->insertObjectInCommandsAtIndex(commandNamed(c.inserted), c.index);
            else
                movieObjectEditor(0)->removeObjectFromCommandsAtIndex(c.index);
        });
        EXPECT_EQ(descriptionsOf(movieObjectEditor(0)->immutableTwin()->commands()), descriptionsOfNamed(c.after));
        undo.undo();
        // The undo has to restore the rewritten targets along with the list itself.
        EXPECT_EQ(descriptionsOf(movieObjectEditor(0)->immutableTwin()->commands()), descriptionsOfNamed(c.before));
    }
}

TEST_F(TMJEditorsTest, ReplacingCommandsRewritesNoOtherCommand) {
    open(fixture("disc-simple"));
    startMovieObjectWith({"G2", "N", "G1"});
    // The list keeps its length, so the line numbers stay valid and "G2" and "G1" must come
    // through unchanged.
    edit("Edit Command", [&] { movieObjectEditor(0)->replaceObjectInCommandsAtIndex(1, commandNamed("G0")); });
    EXPECT_EQ(descriptionsOf(movieObjectEditor(0)->immutableTwin()->commands()), descriptionsOfNamed({"G2", "G0", "G1"}));
    // A whole new list is taken as given: "G5" stays although the list then holds one command.
    edit("Paste", [&] { movieObjectEditor(0)->setCommands(commandsNamed({"G5"})); });
    EXPECT_EQ(descriptionsOf(movieObjectEditor(0)->immutableTwin()->commands()), descriptionsOfNamed({"G5"}));
}

TEST_F(TMJEditorsTest, TokenSetsAfterAnEditItsUndoAndRedo) {
    open(fixture("disc-simple"));
    // Taken once and read after every step below: the twin follows the editor through commits,
    // undo and redo, so it needs no new lookup.
    TMBRef<TMJCommandSetEditor> shown = movieObjectEditor(0)->immutableTwin();
    // Holds on to the source's first command, which the next edit takes out of the list.
    const TMBValue original = TMBValue(shown->commands().front());
    edit("Edit Command", [&] { movieObjectEditor(0)->replaceObjectInCommandsAtIndex(0, commandNamed("N")); });
    // Absolute tokens tell how the content differs from the source, so they come and go with the
    // content, also through undo and redo.
    EXPECT_EQ(textsOf(shown->absoluteChangeTokens()), Texts{"MO Commands"});
    // The authoring information took the relative tokens at the commit (the edited file is replaced).
    EXPECT_EQ(textsOf(shown->relativeChangeTokens()), Texts{});
    EXPECT_TRUE(shown->hasBeenEdited());
    EXPECT_EQ(undo.undoActionName(), "Edit Command");

    undo.undo();
    EXPECT_EQ(textsOf(shown->absoluteChangeTokens()), Texts{});
    EXPECT_EQ(textsOf(shown->relativeChangeTokens()), Texts{});
    EXPECT_FALSE(shown->hasBeenEdited());
    undo.redo();
    EXPECT_EQ(textsOf(shown->absoluteChangeTokens()), Texts{"MO Commands"});
    EXPECT_TRUE(shown->hasBeenEdited());

    // Edited back: the content equals the source again; the relative token went to the authoring
    // information at the commit, which served the file from the source again.
    edit("Edit Command", [&] { movieObjectEditor(0)->replaceObjectInCommandsAtIndex(0, original.object<TMDCommand>()); });
    EXPECT_EQ(textsOf(shown->absoluteChangeTokens()), Texts{});
    EXPECT_EQ(textsOf(shown->relativeChangeTokens()), Texts{});
    EXPECT_FALSE(shown->hasBeenEdited());

    // Flags have a token of their own. Switching this one twice ends at the source's value, so the
    // token must vanish again, just as it does for commands.
    edit("Edit Will Resume", [&] { movieObjectEditor(0)->setWillResume(!shown->willResume()); });
    EXPECT_EQ(textsOf(shown->absoluteChangeTokens()), Texts{"MO Attributes"});
    // The editor has no flag of its own that could drift: it has to agree with the movie object
    // after the edit.
    EXPECT_EQ(shown->movieObject()->willResume(), shown->willResume());
    // The job gathers the tokens of its editors, so this single edit shows there as a single
    // token.
    EXPECT_EQ(job->immutableTwin()->absoluteChangeTokens().size(), 1u);
    edit("Edit Will Resume", [&] { movieObjectEditor(0)->setWillResume(!shown->willResume()); });
    EXPECT_EQ(textsOf(shown->absoluteChangeTokens()), Texts{});
    EXPECT_EQ(textsOf(shown->relativeChangeTokens()), Texts{});
}

TEST_F(TMJEditorsTest, RevertBringsBackTheOriginalCommandsAndFlags) {
    open(fixture("disc-simple"));
    TMBRef<TMJCommandSetEditor> shown = movieObjectEditor(0)->immutableTwin();
    const std::vector<std::string> original = descriptionsOf(shown->commands());
    const uint8_t originalFlags = shown->movieObject()->flagByte();
    // Two separate undo actions, one for a command and one for a flag, so that the revert has both
    // kinds of change to take back.
    edit("Delete Command", [&] { movieObjectEditor(0)->removeObjectFromCommandsAtIndex(0); });
    edit("Edit Prohibit Title Search", [&] { movieObjectEditor(0)->setCannotSearchTitles(!shown->cannotSearchTitles()); });
    EXPECT_EQ(textsOf(shown->absoluteChangeTokens()), (Texts{"MO Commands", "MO Attributes"}));
    // Despite its name, revertAllCommands also restores the flags, as the flag byte checked below
    // shows.
    edit("Revert Command List", [&] { movieObjectEditor(0)->revertAllCommands(); });
    EXPECT_EQ(descriptionsOf(shown->commands()), original);
    EXPECT_EQ(shown->movieObject()->flagByte(), originalFlags);
    EXPECT_EQ(textsOf(shown->absoluteChangeTokens()), Texts{});
    EXPECT_FALSE(shown->hasBeenEdited());
    // The revert was one transaction, so one undo brings back both edits together, the deleted
    // command and the changed flag.
    undo.undo();
    EXPECT_EQ(textsOf(shown->absoluteChangeTokens()), (Texts{"MO Commands", "MO Attributes"}));
    EXPECT_NE(shown->movieObject()->flagByte(), originalFlags);
}

TEST_F(TMJEditorsTest, RemovingAMovieObjectRenumbersJumpAndCallObjects) {
    open(fixture("disc-simple"));
    ASSERT_EQ(job->bdmvContent()->movieObjectFile()->countOfMovieObjects(), 3u);
    TMBRef<TMJMovieObjectSetEditor> shown = job->immutableTwin()->bdmvMovieObjectSetEditor();
    // New movie objects go to the end: with three in the source, these get the indexes 3, 4 and 5.
    edit("Add Movie Object", [&] {
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(job->bdmvMovieObjectSetEditor()->addedMovieObject());
    });
    ASSERT_EQ(shown->movieObjectCount(), 6u);
    EXPECT_EQ(textsOf(shown->absoluteChangeTokens()), Texts{"MO Length"});
    TMBRef<TMDMovieObject> added = job->immutableTwin()->bdmvContent()->movieObjectFile()->objectInMovieObjectsAtIndex(5);
    // A new movie object starts with resuming on and both prohibitions off.
    EXPECT_TRUE(added->willResume());
    EXPECT_FALSE(added->cannotCallMenu());
    EXPECT_FALSE(added->cannotSearchTitles());
    EXPECT_TRUE(movieObjectEditor(5)->isNewMovieObject());
    EXPECT_FALSE(movieObjectEditor(2)->isNewMovieObject());

    edit("", [&] {
        // One operand for each case of the removal at 3 below: after it (J5, C4), at it (C3),
        // before it (J2) and in a register (JR5). Object 4 gets a list without any reference,
        // which also serves to recognise it once it has moved.
        movieObjectEditor(0)->setCommands(commandsNamed({"J5", "C3", "J2", "C4", "JR5"}));
        movieObjectEditor(4)->setCommands(commandsNamed({"N"}));
    });
    const std::size_t editors = job->countOfBdmvCommandSetEditors();
    std::vector<TMBRef<TMJCommandSetEditor>> affected;
    // Operands above the removed index go down by one, J5 to J4 and C4 to C3. C3 names the removed
    // index and stays, now meaning the former object 4. JR5 stays because its number is a register
    // and not an object.
    edit("Remove Movie Object", [&] { job->bdmvMovieObjectSetEditor()->removeMovieObjectAtIndex(3, &affected); });
    EXPECT_EQ(descriptionsOf(movieObjectEditor(0)->immutableTwin()->commands()), descriptionsOfNamed({"J4", "C3", "J2", "C3", "JR5"}));
    // The list receives only editors whose commands were rewritten. Object 4 moved as well, but
    // its "N" needed no change, so it is missing here.
    ASSERT_EQ(affected.size(), 1u);
    // Both sides go through mutableSelf(), so the comparison holds whether the list has the
    // changeable editor or its twin.
    EXPECT_EQ(affected[0]->commandSet()->mutableSelf(), movieObjectEditor(0)->commandSet()->mutableSelf());
    EXPECT_EQ(job->countOfBdmvCommandSetEditors(), editors - 1);
    // The former movie object 4 is now 3, with its editor.
    EXPECT_EQ(descriptionsOf(movieObjectEditor(3)->immutableTwin()->commands()), descriptionsOfNamed({"N"}));
    // The set's editor reports only the number of movie objects. The rewritten commands of object
    // 0 are the business of that object's own editor.
    EXPECT_EQ(textsOf(shown->absoluteChangeTokens()), Texts{"MO Length"});

    edit("Remove Movie Objects", [&] {
        // The higher index goes first, so that 3 still names the intended object afterwards.
        // Passing null means that the caller does not want the list of affected editors.
        job->bdmvMovieObjectSetEditor()->removeMovieObjectAtIndex(4, nullptr);
        job->bdmvMovieObjectSetEditor()->removeMovieObjectAtIndex(3, nullptr);
    });
    EXPECT_EQ(shown->movieObjectCount(), 3u);
    // Three were added and three removed, so the count equals the source's again and the length
    // token disappears.
    EXPECT_EQ(textsOf(shown->absoluteChangeTokens()), Texts{});
    EXPECT_EQ(textsOf(shown->relativeChangeTokens()), Texts{});
    // The first undo brings back two movie objects and the second one more, 3 to 5 to 6. The
    // commands of object 0 return to their numbers from before both removals.
    undo.undo();
    undo.undo();
    EXPECT_EQ(shown->movieObjectCount(), 6u);
    EXPECT_EQ(job->countOfBdmvCommandSetEditors(), editors);
    EXPECT_EQ(descriptionsOf(movieObjectEditor(0)->immutableTwin()->commands()), descriptionsOfNamed({"J5", "C3", "J2", "C4", "JR5"}));
}

TEST_F(TMJEditorsTest, RevertingAddedMovieObjectsRemovesThemWithoutRenumbering) {
    open(fixture("disc-simple"));
    const std::size_t editors = job->countOfBdmvCommandSetEditors();
    edit("Add Movie Object", [&] {
        ASSERT_TRUE(job->bdmvMovieObjectSetEditor()->addedMovieObject());
        ASSERT_TRUE(job->bdmvMovieObjectSetEditor()->addedMovieObject());
        // Both operands name objects that are about to go. Removing them one by one with
        // removeMovieObjectAtIndex would rewrite J4 to J3.
        movieObjectEditor(0)->setCommands(commandsNamed({"J4", "C3"}));
    });
    edit("Revert All Command Lists", [&] { job->bdmvMovieObjectSetEditor()->revertAddedMovieObjects(); });
    TMBRef<TMJModel> shown = job->immutableTwin();
    EXPECT_EQ(shown->bdmvContent()->movieObjectFile()->countOfMovieObjects(), 3u);
    EXPECT_EQ(shown->countOfBdmvCommandSetEditors(), editors);
    // The commands stay as written, even though objects 3 and 4 no longer exist after the revert.
    EXPECT_EQ(descriptionsOf(movieObjectEditor(0)->immutableTwin()->commands()), descriptionsOfNamed({"J4", "C3"}));
    EXPECT_EQ(textsOf(shown->bdmvMovieObjectSetEditor()->absoluteChangeTokens()), Texts{});
}

TEST_F(TMJEditorsTest, RepeatCountsStayBelow256AndPlaylistsWithin999PlayItems) {
    open(fixture("disc-multi"));
    TMBRef<TMDPlaylistFile> playlist = job->bdmvContent()->objectInPlaylistsForKey(TMBValue(0));
    ASSERT_EQ(playlist->countOfPlayitems(), 3u);
    // Two more play items: five in all, so that repeat counts can pass 999 copies.
    edit("", [&] {
        // Appends copies of the last of the source's play items, because a play item can stand in
        // the list only as an object of its own.
        for (int i = 0; i < 2; ++i)
            playlist->insertObjectInPlayitemsAtIndex(TMBCast<TMDPlayitem>(playlist->immutableTwin()->objectInPlayitemsAtIndex(2)->copy()),
                                                     playlist->countOfPlayitems());
    });
    undo.removeAllActions();
    // A play item with repeat count n is written out n + 1 times. Three items at 255 give 3 * 256
    // = 768, and the two others add one each. Item 3 at 228 makes 768 + 229 + 1 = 998, so item 4
    // may go to 1 (999) but not to 2 (1000). The count 256 is refused for its own size, long
    // before the total matters. The cases build on each other, so their order counts.
    struct Case {
        std::size_t item;
        uint32_t count;
        bool accepted;
    } cases[] = {
        {0, 255, true}, {1, 256, false}, {1, 255, true}, {2, 255, true},   // 768 + 2
        {3, 228, true},                                                    // 998
        {4, 2, false},                                                     // 1000
        {4, 1, true},                                                      // 999
        {4, 0, true}, {3, 229, true},                                      // 999 again
        {0, 0, true},
    };
    TMBRef<TMJPlaylistFileEditor> editor = job->objectInBdmvPlaylistFileEditorsForKey(TMBValue(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << " count " << c.count);
        ASSERT_TRUE(job->beginTransaction());
        // Read before the call, since a refused change has to leave exactly this value.
        const uint32_t before = playlist->objectInPlayitemsAtIndex(c.item)->repeatCount();
        EXPECT_EQ(editor->changePlayitem(playlist->objectInPlayitemsAtIndex(c.item), c.count), c.accepted);
        EXPECT_EQ(playlist->objectInPlayitemsAtIndex(c.item)->repeatCount(), c.accepted ? c.count : before);
        ASSERT_TRUE(job->endTransactionWithUndoAction("Increment Repeat Count"));
    }
    TMBRef<TMJPlaylistFileEditor> shown = editor->immutableTwin();
    // Set back to 0, the playlist still differs from the source as far as the tokens say.
    EXPECT_EQ(textsOf(shown->absoluteChangeTokens()), Texts{"PL Length 0"});
    EXPECT_EQ(textsOf(shown->relativeChangeTokens()), Texts{});
    // With the counts left by the last case the playlist is written out as 1 + 256 + 256 + 230 + 1
    // = 744 play items, within the limit, so file data must come out.
    EXPECT_TRUE(playlist->immutableTwin()->asFileData());

    // A play item of another playlist is not this editor's.
    TMBRef<TMDPlaylistFile> other = job->bdmvContent()->objectInPlaylistsForKey(TMBValue(1));
    ASSERT_TRUE(job->beginTransaction());
    // The count 1 would be fine in itself; the refusal is due to the play item belonging to
    // playlist 1. The next line asks the right editor and is refused for the count of 256.
    EXPECT_FALSE(editor->changePlayitem(other->objectInPlayitemsAtIndex(0), 1));
    EXPECT_FALSE(job->objectInBdmvPlaylistFileEditorsForKey(TMBValue(1))->changePlayitem(other->objectInPlayitemsAtIndex(0), 256));
    EXPECT_EQ(other->objectInPlayitemsAtIndex(0)->repeatCount(), 0u);
    job->cancelTransaction();
}

TEST_F(TMJEditorsTest, MenuTypesChangeOnlyWhereTheirPlaceInTheStreamIsKnown) {
    ScratchFolder folder("editors-menu");
    ASSERT_TRUE(writeMenuDisc(folder / "menu-disc"));
    open((folder / "menu-disc").string());
    // Clip 1 carries the disc's menu stream, and its first epoch starts as a pop-up menu.
    TMBRef<TMDIGEpoch> epoch = job->bdmvContent()->objectInClipInfosForKey(TMBValue(1))->igStream()->igEpochAtIndex(0);
    ASSERT_EQ(epoch->menuType(), TMDIGEpoch::popUpMenu);
    struct Case {
        const char* name;
        uint32_t requested;
        // Runs inside the transaction, before the editor is fetched, to put the epoch into the
        // state the case needs.
        std::function<void(TMDIGEpoch&)> prepare;
        bool accepted;
    } cases[] = {
        {"always on", TMDIGEpoch::alwaysOnMenu, [](TMDIGEpoch&) {}, true},
        {"pop-up", TMDIGEpoch::popUpMenu, [](TMDIGEpoch&) {}, true},
        {"multiplexed requested", TMDIGEpoch::multiplexedMenu, [](TMDIGEpoch&) {}, false},
        {"a multiplexed epoch", TMDIGEpoch::popUpMenu, [](TMDIGEpoch& e) { e.setMenuType(TMDIGEpoch::multiplexedMenu); }, false},
        {"no place in the stream", TMDIGEpoch::alwaysOnMenu, [](TMDIGEpoch& e) { e.setMenuTypeSourceRange(TMBValue()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(job->beginTransaction());
        c.prepare(*epoch);
        // Read after prepare, so for the multiplexed epoch the value to keep is multiplexed and
        // not the original pop-up.
        const uint32_t before = epoch->menuType();
        TMBRef<TMJMenuEpochEditor> editor = job->menuEpochEditorForEpoch(epoch);
        // The first call made the editor. Asking again must return the same one, so that all
        // changes to an epoch collect their tokens in one place.
        EXPECT_EQ(job->menuEpochEditorForEpoch(epoch), editor);
        EXPECT_EQ(editor->changeMenuType(c.requested), c.accepted);
        EXPECT_EQ(epoch->menuType(), c.accepted ? c.requested : before);
        // The token follows from the accepted request and not from a difference: asking for pop-up
        // on a pop-up menu sets it too.
        EXPECT_EQ(textsOf(editor->absoluteChangeTokens()), c.accepted ? Texts{"Elementary 1 PID 0x1400"} : Texts{});
        // Takes back the case's preparation together with the change, so the next case starts from
        // the pop-up menu again.
        job->cancelTransaction();
    }
    // Editors made inside a cancelled transaction go with it.
    EXPECT_EQ(job->countOfBdmvMenuEpochEditors(), 0u);
}

TEST_F(TMJEditorsTest, ASavedJobReopensWithItsEditsAndTokens) {
    ScratchFolder folder("editors-saved");
    ASSERT_TRUE(writeMenuDisc(folder / "menu-disc"));
    open((folder / "menu-disc").string());
    // Index of the first button's editor, right after those of the movie objects. It stays valid
    // when a movie object is added below, because the new editor is put at the end of the list.
    const std::size_t buttonEditor = job->bdmvContent()->movieObjectFile()->countOfMovieObjects();
    edit("Edit Command", [&] { job->objectInBdmvCommandSetEditorsAtIndex(buttonEditor)->replaceObjectInCommandsAtIndex(0, commandNamed("N")); });
    edit("Add Movie Object", [&] { ASSERT_TRUE(job->bdmvMovieObjectSetEditor()->addedMovieObject()); });
    edit("Change Menu Type", [&] {
        ASSERT_TRUE(job->menuEpochEditorForEpoch(job->bdmvContent()->objectInClipInfosForKey(TMBValue(1))->igStream()->igEpochAtIndex(0))
                        ->changeMenuType(TMDIGEpoch::alwaysOnMenu));
    });
    const std::string path = (folder / "job.tamber").string();
    TMBErrorRef error;
    // The immutable twin is what gets saved, so the file holds the committed state of the three
    // edits.
    ASSERT_TRUE(TMJJobDocument::writeModelToFile(*job->immutableTwin(), path, &error)) << error->localizedDescription();
    std::unique_ptr<TMJJobDocument> reopened = TMJJobDocument::documentWithFile(path, &error);
    ASSERT_TRUE(reopened) << error->localizedDescription();
    TMBRef<TMJModel> read = reopened->immutableModel();
    const Texts expected{"MO Length", "Elementary 1 PID 0x1400", "Button Commands 1 PID 0x1400"};
    Texts texts;
    // Read in the order the job gives them and not through textsOf, which would sort them, so the
    // order is checked as well.
    for (const TMJChangeTokenRef& token : read->absoluteChangeTokens()) texts.push_back(token->changeText());
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(read->countOfBdmvCommandSetEditors(), job->countOfBdmvCommandSetEditors());
    TMBRef<TMJCommandSetEditor> editor = read->objectInBdmvCommandSetEditorsAtIndex(buttonEditor);
    EXPECT_TRUE(editor->hasBeenEdited());
    EXPECT_EQ(descriptionsOf(editor->commands()), descriptionsOfNamed({"N"}));
    // The originals are saved beside the edited commands. Without them the revert further down
    // would have nothing to go back to.
    EXPECT_NE(descriptionsOf(editor->originalCommands().vector()), descriptionsOfNamed({"N"}));
    // The added movie object's editor comes last, behind those of the buttons, and still knows
    // that it is new.
    EXPECT_TRUE(read->objectInBdmvCommandSetEditorsAtIndex(read->countOfBdmvCommandSetEditors() - 1)->isNewMovieObject());
    ASSERT_EQ(read->countOfBdmvMenuEpochEditors(), 1u);
    EXPECT_EQ(read->objectInBdmvMenuEpochEditorsAtIndex(0)->epoch()->menuType(), TMDIGEpoch::alwaysOnMenu);

    // Edits go on in the reopened job: the undo of a revert restores the edit.
    TMJModel& model = reopened->mutableModel();
    // The fixture's edit() works on job, so the transaction on the reopened model is written out
    // here.
    ASSERT_TRUE(model.beginTransaction());
    model.objectInBdmvCommandSetEditorsAtIndex(buttonEditor)->revertAllCommands();
    ASSERT_TRUE(model.endTransactionWithUndoAction("Revert Command List"));
    EXPECT_FALSE(editor->hasBeenEdited());
    // The reopened document brings its own undo manager; the fixture's one knows nothing of this
    // model.
    reopened->undoManager().undo();
    EXPECT_TRUE(editor->hasBeenEdited());
}

TEST_F(TMJEditorsTest, DeletingACommandAndUndoingGivesBackTheOriginalBytes) {
    open(fixture("disc-simple"));
    TMBRef<TMDMovieObjectFile> file = job->immutableTwin()->bdmvContent()->movieObjectFile();
    const std::vector<uint8_t> source = readFile(fixture("disc-simple") + "/BDMV/MovieObject.bdmv");
    // The baseline: an unedited file must be written out byte for byte like its source, or the
    // comparisons after the undo would prove nothing.
    ASSERT_EQ(*file->asFileData(), source);
    edit("Delete Command", [&] { movieObjectEditor(0)->removeObjectFromCommandsAtIndex(0); });
    // The file shrinks by exactly one command, so everything around the command list keeps its
    // size.
    EXPECT_EQ(file->asFileData()->size(), source.size() - TMDCommand::byteLength);
    undo.undo();
    // Equal bytes mean that the command is back at its place and that targets moved by the
    // deletion have their old values.
    EXPECT_EQ(*file->asFileData(), source);
    undo.redo();
    EXPECT_NE(*file->asFileData(), source);
}
