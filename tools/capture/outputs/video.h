// The video (--video: H.264 in MP4) and the lossless copy (--lossless: FFV1
// in Matroska). Each is one ffmpeg fed as the demo plays, every frame
// converted on a thread of its own, then put together with the soundtrack.
#pragma once

#include <memory>

#include "cli/options.h"
#include "progress.h"
#include "wav.h"
#include "writer.h"

namespace capture {

std::unique_ptr<Writer> video_writer(const Options &options, Progress &progress, SoundtrackWriter &sound);
std::unique_ptr<Writer> lossless_writer(const Options &options, Progress &progress, SoundtrackWriter &sound);

}  // namespace capture
