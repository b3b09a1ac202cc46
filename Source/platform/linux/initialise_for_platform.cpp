/*
 * Platform set-up, which consists of the path encoding step alone.
 */
#include "platform/linux/initialise_for_platform.h"

#include "core/path_encoding.h"

void InitialiseForPlatform() { ImbueUTF8Paths(); }
