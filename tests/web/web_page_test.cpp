// The page as bytes: what comes from outside is escaped, the stream stores
// changes rather than pictures, and a recording too large is refused
// before any file is written.  The player itself is tested in a browser
// (player_test.py).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontends/recorder/html_sink.h"
#include "frontends/web/change_stream.h"
#include "frontends/web/html_page.h"
#include "tests/support/test_frames.h"
#include "tests/support/test_support.h"

namespace vga {
namespace {

namespace fs = std::filesystem;

// Each byte that can't start or complete a valid sequence becomes its own U+FFFD (EF BF BD), so
// the two bytes C0 BC give two marks and the three of a surrogate give three. Valid two-, three-
// and four-byte sequences pass through unchanged.
TEST(WebPage, EscapesMarkupAndReplacesBytesThatAreNotUtf8) {
    struct Case {
        std::string in, out;
    };
    // The "a\xFF" "b" literals are split because a hex escape takes in as many hex digits as
    // follow it, and b is one.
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
    // Words made of plain characters stay bare, and a leading dash needs no quotes.
    EXPECT_EQ(web::shell_words({"getpic", "pic.img", "70", "-1"}), "getpic pic.img 70 -1");
    // An empty word must show as '' or it would vanish when read back. A single quote can't stand
    // inside single quotes, so it's' closes them, adds \' and opens them again.
    EXPECT_EQ(web::shell_words({"sh", "-c", "a && b", "", "it's"}), "sh -c 'a && b' '' 'it'\\''s'");
}

TEST(WebPage, Base64) {
    // The inputs leave a remainder of one, two and no bytes after the groups of three, which
    // covers both paddings. FF FE FD splits into the sextets 63, 63, 59, 61, giving //79; it would
    // go wrong if bytes above 7F were taken as negative.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xFF\xFE\xFD", "//79"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(web::base64(in), out) << in;
}

TEST(WebPage, OutsideTextCannotCloseTheScripts) {
    // Markup is placed in both the command line and the date text, the two strings that come from
    // outside.
    const std::string page = web::html_page(
        {3, {"sh", "-c", "</script><script>alert(1)</script>"}, "<now>"}, "\x01\x02");
    std::size_t scripts = 0;
    // The needle has no closing bracket because a browser also ends a script at "</script"
    // followed by a space or a slash.
    for (std::size_t at = page.find("</script"); at != std::string::npos;
         at = page.find("</script", at + 1))
        ++scripts;
    EXPECT_EQ(scripts, 2u) << "the stream's and the player's, no more";
    EXPECT_NE(page.find("&lt;now&gt;"), std::string::npos);
    EXPECT_EQ(page.find("@@"), std::string::npos) << "a marker was left unfilled";
}

class HtmlSinkTest : public ::testing::Test {
  protected:
    // The size is taken after finish(), when the page is complete. A second call in the same test
    // replaces size.html, so the results can be compared with each other.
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
    // The page's fixed parts and the first picture are measured alone, so that subtracting them
    // leaves the cost of the 200 added frames.
    const std::uintmax_t one = page_size(frames);
    for (int step = 0; step < 200; ++step) {
        Frame next = frames.back();
        // The mask keeps the values within the six bits of a DAC component. From one step to the
        // next all 48 values change, by one modulo 64, so no frame can be stored as unchanged.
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
    // In each case one limit is low and the other far out of reach, so the error can be put down
    // to the limit under test.
    for (const Case& c :
         {Case{"stored", {2'000, 1'000'000'000}}, Case{"unpacked", {100'000'000, 200'000}}}) {
        const fs::path target = temp_ / "big.html";
        // An older page already stands at the target; a refused recording must leave it as it was.
        test::write_file(target, {'o', 'l', 'd'});
        int added = 0;
        try {
            // The sink lives inside the try block, so it has been destroyed by the time the
            // directory is counted below.
            HtmlSink sink(target, c.limits);
            // added counts the frames accepted before the throw. It would reach 30 if the limit
            // were noticed as late as finish().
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
        // One entry means the old page alone, with no temporary file beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(temp_.path()), fs::directory_iterator()), 1)
            << c.what;
    }
}

TEST_F(HtmlSinkTest, TargetsThatCannotBeWrittenAreNamedBeforeTheRun) {
    EXPECT_THROW(HtmlSink(temp_ / "missing" / "x.html"), std::runtime_error);
    {
        // A sink with no frames must refuse to finish. The inner scope destroys it before the
        // directory is checked for leftovers.
        HtmlSink empty(temp_ / "empty.html");
        EXPECT_THROW(empty.finish(), std::runtime_error);
    }
    EXPECT_FALSE(fs::exists(temp_ / "empty.html"));
    EXPECT_TRUE(fs::is_empty(temp_.path())) << "a temporary file was left behind";
}

TEST_F(HtmlSinkTest, ThePageIsReadableByOthers) {
    // The call is made for the file it leaves behind, so the name below must match the one in
    // page_size().
    page_size({testing::pattern_frame(1)});
    const fs::perms perms = fs::status(temp_ / "size.html").permissions();
    EXPECT_NE(perms & fs::perms::others_read, fs::perms::none);
}

// A frame's records as the player reads them: applied to `shown`, and the
// graphics runs listed as (first byte, length).
std::vector<std::pair<int, int>> apply_records(const std::vector<std::uint8_t>& out, Frame& shown) {
    std::vector<std::pair<int, int>> runs;
    std::size_t at = 0;
    // Numbers are stored low byte first: 40 01 is 0x0140, or 320. Reading through at() makes a
    // record that is cut short throw instead of reading past the end.
    const auto u16 = [&](std::size_t i) { return out.at(i) | out.at(i + 1) << 8; };
    for (;;) {
        const std::uint8_t record = out.at(at++);
        if (record == 0x00) break;
        if (record == 0x01) {
            shown.mode = out.at(at++);
        } else if (record == 0x02) {
            shown.pel_mask = out.at(at++);
        } else if (record == 0x03) {
            // The count is stored less one, so a single byte can cover 256 entries. The values
            // replace the old ones. Byte 700 of the palette belongs to entry 233, which starts at
            // 3 * 233 = 699.
            const int first = out.at(at), count = out.at(at + 1) + 1;
            for (int c = 0; c < 3 * count; ++c) shown.dac.at(3 * first + c) = out.at(at + 2 + c);
            at += 2 + 3 * count;
        } else if (record == 0x04) {
            const int first = u16(at), count = u16(at + 2);
            // Graphics bytes are differences added modulo 256: going from 5 to 4 is sent as 255.
            for (int i = 0; i < count; ++i) shown.pixels.at(first + i) += out.at(at + 4 + i);
            runs.emplace_back(first, count);
            at += 4 + count;
        } else if (record == 0x05) {
            const int first = u16(at), count = u16(at + 2);
            // Text cells are sent whole, two bytes each, not as differences.
            for (int i = 0; i < count; ++i) shown.text.at(first + i) = u16(at + 4 + 2 * i);
            at += 4 + 2 * count;
        } else if (record == 0x06) {
            const int shift = u16(at);
            // Moving up in place works because byte i + shift is read before the loop overwrites
            // it. Bytes from below the picture count as 0, so the bottom rows arrive in full.
            for (int i = 0; i < kPixelBytes; ++i)
                shown.pixels[i] = static_cast<std::uint8_t>(
                    (i + shift < kPixelBytes ? shown.pixels[i + shift] : 0) + out.at(at + 2 + i));
            // The negated shift tells this record from an ordinary run, whose first byte can't be
            // negative.
            runs.emplace_back(-shift, kPixelBytes);
            at += 2 + kPixelBytes;
        } else {
            ADD_FAILURE() << "unknown record " << int(record);
            break;
        }
    }
    EXPECT_EQ(at, out.size()) << "bytes after the end of the frame";
    return runs;
}

// Each step's records rebuild the frame, with the picture's changes in the
// runs (or the record of a rising picture) that the format promises.
TEST(ChangeStream, EveryStepRebuildsTheFrameFromTheRunsThatChanged) {
    using Runs = std::vector<std::pair<int, int>>;
    struct Step {
        const char* what;
        void (*change)(Frame&);
        Runs runs;  // a first byte of -320: the whole picture from the row below
    };
    const Frame start = testing::pattern_frame(3);
    const std::vector<Step> steps = {
        {"nothing", [](Frame&) {}, {}},
        {"the palette", [](Frame& f) { f.dac[700] ^= 1; }, {}},
        {"the first byte", [](Frame& f) { f.pixels[0] ^= 1; }, {{0, 1}}},
        {"four equal bytes apart join",
         [](Frame& f) {
             // Bytes 8 to 11 are equal, and carrying them costs four bytes, less than the
             // five-byte head of a second run. One run from 7 to 12 is therefore six long.
             f.pixels[7] ^= 1;
             f.pixels[12] ^= 1;
         },
         {{7, 6}}},
        {"five equal bytes apart do not",
         [](Frame& f) {
             // With five equal bytes between, joining saves nothing over a new head, and the runs
             // stay apart.
             f.pixels[7] ^= 1;
             f.pixels[13] ^= 1;
         },
         {{7, 1}, {13, 1}}},
        {"the last eight bytes",
         [](Frame& f) {
             for (int i = kPixelBytes - 8; i < kPixelBytes; ++i) f.pixels[i] ^= 1;
         },
         {{kPixelBytes - 8, 8}}},
        {"the last byte", [](Frame& f) { f.pixels[kPixelBytes - 1] ^= 1; }, {{kPixelBytes - 1, 1}}},
        {"the picture one row up",
         [](Frame& f) {
             // The bottom row keeps its old content, so it now appears twice. The expected record
             // still covers the whole picture.
             for (int i = 0; i < kPixelBytes - kWidth; ++i) f.pixels[i] = f.pixels[i + kWidth];
         },
         {{-kWidth, kPixelBytes}}},
        {"text behind the picture", [](Frame& f) { f.text[5] = 0x0741; }, {}},
        {"text mode", [](Frame& f) { f.mode = kModeText; }, {}},
        {"the pel mask", [](Frame& f) { f.pel_mask = 0x0F; }, {}},
    };
    for (const Step& step : steps) {
        // A new encoder and a blank Frame for each step keep one step's changes out of the next.
        web::ChangeEncoder encoder;
        std::vector<std::uint8_t> out;
        encoder.add(start, out);
        Frame shown;
        // The runs of the first frame are ignored; this call brings shown to the start picture, on
        // which the second frame's differences build.
        apply_records(out, shown);
        Frame next = start;
        step.change(next);
        // apply_records() reads from byte 0 and expects one frame, so the first must be gone.
        out.clear();
        encoder.add(next, out);
        // This call also updates shown, so it has to come before the comparison with next.
        EXPECT_EQ(apply_records(out, shown), step.runs) << step.what;
        EXPECT_TRUE(shown.mode == next.mode && shown.pel_mask == next.pel_mask &&
                    shown.dac == next.dac && shown.pixels == next.pixels && shown.text == next.text)
            << step.what;
        if (std::string(step.what) == "nothing") {
            EXPECT_EQ(out, std::vector<std::uint8_t>{0x00})
                << "an unchanged frame is its end alone";
        }
    }
}

// The decoder plays a stream back frame for frame (all the memory a frame
// holds), saying which frames had records, and refuses a stream cut short.
TEST(ChangeStream, TheDecoderPlaysEveryFrameBack) {
    std::vector<Frame> frames = {testing::pattern_frame(3)};
    const auto then = [&](void (*change)(Frame&)) {
        frames.push_back(frames.back());
        change(frames.back());
    };
    then([](Frame&) {});
    then([](Frame& f) { f.dac[700] ^= 1; });
    then([](Frame& f) {
        for (int i = 0; i < kPixelBytes - kWidth; ++i) f.pixels[i] = f.pixels[i + kWidth];
    });
    then([](Frame& f) { f.pixels[kPixelBytes - 1] ^= 0x80; });
    then([](Frame& f) {
        f.mode = kModeText;
        f.text = testing::text_frame().text;
        f.pel_mask = 0x0F;
    });
    then([](Frame&) {});
    std::vector<std::uint8_t> stream;
    web::ChangeEncoder::header(stream);
    web::ChangeEncoder encoder;
    for (const Frame& frame : frames) encoder.add(frame, stream);

    web::ChangeDecoder decoder(stream);
    bool changed = false;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame* shown = decoder.next(&changed);
        ASSERT_NE(shown, nullptr) << "frame " << i;
        const Frame& want = frames[i];
        EXPECT_TRUE(shown->mode == want.mode && shown->pel_mask == want.pel_mask &&
                    shown->dac == want.dac && shown->pixels == want.pixels &&
                    shown->text == want.text)
            << "frame " << i;
        EXPECT_EQ(shown->number, i + 1);
        EXPECT_EQ(changed, i != 1 && i != 6) << "frame " << i;
    }
    EXPECT_EQ(decoder.next(&changed), nullptr);

    stream.resize(stream.size() - 3);
    web::ChangeDecoder cut(stream);
    EXPECT_THROW(while (cut.next(&changed)){}, std::runtime_error);
    EXPECT_THROW(web::ChangeDecoder(std::vector<std::uint8_t>{'V', 'G'}), std::runtime_error);
}

}  // namespace
}  // namespace vga
