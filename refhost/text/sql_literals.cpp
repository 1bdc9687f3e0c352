/*
 * Walks the statement once, copying it to out.text, while each quoted literal goes to out.literals
 * and leaves a ? in its place. A character that could give a quote or a ? another meaning ends the
 * walk with false, and out then holds a partial result that must not be used.
 */
#include "refhost/text/sql_literals.h"

#include <cctype>

namespace cuopr::refhost {

bool lift_string_literals(std::string_view s, LiftedStatement& out) {
  out.text.clear();
  std::size_t used = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    switch (c) {
      case '\'': {
        // A literal 'x' standing after a letter or digit would be a blob (x'..') or part of a
        // word: not ours to take apart.
        if (i > 0 && (std::isalnum(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '_')) return false;
        // Slots left from an earlier call are reused with their capacity; the resize at the end
        // drops those beyond used.
        if (used == out.literals.size()) out.literals.emplace_back();
        std::string& value = out.literals[used++];
        value.clear();
        std::size_t j = i + 1;
        for (;; ++j) {
          if (j >= s.size()) return false;  // unterminated
          if (s[j] == '\'') {
            // A doubled quote is one quote of the value: 'it''s' gives it's.
            if (j + 1 < s.size() && s[j + 1] == '\'') {
              value.push_back('\'');
              ++j;
              continue;
            }
            break;
          }
          if (s[j] == '\0') return false;
          value.push_back(s[j]);
        }
        out.text.push_back('?');
        // j is at the closing quote, and the loop's ++i steps past it.
        i = j;
        break;
      }
      case '"':
      case '`':
      case '[':
      case '?':
      case ':':
      case '@':
      case '$':
      case '#':
      case '\0': return false;
      case '-':
        if (i + 1 < s.size() && s[i + 1] == '-') return false;
        out.text.push_back(c);
        break;
      case '/':
        if (i + 1 < s.size() && s[i + 1] == '*') return false;
        out.text.push_back(c);
        break;
      default: out.text.push_back(c);
    }
  }
  out.literals.resize(used);
  return true;
}

std::optional<LiftedStatement> lift_string_literals(std::string_view statement) {
  LiftedStatement out;
  if (!lift_string_literals(statement, out)) return std::nullopt;
  return out;
}

}  // namespace cuopr::refhost
