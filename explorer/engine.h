#pragma once

#include "explorer/picture.h"

#include <functional>
#include <memory>

// The explorer's native picture computation: the renderer on every core
// (oneTBB) and the worker thread that serves the session's pictures.
namespace pd::explorer {

inline constexpr int max_diagram_side = max_view_side;

// Computes a picture completely, in its number type, on `threads` workers
// (0: every core), marking every pixel column ready as it becomes final;
// until it is cancelled (then it is left unfinished), or until it fails.
// Real48 pictures are the exact region views; double and MPFR ones run the
// whole loop in that type. A build without MPFR fails MPFR pictures.
void render_picture(Picture& picture, int threads);

// One worker thread that runs render_picture on the latest picture
// submitted. wake() is called from the worker whenever a picture has
// finished or failed, so an event loop can wake up; it must be cheap and
// thread-safe.
std::unique_ptr<PictureService> make_worker_service(int threads, std::function<void()> wake);

// The same with any renderer in place of render_picture (for tests).
using Renderer = std::function<void(Picture&)>;
std::unique_ptr<PictureService> make_worker_service(Renderer renderer, std::function<void()> wake);

}  // namespace pd::explorer
