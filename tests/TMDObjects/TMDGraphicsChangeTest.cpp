// Change announcements of the graphics timeline: observers of a derived property (time spans,
// scene bounds, palette tables, frame rate) hear the changes of the properties it is computed from,
// at commit on the shown objects and when cuts are changed on the working objects; a menu page
// announces its default selected button when its group's default enabled button changes.
#include <gtest/gtest.h>

#include <functional>

#include "TMDIGButtonGroup.h"
#include "TMDIGPage.h"
#include "TMDPGStream.h"

namespace {

// A tree holding one graphics stream, with one epoch of one step, scene, frame and palette.
class TMDGraphicsChangeRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(TMDGraphicsChangeRoot, TMBTransactionRootObject)
public:
    // The stream hangs from the root, so the tests can reach the whole timeline from here after a
    // commit.
    TMB_OBJECT_PROPERTY(TMDPGStream, stream, Stream)
};
TMB_TRANSACTION_CLASS_DEFINE(TMDGraphicsChangeRoot)

// What an observer heard: the key and phase of each call, in order.
struct Heard {
    std::vector<std::string> calls;
    // Handle for ending the observation; it stays public so that a test can end it early.
    uint64_t token = 0;
    Heard(const TMBObject* object, const std::string& key) {
        // The callback keeps this pointer, so a Heard must stay where it was built and must not be
        // copied.
        token = TMBKeyValueObserving::shared().addObserver(object, key, [this](const TMBObject&, const std::string& k, auto phase) {
            calls.push_back(k + (phase == TMBKeyValueObserving::Phase::WillChange ? " will" : " did"));
        });
    }
    // Ends the observation before calls is destroyed, so that no later announcement reaches a dead
    // object.
    ~Heard() { TMBKeyValueObserving::shared().removeObserver(token); }
};

class TMDGraphicsChangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Building begins without beginTransaction(), so a new root is expected to have a
        // transaction open already. The call at the end commits the tree, which gives the tests
        // committed twins to observe.
        root = TMBTransactionRootObject::createRoot<TMDGraphicsChangeRoot>();
        TMBRef<TMDPGStream> stream = TMDPGStream::streamWithRootObject(root.get());
        root->setStream(stream);
        TMBRef<TMDPGEpoch> epoch = TMDPGEpoch::epochWithRootObject(root.get());
        stream->insertObjectInEpochsAtIndex(epoch, 0);
        TMBRef<TMDGraphicsFrameRoll> frames = TMDGraphicsFrameRoll::frameRollWithPixelSize({4, 2}, root.get());
        epoch->insertObjectInFrameRollsAtIndex(frames, 0);
        frames->insertObjectInFramesAtIndex(TMDGraphicsFrame::frameWithRootObject(root.get()), 0);
        TMBRef<TMDGraphicsPaletteRoll> palettes = TMDGraphicsPaletteRoll::paletteRollWithRootObject(root.get());
        epoch->insertObjectInPaletteRollsAtIndex(palettes, 0);
        palettes->insertObjectInPalettesAtIndex(TMDGraphicsPalette::paletteWithRootObject(root.get()), 0);
        epoch->insertObjectInScenesAtIndex(TMDGraphicsScene::sceneWithRootObject(root.get()), 0);
        epoch->insertObjectInStepsAtIndex(TMDPGStep::stepWithRootObject(root.get()), 0);
        root->endTransactionWithUndoAction("");
    }
    // Ends the transaction that the test began, or that its last commit() reopened, so each test
    // has to leave one open.
    void TearDown() override { root->endTransactionWithUndoAction(""); }

    // This and the accessors below walk down from the root on each call and keep no references, so
    // they can be used again after a commit. The cast is needed to reach the steps, which belong
    // to this kind of epoch.
    TMBRef<TMDPGEpoch> epoch() const { return TMBCast<TMDPGEpoch>(root->stream()->objectInEpochsAtIndex(0)); }
    TMBRef<TMDGraphicsStep> step() const { return epoch()->objectInStepsAtIndex(0); }
    TMBRef<TMDGraphicsScene> scene() const { return epoch()->objectInScenesAtIndex(0); }
    TMBRef<TMDGraphicsFrameRoll> frameRoll() const { return epoch()->objectInFrameRollsAtIndex(0); }
    TMBRef<TMDGraphicsFrame> frame() const { return frameRoll()->objectInFramesAtIndex(0); }
    TMBRef<TMDGraphicsPaletteRoll> paletteRoll() const { return epoch()->objectInPaletteRollsAtIndex(0); }
    TMBRef<TMDGraphicsPalette> palette() const { return paletteRoll()->objectInPalettesAtIndex(0); }

    // A new cut [in, out) of the step, scene, frame and palette (on the working objects).
    TMBRef<TMDPGCut> addCut(uint32_t in, uint32_t out) {
        // One cut goes into four lists. Its times are set before the first insertion, so no owner
        // receives it without them, and it is appended behind cuts added earlier.
        TMBRef<TMDPGCut> cut = TMDPGCut::cutWithRootObject(root.get());
        cut->setInTimeIndex(in);
        cut->setOutTimeIndex(out);
        step()->insertObjectInCutsAtIndex(cut, step()->countOfCuts());
        scene()->insertObjectInCutsAtIndex(cut, scene()->countOfCuts());
        frame()->insertObjectInCutsAtIndex(cut, frame()->countOfCuts());
        palette()->insertObjectInCutsAtIndex(cut, palette()->countOfCuts());
        return cut;
    }
    // Publishes the changes and opens the next transaction at once, so that a test can go on
    // editing.
    void commit() {
        root->endTransactionWithUndoAction("");
        root->beginTransaction();
    }

    TMBRef<TMDGraphicsChangeRoot> root;
};

TEST_F(TMDGraphicsChangeTest, ObserversOfDerivedPropertiesHearTheirSourcesAtCommit) {
    root->beginTransaction();
    struct Case {
        const char* name;
        // A function, not a stored object, so the twin is looked up when its case runs, after the
        // commits of the cases before it.
        std::function<TMBRef<TMBObject>()> shownObject;  // the committed twin an observer watches
        const char* derivedKey;
        std::function<void()> change;  // on the working objects
    };
    // The cases share one tree and run in order, so later ones see the cuts, steps and entries
    // that earlier ones added. They must not rely on an empty timeline.
    std::vector<Case> cases = {
        {"step span on its cuts", [&] { return TMBRef<TMBObject>(step()->immutableTwin()); }, "inTimeIndex", [&] { addCut(2, 5); }},
        {"frame span on its cuts", [&] { return TMBRef<TMBObject>(frame()->immutableTwin()); }, "outTimeIndex", [&] { addCut(0, 9); }},
        {"palette span on its cuts", [&] { return TMBRef<TMBObject>(palette()->immutableTwin()); }, "inTimeIndex", [&] { addCut(1, 2); }},
        {"scene bounds on its cuts", [&] { return TMBRef<TMBObject>(scene()->immutableTwin()); }, "sceneBounds", [&] { addCut(1, 2); }},
        {"timeline span on its steps", [&] { return TMBRef<TMBObject>(epoch()->immutableTwin()); }, "outTimeIndex",
         [&] { epoch()->insertObjectInStepsAtIndex(TMDPGStep::stepWithRootObject(root.get()), 1); }},
        {"frame roll span on its frames", [&] { return TMBRef<TMBObject>(frameRoll()->immutableTwin()); }, "inTimeIndex",
         [&] { frameRoll()->insertObjectInFramesAtIndex(TMDGraphicsFrame::frameWithRootObject(root.get()), 1); }},
        {"palette roll span on its palettes", [&] { return TMBRef<TMBObject>(paletteRoll()->immutableTwin()); }, "outTimeIndex",
         [&] { paletteRoll()->addPaletteVersion(1, std::vector<uint8_t>{0, 16, 128, 128, 255}); }},
        {"palette entry count on its data", [&] { return TMBRef<TMBObject>(palette()->immutableTwin()); }, "entryCount",
         [&] { palette()->setYCrCbTComponents({16, 128, 128, 255}, 0); }},
        {"palette colours on its data", [&] { return TMBRef<TMBObject>(palette()->immutableTwin()); }, "argbComponentData",
         [&] { palette()->setEntryCount(3); }},
        {"frame rate on its code", [&] { return TMBRef<TMBObject>(root->stream()->immutableTwin()); }, "videoFrameRate",
         [&] { root->stream()->setVideoFrameRateCode(6); }},
        {"stream length on its epochs", [&] { return TMBRef<TMBObject>(root->stream()->immutableTwin()); }, "streamTimeLength",
         [&] { root->stream()->insertObjectInEpochsAtIndex(TMDPGEpoch::epochWithRootObject(root.get()), 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds the twin for the whole case. Being declared before the observer, it is also
        // released after it.
        TMBRef<TMBObject> shown = c.shownObject();
        Heard heard(shown.get(), c.derivedKey);
        c.change();
        EXPECT_TRUE(heard.calls.empty());  // nothing is announced on the shown objects before the commit
        commit();
        std::string key = c.derivedKey;
        // Exactly one pair is allowed: a source that changes must not make the derived key fire
        // twice in a commit.
        EXPECT_EQ(heard.calls, (std::vector<std::string>{key + " will", key + " did"}));
    }
    Heard removed(step()->immutableTwin().get(), "inTimeIndex");
    // The destructor removes the same token again later, so the registry has to accept a repeated
    // removal. The change below is of the kind that the first case did hear.
    TMBKeyValueObserving::shared().removeObserver(removed.token);
    addCut(0, 1);
    commit();
    EXPECT_TRUE(removed.calls.empty());
}

TEST_F(TMDGraphicsChangeTest, CutChangesAreAnnouncedOnTheirStepAndScene) {
    root->beginTransaction();
    // Added before the observers are registered, so that its insertion is not among the calls they
    // record.
    TMBRef<TMDPGCut> cut = addCut(4, 8);
    uint32_t outSeen = 0;
    Heard stepOut(step().get(), "outTimeIndex");
    // Reads the value from inside the callback, which proves more than a read after the setter has
    // returned.
    uint64_t reader = TMBKeyValueObserving::shared().addObserver(step().get(), "outTimeIndex", [&](const TMBObject&, const std::string&, auto phase) {
        if (phase == TMBKeyValueObserving::Phase::DidChange) outSeen = step()->outTimeIndex();
    });
    Heard bounds(scene().get(), "sceneBounds");
    // The end time moves from 8 to 12 and then the crop changes. Each observer must hear just one
    // pair, so neither setter may announce the other's derived key.
    cut->setOutTimeIndex(12);
    cut->setFrameCropBounds(TMBRect::rectWithX(0, 0, 2, 1));
    // This observer has no Heard to end it, and it refers to the local outSeen, so it is removed
    // by hand.
    TMBKeyValueObserving::shared().removeObserver(reader);
    EXPECT_EQ(stepOut.calls, (std::vector<std::string>{"outTimeIndex will", "outTimeIndex did"}));
    EXPECT_EQ(outSeen, 12u);  // the step's span already holds the new value when it is announced
    EXPECT_EQ(bounds.calls, (std::vector<std::string>{"sceneBounds will", "sceneBounds did"}));

    // A step, frame or palette whose span has changed since it was last computed tells its owner.
    (void)step()->inTimeIndex();
    (void)frame()->inTimeIndex();
    (void)palette()->inTimeIndex();
    // Registered after the three reads above, so that the first computation of the spans is not
    // recorded.
    Heard timeline(epoch().get(), "inTimeIndex"), frames(frameRoll().get(), "inTimeIndex"), palettes(paletteRoll().get(), "inTimeIndex");
    // Moves the start from 4 to 1. The owners are checked only after the spans have been read
    // again, the step's twice, and must still have heard a single pair.
    cut->setInTimeIndex(1);
    EXPECT_EQ(step()->inTimeIndex(), 1u);
    EXPECT_EQ(frame()->inTimeIndex(), 1u);
    EXPECT_EQ(palette()->inTimeIndex(), 1u);
    EXPECT_EQ(step()->inTimeIndex(), 1u);  // unchanged since: not announced again
    for (const Heard* owner : {&timeline, &frames, &palettes})
        EXPECT_EQ(owner->calls, (std::vector<std::string>{"inTimeIndex will", "inTimeIndex did"}));
}

TEST_F(TMDGraphicsChangeTest, NewDefaultEnabledButtonIsAnnouncedOnThePage) {
    root->beginTransaction();
    TMBRef<TMDIGPage> page = TMDIGPage::pageWithRootObject(root.get());
    TMBRef<TMDIGButtonGroup> group = TMDIGButtonGroup::buttonGroupWithRootObject(root.get());
    // The group joins the page before the observers exist, so what they hear comes from the setter
    // alone.
    page->insertObjectInButtonGroupsAtIndex(group, 0);
    // Both keys are watched on the page although the setter is called on the group, so one change
    // in the group has to reach its owner under two names.
    Heard selected(page.get(), "defaultSelectedButton"), enabled(page.get(), "defaultEnabledButtonID");
    group->setDefaultEnabledButtonID(3);
    group->setDefaultEnabledButtonID(3);  // unchanged: not announced
    EXPECT_EQ(selected.calls, (std::vector<std::string>{"defaultSelectedButton will", "defaultSelectedButton did"}));
    EXPECT_EQ(enabled.calls, (std::vector<std::string>{"defaultEnabledButtonID will", "defaultEnabledButtonID did"}));
}

}  // namespace
