// PNG files written directly with zlib: the same picture and level always
// give the same bytes (no time stamp, no other varying chunk).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace capture {

// 8-bit RGB, rows top to bottom, 3 bytes a pixel. False on a write error,
// with the system's reason in `why` ("No space left on device").
bool write_png(const std::string &path, int w, int h, const std::uint8_t *rgb, int level, std::string &why);

// The same file in memory.
std::vector<std::uint8_t> encode_png(int w, int h, const std::uint8_t *rgb, int level);

// Writes bytes to a file, replacing it. False on a write error, with the
// system's reason in `why`. Every output the capture writes itself goes
// through here.
bool write_file(const std::string &path, const void *bytes, std::size_t size, std::string &why);
bool write_file(const std::string &path, const std::vector<std::uint8_t> &bytes, std::string &why);

}  // namespace capture
