/*
 * Writes the soundtrack as a 16-bit PCM WAV. It mixes the sound on the first call to wav(), writes
 * the header and samples in little-endian order, and caches the path so that later callers reuse
 * the same file.
 */
#include "wav.h"

#include <cstdint>
#include <vector>

#include "png.h"
#include "recording/soundtrack.h"
#include "staging.h"

namespace capture {

namespace {

void put16(std::vector<std::uint8_t> &out, unsigned v)
{
    // Least significant byte first, as WAV requires.
    out.push_back((std::uint8_t)v);
    out.push_back((std::uint8_t)(v >> 8));
}

void put32(std::vector<std::uint8_t> &out, std::uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// 16-bit PCM WAV. False on a write error, with the system's reason in `why`.
bool write_wav(const std::string &path, const Soundtrack &sound, std::string &why)
{
    // Each sample is two bytes.
    std::uint32_t data_bytes = (std::uint32_t)(sound.pcm.size() * 2);
    std::vector<std::uint8_t> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after its first 8 bytes: 36 bytes of header plus the data.
    put32(header, 36 + data_bytes);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(header, 16);
    put16(header, 1);  // PCM
    put16(header, (unsigned)sound.channels);
    put32(header, (std::uint32_t)sound.frequency);
    // Byte rate: 44100 Hz stereo gives 44100 × 2 × 2 = 176400.
    put32(header, (std::uint32_t)(sound.frequency * sound.channels * 2));
    // Block alignment: the number of bytes in one frame across all channels.
    put16(header, (unsigned)(sound.channels * 2));
    put16(header, 16);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    put32(header, data_bytes);
    for (std::int16_t v : sound.pcm)
        put16(header, (std::uint16_t)v);

    return write_file(path, header, why);
}

}  // namespace

SoundtrackWriter::SoundtrackWriter(const Options &options, const Session &session, Progress &progress)
    : options_(options), session_(session), progress_(progress)
{
}

const std::string &SoundtrackWriter::wav()
{
    // Later calls return the cached path without mixing again.
    if (!wav_.empty())
        return wav_;
    progress_.step("mixing the soundtrack");
    Soundtrack sound;
    std::string error;
    if (!mix_soundtrack(session_, sound, error))
        fail(error);
    const std::string &asked = options_.soundtrack;
    // Goes to the scratch folder unless --soundtrack asked for a file. If it did, the sound is
    // written under that file's pending name.
    std::string path = asked.empty() ? (scratch() / "soundtrack.wav").string() : pending(asked);
    std::string why;
    if (!write_wav(path, sound, why))
        fail("cannot write " + (asked.empty() ? path : asked) + ": " + why);
    stop_if_asked();
    wav_ = path;
    return wav_;
}

}  // namespace capture
