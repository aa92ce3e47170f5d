/*
 * Checks that a string table answers the text stored for a message, fills in its placeholders and
 * falls back to the key, and that it refuses the keys of another library. The refusals are tested
 * while compiling, through a concept and static assertions, so a key that is wrongly taken stops
 * the build.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "TMBStringTable.h"

namespace {

// Two libraries whose messages share keys, as the real libraries' do.
struct ReaderMessage {
    using Key = TMBMessageKey<ReaderMessage>;
    static constexpr Key fileMissing{"s.00000"};
    static constexpr Key filesFound{"s.00001"};
    // Has no entry in readerTable(), so text() has to answer the key itself, "s.00002".
    static constexpr Key withoutText{"s.00002"};
};

struct WriterMessage {
    using Key = TMBMessageKey<WriterMessage>;
    static constexpr Key diskFull{"s.00000"};
};

const TMBStringTable<ReaderMessage>& readerTable() {
    static const TMBStringTable<ReaderMessage> table("Reader", {
        {ReaderMessage::fileMissing, "The file is missing."},
        {ReaderMessage::filesFound, "%ld files in \"%@\""},
    });
    return table;
}

template <class Table, class Message>
concept LooksUp = requires(const Table& table, Message message) { table.text(message); };

}  // namespace

// A table takes the messages of its own library only, and a bare key is no message.
static_assert(LooksUp<TMBStringTable<ReaderMessage>, ReaderMessage::Key>);
// fileMissing and diskFull both spell "s.00000"; only the type given to TMBMessageKey tells them
// apart.
static_assert(!LooksUp<TMBStringTable<ReaderMessage>, WriterMessage::Key>);
static_assert(!LooksUp<TMBStringTable<ReaderMessage>, const char*>);
static_assert(!LooksUp<TMBStringTable<ReaderMessage>, std::string>);
static_assert(!std::is_convertible_v<const char*, ReaderMessage::Key>);

TEST(TMBStringTable, AnswersTheTextOfAMessage) {
    struct Case {
        std::string result, expected;
    } cases[] = {
        {readerTable().text(ReaderMessage::fileMissing), "The file is missing."},
        {readerTable().format(ReaderMessage::filesFound, 3, "BDMV"), "3 files in \"BDMV\""},
        {readerTable().text(ReaderMessage::withoutText), std::string(ReaderMessage::withoutText.key())},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected);
    EXPECT_EQ(readerTable().name(), "Reader");
}
