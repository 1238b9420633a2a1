// The start-up move: an item left in the user's temporary folder goes to the application data.
#pragma once

// Moves the file or folder named Quorvella from the user's temporary folder to the user's
// roaming application-data folder under the same name (MOVEFILE_COPY_ALLOWED, never replacing
// an existing destination). Skipped in silence when either folder cannot be obtained or either
// path does not fit whole in MAX_PATH characters; a failed move is not reported either.
void MoveTemporaryItemToAppData();
