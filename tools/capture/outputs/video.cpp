#include "video.h"

#include "convert.h"
#include "external.h"
#include "staging.h"
#include "workers.h"

namespace capture {

namespace {

// The x264 preset of the video: the quickest that keeps its size near what
// slower presets give at the same quality (CRF 18, near transparent).
const char *const kVideoPreset = "veryfast";

// What sets the two apart.
struct Format {
    const char *what;          // in messages: "the video"
    const char *scratch_name;  // the picture alone, before its sound
    const char *pixel_format;  // what the conversion hands ffmpeg
    void (*convert)(const Picture &, const Geometry &, std::vector<std::uint8_t> &);
    std::vector<std::string> codec;  // ffmpeg's picture options
    std::vector<std::string> sound;  // its sound options when the two are put together
    const char *container;
    const char *needs;  // what a silent failure is likely to lack
};

// H.264 4:2:0 from our own BT.709 conversion, so that no default matrix
// comes in between; the tags say what it is.
const Format kVideo = {
    "the video", "video.mp4", "yuv420p", to_yuv420,
    {"-c:v", "libx264", "-preset", kVideoPreset, "-crf", "18", "-pix_fmt", "yuv420p", "-colorspace", "bt709",
     "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"},
    {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart"},
    "mp4", "is ffmpeg with libx264 installed?"};

// FFV1 version 3, every frame whole, each slice with its checksum: the
// archives' choice. RGB goes in as RGB; the file says it is sRGB.
const Format kLossless = {
    "the lossless copy", "lossless.mkv", "rgb24", to_rgb,
    {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slices", "4", "-slicecrc", "1", "-pix_fmt", "bgr0", "-colorspace",
     "rgb", "-color_primaries", "bt709", "-color_trc", "iec61966-2-1", "-color_range", "pc"},
    {"-c:a", "flac"},
    "matroska", "is ffmpeg with FFV1 installed?"};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class EncodedWriter : public Writer {
public:
    EncodedWriter(const Format &format, const std::string &file, const Options &options, Progress &progress,
                  SoundtrackWriter &sound)
        : format_(format), file_(file), progress_(progress), sound_(sound),
          picture_((scratch() / format.scratch_name).string())
    {
        const Geometry g = options.geometry;
        auto convert = format.convert;
        // Raw frames on standard input at the capture's rate.
        std::vector<std::string> command = {
            "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", format.pixel_format,
            "-s", std::to_string(g.width) + "x" + std::to_string(g.height),
            "-framerate", std::to_string(options.settings.fps), "-i", "-", "-an"};
        command = joined(joined(command, format.codec), {"-f", format.container, picture_});
        feed_ = std::make_unique<EncoderFeed>(
            command, [g, convert](const Picture &p, std::vector<std::uint8_t> &out) { convert(p, g, out); });
        if (!feed_->start())
            fail("cannot start ffmpeg (is it installed?)");
    }

    void frame(int, const PictureRef &picture) override
    {
        if (!feed_->push(picture) && stop_signal() == 0)
            encoder_failed(std::string("it stopped taking frames (") + format_.needs + ")");
    }

    void drain() override
    {
        if (!feed_->finish())
            encoder_failed("it did not finish");
        pass_on(feed_->said());
    }

    void write(std::uint64_t) override
    {
        progress_.step(std::string("putting ") + format_.what + " and its sound together");
        std::vector<std::string> command = {
            "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", picture_, "-i", sound_.wav(),
            "-map", "0:v", "-map", "1:a", "-c:v", "copy"};
        command = joined(joined(command, format_.sound), {"-f", format_.container, pending(file_)});
        std::string said;
        if (!run_command(command, said))
            fail("ffmpeg could not write " + file_ + ", " + format_.what + " with its sound: " +
                 first_line(said, "it failed"));
        pass_on(said);
    }

    void abandon() override { feed_->abandon(); }

private:
    // An encoder that did not finish its file: one line with the first line
    // of what ffmpeg said, or `otherwise`.
    [[noreturn]] void encoder_failed(const std::string &otherwise)
    {
        fail("ffmpeg could not encode " + std::string(format_.what) + " into " + picture_ + ": " +
             first_line(feed_->said(), otherwise));
    }

    const Format &format_;
    const std::string file_;
    Progress &progress_;
    SoundtrackWriter &sound_;
    const std::string picture_;  // in the scratch folder
    std::unique_ptr<EncoderFeed> feed_;
};

}  // namespace

std::unique_ptr<Writer> video_writer(const Options &options, Progress &progress, SoundtrackWriter &sound)
{
    return std::make_unique<EncodedWriter>(kVideo, options.video, options, progress, sound);
}

std::unique_ptr<Writer> lossless_writer(const Options &options, Progress &progress, SoundtrackWriter &sound)
{
    return std::make_unique<EncodedWriter>(kLossless, options.lossless, options, progress, sound);
}

}  // namespace capture
