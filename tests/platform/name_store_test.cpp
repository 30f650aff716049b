#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/api/file_system.h"

namespace quarro {
namespace {

// Names of every length a system gives, many enough to fill the largest
// blocks several times over: each reads back as it was kept, and the walk
// over the store meets them in the order they were kept.
TEST(NameStore, KeepsEveryNameWhereItWasPutAcrossBlocks) {
  std::vector<std::string> names;
  names.reserve(20004);
  for (int i = 0; i < 20000; ++i)
    names.push_back("n" + std::to_string(i) + std::string(static_cast<size_t>(i % 40), 'x'));
  names.emplace_back(255, 'L');
  names.emplace_back(UINT16_MAX - 1, 'G');  // as long as a kept name may be
  names.emplace_back("");
  names.emplace_back("after the longest");

  NameStore store;
  std::vector<ListedName> kept;
  kept.reserve(names.size());
  for (const std::string& n : names) kept.push_back(store.Keep(n));
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(store.Text(kept[i]), names[i]) << i;
    ASSERT_EQ(store.CText(kept[i])[names[i].size()], '\0') << i;
  }

  std::vector<std::string> visited;
  store.ForEach([&](ListedName n) { visited.emplace_back(store.Text(n)); });
  EXPECT_EQ(visited, names);

  // A name longer than any system allows is cut, never spilled past its block.
  NameStore other;
  const std::string tooLong(70000, 'z');
  EXPECT_EQ(other.Text(other.Keep(tooLong)), tooLong.substr(0, UINT16_MAX - 1));
  other.Clear();
  EXPECT_EQ(other.Text(other.Keep("again")), "again");
}

}  // namespace
}  // namespace quarro
