#include "app/RecoveryNotes.h"

#include "common/WideText.h"
#include "install/Recovery.h"

void NoteRecovery(const RecoveryDone& done, void (*note)(void* context, const wchar_t* text),
                  void* context) {
  const struct {
    bool done;
    const wchar_t* text;
  } pieces[] = {
      {done.newPutInPlace,
       L"An earlier run of setup was ended part-way: the new install it had made complete was put "
       L"in the install folder's place."},
      {done.earlierPutBack,
       L"An earlier run of setup was ended part-way: the earlier install it had set aside was put "
       L"back in the install folder's place."},
      {done.stagedDeleted,
       L"An earlier run of setup was ended part-way: the copy it had made beside the install "
       L"folder, never put in place, was deleted."},
      {done.setAsideCleared,
       L"An earlier run of setup was ended part-way: the earlier install it had set aside was "
       L"cleared away, and the entries of yours in it were moved into the install."},
  };
  for (const auto& piece : pieces) {
    if (piece.done) note(context, piece.text);
  }
  const LeftEntry& left = done.left;
  if (!left.Any()) return;
  WideText text("An earlier run of setup was ended part-way: setup could not delete or move \"");
  text.Append(left.path);
  if (left.why == LeftEntry::kLink) {
    text.Append("\": it is a link, and setup never deletes or moves anything through a link.");
  } else if (left.why == LeftEntry::kNameTaken) {
    text.Append("\": its name is taken by \"");
    text.Append(left.other);
    text.Append("\".");
  } else {
    text.Append("\": Windows reported error ");
    text.AppendDecimal(left.error);
    text.Append(".");
  }
  note(context, text.Get());
}
