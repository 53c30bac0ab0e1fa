/*
 * Checks that EInOutError gives back its message and code.
 */
#include "rtl/Exceptions.h"
#include <gtest/gtest.h>

TEST(Exceptions, CarryTheirMessageAndCode)
{
    EInOutError error(101, "Disk full");
    EXPECT_EQ(error.Message(), "Disk full");
    EXPECT_EQ(error.ErrorCode(), 101);
}
