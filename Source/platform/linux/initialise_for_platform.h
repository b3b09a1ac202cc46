#pragma once

// The platform layer's set-up at the host's init message.
void InitialiseForPlatform();
