// `tamber frame`: the frame of a playlist at a time or index, with the menu the keys leave drawn over
// it at the composition's position, from a folder and from a disc image, and the option checks.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>

#include "CliTestSupport.h"
#include "MenuDiscFixture.h"
#include "TestFolder.h"

namespace fs = std::filesystem;

namespace {

struct Rgba {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;
    const uint8_t* at(uint32_t x, uint32_t y) const { return &bytes[(std::size_t(y) * width + x) * 4]; }
};

Rgba readPng(const fs::path& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    Rgba picture;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGBA;
    picture.bytes.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.bytes.data(), 0, nullptr)) return {};
    picture.width = image.width;
    picture.height = image.height;
    return picture;
}

int colourDistance(const uint8_t* a, const uint8_t* b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

class TMJFrameCommandTest : public testing::Test {
protected:
    void SetUp() override { work = freshTestFolder("tamber-frame"); }
    void TearDown() override { fs::remove_all(work); }
    fs::path work;
};

// On the menu disc (a pop-up menu over clip 00001, whose clip information gives 1280x720 at 59.94
// frames per second), the keys pop the menu up and move the selection to button 1. The frame shows
// the buttons of the composition in their states where the composition puts them (x 720, y 500, 620
// and 740 on the 1920x1080 menu, 480x90 each, scaled with the frame), and the movie elsewhere.
TEST_F(TMJFrameCommandTest, TheKeysLeaveButtonOneSelectedWhereTheCompositionPutsIt) {
    const fs::path disc = work / "menu";
    ASSERT_TRUE(writeTracedMenuDisc(disc));
    const fs::path keyed = work / "keyed.png", plain = work / "plain.png", selected = work / "selected.png", normal = work / "normal.png";
    const CliRun frame = run({"frame", disc.string(), "--playlist", "0", "--frame", "30", "--keys", "popup,down", "-o", keyed.string()});
    ASSERT_EQ(frame.status, 0) << frame.err;
    EXPECT_EQ(frame.out, "Playlist 00000 frame 30 (00:00:00.501) written to " + keyed.string() +
                             " (1280x720), menu of clip 00001 page 0, button 1 selected\n");
    const CliRun withoutKeys = run({"frame", disc.string(), "--playlist", "0", "--frame", "30", "-o", plain.string()});
    ASSERT_EQ(withoutKeys.status, 0) << withoutKeys.err;
    EXPECT_NE(withoutKeys.out.find("no menu"), std::string::npos) << withoutKeys.out;
    for (const auto& [state, path] : {std::pair{"selected", selected}, std::pair{"normal", normal}})
        ASSERT_EQ(run({"menu", disc.string(), "--clip", "1", "--page", "0", "--state", state, "-o", path.string()}).status, 0);
    const Rgba shown = readPng(keyed), movie = readPng(plain), selectedPage = readPng(selected), normalPage = readPng(normal);
    ASSERT_EQ(shown.width, 1280u);
    ASSERT_EQ(shown.height, 720u);
    ASSERT_EQ(movie.width, 1280u);
    ASSERT_EQ(selectedPage.width, 1920u);
    // Where the selected and the normal look of a button differ clearly and the page is opaque, the
    // frame shows the look of the button's state.
    struct Button {
        uint32_t y;
        const Rgba& look;
    };
    int checked = 0;
    for (const Button& button : {Button{500, normalPage}, Button{620, selectedPage}, Button{740, normalPage}}) {
        const Rgba& other = &button.look == &selectedPage ? normalPage : selectedPage;
        for (uint32_t y = button.y + 3; y < button.y + 87; y += 3)
            for (uint32_t x = 723; x < 1197; x += 3) {
                if (button.look.at(x, y)[3] != 255 || colourDistance(button.look.at(x, y), other.at(x, y)) < 80) continue;
                // A point inside a patch of one colour, so that scaling keeps it.
                bool isUniform = true;
                for (int dy = -3; dy <= 3 && isUniform; ++dy)
                    for (int dx = -3; dx <= 3 && isUniform; ++dx)
                        isUniform = button.look.at(x + dx, y + dy)[3] == 255 && colourDistance(button.look.at(x + dx, y + dy), button.look.at(x, y)) < 4;
                if (!isUniform) continue;
                const uint8_t* pixel = shown.at(x * 2 / 3, y * 2 / 3);
                EXPECT_LE(colourDistance(pixel, button.look.at(x, y)), 12) << "at " << x << "," << y;
                ++checked;
            }
    }
    EXPECT_GT(checked, 30);
    // Away from the buttons the movie shows as it does without a menu.
    for (const auto& [x, y] : {std::pair{40u, 40u}, std::pair{1200u, 100u}, std::pair{100u, 650u}})
        EXPECT_LE(colourDistance(shown.at(x, y), movie.at(x, y)), 0) << "at " << x << "," << y;
}

TEST_F(TMJFrameCommandTest, AFrameOfTheDiscImageEqualsTheFrameOfTheFolderAtItsTime) {
    const fs::path fromFolder = work / "folder.png", fromImage = work / "image.png";
    const std::string data = TAMBER_TEST_DATA;
    const CliRun folder = run({"frame", data + "/disc-simple", "--playlist", "0", "--time", "00:00:02.500", "--size", "640x640", "-o", fromFolder.string()});
    ASSERT_EQ(folder.status, 0) << folder.err;
    EXPECT_EQ(folder.out, "Playlist 00000 frame 149 (00:00:02.486) written to " + fromFolder.string() + " (640x360), no menu\n");
    const CliRun image = run({"frame", data + "/disc-simple.iso", "--playlist", "0", "--frame", "149", "--size", "640x640", "-o", fromImage.string()});
    ASSERT_EQ(image.status, 0) << image.err;
    const Rgba a = readPng(fromFolder), b = readPng(fromImage);
    ASSERT_EQ(a.width, 640u);
    EXPECT_EQ(a.bytes, b.bytes);
}

TEST_F(TMJFrameCommandTest, RefusedArgumentsNameTheOptionOrValue) {
    const std::string disc = std::string(TAMBER_TEST_DATA) + "/disc-multi", out = (work / "f.png").string();
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{"frame", disc, "--playlist", "0", "-o", out}, 2, "--time or --frame is required"},
        {{"frame", disc, "--playlist", "0", "--time", "1:2", "--frame", "3", "-o", out}, 2, "--time excludes --frame"},
        {{"frame", disc, "--playlist", "0", "--time", "1:75", "-o", out}, 2, "--time takes a time HH:MM:SS.mmm, not \"1:75\""},
        {{"frame", disc, "--playlist", "0", "--frame", "1", "--size", "0x5", "-o", out}, 2, "--size takes a size WxH"},
        {{"frame", disc, "--playlist", "0", "--frame", "1", "--keys", "sideways", "-o", out}, 2, "--keys"},
        {{"frame", disc, "--playlist", "7", "--frame", "1", "-o", out}, 1, "has no playlist 00007"},
        {{"frame", disc, "--playlist", "0", "--frame", "432", "-o", out}, 1, "playlist 00000 has 432 frames; frame 432 lies past its end"},
        {{"frame", disc, "--playlist", "0", "--time", "00:00:18.100", "-o", out}, 1, "time 00:00:18.100 lies past its end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CliRun refused = run(c.arguments);
        EXPECT_EQ(refused.status, c.status);
        EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

}  // namespace
