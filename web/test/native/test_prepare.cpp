// The web build's archive: the music cut at its MP3 frames, the pieces in
// the order the demo needs them, and the archive read back as the page
// reads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#include "prepare.h"

namespace {

// Returns the whole file as bytes, or an empty vector when the file cannot be opened, which the
// callers catch as an empty read.
std::vector<std::uint8_t> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A silent MPEG-1 layer III frame at 128 kbit/s, 44.1 kHz, no padding: 417
// bytes, 1152 samples.
std::vector<std::uint8_t> frame128()
{
    // Only the four header bytes are set; the 413 bytes after them stay zero.
    std::vector<std::uint8_t> f(417, 0);
    f[0] = 0xff;
    f[1] = 0xfb;
    f[2] = 0x90;
    f[3] = 0x00;
    return f;
}

// Lays n frames back to back, n * 417 bytes in all, so frame i starts at i * 417.
std::vector<std::uint8_t> frames128(int n)
{
    std::vector<std::uint8_t> out;
    for (int i = 0; i < n; i++) {
        std::vector<std::uint8_t> f = frame128();
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

// Reads a little-endian word at position at and moves at past it; at + 4 must lie within b.
std::uint32_t u32(const std::vector<std::uint8_t> &b, size_t &at)
{
    std::uint32_t v = (std::uint32_t)b[at] | (std::uint32_t)b[at + 1] << 8 | (std::uint32_t)b[at + 2] << 16 |
                      (std::uint32_t)b[at + 3] << 24;
    at += 4;
    return v;
}

// Inflates one gzip stream that should yield expect bytes; window bits 15 + 16 make zlib expect
// the gzip wrapper.
std::vector<std::uint8_t> gunzip(const std::uint8_t *data, size_t size, size_t expect)
{
    // The spare byte means a stream that inflates to more than expect comes back longer than
    // expect, so the caller's comparison reports it.
    std::vector<std::uint8_t> out(expect + 1);
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    z.next_in = const_cast<Bytef *>(data);
    z.avail_in = (uInt)size;
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    // The vector is trimmed to what was inflated, so a short stream gives a short vector.
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

}  // namespace

TEST(WebArchive, TheMusicIsCutAtItsFrames)
{
    const std::vector<std::uint8_t> music = read_file(std::string(MEDIA_DIR) + "/" + music_file);
    ASSERT_FALSE(music.empty());
    const std::vector<webprep::Mp3Frame> frames = webprep::mp3_frames(music);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().at, 0u);
    for (size_t i = 0; i < frames.size(); i++) {
        // A frame's length is the distance to the next frame's start; for the last frame it is the
        // distance to the end of the file.
        size_t end = i + 1 < frames.size() ? frames[i + 1].at : music.size();
        EXPECT_EQ(music[frames[i].at], 0xff) << "frame " << i;
        // Frame lengths may differ by one byte, 626 or 627, and take no other value.
        EXPECT_TRUE(end - frames[i].at == 626 || end - frames[i].at == 627) << "frame " << i;
        EXPECT_EQ(frames[i].samples, 1152u);
        EXPECT_EQ(frames[i].rate, 44100u);
    }
}

TEST(WebArchive, Mp3FramesAfterATagOrNone)
{
    // An ID3v2 tag of 20 bytes (10 of header, its size 10 in 7-bit bytes),
    // then three frames, then an ID3v1 tag.
    std::vector<std::uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10};
    // Pads the tag out to its 20 bytes, so the first frame starts at offset 20.
    tagged.resize(20, 0);
    std::vector<std::uint8_t> three = frames128(3);
    tagged.insert(tagged.end(), three.begin(), three.end());
    std::vector<std::uint8_t> v1(128, 0);
    std::memcpy(v1.data(), "TAG", 3);
    tagged.insert(tagged.end(), v1.begin(), v1.end());
    const std::vector<webprep::Mp3Frame> frames = webprep::mp3_frames(tagged);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].at, 20u);
    // The third frame starts at 20 + 2 * 417 = 854, and the trailing TAG block adds no fourth
    // frame.
    EXPECT_EQ(frames[2].at, 20u + 2 * 417);

    struct Case {
        const char *what;
        std::vector<std::uint8_t> data;
    };
    // Two frames missing their last byte: the whole input must be refused, not cut back to its
    // first frame.
    std::vector<std::uint8_t> cut = frames128(2);
    cut.resize(cut.size() - 1);
    std::vector<std::uint8_t> layer2 = frames128(1);
    // This case differs from a good frame only in its second header byte.
    layer2[1] = 0xfd;
    const Case refused[] = {
        {"a WAV file", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"a frame cut short", cut},
        {"layer II", layer2},
        {"nothing", {}},
    };
    for (const Case &c : refused)
        EXPECT_TRUE(webprep::mp3_frames(c.data).empty()) << c.what;
}

TEST(WebArchive, PiecesGoInTheOrderTheyAreNeeded)
{
    webprep::MusicDecoding decoding;
    std::vector<webprep::MediaFile> files(3);
    files[0].name = "late.gif";
    files[0].kind = webprep::Kind::picture;
    files[0].data.assign(1000, 7);
    files[0].head = 28;
    files[0].need_ms = 20000;
    files[1].name = "first.gif";
    files[1].kind = webprep::Kind::picture;
    files[1].data.assign(500, 9);
    files[1].head = 28;
    files[1].need_ms = 0;
    files[2].name = "music.mp3";
    files[2].kind = webprep::Kind::music;
    // 1140 frames of 1152 samples at 44100 Hz, which is 29.8 s of sound.
    files[2].data = frames128(38 * 30);  // about 30 s
    files[2].head = 10;
    files[2].need_ms = 500;
    const std::vector<webprep::Piece> pieces = webprep::schedule(files, decoding);

    std::uint32_t last = 0;
    std::map<std::string, std::uint32_t> covered;  // each file, from its head on
    std::uint32_t music_need = 0;
    double music_second = 1000.0 * 1152 / 44100;  // ms a frame
    for (const webprep::Piece &p : pieces) {
        EXPECT_GE(p.need_ms, last) << p.name << " at " << p.at;
        last = p.need_ms;
        // A name not yet seen maps to 0, so its expected start is set here. A picture's pieces
        // begin after its 28 head bytes, and the music's pieces begin at 0.
        std::uint32_t &at = covered[p.name];
        if (at == 0)
            at = p.name == "music.mp3" ? 0 : 28;
        EXPECT_EQ(p.at, at) << p.name << ": the pieces of a file follow each other";
        at += (std::uint32_t)p.data.size();
        if (p.name != "music.mp3") {
            EXPECT_EQ(p.head.size(), 28u);
            continue;
        }
        // Whole frames of about a second, the first with the file's head;
        // each needed before its sound plays, less the decoding's lag, and
        // none sooner than the one before.
        EXPECT_EQ(p.at % 417, 0u);
        EXPECT_EQ(p.head.size(), p.at == 0 ? 10u : 0u);
        // At most 39 frames, or 16263 bytes, which is about a second of sound.
        EXPECT_LE(p.data.size(), 39u * 417);
        // p.at / 417 is the piece's first frame, exact because p.at % 417 is 0. The piece at 15846
        // bytes is frame 38, which plays at 500 + 38 * 26.12 = 1492.6 ms.
        double sound_ms = 500 + p.at / 417 * music_second;
        EXPECT_LE(p.need_ms, std::max(0.0, sound_ms - decoding.lag_ms)) << "music at " << p.at;
        EXPECT_GE(p.need_ms, music_need);
        music_need = p.need_ms;
        if (p.at < decoding.first_bytes) {
            EXPECT_EQ(p.need_ms, 0u) << "the first bytes are decoded before the music starts";
        }
    }
    EXPECT_EQ(covered["late.gif"], 1000u);
    EXPECT_EQ(covered["first.gif"], 500u);
    EXPECT_EQ(covered["music.mp3"], files[2].data.size());
    // The picture needed at 0 ms opens the list, and the one needed at 20000 ms closes it.
    EXPECT_EQ(pieces.front().name, "first.gif");
    EXPECT_EQ(pieces.back().name, "late.gif");
}

TEST(WebArchive, ReadsBackAsThePageReadsIt)
{
    webprep::MusicDecoding decoding;
    std::vector<webprep::MediaFile> files(2);
    files[0].name = "a.gif";
    files[0].kind = webprep::Kind::picture;
    // All zeros, so gzip shrinks it and the reader must inflate it.
    files[0].data.assign(5000, 0);  // packs
    for (size_t i = 0; i < 28; i++)
        files[0].data[i] = (std::uint8_t)(i + 1);
    files[0].head = 28;
    files[1].name = "b.mp3";
    files[1].kind = webprep::Kind::music;
    files[1].data = frames128(100);
    files[1].head = 10;
    files[1].need_ms = 500;
    const std::vector<webprep::Piece> pieces = webprep::schedule(files, decoding);
    const std::string path = ::testing::TempDir() + "websdl_archive.data";
    std::string error;
    ASSERT_TRUE(webprep::write_archive(path, pieces, decoding, 100 * 1152, error)) << error;
    const std::vector<std::uint8_t> b = read_file(path);
    // The file is removed before any check, so a failing assertion leaves nothing behind.
    std::remove(path.c_str());

    const char *magic = "LUMOVA-DATA 2\n";
    ASSERT_GT(b.size(), std::strlen(magic) + 4);
    ASSERT_EQ(std::memcmp(b.data(), magic, std::strlen(magic)), 0);
    size_t at = std::strlen(magic);
    const std::uint32_t index_length = u32(b, at);
    // The index length counts from just after itself, so the body of stored data begins at the
    // magic's length + 4 + index_length.
    size_t body = at + index_length;
    EXPECT_EQ(u32(b, at), decoding.first_bytes);
    EXPECT_EQ(u32(b, at), decoding.growth_percent);
    EXPECT_EQ(u32(b, at), decoding.lag_ms);
    EXPECT_EQ(u32(b, at), decoding.lag_ms_per_mb);
    // The total sample count given to write_archive: 100 frames of 1152 samples, 115200.
    EXPECT_EQ(u32(b, at), 100u * 1152);
    ASSERT_EQ(u32(b, at), pieces.size());
    for (const webprep::Piece &p : pieces) {
        std::uint32_t name_length = u32(b, at);
        EXPECT_EQ(std::string((const char *)&b[at], name_length), p.name);
        at += name_length;
        EXPECT_EQ(u32(b, at), (std::uint32_t)p.kind);
        EXPECT_EQ(u32(b, at), p.file_length);
        EXPECT_EQ(u32(b, at), p.at);
        std::uint32_t head = u32(b, at);
        EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + at, b.begin() + at + head), p.head);
        at += head;
        EXPECT_EQ(u32(b, at), p.need_ms);
        // packed tells whether the piece is gzip, stored is its size in the body, and length is
        // its size once read.
        std::uint32_t packed = u32(b, at), stored = u32(b, at), length = u32(b, at);
        EXPECT_EQ(length, p.data.size());
        ASSERT_LE(body + stored, b.size());
        // The pieces' bytes follow each other in the body in index order, so body advances by
        // stored each time.
        std::vector<std::uint8_t> data = packed == 1 ? gunzip(&b[body], stored, length)
                                                     : std::vector<std::uint8_t>(b.begin() + body, b.begin() + body + stored);
        EXPECT_EQ(data, p.data) << p.name << " at " << p.at;
        if (p.name == "a.gif") {
            EXPECT_EQ(packed, 1u) << "what packs is packed";
        }
        body += stored;
    }
    // The index must be read exactly to its end, and the body must reach the end of the file, with
    // no bytes left over.
    EXPECT_EQ(at, std::strlen(magic) + 4 + index_length);
    EXPECT_EQ(body, b.size());
}
