// The checks before the libraries against files from real encoders: for
// each file, made at test time by Debian's ImageMagick, Pillow, gifsicle,
// cjpeg, jpegtran, ffmpeg or sox, the check lets it through exactly when
// SDL_image or SDL_mixer decodes it within the demo's limits (its side, its
// size in bytes, a sample's length). The only files the check may refuse
// that the library would decode are those the library crashes on; they are
// never given to it here.
//
// Each row runs its commands in a fresh folder, with OUT the file to make,
// PY Debian's Python (with Pillow), CHUNKS tests/real_files/chunks.py (for
// what no encoder here writes: exact sizes, an odd LIST chunk), and the
// limits as SIDE, PICTURE_BYTES, SAMPLE_BYTES and SAMPLE_SECONDS. Each row
// also says what the library does with its file, so that a command that
// makes nothing, or something else than meant, fails the test instead of
// agreeing with a refusal.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "runtime/catalogue.h"
#include "runtime/picture.h"
#include "support/helpers.h"

namespace {

// The three outcomes a row can claim: a decoding row is then held to the limits, a refusing row
// must be refused by the check too, and a crashing row is never handed to the library, so the
// check alone must refuse it.
enum class Library { decodes, refuses, crashes };

struct RealFile {
    std::string file;     // its name: the extension says what it is
    std::string made_by;  // the commands that make it
    Library library;      // what SDL_image or SDL_mixer does with it
    std::string why = ""; // for a crash: what happens in the library
};

// Google Test calls this to print a parameter in failure messages; printing only the file name
// keeps a failing row's message to its name instead of a dump of the whole struct.
void PrintTo(const RealFile &f, std::ostream *out)
{
    *out << f.file;
}

// A copy of rose:, ImageMagick's built-in 70x46 photograph, in a format.
const std::string ROSE_GIF = "convert rose: rose.gif && ";
// Both prefixes end in " && " so a row's own commands follow them; the copy lands in the row's
// fresh folder because make changes into it first.
const std::string ROSE_PPM = "convert rose: rose.ppm && ";

// The corpus, one row per file. The edge rows pair a value at a limit with one just past it: both
// still decode, so the "plus-1" rows pass only if the check refuses what decode_picture or
// decode_sample then finds outside the limits.
std::vector<RealFile> real_files()
{
    // Short local names keep the rows readable; the single crashing row spells Library::crashes
    // out in full.
    const Library decodes = Library::decodes, refuses = Library::refuses;
    return {
        // PNG: ImageMagick writes gAMA, cHRM, bKGD, tIME and tEXt chunks.
        {"im-rgb-interlaced.png", "convert rose: -interlace PNG PNG24:$OUT", decodes},
        {"im-palette.png", "convert rose: PNG8:$OUT", decodes},
        {"im-palette-interlaced.png", "convert rose: -interlace PNG PNG8:$OUT", decodes},
        {"im-grey-8-bit.png", "convert rose: -colorspace Gray -depth 8 $OUT", decodes},
        {"im-rgba-16-bit.png", "convert rose: -alpha set -depth 16 PNG64:$OUT", decodes},
        {"pil-grey-16-bit.png", "$PY -c 'from PIL import Image; import os; "
                                "Image.linear_gradient(\"L\").convert(\"I\").point(lambda v: v * 257)"
                                ".save(os.environ[\"OUT\"])'", decodes},
        {"pil-grey-alpha.png", "$PY -c 'from PIL import Image; import os; "
                               "Image.merge(\"LA\", [Image.linear_gradient(\"L\")] * 2).save(os.environ[\"OUT\"])'",
         decodes},
        {"pil-1-bit.png", "$PY -c 'from PIL import Image; import os; "
                          "Image.linear_gradient(\"L\").convert(\"1\").save(os.environ[\"OUT\"])'", decodes},
        {"pil-4-bit-palette-trns.png", "$PY -c 'from PIL import Image; import os; "
                                       "im = Image.linear_gradient(\"L\").quantize(16); "
                                       "im.save(os.environ[\"OUT\"], bits=4, transparency=0)'", decodes},
        {"pil-ancillary-chunks.png",
         ROSE_PPM + "$PY -c 'from PIL import Image, PngImagePlugin, ImageCms; import os; "
                    "info = PngImagePlugin.PngInfo(); info.add_text(\"Title\", \"t\"); "
                    "info.add_text(\"Comment\", \"z\" * 500, zip=True); info.add_itxt(\"Author\", \"\\u00e4\", \"fi\", \"A\"); "
                    "icc = ImageCms.ImageCmsProfile(ImageCms.createProfile(\"sRGB\")).tobytes(); "
                    "Image.open(\"rose.ppm\").save(os.environ[\"OUT\"], pnginfo=info, dpi=(300, 300), icc_profile=icc)'",
         decodes},
        // GIF: gifsicle's extensions, tables and frames.
        {"gifsicle-comments-loop.gif",
         ROSE_GIF + "gifsicle --rotate-180 rose.gif > turned.gif && "
                    "gifsicle --loopcount=3 rose.gif --comment 'made by gifsicle' turned.gif > $OUT",
         decodes},
        {"gifsicle-local-tables.gif",
         ROSE_GIF + "convert rose: -negate negated.gif && convert rose: -modulate 100,100,50 turned.gif && "
                    "gifsicle --no-warnings rose.gif negated.gif turned.gif > $OUT",
         decodes},
        {"gifsicle-interlaced.gif", ROSE_GIF + "gifsicle --interlace rose.gif > $OUT", decodes},
        {"gifsicle-transparent-delays.gif",
         ROSE_GIF + "gifsicle --transparent 0 --delay 20 --disposal background rose.gif rose.gif > $OUT", decodes},
        {"gifsicle-offset-frame.gif",
         ROSE_GIF + "gifsicle --crop 10,10+30x20 rose.gif > small.gif && "
                    "gifsicle rose.gif --position 35,20 small.gif > $OUT",
         decodes},
        {"gifsicle-app-extension.gif",
         ROSE_GIF + "gifsicle --app-extension 'XMP DataXMP' 'a packet' --extension 0xfe 'raw comment' rose.gif > $OUT",
         decodes},
        {"im-gif87a.gif", "convert rose: -colors 16 GIF87:$OUT", decodes},
        {"im-two-colours.gif", "convert rose: -monochrome $OUT", decodes},
        // JPEG: libjpeg-turbo's tools, Pillow, ImageMagick and ffmpeg.
        {"cjpeg-progressive.jpg", ROSE_PPM + "cjpeg -progressive rose.ppm > $OUT", decodes},
        {"cjpeg-restart-every-row.jpg", ROSE_PPM + "cjpeg -restart 1 rose.ppm > $OUT", decodes},
        {"cjpeg-restart-every-3-blocks.jpg", ROSE_PPM + "cjpeg -restart 3B -optimize rose.ppm > $OUT", decodes},
        {"cjpeg-grey.jpg", ROSE_PPM + "cjpeg -grayscale rose.ppm > $OUT", decodes},
        {"cjpeg-444.jpg", ROSE_PPM + "cjpeg -sample 1x1 -quality 95 rose.ppm > $OUT", decodes},
        {"cjpeg-arithmetic.jpg", ROSE_PPM + "cjpeg -arithmetic rose.ppm > $OUT", decodes},
        {"cjpeg-icc.jpg",
         ROSE_PPM + "$PY -c 'from PIL import ImageCms; "
                    "open(\"srgb.icc\", \"wb\").write(ImageCms.ImageCmsProfile(ImageCms.createProfile(\"sRGB\"))"
                    ".tobytes())' && cjpeg -icc srgb.icc rose.ppm > $OUT",
         decodes},
        {"wrjpgcom-comment.jpg", ROSE_PPM + "cjpeg rose.ppm | wrjpgcom -comment 'a comment' > $OUT", decodes},
        {"pil-exif.jpg",
         ROSE_PPM + "$PY -c 'from PIL import Image; import os; im = Image.open(\"rose.ppm\"); "
                    "exif = Image.Exif(); exif[0x010f] = \"Maker\"; exif[0x0110] = \"Model\"; exif[0x0112] = 1; "
                    "im.save(os.environ[\"OUT\"], exif=exif.tobytes(), quality=90)'",
         decodes},
        {"jpegtran-exif-progressive.jpg",
         ROSE_PPM + "$PY -c 'from PIL import Image; im = Image.open(\"rose.ppm\"); exif = Image.Exif(); "
                    "exif[0x010f] = \"Maker\"; im.save(\"exif.jpg\", exif=exif.tobytes())' && "
                    "jpegtran -copy all -optimize -progressive exif.jpg > $OUT",
         decodes},
        {"jpegtran-rotated-grey.jpg", ROSE_PPM + "cjpeg rose.ppm | jpegtran -rotate 90 -trim -grayscale > $OUT",
         decodes},
        {"ffmpeg-mjpeg.jpg", "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=64x48 -frames:v 1 $OUT", decodes},
        {"im-cmyk.jpg", "convert rose: -colorspace CMYK $OUT", decodes},
        {"im-420-baseline.jpg", "convert rose: -sampling-factor 2x2 -quality 75 $OUT", decodes},
        // WAV: sox, ffmpeg.
        {"sox-16-bit-stereo.wav", "sox -r 44100 -n -c 2 -b 16 $OUT synth 0.2 sine 440", decodes},
        {"sox-16-bit-mono.wav", "sox -r 22050 -n -c 1 -b 16 $OUT synth 0.2 sine 440", decodes},
        {"sox-8-bit-mono-odd-data.wav", "sox -r 11025 -n -c 1 -b 8 $OUT synth 1001s sine 440", decodes},
        {"sox-8-bit-stereo.wav", "sox -r 11025 -n -c 2 -b 8 $OUT synth 0.2 sine 440", decodes},
        {"sox-ima-adpcm-fact.wav", "sox -r 22050 -n -c 1 -e ima-adpcm $OUT synth 0.2 sine 440", decodes},
        {"sox-ms-adpcm-fact.wav", "sox -r 22050 -n -c 2 -e ms-adpcm $OUT synth 0.2 sine 440", decodes},
        {"sox-a-law-fact-odd-data.wav", "sox -r 8000 -n -c 1 -e a-law $OUT synth 1001s sine 440", decodes},
        {"sox-u-law-stereo.wav", "sox -r 8000 -n -c 2 -e u-law $OUT synth 0.2 sine 440", decodes},
        {"sox-extensible-16-bit-3-channels.wav", "sox -r 22050 -n -c 3 -b 16 $OUT synth 0.2 sine 440", decodes},
        {"sox-extensible-16-bit-6-channels.wav", "sox -r 22050 -n -c 6 -b 16 $OUT synth 0.2 sine 440", decodes},
        {"sox-extensible-24-bit.wav", "sox -r 22050 -n -c 2 -b 24 $OUT synth 0.2 sine 440", refuses},
        {"sox-extensible-32-bit.wav", "sox -r 22050 -n -c 1 -b 32 $OUT synth 0.2 sine 440", refuses},
        {"sox-float-32-bit.wav", "sox -r 22050 -n -c 1 -b 32 -e floating-point $OUT synth 0.2 sine 440", refuses},
        {"sox-float-64-bit.wav", "sox -r 22050 -n -c 1 -b 64 -e floating-point $OUT synth 0.2 sine 440", refuses},
        {"sox-gsm.wav", "sox -r 8000 -n -c 1 -e gsm-full-rate $OUT synth 0.2 sine 440", refuses},
        {"ffmpeg-odd-bext-and-list.wav",
         "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.2:sample_rate=22050 -write_bext 1 "
         "-metadata coding_history=AB -metadata comment=odd -metadata title=t $OUT",
         decodes},
        {"sox-odd-list.wav", "sox -r 22050 -n -c 1 -b 16 $OUT synth 0.2 sine 440 && $PY $CHUNKS list $OUT 'a remark'",
         decodes},
        // The edges: a side of SIDE pixels and one more, each way, in each
        // format; PICTURE_BYTES and one more; SAMPLE_SECONDS and one sample
        // frame more; SAMPLE_BYTES and one more.
        {"png-side-wide.png", "convert -size ${SIDE}x1 gradient:red-blue -depth 8 PNG24:$OUT", decodes},
        {"png-side-wide-plus-1.png", "convert -size $((SIDE + 1))x1 gradient:red-blue -depth 8 PNG24:$OUT", decodes},
        {"png-side-high.png", "convert -size 1x${SIDE} gradient:red-blue -depth 8 PNG24:$OUT", decodes},
        {"png-side-high-plus-1.png", "convert -size 1x$((SIDE + 1)) gradient:red-blue -depth 8 PNG24:$OUT", decodes},
        {"gif-side-wide.gif", ROSE_GIF + "gifsicle --resize ${SIDE}x1 rose.gif > $OUT", decodes},
        {"gif-side-wide-plus-1.gif", ROSE_GIF + "gifsicle --resize $((SIDE + 1))x1 rose.gif > $OUT", decodes},
        {"gif-side-high.gif", ROSE_GIF + "gifsicle --resize 1x${SIDE} rose.gif > $OUT", decodes},
        {"gif-side-high-plus-1.gif", ROSE_GIF + "gifsicle --resize 1x$((SIDE + 1)) rose.gif > $OUT", decodes},
        {"jpeg-side-wide.jpg", "convert -size ${SIDE}x1 gradient:red-blue e.ppm && cjpeg e.ppm > $OUT", decodes},
        {"jpeg-side-wide-plus-1.jpg", "convert -size $((SIDE + 1))x1 gradient:red-blue e.ppm && cjpeg e.ppm > $OUT",
         decodes},
        {"jpeg-side-high.jpg", "convert -size 1x${SIDE} gradient:red-blue e.ppm && cjpeg e.ppm > $OUT", decodes},
        {"jpeg-side-high-plus-1.jpg", "convert -size 1x$((SIDE + 1)) gradient:red-blue e.ppm && cjpeg e.ppm > $OUT",
         decodes},
        {"gif-16384-wide.gif", ROSE_GIF + "gifsicle --resize 16384x1 rose.gif > $OUT", Library::crashes,
         "SDL_image's GIF decoder writes through a null surface: from 16384 pixels wide up, SDL makes none"},
        {"png-picture-bytes.png", "convert rose: PNG24:$OUT && $PY $CHUNKS pad $OUT $PICTURE_BYTES", decodes},
        {"png-picture-bytes-plus-1.png", "convert rose: PNG24:$OUT && $PY $CHUNKS pad $OUT $((PICTURE_BYTES + 1))",
         decodes},
        {"sox-sample-seconds.wav", "sox -r 8000 -n -c 1 -b 8 $OUT synth $((SAMPLE_SECONDS * 8000))s sine 440",
         decodes},
        {"sox-sample-seconds-plus-1-frame.wav",
         "sox -r 8000 -n -c 1 -b 8 $OUT synth $((SAMPLE_SECONDS * 8000 + 1))s sine 440", decodes},
        {"sox-sample-bytes.wav", "sox -r 22050 -n -c 1 -b 16 $OUT synth 1 sine 440 && $PY $CHUNKS pad $OUT $SAMPLE_BYTES",
         decodes},
        {"sox-sample-bytes-plus-1.wav",
         "sox -r 22050 -n -c 1 -b 16 $OUT synth 1 sine 440 && $PY $CHUNKS pad $OUT $SAMPLE_BYTES && "
         "printf x >> $OUT",
         decodes},
    };
}

std::string extension(const std::string &file)
{
    // Everything after the last dot, e.g. "jpg" for "cjpeg-grey.jpg"; with no dot, rfind gives
    // npos, npos + 1 wraps to 0, and the whole name comes back.
    return file.substr(file.rfind('.') + 1);
}

// Maps a picture row's extension to the format the check is told: "gif" and "jpg" by name,
// anything else as PNG. WAV rows never reach this, since the test takes the sample branch for
// them.
PictureFormat format_of(const std::string &file)
{
    std::string ext = extension(file);
    return ext == "gif" ? PictureFormat::gif : ext == "jpg" ? PictureFormat::jpeg : PictureFormat::png;
}

// Runs the row's commands in `dir`; "" or what went wrong.
std::string make(const RealFile &row, const TempDir &dir)
{
    // Both files live in the row's folder, so the script, its error output and everything the
    // commands make are gone with the TempDir.
    std::string script = dir.file("make.sh"), errors = dir.file("make.err");
    // "set -e" ends the script at the first failing command, so a broken pipeline gives a non-zero
    // status instead of an empty or partial OUT. OUT, PY and CHUNKS are exported because the
    // Python one-liners read OUT from os.environ; the four limits are plain shell variables, used
    // only by the commands' own expansions such as $((SIDE + 1)).
    write_file(script, "set -e\ncd '" + dir.path() + "'\n" +
                           "export OUT='" + dir.file(row.file) + "' PY=/usr/bin/python3 CHUNKS='" +
                           SOURCE_DIR + "/tests/real_files/chunks.py'\n" +
                           "SIDE=" + std::to_string(max_picture_side) +
                           " PICTURE_BYTES=" + std::to_string(max_picture_bytes) +
                           " SAMPLE_BYTES=" + std::to_string(max_sample_bytes) +
                           " SAMPLE_SECONDS=" + std::to_string(max_sample_seconds) + "\n" + row.made_by + "\n");
    // Standard error goes to make.err so a failure can report what the encoder said; on POSIX the
    // status std::system returns is the raw wait status, so an exit code of 1 shows as 256.
    int status = std::system(("/bin/sh " + script + " 2> " + errors).c_str());
    if (status != 0)
        return "status " + std::to_string(status) + ": " + read_file(errors);
    return "";
}

long file_size(const std::string &path)
{
    struct stat info;
    // -1 when stat fails, else the size in bytes as the file system reports it.
    return stat(path.c_str(), &info) == 0 ? (long)info.st_size : -1;
}

// What the library made of a file, and whether that is within the limits.
struct Decoded {
    // Set only once the library has produced a surface or chunk.
    bool decodes = false;
    // True only if it decodes and every limit holds; the test compares the check's verdict with
    // decodes && within.
    bool within = false;
    std::string what;  // its size, its length, or the library's reason
};

// IMG_Load picks the decoder by the file's contents. On success the surface's sides must lie in
// 1..max_picture_side and the file must be at most max_picture_bytes; for the rose rows `what`
// becomes "70x46", and on failure it is SDL_image's error text.
Decoded decode_picture(const std::string &path)
{
    Decoded d;
    SDL_Surface *loaded = IMG_Load(path.c_str());
    if (loaded == NULL) {
        d.what = IMG_GetError();
        return d;
    }
    d.decodes = true;
    // The side limit applies to each side on its own: a SIDE x 1 gradient is within, a (SIDE + 1)
    // x 1 one is not, though the library decodes both.
    d.within = loaded->w >= 1 && loaded->h >= 1 && loaded->w <= max_picture_side && loaded->h <= max_picture_side &&
               file_size(path) <= (long)max_picture_bytes;
    d.what = std::to_string(loaded->w) + "x" + std::to_string(loaded->h);
    SDL_FreeSurface(loaded);
    return d;
}

// Decodes twice: once through the mixer, which decides whether the file decodes at all, and once
// through SDL's WAV reader, whose unconverted length is what the limits are measured on. Both
// RWops are closed by their loaders because freesrc is 1.
Decoded decode_sample(const std::string &path)
{
    Decoded d;
    Mix_Chunk *chunk = Mix_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
    if (chunk == NULL) {
        d.what = Mix_GetError();
        return d;
    }
    d.decodes = true;
    Mix_FreeChunk(chunk);
    // Its length as the WAV reader gives it, before the mixer's conversion.
    SDL_AudioSpec wav_format;
    Uint8 *sound = NULL;
    Uint32 bytes = 0;
    // If the mixer took the file but SDL's reader does not, the row fails and `within` stays
    // false, so the check is also expected to refuse.
    if (SDL_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1, &wav_format, &sound, &bytes) == NULL) {
        ADD_FAILURE() << "the mixer loaded it, the WAV reader did not: " << SDL_GetError();
        return d;
    }
    SDL_FreeWAV(sound);
    // The low byte of an SDL audio format is its bits per sample. For sox-16-bit-mono.wav: 8820
    // bytes / (1 channel x 16 / 8) = 4410 frames, and 4410 / 22050 Hz = 0.2 seconds.
    double frames = (double)bytes / (wav_format.channels * ((wav_format.format & 0xff) / 8));
    double seconds = frames / wav_format.freq;
    // A data chunk of zero bytes counts as outside the limits even though it loads.
    d.within = bytes > 0 && seconds <= max_sample_seconds && file_size(path) <= (long)max_sample_bytes;
    char text[64];
    std::snprintf(text, sizeof text, "%.0f frames at %d Hz", frames, wav_format.freq);
    d.what = text;
    return d;
}

// Each row gets its own SDL and mixer start and stop, so no state from one file's decoding carries
// into the next.
class RealFiles : public ::testing::TestWithParam<RealFile> {
protected:
    void SetUp() override
    {
        // No subsystem is started; IMG_Load and the WAV reader only decode into memory.
        SDL_Init(0);
        // Mix_LoadWAV_RW converts samples to the opened device's format, so the mixer is opened,
        // at 44100 Hz 16-bit stereo, before any row is decoded.
        Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024);
    }
    void TearDown() override
    {
        Mix_CloseAudio();
        SDL_Quit();
    }
};

// Order matters: the file is made first and the row stops if its commands fail, so a missing file
// cannot pass as a refusal; the check then runs before the library ever sees the file.
TEST_P(RealFiles, TheCheckLetsThroughExactlyWhatTheLibraryDecodesWithinTheLimits)
{
    const RealFile &row = GetParam();
    TempDir dir;
    std::string made = make(row, dir);
    ASSERT_EQ(made, "") << row.made_by;
    std::string path = dir.file(row.file);
    // The extension alone chooses between the sample check and the picture check.
    bool sample = extension(row.file) == "wav";

    std::string reason;
    bool fits = sample ? sample_file_fits(path.c_str(), reason) : picture_file_fits(path.c_str(), format_of(row.file), reason);
    // The same wording goes into both the failure message and the table line printed below.
    std::string check = fits ? "lets it through" : "refuses: " + reason;
    // A crashing row is settled by the check alone; decoding it here would take the test process
    // down.
    if (row.library == Library::crashes) {
        // Never given to the library: the check alone stands before it.
        EXPECT_FALSE(fits) << row.file << " would crash the library (" << row.why << ")";
        // One Markdown table row per file goes to standard output: file, the check's verdict, and
        // what the library does.
        std::cout << "| " << row.file << " | " << check << " | crashes: " << row.why << " |\n";
        return;
    }
    Decoded library = sample ? decode_sample(path) : decode_picture(path);
    // Guards the row itself: if a command made something other than what was meant, this fails
    // rather than the check seeming to agree with an accidental refusal.
    EXPECT_EQ(library.decodes, row.library == Library::decodes)
        << row.file << " is not what its row says it is: " << library.what;
    // The central rule: the check lets the file through exactly when the library decodes it and
    // every limit holds, e.g. png-side-wide-plus-1.png decodes but must be refused.
    EXPECT_EQ(fits, library.decodes && library.within)
        << row.file << ": the check " << check << "; the library " << (library.decodes ? "decodes" : "refuses")
        << " it (" << library.what << ")" << (library.decodes && !library.within ? ", outside the limits" : "");
    std::cout << "| " << row.file << " | " << check << " | "
              << (library.decodes ? "decodes, " : "refuses: ") << library.what
              << (library.decodes && !library.within ? ", outside the limits" : "") << " |\n";
}

// Google Test parameter names may hold only letters, digits and underscores, so every other
// character becomes '_': "im-palette.png" gives "im_palette_png".
std::string row_name(const ::testing::TestParamInfo<RealFile> &info)
{
    std::string name;
    for (char c : info.param.file)
        name += std::isalnum((unsigned char)c) ? c : '_';
    return name;
}

// The corpus is built once when the tests are registered, and each row runs as its own case under
// the Corpus prefix, named by row_name.
INSTANTIATE_TEST_SUITE_P(Corpus, RealFiles, ::testing::ValuesIn(real_files()), row_name);

}  // namespace
