// The flip hashes (--flip-hashes): a line per flip the demo made, its
// number, virtual time and the hash of its picture (the format --help
// gives). The hashes are taken on the shared threads.
#pragma once

#include <memory>

#include "cli/options.h"
#include "workers.h"
#include "writer.h"

namespace capture {

std::unique_ptr<Writer> flip_hashes_writer(const Options &options, Workers &workers);

}  // namespace capture
