// The log's sentences for what the recovery of an ended run did (InstallObserver::recovered).
#pragma once

struct RecoveryDone;

// Words `done`: one sentence for each piece of work the recovery did, then one for the entry it
// could not delete or move and why, each passed to `note` with `context`.
void NoteRecovery(const RecoveryDone& done, void (*note)(void* context, const wchar_t* text),
                  void* context);
