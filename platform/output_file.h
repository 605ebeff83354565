#pragma once

// Writing a finished file to a name the user gave, without ever leaving a
// half-written file, a stray temporary, or a replaced device or link behind.
//
// What the name denotes decides how it is written:
//   - nothing yet, or a regular file: the bytes go into a new file in the same
//     folder, which takes the name only once it is complete (an existing
//     file's permission bits and, where allowed, its owner are carried over);
//   - a symbolic link: the links are followed and the file they lead to is
//     written as above; the link itself stays;
//   - a character device or a FIFO (/dev/null, a terminal, a pipe): written
//     into directly, never removed or replaced;
//   - a directory, a block device or a socket: refused.
//
// The new file is created unnamed (O_TMPFILE) and linked in when complete, so
// no signal can leave a temporary behind. Where the file system cannot do
// that, a hidden named temporary ".NAME.tmp.PID.N" is used, with the signals
// that end a process held back until it has been renamed or removed.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pd {

// Why a file could not be written, as a short phrase without the file's name
// ("No space left on device", "it is a directory").
class OutputFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TemporaryFiles {
    unnamed_when_possible,  // O_TMPFILE, falling back to a named temporary
    named,                  // always a named temporary (to test the fallback)
};

// Checks, without writing anything, that `path` names something
// write_output_file can write: not empty, not a directory, block device or
// socket, and in a folder that exists and may be written where a file is to
// be created. Throws OutputFileError.
void check_output_file(const std::filesystem::path& path);

// Writes `bytes` as the whole content of what `path` names, as described
// above. Throws OutputFileError; on failure nothing at `path` has changed
// (except for a device or FIFO, which may have taken part of the bytes).
void write_output_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                       TemporaryFiles temporaries = TemporaryFiles::unnamed_when_possible);

// Writes all of `bytes` to the open descriptor `fd`, resuming after
// interruptions and short writes. Throws OutputFileError.
void write_all(int fd, std::span<const std::uint8_t> bytes);
void write_all(int fd, std::string_view text);

}  // namespace pd
