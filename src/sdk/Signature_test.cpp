#include "sdk/Signature.h"

#include <gtest/gtest.h>

namespace tarvo::sdk {
namespace {

using std::chrono::system_clock;

system_clock::time_point at(std::chrono::sys_days day, int h, int m, int s, int ms = 0) {
  return day + std::chrono::hours(h) + std::chrono::minutes(m) + std::chrono::seconds(s) +
         std::chrono::milliseconds(ms);
}

TEST(GetStringToSign, EscapesAndOrder) {
  struct Case { const char* name; ParamMap params; const char* want; };
  const Case cases[] = {
      {"blank and plus", {{"Name", "a b+c"}}, "Name=a%20b%2Bc"},
      {"unreserved kept", {{"T", "~-_.Az09"}}, "T=~-_.Az09"},
      {"reserved bytes", {{"V", "*/=&:?%"}}, "V=%2A%2F%3D%26%3A%3F%25"},
      {"two-byte character", {{"N", "\xc3\xa9"}}, "N=%C3%A9"},
      {"name escaped too", {{"a b", "1"}}, "a%20b=1"},
      {"upper before lower", {{"action", "1"}, {"Zone", "2"}}, "Zone=2&action=1"},
      {"empty value", {{"A", "1"}, {"Foo", ""}, {"Z", "2"}}, "A=1&Foo=&Z=2"},
      {"high byte sorts last", {{"\xc3\xa9", "1"}, {"z", "2"}}, "z=2&%C3%A9=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetStringToSign(c.params), c.want);
  }
}

TEST(Sign, HmacSha256LowerHex) {
  struct Case { const char* s; const char* key; const char* want; };
  const Case cases[] = {
      {"what do ya want for nothing?", "Jefe",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(Sign(c.s, c.key), c.want);
  }
}

TEST(Sign, CanonicalStringOfACall) {
  const ParamMap params = {
      {"Service", "widget"},       {"Version", "2024-01-01"},
      {"Action", "DescribeWidgets"}, {"Accesskey", "AK"},
      {"Region", "cn-north-1"},    {"Timestamp", UtcTimestamp(at(std::chrono::sys_days{std::chrono::year{2024} / 3 / 5}, 7, 8, 9))},
      {"SignatureVersion", "1.0"}, {"SignatureMethod", "HMAC-SHA256"},
      {"WidgetId", "w-1"},
  };
  const std::string s = GetStringToSign(params);
  EXPECT_EQ(s,
            "Accesskey=AK&Action=DescribeWidgets&Region=cn-north-1&Service=widget&"
            "SignatureMethod=HMAC-SHA256&SignatureVersion=1.0&Timestamp=2024-03-05T07%3A08%3A09Z&"
            "Version=2024-01-01&WidgetId=w-1");
  EXPECT_EQ(Sign(s, "sk/+="), "c793b47b8acbeb2861aa50088216eb092b5bfd27d471a19f98b501589c5bc27d");
}

TEST(UtcTimestamp, ZeroPaddedWholeSeconds) {
  using std::chrono::year;
  struct Case { system_clock::time_point t; const char* want; };
  const Case cases[] = {
      {at(year{2024} / 3 / 5, 7, 8, 9), "2024-03-05T07:08:09Z"},
      {at(year{2024} / 2 / 29, 23, 59, 59, 999), "2024-02-29T23:59:59Z"},
      {at(year{2000} / 1 / 1, 0, 0, 0), "2000-01-01T00:00:00Z"},
      {at(year{1969} / 12 / 31, 23, 59, 58, 500), "1969-12-31T23:59:58Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(UtcTimestamp(c.t), c.want);
  }
}

}  // namespace
}  // namespace tarvo::sdk
