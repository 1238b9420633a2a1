// Host stand-in for CommandLineToArgvW, so the shared argument-scan tests can feed the scan the
// arrays Windows would give it.
#pragma once

// Splits `commandLine` by the documented rules: the program name ends at the first blank or tab,
// or at its closing quote when it starts with one, with no backslash handling. In later
// arguments 2n backslashes and a quote give n backslashes and open or close a quoted part,
// 2n+1 backslashes and a quote give n backslashes and a literal quote, other backslashes are
// literal, and two quotes inside a quoted part give one literal quote. The result is one block
// (pointer array, then the texts), released with LocalFree; `count` receives the number of
// arguments.
wchar_t** CommandLineToArgvW(const wchar_t* commandLine, int* count);
