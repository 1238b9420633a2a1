#include "install/EmojiFont.h"

void InstallEmojiFont() {
  // Filled in by the emoji font step.
}
