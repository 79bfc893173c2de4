#include "codepage/dbcs_table.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "codepage/code_page.h"
#include "codepage/code_page_tables.h"

// Its own test binary: these tests look at the process-wide tables, which
// nothing here may have built before.
namespace vestrim::codepage {
namespace {

constexpr DbcsPage kPages[] = {DbcsPage::k932, DbcsPage::k936, DbcsPage::k949, DbcsPage::k950};

TEST(DbcsTableLifetime, EachPageIsBuiltOnItsFirstUseAndOnlyOnce) {
  for (const DbcsPage page : kPages) EXPECT_EQ(dbcs_table_builds(page), 0u);

  const std::uint8_t japanese[] = {0x82, 0xA0};
  EXPECT_EQ(decode_code_page(932, japanese).text, "\u3042");
  EXPECT_EQ(decode_code_page(932, japanese).text, "\u3042");
  EXPECT_EQ(dbcs_table_builds(DbcsPage::k932), 1u);
  EXPECT_EQ(dbcs_table_builds(DbcsPage::k936), 0u);  // decoding Japanese builds no Chinese table

  // Two calls decode 950 for the first time at the same moment.
  const std::uint8_t chinese[] = {0xA4, 0x40};
  std::latch start(2);
  std::string texts[2];
  const auto decode = [&](int k) {
    start.arrive_and_wait();
    texts[k] = decode_code_page(950, chinese).text;
  };
  std::thread first(decode, 0);
  std::thread second(decode, 1);
  first.join();
  second.join();
  EXPECT_EQ(texts[0], "\u4E00");
  EXPECT_EQ(texts[1], "\u4E00");
  EXPECT_EQ(dbcs_table_builds(DbcsPage::k950), 1u);
  EXPECT_EQ(dbcs_table_builds(DbcsPage::k949), 0u);
}

TEST(DbcsTableLifetime, ThreadsRacingForOneTableShareOneBuild) {
  LazyDbcsTable lazy(kDbcs936);
  EXPECT_EQ(lazy.builds(), 0u);
  constexpr int kThreads = 4;
  std::latch start(kThreads);
  const DbcsTable* seen[kThreads] = {};
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k) {
    threads.emplace_back([&, k] {
      start.arrive_and_wait();
      seen[k] = &lazy.get();
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(lazy.builds(), 1u);
  for (const DbcsTable* table : seen) {
    EXPECT_EQ(table, seen[0]);
    EXPECT_EQ(table->units.size(), 22000u);
  }
}

}  // namespace
}  // namespace vestrim::codepage
