// Process-wide set-up of the MIME library (host init message).
#pragma once

// mimetic makes the random part that every multipart boundary of the process shares when
// it makes the first boundary, without a lock: made here, before any call, so that threads
// building their first messages at once never make it together (a thread could read it
// half made: a boundary without its random part).
void InitialiseMailLibrary();
