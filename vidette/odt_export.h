// Export of the text into a word-processor document: an OpenDocument text
// with the style's font face, size, bold, italic and underline.
#pragma once

#include <QString>

#include "vidette/text_pages.h"

namespace vidette {

// Writes the text to path. A line that holds the page-break character
// starts a new page there (a line of the break character alone leaves no
// line of its own); control characters that a document cannot hold are
// left out, TABs kept. Throws std::runtime_error when the file cannot be
// written.
void WriteOdt(const TextPages& text, const QString& path);

// A new private folder under the temporary directory for an exported
// document (with trailing '/'). Throws std::runtime_error on failure.
QString NewExportFolder();

}  // namespace vidette
