// The picture bytes built into the program: the GIF resources by id and the
// fixed window design pictures by name. The definitions are generated at
// build time from resources/gif/<id>.gif and resources/design/<name>.gif
// (library tarnel_resources), so no picture file is read at run time.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace media {

// The bytes of GIF resource `id`; empty when the set has no such id.
std::span<const uint8_t> GifResource(int id);

// Every resource id, ascending.
std::span<const int> GifResourceIds();

// The bytes of a window design picture (`Pic2`, `imgDilan`, `Skin`,
// `ImgClose1` …); empty for an unknown name.
std::span<const uint8_t> DesignPicture(std::string_view name);

// Every design picture name, in byte order.
std::vector<std::string_view> DesignPictureNames();

}  // namespace media
