/*
 * Writes the HTML that stands in for a page that could not be shown, and decides when the failed
 * page is tried again. The problem picks a set of fixed texts and an icon; the placeholders in
 * those texts are filled with the product name and the host, and everything goes into one
 * template. The product name, host and address are escaped once, before they are inserted, while
 * the fixed texts and icons go in as HTML. The crash counter is separate from this: it keeps its
 * count between calls and takes the time from its caller.
 */
#include "shell/local_page.h"

#include <fmt/format.h>

#include "policy/page_url.h"

namespace vardlune_lite {
namespace {

// Reads the input once and never its own output, so an ampersand it has written is not escaped
// again: a"b&c becomes a&quot;b&amp;c. Quotes are covered because the address also goes into a
// quoted attribute. Bytes of multi-byte UTF-8 characters pass through unchanged.
std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

struct Wording {
  // Goes into the page without passing through fill, so a placeholder written here would be shown
  // literally.
  const char* heading;
  const char* explanation;  // {product} and {host} are filled in
  const char* advice;
  const char* symbol;  // the inner part of the 48 x 48 icon
};

// Stroked line drawings in the current text colour, so that one icon serves
// the light and the dark appearance.
constexpr const char* kNoConnectionSymbol =
    R"(<path d="M8 20c9-8 23-8 32 0M13 26c6-5 16-5 22 0M18 32c3-2.5 9-2.5 12 0"/>)"
    R"(<circle cx="24" cy="37" r="1.6" fill="currentColor"/><path d="M9 9l30 30"/>)";
constexpr const char* kNoAnswerSymbol = R"(<circle cx="24" cy="24" r="15"/><path d="M24 15v10l6 4"/>)";
constexpr const char* kCertificateSymbol =
    R"(<path d="M24 7l13 5v10c0 9-6 15-13 19-7-4-13-10-13-19V12z"/><path d="M24 17v9"/>)"
    R"(<circle cx="24" cy="31" r="1.6" fill="currentColor"/>)";
constexpr const char* kStoppedSymbol =
    R"(<rect x="9" y="11" width="30" height="26" rx="3"/><path d="M9 18h30M20 25l8 7M28 25l-8 7"/>)";

// The switch has no default case, which lets the compiler warn when a new problem has no wording.
Wording wording(PageProblem problem) {
  switch (problem) {
    case PageProblem::NoConnection:
      return {"No connection",
              "{product} shows its scanner from {host}, and could not reach it. This computer seems to be "
              "offline, or the site's name could not be looked up.",
              "Check that you are connected to the internet. {product} tries again by itself when the "
              "network comes back.",
              kNoConnectionSymbol};
    case PageProblem::NoAnswer:
      return {"The site did not answer",
              "{host} did not answer, or answered with an error of its own. It may be busy or down for "
              "maintenance.",
              "Nothing on this computer has changed. Try again in a few minutes.", kNoAnswerSymbol};
    case PageProblem::CertificateRefused:
      return {"The site's certificate was refused",
              "{product} did not open {host}: the certificate the site presented could not be trusted, "
              "so the connection may not be private.",
              "This can happen on networks that inspect secure connections, such as some public or "
              "company networks, or when the computer's date and time are wrong.",
              kCertificateSymbol};
    case PageProblem::PageStopped:
      return {"The page stopped working",
              "The scanner page from {host} stopped unexpectedly several times in a row.",
              "Nothing on this computer has changed. Try again to load it afresh.", kStoppedSymbol};
  }
  // Reached only with a value that is none of the enumerators. The texts are empty and not null,
  // because they are later read as strings.
  return {"", "", "", ""};
}

// The result is HTML, with the host put in bold, so both values must already be escaped. Inserted
// values are not scanned again: a product name that contains {host} keeps it as plain text. A
// brace that starts neither placeholder is copied like any other character.
std::string fill(std::string_view text, const std::string& product, const std::string& host) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i).starts_with("{product}")) {
      out += product;
      // The length of {product}; the 6 below is that of {host}.
      i += 9;
    } else if (text.substr(i).starts_with("{host}")) {
      out += "<strong>" + host + "</strong>";
      i += 6;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Colours after the desktop's own (GNOME's palette); the page follows the
// system's light or dark appearance.
constexpr const char* kStyle = R"(
:root { color-scheme: light dark; --bg: #fafafa; --fg: #2e3436; --dim: #5e6468; --line: #dcdcdc;
  --accent: #3584e4; --accent-hover: #2a76d4; --accent-fg: #ffffff; --icon: #77767b; --code-bg: #ededed; }
@media (prefers-color-scheme: dark) {
  :root { --bg: #242424; --fg: #eeeeec; --dim: #b0b0ae; --line: #3a3a3a; --accent: #3584e4;
    --accent-hover: #4a93ea; --icon: #9a9996; --code-bg: #303030; }
}
* { box-sizing: border-box; }
html, body { height: 100%; margin: 0; }
body { display: flex; align-items: center; justify-content: center; background: var(--bg); color: var(--fg);
  font: 15px/1.5 system-ui, "Cantarell", "Segoe UI", "Helvetica Neue", sans-serif; cursor: default;
  -webkit-user-select: none; user-select: none; }
main { width: min(34rem, 100% - 4rem); margin-top: -4vh; }
svg { width: 64px; height: 64px; color: var(--icon); fill: none; stroke: currentColor; stroke-width: 2.2;
  stroke-linecap: round; stroke-linejoin: round; }
h1 { font-size: 1.6rem; font-weight: 700; margin: 1.1rem 0 0.6rem; letter-spacing: -0.01em; }
p { margin: 0 0 0.75rem; }
p.advice { color: var(--dim); }
.address { display: block; margin: 1.25rem 0 1.5rem; padding: 0.45rem 0.7rem; border-radius: 6px;
  background: var(--code-bg); color: var(--dim); font: 13px/1.4 ui-monospace, "DejaVu Sans Mono", monospace;
  overflow-wrap: anywhere; -webkit-user-select: text; user-select: text; }
button { font: inherit; font-weight: 600; padding: 0.5rem 1.4rem; border: 0; border-radius: 6px;
  background: var(--accent); color: var(--accent-fg); cursor: pointer; }
button:hover { background: var(--accent-hover); }
button:focus-visible { outline: 2px solid var(--accent); outline-offset: 2px; }
)";

}  // namespace

// The style is passed to the template as an argument, since its braces would otherwise be read as
// format fields. Braces added to the template itself, for instance in its script, have to be
// doubled.
std::string local_page_html(PageProblem problem, std::string_view address, std::string_view product_name) {
  const Wording words = wording(problem);
  const auto parsed = parse_page_url(address);
  // An address that does not parse, or has no host, is shown whole, so that the sentences still
  // name something.
  const std::string host = html_escape(parsed && !parsed->host.empty() ? parsed->host : address);
  const std::string product = html_escape(product_name);
  // The script reads the address back from the data attribute, where the browser has already
  // undone the escaping. The address is thus never part of the script's source, and HTML escaping
  // is enough.
  const std::string target = html_escape(address);
  // "Try again" goes back to the address that failed; the page has no other
  // script and nothing to call.
  return fmt::format(
      R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>{heading} – {product}</title>
<meta name="viewport" content="width=device-width">
<style>{style}</style></head>
<body><main role="alert">
<svg viewBox="0 0 48 48" aria-hidden="true">{symbol}</svg>
<h1>{heading}</h1>
<p>{explanation}</p>
<p class="advice">{advice}</p>
<span class="address" title="The address {product} opens">{target}</span>
<button id="retry" type="button" autofocus data-address="{target}">Try again</button>
</main>
<script>
const retry = document.getElementById('retry');
retry.addEventListener('click', () => location.assign(retry.dataset.address));
addEventListener('load', () => retry.focus());
</script></body></html>
)",
      fmt::arg("heading", words.heading), fmt::arg("product", product), fmt::arg("style", kStyle),
      fmt::arg("symbol", words.symbol), fmt::arg("explanation", fill(words.explanation, product, host)),
      fmt::arg("advice", fill(words.advice, product, host)), fmt::arg("target", target));
}

// A network that comes back can cure these two; the other problems wait for the button.
bool retries_when_online(PageProblem problem) {
  return problem == PageProblem::NoConnection || problem == PageProblem::NoAnswer;
}

// Crashes at 0, 30, 60 and 90 seconds give true, true, true and false. The count then stays at the
// limit until a quiet gap resets it.
bool PageCrashes::reload_after_crash(Clock::time_point now) {
  // A gap of exactly kQuiet still continues the row. While the count is zero there is no earlier
  // crash to measure from, so last_ is not consulted.
  if (in_a_row_ > 0 && now - last_ > kQuiet) in_a_row_ = 0;
  // Set even when the reload is then refused, so the quiet time runs from the latest crash and not
  // from the last reload.
  last_ = now;
  if (in_a_row_ >= kMaxReloads) return false;
  ++in_a_row_;
  return true;
}

}  // namespace vardlune_lite
