// `tamber menu` and the "menus" of `tamber info`, on a disc built around the authored menu clip:
// disc-simple plus clip 00001 (the menu stream) whose clip information, written by tamber's writer,
// declares the interactive graphics stream under PID 0x1400.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "CliTestSupport.h"
#include "MenuDiscFixture.h"
#include "TMJContentArchiveSupport.h"
#include "TestFiles.h"
#include "TestFolder.h"

namespace fs = std::filesystem;

namespace {

class TMJMenuCommandTest : public testing::Test {
protected:
    void SetUp() override {
        work = freshTestFolder("tamber-menu");
        disc = work / "disc";
        // A failed assertion here makes Google Test skip the test body, so no test runs on a
        // half-built disc.
        ASSERT_TRUE(writeMenuDisc(disc));
    }
    void TearDown() override { fs::remove_all(work); }
    fs::path work, disc;
};

TEST_F(TMJMenuCommandTest, InfoShowsTheMenuOfTheClipDeclaringPid0x1400) {
    CliRun json = run({"info", disc.string(), "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    nlohmann::json info = nlohmann::json::parse(json.out);
    ASSERT_EQ(info["menus"].size(), 1u) << json.out;
    nlohmann::json menu = info["menus"][0];
    EXPECT_EQ(menu["clip"], "00001");
    ASSERT_EQ(menu["epochs"].size(), 1u);
    nlohmann::json epoch = menu["epochs"][0];
    EXPECT_EQ(epoch["menuType"], 2);
    EXPECT_EQ(epoch["updates"], 0);
    ASSERT_EQ(epoch["pages"].size(), 1u);
    nlohmann::json page = epoch["pages"][0];
    EXPECT_EQ(page["defaultSelectedButton"], 0);
    ASSERT_EQ(page["buttons"].size(), 3u);
    // The raw stream is needed to check that the reported command ranges point at the real bytes.
    std::vector<uint8_t> stream = readFile(disc / "BDMV/STREAM/00001.m2ts");
    for (int id = 0; id < 3; ++id) {
        SCOPED_TRACE(id);
        nlohmann::json button = page["buttons"][id];
        EXPECT_EQ(button["id"], id);
        EXPECT_EQ(button["x"], 720);
        // The buttons stand in one column at y 500, 620 and 740.
        EXPECT_EQ(button["y"], 500 + 120 * id);
        EXPECT_EQ(button["width"], 480);
        EXPECT_EQ(button["height"], 90);
        // Up and down wrap around: above button 0 is (0 + 2) % 3 = 2, and below button 2 is (2 +
        // 1) % 3 = 0. Left leads to the button itself, there being one column.
        EXPECT_EQ(button["neighbours"]["up"], (id + 2) % 3);
        EXPECT_EQ(button["neighbours"]["down"], (id + 1) % 3);
        EXPECT_EQ(button["neighbours"]["left"], id);
        EXPECT_EQ(button["autoAction"], false);
        std::string commandHex;
        for (const auto& command : button["commands"]) commandHex += command["bytes"].get<std::string>();
        std::string rangeHex;
        // A range is a byte offset in the stream file and a length. A button may have several, so
        // they are joined in order before the comparison; `at` throws if a range leaves the file.
        for (const auto& range : button["commandRanges"])
            for (uint64_t i = 0; i < range[1].get<uint64_t>(); ++i) {
                // Two digits and the terminating zero.
                char digits[3];
                std::snprintf(digits, sizeof digits, "%02X", stream.at(range[0].get<uint64_t>() + i));
                rangeHex += digits;
            }
        EXPECT_EQ(rangeHex, commandHex);
    }
    EXPECT_EQ(page["buttons"][0]["commands"][0]["bytes"], "228000000000000000000000");
    EXPECT_EQ(page["buttons"][2]["commands"].size(), 2u);

    CliRun text = run({"info", disc.string()});
    ASSERT_EQ(text.status, 0) << text.err;
    // Menu type 2 of the JSON appears here as a pop-up menu.
    EXPECT_NE(text.out.find("Clip 00001 epoch 0: pop-up menu, 1 pages, 0 updates"), std::string::npos) << text.out;
}

// The decoded menu stream the content keeps (its epochs, pages, buttons and their commands) survives an
// archive of the content.
TEST_F(TMJMenuCommandTest, ArchivedContentKeepsTheMenu) {
    TMJContentArchiveRoundTrip trip = contentArchiveRoundTrip(disc.string());
    ASSERT_EQ(trip.problem, "");
    // Makes sure a menu is there at all; two documents without one would also be equal.
    ASSERT_EQ(nlohmann::json::parse(trip.originalJson)["menus"][0]["epochs"].size(), 1u) << trip.originalJson;
    EXPECT_EQ(trip.readBackJson, trip.originalJson);
}

TEST_F(TMJMenuCommandTest, MenuWritesThePageAsPng) {
    fs::path png = work / "page.png";
    CliRun written = run({"menu", disc.string(), "--clip", "1", "--page", "0", "--state", "selected", "-o", png.string()});
    ASSERT_EQ(written.status, 0) << written.err;
    png_image image;
    // libpng's simplified interface wants the structure zeroed and its version set before the
    // first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
    // Set after the header is read and before the buffer is sized, because PNG_IMAGE_SIZE depends
    // on the format: 4 bytes a pixel for RGBA.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    EXPECT_EQ(image.width, 1920u);
    EXPECT_EQ(image.height, 1080u);
    EXPECT_EQ(rgba[(100 * 1920 + 100) * 4 + 3], 0);               // transparent outside the buttons
    // The middle of button 0: x 720 + 240 = 960 and y 500 + 45 = 545. A pixel takes 4 bytes with
    // alpha last, hence the + 3.
    EXPECT_GT(rgba[((500 + 45) * 1920 + 720 + 240) * 4 + 3], 0);  // button 0

    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    // Arguments that are wrong or lacking give status 2; a page, clip or output that cannot be
    // used gives 1. A clip number given as 7 comes back in the five-digit form of the file names.
    std::vector<Case> cases = {
        {{"menu", disc.string(), "--clip", "1", "--page", "0", "--state", "pressed", "-o", png.string()}, 2, "--state takes"},
        {{"menu", disc.string(), "--clip", "1", "--page", "0", "-o", png.string()}, 2, "are required"},
        {{"menu", disc.string(), "--clip", "1", "--page", "3", "--state", "normal", "-o", png.string()}, 1, "page 3 does not exist"},
        {{"menu", disc.string(), "--clip", "0", "--page", "0", "--state", "normal", "-o", png.string()}, 1, "00000"},
        {{"menu", disc.string(), "--clip", "7", "--page", "0", "--state", "normal", "-o", png.string()}, 1, "00007.m2ts"},
        {{"menu", disc.string(), "--clip", "1", "--page", "0", "--state", "normal", "-o", work.string()}, 1, "is a folder"},
    };
    for (const Case& c : cases) {
        CliRun result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

}  // namespace
