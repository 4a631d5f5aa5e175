#pragma once

// The images live in the core library, which is static: registers them the first
// time a window needs them.
void EnsureResources();
