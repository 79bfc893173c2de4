/*
 * Runs header_param over a table of values, parameter names and expected results, with nullopt
 * standing for an absent parameter.
 */
#include "mime/header_param.h"

#include <gtest/gtest.h>

namespace vestrim::mime {
namespace {

// The expected result is nullopt when the parameter should not be found.
struct ParamCase {
  std::string_view value;
  std::string_view name;
  std::optional<std::string> expected;
};

// The quoted "a;b.txt" yields "a" because the split ignores quotes. The runs of quotes around the
// second filename are trimmed off, and the backslash inside it is kept.
TEST(HeaderParam, PlainAndExtendedValues) {
  const ParamCase cases[] = {
      {"text/html; Charset=\"UTF-8\"", "charset", "UTF-8"},
      {"text/plain;charset = utf-8 ", "CHARSET", "utf-8"},
      {"text/plain", "charset", std::nullopt},
      {"text/plain; charset", "charset", std::nullopt},
      {"text/plain; charset=", "charset", ""},
      {"attachment; filename=\"a;b.txt\"", "filename", "a"},
      {"attachment; filename=\"\"x\\\"y.txt\"\"", "filename", "x\\\"y.txt"},
      {"attachment; filename*=utf-8''%E2%82%AC.txt", "filename", "€.txt"},
      {"attachment; filename*=utf-8''%E2%82%AC.txt; filename=x.txt", "filename", "x.txt"},
      {"attachment; filename=x.txt; filename*=utf-8''%E2%82%AC.txt", "filename", "x.txt"},
      {"attachment; filename*=''a; FILENAME*=iso-8859-1'en'caf%E9", "filename", "café"},
      {"attachment; filename*=''%e2%82%ac", "filename", "€"},
      {"attachment; filename*=abc", "filename", ""},
      {"attachment; filename*=utf-8'x", "filename", ""},
      {"attachment; filename*=utf-8''100%%2", "filename", "100%%2"},
      {"attachment; filename*=utf-8''it's", "filename", "it's"},
      {"attachment; filename*0=a; filename*1=b", "filename", std::nullopt},
      {"attachment; name=a", "filename", std::nullopt},
      {"multipart/mixed; boundary=\"AbC\"", "boundary", "AbC"},
      {"boundary=x", "boundary", std::nullopt},
  };
  // Each case is checked separately and labelled with its value.
  for (const ParamCase& c : cases) {
    EXPECT_EQ(header_param(c.value, c.name), c.expected) << "value '" << c.value << "'";
  }
}

}  // namespace
}  // namespace vestrim::mime
