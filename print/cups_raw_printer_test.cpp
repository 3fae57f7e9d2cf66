// Raw jobs on a private CUPS server.
#include <gtest/gtest.h>

#include <string>

#include "print/raw_printer.h"
#include "print/testing/cups_test_jobs.h"
#include "tests/cups/cups_server.h"
#include "tests/file_size_limit.h"

namespace print {
namespace {

using tests::CupsServer;

// ASSERT_TRUE leaves only this helper, so a test goes on after a failed write.
void Send(RawPrinter& p, const std::string& bytes) {
  ASSERT_TRUE(p.Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

using testing::PendingJobs;

// Stops the queue first, so the job stays pending while its attributes are read, then starts it
// again to compare the printed bytes.
TEST(CupsRawPrinterTest, JobHoldsExactlyTheBytesWithCopiesAndOrientation) {
  CupsServer cups;
  ASSERT_EQ(cups.RunTool({"cupsdisable", CupsServer::kRawQueue}), 0);
  auto printer = MakeCupsRawPrinter();
  ASSERT_TRUE(printer->Open("halden_raw")) << "queue names compare without regard to case";
  ASSERT_TRUE(printer->StartDocument("Счёт 12", 3, true));
  // The explicit length keeps the leading NUL, at which a plain C string would end.
  Send(*printer, std::string("\x00\x01\xff\x1b@", 5));
  Send(*printer, "Total\r\n12\x0c");
  ASSERT_TRUE(printer->EndDocument());
  printer->Close();

  auto pending = PendingJobs(CupsServer::kRawQueue);
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].name, "Счёт 12");
  EXPECT_EQ(pending[0].copies, 3);
  // 4 is IPP's landscape value, from the `true` given to StartDocument.
  EXPECT_EQ(pending[0].orientation, 4);

  ASSERT_EQ(cups.RunTool({"cupsenable", CupsServer::kRawQueue}), 0);
  auto jobs = cups.WaitForRawJobs(CupsServer::kRawQueue, 1);
  ASSERT_EQ(jobs.size(), 1u);
  // 5 bytes from the first Send and 10 from the second, joined without a gap.
  EXPECT_EQ(jobs[0], std::string("\x00\x01\xff\x1b@Total\r\n12\x0c", 15));
}

TEST(CupsRawPrinterTest, MissingOrRefusingQueues) {
  CupsServer cups;
  auto printer = MakeCupsRawPrinter();
  EXPECT_FALSE(printer->Open("No_Such_Queue"));
  // The failed Open left no queue name, so no document can start.
  EXPECT_FALSE(printer->StartDocument("x", 1, false));

  // Must come before Open, which reads the accepting state once; StartDocument only looks at the
  // stored answer.
  ASSERT_EQ(cups.RunTool({"cupsreject", CupsServer::kRawQueue}), 0);
  ASSERT_TRUE(printer->Open(CupsServer::kRawQueue));
  EXPECT_FALSE(printer->StartDocument("x", 1, false)) << "a queue that takes no jobs";
  printer->Close();

  // A document dropped by Close never reaches the queue; an empty one
  // prints nothing.
  ASSERT_EQ(cups.RunTool({"cupsaccept", CupsServer::kRawQueue}), 0);
  ASSERT_TRUE(printer->Open(CupsServer::kRawQueue));
  ASSERT_TRUE(printer->StartDocument("dropped", 1, false));
  Send(*printer, "lost");
  printer->Close();
  // Close cleared the queue name, so it has to be opened again.
  ASSERT_TRUE(printer->Open(CupsServer::kRawQueue));
  ASSERT_TRUE(printer->StartDocument("empty", 1, false));
  EXPECT_TRUE(printer->EndDocument());
  // EndDocument keeps the queue, so the next document needs no new Open.
  ASSERT_TRUE(printer->StartDocument("kept", 1, false));
  Send(*printer, "kept");
  EXPECT_TRUE(printer->EndDocument());
  EXPECT_EQ(cups.WaitForRawJobs(CupsServer::kRawQueue, 1), std::vector<std::string>{"kept"});
}

// Two pages fill 32 KiB of the 40 KiB limit; the third gets 8 KiB in and fails, which ends the
// loop before a fourth.
TEST(CupsRawPrinterTest, DocumentThatDoesNotFitOnTheDiskIsDroppedWhole) {
  CupsServer cups;
  auto printer = MakeCupsRawPrinter();
  ASSERT_TRUE(printer->Open(CupsServer::kRawQueue));
  ASSERT_TRUE(printer->StartDocument("too big", 1, false));
  const std::string page(16 * 1024, 'x');
  {
    tests::ScopedFileSizeLimit full(40 * 1024);
    bool written = true;
    for (int i = 0; i < 4 && written; ++i)
      written = printer->Write(reinterpret_cast<const unsigned char*>(page.data()), page.size());
    EXPECT_FALSE(written) << "the spool file cannot hold the document";
  }
  // The printer remembers the short write, so this fails without submitting the 40 KiB already
  // spooled.
  EXPECT_FALSE(printer->EndDocument()) << "half a document must not print";
  // Starting a document closes the old spool file and clears the failure mark, so the same printer
  // can be used again.
  ASSERT_TRUE(printer->StartDocument("kept", 1, false));
  Send(*printer, "kept");
  EXPECT_TRUE(printer->EndDocument());
  EXPECT_EQ(cups.WaitForRawJobs(CupsServer::kRawQueue, 1), std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace print
