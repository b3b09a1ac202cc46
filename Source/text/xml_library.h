// Process-wide set-up and clean-up of the XML, XSLT and EXSLT libraries (host init and
// shutdown messages).
#pragma once

void InitialiseLibXSLT();
void CleanupLibXSLT();
