// The page as bytes: what comes from outside is escaped, the stream stores
// changes rather than pictures, and a recording too large is refused
// before any file is written.  The player itself is tested in a browser
// (player_test.py).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../monitor/test_frames.h"
#include "html_page.h"
#include "html_sink.h"
#include "test_support.h"

namespace vga {
namespace {

namespace fs = std::filesystem;

TEST(WebPage, EscapesMarkupAndReplacesBytesThatAreNotUtf8) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"</script><b a=\"1\" b='2'>&",
         "&lt;/script&gt;&lt;b a=&quot;1&quot; b=&#39;2&#39;&gt;&amp;"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\xA5", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\xA5"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xC0\xBC", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // an overlong '<' stays harmless
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // cut short
    };
    for (const Case& c : cases) EXPECT_EQ(web::escape_html(c.in), c.out) << c.in;
}

TEST(WebPage, CommandLineReadsBackAsTheSameWords) {
    EXPECT_EQ(web::shell_words({"getpic", "pic.img", "70", "-1"}), "getpic pic.img 70 -1");
    EXPECT_EQ(web::shell_words({"sh", "-c", "a && b", "", "it's"}), "sh -c 'a && b' '' 'it'\\''s'");
}

TEST(WebPage, Base64) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xFF\xFE\xFD", "//79"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(web::base64(in), out) << in;
}

TEST(WebPage, OutsideTextCannotCloseTheScripts) {
    const std::string page = web::html_page(
        {3, {"sh", "-c", "</script><script>alert(1)</script>"}, "<now>"}, "\x01\x02");
    std::size_t scripts = 0;
    for (std::size_t at = page.find("</script"); at != std::string::npos;
         at = page.find("</script", at + 1))
        ++scripts;
    EXPECT_EQ(scripts, 2u) << "the stream's and the player's, no more";
    EXPECT_NE(page.find("&lt;now&gt;"), std::string::npos);
    EXPECT_EQ(page.find("@@"), std::string::npos) << "a marker was left unfilled";
}

class HtmlSinkTest : public ::testing::Test {
  protected:
    std::uintmax_t page_size(const std::vector<Frame>& frames) {
        const fs::path target = temp_ / "size.html";
        HtmlSink sink(target);
        for (const Frame& frame : frames) sink.add(frame);
        sink.finish();
        return fs::file_size(target);
    }
    test::TempDir temp_;
};

TEST_F(HtmlSinkTest, AFadeStepCostsItsPaletteChangeNotAPicture) {
    std::vector<Frame> frames = {testing::pattern_frame(1)};
    const std::uintmax_t one = page_size(frames);
    for (int step = 0; step < 200; ++step) {
        Frame next = frames.back();
        for (int c = 0; c < 3 * 16; ++c) next.dac[c] = static_cast<std::uint8_t>((step + c) & 63);
        frames.push_back(next);
    }
    // 16 palette entries a frame, a few bytes once compressed; one picture
    // would be several kilobytes.
    EXPECT_LT(page_size(frames) - one, 200u * 60);
}

TEST_F(HtmlSinkTest, AStreamPastEitherLimitStopsTheRecordingAndNothingIsWritten) {
    struct Case {
        const char* what;
        HtmlLimits limits;
    };
    for (const Case& c :
         {Case{"stored", {2'000, 1'000'000'000}}, Case{"unpacked", {100'000'000, 200'000}}}) {
        const fs::path target = temp_ / "big.html";
        test::write_file(target, {'o', 'l', 'd'});
        int added = 0;
        try {
            HtmlSink sink(target, c.limits);
            for (; added < 30; ++added) sink.add(testing::pattern_frame(added * 37));
            sink.finish();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("not writing " + target.string()),
                      std::string::npos)
                << e.what();
        }
        EXPECT_LT(added, 30) << c.what << ": the recording went on past the limit";
        EXPECT_EQ(test::read_file(target), "old") << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(temp_.path()), fs::directory_iterator()), 1)
            << c.what;
    }
}

TEST_F(HtmlSinkTest, TargetsThatCannotBeWrittenAreNamedBeforeTheRun) {
    EXPECT_THROW(HtmlSink(temp_ / "missing" / "x.html"), std::runtime_error);
    {
        HtmlSink empty(temp_ / "empty.html");
        EXPECT_THROW(empty.finish(), std::runtime_error);
    }
    EXPECT_FALSE(fs::exists(temp_ / "empty.html"));
    EXPECT_TRUE(fs::is_empty(temp_.path())) << "a temporary file was left behind";
}

TEST_F(HtmlSinkTest, ThePageIsReadableByOthers) {
    page_size({testing::pattern_frame(1)});
    const fs::perms perms = fs::status(temp_ / "size.html").permissions();
    EXPECT_NE(perms & fs::perms::others_read, fs::perms::none);
}

}  // namespace
}  // namespace vga
