/*
 * Checks the signing helpers against fixed expected strings: escaping and ordering of the
 * canonical string, HMAC-SHA256 signatures, raw SHA-256 digests shown through HexEncode, and
 * timestamp formatting. Each table test runs its cases under SCOPED_TRACE, so a failure names the
 * case that broke.
 */
#include "sdk/Signature.h"

#include <gtest/gtest.h>

namespace tarvo::sdk {
namespace {

using std::chrono::system_clock;

// ms lets a case add a fraction of a second that UtcTimestamp must drop.
system_clock::time_point at(std::chrono::sys_days day, int h, int m, int s, int ms = 0) {
  return day + std::chrono::hours(h) + std::chrono::minutes(m) + std::chrono::seconds(s) +
         std::chrono::milliseconds(ms);
}

TEST(GetStringToSign, EscapesAndOrder) {
  struct Case { const char* name; ParamMap params; const char* want; };
  // std::string compares bytes as unsigned char, so 'Z' (0x5A) sorts before 'a' (0x61) and the
  // byte 0xC3 sorts after 'z'. A name is escaped just as a value is.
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
  // The second case signs an empty string under an empty key and still expects 64 hex digits.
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

// Message lengths around the 56- and 64-byte padding boundaries, and a
// message of many blocks.
TEST(Sha256, Digests) {
  // Padding adds at least nine bytes, so a 55-byte message fits one 64-byte block while 56 needs
  // two; 63, 64 and 65 test the edges around a full block.
  struct Case { std::string data; const char* want; };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.size());
    EXPECT_EQ(HexEncode(Sha256(c.data)), c.want);
  }
}

// Keys of exactly one block and longer ones, which are hashed first.
TEST(Sign, HmacKeyLengths) {
  // A 64-byte key is used as it is, while a 65-byte key crosses into the path that hashes it
  // first.
  struct Case { std::string key; std::string s; const char* want; };
  const Case cases[] = {
      {std::string(64, 'k'), "x", "f91c4c403625fb06910ef93999265bbd2d62baeaec6ff36455498cc124fe3e66"},
      {std::string(65, 'k'), "x", "75092ca3ee2b307470c227697b42b3e65376aa3bae98fb5a1f7b7536daa9588a"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.size());
    EXPECT_EQ(Sign(c.s, c.key), c.want);
  }
}

// The parameters are listed unsorted; the map orders them, putting "Accesskey" before "Action"
// because 'c' sorts before 't'.
TEST(Sign, CanonicalStringOfACall) {
  const ParamMap params = {
      {"Service", "widget"},       {"Version", "2024-01-01"},
      {"Action", "DescribeWidgets"}, {"Accesskey", "AK"},
      {"Region", "cn-north-1"},    {"Timestamp", UtcTimestamp(at(std::chrono::sys_days{std::chrono::year{2024} / 3 / 5}, 7, 8, 9))},
      {"SignatureVersion", "1.0"}, {"SignatureMethod", "HMAC-SHA256"},
      {"WidgetId", "w-1"},
  };
  const std::string s = GetStringToSign(params);
  // The colons of the timestamp become %3A, while its hyphens stay.
  EXPECT_EQ(s,
            "Accesskey=AK&Action=DescribeWidgets&Region=cn-north-1&Service=widget&"
            "SignatureMethod=HMAC-SHA256&SignatureVersion=1.0&Timestamp=2024-03-05T07%3A08%3A09Z&"
            "Version=2024-01-01&WidgetId=w-1");
  // The key's '/', '+' and '=' go to the HMAC as raw bytes, with no escaping.
  EXPECT_EQ(Sign(s, "sk/+="), "c793b47b8acbeb2861aa50088216eb092b5bfd27d471a19f98b501589c5bc27d");
}

TEST(UtcTimestamp, ZeroPaddedWholeSeconds) {
  using std::chrono::year;
  struct Case { system_clock::time_point t; const char* want; };
  // The cases cover a leap day, 999 ms that must be dropped rather than rounded up, and a time
  // before the epoch, where 500 ms floors to :58.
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
