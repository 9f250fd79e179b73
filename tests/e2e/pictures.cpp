// Grabbing, reading, writing and comparing pictures; pictures.h says how.
#include "pictures.h"

#include <X11/Xutil.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <sstream>

namespace xdriver {

namespace {

// Converts one channel of an X pixel to 8 bits, whatever the visual's mask.
std::uint32_t channel(unsigned long pixel, unsigned long mask) {
    // A visual without this channel has no mask bit to find, so the loop below would never end on
    // one.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    // The largest value the channel can hold. A 16-bit visual with red mask 0xF800 gives shift 11
    // and max 31.
    const unsigned long max = mask >> shift;
    // Scaling by 255 / max makes a full channel exactly 255 and leaves 8-bit channels as they are.
    // With mask 0xF800, pixel 0x8000 holds 16, which becomes 16 * 255 / 31 = 131, rounded down.
    return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255u / max);
}

}  // namespace

// ---- Grabbing --------------------------------------------------------------

Image grabWindow(Display* display, Window window) {
    Image picture;
    XWindowAttributes attributes;
    // XGetImage on a window that is not viewable is an X protocol error (BadMatch), not just a
    // null result, hence the check beforehand.
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable)
        return picture;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return picture;  // resized or unmapped meanwhile
    picture.width = image->width;
    picture.height = image->height;
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // XGetPixel has already dealt with the image's byte order and row padding, so only the
            // masks matter here.
            picture.pixels[static_cast<std::size_t>(y) * picture.width + x] =
                channel(pixel, image->red_mask) << 16 | channel(pixel, image->green_mask) << 8 |
                channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return picture;
}

bool grabStable(Display* display, Window window, Image& picture, Milliseconds bound) {
    Image previous;
    return waitUntil(
        [&] {
            picture = grabWindow(display, window);
            // An unreadable window gives an empty picture each time, and two of those are equal:
            // the width keeps them from counting as settled. It also stops the first grab from
            // matching the empty previous.
            const bool settled = picture.width > 0 && picture == previous;
            previous = picture;
            return settled;
        },
        bound);
}

bool grabRedrawn(Display* display, Window window, Image& picture, Milliseconds bound) {
    return waitUntil(
        [&] {
            picture = grabWindow(display, window);
            // An empty picture holds no AWAITING_REDRAW pixel either, so without the width test an
            // unreadable window would pass as redrawn.
            return picture.width > 0 && std::find(picture.pixels.begin(), picture.pixels.end(),
                                                  AWAITING_REDRAW) == picture.pixels.end();
        },
        bound);
}

// ---- PNG files (libpng) ----------------------------------------------------

bool writePng(const Image& picture, const std::string& path, std::string& error) {
    // Checked before the file is opened, so an empty picture does not truncate a file already at
    // that path.
    if (picture.width <= 0 || picture.height <= 0) {
        error = "there is no picture to write";
        return false;
    }
    std::vector<png_byte> rgb(static_cast<std::size_t>(picture.width) * picture.height * 3);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        // The casts keep the low 8 bits: 0x123456 gives 0x12, then 0x34 out of 0x1234, then 0x56.
        rgb[3 * i] = static_cast<png_byte>(picture.pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<png_byte>(picture.pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<png_byte>(picture.pixels[i]);
    }
    // The rows point into rgb, which must not be resized until they are written. Both vectors are
    // built before setjmp, so a jump back there skips none of their destructors.
    std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        rows[static_cast<std::size_t>(y)] = &rgb[static_cast<std::size_t>(y) * picture.width * 3];

    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // A null info covers both failures, since it is also null when png is.
    if (info == nullptr) {
        png_destroy_write_struct(&png, &info);
        (void)std::fclose(file);  // already failing; the first error is the one to report
        error = "libpng could not start writing " + path;
        return false;
    }
    // NOLINTNEXTLINE(cert-err52-cpp): libpng reports errors only by longjmp to here
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        (void)std::fclose(file);  // already failing; the first error is the one to report
        error = "libpng could not write " + path;
        return false;
    }
    // An error in any libpng call from here to png_write_end jumps back to the setjmp branch
    // above, so none is checked here.
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so a full disk may show only now.
    if (std::fclose(file) != 0) {
        error = "cannot finish writing " + path;
        return false;
    }
    return true;
}

bool readPng(const std::string& path, Image& picture, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        error = path + ": " + image.message;
        return false;
    }
    // Set between the two read calls: libpng then converts palette, grey or 16-bit files to this
    // format, and PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    // With no background given, transparent pixels are blended onto what the buffer holds, here
    // zeros, so black. Stride 0 means rows without padding, which the 3 * i indexing below relies
    // on.
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    // The caller's picture changes only from here on, after the whole file has been decoded.
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.resize(rgb.size() / 3);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = static_cast<std::uint32_t>(rgb[3 * i]) << 16 |
                            static_cast<std::uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    }
    return true;
}

// ---- Cutting and comparing -------------------------------------------------

Image crop(const Image& picture, const Geometry& area) {
    Image part;
    part.width = area.width;
    part.height = area.height;
    part.pixels.reserve(static_cast<std::size_t>(area.width) * area.height);
    // The area must lie within the picture, as at() checks no bounds. An area at 10,5 of size 3x2
    // takes columns 10 to 12 of rows 5 and 6.
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x)
            part.pixels.push_back(picture.at(x, y));
    }
    return part;
}

std::string describeDifference(const Image& a, const Image& b) {
    std::ostringstream text;
    // The loop below reads both pictures at a's coordinates, which holds only for equal sizes.
    if (a.width != b.width || a.height != b.height) {
        text << "the sizes differ: " << a.width << "x" << a.height << " against " << b.width << "x"
             << b.height;
        return text.str();
    }
    int differing = 0;
    // The bounds start inside out, so the first differing pixel sets all four: one at 3,7 alone
    // gives x 3..3 and rows 7..7.
    int left = a.width;
    int right = -1;
    int top = a.height;
    int bottom = -1;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (a.at(x, y) == b.at(x, y)) continue;
            ++differing;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (differing == 0) return "";
    text << differing << " pixels differ, within x " << left << ".." << right << " and rows " << top
         << ".." << bottom << " from the top";
    return text.str();
}

}  // namespace xdriver
