// The glTF library compiled into the fuzzer with its sanitizers, so its JSON
// parse is searched too (stb itself is compiled with the engine's textures).
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
