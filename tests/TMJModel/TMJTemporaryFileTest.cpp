#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "TMJModelTestSupport.h"
#include "TMJTemporaryFile.h"

namespace fs = std::filesystem;

// Aligned whole blocks, a short tail, an unaligned buffer and blocks after them all arrive in order,
// whichever way the file system takes them.
TEST(TMJTemporaryFile, AppendsAlignedAndUnalignedPiecesInOrder) {
    ScratchFolder folder("temporary");
    const std::vector<uint8_t> bytes = patternBytes(6 * 4096 + 3000, 9);
    std::unique_ptr<char, decltype(&std::free)> aligned(
        static_cast<char*>(std::aligned_alloc(TMJTemporaryFile::directWriteAlignment, 3 * 4096)), &std::free);
    {
        TMJTemporaryFile file((folder / "image.iso").string(), TMJTemporaryFile::Contents::image);
        TMBErrorRef error;
        ASSERT_TRUE(file.create(&error)) << error->localizedDescription();
        EXPECT_EQ(folder.entries(), std::vector<std::string>{fs::path(file.path()).filename().string()});
        std::size_t offset = 0;
        for (std::size_t length : {std::size_t{8192}, std::size_t{4096 + 1000}, std::size_t{4096}}) {
            std::memcpy(aligned.get(), bytes.data() + offset, length);
            ASSERT_EQ(file.append(aligned.get(), length), 0) << offset;
            offset += length;
        }
        EXPECT_FALSE(file.writesDirectly());
        ASSERT_EQ(file.append(reinterpret_cast<const char*>(bytes.data()) + offset, bytes.size() - offset), 0);
        ASSERT_TRUE(file.replaceTarget(&error)) << error->localizedDescription();
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"image.iso"});
    EXPECT_EQ(readFile(folder / "image.iso"), bytes);

    // Dropped before it replaces the image file: the new file goes, the image file stays.
    {
        TMJTemporaryFile file((folder / "image.iso").string(), TMJTemporaryFile::Contents::image);
        ASSERT_TRUE(file.create(nullptr));
        ASSERT_EQ(file.append(reinterpret_cast<const char*>(bytes.data()), 100), 0);
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"image.iso"});
    EXPECT_EQ(readFile(folder / "image.iso"), bytes);
}
