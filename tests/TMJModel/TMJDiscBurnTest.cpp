// Burning with libburn on stdio: pseudo-drives: the media checks (a table of media against a job),
// what a medium's profile and capacity say of it, a read-back that differs from what was burned, and a
// burn cancelled while the drive still writes. Nothing here touches a real drive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "TMBProgressOperation.h"
#include "TMBProgressResult.h"
#include "TMBRunLoop.h"
#include "TMJBurnDrive.h"
#include "TMJBurnMediaCheck.h"
#include "TMJDiscBurn.h"
#include "TMJDiscImageExport.h"
#include "TMJModelTestSupport.h"
#include "TMJStrings.h"

namespace fs = std::filesystem;

namespace {
const fs::path testData = TAMBER_TEST_DATA;

// A blank medium counts its whole capacity as free; a used one has no free sector until the caller
// sets freeSectors. The name is built from the decimal code, so 0x41 becomes "profile 65", the
// text that one of the reasons is searched for further down.
TMJBurnMedia mediaOf(uint32_t profileCode, uint32_t sectors, bool blank = true) {
    return TMJBurnMedia::mediaWithProfile(profileCode, "profile " + std::to_string(profileCode), sectors, blank ? sectors : 0, blank);
}

// Runs a burn as the background operation it is; `whileWriting` runs on the main thread once the
// operation reports that it writes. Answers the group's last error.
TMBErrorRef runBurn(const TMBRef<TMJModel>& model, const TMBRef<TMBVirtualUDFVolume>& volume, const std::shared_ptr<TMJBurnDrive>& drive,
                    const TMJDiscBurn::Options& options, const std::shared_ptr<TMJDiscBurn::Outcome>& outcome,
                    const std::function<void(TMBProgressController&)>& whileWriting = {}) {
    bool done = false;
    TMBErrorRef lastError, startError;
    TMBRef<TMBProgressController> group = TMJDiscBurn::startBurn(
        model, volume, drive, options, outcome, TMBProgressOwner::forDocument(model.get()),
        [&](const TMBProgressResult& result) {
            lastError = result.lastError();
            done = true;
        },
        &startError);
    if (!group) return startError;
    if (whileWriting) {
        const std::string writing = TMJStrings::table().format(TMJMessage::burnWriting, drive->device());
        // done is tested first: a burn that ends early stops the wait, and front() is then not
        // called on a list that may be empty.
        EXPECT_TRUE(TMBRunLoop::main().runUntil([&] { return done || group->progressOperations().front()->actionName() == writing; }, 60));
        if (!done) whileWriting(*group);
    }
    // Both conditions count: the result must have arrived and the operation must have left the
    // global list, so that a second burn on the same drive starts with none pending.
    EXPECT_TRUE(TMBRunLoop::main().runUntil([&] { return done && !TMBProgress::hasOperations(); }, 300));
    return lastError;
}

class TMJDiscBurnTest : public testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so the tests use model and volume
    // without checking them. The volume is laid out from the model, hence the order.
    void SetUp() override {
        TMBErrorRef error;
        model = importedJob((testData / "disc-simple").string(), &error);
        ASSERT_TRUE(model) << (error ? error->localizedDescription() : "");
        volume = TMJDiscImageExport::exportVolumeWithModel(*model, &error);
        ASSERT_TRUE(volume) << (error ? error->localizedDescription() : "");
    }
    // The stdio: prefix makes libburn treat the path as a drive. The check is not fatal, since the
    // function returns a value; a failed grab comes back as null and the caller has to assert on
    // it.
    std::shared_ptr<TMJBurnDrive> grab(const fs::path& path) {
        TMBErrorRef error;
        std::shared_ptr<TMJBurnDrive> drive(TMJBurnDrive::grab("stdio:" + path.string(), &error));
        EXPECT_TRUE(drive) << (error ? error->localizedDescription() : "");
        return drive;
    }

    // Declared first and so destroyed last: the volume and the model go before the folder.
    ScratchFolder folder{"burn"};
    TMBRef<TMJModel> model;
    TMBRef<TMBVirtualUDFVolume> volume;
};
}  // namespace

TEST(TMJBurnMedia, ProfileAndCapacityGiveKindLayersAndDiameter) {
    struct Case {
        uint32_t profile, sectors;
        bool bd, dvd, rewritable;
        uint32_t layers, diameter;
    };
    // Profile 0x41 occurs twice to show that layers follow from capacity: 12219392 sectors make
    // one layer, twice that, 24438784, make two. So does the diameter: 712891 sectors, about 1.46
    // GB, count as an 8 cm disc, 2298496 as a 12 cm one.
    const std::vector<Case> cases = {
        {0x41, 12219392, true, false, false, 1, 12},   // BD-R 25 GB
        {0x41, 24438784, true, false, false, 2, 12},   // BD-R 50 GB
        {0x43, 12219392, true, false, true, 1, 12},    // BD-RE
        {0x11, 2298496, false, true, false, 1, 12},    // DVD-R
        {0x2b, 4173824, false, true, false, 2, 12},    // DVD+R DL
        {0x14, 2298496, false, true, true, 1, 12},     // DVD-RW sequential
        {0x1b, 712891, false, true, false, 1, 8},      // 8 cm DVD+R
        {0xFFFF, 1000, false, false, true, 1, 12},     // stdio: pseudo-medium
    };
    for (const Case& c : cases) {
        const TMJBurnMedia media = mediaOf(c.profile, c.sectors);
        SCOPED_TRACE(media.profile);
        EXPECT_EQ(media.isBD(), c.bd);
        EXPECT_EQ(media.isDVD(), c.dvd);
        EXPECT_EQ(media.rewritable, c.rewritable);
        EXPECT_EQ(media.layers, c.layers);
        EXPECT_EQ(media.diameterCm(), c.diameter);
    }
}

TEST(TMJBurnMediaCheck, RefusesWhatCannotTakeTheVolumeAndAsksAboutOtherMedia) {
    using Verdict = TMJBurnMediaCheck::Verdict;
    TMJBurnMediaCheck::Job singleBD;
    singleBD.volumeIdentifier = "DISC";
    singleBD.volumeSectors = 5000;
    // The other jobs start as copies, so each differs from the one it was copied from only in what
    // is set here. This break lies 80608 sectors past the 12219392 of one layer, while the volume
    // of 20000000 would fit on 24438784, so space is not what refuses it.
    TMJBurnMediaCheck::Job dualBD = singleBD;
    dualBD.layerCount = 2;
    dualBD.volumeSectors = 20000000;
    dualBD.layerBreakSector = 12300000;
    TMJBurnMediaCheck::Job dualDVD = dualBD;
    dualDVD.isBDMedia = false;
    // Fits a medium of 4173824 sectors, and the break lies below half of that, 2086912, so neither
    // size is a reason to refuse.
    dualDVD.volumeSectors = 4000000;
    dualDVD.layerBreakSector = 2000000;
    // 10000000 sectors fit on a single layer of 12219392, which leaves the layer count as the
    // thing to ask about.
    TMJBurnMediaCheck::Job smallDualBD = dualBD;
    smallDualBD.volumeSectors = 10000000;
    smallDualBD.layerBreakSector = 6000000;
    // Used, yet with room for far more than the 5000 sectors of the job: the refusal comes from
    // the data already there and not from lack of space.
    TMJBurnMedia appended = mediaOf(0x41, 12219392, false);
    appended.freeSectors = 10000000;
    struct Case {
        const char* what;
        TMJBurnMediaCheck::Job job;
        std::optional<TMJBurnMedia> media;
        Verdict verdict;
        std::vector<std::string> named;  // what the reason must name
    };
    const std::vector<Case> cases = {
        {"the job's media", singleBD, mediaOf(0x41, 12219392), Verdict::proceed, {}},
        {"no medium", singleBD, std::nullopt, Verdict::refuse, {"There is no medium"}},
        {"a BD-ROM", singleBD, mediaOf(0x40, 12219392), Verdict::refuse, {"cannot be burned"}},
        {"a used BD-R", singleBD, appended, Verdict::refuse, {"already holds data"}},
        {"too small", singleBD, mediaOf(0x41, 4999), Verdict::refuse, {"5000 sectors", "only 4999 free"}},
        {"break beyond layer 0", dualBD, mediaOf(0x41, 24438784), Verdict::refuse, {"sector 12300000", "(12219392 sectors)"}},
        {"a DVD+R DL", dualDVD, mediaOf(0x2b, 4173824), Verdict::refuse, {"libburn cannot choose its layer-0 size", "2000000"}},
        {"a DVD for a BD job", singleBD, mediaOf(0x11, 2298496), Verdict::ask, {"(BD, 1 layer, 12 cm)"}},
        {"single layer for two", smallDualBD, mediaOf(0x41, 12219392), Verdict::ask, {"(profile 65, 1 layer, 12 cm)", "(BD, 2 layers, 12 cm)"}},
        {"a pseudo-medium", dualBD, mediaOf(0xFFFF, 30000000), Verdict::proceed, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TMJBurnMediaCheck::Result result = TMJBurnMediaCheck::checkMedia(c.job, c.media, "stdio:/x");
        EXPECT_EQ(result.verdict, c.verdict) << result.reason;
        for (const std::string& named : c.named) EXPECT_NE(result.reason.find(named), std::string::npos) << result.reason;
    }
}

TEST_F(TMJDiscBurnTest, ACorruptedReadBackFailsTheVerificationNamingBothDigests) {
    std::shared_ptr<TMJBurnDrive> drive = grab(folder / "disc.bin");
    ASSERT_TRUE(drive);
    TMJDiscBurn::Options options;
    // One byte of sector 100 reads back changed.
    const uint64_t corrupted = 100 * 2048 + 7;
    // A factory: it gets the drive and returns the function that reads it. That function keeps a
    // reference to the drive, which has to outlive the burn, but its own copy of the corrupted
    // offset.
    options.readBack = [corrupted](TMJBurnDrive& target) -> TMJBurnReadBackProducer::ReadBack {
        return [&target, corrupted](uint64_t offset, void* buffer, uint64_t length, TMBErrorRef* error) {
            if (!target.readBack(offset, buffer, length, error)) return false;
            // The byte is changed in whichever request covers it, so the size of the requests does
            // not matter. Byte 204807 in a request for 65536 bytes at 196608 is buffer[8199].
            // Flipping a bit always gives another value.
            if (corrupted >= offset && corrupted < offset + length) static_cast<uint8_t*>(buffer)[corrupted - offset] ^= 0x01;
            return true;
        };
    };
    auto outcome = std::make_shared<TMJDiscBurn::Outcome>();
    TMBErrorRef error = runBurn(model, volume, drive, options, outcome);
    ASSERT_TRUE(error);
    const std::string text = error->localizedDescription();
    EXPECT_EQ(text.find("Verification failed: the 4832 sectors read back from \"stdio:"), 0u) << text;
    EXPECT_NE(text.find("but the volume written has SHA-1 "), std::string::npos) << text;
    EXPECT_EQ(outcome->sectorsWritten, 4832u);
    EXPECT_FALSE(outcome->verified);

    // Read back as written, the same medium verifies.
    TMJDiscBurn::Options plain;
    EXPECT_EQ(runBurn(model, volume, drive, plain, outcome), nullptr);
    EXPECT_TRUE(outcome->verified);
    EXPECT_EQ(outcome->verifiedDigest.size(), 40u);
}

TEST_F(TMJDiscBurnTest, ACancelledBurnStopsTheDriveAndSaysWhatTheMediumHolds) {
    // A pipe as the medium: the drive cannot finish before the test reads it, so the cancel always
    // comes while it writes.
    const fs::path pipe = folder / "medium.fifo";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opened before the drive is grabbed: a writer needs a reader at the other end of a FIFO.
    // O_NONBLOCK lets this open return at once although nobody writes yet.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::shared_ptr<TMJBurnDrive> drive = grab(pipe);
    ASSERT_TRUE(drive);
    EXPECT_FALSE(drive->canReadBack());
    TMJDiscBurn::Options options;
    options.verify = false;
    auto outcome = std::make_shared<TMJDiscBurn::Outcome>();
    std::atomic<bool> draining{false}, stop{false};
    uint64_t drained = 0;
    std::thread drain([&] {
        while (!draining) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        char buffer[65536];
        pollfd wait{reader, POLLIN, 0};
        while (!stop) {
            // The timeout of 20 ms lets the loop see stop even when no data comes.
            if (::poll(&wait, 1, 20) <= 0) continue;
            const ssize_t count = ::read(reader, buffer, sizeof buffer);
            // Zero means that no writer has the pipe open, a state in which poll returns at once;
            // the sleep keeps the loop from spinning.
            if (count > 0) drained += static_cast<uint64_t>(count);
            else if (count == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const std::string cancelling = TMJStrings::table().format(TMJMessage::burnCancelling, drive->device());
    TMBErrorRef error = runBurn(model, volume, drive, options, outcome, [&](TMBProgressController& group) {
        for (const auto& operation : group.progressOperations()) operation->setProgressShouldCancel(true);
        // Once the drive was told to stop, let it get rid of what it holds.
        TMBRunLoop::main().runUntil([&] { return group.progressOperations().empty() || group.progressOperations().front()->actionName() == cancelling; }, 60);
        // Until now nobody read the pipe, which holds far less than the 9895936 bytes of the
        // volume, and that kept the drive in its writing phase. Draining lets a blocked write
        // return so that the burn can end.
        draining = true;
    });
    stop = true;
    // Joined before drained is read and before the descriptor is closed, as the thread uses both;
    // the counter is not atomic.
    drain.join();
    ::close(reader);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isCancel());
    EXPECT_EQ(outcome->sectors, 4832u);
    EXPECT_LT(outcome->sectorsWritten, outcome->sectors);
    EXPECT_LT(drained, uint64_t{4832} * 2048);
    const std::string left = TMJDiscBurn::leftover(*drive, *outcome);
    EXPECT_NE(left.find("of 4832 sectors, no complete volume: burn it again to replace them."), std::string::npos) << left;
}
