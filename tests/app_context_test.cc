/*
 * Checks what the program is built with: its identity, the policy's base origin, the one window,
 * the script pair put into pages, the drawn icon and the version parser. Each test calls its
 * builder afresh and shares nothing with the others, so they may run in any order.
 */
#include "config/app_context.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "config/identity.h"

namespace vardlune_lite {
namespace {

TEST(AppContextTest, CarriesTheCompiledConfiguration) {
  const auto context = build_app_context();
  ASSERT_TRUE(context.has_value()) << context.error();
  EXPECT_EQ(context->identity.product_name, "Vardlune Lite");
  EXPECT_EQ(context->identity.version_text, kAppVersion);
  EXPECT_EQ(context->identity.identifier, "com.vardlune.lite");
  EXPECT_EQ(context->identity.package_name, "vardlune-lite");
  // The scanner page is the base location: its origin is own content.
  std::string own_origin = "https://www.";
  own_origin += vendor_host();
  EXPECT_EQ(context->policy.base_origin(), own_origin);

  // Stops here on a wrong count, since front() on an empty vector is undefined.
  ASSERT_EQ(context->windows.size(), 1u);
  const WindowConfig& window = context->windows.front();
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, scanner_page_url());
  EXPECT_EQ(window.title, "Vardlune Lite");
  EXPECT_EQ(window.size.width, 1160);
  EXPECT_EQ(window.size.height, 820);
  EXPECT_EQ(window.min_size.width, 900);
  EXPECT_EQ(window.min_size.height, 640);
  EXPECT_TRUE(window.centre && window.resizable && window.visible && window.focus);
  EXPECT_FALSE(window.fullscreen || window.maximized);

  ASSERT_EQ(context->page_scripts.size(), 1u);
  const PageScript& script = context->page_scripts.front();
  EXPECT_NE(script.page_world_source.find("__VARDLUNE__"), std::string_view::npos);
  EXPECT_NE(script.page_world_source.find("vardlune-ready"), std::string_view::npos);
  EXPECT_EQ(script.page_world_source.find("messageHandlers"), std::string_view::npos)
      << "the page world must never see the message handler";
  // The semicolon ends the name, so a longer handler name that merely begins with
  // kMessageHandlerName does not match.
  EXPECT_NE(script.bridge_world_source.find(fmt::format("handlers.{};", kMessageHandlerName)),
            std::string_view::npos);
  EXPECT_NE(script.bridge_world_source.find(kEventDeliveryFunction), std::string_view::npos);
}

TEST(AppContextTest, WindowIconIsOpaqueRgba256) {
  const WindowIcon icon = draw_window_icon();
  ASSERT_EQ(icon.width, 256);
  ASSERT_EQ(icon.height, 256);
  // 256 * 256 pixels at 4 bytes each; the indexing below relies on this size.
  ASSERT_EQ(icon.rgba.size(), 262144u);
  bool opaque = true;
  // Alpha is the fourth byte of a pixel, hence the start at 3. The loop folds all 65536 pixels
  // into one flag so that a bad icon gives one failure.
  for (std::size_t i = 3; i < icon.rgba.size(); i += 4) opaque = opaque && icon.rgba[i] == 255;
  EXPECT_TRUE(opaque);
  // Not a flat fill: the centre differs from the corner.
  EXPECT_NE(icon.rgba[(128 * 256 + 128) * 4], icon.rgba[0]);
}

TEST(AppContextTest, ReadsSemanticVersions) {
  struct Row {
    std::string_view text;
    bool valid;
  };
  // Exactly three dot-separated numbers pass. A part may be 0, as in "0.1.0", but may not start
  // with a zero, as in "01.2.3"; signs and trailing text are refused.
  constexpr Row kRows[] = {{"0.1.0", true},   {"10.20.30", true}, {"1.2", false}, {"1.2.3.4", false},
                           {"01.2.3", false}, {"1.2.x", false},   {"", false},    {"1..3", false},
                           {"-1.2.3", false}, {"1.2.3-", false}};
  for (const auto& row : kRows) {
    EXPECT_EQ(parse_semantic_version(row.text).has_value(), row.valid) << row.text;
  }
  const auto version = parse_semantic_version("10.20.30");
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->major, 10u);
  EXPECT_EQ(version->minor, 20u);
  EXPECT_EQ(version->patch, 30u);
}

}  // namespace
}  // namespace vardlune_lite
