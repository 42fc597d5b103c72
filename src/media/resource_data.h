// The picture bytes built into the program: the GIF resources by id and the
// fixed window design pictures by name. The definitions are generated at
// build time from resources/gif/<id>.gif and resources/design/<name>.gif,
// and their double-size versions from resources/gif2x and resources/design2x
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

// The same set drawn at twice the size (resources/gif2x, resources/design2x):
// the same ids and names, double pixel sizes, for large UI scales.
std::span<const uint8_t> GifResource2x(int id);
std::span<const int> GifResource2xIds();
std::span<const uint8_t> DesignPicture2x(std::string_view name);
std::vector<std::string_view> DesignPicture2xNames();

}  // namespace media
