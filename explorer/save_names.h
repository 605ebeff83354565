#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pd::explorer {

// The two files one save writes: the picture and its view.
struct SaveNames {
    std::filesystem::path png;
    std::filesystem::path json;
};

// Claims the first pair period-explorer-0001.png/.json, -0002, ... in folder
// of which neither file exists, by creating both, empty, with exclusive
// creation: no earlier save is overwritten, and two explorers saving into
// one folder at once never get the same pair. Nothing (and *problem set to
// one line) when the folder cannot take them.
std::optional<SaveNames> claim_save_names(const std::filesystem::path& folder, std::string* problem);

}  // namespace pd::explorer
