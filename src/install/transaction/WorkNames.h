// The names setup works under beside an install folder: the folder's name followed by one of
// these suffixes (StagingPaths.h says what each holds). Setup refuses them as install folder
// and as its log, and its messages name them. The macros are plain literals, so that a message
// text names them inside its own words (a wide text takes them as L"" SUFFIX).
#pragma once

#define SETUP_MARKER_SUFFIX ".~setup"
#define SETUP_STAGED_SUFFIX ".~new"
#define SETUP_SET_ASIDE_SUFFIX ".~old"

constexpr wchar_t kMarkerSuffix[] = L"" SETUP_MARKER_SUFFIX;
constexpr wchar_t kStagedSuffix[] = L"" SETUP_STAGED_SUFFIX;
constexpr wchar_t kSetAsideSuffix[] = L"" SETUP_SET_ASIDE_SUFFIX;

// Every one of them.
constexpr const wchar_t* kWorkNameSuffixes[] = {kStagedSuffix, kSetAsideSuffix,
                                                kMarkerSuffix};
