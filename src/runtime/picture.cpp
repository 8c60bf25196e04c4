/*
 * Checks a picture's or a WAV sample's bytes against what the demo can use before SDL_image or
 * SDL_mixer sees them, and turns a loaded picture into a 32-bit display copy. A cursor (Bytes) and
 * bounded readers walk each format's headers and blocks. Every read fails rather than pass the
 * end. Each check turns its first failure into a one-line reason through refuse. picture_fits and
 * sample_fits test the overall size first and then walk the format. display_copy owns the surface
 * it is given and frees it on every path.
 */
#include "picture.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// A file's bytes, read front to back. Every read says whether the bytes
// were there, so that a file that ends early is refused, never read past.
struct Bytes {
    const unsigned char *data;
    std::size_t size;
    // The read position; it stays at or below size after every read, whether the read succeeds or
    // fails.
    std::size_t at;
};

bool skip(Bytes &in, std::size_t n)
{
    // Written as size - at rather than at + n, so a huge n cannot overflow. This relies on at ≤
    // size.
    if (n > in.size - in.at)
        return false;
    in.at += n;
    return true;
}

bool u8(Bytes &in, unsigned &value)
{
    if (in.at >= in.size)
        return false;
    value = in.data[in.at++];
    return true;
}

bool le16(Bytes &in, unsigned &value)
{
    unsigned lo, hi;
    if (!u8(in, lo) || !u8(in, hi))
        return false;
    // Low byte first: 0x34 0x12 gives 0x1234.
    value = lo | hi << 8;
    return true;
}

bool be16(Bytes &in, unsigned &value)
{
    unsigned hi, lo;
    if (!u8(in, hi) || !u8(in, lo))
        return false;
    value = hi << 8 | lo;
    return true;
}

bool be32(Bytes &in, std::uint32_t &value)
{
    unsigned hi, lo;
    if (!be16(in, hi) || !be16(in, lo))
        return false;
    // High half first: bytes 00 00 01 00 give 256.
    value = (std::uint32_t)hi << 16 | lo;
    return true;
}

bool le32(Bytes &in, std::uint32_t &value)
{
    unsigned lo, hi;
    if (!le16(in, lo) || !le16(in, hi))
        return false;
    // Low half first: bytes 00 01 00 00 give 256.
    value = (std::uint32_t)hi << 16 | lo;
    return true;
}

// Whether the bytes begin with the n bytes of `text`.
bool starts_with(const Bytes &in, const char *text, std::size_t n)
{
    // Looks at the start of the file, not at the cursor.
    return in.size >= n && std::memcmp(in.data, text, n) == 0;
}

// Gives the reason and says no.
bool refuse(std::string &reason, const std::string &why)
{
    reason = why;
    return false;
}

bool side_fits(std::uint32_t side)
{
    // A side of zero is refused, as is any side over max_picture_side.
    return side >= 1 && side <= (std::uint32_t)max_picture_side;
}

bool size_fits(std::uint32_t w, std::uint32_t h, const char *what, std::string &reason)
{
    if (side_fits(w) && side_fits(h))
        return true;
    return refuse(reason, std::string(what) + " is " + std::to_string(w) + "x" + std::to_string(h) +
                              " pixels, outside 1x1 to " + std::to_string(max_picture_side) + "x" +
                              std::to_string(max_picture_side));
}

// Skips a GIF's data sub-blocks: sizes and data up to a block of size 0.
bool skip_sub_blocks(Bytes &in)
{
    unsigned n;
    // A size byte of 0 reads nothing and ends the loop; 03 a b c 00 uses five bytes.
    do {
        if (!u8(in, n) || !skip(in, n))
            return false;
    } while (n != 0);
    return true;
}

bool gif_fits(Bytes &in, std::string &reason)
{
    if (!starts_with(in, "GIF87a", 6) && !starts_with(in, "GIF89a", 6))
        return refuse(reason, "it does not begin like a GIF file");
    const std::string early = "it ends early, inside its GIF blocks";
    unsigned screen_w, screen_h, flags;
    // After the six-byte signature come the logical screen's width and height, then the packed
    // flags; the background index and aspect bytes are skipped.
    if (!skip(in, 6) || !le16(in, screen_w) || !le16(in, screen_h) || !u8(in, flags) || !skip(in, 2))
        return refuse(reason, early);
    if (!size_fits(screen_w, screen_h, "its logical screen", reason))
        return false;
    bool global_table = flags & 0x80;
    // The table holds 2^(N+1) RGB entries, where N is the flags' low three bits: N = 7 gives 3 <<
    // 8 = 768 bytes.
    if (global_table && !skip(in, 3u << ((flags & 7) + 1)))
        return refuse(reason, early);
    int images = 0;
    for (;;) {
        unsigned block;
        if (!u8(in, block))
            return refuse(reason, early);
        if (block == 0x3b)  // the trailer
            break;
        if (block == 0x21) {  // an extension: its label, then sub-blocks
            if (!skip(in, 1) || !skip_sub_blocks(in))
                return refuse(reason, early);
            continue;
        }
        if (block != 0x2c)
            return refuse(reason, "it holds a block that is not GIF");
        images++;
        unsigned left, top, w, h, image_flags, code_size;
        if (!le16(in, left) || !le16(in, top) || !le16(in, w) || !le16(in, h) || !u8(in, image_flags))
            return refuse(reason, early);
        std::string image = "its image " + std::to_string(images);
        if (!size_fits(w, h, image.c_str(), reason))
            return false;
        // Each term is at most 65535 or max_picture_side, so the unsigned sums cannot wrap, and an
        // image past the screen's edge is caught.
        if (left + w > screen_w || top + h > screen_h)
            return refuse(reason, image + " does not lie within its logical screen");
        bool local_table = image_flags & 0x80;
        // Every image needs a palette, either the global one or its own.
        if (!global_table && !local_table)
            return refuse(reason, image + " has no colour table");
        if (local_table && !skip(in, 3u << ((image_flags & 7) + 1)))
            return refuse(reason, early);
        // The image data is skipped before the code size is judged, so a cut-off image reports
        // that it ends early.
        if (!u8(in, code_size) || !skip_sub_blocks(in))
            return refuse(reason, early);
        // The LZW codes start from 2 to 8 bits, as GIF allows.
        if (code_size < 2 || code_size > 8)
            return refuse(reason, image + " has an LZW code size of " + std::to_string(code_size) + " bits");
    }
    // A file of extensions and a trailer alone is refused.
    if (images == 0)
        return refuse(reason, "it holds no GIF image");
    return true;
}

bool jpeg_fits(Bytes &in, std::string &reason)
{
    if (!starts_with(in, "\xff\xd8\xff", 3))
        return refuse(reason, "it does not begin like a JPEG file");
    // Moves past FF D8. The third byte, FF, is read again as the lead byte of the next marker.
    skip(in, 2);
    const std::string early = "it ends before its JPEG frame header";
    for (;;) {
        unsigned byte, marker;
        if (!u8(in, byte))
            return refuse(reason, early);
        if (byte != 0xff)
            return refuse(reason, "it holds bytes outside its JPEG segments");
        // Any run of FF fill bytes may come before a marker code.
        do {  // fill bytes
            if (!u8(in, marker))
                return refuse(reason, early);
        } while (marker == 0xff);
        // TEM and RST0–RST7 carry no length field.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue;  // markers without a segment
        // A second SOI, an EOI or a start of scan before any frame header leaves no frame to size.
        if (marker == 0xd8 || marker == 0xd9 || marker == 0xda)
            return refuse(reason, "its JPEG data begins before its frame header");
        unsigned length;
        // The length counts its own two bytes, so a value under 2 cannot be a segment.
        if (!be16(in, length) || length < 2)
            return refuse(reason, early);
        // SOF0 to SOF15, leaving out C4, C8 and CC, which share that range but are not frames.
        bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (!frame) {
            // length - 2, because the two length bytes are already read.
            if (!skip(in, length - 2))
                return refuse(reason, early);
            continue;
        }
        unsigned precision, h, w, components;
        if (!u8(in, precision) || !be16(in, h) || !be16(in, w) || !u8(in, components))
            return refuse(reason, early);
        if (!size_fits(w, h, "its frame", reason))
            return false;
        // Grey, colour, or the four of CMYK, which SDL_image takes as they are.
        if (precision != 8 || (components != 1 && components != 3 && components != 4))
            return refuse(reason, "its frame is not 8-bit grey, colour or CMYK");
        // The first frame header decides the outcome; the rest of the file is not walked.
        return true;
    }
}

bool png_fits(Bytes &in, std::string &reason)
{
    if (!starts_with(in, "\x89PNG\r\n\x1a\n", 8))
        return refuse(reason, "it does not begin like a PNG file");
    // The cursor now sits just past the 8-byte signature.
    skip(in, 8);
    std::uint32_t length, type, w, h;
    unsigned depth, colour, compression, filter, interlace;
    // The first chunk must be IHDR, whose data is always 13 bytes.
    if (!be32(in, length) || !be32(in, type) || length != 13 || type != 0x49484452)  // "IHDR"
        return refuse(reason, "it does not begin with a PNG header chunk");
    if (!be32(in, w) || !be32(in, h) || !u8(in, depth) || !u8(in, colour) || !u8(in, compression) || !u8(in, filter) ||
        !u8(in, interlace))
        return refuse(reason, "it ends inside its PNG header chunk");
    if (!size_fits(w, h, "its image", reason))
        return false;
    // The colour types and their bit depths that PNG defines.
    bool known = (colour == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) ||
                 (colour == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) ||
                 ((colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16));
    // Interlace 0 is none and 1 is Adam7; any other method, filter or compression value is
    // unknown.
    if (!known || compression != 0 || filter != 0 || interlace > 1)
        return refuse(reason, "its PNG header chunk describes no PNG image");
    return true;
}

}  // namespace

bool picture_fits(PictureFormat format, const unsigned char *data, std::size_t size, std::string &reason)
{
    if (size == 0)
        return refuse(reason, "it is empty");
    // read_file stops one byte past this limit, so an oversized file still arrives here and is
    // refused. >> 20 gives whole MiB, so a limit of 8388608 bytes prints 8.
    if (size > max_picture_bytes)
        return refuse(reason, "it is larger than " + std::to_string(max_picture_bytes >> 20) + " MiB");
    Bytes in = {data, size, 0};
    switch (format) {
    case PictureFormat::gif:
        return gif_fits(in, reason);
    case PictureFormat::jpeg:
        return jpeg_fits(in, reason);
    case PictureFormat::png:
        return png_fits(in, reason);
    }
    // Reached only for a value outside the enum's three.
    return false;
}

namespace {

// The WAV encodings SDL_mixer decodes, by format tag, each with the sizes
// of a sample it takes. SDL's WAV reader knows 24- and 32-bit PCM and
// float as well, but SDL 1.2's sound has 8- and 16-bit samples only, and
// the mixer refuses them.
struct WavEncoding {
    unsigned tag;
    // The two sample sizes accepted for the tag; they are the same number when only one size is
    // accepted.
    unsigned bits, other_bits;
};
const WavEncoding wav_encodings[] = {
    {0x0001, 8, 16},  // PCM
    {0x0002, 4, 4},   // Microsoft ADPCM
    {0x0006, 8, 8},   // A-law
    {0x0007, 8, 8},   // mu-law
    {0x0011, 4, 4},   // IMA ADPCM
};

// WAVE_FORMAT_EXTENSIBLE: the encoding is a GUID after the usual fields,
// a format tag in its first two bytes and these fourteen after them.
const unsigned wav_extensible = 0xfffe;
const unsigned char wav_guid_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

// An unknown tag gives false; PCM takes 8 or 16 bits, and the others one size each.
bool mixer_decodes(unsigned tag, unsigned bits)
{
    for (const WavEncoding &e : wav_encodings) {
        if (e.tag == tag)
            return bits == e.bits || bits == e.other_bits;
    }
    return false;
}

std::string hex4(unsigned value)
{
    // The value is masked to 16 bits, so "0x" and four digits plus the terminator (7 bytes) fit.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", value & 0xffff);
    return text;
}

}  // namespace

bool sample_fits(const unsigned char *data, std::size_t size, std::string &reason)
{
    if (size == 0)
        return refuse(reason, "it is empty");
    if (size > max_sample_bytes)
        return refuse(reason, "it is larger than " + std::to_string(max_sample_bytes >> 20) + " MiB");
    Bytes in = {data, size, 0};
    // size < 12 is tested before data + 8 is read; the RIFF length field is not looked at.
    if (!starts_with(in, "RIFF", 4) || size < 12 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return refuse(reason, "it does not begin like a WAV file");
    skip(in, 12);
    bool format = false;
    unsigned tag = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    for (;;) {
        std::uint32_t id, length;
        // Ids are read big-endian so the four ASCII letters compare in file order; lengths are
        // little-endian.
        if (!be32(in, id) || !le32(in, length))
            return refuse(reason, "it ends before its WAV data chunk");
        // A chunk longer than what is left is refused here, which keeps the later skip and the
        // format sub-cursor inside the file.
        if (length > in.size - in.at)
            return refuse(reason, "a WAV chunk claims " + std::to_string(length) + " bytes, more than the file holds");
        if (id == 0x666d7420) {  // "fmt "
            unsigned align;
            std::uint32_t byte_rate;
            // A cursor over this chunk alone, so reading the format cannot run into the next
            // chunk.
            Bytes chunk = {in.data + in.at, length, 0};
            if (!le16(chunk, tag) || !le16(chunk, channels) || !le32(chunk, rate) || !le32(chunk, byte_rate) ||
                !le16(chunk, align) || !le16(chunk, bits))
                return refuse(reason, "its WAV format chunk is too short");
            if (tag == wav_extensible) {
                // The extension's size, the valid bits, the speaker mask, then
                // the encoding.
                unsigned extra, valid_bits, sub_tag;
                std::uint32_t speakers;
                if (!le16(chunk, extra) || !le16(chunk, valid_bits) || !le32(chunk, speakers) ||
                    !le16(chunk, sub_tag) || chunk.size - chunk.at < sizeof wav_guid_tail)
                    return refuse(reason, "its WAV format chunk is too short");
                bool known = std::memcmp(chunk.data + chunk.at, wav_guid_tail, sizeof wav_guid_tail) == 0;
                // Only the standard GUID tail makes the sub-tag the encoding; any other tail
                // leaves 0xfffe, which mixer_decodes refuses.
                tag = known ? sub_tag : wav_extensible;
            }
            // A later fmt chunk replaces the fields of an earlier one.
            format = true;
        } else if (id == 0x64617461) {  // "data"
            if (!format)
                return refuse(reason, "its WAV data comes before its format");
            if (!mixer_decodes(tag, bits))
                return refuse(reason, "its WAV encoding (format " + hex4(tag) + ", " + std::to_string(bits) +
                                          " bits a sample) is not one SDL_mixer decodes");
            if (channels == 0 || rate == 0 || bits == 0)
                return refuse(reason, "its WAV format has no channels, rate or bits");
            if (length == 0)
                return refuse(reason, "its WAV data is empty");
            // Data bits over bits per second for all channels: 88200 bytes of 16-bit stereo at
            // 22050 Hz give 88200·8/32/22050 = 1 s.
            double seconds = (double)length * 8 / (channels * bits) / rate;
            if (seconds > max_sample_seconds)
                return refuse(reason, "it holds more than " + std::to_string(max_sample_seconds) + " s of sound");
            return true;
        }
        // Other chunks, such as LIST, are passed over. If the pad byte is missing, the cursor
        // stays at the end and the next header read refuses.
        skip(in, length);
        if (length & 1)
            skip(in, 1);  // chunks start on even bytes
    }
}

SDL_Surface *display_copy(SDL_Surface *loaded, bool keyed, std::string &reason)
{
    SDL_Surface *copy = NULL;
    // From here on, loaded is freed on every path; the caller gets a new surface, or NULL with
    // reason set.
    if (loaded->w <= 0 || loaded->h <= 0)
        reason = "it has no pixels";
    else if ((copy = SDL_DisplayFormat(loaded)) == NULL)
        reason = std::string("it cannot be converted to the display's format: ") + SDL_GetError();
    SDL_FreeSurface(loaded);
    if (copy != NULL && copy->format->BytesPerPixel != 4) {
        // The scenes write pixel words directly: only 32-bit copies do.
        SDL_FreeSurface(copy);
        copy = NULL;
        reason = "it does not convert to 32 bits per pixel";
    }
    if (copy != NULL && keyed)
        SDL_SetColorKey(copy, SDL_SRCCOLORKEY, SDL_MapRGB(copy->format, 0, 0, 0));
    return copy;
}
