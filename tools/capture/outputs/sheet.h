// The contact sheet (--contact-sheet): one PNG with a labelled still from
// each scene, composed by contact_sheet.py from the frames kept as the demo
// plays.
#pragma once

#include <memory>

#include "cli/options.h"
#include "progress.h"
#include "writer.h"

namespace capture {

// Asks the session for the frame of each scene's still.
std::unique_ptr<Writer> sheet_writer(const Options &options, Session &session, Progress &progress);

}  // namespace capture
