#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/text_order.h"

namespace quarro {
namespace {

struct OrderCase {
  const char* a;
  const char* b;
  int sign;  // sign of CompareText(a, b)
};

TEST(TextOrder, FollowsItsThreeRules) {
  const OrderCase cases[] = {
      // letter case is ignored
      {"README.TXT", "readme.txt", 0},
      {"c:\\Windows\\", "C:\\WINDOWS\\", 0},
      {"a", "B", -1},
      {"Z", "a", 1},
      // a text ranks before its extensions
      {"c:\\a\\", "c:\\a\\b\\", -1},
      {"abc", "ab", 1},
      {"", "a", -1},
      // the backslash ranks before every name character, also those below it in ASCII
      {"c:\\a\\", "c:\\a b\\", -1},
      {"c:\\a\\", "c:\\a!\\", -1},
      {"c:\\a\\", "c:\\a[\\", -1},
      {"c:\\a\\zzz", "c:\\ab\\", -1},
      {"c:\\a\\", "c:\\a\x01\\", -1},
      {"c:\\a\\", "c:\\a\xc3\xa9\\", -1},
      // letter case beyond ASCII: Unicode simple case folding of UTF-8
      {"\xc3\x89t\xc3\xa9.txt", "\xc3\xa9t\xc3\xa9.TXT", 0},  // Été.txt, été.TXT
      {"\xce\xa3\xcf\x82", "\xcf\x83\xce\xa3", 0},            // Σς, σΣ
      {"\xe2\x84\xaa", "k", 0},                               // the Kelvin sign is a k
      {"\xd0\xaf", "\xd0\xb0", 1},                            // Я (folded я) after а, though its bytes come first
      {"stra\xc3\x9f"
       "e",
       "STRASSE", 1},        // ß folds to itself, after s
      {"\xc3\xa9", "z", 1},  // é after every ASCII letter
      // bytes that are not valid UTF-8 rank after every character, by value
      {"a\xff", "a\xfe", 1},
      {"a\xc3", "a\xc3\xa9", 1},  // a lone lead byte
      {"a\xc3(", "a\xc3\xa9", 1},
      {"\xc3\xa9\xa9", "\xc3\xa9", 1},
      {"\xe0\x80\x80", "\xf4\x8f\xbf\xbf", 1},  // an overlong form, U+10FFFF
      {"\xed\xa0\x80", "\xef\xbf\xbf", 1},      // a surrogate, U+FFFF
  };
  for (const OrderCase& c : cases) {
    const int got = CompareText(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    const int back = CompareText(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
  }
}

TEST(TextOrder, IsAStrictWeakOrderOnRandomTexts) {
  std::mt19937 rng(1234);
  // ASCII, letters beyond ASCII in both cases (and ones that fold onto ASCII
  // or onto each other), and pieces of UTF-8 that are not valid on their own.
  const std::vector<std::string> pieces = {
      "a",        "A",    "b",        "B",        " ",        "\\",           "[", "_",        ".",
      "~",        "z",    "\xc3\xa9", "\xc3\x89", "\xc3\x9f", "\xe2\x84\xaa", "k", "\xce\xa3", "\xcf\x82",
      "\xcf\x83", "\xc3", "\xa9",     "\xe2\x84", "\xff",     "\xed\xa0\x80"};
  auto randomText = [&] {
    std::string s;
    for (size_t n = rng() % 6; n > 0; --n) s += pieces[rng() % pieces.size()];
    return s;
  };
  std::vector<std::string> texts(300);
  for (auto& t : texts) t = randomText();
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_FALSE(TextLess(texts[i], texts[i]));
    for (size_t j = 0; j < texts.size(); ++j) {
      const bool ij = TextLess(texts[i], texts[j]);
      const bool ji = TextLess(texts[j], texts[i]);
      ASSERT_FALSE(ij && ji) << texts[i] << " / " << texts[j];
      // Equivalence (neither ranks first) must be what TextEqual says, and
      // joined equality must not depend on where the texts are split.
      ASSERT_EQ(!ij && !ji, TextEqual(texts[i], texts[j]));
      const size_t si = rng() % (texts[i].size() + 1), sj = rng() % (texts[j].size() + 1);
      ASSERT_EQ(TextEqualJoined(std::string_view(texts[i]).substr(0, si), std::string_view(texts[i]).substr(si),
                                std::string_view(texts[j]).substr(0, sj), std::string_view(texts[j]).substr(sj)),
                TextEqual(texts[i], texts[j]))
          << texts[i] << " / " << texts[j];
      for (size_t k = 0; k < texts.size(); k += 7) {
        if (ij && TextLess(texts[j], texts[k])) {
          ASSERT_TRUE(TextLess(texts[i], texts[k]));
        }
        // Equivalence is transitive too.
        if (!ij && !ji && TextEqual(texts[j], texts[k])) {
          ASSERT_TRUE(TextEqual(texts[i], texts[k])) << texts[i] << " / " << texts[j] << " / " << texts[k];
        }
      }
    }
  }
}

// Sorting whole paths by the order must give the same sequence as walking
// folders by sorted names: the property the merge of walk and snapshot needs.
TEST(TextOrder, PathOrderAgreesWithNameOrder) {
  const std::vector<std::string> names = {"a",         "A b",   "a!",     "a[",           "ab",
                                          "a.b",       "B",     "a_",     "a~",           "a\xc3\xa9",
                                          "A\xc3\x89", "a\xc3", "a\xc3(", "\xe2\x84\xaa", "\xff"};
  for (const auto& x : names) {
    for (const auto& y : names) {
      const int byName = CompareText(x, y);
      const int byPath = CompareText("c:\\" + x + "\\f.txt", "c:\\" + y + "\\zz\\g.txt");
      if (byName != 0) {
        EXPECT_EQ(byName < 0, byPath < 0) << x << " / " << y;
      }
    }
  }
}

TEST(TextOrder, JoinedEqualityIgnoresWhereTheTextsAreSplit) {
  EXPECT_TRUE(TextEqualJoined("c:\\beta\\", "e.txt", "C:\\BETA\\", "E.TXT"));
  EXPECT_TRUE(TextEqualJoined("c:\\a", "\\b", "c:\\a\\", "b"));
  EXPECT_FALSE(TextEqualJoined("c:\\beta\\", "e.txt", "c:\\beta\\", "e.txu"));
  EXPECT_FALSE(TextEqualJoined("", "", "c:\\", "a"));
  EXPECT_TRUE(TextEqualJoined("", "", "", ""));
}

TEST(TextOrder, ListingOrderSeparatesCaseTwinsByBytes) {
  std::vector<std::string> names = {"b", "A", "a", "B"};
  std::sort(names.begin(), names.end(), [](const std::string& x, const std::string& y) { return ListingLess(x, y); });
  EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "B", "b"}));
}

TEST(TextOrder, SubstitutesWhatARecordCannotCarry) {
  std::string name = "say \"hi\"\r\nnow\\then\t\x01\x1b[2K\x7f~ \xc3\xa9";
  SubstituteUnrecordable(name);
  EXPECT_EQ(name, "say ?hi???now?then???[2K?~ \xc3\xa9");
}

}  // namespace
}  // namespace quarro
