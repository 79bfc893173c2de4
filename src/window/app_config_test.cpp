/*
 * Pins the built-in configuration: the exact policy line and where script hashes land in it, which
 * window, service and operation triples are granted, and the label, page and sizes of the single
 * window.
 */
#include "window/app_config.h"

#include <gtest/gtest.h>

namespace vestrim::window {
namespace {

TEST(AppConfig, PolicyIsOneLineInItsDirectiveOrderWithTheScriptHashesInScriptSrc) {
  const auto config = build_app_config();
  ASSERT_TRUE(config.ok());
  EXPECT_EQ(policy_text(*config),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "font-src 'self' data:; connect-src 'self'; object-src 'none'; base-uri 'self'; frame-ancestors 'none'");
  // The first 69 characters cover default-src and the whole of script-src, with both hashes after
  // 'self', and stop at the start of style-src.
  EXPECT_EQ(policy_text(*config, {"'sha256-AA=='", "'sha256-BB=='"}).substr(0, 69),
            "default-src 'self'; script-src 'self' 'sha256-AA==' 'sha256-BB=='; st");
}

TEST(AppConfig, PermissionsGrantRevealingButNotOpeningAPath) {
  const auto config = build_app_config();
  ASSERT_TRUE(config.ok());
  struct Row {
    const char* window;
    const char* service;
    const char* operation;
    bool granted;
  };
  // The refused rows show that matching is exact: open_path is not listed, another window label
  // gets nothing even for a granted operation, an unknown service is refused, and service names
  // are case-sensitive ("Opener").
  const Row rows[] = {
      {"main", "opener", "reveal_item_in_dir", true}, {"main", "opener", "open_url", true},
      {"main", "opener", "open_path", false},         {"main", "dialog", "open", true},
      {"main", "dialog", "save", true},               {"main", "dialog", "message", true},
      {"main", "core", "window", true},               {"other", "opener", "reveal_item_in_dir", false},
      {"main", "shell", "execute", false},            {"main", "Opener", "open_url", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(is_permitted(*config, row.window, row.service, row.operation), row.granted)
        << row.window << " " << row.service << "." << row.operation;
  }
}

TEST(AppConfig, IdentityAndTheOneWindow) {
  const auto config = build_app_config();
  ASSERT_TRUE(config.ok());
  EXPECT_EQ(config->identity.identifier, "com.brindlewick.vestrim");
  EXPECT_EQ(config->identity.version, "0.1.3");
  // ASSERT rather than EXPECT, since the front() call below must not run on an empty vector.
  ASSERT_EQ(config->windows.size(), 1u);
  const WindowConfig& main = config->windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(std::make_pair(main.width, main.height), std::make_pair(760, 620));
  EXPECT_EQ(std::make_pair(main.min_width, main.min_height), std::make_pair(560, 480));
}

}  // namespace
}  // namespace vestrim::window
