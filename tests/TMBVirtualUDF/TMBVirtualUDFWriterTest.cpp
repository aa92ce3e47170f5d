/*
 * Checks the bytes of finished images, both against the UDF layout directly and through
 * independent readers. A small builder adds files and directories to a volume and notes the
 * expected content by path, so the image can be compared with those notes later. A volume must be
 * arranged before a producer is asked for, and a later arrangement makes that producer stale.
 * Further tests put one volume inside another as a file and look at a file too large for 32-bit
 * lengths. The readers are optional, and checks that need an absent one are left out.
 */
#include <gtest/gtest.h>

#include "TestCommands.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "TMBDataProducer.h"
#include "TMBDigestDataProducer.h"
#include "TMBFailure.h"
#include "TMBVirtualUDFVolumeDataProducer.h"
#include "TMBVirtualUDFVolumeFile.h"
#include "TMBVirtualUDFAmbleDataProducer.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFPromiseFile.h"
#include "TMBVirtualUDFTestRoot.h"
#include "UDFTestFields.h"
#include "UDFTag.h"

#ifdef TAMBER_HAVE_UDFREAD
#include <udfread/udfread.h>
#endif

namespace {

// Repeatable test bytes: the same length and seed give the same data. The seed runs through a
// linear congruential step that wraps at 32 bits, and the top byte is taken because the low bits
// repeat after short periods. Seed 1 becomes 1015568748, whose top byte is 60.
std::vector<uint8_t> pattern(std::size_t length, uint32_t seed) {
    std::vector<uint8_t> data(length);
    for (auto& b : data) b = static_cast<uint8_t>((seed = seed * 1664525 + 1013904223) >> 24);
    return data;
}

// Source packets whose copy permission bits are already clear, so an unencrypted image keeps them.
std::vector<uint8_t> streamData(std::size_t packets, uint32_t seed) {
    std::vector<uint8_t> data = pattern(packets * 192, seed);
    for (std::size_t i = 0; i < packets; ++i) {
        data[i * 192] &= 0x3F;
        // The transport packet's sync byte follows the four extra bytes at the front of each
        // 192-byte packet.
        data[i * 192 + 4] = 0x47;
    }
    return data;
}

// Builds a volume and records what it should contain. The caller passes the path separately from
// the parent, and the two must agree, or the comparisons with the image fail.
struct WrittenVolume {
    TMBRef<TMBVirtualUDFTestRoot> root = TMBTransactionRootObject::createRoot<TMBVirtualUDFTestRoot>();
    TMBRef<TMBVirtualUDFVolume> volume;
    std::map<std::string, std::vector<uint8_t>> files;  // path → content of every written file
    std::set<std::string> directories;                  // paths of written directories, root excluded

    WrittenVolume() {
        volume = TMBVirtualUDFVolume::virtualVolumeUDF2(true, 32, root.get());
        root->setVolume(volume);
        volume->setVolumeIdentifier("WRITER_TEST");
        volume->setLayerCount(1);
    }
    TMBRef<TMBVirtualUDFDirectory> directory(const std::string& name, TMBVirtualUDFDirectory* parent, const std::string& path) {
        // Only the path is noted here, and the root is not among the paths, which is why directory
        // counts below add one.
        directories.insert(path);
        return TMBVirtualUDFDirectory::directoryWithDirectoryName(name, parent);
    }
    TMBRef<TMBVirtualUDFPromiseFile> file(const std::string& name, std::vector<uint8_t> data, TMBVirtualUDFDirectory* parent,
                                          const std::string& path) {
        // The copy for the record must be made before the data is moved into the file.
        files[path] = data;
        return TMBVirtualUDFPromiseFile::fileWithData(std::move(data), name, parent);
    }
};

// A BD-like tree with deep folders, non-ASCII names, an empty file, a split stream, a mirror-like
// duplicate name in two folders, three hundred small files and one imaginary file.
void buildSampleTree(WrittenVolume& w) {
    auto root = w.volume->rootDirectory();
    auto bdmv = w.directory("BDMV", root.get(), "/BDMV");
    w.file("index.bdmv", pattern(120, 1), bdmv.get(), "/BDMV/index.bdmv");
    w.file("MovieObject.bdmv", pattern(3000, 2), bdmv.get(), "/BDMV/MovieObject.bdmv");
    auto stream = w.directory("STREAM", bdmv.get(), "/BDMV/STREAM");
    // 700 packets are 134400 bytes, which take 66 sectors, the last one partly filled.
    auto ts = w.file("00000.m2ts", streamData(700, 3), stream.get(), "/BDMV/STREAM/00000.m2ts");
    ts->setIsTransportStream(true);
    // Splits the stream into segments of 30 and 36 sectors. 30 sectors are 61440 bytes or exactly
    // 320 packets, so no packet is cut.
    ts->addFileSegmentAtRelativeSectorOffset(30);
    auto backup = w.directory("BACKUP", bdmv.get(), "/BDMV/BACKUP");
    // The same length and seed as the index above give identical content under the same name in
    // another folder.
    w.file("index.bdmv", pattern(120, 1), backup.get(), "/BDMV/BACKUP/index.bdmv");
    auto deep = root;
    std::string path;
    for (int level = 0; level < 8; ++level) {
        std::string name = "level" + std::to_string(level);
        path += "/" + name;
        // Each pass makes the new directory the parent of the next, so the tree ends up eight
        // levels deep below the root.
        deep = w.directory(name, deep.get(), path);
    }
    w.file("\xCE\xA9mega \xE6\x97\xA5\xE6\x9C\xAC.txt", pattern(5000, 4), deep.get(), path + "/\xCE\xA9mega \xE6\x97\xA5\xE6\x9C\xAC.txt");
    w.file("empty", {}, root.get(), "/empty");
    auto many = w.directory("MANY", root.get(), "/MANY");
    for (int i = 0; i < 300; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "file%03d.dat", i);
        // Sizes grow by 37 bytes and wrap at 5000: file 0 is empty, file 135 has 4995 bytes and
        // file 136 has 32. The seed changes with the number, so files that trade places would be
        // noticed.
        w.file(name, pattern(static_cast<std::size_t>(i * 37 % 5000), 100 + i), many.get(), std::string("/MANY/") + name);
    }
    // Created directly and not through the recording helper, because an imaginary file must not
    // turn up in what readers find.
    auto hidden = TMBVirtualUDFPromiseFile::fileWithData(pattern(4096, 5), "HIDDEN", root.get());
    hidden->setIsImaginary(true);
    w.volume->rootGroup()->insertObjectInGroupChildrenAtIndex(root, 0);
}

// Reads a producer from start to end in steps of 30 sectors. On failure it stops and sets ok to
// false; the rest of the returned image is then still zero, so callers must look at ok first.
std::vector<uint8_t> produceImage(TMBDataProducer* producer, bool* ok) {
    std::vector<uint8_t> image(producer->dataByteLength());
    std::vector<uint8_t> chunk(61440);
    *ok = true;
    for (uint64_t offset = 0; offset < image.size(); offset += chunk.size()) {
        uint64_t length = std::min<uint64_t>(chunk.size(), image.size() - offset);
        if (!producer->produceDataInBuffer(chunk.data(), length, offset)) {
            *ok = false;
            break;
        }
        std::copy(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(length), image.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    return image;
}

// The image from the start of a sector to its end.
std::span<const uint8_t> sector(const std::vector<uint8_t>& image, uint32_t number) {
    // The number is widened before it is multiplied, because in 32 bits the product would wrap
    // from sector 2097152 on. The span runs on past the sector, so callers cut it or read at small
    // offsets.
    return std::span<const uint8_t>(image).subspan(std::size_t{number} * 2048);
}

#ifdef TAMBER_HAVE_UDFREAD
// Collects the tree below a path in the form the builder uses for its notes. The root is passed as
// an empty string, so children get paths such as /BDMV without a doubled slash, and the root
// itself is not listed.
void readTree(udfread* reader, const std::string& path, std::map<std::string, std::vector<uint8_t>>& files,
              std::set<std::string>& directories) {
    UDFDIR* dir = udfread_opendir(reader, path.empty() ? "/" : path.c_str());
    if (!dir) return;
    struct udfread_dirent entry;
    while (udfread_readdir(dir, &entry)) {
        std::string name = entry.d_name;
        // Following these entries would make the recursion endless.
        if (name == "." || name == "..") continue;
        std::string child = path + "/" + name;
        if (entry.d_type == UDF_DT_DIR) {
            directories.insert(child);
            readTree(reader, child, files, directories);
            continue;
        }
        UDFFILE* file = udfread_file_open(reader, child.c_str());
        std::vector<uint8_t> data;
        if (file) {
            data.resize(static_cast<std::size_t>(udfread_file_size(file)));
            if (!data.empty() && udfread_file_read(file, data.data(), data.size()) != static_cast<ssize_t>(data.size()))
                data.assign(1, 0xEE);
            udfread_file_close(file);
        }
        files[child] = data;
    }
    udfread_closedir(dir);
}
#endif

}  // namespace

// Arranges the sample tree once and checks fixed positions in the image, then arranges it again to
// see the first producer refuse to work.
TEST(TMBVirtualUDFWriter, ImageOfArrangedVolumeByteLayoutAndStaleProducers) {
    WrittenVolume w;
    buildSampleTree(w);
    w.volume->rearrangeVolumeNodes();
    ASSERT_EQ(w.volume->countOfArrangementErrors(), 0u);
    auto producer = w.volume->dataProducerWithEncryption(false);
    bool ok;
    std::vector<uint8_t> image = produceImage(producer.get(), &ok);
    ASSERT_TRUE(ok);
    const uint32_t N = w.volume->totalSectors();
    ASSERT_EQ(image.size(), std::size_t{N} * 2048);
    // The identifier comes after the one-byte structure type, hence the offset of 1. NSR03 marks
    // the newer of the two volume structure formats that UDF uses.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sector(image, 17).data() + 1), 5), "NSR03");
    // The last sector is N - 1, and the anchor before it lies 256 sectors earlier, at N - 257. The
    // anchor's own tag identifier is 2.
    for (uint32_t anchor : {256u, N - 257, N - 1})
        EXPECT_TRUE(validateDescriptor(sector(image, anchor).first(2048), 2)) << anchor;
    // Six descriptors in a row are expected from sector 32 and again from N - 256, directly behind
    // the second anchor, so either end of the image can be used to open it.
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(validateDescriptor(sector(image, 32 + i).first(2048), 0));
        EXPECT_TRUE(validateDescriptor(sector(image, N - 256 + i).first(2048), 0));
    }

    // The mirror copy equals the main directory area byte for byte.
    auto P = w.volume->volumePreamble();
    auto Q = w.volume->volumePostamble();
    std::size_t areaBytes = std::size_t{P->directoryDataSectorEnd() - P->directoryDataSectorStart()} * 2048;
    EXPECT_EQ(0, std::memcmp(sector(image, P->directoryDataSectorStart()).data(), sector(image, Q->directoryDataSectorStart()).data(), areaBytes));
    // Byte 27 is the file type in the ICB tag, which follows the 16-byte descriptor tag; UDF 2.50
    // uses 251 for the metadata mirror file.
    EXPECT_EQ(sector(image, Q->sectorStart())[27], 251);

    // Unique IDs: distinct, imaginary file absent, counts in the integrity descriptor.
    auto layout = TMBVirtualUDFAmbleDataProducer::imageLayoutOfVolume(w.volume.get());
    std::set<uint32_t> ids;
    for (const auto& node : layout.nodes) {
        EXPECT_NE(node.name, "HIDDEN");
        // The first node is left out of the check for duplicates. For the others, insert() reports
        // false in its second value when an ID has been seen before.
        if (&node != &layout.nodes[0]) {
            EXPECT_TRUE(ids.insert(node.uniqueID).second) << node.name;
        }
    }
    // The sample tree has 306 recorded files and 12 directories, so the descriptor must show 306
    // and, with the root, 13. The next free ID at byte 40 is then 20 + 306 + 13 = 339.
    EXPECT_EQ(u32At(sector(image, 64), 128), w.files.size());
    EXPECT_EQ(u32At(sector(image, 64), 132), w.directories.size() + 1);
    EXPECT_EQ(u64At(sector(image, 64), 40), 20 + w.files.size() + w.directories.size() + 1);

    // The imaginary file keeps its entry sector (left empty) and its data room.
    auto hidden = TMBCast<TMBVirtualUDFFile>(w.volume->childForDirectoryPath("", "HIDDEN"));
    ASSERT_TRUE(hidden);
    // A file's entry is in the sector just before its sectorStart(), while the file's data lies in
    // its segments elsewhere.
    std::span<const uint8_t> hiddenEntry = sector(image, hidden->sectorStart() - 1).first(2048);
    EXPECT_TRUE(std::all_of(hiddenEntry.begin(), hiddenEntry.end(), [](uint8_t b) { return b == 0; }));
    // The entry is inside the directory area and the data behind the file base, so hiding the file
    // moves nothing else.
    EXPECT_LT(hidden->sectorStart(), P->directoryDataSectorEnd());
    EXPECT_GE(hidden->objectInFileSegmentsAtIndex(0)->sectorStart(), w.volume->fileSectorBase());

    // The stream's data: split into two extents, aligned, packets unchanged.
    auto ts = TMBCast<TMBVirtualUDFFile>(w.volume->childForDirectoryPath("/BDMV/STREAM", "00000.m2ts"));
    ASSERT_TRUE(ts);
    auto second = ts->objectInFileSegmentsAtIndex(1);
    EXPECT_EQ(second->sectorStart() % 32, 0u);
    const auto& tsData = w.files["/BDMV/STREAM/00000.m2ts"];
    // The second extent begins after the first 30 sectors of the file, so it must hold the
    // remaining 134400 - 61440 = 72960 bytes without a break.
    EXPECT_EQ(0, std::memcmp(sector(image, second->sectorStart()).data(), tsData.data() + 30 * 2048, tsData.size() - 30 * 2048));

    // A gap before an aligned segment reads as zeros.
    auto first = ts->objectInFileSegmentsAtIndex(0);
    uint32_t gapStart = first->sectorStart() + first->sectorLength();
    // There is a gap only if the first segment does not end on the second one's aligned start. A
    // first segment of 30 sectors that starts on a multiple of 32 leaves two sectors free.
    if (gapStart < second->sectorStart()) {
        // The buffer starts out as 0xFF, so zeros in it prove that the producer wrote them.
        std::vector<uint8_t> zeros(2048, 0), buffer(2048, 0xFF);
        ASSERT_TRUE(producer->produceDataInBuffer(buffer.data(), 2048, uint64_t{gapStart} * 2048));
        EXPECT_EQ(buffer, zeros);
    }

    // After a rearrangement the old producer produces nothing; a new one reads the same bytes.
    w.volume->rearrangeVolumeNodes();
    std::vector<uint8_t> buffer(2048);
    // The layout it was made for is gone, so the old producer reports failure and does not return
    // bytes from the wrong places.
    EXPECT_FALSE(producer->produceDataInBuffer(buffer.data(), 2048, 0));
    auto fresh = w.volume->dataProducerWithEncryption(false);
    // The start sector is asked for again, as the new arrangement decides where the segment is
    // now.
    ASSERT_TRUE(fresh->produceDataInBuffer(buffer.data(), 2048, uint64_t{second->sectorStart()} * 2048));
    EXPECT_EQ(0, std::memcmp(buffer.data(), tsData.data() + 30 * 2048, 2048));
}

// Writes the sample image to disk and lets whichever readers are installed list it or read it
// back. One of them is enough for the test to count; with none it is skipped.
TEST(TMBVirtualUDFWriter, IndependentReadersGetBackEveryFile) {
    WrittenVolume w;
    buildSampleTree(w);
    w.volume->rearrangeVolumeNodes();
    bool ok;
    std::vector<uint8_t> image = produceImage(w.volume->dataProducerWithEncryption(false).get(), &ok);
    ASSERT_TRUE(ok);
    auto path = std::filesystem::temp_directory_path() / ("tamber-writer-" + std::to_string(::getpid()) + ".iso");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    bool checked = false;
    if (hasTool("udfinfo")) {
        checked = true;
        int status;
        std::string info = runCommand("udfinfo '" + path.string() + "' 2>&1", status);
        EXPECT_EQ(status, 0) << info;
        EXPECT_NE(info.find("udfrev=2.50"), std::string::npos) << info;
        // The line break is part of the search text, so 306 does not also match a longer number
        // that begins with these digits.
        EXPECT_NE(info.find("numfiles=" + std::to_string(w.files.size()) + "\n"), std::string::npos) << info;
        EXPECT_NE(info.find("numdirs=" + std::to_string(w.directories.size() + 1) + "\n"), std::string::npos) << info;
    }
    if (hasTool("7z")) {
        checked = true;
        int status;
        std::string list = runCommand("7z l -slt '" + path.string() + "' 2>&1", status);
        EXPECT_EQ(status, 0) << list.substr(0, 2000);
        for (const auto& [name, data] : w.files) {
            // The three lines must follow each other, which ties the size to the name. The slash
            // in front is dropped, as the listing has paths like BDMV/index.bdmv.
            std::string entry = "Path = " + name.substr(1) + "\nFolder = -\nSize = " + std::to_string(data.size()) + "\n";
            EXPECT_NE(list.find(entry), std::string::npos) << name;
        }
        // The imaginary file must not be listed at all, not even as an empty one.
        EXPECT_EQ(list.find("HIDDEN"), std::string::npos);
    }
#ifdef TAMBER_HAVE_UDFREAD
    checked = true;
    udfread* reader = udfread_init();
    ASSERT_TRUE(reader);
    ASSERT_EQ(udfread_open(reader, path.c_str()), 0);
    EXPECT_STREQ(udfread_get_volume_id(reader), "WRITER_TEST");
    std::map<std::string, std::vector<uint8_t>> files;
    std::set<std::string> directories;
    readTree(reader, "", files, directories);
    udfread_close(reader);
    // Comparing whole sets finds directories that are missing as well as ones that should not be
    // there.
    EXPECT_EQ(directories, w.directories);
    EXPECT_EQ(files.size(), w.files.size());
    // count() is asked first, because the index operator would add an empty file for a missing
    // name, and that could match an expected empty one.
    for (const auto& [name, data] : w.files) EXPECT_TRUE(files.count(name) && files[name] == data) << name;
#endif
    // Removed before the skip below, since skipping leaves the function at once.
    std::filesystem::remove(path);
    if (!checked) GTEST_SKIP() << "no independent UDF reader installed";
}

// Puts a finished volume into another one as a file and checks both the embedded bytes and the
// digest that the outer producer reports.
TEST(TMBVirtualUDFWriter, VolumeFileHoldsInnerImageAndHandsOnItsDigest) {
    WrittenVolume inner;
    inner.file("inner.txt", pattern(10000, 9), inner.volume->rootDirectory().get(), "/inner.txt");
    inner.volume->rootGroup()->insertObjectInGroupChildrenAtIndex(inner.volume->rootDirectory(), 0);
    // The inner volume is arranged first, because its total number of sectors sets the size of the
    // digest producer and of the file in the outer volume.
    inner.volume->rearrangeVolumeNodes();
    auto innerDigestProducer = TMBDigestDataProducer::dataProducerWithDataByteLength(
        uint64_t{inner.volume->totalSectors()} * 2048, inner.volume->dataProducerWithEncryption(false));
    bool ok;
    std::vector<uint8_t> innerImage = produceImage(innerDigestProducer.get(), &ok);
    ASSERT_TRUE(ok);
    std::array<uint8_t, 20> expected;
    // The digest is read after the whole image has gone through the producer, as it covers all of
    // its bytes.
    ASSERT_TRUE(innerDigestProducer->getVolumeDigest(expected));

    auto outerVolume = TMBVirtualUDFVolume::virtualVolumeUDF2(true, 32, inner.root.get());
    outerVolume->setLayerCount(1);
    // A volume can't contain itself, since its size would then depend on its own size; the attempt
    // must throw.
    EXPECT_THROW(TMBVirtualUDFVolumeFile::fileWithVirtualVolume(outerVolume.get(), "self.iso", false, outerVolume.get()),
                 TMBInternalInconsistency);
    auto file = TMBVirtualUDFVolumeFile::fileWithVirtualVolume(inner.volume.get(), "inner.iso", false,
                                                               outerVolume->rootDirectory().get());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->byteLength(), innerImage.size());
    outerVolume->rootGroup()->insertObjectInGroupChildrenAtIndex(outerVolume->rootDirectory(), 0);
    outerVolume->rearrangeVolumeNodes();
    auto outer = TMBCast<TMBVirtualUDFVolumeDataProducer>(outerVolume->dataProducerWithEncryption(false));
    std::vector<uint8_t> outerImage = produceImage(outer.get(), &ok);
    ASSERT_TRUE(ok);
    auto segment = file->objectInFileSegmentsAtIndex(0);
    // One comparison over the full length is enough, because the inner image lies in consecutive
    // sectors from the segment's start.
    EXPECT_EQ(0, std::memcmp(sector(outerImage, segment->sectorStart()).data(), innerImage.data(), innerImage.size()));
    std::array<uint8_t, 20> handedOn;
    ASSERT_TRUE(outer->getVolumeDigest(handedOn));
    // What the outer producer reports is the digest of the inner image, not one computed over the
    // outer image.
    EXPECT_EQ(handedOn, expected);
}

// Uses a file of 5368709243 bytes, too long for 32 bits, without producing its data: only the
// areas before and after it are generated and examined.
TEST(TMBVirtualUDFWriter, FileAboveFourGigabytesInASparseImage) {
    WrittenVolume w;
    const uint64_t size = 5ull * 1024 * 1024 * 1024 + 123;
    auto big = TMBVirtualUDFPromiseFile::fileWithByteLength(size, "big.m2ts", w.volume->rootDirectory().get());
    w.volume->rootGroup()->insertObjectInGroupChildrenAtIndex(w.volume->rootDirectory(), 0);
    w.volume->rearrangeVolumeNodes();
    ASSERT_EQ(w.volume->countOfArrangementErrors(), 0u);
    auto preamble = w.volume->volumePreamble()->sectorDataProducer();
    auto postamble = w.volume->volumePostamble()->sectorDataProducer();
    ASSERT_TRUE(preamble && postamble);
    // Only these two areas are held in memory; the file's five gigabytes never are.
    std::vector<uint8_t> head(preamble->dataByteLength()), tail(postamble->dataByteLength());
    ASSERT_TRUE(preamble->produceDataInBuffer(head.data(), head.size(), 0));
    ASSERT_TRUE(postamble->produceDataInBuffer(tail.data(), tail.size(), 0));

    // The first area starts at sector 0 of the image, so image sector numbers can be used on it
    // directly.
    std::span<const uint8_t> entry = sector(head, big->sectorStart() - 1);
    ASSERT_TRUE(validateDescriptor(entry.first(2048), 266));
    EXPECT_EQ(u64At(entry, 56), size);
    uint32_t adLength = u32At(entry, 212);
    // An extent's length has 30 bits, so in whole sectors it reaches at most 1073739776 bytes.
    // Five such extents hold 5368698880 bytes, and the last 10363 need a sixth. Each descriptor
    // takes 16 bytes.
    ASSERT_EQ(adLength, 6u * 16);
    uint64_t total = 0;
    // Descriptors count blocks from sector 288 of the image, so that is taken off the segment's
    // absolute start.
    uint32_t expectedBlock = big->objectInFileSegmentsAtIndex(0)->sectorStart() - 288;
    for (uint32_t i = 0; i < adLength / 16; ++i) {
        std::span<const uint8_t> ad = entry.subspan(292 + 16 * i);
        EXPECT_EQ(u32At(ad, 4), expectedBlock) << i;
        // The top two bits of this field hold the extent type and are zero for recorded data. Any
        // other type would make the total come out wrong.
        total += u32At(ad, 0);
        // The next extent must begin right behind this one, with the length rounded up to whole
        // sectors: 10363 bytes take 6.
        expectedBlock += (u32At(ad, 0) + 2047) / 2048;
    }
    EXPECT_EQ(total, size);

    // The image on disk: only the ambles are written, the file's data is a hole.
    auto path = std::filesystem::temp_directory_path() / ("tamber-big-" + std::to_string(::getpid()) + ".iso");
    {
        // The stream lives only in this block, so it is closed and the file has its final size
        // before that is checked.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
        // Seeking past the end and writing there leaves a hole that reads as zeros, so the file
        // has its full length but needs little disk space where the file system supports holes.
        out.seekp(static_cast<std::streamoff>(uint64_t{w.volume->volumePostamble()->sectorStart()} * 2048));
        out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    }
    // The second area must end exactly with the volume's last sector, or the file's size would not
    // agree with totalSectors().
    ASSERT_EQ(std::filesystem::file_size(path), uint64_t{w.volume->totalSectors()} * 2048);
    if (hasTool("udfinfo")) {
        int status;
        std::string info = runCommand("udfinfo '" + path.string() + "' 2>&1", status);
        EXPECT_NE(info.find("numfiles=1\n"), std::string::npos) << info;
        EXPECT_NE(info.find("udfrev=2.50"), std::string::npos) << info;
    }
    if (hasTool("7z")) {
        int status;
        std::string list = runCommand("7z l -slt '" + path.string() + "' 2>&1", status);
        // The full size in the listing shows that an independent reader adds up all six extents
        // and does not cut the length to 32 bits.
        EXPECT_NE(list.find("Path = big.m2ts\nFolder = -\nSize = " + std::to_string(size) + "\n"), std::string::npos) << list;
    }
    std::filesystem::remove(path);
}
