/*
 * Builds what stands before and after the body of a page. The style and the script each go in
 * twice, as text and as a hash in the policy in the head, so both uses must take the same
 * constant.
 */
#include "refhost/report/page_frame.h"

#include "refhost/files/sha256.h"
#include "refhost/report/html_text.h"
#include "refhost/report/page_script.h"
#include "refhost/report/page_style.h"

namespace cuopr::refhost {
namespace {

// The browser hashes the exact text between the tags. A space or newline added around the constant
// where it is written would make it refuse the style or the script.
std::string hash_source(std::string_view text) {
  const auto digest = sha256(text);
  return "'sha256-" + base64(digest.data(), digest.size()) + "'";
}

}  // namespace

std::string page_start(std::string_view title) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src " +
      hash_source(kPageStyle) + "; script-src " + hash_source(kPageScript) +
      "; img-src data:; form-action 'none'; base-uri 'none'\">\n<title>";
  // Only escaped, not respelt: a title with a database text in it must come in its shown form.
  append_html(out, title);
  out += "</title>\n<style>";
  out += kPageStyle;
  out += "</style>\n</head>\n<body>\n";
  return out;
}

// The script stands last because it looks up the page's elements as soon as it runs.
std::string page_end() { return std::string("<script>") + kPageScript + "</script>\n</body>\n</html>\n"; }

}  // namespace cuopr::refhost
