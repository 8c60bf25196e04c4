// The soundtrack (--soundtrack: 16-bit PCM WAV), mixed once the demo has
// ended. The video and the lossless copy take their sound from it; without
// --soundtrack it is written in the scratch folder for them.
#pragma once

#include <string>

#include "cli/options.h"
#include "progress.h"
#include "writer.h"

namespace capture {

class SoundtrackWriter : public Writer {
public:
    SoundtrackWriter(const Options &options, const Session &session, Progress &progress);

    void write(std::uint64_t) override { wav(); }

    // The WAV file, mixed and written the first time it is asked for.
    const std::string &wav();

private:
    const Options &options_;
    const Session &session_;
    Progress &progress_;
    std::string wav_;
};

}  // namespace capture
