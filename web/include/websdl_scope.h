// Where the web SDL's names live. In the browser build they are the plain C
// names the demo calls. Compiled natively (WEBSDL_NATIVE), for the tests that
// hold it against the real SDL, they live in namespace websdl, so that both
// can be linked into one program.
#pragma once

#ifdef WEBSDL_NATIVE
#define WEBSDL_BEGIN namespace websdl {
#define WEBSDL_END }
#else
#define WEBSDL_BEGIN extern "C" {
#define WEBSDL_END }
#endif

// Functions the page calls into (the keys, the quit request, the clock mode).
#ifdef __EMSCRIPTEN__
#define WEBSDL_EXPORT __attribute__((used, visibility("default")))
#else
#define WEBSDL_EXPORT
#endif
