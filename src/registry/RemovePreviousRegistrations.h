// Deletes the registry keys that earlier registrations of the browser left behind.
#pragma once

void RemovePreviousRegistrations();
