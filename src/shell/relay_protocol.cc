/*
 * Translates between the text exchanged with the page's script and the types the commands use.
 * Incoming JSON becomes an IncomingCall, with its arguments either as JSON or as bytes decoded
 * from base64. Results and events go the other way, as a JSON envelope and as a line of script.
 * Nothing is kept between calls.
 */
#include "shell/relay_protocol.h"

#include <fmt/format.h>

#include <array>
#include <nlohmann/json.hpp>

#include "config/page_scripts.h"

namespace vardlune_lite {
namespace {

using nlohmann::json;

constexpr std::string_view kMalformed = "malformed command call";

// A dumped JSON string is also a quoted script literal. Invalid UTF-8 is replaced, where the
// default handler would throw.
std::string js_string(std::string_view text) {
  return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

// The pointer leads into message and is valid only as long as that is. A missing field and one of
// another type both give null.
const std::string* string_field(const json& message, const char* key) {
  const auto it = message.find(key);
  return it != message.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// Characters outside the alphabet hold -1. That includes the equals sign, so padding anywhere but
// at the end is refused.
constexpr std::array<int, 256> kBase64Values = [] {
  std::array<int, 256> values{};
  values.fill(-1);
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  return values;
}();

}  // namespace

// Each character adds six bits, and a byte is taken once eight are waiting. TWE= has three
// characters, so 18 bits: two bytes, Ma, and two left-over bits that are dropped. Empty text
// decodes to an empty string.
std::expected<std::string, std::string> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::unexpected("invalid base64 length");
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  unsigned bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    const int value = kBase64Values[static_cast<unsigned char>(text[i])];
    if (value < 0) return std::unexpected("invalid base64 character");
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xff));
    }
  }
  return out;
}

std::expected<IncomingCall, std::string> read_relay_message(std::string_view text) {
  // With exceptions off, bad JSON yields a discarded value, which is not an object either, so the
  // next test catches both.
  const auto message = json::parse(text, nullptr, false);
  if (!message.is_object()) return std::unexpected(std::string(kMalformed));
  const std::string* command = string_field(message, "command");
  const std::string* href = string_field(message, "href");
  if (!command || !href) return std::unexpected(std::string(kMalformed));
  IncomingCall call;
  call.command = *command;
  call.page_url = *href;
  if (const std::string* page = string_field(message, "page")) call.page_token = *page;
  // A raw string takes precedence, and args is then ignored.
  if (const std::string* raw = string_field(message, "raw")) {
    auto bytes = decode_base64(*raw);
    if (!bytes) return std::unexpected(std::string(kMalformed));
    call.args = RawBody{std::move(*bytes)};
  } else {
    const auto args = message.find("args");
    call.args = args != message.end() ? *args : json::object();
  }
  return call;
}

// The value is inserted as it stands, so json_text must already be valid JSON.
std::string reply_envelope(bool ok, std::string_view json_text) {
  return fmt::format(R"({{"ok":{},"value":{}}})", ok ? "true" : "false", json_text);
}

// The message is quoted as well, so the page's function receives it as text and not as an object.
std::string event_delivery_script(std::string_view page_token, std::string_view message_json) {
  return fmt::format("{}({}, {});", kEventDeliveryFunction, js_string(page_token), js_string(message_json));
}

}  // namespace vardlune_lite
