#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "TMBSourceUDFVolume.h"
#include "TMBSourceVolumeOpener.h"
#include "TMBTransactionRootObject.h"
#include "UDFImageDriver.h"
#include "UDFTestImages.h"

namespace fs = std::filesystem;

namespace {
class UDFReaderTestRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(UDFReaderTestRoot, TMBTransactionRootObject)
};
TMB_TRANSACTION_CLASS_DEFINE(UDFReaderTestRoot)

std::vector<uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Every file below a folder by its path from the folder ("/BDMV/index.bdmv").
std::map<std::string, fs::path> filesBelow(const fs::path& folder) {
    std::map<std::string, fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files["/" + fs::relative(entry.path(), folder).string()] = entry.path();
    return files;
}

std::string filePath(TMBSourceFile& file) { return file.parentDirectory()->directoryPath() + "/" + file.nodeName(); }

class TMBSourceUDFVolumeTest : public testing::Test {
protected:
    void SetUp() override { root = TMBTransactionRootObject::createRoot<UDFReaderTestRoot>(); }
    void TearDown() override {
        if (volume) volume->releaseResources();
        if (root->hasAnyTransactionBegun()) root->cancelTransaction();
    }
    TMBRef<TMBSourceUDFVolume> open(const std::string& path, TMBErrorRef* error = nullptr) {
        TMBRef<UDFDriver> driver;
        if (!UDFImageDriver::getDriverForImageFile(path, false, &driver, error)) return nullptr;
        volume = TMBSourceUDFVolume::sourceVolumeWithDriver(driver, root.get(), error);
        return volume;
    }
    TMBRef<TMBSourceUDFVolume> openBytes(const std::vector<uint8_t>& bytes, TMBErrorRef* error = nullptr) {
        image = UDFTestImages::temporaryFile(bytes, testing::UnitTest::GetInstance()->current_test_info()->name());
        return open(image.path(), error);
    }
    std::string openingError(const std::vector<uint8_t>& bytes) {
        TMBErrorRef error;
        if (openBytes(bytes, &error)) return "opened";
        return error ? error->localizedDescription() : "no error";
    }
    // The files of the volume by path.
    std::map<std::string, TMBRef<TMBSourceFile>> filesByPath() {
        std::map<std::string, TMBRef<TMBSourceFile>> files;
        for (std::size_t i = 0; i < volume->countOfVolumeFiles(); ++i) {
            TMBRef<TMBSourceFile> file = volume->objectInVolumeFilesAtIndex(i);
            files[filePath(*file)] = file;
        }
        return files;
    }

    TMBRef<UDFReaderTestRoot> root;
    TMBRef<TMBSourceUDFVolume> volume;
    UDFTestImages::TemporaryFile image;
};
}  // namespace

TEST_F(TMBSourceUDFVolumeTest, ThirdPartyImageGivesTheBytesOfTheFolderDisc) {
    TMBErrorRef error;
    ASSERT_TRUE(open(TAMBER_TEST_DATA "/disc-simple.iso", &error)) << error->localizedDescription();
    EXPECT_EQ(volume->volumeIdentifier(), "DISC_SIMPLE");
    EXPECT_TRUE(volume->isVolumeUDF2());
    EXPECT_EQ(volume->volumeSectorLength(), fs::file_size(TAMBER_TEST_DATA "/disc-simple.iso") / 2048);
    EXPECT_EQ(volume->fileSectorBase(), 288u);
    // Empty folders of the disc are kept.
    EXPECT_TRUE(volume->directoryForPath("/bdmv/jar"));
    EXPECT_TRUE(volume->directoryForPath("/CERTIFICATE/BACKUP"));

    const auto folder = filesBelow(TAMBER_TEST_DATA "/disc-simple");
    const auto files = filesByPath();
    ASSERT_EQ(files.size(), folder.size());
    for (const auto& [path, hostPath] : folder) {
        ASSERT_TRUE(files.count(path)) << path;
        TMBSourceUDFFile* file = files.at(path)->asUDFFile();
        std::optional<TMBValue::Bytes> data = TMBSourceVolume::allDataFromSourceFile(file);
        ASSERT_TRUE(data) << path;
        EXPECT_EQ(*data, fileBytes(hostPath)) << path;
        EXPECT_EQ(file->sectorLength(), (file->byteLength() + 2047) / 2048) << path;
    }
}

TEST_F(TMBSourceUDFVolumeTest, FilesAndExtentsAreSortedBySectorAndExtentsPointAtTheirFiles) {
    ASSERT_TRUE(open(TAMBER_TEST_DATA "/disc-simple.iso"));
    uint32_t previous = 0;
    for (std::size_t i = 0; i < volume->countOfVolumeFiles(); ++i) {
        TMBSourceUDFFile* file = volume->objectInVolumeFilesAtIndex(i)->asUDFFile();
        EXPECT_GE(file->sectorOffset(), previous);
        previous = file->sectorOffset();
        ASSERT_GE(file->countOfFileExtents(), 1u);
        for (std::size_t e = 0; e < file->countOfFileExtents(); ++e)
            EXPECT_EQ(file->objectInFileExtentsAtIndex(e)->extentFile()->nodeName(), file->nodeName());
    }
    previous = 0;
    ASSERT_EQ(volume->countOfVolumeExtents(), volume->countOfVolumeFiles());
    for (std::size_t i = 0; i < volume->countOfVolumeExtents(); ++i) {
        TMBRef<TMBSourceUDFExtent> extent = volume->objectInVolumeExtentsAtIndex(i);
        EXPECT_GE(extent->sectorOffset(), previous);
        previous = extent->sectorOffset();
        EXPECT_LE(volume->fileSectorBase() + extent->sectorOffset() + extent->sectorLength(), volume->volumeSectorLength());
    }
}
