// The OGG Vorbis decoder's implementation, compiled once for the whole engine.
#include <stb_vorbis.h>
