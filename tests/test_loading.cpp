// Loading the picture and sound catalogue from the working directory, and
// the check that keeps from SDL_image what the demo's pictures cannot be.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "runtime/catalogue.h"
#include "runtime/globals.h"
#include "runtime/picture.h"
#include "runtime/runtime.h"
#include "support/helpers.h"

namespace {

// Neither colour is black. A black pixel on the screen can then only be the picture's own, and
// grey in its place means the black was keyed out.
const Uint32 RED = 0xff0000;
const Uint32 GREY = 0x404040;

// Each test gets a fresh temporary folder. TearDown releases whatever lataas_kuvat put into kuvat
// before the drawing fixture's own teardown runs.
class Loading : public DrawingTest {
protected:
    void TearDown() override
    {
        release_pics();
        DrawingTest::TearDown();
    }

    // Every picture of the media folder, under its own name.
    void copy_media_pictures()
    {
        // Copies every catalogued picture under its catalogue name, so a test can then break
        // single files and expect the rest to load.
        for (const PictureEntry &p : picture_catalogue)
            write_file(dir.file(p.file), read_file(std::string(MEDIA_DIR) + "/" + p.file));
    }

    TempDir dir;
};

TEST_F(Loading, BlackShowsThroughOnlyOnTheKeyedSlots)
{
    {
        // lataas_kuvat reads from the working directory, so this scope runs it inside the media
        // folder itself.
        InDir here(MEDIA_DIR);
        lataas_kuvat();
    }
    // Slots 2, 3, 5, 9, 10 and 11 treat black as transparent; the others copy it onto the screen.
    const bool keyed[12] = {false, false, true, true, false, true, false, false, false, true, true, true};
    for (int i = 0; i < 12; i++) {
        ASSERT_NE(kuvat[i], nullptr) << "slot " << i;
        // set_pixel below writes whole 32-bit words into the picture's memory, so each slot must
        // have 4-byte pixels and lack the RLE flag.
        EXPECT_EQ(kuvat[i]->format->BytesPerPixel, 4);
        EXPECT_EQ(kuvat[i]->flags & SDL_RLEACCEL, 0u) << "slot " << i;
        // A black pixel and a red one in the picture's corner, over grey.
        set_pixel(kuvat[i], 0, 0, 0);
        set_pixel(kuvat[i], 1, 0, RED);
        SDL_FillRect(screen, NULL, GREY);
        // Blitted at (10, 20), the corner's black lands on (10, 20) and its red on (11, 20).
        temp_alue.x = 10;
        temp_alue.y = 20;
        SDL_BlitSurface(kuvat[i], NULL, screen, &temp_alue);
        EXPECT_EQ(pixel(screen, 10, 20), keyed[i] ? GREY : 0u) << "slot " << i;
        EXPECT_EQ(pixel(screen, 11, 20), RED) << "slot " << i;
    }
}

TEST_F(Loading, MissingEmptyBrokenOrMistakenPicturesLeaveTheirSlotsEmptyAndEachGetsALine)
{
    copy_media_pictures();
    // Six files are broken six ways: removed, empty, a bare GIF header, a zero-wide GIF, PNG bytes
    // under a JPEG name and text under a PNG name. Each gets its own stderr line below.
    std::remove(dir.file("lumovalogo.gif").c_str());
    write_file(dir.file("lumova1.gif"), "");
    write_file(dir.file("mystikko.gif"), "GIF89a\x10\x00");
    write_file(dir.file("blaa.gif"), read_file(std::string(SOURCE_DIR) + "/tests/fixtures/zero_wide.gif"));
    write_file(dir.file("lumova3.jpg"), read_file(std::string(MEDIA_DIR) + "/blood.png"));
    write_file(dir.file("blood.png"), "this is not a picture");
    // canonical gives the folder as the absolute path that the lines print.
    std::string folder = std::filesystem::canonical(dir.path()).string();

    InDir here(dir.path());
    testing::internal::CaptureStderr();
    lataas_kuvat();
    std::string start = "demo: cannot load the picture ";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              start + "lumovalogo.gif from " + folder + ": Couldn't open lumovalogo.gif\n" +
              start + "lumova1.gif from " + folder + ": it is empty\n" +
              start + "mystikko.gif from " + folder + ": it ends early, inside its GIF blocks\n" +
              start + "blaa.gif from " + folder + ": its image 1 is 0x1 pixels, outside 1x1 to 4096x4096\n" +
              start + "lumova3.jpg from " + folder + ": it does not begin like a JPEG file\n" +
              start + "blood.png from " + folder + ": it does not begin like a PNG file\n");
    // The six broken files leave six slots empty, and the six intact pictures still load.
    for (int i : {0, 1, 2, 3, 8, 11})
        EXPECT_EQ(kuvat[i], nullptr) << "slot " << i;
    for (int i : {4, 5, 6, 7, 9, 10})
        EXPECT_NE(kuvat[i], nullptr) << "slot " << i;
}

TEST_F(Loading, NotOnePictureIsOneLine)
{
    // Only the music file is copied, so every picture is missing.
    write_file(dir.file(music_file), read_file(std::string(MEDIA_DIR) + "/" + music_file));
    std::string folder = std::filesystem::canonical(dir.path()).string();
    InDir here(dir.path());
    testing::internal::CaptureStderr();
    lataas_kuvat();
    std::string err = testing::internal::GetCapturedStderr();
    for (SDL_Surface *slot : kuvat)
        EXPECT_EQ(slot, nullptr);
    // The single newline is the last character: every missing picture is reported on one line, not
    // on one line each.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    // The folder and the first picture's reason.
    for (std::string words : {" in " + folder + " ", std::string("lumovalogo.gif: Couldn't open lumovalogo.gif")})
        EXPECT_NE(err.find(words), std::string::npos) << words << " in " << err;
}

// The folder the lines name: the working directory as an absolute path, or,
// when it has been removed under the demo, what is wrong with it.
TEST(WorkingFolder, IsTheAbsolutePathOrWhyThereIsNone)
{
    TempDir dir;
    const std::string inside = dir.file("inside");
    ASSERT_EQ(mkdir(inside.c_str(), 0700), 0);
    InDir here(inside);
    EXPECT_EQ(tyokansio(), std::filesystem::canonical(inside).string());
    // After rmdir the process still sits in the removed folder. Resolving the working directory
    // then fails, and tyokansio reports that with the system's error text.
    ASSERT_EQ(rmdir(inside.c_str()), 0);
    EXPECT_EQ(tyokansio(), "the working directory (No such file or directory)");
}

TEST_F(Loading, MusicLineSaysWhetherTheMusicLoaded)
{
    // Audio is opened so the mixer can decode samples. The empty folder first yields the no-music
    // line and leaves all three globals null.
    Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024);
    {
        InDir here(dir.path());
        fake::CaptureCout out;
        lataas_musat();
        EXPECT_EQ(out.text(), "eimetsaa\n");
    }
    EXPECT_EQ(metsa, nullptr);
    EXPECT_EQ(vorsenna, nullptr);
    EXPECT_EQ(lepikko, nullptr);
    // The decoder would take any bytes as music and play silence: files that
    // do not begin like MP3 are not music.
    for (std::string bytes : {std::string(), std::string(4096, 'x'), read_file(std::string(MEDIA_DIR) + "/blood.png")}) {
        // Each round replaces the music file with bytes that do not begin like MP3, and each round
        // must still print the no-music line.
        write_file(dir.file(music_file), bytes);
        InDir here(dir.path());
        fake::CaptureCout out;
        lataas_musat();
        EXPECT_EQ(out.text(), "eimetsaa\n");
        EXPECT_EQ(metsa, nullptr);
    }
    {
        InDir here(MEDIA_DIR);
        fake::CaptureCout out;
        lataas_musat();
        EXPECT_EQ(out.text(), "jee\n");
    }
    EXPECT_NE(metsa, nullptr);
    // Each sample in its own global: the one the catalogue names it after.
    for (int i = 0; i < sample_count; i++) {
        const char *file = sample_catalogue[i].file;
        ASSERT_NE(sample_chunk(i), nullptr) << file;
        // Each sample is loaded again on its own from the media folder; equal lengths tie the
        // global to that file.
        Mix_Chunk *alone = Mix_LoadWAV_RW(SDL_RWFromFile((std::string(MEDIA_DIR) + "/" + file).c_str(), "rb"), 1);
        ASSERT_NE(alone, nullptr) << file;
        EXPECT_EQ(sample_chunk(i)->alen, alone->alen) << file;
        Mix_FreeChunk(alone);
    }
    // sample_chunk returns the global itself rather than a copy: its address is vorsenna's for
    // index 0 and lepikko's for index 4.
    EXPECT_EQ(&sample_chunk(0), &vorsenna);
    EXPECT_EQ(&sample_chunk(4), &lepikko);
    // The demo leaves these to the end of the process; the test lets go of
    // them before the globals are cleared.
    release_sounds();
    Mix_CloseAudio();
}

// A picture's bytes, the format its name says, and what the check says.
struct CheckCase {
    std::string name;
    PictureFormat format;
    std::string bytes;
    std::string refusal;  // empty: let through
};

// Google Test prints a parameter through this overload, so a failing case shows its name rather
// than its bytes.
void PrintTo(const CheckCase &c, std::ostream *out)
{
    *out << c.name;
}

std::string le16(unsigned v)
{
    // Low byte first: le16(0x0104) gives the bytes 0x04, 0x01.
    return {char(v & 0xff), char(v >> 8)};
}
std::string be16(unsigned v)
{
    // High byte first, the order in which JPEG and PNG store their numbers.
    return {char(v >> 8), char(v & 0xff)};
}
std::string be32(std::uint32_t v)
{
    // be32(13) gives 00 00 00 0d, the IHDR length below.
    return be16(v >> 16) + be16(v & 0xffff);
}

// A GIF with a logical screen, a two-colour global table (unless
// `table` is false) and one image, its LZW data one block.
std::string gif(unsigned screen_w, unsigned screen_h, unsigned left, unsigned top, unsigned w, unsigned h,
                bool table = true, unsigned code_size = 2, const std::string &tail = ";")
{
    // Flags 0x80 turn on a global colour table of the smallest size, two entries, which the next
    // line fills black and white. The background index and aspect ratio stay 0.
    std::string bytes = "GIF89a" + le16(screen_w) + le16(screen_h) + (table ? '\x80' : '\x00') + std::string(2, '\0');
    if (table)
        bytes += std::string(3, '\0') + std::string(3, '\xff');
    // The image separator ',' comes first, then left, top, width, height and a flag byte of 0, so
    // the image has no local table.
    bytes += ',' + le16(left) + le16(top) + le16(w) + le16(h) + '\0';
    // The minimum code size comes first, then one 2-byte data sub-block closed by a zero-length
    // one. `tail` defaults to the ';' trailer.
    bytes += char(code_size) + std::string("\x02\x44\x01\x00", 4);
    return bytes + tail;
}

// A JPEG's start: an APP0 segment, then a frame header.
std::string jpeg(unsigned w, unsigned h, unsigned precision = 8, unsigned components = 3, char sof = '\xc0')
{
    std::string app0 = std::string("\xff\xe0", 2) + be16(16) + std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14);
    // The frame header: marker, a length of 8 + 3 per component, precision, height before width,
    // the component count and 3 bytes per component. The SOS marker that follows ends the file
    // before any scan data.
    std::string frame = std::string("\xff", 1) + sof + be16(8 + 3 * components) + char(precision) + be16(h) + be16(w) +
                        char(components) + std::string(3 * components, '\x11');
    return std::string("\xff\xd8", 2) + app0 + frame + std::string("\xff\xda", 2);
}

// A PNG's signature and header chunk.
std::string png(std::uint32_t w, std::uint32_t h, unsigned depth = 8, unsigned colour = 2, unsigned interlace = 0)
{
    // The signature, then a 13-byte IHDR: width, height, bit depth, colour type, two zero method
    // bytes and the interlace byte. A zero CRC closes it, and the cases still expect such a header
    // to be let through.
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) + char(depth) + char(colour) +
           std::string(2, '\0') + char(interlace) + std::string(4, '\0');
}

// Each format's let-through cases come first, then at least one case for each refusal, with the
// exact reason the check must give. A file under another format's name is refused by its first
// bytes.
std::vector<CheckCase> check_cases()
{
    const std::string early = "it ends early, inside its GIF blocks";
    // Worked bounds: a 1x1 image at (3, 2) ends at 4, 3 and fits a 4x3 screen; at left 1 a 4-wide
    // image ends at 5, and at top 2 a 2-high one ends at 4 > 3. The generated GIF is 35 bytes, so
    // cutting it at 32 keeps the code size and 2 block bytes. The hand-made imageless GIF is 14
    // bytes, screen then trailer. png(4, 3) cut at 20 stops after its width, and jpeg(4, 3) cut at
    // 12 stops inside its APP0.
    return {
        {"a GIF as the generator writes it", PictureFormat::gif, gif(4, 3, 0, 0, 4, 3), ""},
        {"a GIF image in the screen's far corner", PictureFormat::gif, gif(4, 3, 3, 2, 1, 1), ""},
        {"a GIF image 0 pixels wide", PictureFormat::gif, gif(1, 1, 0, 0, 0, 1),
         "its image 1 is 0x1 pixels, outside 1x1 to 4096x4096"},
        {"a GIF image 0 pixels high", PictureFormat::gif, gif(1, 1, 0, 0, 1, 0),
         "its image 1 is 1x0 pixels, outside 1x1 to 4096x4096"},
        {"a GIF screen 0 pixels wide", PictureFormat::gif, gif(0, 1, 0, 0, 1, 1),
         "its logical screen is 0x1 pixels, outside 1x1 to 4096x4096"},
        {"a GIF screen 4097 pixels high", PictureFormat::gif, gif(1, 4097, 0, 0, 1, 1),
         "its logical screen is 1x4097 pixels, outside 1x1 to 4096x4096"},
        {"a GIF image past the screen's right edge", PictureFormat::gif, gif(4, 3, 1, 0, 4, 3),
         "its image 1 does not lie within its logical screen"},
        {"a GIF image past the screen's bottom edge", PictureFormat::gif, gif(4, 3, 0, 2, 4, 2),
         "its image 1 does not lie within its logical screen"},
        {"a second GIF image outside the screen", PictureFormat::gif,
         gif(4, 3, 0, 0, 4, 3, true, 2, "") + ',' + le16(0) + le16(0) + le16(5) + le16(1) + '\0' +
             std::string("\x02\x02\x44\x01\x00;", 6),
         "its image 2 does not lie within its logical screen"},
        {"a GIF image without a colour table", PictureFormat::gif, gif(4, 3, 0, 0, 4, 3, false),
         "its image 1 has no colour table"},
        {"a GIF with an LZW code size of 12 bits", PictureFormat::gif, gif(4, 3, 0, 0, 4, 3, true, 12),
         "its image 1 has an LZW code size of 12 bits"},
        {"a GIF with a block that is not GIF", PictureFormat::gif, gif(4, 3, 0, 0, 4, 3, true, 2, "\x11;"),
         "it holds a block that is not GIF"},
        {"a GIF without its trailer", PictureFormat::gif, gif(4, 3, 0, 0, 4, 3, true, 2, ""), early},
        {"a GIF cut inside its image's data", PictureFormat::gif, gif(4, 3, 0, 0, 4, 3).substr(0, 32), early},
        {"a GIF with no image", PictureFormat::gif, std::string("GIF89a\x04\0\x03\0\0\0\0;", 14),
         "it holds no GIF image"},
        {"a JPEG under a GIF's name", PictureFormat::gif, jpeg(4, 3), "it does not begin like a GIF file"},
        {"a JPEG as the generator writes it", PictureFormat::jpeg, jpeg(640, 480), ""},
        {"a progressive grey JPEG", PictureFormat::jpeg, jpeg(64, 64, 8, 1, '\xc2'), ""},
        {"a JPEG frame 0 rows high", PictureFormat::jpeg, jpeg(4, 0),
         "its frame is 4x0 pixels, outside 1x1 to 4096x4096"},
        {"a JPEG frame 5000 columns wide", PictureFormat::jpeg, jpeg(5000, 4),
         "its frame is 5000x4 pixels, outside 1x1 to 4096x4096"},
        {"a 12-bit JPEG", PictureFormat::jpeg, jpeg(4, 3, 12), "its frame is not 8-bit grey, colour or CMYK"},
        {"a CMYK JPEG", PictureFormat::jpeg, jpeg(4, 3, 8, 4), ""},
        {"a two-component JPEG", PictureFormat::jpeg, jpeg(4, 3, 8, 2), "its frame is not 8-bit grey, colour or CMYK"},
        {"JPEG data before a frame header", PictureFormat::jpeg, std::string("\xff\xd8\xff\xda", 4),
         "its JPEG data begins before its frame header"},
        {"a JPEG cut before its frame header", PictureFormat::jpeg, jpeg(4, 3).substr(0, 12),
         "it ends before its JPEG frame header"},
        {"a PNG under a JPEG's name", PictureFormat::jpeg, png(4, 3), "it does not begin like a JPEG file"},
        {"a PNG as the generator writes it", PictureFormat::png, png(24, 24), ""},
        {"an interlaced palette PNG", PictureFormat::png, png(24, 24, 4, 3, 1), ""},
        {"a PNG 0 pixels wide", PictureFormat::png, png(0, 3), "its image is 0x3 pixels, outside 1x1 to 4096x4096"},
        {"a PNG 2^31 pixels high", PictureFormat::png, png(3, 0x80000000u),
         "its image is 3x2147483648 pixels, outside 1x1 to 4096x4096"},
        {"a PNG of 16-bit palette colours", PictureFormat::png, png(4, 3, 16, 3),
         "its PNG header chunk describes no PNG image"},
        {"a PNG with an unknown interlace", PictureFormat::png, png(4, 3, 8, 2, 2),
         "its PNG header chunk describes no PNG image"},
        {"a PNG whose first chunk is not its header", PictureFormat::png,
         std::string("\x89PNG\r\n\x1a\n", 8) + be32(0) + "IEND", "it does not begin with a PNG header chunk"},
        {"a PNG cut inside its header", PictureFormat::png, png(4, 3).substr(0, 20), "it ends inside its PNG header chunk"},
        {"a GIF under a PNG's name", PictureFormat::png, gif(4, 3, 0, 0, 4, 3), "it does not begin like a PNG file"},
        {"an empty file", PictureFormat::png, "", "it is empty"},
    };
}

class PictureCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(PictureCheck, LetsThroughOnlyWhatTheDemosPicturesCanBe)
{
    const CheckCase &c = GetParam();
    std::string reason;
    bool fits = picture_fits(c.format, (const unsigned char *)c.bytes.data(), c.bytes.size(), reason);
    // The reason is streamed so that a wrong verdict shows what the check said.
    EXPECT_EQ(fits, c.refusal.empty()) << reason;
    if (!fits) {
        EXPECT_EQ(reason, c.refusal);
    }
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_':
// "an empty file" becomes an_empty_file. The unsigned char cast keeps isalnum defined for bytes
// above 127.
template <typename Case>
std::string check_case_name(const ::testing::TestParamInfo<Case> &info)
{
    std::string name;
    for (char c : info.param.name)
        name += std::isalnum((unsigned char)c) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureCheck, ::testing::ValuesIn(check_cases()), check_case_name<CheckCase>);

TEST(PictureCheckSize, AFileOverTheLimitIsRefusedAndOneAtItIsNot)
{
    // A valid PNG start padded with zeros to exactly max_picture_bytes passes; one byte more is
    // refused on size alone.
    std::string bytes = png(4, 3);
    bytes.resize(max_picture_bytes);
    std::string reason;
    EXPECT_TRUE(picture_fits(PictureFormat::png, (const unsigned char *)bytes.data(), bytes.size(), reason)) << reason;
    bytes += '\0';
    EXPECT_FALSE(picture_fits(PictureFormat::png, (const unsigned char *)bytes.data(), bytes.size(), reason));
    EXPECT_EQ(reason, "it is larger than 16 MiB");
}

std::string le32(std::uint32_t v)
{
    // Low half first: le32(0x12345678) gives the bytes 78 56 34 12.
    return le16(v & 0xffff) + le16(v >> 16);
}

// The tail of an extensible format chunk whose encoding is `tag`; `mark`
// in place of the GUID's last byte makes it an encoding nobody knows.
std::string extensible(unsigned tag, char mark = '\x71')
{
    // cbSize 22, 16 valid bits and a channel mask of 0 come first, then the 16-byte sub-format:
    // `tag` in its first two bytes, then 13 fixed bytes and `mark`.
    return le16(22) + le16(16) + le32(0) + le16(tag) + std::string("\0\0\0\0\x10\0\x80\0\0\xaa\0\x38\x9b", 13) + mark;
}

// A WAV file: a format chunk (PCM, or extensible with `extension`), then a
// data chunk that claims `claimed` bytes and holds `held`.
std::string wav(unsigned channels, std::uint32_t rate, unsigned bits, std::uint32_t claimed, std::uint32_t held,
                bool format = true, const std::string &extension = "")
{
    // The tag is 1 for PCM or 0xfffe for extensible. The byte rate and block align follow from the
    // other fields: 2 channels at 44100 Hz and 16 bits give 176400 and 4.
    std::string fields = le16(extension.empty() ? 1 : 0xfffe) + le16(channels) + le32(rate) +
                         le32(rate * channels * bits / 8) + le16(channels * bits / 8) + le16(bits) + extension;
    // The chunk length is 16 for PCM and 40 with the 24-byte extension.
    std::string fmt = "fmt " + le32(fields.size()) + fields;
    // `claimed` goes into the chunk header and `held` zero bytes follow, so a chunk can claim more
    // than the file holds.
    std::string data = "data" + le32(claimed) + std::string(held, '\0');
    std::string body = "WAVE" + (format ? fmt : "") + data;
    // The RIFF size counts everything after it: WAVE, the chunks and their headers.
    return "RIFF" + le32(body.size()) + body;
}

struct SampleCase {
    std::string name;
    std::string bytes;
    std::string refusal;  // empty: let through
};

void PrintTo(const SampleCase &c, std::ostream *out)
{
    *out << c.name;
}

// 60000 bytes of 8-bit mono at 1000 Hz are exactly 60 s and pass, while 61000 are 61 s and are
// refused. wav(2, 44100, 16, 4, 4) is 48 bytes, so cutting it at 36 keeps RIFF, WAVE and the
// format chunk but drops the data chunk.
std::vector<SampleCase> sample_cases()
{
    return {
        {"16-bit stereo as the generator writes it", wav(2, 44100, 16, 4000, 4000), ""},
        {"8-bit mono", wav(1, 22050, 8, 1000, 1000), ""},
        {"60 s of 8-bit mono at 1000 Hz", wav(1, 1000, 8, 60000, 60000), ""},
        {"24-bit stereo", wav(2, 44100, 24, 6000, 6000),
         "its WAV encoding (format 0x0001, 24 bits a sample) is not one SDL_mixer decodes"},
        {"16-bit mono in the extensible format", wav(1, 22050, 16, 100, 100, true, extensible(0x0001)), ""},
        {"an extensible format of another kind", wav(1, 22050, 16, 100, 100, true, extensible(0x0001, 'x')),
         "its WAV encoding (format 0xfffe, 16 bits a sample) is not one SDL_mixer decodes"},
        {"61 s of 8-bit mono at 1000 Hz", wav(1, 1000, 8, 61000, 61000), "it holds more than 60 s of sound"},
        {"a data chunk that claims more than the file holds", wav(1, 22050, 8, 2492302461u, 800),
         "a WAV chunk claims 2492302461 bytes, more than the file holds"},
        {"data without a format", wav(1, 22050, 8, 100, 100, false), "its WAV data comes before its format"},
        {"a format of 0 channels", wav(0, 22050, 8, 100, 100), "its WAV format has no channels, rate or bits"},
        {"a format at 0 Hz", wav(1, 0, 8, 100, 100), "its WAV format has no channels, rate or bits"},
        {"empty data", wav(2, 44100, 16, 0, 0), "its WAV data is empty"},
        {"no data chunk", wav(2, 44100, 16, 4, 4).substr(0, 36), "it ends before its WAV data chunk"},
        {"a JPEG", jpeg(4, 3), "it does not begin like a WAV file"},
        {"an empty file", "", "it is empty"},
    };
}

class SampleCheck : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleCheck, LetsThroughOnlyWhatTheMixerCanSafelyLoad)
{
    const SampleCase &c = GetParam();
    std::string reason;
    bool fits = sample_fits((const unsigned char *)c.bytes.data(), c.bytes.size(), reason);
    EXPECT_EQ(fits, c.refusal.empty()) << reason;
    if (!fits) {
        EXPECT_EQ(reason, c.refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleCheck, ::testing::ValuesIn(sample_cases()), check_case_name<SampleCase>);

// Every sample is copied, then tajuu.wav is replaced by one whose data chunk over-claims and
// lepikko.wav is removed. Only the refused file gets a stderr line, the missing one gets none, and
// both globals stay null.
TEST_F(Loading, ASampleTheCheckRefusesGetsALineAndStaysSilentOthersSayNothing)
{
    Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024);
    for (const SampleEntry &sample : sample_catalogue)
        write_file(dir.file(sample.file), read_file(std::string(MEDIA_DIR) + "/" + sample.file));
    write_file(dir.file("tajuu.wav"), wav(1, 22050, 8, 2492302461u, 800));
    std::remove(dir.file("lepikko.wav").c_str());
    std::string folder = std::filesystem::canonical(dir.path()).string();
    {
        InDir here(dir.path());
        // CaptureCout takes the music line, which this test does not check.
        fake::CaptureCout out;
        testing::internal::CaptureStderr();
        lataas_musat();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "demo: cannot load the sample tajuu.wav from " + folder +
                      ": a WAV chunk claims 2492302461 bytes, more than the file holds\n");
    }
    EXPECT_EQ(tajuu, nullptr);
    EXPECT_EQ(lepikko, nullptr);
    // The test frees the loaded samples itself before audio is closed.
    for (Mix_Chunk *loaded : {vorsenna, valahdys, soikkeli}) {
        EXPECT_NE(loaded, nullptr);
        Mix_FreeChunk(loaded);
    }
    Mix_CloseAudio();
}

}  // namespace
