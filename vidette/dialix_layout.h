// Size and mode of the question box: answers in a row of buttons, in a
// drop-down list when the row would be too wide, the text in a scrolling
// memo when it would be too tall.
#pragma once

#include <vector>

namespace vidette {

struct DialixMeasures {
  int textWidth = 0;      // the whole message in one line, box font
  int lineHeight = 0;     // height of "ЙД" in the box font
  int crCount = 0;        // CR characters in the message
  int widestCaption = 0;  // widest answer caption
  int answerCount = 1;
  int fixedButtonWidth = 0;  // 0: automatic
  bool picture = false;
  int desktopWidth = 0;
  int screenHeight = 0;
};

struct DialixLayout {
  bool listMode = false;
  bool memoMode = false;
  int clientWidth = 0;
  int clientHeight = 0;
  int buttonPanelHeight = 0;
  int pictureWidth = 0;
  int buttonWidth = 0;
  int rowWidth = 0;
  std::vector<int> buttonLefts;  // row mode only
};

// The box's fixed measures.
namespace dialix {
constexpr int kInitialClientWidth = 360;
constexpr int kInitialClientHeight = 92;
constexpr int kLeftPanel = 17;
constexpr int kRightPanel = 20;
constexpr int kTopPanel = 17;
constexpr int kAboveText = 9;
constexpr int kButtonPanel = 35;
constexpr int kRowMargin = 20;
constexpr int kButtonGap = 5;
constexpr int kMinButtonWidth = 40;
constexpr int kAutoButtonExtra = 15;
constexpr int kButtonHeight = 23;
constexpr int kButtonTop = 4;
constexpr int kMinListWidth = 300;
constexpr int kListExtraHeight = 40;
constexpr int kPictureColumn = 45;
constexpr int kPictureSize = 33;
}  // namespace dialix

DialixLayout ComputeDialixLayout(const DialixMeasures& m);

}  // namespace vidette
