// The two settings a pseudo-terminal overrides (data bits, parity enable),
// checked on the record the layer hands the kernel.
#include "case_name.h"
#include "dcb_cases.h"
#include "termios2_encode.h"

#include <gtest/gtest.h>

namespace serial_test {
namespace {

tcflag_t size_bits(unsigned data_bits)
{
    constexpr tcflag_t bits[] = {CS5, CS6, CS7, CS8};
    return bits[data_bits - 5];
}

class DcbEncoding : public ::testing::TestWithParam<DcbCase> {};

TEST_P(DcbEncoding, SetsDataBitsAndParity)
{
    const DcbCase& c = GetParam();
    // Start from what a cooked terminal has, with the opposite frame.
    nobrel::platform::KernelTermios t{};
    t.c_cflag = CS8 | PARENB | CREAD;
    t.c_iflag = ICRNL | IXON;
    t.c_lflag = ICANON | ECHO | ISIG;
    nobrel::platform::EncodeDcb(c.dcb, t);
    EXPECT_EQ(t.c_cflag & CSIZE, size_bits(c.data_bits));
    EXPECT_EQ((t.c_cflag & PARENB) != 0, c.has(kParenb));
    EXPECT_EQ((t.c_cflag & CBAUD) == BOTHER, !c.standard_rate);
}

INSTANTIATE_TEST_SUITE_P(Table, DcbEncoding, ::testing::ValuesIn(dcb_cases()), CaseName());

} // namespace
} // namespace serial_test
