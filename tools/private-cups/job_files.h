// The demonstration's print jobs as files for the user: each job of the
// queue is kept exactly as the program sent it (a PDF from font printing
// stays the PDF Qt wrote, with its fonts, text and title), named after the
// job's title in UTF-8, readable by its owner only.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace privatecups {

// True for the bytes of a PDF document.
bool IsPdf(std::string_view bytes);

// "<title>-<job>.pdf" for a job whose bytes are a PDF, "<title>-<job>.prn"
// for other (raw printer) bytes. The title stays as it is (UTF-8) except
// for '/', control characters and a leading '.', which become '_'; it is cut
// to at most 120 bytes on a character boundary; an empty one is "job".
std::string JobFileName(std::string_view title, int job, bool pdf);

// Writes `bytes` to `path`, a new file (an existing one, or a link in its
// place, is not touched) of mode 0600, owned by `owner`:`group` unless
// those are -1. False, with nothing left behind and errno set, when that
// fails.
bool SaveJobFile(const std::string& path, const std::string& bytes, uid_t owner, gid_t group);

}  // namespace privatecups
