// The toolbar pictures, by their number in the preview window's image list,
// taken from the desktop's icon theme.
#pragma once

#include <QIcon>

namespace vidette {

// 0 print, 1 printer dialog, 3 zoom, 4 previous, 5 next, 6 styles,
// 7 help, 8 export, 9 save.
QIcon ToolbarIcon(int image);

}  // namespace vidette
