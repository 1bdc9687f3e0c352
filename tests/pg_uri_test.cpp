// postgresql:// URIs read by the host: the parameters that libpq would take from each, and a
// refusal that shows no password for each that is malformed.
#include "refhost/store/postgres/pg_uri.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refhost/store/store.h"

namespace cuopr::refhost {
namespace {

std::string text_of(const std::vector<PgKeyword>& keywords) {
  std::string text;
  for (const auto& k : keywords) text += k.name + "=" + k.value + ";";
  return text;
}

TEST(PgUri, ReadsTheParametersThatLibpqTakesFromEachUri) {
  const std::pair<std::string, std::string> cases[] = {
      {"postgresql://", ""},
      {"postgres://db.example/pay", "host=db.example;dbname=pay;"},
      {"postgresql://cuopr@db.example:5432/payroll", "user=cuopr;host=db.example;port=5432;dbname=payroll;"},
      {"postgresql://cuopr:pw@localhost/pay", "user=cuopr;password=pw;host=localhost;dbname=pay;"},
      {"postgresql://u:p%40s%2Fs%3Fw@h/d", "user=u;password=p@s/s?w;host=h;dbname=d;"},
      {"postgresql://u:a?b:c@h/d", "user=u;password=a?b:c;host=h;dbname=d;"},
      {"postgresql://[::1]:5433/pay", "host=::1;port=5433;dbname=pay;"},
      {"postgresql://h1:5432,[fe80::1],h3:7/pay", "host=h1,fe80::1,h3;port=5432,,7;dbname=pay;"},
      {"postgresql:///pay?host=%2Fvar%2Frun%2Fpostgresql", "dbname=pay;host=/var/run/postgresql;"},
      {"postgresql://h/pay?sslmode=verify-full&application_name=a%20b",
       "host=h;dbname=pay;sslmode=verify-full;application_name=a b;"},
      {"postgresql://h?ssl=true", "host=h;sslmode=require;"},
      {"postgresql://h/pay?application_name=a@b", "host=h;dbname=pay;application_name=a@b;"},
      {"postgresql://h/pa%20y", "host=h;dbname=pa y;"},
      {"postgresql://:@h/", "host=h;"},
  };
  for (const auto& [uri, keywords] : cases) {
    std::string read;
    try {
      read = text_of(uri_keywords(uri));
    } catch (const PgUriRefused& e) {
      read = std::string("refused: ") + e.what();
    }
    EXPECT_EQ(read, keywords) << uri;
  }
}

// Each password holds "Hid" and "den9" around what makes it malformed; neither may show.
TEST(PgUri, AMalformedUriIsRefusedShowingNoPassword) {
  const std::pair<std::string, std::string> cases[] = {
      {"postgresql://u:Hid_den9@[::1:5432/pay",
       "an IPv6 host in postgresql://u:***@[::1:5432/pay without its closing ']'"},
      {"postgresql://u:Hid_den9@[]/pay", "an empty IPv6 host"},
      {"postgresql://u:Hid_den9@[::1]x/pay", "a character after the IPv6 host"},
      {"postgresql://u:Hid%zzden9@h/pay", "a '%' in the password of postgresql://u:***@h/pay"},
      {"postgresql://u:Hid%4xden9@h/pay", "a '%' in the password"},
      {"postgresql://u:Hid%gden9@h/pay", "a '%' in the password"},
      {"postgresql://u:Hidden9%@h/pay", "a '%' in the password"},
      {"postgresql://u:Hid%00den9@h/pay", "%00 in the password of postgresql://u:***@h/pay"},
      {"postgresql://u%00:Hid_den9@h/pay", "%00 in the user name"},
      {"postgresql://u:Hid/den9@h/pay", "an '@' in the host or database name of postgresql://***@h/pay"},
      {"postgresql://u:Hid@den9@h/pay", "an '@' in the host or database name of postgresql://***@h/pay"},
      {"postgresql://u:Hid?den9@h/pay?x", "a parameter in postgresql://u:***@h/pay?*** without '='"},
      {"postgresql://u:Hid_den9@h:54x2/pay", "a port in postgresql://u:***@h:54x2/pay that is not a number"},
      {"postgresql://h/pay?password=Hid_den9&x", "a parameter in postgresql://h/pay?password=***&*** without '='"},
      {"postgresql://h/pay?password=Hid=den9", "with a second '='"},
      {"postgresql://h/pay?sslpassword=Hid%0zden9", "a '%' in the value of a parameter"},
      {"postgresql://h/pay?password:Hid_den9", "without '='"},
      {"postgresql://u:Hid_den9@h/pay?ssl=yes",
       "the parameter ssl of postgresql://u:***@h/pay?ssl=yes is not \"true\""},
  };
  for (const auto& [uri, message] : cases) {
    try {
      uri_keywords(uri);
      ADD_FAILURE() << uri << " was read";
    } catch (const PgUriRefused& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(message), std::string::npos) << uri << ": " << what;
      EXPECT_EQ(what.find("Hid"), std::string::npos) << what;
      EXPECT_EQ(what.find("den9"), std::string::npos) << what;
    }
    const std::string shown = shown_location(uri);
    EXPECT_EQ(shown.find("Hid"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("den9"), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace cuopr::refhost
