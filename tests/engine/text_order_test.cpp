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
  const std::string alphabet = "aAbB \\[]_-.!~z";
  auto randomText = [&] {
    std::string s(rng() % 6, ' ');
    for (char& ch : s) ch = alphabet[rng() % alphabet.size()];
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
      // Equivalence (neither ranks first) must mean equal but for letter case.
      if (!ij && !ji) {
        ASSERT_TRUE(TextEqual(texts[i], texts[j]));
      }
      for (size_t k = 0; k < texts.size(); k += 7) {
        if (ij && TextLess(texts[j], texts[k])) {
          ASSERT_TRUE(TextLess(texts[i], texts[k]));
        }
      }
    }
  }
}

// Sorting whole paths by the order must give the same sequence as walking
// folders by sorted names: the property the merge of walk and snapshot needs.
TEST(TextOrder, PathOrderAgreesWithNameOrder) {
  const std::vector<std::string> names = {"a", "A b", "a!", "a[", "ab", "a.b", "B", "a_", "a~"};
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
