// sweep-render: draws a program's picture without a display and writes it to
// a PNG file, optionally with the figures of the run as JSON.

#include "platform/png_file.h"
#include "render/render.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace {

constexpr int usage_error = 2;

const pd::SweepVariant* find_variant(const std::string& name)
{
    for (const auto& nv : pd::variants::all)
        if (name == nv.name)
            return nv.variant;
    return nullptr;
}

std::string program_names()
{
    std::string names;
    for (const auto& nv : pd::variants::all)
        names += (names.empty() ? "" : ", ") + std::string(nv.name);
    return names;
}

[[noreturn]] void fail(const std::string& message)
{
    std::cerr << "sweep-render: " << message << '\n';
    std::exit(usage_error);
}

// Renders one program; returns the exit code of its run.
int render_one(const std::string& name, const std::filesystem::path& output, const pd::RenderOptions& options,
               nlohmann::ordered_json* stats)
{
    const pd::SweepVariant* variant = find_variant(name);
    if (variant == nullptr)
        fail("unknown program '" + name + "' (one of " + program_names() + ")");
    const auto result = pd::render(*variant, options);
    const int code = result->platform.exit_code();
    if (code != 0) {
        std::cerr << result->platform.console_line();
        return code;
    }
    try {
        pd::write_png(output, result->platform.framebuffer());
    } catch (const pd::PngError& error) {
        fail(error.what());
    }
    if (stats != nullptr)
        *stats = pd::stats_json(name, *variant, *result);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app {"Draws a period diagram without a display and writes the final screen to a PNG file."};
    std::string program;
    std::string output;
    std::string all_dir;
    std::optional<std::uint64_t> key_at_poll;
    bool stats = false;
    app.add_option("program", program, "one of " + program_names());
    app.add_option("-o,--output", output, "the PNG file to write (default: PROGRAM.png)");
    app.add_option("--key-at-poll", key_at_poll, "a key becomes waiting just before keyboard poll N (N >= 1)")
        ->check(CLI::PositiveNumber);
    app.add_flag("--stats", stats, "print the figures of the run as one JSON object");
    app.add_option("--all", all_dir, "render all six programs into DIR/PROGRAM.png");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        fail(e.what());
    }

    const pd::RenderOptions options {key_at_poll};
    if (!all_dir.empty()) {
        if (!program.empty() || !output.empty())
            fail("--all renders every program; give no PROGRAM or -o with it");
        nlohmann::ordered_json all = nlohmann::ordered_json::object();
        for (const auto& nv : pd::variants::all) {
            nlohmann::ordered_json one;
            const int code = render_one(nv.name, std::filesystem::path(all_dir) / (std::string(nv.name) + ".png"),
                                        options, stats ? &one : nullptr);
            if (code != 0)
                return code;
            if (stats)
                all[nv.name] = std::move(one);
        }
        if (stats)
            std::cout << all.dump(2) << '\n';
        return 0;
    }

    if (program.empty())
        fail("name a program (" + program_names() + ") or give --all DIR");
    nlohmann::ordered_json one;
    const int code = render_one(program, output.empty() ? program + ".png" : output, options, stats ? &one : nullptr);
    if (code == 0 && stats)
        std::cout << one.dump(2) << '\n';
    return code;
}
