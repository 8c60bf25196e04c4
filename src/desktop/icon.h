// The window icon, built into the program from the media generator's
// 48-pixel icon (media/icon_48.png), so that it is there wherever the demo
// runs. The bytes are the PNG file's.
#pragma once

extern const unsigned char lumova_icon_png[];
extern const int lumova_icon_png_size;
