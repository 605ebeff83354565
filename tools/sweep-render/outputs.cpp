/*
 * Prints the tool's one-line messages, and checks, writes and compares its outputs. Failures leave
 * by two ways: fail ends the process on the spot, while check_output and write_output turn the
 * platform's OutputFileError into an OutputFailure whose text is ready to print. clashing_outputs
 * rests on same_file, and both only compare names and look at the file system, so they can run
 * before anything is written.
 */
#include "tools/sweep-render/outputs.h"

#include "platform/output_file.h"
#include "text/printable.h"

#include <cstdlib>
#include <iostream>
#include <system_error>

#include <unistd.h>

namespace pd::sweep_render {

namespace fs = std::filesystem;

void fail(const std::string& line)
{
    std::cerr << message_line("sweep-render", line) << std::flush;
    // std::exit does not unwind the stack: destructors of the callers' locals do not run, so
    // whatever they would undo must be done before the call.
    std::exit(failure_code);
}

void note(const std::string& line) { std::cerr << message_line("sweep-render", line) << std::flush; }

namespace {

std::string cannot_write(const std::string& path, const char* why)
{
    if (path == standard_output_name)
        return std::string("cannot write to standard output: ") + why;
    return "cannot write " + printable_excerpt(path, path_excerpt) + ": " + why;
}

}  // namespace

void check_output(const std::string& path)
{
    if (path == standard_output_name)
        return;
    try {
        check_output_file(path);
    } catch (const OutputFileError& e) {
        throw OutputFailure(cannot_write(path, e.what()));
    }
}

void write_output(const std::string& path, std::span<const std::uint8_t> bytes, std::string_view what)
{
    try {
        if (path == standard_output_name)
            write_all(STDOUT_FILENO, bytes);
        else
            write_output_file(path, bytes);
    } catch (const OutputFileError& e) {
        if (path == standard_output_name)
            throw OutputFailure("cannot write " + std::string(what) + " to standard output: " + e.what());
        throw OutputFailure(cannot_write(path, e.what()));
    }
}

void write_output(const std::string& path, std::string_view text, std::string_view what)
{
    write_output(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), what);
}

bool same_file(const std::string& a, const std::string& b)
{
    if (a == standard_output_name || b == standard_output_name)
        return a == b;
    std::error_code error;
    // Compared as text first, which also works for files that do not exist yet: out/../a.png and
    // a.png both end as the same absolute path.
    const fs::path left = fs::absolute(a, error).lexically_normal();
    const fs::path right = fs::absolute(b, error).lexically_normal();
    if (left == right)
        return true;
    // Links show only on the disk. An output not yet created makes equivalent report an error,
    // which counts as two different files.
    return fs::equivalent(a, b, error) && !error;
}

std::optional<std::string> clashing_outputs(std::span<const NamedOutput> outputs)
{
    // Each pair is compared once, and a is the one listed earlier.
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            const auto& a = outputs[i];
            const auto& b = outputs[j];
            if (!a.path || !b.path || !same_file(*a.path, *b.path))
                continue;
            const auto named = [](const NamedOutput& o) {
                return o.option == "--stats" ? o.option : o.option + " " + printable_excerpt(*o.path, path_excerpt);
            };
            if (*a.path == standard_output_name && b.option == "--stats")
                return named(a) + " and --stats would both write to standard output; give " + a.option
                    + " FILE with --stats";
            if (*a.path == standard_output_name)
                return named(a) + " and " + named(b) + " would both write to standard output; give one of them a file";
            return named(a) + " and " + named(b) + " name the same file; give each its own";
        }
    return std::nullopt;
}

}  // namespace pd::sweep_render
