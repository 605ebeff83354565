/*
 * Claims a numbered pair of file names by creating both files, the picture's first. A number with
 * either file taken is passed over, while another errno ends the search with a message.
 */
#include "explorer/save_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pd::explorer {
namespace {

constexpr int largest_number = 9999;

// 0: created; EEXIST: taken; another errno: the folder is the problem.
int create_exclusively(const std::filesystem::path& path)
{
    // O_CREAT with O_EXCL tests and creates in one step, so of two processes trying one name a
    // single one gets it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

std::filesystem::path numbered(const std::filesystem::path& folder, int n, const char* extension)
{
    char name[64];
    std::snprintf(name, sizeof name, "period-explorer-%04d.%s", n, extension);
    return folder / name;
}

}  // namespace

std::optional<SaveNames> claim_save_names(const std::filesystem::path& folder, std::string* problem)
{
    for (int n = 1; n <= largest_number; ++n) {
        SaveNames names{numbered(folder, n, "png"), numbered(folder, n, "json")};
        const int png = create_exclusively(names.png);
        if (png == EEXIST)
            continue;
        if (png != 0) {
            *problem = "cannot save into " + folder.string() + ": " + std::strerror(png);
            return std::nullopt;
        }
        const int json = create_exclusively(names.json);
        if (json == 0)
            return names;
        // This call created the png itself, so no earlier save is lost: with 0003.json taken,
        // 0003.png goes again and the search continues at 0004.
        std::filesystem::remove(names.png);
        if (json != EEXIST) {
            *problem = "cannot save into " + folder.string() + ": " + std::strerror(json);
            return std::nullopt;
        }
    }
    *problem = "cannot save into " + folder.string() + ": every name up to period-explorer-"
        + std::to_string(largest_number) + " is taken";
    return std::nullopt;
}

}  // namespace pd::explorer
