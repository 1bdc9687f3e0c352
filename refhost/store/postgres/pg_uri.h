// A postgresql:// URI, read by the host itself into the connection parameters that it stands
// for, so that libpq never sees the URI and can echo none of it (its parse errors quote the
// whole URI, password and all). The parameters are those that libpq takes from a URI:
// postgresql://[user[:password]@][host][:port][,host[:port]...][/dbname][?name=value&...], the
// user, password, hosts, ports, database name and parameters percent-decoded, an IPv6 host in
// brackets, "ssl=true" as "sslmode=require". Read more strictly than libpq reads it: a
// '%' must be followed by two hexadecimal digits and no escape may stand for a NUL, a port is
// digits, and an '@' in a host or the database name (where libpq would take part of a password
// that holds '/' for a host) must be written %40.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cuopr::refhost {

struct PgKeyword {
  std::string name, value;
};

// Says what is wrong with the URI, showing it only as masked_uri shows it.
class PgUriRefused : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The parameters, in the order libpq would set them (a later one of a name wins). Throws
// PgUriRefused.
std::vector<PgKeyword> uri_keywords(std::string_view uri);

// The URI with every part that may hold a password as "***": the password of the user
// information, every parameter whose name holds "password", every parameter without '=', and,
// when an '@' follows the user information (a password holding '@', '/' or '?' not escaped),
// everything before the last '@'. Any text, well formed or not, shows no password.
std::string masked_uri(std::string_view uri);

}  // namespace cuopr::refhost
