// PNG files of RGBA pixels: the icons of dist/icons/ and the screenshot of docs/.
#pragma once

#include <cstdint>
#include <vector>

// A PNG file of `width` x `height` straight (not premultiplied) RGBA pixels,
// row after row. The same pixels give the same bytes.
std::vector<std::uint8_t> ToPng(const std::vector<std::uint8_t>& rgba, int width, int height);
