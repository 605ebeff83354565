// The tools' choice of kernel: an option before PD_KERNEL before the
// fastest, and the one line and exit code 2 for a name that is no usable
// kernel.

#include "real48/lanes.h"
#include "command_line/kernel_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace pd {
namespace {

// Restores PD_KERNEL as it was when the test began.
class KernelEnvironment : public testing::Test {
protected:
    void SetUp() override
    {
        // The text is copied into m_was at once, because a later setenv or unsetenv may invalidate
        // the pointer that getenv returned.
        const char* v = std::getenv("PD_KERNEL");
        m_had = v != nullptr;
        m_was = m_had ? v : "";
    }
    // Runs after a failed assertion too, so a test may leave PD_KERNEL in whatever state it likes.
    void TearDown() override
    {
        if (m_had)
            setenv("PD_KERNEL", m_was.c_str(), 1);
        else
            unsetenv("PD_KERNEL");
    }

private:
    // Tells an unset variable from an empty one, as m_was is "" for both.
    bool m_had = false;
    std::string m_was;
};

TEST_F(KernelEnvironment, NamesTheKernelOrLeavesTheBest)
{
    unsetenv("PD_KERNEL");
    // Compares addresses: the result must be the very kernel object of the lanes list, not an
    // equal copy.
    EXPECT_EQ(&kernel_choice::kernel_from_environment(), &lanes::best_kernel());
    setenv("PD_KERNEL", "", 1);
    EXPECT_EQ(&kernel_choice::kernel_from_environment(), &lanes::best_kernel());
    for (const lanes::Kernel* k : lanes::all_kernels()) {
        // Naming an unsupported kernel ends the process, which the death tests below cover.
        if (!k->supported())
            continue;
        setenv("PD_KERNEL", std::string(k->name).c_str(), 1);
        EXPECT_EQ(&kernel_choice::kernel_from_environment(), k) << k->name;
    }
}

// The option wins over PD_KERNEL, whatever each names, and a refusal names
// where the name came from.
TEST_F(KernelEnvironment, AnOptionComesBeforeTheEnvironment)
{
    const lanes::Kernel& last = *lanes::all_kernels().back();  // runs anywhere
    // Must outlive the table, which keeps pointers from its c_str().
    const std::string last_name(last.name);
    // A null environment means unset, unlike "", and a null chosen means that the name is refused.
    // In the first row PD_KERNEL names no kernel, yet the option makes that harmless.
    const struct {
        const char* environment;
        std::optional<std::string> option;
        const lanes::Kernel* chosen;
        const char* error;
    } cases[] = {
        {"avx3", last_name, &last, ""},
        {nullptr, last_name, &last, ""},
        {last_name.c_str(), std::nullopt, &last, ""},
        {"", std::nullopt, &lanes::best_kernel(), ""},
        {last_name.c_str(), std::string("sse9"), nullptr, "--kernel=sse9: no such kernel"},
        {"sse9", std::nullopt, nullptr, "PD_KERNEL=sse9: no such kernel"},
    };
    for (const auto& c : cases) {
        if (c.environment != nullptr)
            setenv("PD_KERNEL", c.environment, 1);
        else
            unsetenv("PD_KERNEL");
        std::string error;
        const lanes::Kernel* k = kernel_choice::chosen_kernel(c.option, error);
        const std::string trace = std::string("PD_KERNEL=") + (c.environment ? c.environment : "(unset)")
            + " --kernel=" + c.option.value_or("(none)");
        EXPECT_EQ(k, c.chosen) << trace;
        // Only the start of the message is compared, so the list of kernels that may follow does
        // not matter here. For an expected "" this holds for whatever message comes back; the next
        // check is the one that demands an empty error when a kernel was chosen.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << trace;
        EXPECT_EQ(error.empty(), c.chosen != nullptr) << trace << ": " << error;
    }
}

using KernelEnvironmentDeathTest = KernelEnvironment;

// EXPECT_EXIT runs the call in a child process, so its exit does not end the test program. The
// pattern spells out all the kernel names in order, so adding, renaming or reordering a kernel
// changes it.
TEST_F(KernelEnvironmentDeathTest, UnknownNameEndsWithOneLineAndCode2)
{
    setenv("PD_KERNEL", "avx3", 1);
    EXPECT_EXIT(kernel_choice::kernel_from_environment(), testing::ExitedWithCode(2),
                "^PD_KERNEL=avx3: no such kernel \\(one of avx512, avx2_fma, avx2, scalar_fma, scalar\\)\n$");
}

TEST_F(KernelEnvironmentDeathTest, KernelTheCpuLacksEndsWithOneLineAndCode2)
{
    // Ends as the last unsupported kernel in the list; one is enough, as the message is built from
    // its own name and features.
    const lanes::Kernel* lacking = nullptr;
    for (const lanes::Kernel* k : lanes::all_kernels())
        if (!k->supported())
            lacking = k;
    // Reported as skipped rather than passed, since nothing was checked on such a CPU.
    if (lacking == nullptr)
        GTEST_SKIP() << "this CPU runs every kernel";
    const std::string name(lacking->name);
    setenv("PD_KERNEL", name.c_str(), 1);
    EXPECT_EXIT(kernel_choice::kernel_from_environment(), testing::ExitedWithCode(2),
                "^PD_KERNEL=" + name + ": this CPU lacks " + lacking->feature_names() + "\n$");
}

}  // namespace
}  // namespace pd
