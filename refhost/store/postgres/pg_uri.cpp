#include "refhost/store/postgres/pg_uri.h"

#include <optional>

namespace cuopr::refhost {
namespace {

// Zero means that the text starts with neither scheme.
std::size_t scheme_length(std::string_view uri) {
  for (std::string_view scheme : {"postgresql://", "postgres://"})
    if (uri.starts_with(scheme)) return scheme.size();
  return 0;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text with its %XX escapes decoded; `what` names the part for a fault, never its text.
std::string decoded(std::string_view text, const char* what, std::string_view uri) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // A digit beyond the end of the text counts as -1, so a trailing "%4" is refused just as "%zz"
    // is.
    const int high = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
    if (high < 0 || low < 0)
      throw PgUriRefused("a '%' in the " + std::string(what) + " of " + masked_uri(uri) +
                         " that is not followed by two hexadecimal digits (a '%' itself is written %25)");
    if (high == 0 && low == 0)
      throw PgUriRefused("%00 in the " + std::string(what) + " of " + masked_uri(uri) +
                         ": no parameter of a connection may hold a NUL");
    // For "%40" this is 4 * 16 + 0 = 64, the '@'. The loop's own increment then steps past the '%'
    // and the line below past the two digits.
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

// Looks at the raw part, before decoding, so that an '@' written as %40 passes.
void refuse_at_sign(std::string_view part, const char* what, std::string_view uri) {
  if (part.find('@') != std::string_view::npos)
    throw PgUriRefused("an '@' in the " + std::string(what) + " of " + masked_uri(uri) +
                       ": a user name or password that holds '@', '/' or '?' is written with %40, %2F, %3F");
}

// Every parameter whose name holds "password", or that has no '=', as name=*** or ***.
std::string masked_parameters(std::string_view query) {
  // For example, "sslmode=require&password=x&abc" becomes "sslmode=require&password=***&***".
  // Separators are kept, also around empty parameters.
  std::string out;
  for (bool first = true;; first = false) {
    const std::size_t amp = query.find('&');
    const std::string_view parameter = query.substr(0, amp);
    if (!first) out += '&';
    const std::size_t equals = parameter.find('=');
    if (equals == std::string_view::npos)
      out += parameter.empty() ? "" : "***";
    else if (parameter.substr(0, equals).find("password") != std::string_view::npos)
      out += std::string(parameter.substr(0, equals)) + "=***";
    else
      out += parameter;
    if (amp == std::string_view::npos) break;
    query = query.substr(amp + 1);
  }
  return out;
}

}  // namespace

std::string masked_uri(std::string_view uri) {
  const std::size_t start = scheme_length(uri);
  if (start == 0) return std::string(uri);
  std::string shown(uri.substr(0, start));
  std::string_view rest = uri.substr(start);
  // The user information as libpq finds it: up to the first '@', when no '/' comes before.
  const std::size_t first = rest.find_first_of("@/");
  if (first != std::string_view::npos && rest[first] == '@') {
    const std::string_view user_info = rest.substr(0, first);
    const std::size_t colon = user_info.find(':');
    // Without a colon the user information is a user name alone and is shown; with one, everything
    // after the first colon is masked.
    shown +=
        colon == std::string_view::npos ? std::string(user_info) : std::string(user_info.substr(0, colon)) + ":***";
    shown += '@';
    rest = rest.substr(first + 1);
  }
  // An '@' after it: a password with a character that ends it for libpq, unescaped.
  if (const std::size_t last = rest.rfind('@'); last != std::string_view::npos) {
    shown = std::string(uri.substr(0, start)) + "***@";
    rest = rest.substr(last + 1);
  }
  const std::size_t query = rest.find('?');
  shown += rest.substr(0, query);
  if (query != std::string_view::npos) shown += "?" + masked_parameters(rest.substr(query + 1));
  return shown;
}

// An empty part yields no keyword, which leaves libpq to its own default for it. Parameters after
// '?' are added last, so they override the same keyword from the front of the URI.
std::vector<PgKeyword> uri_keywords(std::string_view uri) {
  const std::size_t start = scheme_length(uri);
  if (start == 0) throw PgUriRefused(masked_uri(uri) + " is no postgresql:// URI");
  std::vector<PgKeyword> keywords;
  std::string_view rest = uri.substr(start);

  // The same rule as in masked_uri: an '@' ends the user information only if no '/' precedes it.
  // The two must stay alike, or a message could show what is parsed here as a password.
  const std::size_t first = rest.find_first_of("@/");
  if (first != std::string_view::npos && rest[first] == '@') {
    const std::string_view user_info = rest.substr(0, first);
    // The first colon separates, so a password may itself hold unescaped colons.
    const std::size_t colon = user_info.find(':');
    const std::string user = decoded(user_info.substr(0, colon), "user name", uri);
    if (!user.empty()) keywords.push_back({"user", user});
    if (colon != std::string_view::npos) {
      const std::string password = decoded(user_info.substr(colon + 1), "password", uri);
      if (!password.empty()) keywords.push_back({"password", password});
    }
    rest = rest.substr(first + 1);
  }

  // An '@' left before the parameters: libpq would take part of the user information for a
  // host, a port or the database name.
  refuse_at_sign(rest.substr(0, rest.find('?')), "host or database name", uri);

  // Hosts and ports, separated by commas; an IPv6 address in brackets.
  std::string hosts, ports;
  // The delimiter that stopped the last part, or '\0' at the end of the text; it decides which
  // part is read next.
  char ended_by = '\0';
  std::size_t i = 0;
  // A comma goes into both lists for each further host, so the n-th port belongs to the n-th host:
  // "a:1,b,c:3" gives the hosts "a,b,c" and the ports "1,,3".
  for (bool more = true; more;) {
    std::string_view host;
    if (i < rest.size() && rest[i] == '[') {
      const std::size_t close = rest.find(']', i);
      if (close == std::string_view::npos)
        throw PgUriRefused("an IPv6 host in " + masked_uri(uri) + " without its closing ']'");
      if (close == i + 1) throw PgUriRefused("an empty IPv6 host in " + masked_uri(uri));
      // The brackets are dropped and the colons inside them do not end the host: "[::1]:5432"
      // gives the host "::1" and the port "5432".
      host = rest.substr(i + 1, close - i - 1);
      i = close + 1;
      if (i < rest.size() && std::string_view(":/?,").find(rest[i]) == std::string_view::npos)
        throw PgUriRefused("a character after the IPv6 host of " + masked_uri(uri) +
                           " that is none of ':', '/', '?' or ','");
    } else {
      // The search returns npos when no delimiter follows; the minimum turns that into the end of
      // the text.
      const std::size_t end = std::min(rest.find_first_of(":/?,", i), rest.size());
      host = rest.substr(i, end - i);
      i = end;
    }
    refuse_at_sign(host, "host", uri);
    hosts += decoded(host, "host", uri);
    ended_by = i < rest.size() ? rest[i] : '\0';
    // The port runs to the next '/', '?' or ','. A second colon is therefore part of it and fails
    // the digit test, while an empty port passes.
    if (ended_by == ':') {
      const std::size_t end = std::min(rest.find_first_of("/?,", i + 1), rest.size());
      const std::string port = decoded(rest.substr(i + 1, end - i - 1), "port", uri);
      if (port.find_first_not_of("0123456789") != std::string::npos)
        throw PgUriRefused("a port in " + masked_uri(uri) + " that is not a number");
      ports += port;
      i = end;
      ended_by = i < rest.size() ? rest[i] : '\0';
    }
    more = ended_by == ',';
    if (more) {
      hosts += ',';
      ports += ',';
      ++i;
    }
  }
  if (!hosts.empty()) keywords.push_back({"host", hosts});
  if (!ports.empty()) keywords.push_back({"port", ports});

  // The host loop ends only at '/', '?' or the end of the text, so a name is read only after a
  // '/'. It runs to the '?', and a further '/' belongs to it.
  if (ended_by == '/') {
    const std::size_t end = std::min(rest.find('?', i + 1), rest.size());
    const std::string_view name = rest.substr(i + 1, end - i - 1);
    refuse_at_sign(name, "database name", uri);
    const std::string dbname = decoded(name, "database name", uri);
    if (!dbname.empty()) keywords.push_back({"dbname", dbname});
    i = end;
    ended_by = i < rest.size() ? rest[i] : '\0';
  }
  if (ended_by == '?') {
    std::string_view query = rest.substr(i + 1);
    // Runs at least once, so a '?' with nothing after it, or a trailing '&', is refused as a
    // parameter without '='.
    for (;;) {
      const std::size_t amp = query.find('&');
      const std::string_view parameter = query.substr(0, amp);
      const std::size_t equals = parameter.find('=');
      if (equals == std::string_view::npos)
        throw PgUriRefused("a parameter in " + masked_uri(uri) + " without '=' (name=value)");
      if (parameter.find('=', equals + 1) != std::string_view::npos)
        throw PgUriRefused("a parameter in " + masked_uri(uri) + " with a second '=' (written %3D in a value)");
      // Decoded only after the split at '&' and '=', so %26 and %3D in a value arrive as plain
      // characters.
      std::string name = decoded(parameter.substr(0, equals), "name of a parameter", uri);
      std::string value = decoded(parameter.substr(equals + 1), "value of a parameter", uri);
      if (name == "ssl") {
        if (value != "true") throw PgUriRefused("the parameter ssl of " + masked_uri(uri) + " is not \"true\"");
        name = "sslmode";
        value = "require";
      }
      keywords.push_back({std::move(name), std::move(value)});
      if (amp == std::string_view::npos) break;
      query = query.substr(amp + 1);
    }
  }
  return keywords;
}

}  // namespace cuopr::refhost
