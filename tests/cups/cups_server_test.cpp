/*
 * Checks the private print server from outside, through libcups calls in this process and through
 * lp and lpstat run by RunTool. Each test builds its own CupsServer first, because the libcups
 * calls find the server through the environment its constructor sets. What was printed is then
 * read back from the queues' folders, after waiting, since jobs finish some time after they are
 * submitted.
 */
#include "tests/cups/cups_server.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using tests::CupsServer;

// A snapshot of the destination list, taken at construction and freed with the object; a later
// change of queues needs a new Dests.
struct Dests {
  cups_dest_t* list = nullptr;
  int count = 0;
  Dests() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &list); }
  ~Dests() { cupsFreeDests(count, list); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(list[i].name);
    return names;
  }
  std::string Default() const {
    // A null name asks for the default destination; the result points into list, and null (no
    // default) becomes an empty string.
    cups_dest_t* d = cupsGetDest(nullptr, nullptr, count, list);
    return d ? d->name : "";
  }
};

TEST(CupsServerTest, ListsBothQueuesWithRawAsDefault) {
  CupsServer cups;
  EXPECT_EQ(std::string(std::getenv("CUPS_SERVER")), cups.socketPath());
  EXPECT_EQ(std::string(std::getenv("HOME")), cups.home());
  Dests dests;
  EXPECT_EQ(dests.Names(), (std::vector<std::string>{"Halden_PDF", "Halden_Raw"}));
  EXPECT_EQ(dests.Default(), CupsServer::kRawQueue);
}

TEST(CupsServerTest, RawQueueKeepsJobBytes) {
  CupsServer cups;
  // The literal spells 15 bytes; the length of 16 takes in its terminating zero too, so the job
  // also proves that a NUL survives.
  const std::string job1("\x1b@line one\r\n\x0c\xae\xa1", 16);
  const std::string job2 = "second";
  int id1 = cupsCreateJob(CUPS_HTTP_DEFAULT, CupsServer::kRawQueue, "one", 0, nullptr);
  ASSERT_GT(id1, 0) << cupsLastErrorString();
  // The final 1 marks this as the job's last document; start, write and finish must follow in this
  // order on the same connection.
  ASSERT_EQ(
      cupsStartDocument(CUPS_HTTP_DEFAULT, CupsServer::kRawQueue, id1, "one", CUPS_FORMAT_RAW, 1),
      HTTP_STATUS_CONTINUE);
  ASSERT_EQ(cupsWriteRequestData(CUPS_HTTP_DEFAULT, job1.data(), job1.size()),
            HTTP_STATUS_CONTINUE);
  ASSERT_EQ(cupsFinishDocument(CUPS_HTTP_DEFAULT, CupsServer::kRawQueue), IPP_STATUS_OK);

  std::string out;
  ASSERT_EQ(cups.RunTool({"sh", "-c", "printf second | lp -d Halden_Raw -o raw"}, &out), 0) << out;
  EXPECT_EQ(cups.WaitForRawJobs(CupsServer::kRawQueue, 2), (std::vector<std::string>{job1, job2}));
}

TEST(CupsServerTest, PdfQueueWritesReadableText) {
  CupsServer cups;
  std::string out;
  // The doubled backslash leaves \n for the shell's printf to turn into a line break.
  ASSERT_EQ(
      cups.RunTool({"sh", "-c", "printf 'Hello from the test\\nsecond line\\n' | lp -d Halden_PDF"},
                   &out),
      0)
      << out;
  auto pdfs = cups.WaitForPdfFiles(CupsServer::kPdfQueue, 1);
  ASSERT_EQ(pdfs.size(), 1u);
  std::string text = CupsServer::PdfText(pdfs[0]);
  EXPECT_NE(text.find("Hello from the test"), std::string::npos) << text;
  EXPECT_NE(text.find("second line"), std::string::npos) << text;
}

TEST(CupsServerTest, EmptyServerHasNoPrinters) {
  CupsServer cups(CupsServer::Queues::None);
  Dests dests;
  EXPECT_EQ(dests.count, 0);
  std::string out;
  cups.RunTool({"lpstat", "-r"}, &out);
  EXPECT_EQ(out, "scheduler is running\n");
}

TEST(CupsServerTest, QueuesCanBeAddedRemovedAndMadeDefault) {
  CupsServer cups(CupsServer::Queues::None);
  cups.AddRawQueue("Second_Raw");
  cups.AddRawQueue("Third_Raw");
  cups.SetDefault("Third_Raw");
  {
    Dests dests;
    EXPECT_EQ(dests.Default(), "Third_Raw");
  }
  cups.RemoveQueue("Third_Raw");
  Dests dests;
  EXPECT_EQ(dests.Names(), std::vector<std::string>{"Second_Raw"});
}

TEST(CupsServerTest, StopsAndCleansUp) {
  std::string root, socket;
  // Read before the server exists, and copied, since changing the environment may invalidate the
  // pointer.
  const char* before = std::getenv("CUPS_SERVER");
  std::string saved = before ? before : "";
  {
    CupsServer cups;
    root = cups.root();
    socket = cups.socketPath();
  }
  EXPECT_NE(access(root.c_str(), F_OK), 0);
  const char* after = std::getenv("CUPS_SERVER");
  EXPECT_EQ(after ? std::string(after) : "", saved);
}

}  // namespace
