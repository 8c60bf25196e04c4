// The timeline (--timeline): what the capture saw, in the lines timeline.h
// lists, with the --at stills and the frames that hold them.
#pragma once

#include <memory>
#include <vector>

#include "cli/options.h"
#include "timeline.h"
#include "writer.h"

namespace capture {

std::unique_ptr<Writer> timeline_writer(const Options &options, const Session &session,
                                        const std::vector<Still> &stills);

}  // namespace capture
