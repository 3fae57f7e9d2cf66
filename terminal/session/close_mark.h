// The close mark the session gives the main window when the program is to
// end without the close question (the server ended the session, start-up
// failed). The session core and every window know it.
#pragma once

namespace terminal::session {

// Close mark of the main window that ends the program without asking.
constexpr int kCloseWithoutAsking = 777;

}  // namespace terminal::session
