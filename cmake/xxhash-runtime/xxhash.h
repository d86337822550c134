// The few functions of xxHash's stable API (version 0.8) that the tool calls, declared for a
// build on a machine that has the library (Debian's libxxhash0) but not its header
// (libxxhash-dev). The build uses this file only when it finds no xxhash.h of the library's own.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint64_t XXH64_hash_t;
typedef enum { XXH_OK = 0, XXH_ERROR } XXH_errorcode;
typedef struct XXH3_state_s XXH3_state_t;

XXH64_hash_t XXH3_64bits(const void* input, size_t length);
XXH64_hash_t XXH3_64bits_withSeed(const void* input, size_t length, XXH64_hash_t seed);
XXH3_state_t* XXH3_createState(void);
XXH_errorcode XXH3_freeState(XXH3_state_t* state);
XXH_errorcode XXH3_64bits_reset(XXH3_state_t* state);
XXH_errorcode XXH3_64bits_update(XXH3_state_t* state, const void* input, size_t length);
XXH64_hash_t XXH3_64bits_digest(const XXH3_state_t* state);

#ifdef __cplusplus
}
#endif
