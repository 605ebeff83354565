#include "explorer/engine.h"

namespace pd::explorer {

std::optional<std::string> save_picture_and_view(const Rendering&, const SaveNames&)
{
    return "saving needs the view writer";
}

std::optional<ViewRegion> read_view_region(const std::string& path, std::string* problem)
{
    *problem = path + ": not a preset, and view files cannot be read yet";
    return std::nullopt;
}

}  // namespace pd::explorer
