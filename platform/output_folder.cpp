/*
 * Creates the folder when it is missing, then checks that it is a directory that takes new
 * entries, and returns the first obstacle as a failure.
 */
#include "platform/output_folder.h"

#include "text/printable.h"

#include <cerrno>
#include <system_error>

#include <unistd.h>

namespace pd {

Checked<void> prepare_output_folder(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    const std::string shown = printable_excerpt(folder.string(), path_excerpt);
    std::error_code error;
    // A missing folder leaves error unset and so leads to creation; a failed lookup skips creation
    // and is reported below.
    if (!fs::exists(folder, error) && !error)
        fs::create_directories(folder, error);
    if (error)
        return Checked<void>::failure("cannot create directory " + shown + ": " + error.message());
    if (!fs::is_directory(folder, error))
        return Checked<void>::failure("cannot write into " + shown + ": it is not a directory");
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return Checked<void>::failure("cannot write into directory " + shown + ": "
                                      + std::generic_category().message(errno));
    return {};
}

}  // namespace pd
