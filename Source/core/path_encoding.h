// Paths convert between wide and narrow text as UTF-8, whatever the process locale is.
#pragma once

// Imbues Boost.Filesystem's path conversion with UTF-8 the first time it is called.
void ImbueUTF8Paths();
