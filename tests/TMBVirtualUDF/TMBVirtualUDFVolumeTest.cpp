/*
 * Tests the virtual volume's object model without looking at image bytes in detail: how
 * directories and groups form a tree, how a file's segments follow its length, and what survives
 * archiving. The tests start from a fixture that opens a transaction root with one empty volume
 * and ends the transaction if the test has not done so. Refused operations are checked by their
 * failure messages, so those texts are part of what is tested. Sizes are given in sectors of 2048
 * bytes where segments are concerned.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TMBFailure.h"
#include "TMBTransactionArchiver.h"
#include "TMBTransactionUnarchiver.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFPromiseFile.h"
#include "TMBVirtualUDFTestRoot.h"
#include "TestFailures.h"

namespace {

// A promiser that is not kept with the job.
class TransientPromiser : public TMBObject, public TMBVirtualUDFPromiserProtocol {
public:
    // Fills the buffer with 0x55 whatever the offset is. The value differs from zero, so bytes
    // from this promiser can be told from the zeros of a file that has none.
    bool produceDataInBuffer(void* buffer, uint32_t length, uint64_t, TMBDataProducer*) override {
        std::fill_n(static_cast<uint8_t*>(buffer), length, 0x55);
        return true;
    }
    // Agrees with the length of three bytes given to the file that uses this promiser.
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer*) override { return 3; }
};

// Members are initialized in the order they are declared, so the root exists before the
// constructor body makes a volume in it.
struct VolumeFixture {
    TMBRef<TMBVirtualUDFTestRoot> root = TMBTransactionRootObject::createRoot<TMBVirtualUDFTestRoot>();
    TMBRef<TMBVirtualUDFVolume> volume;
    VolumeFixture() {
        volume = TMBVirtualUDFVolume::virtualVolumeUDF2(true, 32, root.get());
        root->setVolume(volume);
        volume->setVolumeIdentifier("TEST_DISC");
        volume->setLayerCount(1);
    }
    ~VolumeFixture() {
        // A test may have ended the transaction itself, as the archiving test does; ending it
        // twice is avoided by asking first.
        if (root->hasAnyTransactionBegun()) root->endTransactionWithUndoAction("");
    }
};

}  // namespace

// Builds one tree step by step, and the later steps depend on the earlier ones: a subtree is taken
// out, extended while detached, and put back.
TEST(TMBVirtualUDFModel, TreesPathsAndCheckedInsertion) {
    VolumeFixture f;
    auto rootDir = f.volume->rootDirectory();
    auto bdmv = TMBVirtualUDFDirectory::directoryWithDirectoryName("BDMV", rootDir.get());
    ASSERT_TRUE(bdmv);
    auto stream = TMBVirtualUDFDirectory::directoryWithDirectoryName("STREAM", bdmv.get());
    EXPECT_EQ(stream->directoryPath(), "/BDMV/STREAM");
    // Lookup by path ignores case and returns the same object, not an equal one.
    EXPECT_EQ(f.volume->directoryForPath("/bdmv/stream").get(), stream.get());
    // A name with a slash is refused with a null result, as it could not be told from a path.
    EXPECT_FALSE(TMBVirtualUDFDirectory::directoryWithDirectoryName("a/b", f.volume.get()));

    EXPECT_FAILURE(stream->insertObjectInDirectoryChildrenAtIndex(bdmv, 0), "Cannot insert already inserted item");
    // Passing the volume and not a directory as the parent makes a directory that belongs to the
    // volume but is not yet in its tree.
    auto loose = TMBVirtualUDFDirectory::directoryWithDirectoryName("LOOSE", f.volume.get());
    auto inner = TMBVirtualUDFDirectory::directoryWithDirectoryName("INNER", loose.get());
    // Removal only detaches the directory. The reference held here keeps it alive for the
    // insertions that follow.
    bdmv->removeDirectoryChild(stream.get());
    EXPECT_FALSE(f.volume->directoryForPath("/BDMV/STREAM"));
    stream->insertObjectInDirectoryChildrenAtIndex(loose, 0);
    EXPECT_EQ(f.volume->directoryForPath("/LOOSE/INNER").get(), nullptr) << "stream is not in the tree";
    // The chain is now STREAM, LOOSE, INNER, so putting STREAM into INNER would close a circle.
    // STREAM has no parent at this point, which is why the loop check is reached and not the one
    // for items already inserted.
    EXPECT_FAILURE(inner->insertObjectInDirectoryChildrenAtIndex(stream, 0), "Inserted item would create loop");
    bdmv->insertObjectInDirectoryChildrenAtIndex(stream, 0);
    // Putting STREAM back makes everything below it reachable by path again.
    EXPECT_EQ(f.volume->directoryForPath("/BDMV/STREAM/LOOSE/INNER").get(), inner.get());

    VolumeFixture other;
    auto stranger = TMBVirtualUDFDirectory::directoryWithDirectoryName("X", other.volume.get());
    EXPECT_FAILURE(bdmv->insertObjectInDirectoryChildrenAtIndex(stranger, 0), "Wrong volume inserted item");
    auto group = TMBVirtualUDFGroup::groupWithGroupName("G", f.volume->rootGroup().get());
    EXPECT_EQ(f.volume->groupForPath("/g").get(), group.get());

    auto file = TMBVirtualUDFPromiseFile::fileWithData({1, 2, 3}, "index.bdmv", bdmv.get());
    file->setOutputNodeName("index.bdmv");
    EXPECT_TRUE(f.volume->childForDirectoryPath("/BDMV", "INDEX.BDMV"));
    EXPECT_EQ(file->outputNodeName(), "index.bdmv");
    // An output name equal to the node's own name is not stored, although the getter still returns
    // it.
    EXPECT_TRUE(file->primitiveValueForKey("outputNodeName").isNone());
    EXPECT_EQ(TMBVirtualUDFVolume::allDataFromVirtualFile(file.get()).value(), (TMBValue::Bytes{1, 2, 3}));
}

// Follows one file of 20 sectors through its segments: 20, then 5 + 15, then 5 + 7 + 8, then 5 + 5
// after the cut to 10 sectors, then a single 10, and none at length zero.
TEST(TMBVirtualUDFModel, SegmentsSplitMergeAndTrim) {
    VolumeFixture f;
    auto file = TMBVirtualUDFPromiseFile::fileWithByteLength(20 * 2048, "f", f.volume->rootDirectory().get());
    ASSERT_EQ(file->countOfFileSegments(), 1u);
    auto first = file->objectInFileSegmentsAtIndex(0);
    first->setSectorOffset(100);
    auto second = file->addFileSegmentAtRelativeSectorOffset(5);
    ASSERT_EQ(file->countOfFileSegments(), 2u);
    EXPECT_EQ(file->objectInFileSegmentsAtIndex(0)->sectorOffset(), 100u);
    EXPECT_EQ(file->objectInFileSegmentsAtIndex(0)->sectorLength(), 5u);
    // The second part starts five sectors into a segment fixed at 100, so the split gives it 105
    // and the data stays where it was.
    EXPECT_EQ(second->sectorOffset(), 105u);
    EXPECT_EQ(second->sectorLength(), 15u);
    // Sector 5 is already a boundary, so the existing segment comes back and no empty one is made.
    EXPECT_EQ(file->addFileSegmentAtRelativeSectorOffset(5).get(), second.get());
    // Valid offsets end at 19, since a split at 20 would leave nothing for the new segment.
    EXPECT_FAILURE(file->addFileSegmentAtRelativeSectorOffset(20), "Invalid file segment relative offset");
    file->addFileSegmentAtRelativeSectorOffset(12);
    // Shortening to 10 sectors drops the segment that began at 12 and trims the one from 5 to 12
    // down to five sectors.
    file->setSectorLength(10);
    ASSERT_EQ(file->countOfFileSegments(), 2u);
    EXPECT_EQ(file->objectInFileSegmentsAtIndex(1)->sectorLength(), 5u);
    // The removed segment's sectors go to the one before it, so the file's length is unchanged,
    // but the merged segment loses its fixed offset.
    file->removeFileSegment(file->objectInFileSegmentsAtIndex(1).get());
    ASSERT_EQ(file->countOfFileSegments(), 1u);
    EXPECT_EQ(file->objectInFileSegmentsAtIndex(0)->sectorLength(), 10u);
    EXPECT_FALSE(file->objectInFileSegmentsAtIndex(0)->hasSectorOffset());
    file->setByteLength(0);
    EXPECT_EQ(file->sectorLength(), 0u);
    EXPECT_EQ(file->countOfFileSegments(), 0u);
    EXPECT_FAILURE(f.volume->layerBreak()->setSectorLength(3), "Cannot set layer break length");
    EXPECT_FAILURE(f.volume->rootDirectory()->setSectorOffset(3), "Cannot set sector offset for node");
}

// Writes a job with two files and reads it again. Data given as bytes comes back, while a promiser
// that can't be archived is dropped and its file remains with its length.
TEST(TMBVirtualUDFModel, ArchivedJobKeepsDataPromisersOnly) {
    VolumeFixture f;
    auto kept = TMBVirtualUDFPromiseFile::fileWithData({7, 8, 9}, "KEPT", f.volume->rootDirectory().get());
    auto lost = TMBVirtualUDFPromiseFile::fileWithByteLength(3, "LOST", f.volume->rootDirectory().get());
    lost->setPromiser(TMBMake<TransientPromiser>());
    f.volume->rootGroup()->insertObjectInGroupChildrenAtIndex(f.volume->rootDirectory(), 0);
    f.volume->rearrangeVolumeNodes();
    // The transaction is ended before archiving, so the archive is made from the committed state.
    ASSERT_TRUE(f.root->endTransactionWithUndoAction(""));
    auto bytes = TMBTransactionArchiver::archivedRootObject(*f.root);
    ASSERT_TRUE(bytes);
    auto read = TMBCast<TMBVirtualUDFTestRoot>(TMBTransactionUnarchiver::unarchivedRootObjectWithData(*bytes, nullptr));
    ASSERT_TRUE(read);
    auto volume = read->volume();
    ASSERT_TRUE(volume);
    volume->buildTransientProperties();
    auto keptRead = TMBCast<TMBVirtualUDFPromiseFile>(volume->childForDirectoryPath("", "KEPT"));
    auto lostRead = TMBCast<TMBVirtualUDFPromiseFile>(volume->childForDirectoryPath("", "LOST"));
    ASSERT_TRUE(keptRead && lostRead);
    EXPECT_EQ(TMBVirtualUDFVolume::allDataFromVirtualFile(keptRead.get()).value(), (TMBValue::Bytes{7, 8, 9}));
    EXPECT_FALSE(lostRead->promiser());
    // A file without a promiser reads as zeros for its full length, not as the 0x55 the lost
    // promiser would have given.
    EXPECT_EQ(TMBVirtualUDFVolume::allDataFromVirtualFile(lostRead.get()).value(), (TMBValue::Bytes{0, 0, 0}));
    // A missing promiser does not count as an arrangement error; the volume can still be laid out.
    volume->rearrangeVolumeNodes();
    EXPECT_EQ(volume->countOfArrangementErrors(), 0u);
    read->endTransactionWithUndoAction("");
}
