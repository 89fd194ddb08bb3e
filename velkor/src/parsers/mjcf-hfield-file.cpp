// The elevation files of MJCF height fields, read as MuJoCo 2.2.2 reads them: its binary format and PNG.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csetjmp>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include <png.h>

#include "mjcf-hfield.hpp"

namespace velkor {
namespace mjcf {
namespace details {

namespace {

std::vector<unsigned char> fileBytes(const std::string& path, const std::string& what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::invalid_argument(what + ": cannot be opened");
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::invalid_argument(what + ": cannot be read");
  return bytes;
}

std::int32_t littleInt32(const unsigned char* p) {
  return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                   std::uint32_t(p[3]) << 24);
}

/// MuJoCo's binary format: int32 nrow, int32 ncol, nrow × ncol float32, row after row, little-endian as
/// MuJoCo writes them on the machines it runs on.
HeightFieldData readBinary(const std::vector<unsigned char>& bytes, const std::string& what) {
  if (bytes.size() < 8) throw std::invalid_argument(what + ": hfield missing header (nrow and ncol, 8 bytes)");
  HeightFieldData field;
  field.nrow = littleInt32(bytes.data());
  field.ncol = littleInt32(bytes.data() + 4);
  if (field.nrow <= 0 || field.ncol <= 0)
    throw std::invalid_argument(what + ": non-positive hfield dimensions (" + std::to_string(field.nrow) + " x " +
                                std::to_string(field.ncol) + ")");
  const std::uint64_t count = std::uint64_t(field.nrow) * std::uint64_t(field.ncol);
  if (bytes.size() - 8 != 4 * count)
    throw std::invalid_argument(what + ": unexpected file size (" + std::to_string(bytes.size()) +
                                " bytes, where a header of " + std::to_string(field.nrow) + " x " +
                                std::to_string(field.ncol) + " needs " + std::to_string(8 + 4 * count) + ")");
  field.data.resize(count);
  for (std::uint64_t k = 0; k < count; ++k) {
    const std::uint32_t bits = static_cast<std::uint32_t>(littleInt32(bytes.data() + 8 + 4 * k));
    std::memcpy(&field.data[k], &bits, 4);
  }
  return field;
}

// libpng reports errors by a long jump. The decoding below keeps no object with a destructor alive between
// the jump's target and the calls that may jump, so that the jump skips nothing (what it allocates it holds in
// the plain record PngDecode, released by the caller); the message is copied out before the jump.
struct PngDecode {
  const unsigned char* bytes;
  std::size_t size, offset;
  png_structp png;
  png_infop info;
  unsigned char* pixels;
  png_bytep* rows;
  png_uint_32 width, height;
  std::size_t rowbytes;
  int channels;
  char message[256];
};

extern "C" void pngError(png_structp png, png_const_charp message) {
  PngDecode* d = static_cast<PngDecode*>(png_get_error_ptr(png));
  std::snprintf(d->message, sizeof d->message, "%s", message);
  png_longjmp(png, 1);
}

extern "C" void pngWarning(png_structp, png_const_charp) {}

extern "C" void pngRead(png_structp png, png_bytep out, png_size_t count) {
  PngDecode* d = static_cast<PngDecode*>(png_get_io_ptr(png));
  if (count > d->size - d->offset) png_error(png, "the file ends inside the image");
  std::memcpy(out, d->bytes + d->offset, count);
  d->offset += count;
}

/// Decodes d->bytes into d->pixels, 8 bits per channel, one (grey) or three (colour) channels a pixel, as
/// MuJoCo's decoder reads it into grey levels: 16 bits cut to their high byte, fewer than 8 stretched to 8,
/// a palette looked up, alpha dropped. False with d->message set on failure.
bool decodePng(PngDecode* d) {
  std::snprintf(d->message, sizeof d->message, "out of memory");
  d->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, d, pngError, pngWarning);
  if (!d->png) return false;
  d->info = png_create_info_struct(d->png);
  if (!d->info) return false;
  if (setjmp(png_jmpbuf(d->png))) return false;
  png_set_read_fn(d->png, d, pngRead);
  png_read_info(d->png, d->info);
  // Deflate packs at most 1032 bytes into one: a header that claims more pixels than the file can hold is
  // refused before anything is allocated for them.
  const std::uint64_t stored = (std::uint64_t(png_get_rowbytes(d->png, d->info)) + 1) *
                               png_get_image_height(d->png, d->info);
  if (stored / 1032 > d->size) png_error(d->png, "the file is too short to hold the image its header declares");
  png_set_strip_16(d->png);
  png_set_palette_to_rgb(d->png);
  png_set_expand_gray_1_2_4_to_8(d->png);
  png_set_strip_alpha(d->png);
  png_set_interlace_handling(d->png);
  png_read_update_info(d->png, d->info);
  d->width = png_get_image_width(d->png, d->info);
  d->height = png_get_image_height(d->png, d->info);
  d->channels = png_get_channels(d->png, d->info);
  d->rowbytes = png_get_rowbytes(d->png, d->info);
  if (d->channels != 1 && d->channels != 3) png_error(d->png, "unexpected channel count");
  if (d->height == 0 || d->rowbytes > std::numeric_limits<std::size_t>::max() / d->height)
    png_error(d->png, "image too large");
  d->pixels = static_cast<unsigned char*>(std::malloc(d->rowbytes * d->height));
  d->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * d->height));
  if (!d->pixels || !d->rows) png_error(d->png, "out of memory");
  for (png_uint_32 y = 0; y < d->height; ++y) d->rows[y] = d->pixels + y * d->rowbytes;
  png_read_image(d->png, d->rows);
  png_read_end(d->png, nullptr);
  return true;
}

HeightFieldData readPng(const std::vector<unsigned char>& bytes, const std::string& what) {
  PngDecode d = {};
  d.bytes = bytes.data(), d.size = bytes.size();
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
    throw std::invalid_argument(what + ": not a PNG file (it does not start with the PNG signature)");
  const bool decoded = decodePng(&d);
  png_destroy_read_struct(d.png ? &d.png : nullptr, d.info ? &d.info : nullptr, nullptr);
  HeightFieldData field;
  const std::string message = d.message;
  if (decoded) {
    field.nrow = static_cast<int>(d.height), field.ncol = static_cast<int>(d.width);
    try {
      field.data.resize(std::size_t(d.width) * d.height);
    } catch (...) {
      std::free(d.pixels), std::free(d.rows);
      throw;
    }
    // The image's top row lies at +y: it is MuJoCo's last row.
    for (png_uint_32 y = 0; y < d.height; ++y)
      for (png_uint_32 x = 0; x < d.width; ++x)
        field.data[std::size_t(d.height - 1 - y) * d.width + x] = d.pixels[y * d.rowbytes + x * d.channels];
  }
  std::free(d.pixels), std::free(d.rows);
  if (!decoded) throw std::invalid_argument(what + ": corrupt PNG file (" + message + ")");
  return field;
}

bool endsWithPng(const std::string& path) {
  if (path.size() < 4) return false;
  std::string extension = path.substr(path.size() - 4);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".png";
}

}  // namespace

HeightFieldData readHeightFieldFile(const std::string& path, const std::string& what) {
  const std::vector<unsigned char> bytes = fileBytes(path, what);
  HeightFieldData field = endsWithPng(path) ? readPng(bytes, what) : readBinary(bytes, what);
  // Scaled to [0, 1] in single precision, operation by operation as MuJoCo scales them, so that the heights
  // are MuJoCo's to the last bit; a range too small to divide by leaves the elevations above their least.
  float least = std::numeric_limits<float>::infinity(), most = -least;
  for (float v : field.data) {
    if (!std::isfinite(v))
      throw std::invalid_argument(what + ": an elevation is not finite (" + std::to_string(v) + ")");
    least = std::min(least, v), most = std::max(most, v);
  }
  const float range = most - least;
  if (!std::isfinite(range))
    throw std::invalid_argument(what + ": the elevations span more than single precision holds");
  for (float& v : field.data) {
    v -= least;
    if (double(range) > 1e-15) v /= range;
  }
  return field;
}

}  // namespace details
}  // namespace mjcf
}  // namespace velkor
