#include "app/RecoveryNotes.h"

#include "common/WideText.h"
#include "install/transaction/Recovery.h"

void NoteRecovery(const RecoveryDone& done, void (*note)(void* context, const wchar_t* text),
                  void* context) {
  // Each note after the same lead, kept narrow and widened where it is used.
  static const char kLead[] = "An earlier run of setup was ended part-way: ";
  const struct {
    bool done;
    const char* text;
  } pieces[] = {
      {done.newPutInPlace,
       "the new install it had made complete was put in the install folder's place."},
      {done.earlierPutBack,
       "the earlier install it had set aside was put back in the install folder's place."},
      {done.stagedDeleted,
       "the copy it had made beside the install folder, never put in place, was deleted."},
      {done.setAsideCleared,
       "the earlier install it had set aside was cleared away, and the entries of yours in it "
       "were moved into the install."},
  };
  for (const auto& piece : pieces) {
    if (!piece.done) continue;
    WideText text(kLead);
    text.Append(piece.text);
    note(context, text.Get());
  }
  const LeftEntry& left = done.left;
  if (!left.Any()) return;
  WideText text(kLead);
  text.Append("setup could not delete or move \"");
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
