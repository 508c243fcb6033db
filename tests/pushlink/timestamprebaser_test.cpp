#include "timestamprebaser.h"

#include <gtest/gtest.h>

namespace {

TEST(TimestampRebaser, ExtendsAcrossThe32BitWrap)
{
    TimestampRebaser rebaser;
    const uint32_t nearWrap = 0xFFFFFF00u;
    const int64_t first = rebaser.extend(nearWrap);
    rebaser.setOrigin(first);
    EXPECT_EQ(rebaser.rebase(rebaser.extend(nearWrap + 100)), 100);
    EXPECT_EQ(rebaser.rebase(rebaser.extend(nearWrap + 0x100 + 40)), 0x100 + 40);  // wrapped to 40
    EXPECT_EQ(rebaser.rebase(rebaser.extend(nearWrap + 0x100 + 5000)), 0x100 + 5000);
}

TEST(TimestampRebaser, SlightlyOlderStampOfTheOtherStream)
{
    TimestampRebaser rebaser;
    rebaser.setOrigin(rebaser.extend(1000));
    EXPECT_EQ(rebaser.rebase(rebaser.extend(1100)), 100);
    // A video frame captured before the last audio packet was queued.
    EXPECT_EQ(rebaser.rebase(rebaser.extend(1050)), 50);
    EXPECT_EQ(rebaser.rebase(rebaser.extend(1120)), 120);
    // Before the origin: clamped to the start.
    EXPECT_EQ(rebaser.rebase(rebaser.extend(900)), 0);
}

} // namespace
