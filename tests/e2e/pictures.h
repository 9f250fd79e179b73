// Pictures of what a window shows: grabbing them from the X server, reading
// and writing them as PNG files, cutting and comparing them. A failing test
// writes the picture it saw, so that a person can look at it.
//
// Start reading at Image. A picture is 0xRRGGBB pixels, row after row from
// the top, whatever the server's visual.
#pragma once

#include <X11/Xlib.h>
#include <cstdint>
#include <string>
#include <vector>

#include "waiting.h"
#include "xwindows.h"

namespace xdriver {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row after row from the top

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool operator==(const Image& other) const {
        return width == other.width && height == other.height && pixels == other.pixels;
    }
    bool operator!=(const Image& other) const { return !(*this == other); }
};

// ---- Grabbing --------------------------------------------------------------

// What the window shows now, read with XGetImage. Empty (width 0) when the
// window cannot be read.
Image grabWindow(Display* display, Window window);

// Grabs until two grabs in a row agree, within the scaled bound; picture gets
// the last grab. True when the pixels settled.
bool grabStable(Display* display, Window window, Image& picture,
                Milliseconds bound = DEFAULT_BOUND);

// After askToRedraw: grabs until no pixel of AWAITING_REDRAW is left, that is
// until the program has drawn the whole window anew; picture gets that grab. A
// settled picture alone may still be one drawn before the last resize. True
// when it was drawn within the scaled bound.
bool grabRedrawn(Display* display, Window window, Image& picture,
                 Milliseconds bound = DEFAULT_BOUND);

// ---- PNG files (libpng) ----------------------------------------------------

// Writes the picture as an 8-bit RGB PNG. False, with the reason in error,
// when it cannot.
bool writePng(const Image& picture, const std::string& path, std::string& error);

// Reads a PNG of any kind (an optimiser may have rewritten a committed one)
// as 8-bit RGB. False, with the reason in error, when it cannot.
bool readPng(const std::string& path, Image& picture, std::string& error);

// ---- Cutting and comparing -------------------------------------------------

// The part of a picture that the area covers, in the picture's coordinates
// (for a picture of the screen, screen coordinates).
Image crop(const Image& picture, const Geometry& area);

// "12 pixels differ, within x 3..40 and rows 7..9 from the top", or that the
// sizes differ; empty when the two pictures are the same to the last pixel.
std::string describeDifference(const Image& a, const Image& b);

}  // namespace xdriver
