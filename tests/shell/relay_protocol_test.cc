// The relay's messages as the shell core reads and writes them; a backend
// only carries these strings.
#include "shell/relay_protocol.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vardlune_lite {
namespace {

using nlohmann::json;

// The message's href becomes the page address and its page field the token. Arguments end up
// either as JSON or as raw bytes, so each case reads the alternative it expects.
TEST(RelayProtocolTest, ReadsCalls) {
  const auto call = read_relay_message(
      R"({"command":"scan_default_locations","args":{"options":{"maxEntries":5}},"href":"https://h/p","page":"ab12"})");
  ASSERT_TRUE(call.has_value()) << call.error();
  EXPECT_EQ(call->command, "scan_default_locations");
  EXPECT_EQ(call->page_url, "https://h/p");
  EXPECT_EQ(call->page_token, "ab12");
  EXPECT_EQ(std::get<json>(call->args), json({{"options", {{"maxEntries", 5}}}}));
  // Nothing in the message supplies the address the view reports, so the field stays empty after
  // reading.
  EXPECT_EQ(call->view_uri, "");

  // Leaves out the page token as well as the arguments, and the call is still accepted.
  const auto bare = read_relay_message(R"({"command":"cancel_scan","href":"https://h/"})");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(std::get<json>(bare->args), json::object()) << "absent arguments read as {}";

  // AQID decodes to the bytes 1, 2, 3 and /w== to 255, so raw data need not be valid text.
  const auto raw = read_relay_message(R"({"command":"x","raw":"AQID/w==","href":"https://h/"})");
  ASSERT_TRUE(raw.has_value());
  EXPECT_EQ(std::get<RawBody>(raw->args).bytes, std::string("\x01\x02\x03\xff", 4));
}

// Covers broken JSON, a top level that is not an object, a missing or mistyped command or href,
// and raw text that does not decode. One fixed error answers them all, so it does not say which
// check failed.
TEST(RelayProtocolTest, RefusesWhatIsNoCall) {
  const char* rows[] = {
      "",
      "not json",
      "[]",
      R"({"href":"https://h/"})",
      R"({"command":5,"href":"https://h/"})",
      R"({"command":"x"})",
      R"({"command":"x","href":null})",
      R"({"command":"x","href":"https://h/","raw":"@@@="})",
  };
  for (const char* row : rows) {
    const auto call = read_relay_message(row);
    ASSERT_FALSE(call.has_value()) << row;
    EXPECT_EQ(call.error(), "malformed command call") << row;
  }
}

TEST(RelayProtocolTest, DecodesBase64) {
  // YQ== carries the values 24 and 16, which join to 97, the letter a. The refused rows have a
  // length that is not a multiple of four, data after padding, and a character outside the
  // alphabet.
  const struct {
    const char* text;
    const char* bytes;  // nullptr: refused
  } rows[] = {{"", ""},         {"YQ==", "a"},     {"YWI=", "ab"},   {"YWJj", "abc"}, {"YWJjZA==", "abcd"},
              {"YWJ", nullptr}, {"YW=j", nullptr}, {"Y!==", nullptr}};
  for (const auto& row : rows) {
    const auto decoded = decode_base64(row.text);
    EXPECT_EQ(decoded.has_value(), row.bytes != nullptr) << row.text;
    if (decoded && row.bytes) {
      EXPECT_EQ(*decoded, row.bytes) << row.text;
    }
  }
}

TEST(RelayProtocolTest, WritesEnvelopesAndEventScripts) {
  // The value is inserted as finished JSON, which is why a failure text must arrive already
  // quoted.
  EXPECT_EQ(reply_envelope(true, "null"), R"({"ok":true,"value":null})");
  EXPECT_EQ(reply_envelope(false, R"("Command x not allowed by ACL")"),
            R"({"ok":false,"value":"Command x not allowed by ACL"})");
  // The message is encoded a second time, as a JavaScript string literal, so its inner quotes gain
  // backslashes. The apostrophe in the token needs none inside double quotes.
  EXPECT_EQ(
      event_delivery_script("ab'12", R"({"handlers":[1],"event":"e","payload":"</script>"})"),
      R"js(__vardluneDeliver("ab'12", "{\"handlers\":[1],\"event\":\"e\",\"payload\":\"</script>\"}");)js");
}

}  // namespace
}  // namespace vardlune_lite
