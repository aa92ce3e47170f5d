// File aliases: finding a file again by its path or, after a rename in its folder, by its inode; the
// error that names the path when it is gone; the record's bytes and the refusal of bytes that are not one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "TMBFileAlias.h"

namespace fs = std::filesystem;

namespace {
// Gives a test its own folder with a source/BDMV tree and a five-byte image.iso. The table test
// also calls SetUp and TearDown itself to get fresh files for a case.
class TMBFileAliasTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep runs that share the temporary directory from
        // touching each other's files.
        folder = fs::temp_directory_path() / ("tamber-alias-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended early may have left files under the same name, and a leftover such as
        // "moved" would spoil a rename.
        fs::remove_all(folder);
        fs::create_directories(folder / "source/BDMV");
        std::ofstream(folder / "image.iso") << "image";
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};
}  // namespace

TEST_F(TMBFileAliasTest, ResolvesByPathThenByInodeInTheRecordedFolderThenByPathAlone) {
    struct Case {
        const char* name;
        const char* aliased;
        std::function<void(const fs::path&)> change;
        // Relative to the fixture folder, like aliased.
        const char* found;  // null: not found
        bool changed;
    } cases[] = {
        {"unchanged folder", "source", [](const fs::path&) {}, "source", false},
        {"unchanged file", "image.iso", [](const fs::path&) {}, "image.iso", false},
        {"folder renamed", "source", [](const fs::path& f) { fs::rename(f / "source", f / "moved"); }, "moved", true},
        {"file renamed", "image.iso", [](const fs::path& f) { fs::rename(f / "image.iso", f / "image2.iso"); }, "image2.iso", true},
        {"folder deleted", "source", [](const fs::path& f) { fs::remove_all(f / "source"); }, nullptr, false},
        {"file replaced by another of the same name", "image.iso",
         [](const fs::path& f) {
             // The second file is made while the first still exists, so the two cannot share an
             // inode. The rename then puts the new inode under the recorded path: resolve still
             // succeeds by path, but changed() is true.
             std::ofstream(f / "other.iso") << "other";
             fs::rename(f / "other.iso", f / "image.iso");
         },
         "image.iso", true},
        {"folder restored under its name from a copy", "source",
         [](const fs::path& f) {
             // The copy is made before the original is deleted, so the restored folder surely has
             // another inode although its path is the recorded one.
             fs::copy(f / "source", f / "copy", fs::copy_options::recursive);
             fs::remove_all(f / "source");
             fs::rename(f / "copy", f / "source");
         },
         "source", true},
        {"folder moved to another folder", "source",
         [](const fs::path& f) {
             // The inode survives this move, but the search covers just the folder recorded as the
             // parent, so the alias is not found in "elsewhere".
             fs::create_directories(f / "elsewhere");
             fs::rename(f / "source", f / "elsewhere/source");
         },
         nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The changes rename and delete files, and the fixture is set up once for the whole test,
        // so the folder is rebuilt here before a case runs.
        TearDown();
        SetUp();
        TMBErrorRef error;
        // The alias must be taken before the change, as it records the path and inode that resolve
        // later compares.
        TMBRef<TMBFileAlias> alias = TMBFileAlias::aliasWithPath((folder / c.aliased).string(), &error);
        ASSERT_TRUE(alias) << error->localizedDescription();
        EXPECT_EQ(alias->target(), c.aliased);
        c.change(folder);
        const bool resolved = alias->resolve(&error);
        if (!c.found) {
            ASSERT_FALSE(resolved);
            EXPECT_EQ(error->localizedDescription(), "\"" + (folder / c.aliased).string() + "\" can no longer be found.");
            // A failed resolve leaves the recorded target as it was.
            EXPECT_EQ(alias->target(), c.aliased);
            continue;
        }
        ASSERT_TRUE(resolved) << error->localizedDescription();
        EXPECT_EQ(alias->path(), (folder / c.found).string());
        // After a rename the alias takes over the new name: "source" becomes "moved" in both
        // path() and target().
        EXPECT_EQ(alias->target(), c.found);
        EXPECT_EQ(alias->changed(), c.changed);
    }
}

TEST_F(TMBFileAliasTest, RecordsAbsolutePathsAndRefusesMissingOnes) {
    const fs::path previous = fs::current_path();
    // The current folder belongs to the whole process. It is switched for this one call and put
    // back before the first assertion, so a failing one cannot leave the process in a folder that
    // TearDown deletes.
    fs::current_path(folder);
    TMBRef<TMBFileAlias> alias = TMBFileAlias::aliasWithPath("source/BDMV/", nullptr);
    fs::current_path(previous);
    ASSERT_TRUE(alias);
    // The relative path is made absolute against the current folder and loses its trailing slash,
    // so the parent is "source" and not "source/BDMV".
    EXPECT_EQ(alias->path(), (folder / "source/BDMV").string());
    EXPECT_EQ(alias->record().parentPath, (folder / "source").string());
    EXPECT_EQ(alias->description(), alias->path());

    TMBErrorRef error;
    EXPECT_FALSE(TMBFileAlias::aliasWithPath((folder / "none").string(), &error));
    EXPECT_EQ(error->localizedDescription(), "\"" + (folder / "none").string() + "\" cannot be found: No such file or directory");
    // An empty path is refused as well, and the null error slot is allowed.
    EXPECT_FALSE(TMBFileAlias::aliasWithPath("", nullptr));
}

TEST_F(TMBFileAliasTest, RecordBytesReadBackAndOthersAreRefused) {
    TMBRef<TMBFileAlias> alias = TMBFileAlias::aliasWithPath((folder / "image.iso").string(), nullptr);
    ASSERT_TRUE(alias);
    const TMBValue::Bytes data = alias->data();
    TMBRef<TMBFileAlias> read = TMBFileAlias::aliasWithData(data);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isEqual(*alias));
    // The file holds the five characters of "image".
    EXPECT_EQ(read->record().byteLength, 5u);
    EXPECT_EQ(read->record().modificationTime, alias->record().modificationTime);
    // An alias read from bytes is as usable as the one that wrote them: it finds the file on disk.
    EXPECT_TRUE(read->resolve(nullptr));

    // Answers a copy of the valid record with a single byte replaced, so a refusal can come from
    // that byte alone.
    auto changed = [&](std::size_t at, uint8_t value) {
        TMBValue::Bytes bytes = data;
        bytes[at] = value;
        return bytes;
    };
    // Offsets: magic 0-3, version 4, path length 5-8, path from 9.
    struct Case {
        // Byte 9 is the slash that opens the path, so an 'x' there makes the path relative. The
        // last offset is counted from the end and falls in the stored name, which then disagrees
        // with the path.
        const char* name;
        TMBValue::Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"truncated", TMBValue::Bytes(data.begin(), data.end() - 1)},
        {"trailing byte", [&] { TMBValue::Bytes b = data; b.push_back(0); return b; }()},
        {"other magic", changed(0, 'X')},
        {"other version", changed(4, 2)},
        {"path length past the end", changed(5, 0x7F)},
        {"relative path", changed(9, 'x')},
        {"name that is not the path's", changed(data.size() - 33, '#')},
    };
    for (const Case& c : cases) EXPECT_FALSE(TMBFileAlias::aliasWithData(c.bytes)) << c.name;
}
