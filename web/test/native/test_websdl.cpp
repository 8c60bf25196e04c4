// The web SDL against the real SDL 1.2, case by case: the same case code runs
// over each library and every outcome, down to each pixel word of the
// display, must be the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cases.h"
#include "prepare.h"

namespace websdl_cases {

std::uint32_t background_word(int x, int y)
{
    // Distinct, never 0, with the top byte varying too.
    return 0x40000000u ^ (std::uint32_t)(x * 2654435761u) ^ (std::uint32_t)(y * 40503u) ^ (std::uint32_t)(x + 1);
}

std::uint32_t picture_word(int x, int y)
{
    // Every fifth pixel one of the words colour keys care about: black with
    // and without the top byte, a key colour with and without it, white.
    static const std::uint32_t special[] = {0x00000000, 0xff000000, 0x01000000, 0x00123456,
                                            0xff123456, 0x00ffffff, 0x80000000};
    int n = x * 7 + y * 13;
    if (n % 5 == 0)
        return special[(n / 5) % 7];
    return 0x00100000u | (std::uint32_t)(x << 8) | (std::uint32_t)y | (std::uint32_t)((x + y) & 0xff) << 24;
}

}  // namespace websdl_cases

using namespace websdl_cases;

// The build step's own code, with the real SDL's display set up.
static bool prepare_for_web(const std::string &path, PictureFormat format, std::vector<std::uint8_t> &out,
                            std::string &error)
{
    return webprep::prepare_picture(path, format, out, error);
}

namespace {

// Both libraries, each over its own display.
class WebSdlVsReal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(real_sdl.open()) << "the real SDL's display";
        real_open = true;
        ASSERT_TRUE(web_sdl.open()) << "the web SDL's display";
        web_open = true;
    }
    void TearDown() override
    {
        if (web_open)
            web_sdl.close();
        if (real_open)
            real_sdl.close();
    }
    bool real_open = false, web_open = false;
};

std::string rect_text(const Rect &r)
{
    char t[80];
    std::snprintf(t, sizeof t, "{%d, %d, %d, %d}", r.x, r.y, r.w, r.h);
    return t;
}

// The first differing word, for the message.
std::string first_difference(const std::vector<std::uint32_t> &real, const std::vector<std::uint32_t> &web, int width)
{
    if (real.size() != web.size())
        return "sizes " + std::to_string(real.size()) + " and " + std::to_string(web.size());
    for (size_t i = 0; i < real.size(); i++) {
        if (real[i] != web[i]) {
            char t[120];
            std::snprintf(t, sizeof t, "at (%d, %d): real %08x, web %08x", (int)(i % width), (int)(i / width),
                          real[i], web[i]);
            return t;
        }
    }
    return "none";
}

void expect_same(const Outcome &real, const Outcome &web, int width)
{
    EXPECT_EQ(real.result, web.result);
    EXPECT_EQ(rect_text(real.rect_after), rect_text(web.rect_after));
    EXPECT_EQ(rect_text(real.srcrect_after), rect_text(web.srcrect_after));
    EXPECT_EQ(real.flags, web.flags);
    EXPECT_EQ(real.colorkey, web.colorkey);
    EXPECT_EQ(real.must_lock, web.must_lock);
    EXPECT_EQ(real.w, web.w);
    EXPECT_EQ(real.h, web.h);
    EXPECT_EQ(real.pitch, web.pitch);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(real.masks[i], web.masks[i]) << "mask " << i;
    EXPECT_TRUE(real.words == web.words) << "first difference " << first_difference(real.words, web.words, width);
}

// How many display words the case changed from the background.
int changed_words(const Outcome &o)
{
    int n = 0;
    for (size_t i = 0; i < o.words.size(); i++)
        n += o.words[i] != background_word((int)(i % 640), (int)(i / 640));
    return n;
}

}  // namespace

TEST_F(WebSdlVsReal, TheDisplayIsTheSame)
{
    DisplayFacts r = real_sdl.display(), w = web_sdl.display();
    EXPECT_EQ(r.w, 640);
    EXPECT_EQ(r.bits, 32);
    EXPECT_EQ(r.masks[0], 0xff0000u) << "the native display is XRGB8888";
    EXPECT_EQ(r.w, w.w);
    EXPECT_EQ(r.h, w.h);
    EXPECT_EQ(r.pitch, w.pitch);
    EXPECT_EQ(r.bits, w.bits);
    EXPECT_EQ(r.bytes, w.bytes);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(r.masks[i], w.masks[i]) << "mask " << i;
    EXPECT_EQ(r.must_lock, w.must_lock);
    // The web display starts black. The native one is black only as far as
    // fresh memory is: its pixels are not cleared (under AddressSanitizer,
    // which fills new memory, they are not black), so there is nothing to
    // compare.
    EXPECT_TRUE(w.all_black);
    EXPECT_EQ(r.black, w.black);
    EXPECT_EQ(r.white, w.white);
    EXPECT_EQ(r.grey, w.grey);
    EXPECT_EQ(r.lock_result, w.lock_result);
    EXPECT_EQ(r.pixels_while_locked, w.pixels_while_locked);
    EXPECT_EQ(r.locked_twice_blit, w.locked_twice_blit) << "a blit onto a locked display";
}

TEST_F(WebSdlVsReal, BlitsClipAndKeyAsNative)
{
    const std::uint32_t KEY = KEY_FLAG;
    std::vector<BlitCase> cases;
    const std::uint32_t BLACK = 0xffffffffu;  // below: the key SDL_MapRGB gives for black
    auto add = [&](const char *name, Rect dst, std::uint32_t key_flag = 0, std::uint32_t key = 0) {
        BlitCase c;
        c.name = name;
        c.dstrect = dst;
        c.key_flag = key_flag;
        c.key = key == BLACK ? 0 : key;
        c.key_mapped_black = key == BLACK;
        cases.push_back(c);
    };
    // Positions: inside, across every edge and corner, wholly outside each
    // side, and at the 16-bit extremes. w and h are junk: blits read only x, y.
    add("inside", {100, 100, 7, 9});
    add("at the origin", {0, 0, 0, 0});
    add("across the left edge", {-10, 50, 999, 1});
    add("across the top edge", {50, -7, 0, 0});
    add("across the right edge", {620, 50, 0, 0});
    add("across the bottom edge", {50, 470, 0, 0});
    add("across the top-left corner", {-39, -29, 0, 0});
    add("across the bottom-right corner", {639, 479, 0, 0});
    add("touching the right edge from outside", {640, 10, 0, 0});
    add("touching the bottom edge from outside", {10, 480, 0, 0});
    add("just left of the screen", {-40, 10, 0, 0});
    add("just above the screen", {10, -30, 0, 0});
    add("far left", {-1000, 10, 5, 5});
    add("far above", {10, -2000, 5, 5});
    add("far right and below", {5000, 5000, 5, 5});
    add("at the most negative position", {-32768, -32768, 0, 0});
    add("at the most positive position", {32767, 32767, 0, 0});
    // Colour keys: black by SDL_MapRGB, a colour, a word with the top byte
    // set, a key that is then taken off, and run-length acceleration.
    add("keyed on black", {100, 100, 0, 0}, KEY, BLACK);
    add("keyed on black across the left edge", {-20, 300, 0, 0}, KEY, BLACK);
    add("keyed on black across the bottom-right corner", {630, 470, 0, 0}, KEY, BLACK);
    add("keyed on a colour", {100, 100, 0, 0}, KEY, 0x00123456u);
    add("keyed on a word with its top byte set", {100, 100, 0, 0}, KEY, 0xff000000u);
    add("keyed on a word with its top bit set", {100, 100, 0, 0}, KEY, 0x80000000u);
    add("key flag without the key bit clears it", {100, 100, 0, 0}, 0x1, 0);
    add("keyed with run-length acceleration", {100, 100, 0, 0}, KEY | RLE_FLAG, BLACK);
    add("keyed, wholly outside", {-500, 100, 0, 0}, KEY, BLACK);
    // A source rectangle, also reaching outside the picture.
    BlitCase s;
    s.name = "part of the picture";
    s.with_srcrect = true;
    s.srcrect = {5, 6, 10, 12};
    s.dstrect = {200, 200, 0, 0};
    cases.push_back(s);
    s.name = "a source rectangle starting left of and above the picture";
    s.srcrect = {-5, -3, 20, 20};
    cases.push_back(s);
    s.name = "a source rectangle past the picture's far edges";
    s.srcrect = {30, 25, 50, 50};
    s.dstrect = {-3, 470, 0, 0};
    cases.push_back(s);
    // The whole display when no destination rectangle is given.
    BlitCase n;
    n.name = "no destination rectangle";
    n.null_dstrect = true;
    cases.push_back(n);
    // Blits are refused while either surface is locked.
    BlitCase l;
    l.name = "source locked";
    l.dstrect = {10, 10, 0, 0};
    l.lock_src = true;
    cases.push_back(l);
    l.name = "display locked";
    l.lock_src = false;
    l.lock_dst = true;
    cases.push_back(l);

    for (const BlitCase &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome real = real_sdl.blit(c);
        Outcome web = web_sdl.blit(c);
        expect_same(real, web, 640);
    }
    // The table reaches what it is about: the plain blit draws all of the
    // picture, the key leaves some of it out, a blit wholly outside nothing.
    auto named = [&](const std::string &name) -> const BlitCase & {
        for (const BlitCase &c : cases) {
            if (c.name == name)
                return c;
        }
        ADD_FAILURE() << "no case named " << name;
        return cases.front();
    };
    Outcome inside = real_sdl.blit(named("inside"));
    EXPECT_GT(changed_words(inside), 40 * 30 * 3 / 4);
    Outcome keyed = real_sdl.blit(named("keyed on black"));
    EXPECT_LT(changed_words(keyed), changed_words(inside));
    EXPECT_GT(changed_words(keyed), 0);
    EXPECT_EQ(changed_words(real_sdl.blit(named("far left"))), 0);
}

TEST_F(WebSdlVsReal, FillsClipAndWriteBackAsNative)
{
    struct Row {
        const char *name;
        Rect rect;
        std::uint32_t color;
    };

    const Row rows[] = {
        {"black, the whole screen", {0, 0, 640, 480}, 0},
        {"the raw white word", {0, 0, 640, 480}, 0xffffff},
        {"a word with the top byte set", {10, 20, 30, 40}, 0xff000000},
        {"any word", {10, 20, 30, 40}, 0x12345678},
        {"across the left edge", {-10, 100, 50, 5}, 0},
        {"across the top edge", {100, -10, 5, 50}, 0xffffff},
        {"across the right edge", {630, 100, 50, 5}, 0},
        {"across the bottom edge", {100, 470, 5, 50}, 0},
        {"larger than the screen", {-100, -100, 1000, 1000}, 0x00abcdef},
        {"wholly left", {-100, 10, 50, 5}, 0},
        {"wholly above", {10, -100, 5, 50}, 0},
        {"wholly right", {700, 10, 50, 5}, 0},
        {"wholly below", {10, 500, 5, 50}, 0},
        {"the largest size", {-32768, -32768, 65535, 65535}, 0x00010203},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FillCase c;
        c.name = row.name;
        c.rect = row.rect;
        c.color = row.color;
        expect_same(real_sdl.fill(c), web_sdl.fill(c), 640);
    }
    // A rectangle empty to begin with comes back with w and h 0 and, from
    // the native library, undefined x and y: there only w and h compare.
    for (Rect empty : {Rect{10, 10, 0, 5}, Rect{10, 10, 5, 0}, Rect{-700, 10, 0, 0}}) {
        SCOPED_TRACE("empty " + rect_text(empty));
        FillCase c;
        c.rect = empty;
        Outcome real = real_sdl.fill(c), web = web_sdl.fill(c);
        EXPECT_EQ(real.result, web.result);
        EXPECT_EQ(real.rect_after.w, web.rect_after.w);
        EXPECT_EQ(real.rect_after.h, web.rect_after.h);
        EXPECT_TRUE(real.words == web.words);
        EXPECT_EQ(changed_words(web), 0);
    }
    FillCase whole;
    whole.name = "no rectangle";
    whole.null_rect = true;
    whole.color = 0xffffff;
    expect_same(real_sdl.fill(whole), web_sdl.fill(whole), 640);
    FillCase part;
    part.rect = {10, 20, 30, 40};
    part.color = 0x12345678;
    EXPECT_EQ(changed_words(real_sdl.fill(part)), 30 * 40);
}

TEST_F(WebSdlVsReal, DisplayFormatCopiesAsNative)
{
    const ConvertCase rows[] = {
        {"the display's own format", 0xff0000, 0xff00, 0xff, 0, 0, 0},
        {"the display's format, keyed on black", 0xff0000, 0xff00, 0xff, 0, KEY_FLAG, 0, true},
        {"the display's format, keyed on a word with its top byte", 0xff0000, 0xff00, 0xff, 0, KEY_FLAG,
         0xff000000u},
        {"blue and red swapped", 0xff, 0xff00, 0xff0000, 0, 0, 0},
        {"blue and red swapped, keyed", 0xff, 0xff00, 0xff0000, 0, KEY_FLAG, 0x00563412u},
        {"colour in the top three bytes", 0xff000000, 0xff0000, 0xff00, 0, 0, 0},
    };
    for (const ConvertCase &c : rows) {
        SCOPED_TRACE(c.name);
        expect_same(real_sdl.convert(c), web_sdl.convert(c), 37);
    }
}

// Every picture of the demo, decoded natively at build time into the web
// build's form, loads on the web side into the very words the native demo
// gets, keyed or not, and blits the same.
TEST_F(WebSdlVsReal, PreparedPicturesAreTheNativeOnes)
{
    const std::string prepared = ::testing::TempDir() + "websdl_prepared_picture";
    for (const PictureEntry &picture : picture_catalogue) {
        const std::string name = picture.file;
        for (bool keyed : {false, true}) {
            SCOPED_TRACE(name + (keyed ? ", keyed on black" : ""));
            const std::string original = std::string(MEDIA_DIR) + "/" + name;
            std::vector<std::uint8_t> bytes;
            std::string error;
            ASSERT_TRUE(prepare_for_web(original, picture.format, bytes, error)) << error;
            FILE *f = std::fopen(prepared.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
            std::fclose(f);
            Outcome real = real_sdl.picture(original, keyed);
            Outcome web = web_sdl.picture(prepared, keyed);
            ASSERT_EQ(real.result, 0);
            expect_same(real, web, real.w);
        }
    }
    std::remove(prepared.c_str());
}
