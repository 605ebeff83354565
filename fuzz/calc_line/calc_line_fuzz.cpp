// libFuzzer target: one line of real48-calc --batch (up to the first line
// feed, as the batch reader hands it over). Every line gets exactly one
// output line of printable ASCII, "bad input: ..." exactly when the line is
// malformed, and a run-time error comes back as "error NNN".

#include "one_plain_line.h"
#include "tools/real48-calc/calc_lines.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const pd::calc::SurvivingRunTimeErrors survive_errors;

    std::string_view line(reinterpret_cast<const char*>(data), size);
    line = line.substr(0, line.find('\n'));
    if (line.size() > pd::calc::longest_line)
        return 0;  // refused unread by the batch reader
    std::string out = "previous answer\n";
    const std::size_t mark = out.size();
    const bool good = pd::calc::answer_line(line, out);
    if (out.size() <= mark || out.back() != '\n')
        pd::fuzz::finding("answer_line did not end its answer with a line feed");
    const std::string_view answer = std::string_view(out).substr(mark, out.size() - mark - 1);
    if (answer.empty())
        return 0;  // a blank or comment line
    pd::fuzz::require_one_plain_line("real48-calc's answer", answer);
    if (good == answer.starts_with("bad input: "))
        pd::fuzz::finding("answer_line's verdict and its answer disagree");
    return 0;
}
