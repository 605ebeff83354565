#pragma once

#include "platform/canvas.h"

namespace pd {

// The programs' 640 x 480 screen: a Canvas of that size, whose size is known
// at compile time. Every backend draws through one of these, so their pixels
// agree by construction; a display redraws when its generation() moves.
class Framebuffer : public Canvas {
public:
    static constexpr int width = 640;
    static constexpr int height = 480;

    Framebuffer() : Canvas(width, height) { }
};

}  // namespace pd
