#include "net/mail_library.h"

#include <mimetic/mimetic.h>

void InitialiseMailLibrary() { const mimetic::ContentType::Boundary first; }
