#pragma once

#include <QProcessEnvironment>

namespace hv {

// An environment whose locale a Chromium-based child can live with. Chromium reads the locale
// through setlocale(LC_ALL, ""), which falls back to "C" for all of it when any category names a
// locale the machine lacks; under "C" it cannot turn a file name that is not ASCII into its own
// form (its storage service crash-loops on such a profile path, its renderer sends a chosen file
// as a bad message and is ended). So every category must load and the character type be UTF-8:
// when they do not, LC_ALL and LANG become the user's own character type if that is a working
// UTF-8 locale, else C.UTF-8 (which every glibc has), and the single categories go.
QProcessEnvironment withUsableUtf8Locale(QProcessEnvironment environment);

// The same for this process's environment, which the in-app web engine's helper processes inherit.
// This process's own locale (set when the application object was made) is left as it is.
void giveChildrenAUsableUtf8Locale();

} // namespace hv
