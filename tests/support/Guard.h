// The bound a test keeps against a hang, for a wait on a condition. It is no measure of speed:
// a build with a sanitizer runs several times slower, more so on a loaded machine, and its bound
// grows by the same factor as the time bound of every test (VARPEN_TIMEOUT_FACTOR, set by
// cmake/VarpenTest.cmake).
#pragma once

#ifndef VARPEN_TIMEOUT_FACTOR
#define VARPEN_TIMEOUT_FACTOR 1
#endif

// `plain_ms`, the bound in a plain build, scaled for this build.
constexpr int GuardMs(int plain_ms)
{
    return plain_ms * VARPEN_TIMEOUT_FACTOR;
}
