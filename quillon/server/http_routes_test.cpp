/*
 * Checks the routing of request targets, the reading of Accept-Encoding, the escaping of log text
 * and the parsing of the server's arguments, all by plain calls with no server running. The
 * routing tables go through one helper that flattens a route into a status, a reason, a report
 * name and a format, so that a row can hold the expected values.
 */
#include <gtest/gtest.h>

#include "quillon/common/report_protocol.h"
#include "quillon/server/http_routes.h"
#include "quillon/server/server_args.h"

namespace quillon {
namespace {

// A refused or health route leaves the format at 0, whatever the route itself holds.
struct Routed {
  int status;
  std::string reason;
  std::string report;
  int format = 0;
};

// The status a route leads to: 200 for a report, the refusal's otherwise.
Routed Route(const std::string& target, const std::string& method = "GET") {
  // The qualified name is needed: inside this namespace plain Route means the helper function.
  const quillon::Route r = RouteRequest(method, target);
  if (r.kind == quillon::Route::Kind::Report) return {200, {}, r.report, r.format};
  // The parentheses set the health check apart from a report called health.
  if (r.kind == quillon::Route::Kind::Health) return {200, {}, "(health)"};
  return {r.refusal.status, r.refusal.body, {}};
}

TEST(ServerRoutes, OnlyPlainReportNamesReachTheFolder) {
  struct Case {
    const char* target;
    int status;
    const char* report;
  };
  // The rows with %00 and %zz fail while decoding; the other 400 rows decode and then fail the
  // name check. The second row shows that the query is cut off before that check and that an
  // unknown parameter changes nothing.
  for (const Case& c :
       {Case{"/reports/orders", 200, "orders"},
        Case{"/reports/orders-2024.v1?x=1", 200, "orders-2024.v1"},
        Case{"/reports/%6Frders", 200, "orders"}, Case{"/reports/../etc/passwd", 400, ""},
        Case{"/reports/%2e%2e%2fetc", 400, ""}, Case{"/reports/a/b", 400, ""},
        Case{"/reports/.hidden", 400, ""}, Case{"/reports/", 400, ""},
        Case{"/reports/a%00b", 400, ""}, Case{"/reports/a%zz", 400, ""},
        Case{"/reports/отчёт", 400, ""}, Case{"/other", 404, ""}, Case{"/reports/a\\b", 400, ""}}) {
    const Routed r = Route(c.target);
    EXPECT_EQ(r.status, c.status) << c.target;
    EXPECT_EQ(r.report, c.report) << c.target;
    if (c.status != 200) {
      EXPECT_FALSE(r.reason.empty()) << c.target;
    }
  }
  // The target is a good one, so only the method can cause the refusal.
  EXPECT_EQ(Route("/reports/orders", "POST").status, 405);
}

TEST(ServerRoutes, FormsOfTargetsFormatsAndMethods) {
  struct Case {
    const char* method;
    std::string target;
    int status;
    const char* report;
    int format;
  };
  for (const Case& c :
       {Case{"GET", "http://127.0.0.1:8080/reports/orders", 200, "orders", 0},
        Case{"GET", "HTTP://host/reports/orders?format=xlsx", 200, "orders", 2},
        Case{"GET", "/reports/orders?x=1&format=rtf", 200, "orders", 3},
        Case{"GET", "/reports/orders?format=html", 200, "orders", 1},
        Case{"GET", "/reports/orders?format=pdf", 200, "orders", 0},
        Case{"GET", "/reports/orders?format=doc", 400, "", 0},
        Case{"GET", "/health", 200, "(health)", 0}, Case{"GET", "http://host", 404, "", 0},
        Case{"GET", "*", 400, "", 0},
        Case{"GET", "/reports/" + std::string(kMaxRequestTarget, 'a'), 414, "", 0},
        Case{"POST", "/reports/orders", 405, "", 0}, Case{"HEAD", "/health", 405, "", 0}}) {
    const Routed r = Route(c.target, c.method);
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.target;
    EXPECT_EQ(r.report, c.report) << c.target;
    EXPECT_EQ(r.format, c.format) << c.target;
  }
  const quillon::Route post = RouteRequest("POST", "/reports/orders");
  ASSERT_EQ(post.refusal.headers.size(), 1u);
  EXPECT_EQ(post.refusal.headers[0], (std::pair<std::string, std::string>{"Allow", "GET"}));
  EXPECT_EQ(post.refusal.contentType, "text/plain; charset=utf-8");
}

TEST(ServerRoutes, GzipIsSeenInAcceptEncoding) {
  // "GZIP" is found in the first value at offset 9, past "deflate, "; the last two are shorter
  // than four bytes, so the search never begins.
  for (const auto& [value, gzip] :
       std::vector<std::pair<std::string, bool>>{{"deflate, GZIP", true},
                                                 {"gzip;q=1.0", true},
                                                 {"deflate", false},
                                                 {"", false},
                                                 {"gzi", false}})
    EXPECT_EQ(AcceptsGzip(value), gzip) << value;
}

TEST(ServerLog, ControlsAndEscapesCannotForgeLines) {
  // The bytes after the escape character, "[2J", are printable and stay; without the escape
  // character they are plain text to a terminal.
  EXPECT_EQ(EscapeForLog("/reports/a\nb\x1b[2J\r\\ ok\xd0"),
            "/reports/a\\x0Ab\\x1B[2J\\x0D\\\\ ok\\xD0");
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
  // The brackets around an IPv6 address are removed, and 0 is valid for the port and the queue,
  // unlike the 0 for workers further down.
  a = ParseServerArgs({"--listen",
                       "[::1]:0",
                       "--workers",
                       "3",
                       "--queue",
                       "0",
                       "--render-timeout",
                       "5",
                       "--reports-per-worker",
                       "1",
                       "--worker-memory",
                       "256",
                       "--cold-start",
                       "--max-connections",
                       "10",
                       "--max-per-address",
                       "2",
                       "--idle-timeout",
                       "4",
                       "--threads",
                       "1"},
                      error);
  ASSERT_TRUE(a) << error;
  EXPECT_EQ(a->address, "::1");
  EXPECT_EQ(a->port, 0);
  EXPECT_EQ(a->workers, 3);
  EXPECT_EQ(a->queue, 0);
  EXPECT_EQ(a->renderTimeout, 5);
  EXPECT_EQ(a->reportsPerWorker, 1);
  EXPECT_EQ(a->workerMemoryMb, 256);
  EXPECT_TRUE(a->coldStart);
  EXPECT_EQ(a->connections, 10);
  EXPECT_EQ(a->perAddress, 2);
  EXPECT_EQ(a->idleTimeout, 4);
  EXPECT_EQ(a->threads, 1);
  // Covers a listen value without a port or a host, a port above 65535, options with nothing after
  // them, and values that are out of range or not numbers.
  for (std::vector<std::string> bad : {std::vector<std::string>{"--listen", "host"},
                                       {"--listen", ":80"},
                                       {"--listen", "h:99999"},
                                       {"--port"},
                                       {"--listen"},
                                       {"--workers", "0"},
                                       {"--workers", "-1"},
                                       {"--workers", "x"},
                                       {"--workers"},
                                       {"--queue", "12345678"},
                                       {"--render-timeout", "0"},
                                       {"--threads", "65"}})
    EXPECT_FALSE(ParseServerArgs(bad, error)) << bad[0] << " " << (bad.size() > 1 ? bad[1] : "");
}

}  // namespace
}  // namespace quillon
