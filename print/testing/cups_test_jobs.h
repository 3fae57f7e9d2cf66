// Test helper: the jobs waiting on a stopped queue of the test CUPS server,
// with the attributes the terminal sets.
#pragma once

#include <cups/cups.h>

#include <string>
#include <vector>

namespace print::testing {

struct PendingJob {
  std::string name;
  int copies = 0;
  int orientation = 0;  // 3 portrait, 4 landscape, 0 not given
};

inline std::vector<PendingJob> PendingJobs(const std::string& queue) {
  std::vector<PendingJob> out;
  cups_job_t* jobs = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
  for (int i = 0; i < n; ++i) {
    PendingJob job;
    job.name = jobs[i].title ? jobs[i].title : "";
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(jobs[i].id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (ipp_attribute_t* a = ippFindAttribute(response, "copies", IPP_TAG_INTEGER))
      job.copies = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(response, "orientation-requested", IPP_TAG_ENUM))
      job.orientation = ippGetInteger(a, 0);
    ippDelete(response);
    out.push_back(job);
  }
  cupsFreeJobs(n, jobs);
  return out;
}

}  // namespace print::testing
