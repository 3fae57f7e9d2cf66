/*
 * Checks request parsing, routing, response heads and the server's command line as plain function
 * calls, without a socket or a report folder. Route() chains the parser and the router as the
 * server does, so the route tests cover both.
 */
#include <gtest/gtest.h>

#include "quillon/server/http_request.h"
#include "quillon/server/server_args.h"

namespace quillon {
namespace {

ReportRoute Route(const std::string& target, const std::string& method = "GET") {
  const auto r = ParseRequestHead(method + " " + target + " HTTP/1.1\r\nHost: x\r\n");
  // The status -1 is not an HTTP status, so a head that failed to parse cannot pass for a routing
  // answer.
  return r ? RouteRequest(*r) : ReportRoute{-1, "unparsed", {}};
}

TEST(ServerRoutes, OnlyPlainReportNamesReachTheFolder) {
  struct Case { const char* target; int status; const char* report; };
  // "%6F" decodes to "o", so the third case yields the same report as the first; the escaped and
  // plain forms of ".." must both be refused.
  for (const Case& c : {Case{"/reports/orders", 200, "orders"}, Case{"/reports/orders-2024.v1?x=1", 200, "orders-2024.v1"},
                        Case{"/reports/%6Frders", 200, "orders"}, Case{"/reports/../etc/passwd", 400, ""},
                        Case{"/reports/%2e%2e%2fetc", 400, ""}, Case{"/reports/a/b", 400, ""},
                        Case{"/reports/.hidden", 400, ""}, Case{"/reports/", 400, ""}, Case{"/reports/a%00b", 400, ""},
                        Case{"/reports/a%zz", 400, ""}, Case{"/reports/отчёт", 400, ""}, Case{"/other", 404, ""},
                        Case{"/reports/a\\b", 400, ""}}) {
    const ReportRoute r = Route(c.target);
    EXPECT_EQ(r.status, c.status) << c.target;
    EXPECT_EQ(r.report, c.report) << c.target;
    if (c.status != 200) {
      EXPECT_FALSE(r.reason.empty()) << c.target;
    }
  }
  EXPECT_EQ(Route("/reports/orders", "POST").status, 405);
}

TEST(ServerRoutes, MalformedHeadsAreRefused) {
  // In turn: no protocol, no target, a header line without a colon, and a protocol other than
  // HTTP/1.
  for (const char* head : {"GET /reports/a\r\n", "GET\r\n", "GET /x HTTP/1.1\r\nno colon\r\n", "GET /x FTP/1\r\n"})
    EXPECT_FALSE(ParseRequestHead(head)) << head;
  // Capitals in both the header name and "GZIP" show that neither comparison depends on case.
  const auto r = ParseRequestHead("GET /x HTTP/1.1\r\nAccept-Encoding: deflate, GZIP\r\n");
  ASSERT_TRUE(r);
  EXPECT_TRUE(AcceptsGzip(*r));
}

TEST(ServerArgs, DefaultsAndErrors) {
  std::string error;
  auto a = ParseServerArgs({}, error);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->address, "127.0.0.1");
  EXPECT_EQ(a->port, 8080);
  EXPECT_EQ(a->reports, ".");
  a = ParseServerArgs({"--listen", "0.0.0.0:9000", "--reports", "/srv/r"}, error);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->address, "0.0.0.0");
  EXPECT_EQ(a->port, 9000);
  EXPECT_EQ(a->reports, "/srv/r");
  EXPECT_TRUE(ParseServerArgs({"--help"}, error)->help);
  // A host without a port, a port without a host, a port above 65535, then options given without a
  // value.
  for (std::vector<std::string> bad : {std::vector<std::string>{"--listen", "host"}, {"--listen", ":80"},
                                       {"--listen", "h:99999"}, {"--port"}, {"--listen"}})
    EXPECT_FALSE(ParseServerArgs(bad, error)) << bad[0];
}

TEST(ServerResponses, HeadHasLengthAndExtraHeaders) {
  EXPECT_EQ(ResponseHead(404, "text/plain", 5, {{"X-A", "1"}}),
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 5\r\nConnection: close\r\n"
            "Server: quillon-server\r\nX-A: 1\r\n\r\n");
}

}  // namespace
}  // namespace quillon
