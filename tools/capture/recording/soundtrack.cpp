#include "soundtrack.h"

#include <algorithm>

#include <SDL_mixer.h>

#include "playback/mixing.h"
#include "outputs/external.h"
#include "outputs/png.h"

namespace capture {

namespace {

// A virtual time as a sample frame of the soundtrack, to the nearest frame.
std::uint64_t frame_of(std::uint64_t t_us, int frequency)
{
    return (t_us * (std::uint64_t)frequency + 500000) / 1000000;
}

// The music and the samples from where the demo started them, through
// SDL_mixer's rules: the mix runs from one start to the next, and each start
// is made at its own frame.
void mix(const Session &session, const std::vector<std::int16_t> &music, Soundtrack &out)
{
    const AudioDevice &device = session.audio();
    const size_t channels = (size_t)out.channels;
    mixing::Mixer mixer(mixing::Format{out.frequency, out.channels, device.chunksize});

    struct Start {
        std::uint64_t frame;
        const SampleStart *sample;  // null: the music
    };
    std::vector<Start> starts;
    if (session.music().started)
        starts.push_back({frame_of(session.music().at_us, out.frequency), nullptr});
    for (const SampleStart &s : session.samples())
        starts.push_back({frame_of(s.at_us, out.frequency), &s});
    // In the order the demo made them; the music comes before every sample.
    std::stable_sort(starts.begin(), starts.end(),
                     [](const Start &a, const Start &b) { return a.frame < b.frame; });

    const std::uint64_t total = out.pcm.size() / channels;
    std::uint64_t at = 0;
    auto mix_to = [&](std::uint64_t end) {
        while (at < end) {
            int n = (int)std::min<std::uint64_t>(end - at, 1 << 20);
            mixer.mix(&out.pcm[at * channels], n);
            at += (std::uint64_t)n;
        }
    };
    for (const Start &start : starts) {
        mix_to(std::min(start.frame, total));
        if (start.sample == nullptr) {
            const MusicStart &m = session.music();
            mixer.music_volume(m.volume);
            mixer.fade_in_music(mixing::Sound{music.data(), (std::int64_t)(music.size() / channels)}, m.loops,
                                m.fade_ms);
        } else {
            const SampleStart &s = *start.sample;
            mixer.play(mixing::Sound{s.pcm.data(), (std::int64_t)(s.pcm.size() / channels), s.volume}, s.channel);
        }
    }
    mix_to(total);
}

void put16(std::vector<std::uint8_t> &out, unsigned v)
{
    out.push_back((std::uint8_t)v);
    out.push_back((std::uint8_t)(v >> 8));
}

void put32(std::vector<std::uint8_t> &out, std::uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}


std::uint32_t get32(const std::uint8_t *p)
{
    return (std::uint32_t)p[0] | (std::uint32_t)p[1] << 8 | (std::uint32_t)p[2] << 16 | (std::uint32_t)p[3] << 24;
}

// The music in the soundtrack's rate and channels. A mono file is put on both
// sides at full level, as the mixer does (ffmpeg's own upmix would lower it
// by 3 dB), so it is decoded in its own channels first.
bool decode_music(const std::string &file, const Soundtrack &out, std::vector<std::int16_t> &music)
{
    for (int pass = 0; pass < 2; pass++) {
        std::vector<std::string> command = {"ffmpeg", "-nostdin", "-v", "error", "-i", file, "-f", "wav",
                                            "-acodec", "pcm_s16le", "-ar", std::to_string(out.frequency)};
        if (pass == 1)
            command.insert(command.end(), {"-ac", std::to_string(out.channels)});
        command.push_back("-");
        std::vector<std::uint8_t> wav;
        if (!read_command(command, wav) || wav.size() < 12)
            return false;
        // RIFF chunks: the format gives the channels; the data runs to the end
        // (a piped WAV does not know its own length).
        int channels = 0;
        size_t at = 12, data = 0;
        while (at + 8 <= wav.size()) {
            std::uint32_t size = get32(&wav[at + 4]);
            if (std::equal(wav.begin() + (long)at, wav.begin() + (long)at + 4, "fmt ") && at + 12 <= wav.size())
                channels = wav[at + 10] | wav[at + 11] << 8;
            if (std::equal(wav.begin() + (long)at, wav.begin() + (long)at + 4, "data")) {
                data = at + 8;
                break;
            }
            at += 8 + size + (size & 1);
        }
        if (channels <= 0 || data == 0)
            return false;
        size_t values = (wav.size() - data) / 2;
        size_t frames = values / (size_t)channels;
        if (channels == out.channels || (channels == 1 && out.channels == 2)) {
            music.resize(frames * (size_t)out.channels);
            for (size_t f = 0; f < frames; f++) {
                for (int c = 0; c < out.channels; c++) {
                    size_t from = data + 2 * (f * (size_t)channels + (size_t)(channels == 1 ? 0 : c));
                    music[f * (size_t)out.channels + (size_t)c] = (std::int16_t)(wav[from] | wav[from + 1] << 8);
                }
            }
            return true;
        }
    }
    return false;
}

}  // namespace

bool mix_soundtrack(const Session &session, Soundtrack &out, std::string &error)
{
    const AudioDevice &device = session.audio();
    if (device.open) {
        if (device.format != AUDIO_S16LSB) {
            error = "the audio device is not signed 16-bit little-endian";
            return false;
        }
        out.frequency = device.frequency;
        out.channels = device.channels;
    }
    // Silence where nothing plays; without a device the demo is silent.
    std::uint64_t total = frame_of(session.settings().length_us, out.frequency);
    out.pcm.assign(total * (std::uint64_t)out.channels, 0);

    std::vector<std::int16_t> music;
    if (session.music().started && !decode_music(session.music().file, out, music)) {
        error = "ffmpeg could not decode the music " + session.music().file;
        return false;
    }
    mix(session, music, out);
    return true;
}

bool write_wav(const std::string &path, const Soundtrack &sound, std::string &why)
{
    std::uint32_t data_bytes = (std::uint32_t)(sound.pcm.size() * 2);
    std::vector<std::uint8_t> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    put32(header, 36 + data_bytes);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(header, 16);
    put16(header, 1);  // PCM
    put16(header, (unsigned)sound.channels);
    put32(header, (std::uint32_t)sound.frequency);
    put32(header, (std::uint32_t)(sound.frequency * sound.channels * 2));
    put16(header, (unsigned)(sound.channels * 2));
    put16(header, 16);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    put32(header, data_bytes);
    for (std::int16_t v : sound.pcm)
        put16(header, (std::uint16_t)v);

    return write_file(path, header, why);
}

}  // namespace capture
