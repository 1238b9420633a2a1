// Whether the calling thread runs with an administrator's full rights, by its token.
#pragma once

// True when the thread's token (its impersonation token, else the process's) is a member of the
// Administrators group and, where Windows knows elevation (from Windows Vista on), elevated. An
// administrator's token that UAC filtered holds the group for deny only: not a member. Before
// Windows Vista membership alone decides.
bool HasAdministratorRights();
