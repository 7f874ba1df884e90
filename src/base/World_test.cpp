/*
 * Checks that ToOffsetTime reads a moment at a fixed offset from UTC with no time zone lookup,
 * including across a day, a year and the epoch. It also checks that a default-built World's
 * localTime gives UTC.
 */
#include "base/World.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tarvo {
namespace {

using namespace std::chrono;

// A moment t as UTC moved by offset reads without the process's time zone.
TEST(ToOffsetTime, ReadsTheMomentAtThatOffset) {
  struct Case {
    const char* name;
    system_clock::time_point t;
    seconds offset;
    LocalTime want;
  };
  // Builds the moment from calendar fields through sys_days, a count of days since the epoch, so
  // the instant never depends on the process's TZ.
  const auto at = [](int y, int mo, int d, int h, int mi, int s, int us) {
    return system_clock::time_point(sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s} +
                                    microseconds{us});
  };
  // In the second case, 20:00 on 28 February 2024 plus 8 hours crosses midnight into the leap day.
  // In the last case, the count since the epoch is negative, yet the fraction must still read
  // 750000 microseconds and not a negative remainder.
  const Case cases[] = {
      {"UTC", at(2024, 3, 5, 7, 8, 9, 123456), seconds(0), {2024, 3, 5, 7, 8, 9, 123456}},
      {"ahead, into the next day", at(2024, 2, 28, 20, 0, 0, 0), hours(8), {2024, 2, 29, 4, 0, 0, 0}},
      {"behind, into the last year", at(2025, 1, 1, 3, 0, 0, 5), -hours(5), {2024, 12, 31, 22, 0, 0, 5}},
      {"before the epoch, microseconds count up",
       at(1969, 12, 31, 23, 59, 59, 750000),
       seconds(0),
       {1969, 12, 31, 23, 59, 59, 750000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LocalTime got = ToOffsetTime(c.t, c.offset);
    EXPECT_EQ(got.year, c.want.year);
    EXPECT_EQ(got.month, c.want.month);
    EXPECT_EQ(got.day, c.want.day);
    EXPECT_EQ(got.hour, c.want.hour);
    EXPECT_EQ(got.minute, c.want.minute);
    EXPECT_EQ(got.second, c.want.second);
    EXPECT_EQ(got.microsecond, c.want.microsecond);
  }
}

// A world nobody gave a local time reads UTC, whatever TZ says.
TEST(World, LocalTimeIsUtcUnlessSet) {
  // Only localTime has a default, so calling it needs no other member of the World set.
  const World world;
  const LocalTime got = world.localTime(system_clock::time_point(sys_days{year{2024} / 3 / 5} + hours{23}));
  EXPECT_EQ(got.day, 5);
  EXPECT_EQ(got.hour, 23);
}

}  // namespace
}  // namespace tarvo
