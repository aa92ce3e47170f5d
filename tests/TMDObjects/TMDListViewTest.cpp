// Titles and movie objects changed through the mutating views of their lists are numbered as when
// the files' own operations change them, and the files written from them read back the same.
#include "TMBTransactionMutableArrayView.h"
#include "TMDDiscFileTestSupport.h"
#include "TMDIndexFile.h"
#include "TMDMovieObject.h"
#include "TMDMovieObjectFile.h"
#include "TMDTitle.h"

using TMDListViewTest = TMDDiscFileTest;

// With n titles in the file, inserting 7 at the front and adding 8 gives [7, t1 … tn, 8], and
// removing index 1 drops t1, so n + 1 titles remain. Titles are numbered from 1, unlike movie
// objects, which start at 0.
TEST_F(TMDListViewTest, TitlesInsertedAndRemovedThroughTheViewAreRenumbered) {
    TMBRef<TMDIndexFile> index = TMDIndexFile::indexFileWithData(readTestFile("disc-simple/BDMV/index.bdmv"), root.get());
    ASSERT_TRUE(index);
    const std::size_t original = index->countOfTitles();
    ASSERT_GE(original, 1u);
    // The view is fetched once and used for all three changes, and the counts and numbers are then
    // asked of the file, so every change must have reached the file's own list.
    TMBRef<TMBTransactionMutableArrayView> titles = index->mutableTitles();
    titles->insertObject(TMBValue(TMDTitle::bdjTitleWithBdjFileNumber(7, true, 0, root.get())), 0);
    titles->addObject(TMBValue(TMDTitle::bdjTitleWithBdjFileNumber(8, false, 0, root.get())));
    titles->removeObjectAtIndex(1);
    ASSERT_EQ(index->countOfTitles(), original + 1);
    for (std::size_t i = 0; i < index->countOfTitles(); ++i) EXPECT_EQ(index->objectInTitlesAtIndex(i)->titleNumber(), i + 1);

    auto data = index->asFileData();
    ASSERT_TRUE(data);
    TMBRef<TMDIndexFile> read = TMDIndexFile::indexFileWithData(*data, root.get());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->countOfTitles(), original + 1);
    EXPECT_EQ(read->objectInTitlesAtIndex(0)->bdjFileNumber(), 7u);
    // Title 8 was added last, so it sits at index n of n + 1 titles.
    EXPECT_EQ(read->objectInTitlesAtIndex(original)->bdjFileNumber(), 8u);
    for (std::size_t i = 0; i < read->countOfTitles(); ++i) EXPECT_EQ(read->objectInTitlesAtIndex(i)->titleNumber(), i + 1);
}

TEST_F(TMDListViewTest, MovieObjectsInsertedAndRemovedThroughTheViewAreRenumbered) {
    TMBRef<TMDMovieObjectFile> file = TMDMovieObjectFile::movieObjectFileWithData(readTestFile("disc-simple/BDMV/MovieObject.bdmv"), root.get());
    ASSERT_TRUE(file);
    const std::size_t original = file->countOfMovieObjects();
    ASSERT_GE(original, 1u);
    // This reference keeps the object alive after its removal, so that its index can still be read
    // then.
    TMBRef<TMDMovieObject> firstBefore = file->objectInMovieObjectsAtIndex(0);
    TMBRef<TMBTransactionMutableArrayView> movieObjects = file->mutableMovieObjects();
    TMBRef<TMDMovieObject> added = TMDMovieObject::movieObjectWithRootObject(root.get());
    movieObjects->insertObject(TMBValue(added), 0);
    EXPECT_EQ(added->movieObjectIndex(), 0u);
    EXPECT_EQ(firstBefore->movieObjectIndex(), 1u);
    movieObjects->addObject(TMBValue(TMDMovieObject::movieObjectWithRootObject(root.get())));
    // Index 1 holds the former first object, because the insertion at 0 moved it up by one.
    movieObjects->removeObjectAtIndex(1);
    EXPECT_EQ(firstBefore->movieObjectIndex(), 0x7FFFFFFFu);  // a removed movie object has no index
    ASSERT_EQ(file->countOfMovieObjects(), original + 1);
    for (std::size_t i = 0; i < file->countOfMovieObjects(); ++i) EXPECT_EQ(file->objectInMovieObjectsAtIndex(i)->movieObjectIndex(), i);

    auto data = file->asFileData();
    ASSERT_TRUE(data);
    TMBRef<TMDMovieObjectFile> read = TMDMovieObjectFile::movieObjectFileWithData(*data, root.get());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->countOfMovieObjects(), original + 1);
    for (std::size_t i = 0; i < read->countOfMovieObjects(); ++i) EXPECT_EQ(read->objectInMovieObjectsAtIndex(i)->movieObjectIndex(), i);
    // Indices alone would also match if an old object had been written first; comparing command
    // counts ties position 0 to the inserted object.
    EXPECT_EQ(read->objectInMovieObjectsAtIndex(0)->commandSet()->countOfCommands(), added->commandSet()->countOfCommands());
}
